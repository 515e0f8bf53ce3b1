#pragma once

// Export of interval files to one netCDF file or CSV table: a range of days
// read straight from an archive (the command line), or the day that the
// window has picked and extracted. Both write the same layout through the
// same writers. The output appears whole or not at all, and an existing
// file is replaced only when asked to and only when it is a regular file
// (OutputFile). Every message names the output and shows names printable.

#include "data/DayIntervals.h"
#include "data/Station.h"

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace tropolux {

class ArchiveIndex;

enum class ExportFormat { NetCdf, Csv };

// The CSV table's form: for tools (comma, decimal point, ISO 8601 times in
// UTC and MEZ, plain column names with units), the same whatever the
// user's language; or for a German spreadsheet (semicolon, decimal comma,
// byte-order mark), only when asked for.
enum class CsvDialect { Tools, ExcelDe };

struct ExportTarget {
    QString output;             // the file to write
    ExportFormat format = ExportFormat::NetCdf;
    bool replace = false;       // whether an existing regular file may be replaced
    CsvDialect csvDialect = CsvDialect::Tools;
    // Kept for callers that set it; the forms fix their own: '.' for
    // tools, ',' for the spreadsheet.
    QChar decimalSeparator = QLatin1Char('.');
    QString program;            // e.g. "tropolux 0.1", for the netCDF history
    StationInfo station;        // written into every export; what is missing is said once
    // Whether the drops' quantities (DropSizes) go along: they need the
    // station's sampling area, and are left out, said once, without it.
    bool dropSizes = false;
};

// Whether an export for `target` holds the drops' quantities: asked for,
// and with a usable sampling area.
bool WritesDropSizes(const ExportTarget& target);

struct ExportResult {
    bool written = false;
    QString failure;            // German, when nothing was written
    qsizetype days = 0;         // days with at least one interval written
    qsizetype intervals = 0;
    qsizetype skipped = 0;      // members or files left out, each named on the way
    // German remarks on what was written, each said once: e.g. which parts
    // of the station are missing, so that the netCDF file holds fill
    // values for them.
    QStringList notes;
};

struct ExportProgress {
    // A German message for each member or file left out, as it is found.
    std::function<void(const QString& message)> skipped;
    // After each day: days read so far, of how many.
    std::function<void(qsizetype done, qsizetype total)> day;
    // A hidden file of the output's, while there is one, and an empty name
    // once it has gone or become the output: a program that is ended by a
    // signal removes it. Where the output is written without a name there
    // is one for a few milliseconds at most, or none.
    std::function<void(const QString& path)> hidden;
};

// A German message when `target` must not be written at all: a name that
// the viewer takes for an interval file (its exit deletes those), a folder
// that is not there, the archive itself, an existing file without
// `replace`, or anything but a regular file in its place (a folder, FIFO,
// device, socket or symbolic link). Empty when it may be written.
QString ExportTargetProblem(const ExportTarget& target, const QString& archivePath);

// Exports the interval files of `archivePath` from `from` to `to` (an
// invalid date leaves that end open), one day at a time.
ExportResult ExportArchive(const QString& archivePath, QDate from, QDate to, const ExportTarget& target,
                           const ExportProgress& progress = {});
// The same from the archive's index, read before (the window's).
ExportResult ExportArchive(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to, const ExportTarget& target,
                           const ExportProgress& progress = {});

// Exports one day's intervals as ReadDayIntervals gives them; `archivePath`
// names their source. Intervals without a reading are left out and named.
ExportResult ExportDay(QDate day, const std::vector<DayInterval>& intervals, const QString& archivePath,
                       const ExportTarget& target, const ExportProgress& progress = {});

} // namespace tropolux
