#pragma once

// The export's entry points as the window and the command line reach them,
// those of the summary, which lives beside it, and the SVG writer.
// The export brings the netCDF library and with it HDF5 and a dozen
// libraries of its own; the viewer starts without them and loads the
// export's module when the first export runs (LoadExportModule).

#include "export/DayExport.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <memory>

class QPainter;
class QSize;

namespace tropolux {

class ArchiveIndex;

struct ExportModule {
    ExportResult (*exportArchive)(const QString& archivePath, QDate from, QDate to, const ExportTarget& target,
                                  const ExportProgress& progress);
    ExportResult (*exportIndexed)(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                  const ExportTarget& target, const ExportProgress& progress);
    ExportResult (*exportDay)(QDate day, const std::vector<DayInterval>& intervals, const QString& archivePath,
                              const ExportTarget& target, const ExportProgress& progress);
    // "tropolux export" (RunExportCommand).
    int (*runCommand)(const QStringList& arguments);
    // "tropolux summary" (RunSummaryCommand).
    int (*runSummary)(const QStringList& arguments);
    // What `paint` draws on a canvas of `size`, as an SVG drawing with its
    // title and description: Qt's SVG writer comes with the module, not
    // with the window's start.
    QByteArray (*drawSvg)(const QSize& size, const QString& title, const QString& description,
                          const std::function<void(QPainter&)>& paint);
};

// The module's file name, and the name of the one function it exports.
inline constexpr char ExportModuleFile[] = "tropolux-export.so";
inline constexpr char ExportModuleEntry[] = "tropolux_export_module";

} // namespace tropolux

// Defined by the module: its table, the same for every call.
extern "C" const tropolux::ExportModule* tropolux_export_module();
