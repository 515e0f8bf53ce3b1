/*
 * Offers the export's functions as one table of function pointers behind a single exported symbol,
 * so a caller needs to look up only that name. The small functions before it give each
 * ExportArchive overload a name of its own and wrap SVG drawing.
 */
#include "export/ExportModule.h"

#include "export/ExportCommandLine.h"
#include "export/SummaryCommandLine.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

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

QByteArray DrawSvg(const QSize& size, const QString& title, const QString& description,
                   const std::function<void(QPainter&)>& paint)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    generator.setDescription(description);
    {
        // The painter must end before svg is returned: the generator writes the finished document
        // to the buffer only when painting ends.
        QPainter painter(&generator);
        paint(painter);
    }
    return svg;
}

} // namespace

// C linkage keeps the symbol's name unmangled, and default visibility keeps it findable from
// outside.
extern "C" __attribute__((visibility("default"))) const tropolux::ExportModule* tropolux_export_module()
{
    // The values must stand in the order of ExportModule's fields. Being static, the table
    // outlives the call, and the caller must not delete it.
    static const tropolux::ExportModule module{ExportByPath, ExportByIndex, tropolux::ExportDay,
                                               tropolux::RunExportCommand, tropolux::RunSummaryCommand, DrawSvg};
    return &module;
}
