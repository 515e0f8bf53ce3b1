#pragma once

#include <QString>
#include <QStringList>

namespace tropolux {

// Removes every interval file, "Tropolux_*.csv" in any letter case, from
// dataDir and nothing else: a symbolic link of that name goes as a link and
// its target stays; a folder of that name stays. Returns one German line per
// file that could not be removed; the others are removed all the same.
QStringList DeleteIntervalFiles(const QString& dataDir);

} // namespace tropolux
