#include "export/ExportModule.h"

#include "export/ExportCommandLine.h"
#include "export/SummaryCommandLine.h"

namespace {

tropolux::ExportResult ExportByPath(const QString& archivePath, QDate from, QDate to,
                                    const tropolux::ExportTarget& target, const tropolux::ExportProgress& progress)
{
    return tropolux::ExportArchive(archivePath, from, to, target, progress);
}

tropolux::ExportResult ExportByIndex(std::shared_ptr<const tropolux::ArchiveIndex> index, QDate from, QDate to,
                                     const tropolux::ExportTarget& target, const tropolux::ExportProgress& progress)
{
    return tropolux::ExportArchive(std::move(index), from, to, target, progress);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const tropolux::ExportModule* tropolux_export_module()
{
    static const tropolux::ExportModule module{ExportByPath, ExportByIndex, tropolux::ExportDay,
                                               tropolux::RunExportCommand, tropolux::RunSummaryCommand};
    return &module;
}
