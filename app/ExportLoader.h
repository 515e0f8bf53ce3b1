#pragma once

#include "export/ExportModule.h"

#include <QString>

namespace tropolux {

// The export's module, loaded at the first call and kept for the run: from
// the folder named by TROPOLUX_EXPORT_MODULE_DIR when set, otherwise from
// the program's own folder (a build) or the installed program's library
// folder. Null, with a German message in *problem, when it cannot be
// loaded.
const ExportModule* LoadExportModule(QString* problem);

} // namespace tropolux
