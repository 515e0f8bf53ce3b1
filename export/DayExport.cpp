/*
 * Writes the days of an archive, or one day already read, to a single output file in netCDF or
 * CSV. Each public entry first has the target checked, then hands a function giving one ReadyDay
 * after another to WriteDays, which passes them to the DaySink for the format. The output goes
 * through a fixed order of create, open, append, close and place, and the result counts as written
 * only when place succeeds. For an archive, MakeReady runs ahead through DaysInOrder, while sink,
 * messages and counts stay with the thread that called. A failure ends the run with its message in
 * the result, whereas intervals left out are only told and counted.
 */
#include "export/DayExport.h"

#include "export/ArchiveIntervals.h"
#include "data/DayIndex.h"
#include "export/DayTableCsv.h"
#include "export/DaysInOrder.h"
#include "export/NetcdfDays.h"
#include "export/OutputFile.h"
#include "data/Printable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

namespace {

// A day made ready beside the writing: what is left out of it, named, and
// its intervals in the output's form.
struct ReadyDay {
    // A default ReadyDay has an invalid date here, and WriteDays takes that as the end of the
    // days.
    QDate day;
    QStringList skipped;      // a message for each member left out, in order
    // Can exceed the number of messages, since one line may stand for many files: 3 named and 5
    // unnamed files give 4 messages but a count of 8.
    qsizetype skippedCount = 0;
    qsizetype intervals = 0;  // with a reading, to be written
    NetcdfRecords records;    // for netCDF
    QByteArray rows;          // for CSV
};

// The days in one of the two formats, written to the output file.
class DaySink {
public:
    virtual ~DaySink() = default;
    // Asked before open(), because OutputFile::create must know whether the file will be written
    // by name or through a descriptor.
    virtual OutputFile::Writer writer() const = 0;
    virtual bool open(OutputFile& file) = 0;
    virtual bool append(const ReadyDay& day) = 0;
    // Must succeed before the file is placed; the netCDF sink closes its file only here.
    virtual bool close(OutputFile& file) = 0;
    virtual QString error() const = 0;
};

class NetcdfSink : public DaySink {
public:
    NetcdfSink(NetcdfHeader header, QString output) : header_(std::move(header)), output_(std::move(output)) {}
    OutputFile::Writer writer() const override { return OutputFile::Writer::Name; }
    bool open(OutputFile& file) override
    {
        if (!file_.create(file.path(), header_, output_))
            return false;
        file.opened();
        return true;
    }
    bool append(const ReadyDay& day) override { return file_.appendRecords(day.records); }
    // The short circuit matters: file.closed() is reached only after the library has closed its
    // file without error, and it alone can fill failure_. That is how error() tells the two apart,
    // an empty failure_ meaning that the reason lies with NetcdfDays.
    bool close(OutputFile& file) override { return file_.close() && file.closed(failure_); }
    QString error() const override { return failure_.isEmpty() ? file_.error() : failure_; }

private:
    NetcdfHeader header_;
    QString output_;
    NetcdfDays file_;
    QString failure_;
};

class CsvSink : public DaySink {
public:
    CsvSink(CsvDialect dialect, bool dropSizes, QString output)
        : dialect_(dialect), dropSizes_(dropSizes), output_(std::move(output))
    {
    }
    OutputFile::Writer writer() const override { return OutputFile::Writer::Descriptor; }
    bool open(OutputFile& file) override
    {
        // Borrowed from the OutputFile, which must already be created; this class never closes it.
        fd_ = file.descriptor();
        return write(DayTableCsvHeader(dialect_, dropSizes_));
    }
    bool append(const ReadyDay& day) override { return write(day.rows); }
    // write() keeps no buffer of its own, so there is nothing left to flush.
    bool close(OutputFile&) override { return true; }
    QString error() const override
    {
        return QStringLiteral("Die Tabelle „%1“ ließ sich nicht schreiben: %2.").arg(PrintableName(output_), reason_);
    }

private:
    // A day at a time, straight to the file: each write is large already,
    // and the system's own reason is kept when one fails.
    bool write(const QByteArray& bytes)
    {
        // The system may take fewer bytes than offered. Of 1000 bytes with 600 taken, the next
        // round offers the 400 from offset 600. Empty input skips the loop and counts as success.
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
            // Interrupted by a signal before a byte was taken: done is unchanged, so the same call
            // is simply repeated.
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                // errno is turned into text at once, before another call can change it.
                reason_ = qt_error_string(errno);
                return false;
            }
            done += written;
        }
        return true;
    }

    CsvDialect dialect_;
    bool dropSizes_;
    QString output_;
    int fd_ = -1;
    QString reason_;
};

std::unique_ptr<DaySink> MakeSink(const ExportTarget& target, const QString& archivePath, QDate first, QDate last)
{
    // The header and the rows made in MakeReady must agree on the drop size columns, so both ask
    // WritesDropSizes and not the bare target.dropSizes.
    if (target.format == ExportFormat::Csv)
        return std::make_unique<CsvSink>(target.csvDialect, WritesDropSizes(target), target.output);
    NetcdfHeader header;
    header.station = target.station;
    header.dropSizes = WritesDropSizes(target);
    header.source = QFileInfo(archivePath).fileName();
    header.history = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + target.program
        + QStringLiteral(" export");
    // These are the ends of the span, not of the days written: days within it that hold no reading
    // do not narrow it.
    header.firstDay = first;
    header.lastDay = last;
    return std::make_unique<NetcdfSink>(header, target.output);
}

// The days asked for, as a message tells them, with a blank before: an
// open end stays open. Empty when neither end is asked for.
QString AskedRange(QDate from, QDate to)
{
    // Day first, to match the German messages this text is set into.
    const auto date = [](QDate day) { return day.toString(QStringLiteral("dd.MM.yyyy")); };
    if (from.isValid() && to.isValid())
        return from == to ? QStringLiteral(" am %1").arg(date(from))
                          : QStringLiteral(" vom %1 bis %2").arg(date(from), date(to));
    if (from.isValid())
        return QStringLiteral(" ab dem %1").arg(date(from));
    if (to.isValid())
        return QStringLiteral(" bis zum %1").arg(date(to));
    return {};
}

// The days of one export: those the file says it holds, and those asked
// for, as AskedRange tells them.
struct DaySpan {
    QDate first;
    QDate last;
    QString asked;
};

void Tell(const ExportProgress& progress, const QString& message)
{
    if (progress.skipped)
        progress.skipped(message);
}

// Names and counts what a day leaves out, takes out the intervals that
// netCDF cannot hold, so that either format holds the same intervals, and
// puts the rest in the output's form. Touches nothing but the day: it runs
// on the threads that read.
ReadyDay MakeReady(ArchiveDay day, const QString& archiveName, const ExportTarget& target)
{
    ReadyDay ready;
    ready.day = day.day;
    ready.skipped = std::move(day.skipped);
    // Counted before the summary line below is added, which stands for day.unnamed files and not
    // for one.
    ready.skippedCount = ready.skipped.size();
    if (day.unnamed > 0) {
        ready.skippedCount += day.unnamed;
        ready.skipped << QStringLiteral("Vom %1 werden %2 weitere Dateien übergangen.")
                             .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))
                             .arg(day.unnamed);
    }
    // The predicate also counts and records messages. That works because erase_if applies it
    // exactly once to each interval.
    std::erase_if(day.intervals, [&](const DayInterval& interval) {
        const QString problem = NetcdfFieldProblem(interval);
        if (problem.isEmpty())
            return false;
        ++ready.skippedCount;
        ready.skipped << QStringLiteral("Archiv „%1“, Datei „%2“: %3. Sie wird übergangen.")
                             .arg(archiveName, PrintableName(interval.fileName), problem);
        return true;
    });
    // Taken after the erasing, so a day whose intervals were all refused ends up with 0 and goes
    // back with neither rows nor records.
    ready.intervals = static_cast<qsizetype>(day.intervals.size());
    if (ready.intervals == 0)
        return ready;
    // Null means without drop sizes. Otherwise it points into the target, which must therefore
    // outlive the call.
    const SamplingArea* area = WritesDropSizes(target) ? &target.station.samplingArea : nullptr;
    if (target.format == ExportFormat::Csv)
        ready.rows = DayTableCsvRows(day.day, day.intervals, target.csvDialect, area);
    else
        ready.records = MakeNetcdfRecords(day.day, day.intervals, area);
    return ready;
}

// Writes the days that `next` hands out, one at a time, until it gives an
// invalid day.
template <class NextDay>
ExportResult WriteDays(const QString& archivePath, const DaySpan& span, const ExportTarget& target,
                       const ExportProgress& progress, NextDay next)
{
    ExportResult result;
    OutputFile file(target.output, progress.hidden);
    // Declared after the OutputFile, so on every return the sink, with its netCDF file or borrowed
    // descriptor, is destroyed first.
    const std::unique_ptr<DaySink> sink = MakeSink(target, archivePath, span.first, span.last);
    if (!file.create(sink->writer(), result.failure))
        return result;
    if (!sink->open(file)) {
        result.failure = sink->error();
        return result;
    }
    for (ReadyDay day = next(); day.day.isValid(); day = next()) {
        for (const QString& message : std::as_const(day.skipped))
            Tell(progress, message);
        // Added before the empty day is passed over, so a day with nothing but damaged files still
        // shows in the skipped count, though not in result.days.
        result.skipped += day.skippedCount;
        if (day.intervals == 0)
            continue;
        if (!sink->append(day)) {
            result.failure = sink->error();
            return result;
        }
        ++result.days;
        result.intervals += day.intervals;
    }
    // Closed even when no interval was written; only a file that closed without error goes on to
    // the checks and to place() below.
    if (!sink->close(file)) {
        result.failure = sink->error();
        return result;
    }
    // By now the output may already hold a header. Returning before place() leaves written false,
    // while the skipped count is kept for the caller.
    if (result.intervals == 0) {
        result.failure = QStringLiteral("Im Archiv „%1“ gibt es%2 keine lesbare Intervalldatei; es wird nichts geschrieben.")
                             .arg(PrintableName(QFileInfo(archivePath).fileName()), span.asked);
        return result;
    }
    result.written = file.place(target.replace, result.failure);
    // The table has no place for the station; the netCDF file has, and
    // says so once for the whole export rather than on every day.
    if (result.written && target.format == ExportFormat::NetCdf)
        if (const QStringList missing = target.station.missing(); !missing.isEmpty())
            result.notes << QStringLiteral("In „%1“ fehlen Angaben zur Station: %2. An ihrer Stelle stehen Füllwerte.")
                                .arg(PrintableName(QFileInfo(target.output).fileName()), missing.join(QStringLiteral(", ")));
    // Drop sizes were asked for but the sampling area does not allow them. The export still
    // succeeds, so this is a note and not a failure.
    if (result.written && target.dropSizes && !WritesDropSizes(target))
        result.notes << QStringLiteral("„%1“ enthält keine Tropfengrößen, Regenrate aus dem Spektrum und Reflektivität: "
                                       "%2. Sie wird mit der Station gesetzt (sampling_area oder beam_length und "
                                       "beam_width) oder mit --sampling-area CM2.")
                            .arg(PrintableName(QFileInfo(target.output).fileName()),
                                 SamplingAreaProblem(target.station.samplingArea));
    return result;
}

// Compares device and inode, so another spelling of the path, a symbolic link or a hard link to
// the same file is recognised. If either path cannot be examined the answer is false, as for an
// output that does not exist yet.
bool SameFile(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool WritesDropSizes(const ExportTarget& target)
{
    return target.dropSizes && SamplingAreaProblem(target.station.samplingArea).isEmpty();
}

// An empty string means that the target may be written. The checks run from the name itself to
// what is on disk, and the first problem found is the one told.
QString ExportTargetProblem(const ExportTarget& target, const QString& archivePath)
{
    const QFileInfo output(target.output);
    // A path that ends in a slash, such as "out/", has an empty file name and is refused here too.
    if (target.output.isEmpty() || output.fileName().isEmpty())
        return QStringLiteral("Es fehlt der Name der Ausgabedatei.");
    if (QDir::match(AllIntervalFilesPattern(), output.fileName()))
        return QStringLiteral("„%1“ wird nicht geschrieben: Dateien namens „%2“ gelten als Intervalldateien und werden "
                              "beim Beenden von Tropolux gelöscht. Bitte einen anderen Namen wählen.")
            .arg(PrintableName(output.fileName()), AllIntervalFilesPattern());
    if (!output.absoluteDir().exists())
        return QStringLiteral("Den Ordner „%1“ für „%2“ gibt es nicht.")
            .arg(PrintableName(output.absolutePath()), PrintableName(output.fileName()));
    // Tested whatever target.replace says: permission to replace a file does not extend to the
    // archive being read.
    if (SameFile(target.output, archivePath))
        return QStringLiteral("„%1“ ist das Archiv selbst; es wird nicht überschrieben.").arg(PrintableName(target.output));
    return OutputNameProblem(target.output, target.replace);
}

namespace {

// Takes over the caller's result because a null archive means that opening failed, and the reason
// is already in it.
ExportResult ExportIntervals(const QString& archivePath, const ArchiveIntervals* archive, QDate from, QDate to,
                             const ExportTarget& target, const ExportProgress& progress, ExportResult result)
{
    if (!archive)
        return result;
    const QList<QDate>& days = archive->days();
    const QString asked = AskedRange(from, to);
    if (days.isEmpty()) {
        result.failure = QStringLiteral("Das Archiv „%1“ enthält%2 keine Intervalldateien "
                                        "(Tropolux_JJJJMMTThhmm….csv); es wird nichts geschrieben.")
                             .arg(PrintableName(QFileInfo(archivePath).fileName()), asked);
        return result;
    }
    // An end asked for wins over the archive's own. With --from 1 May and no --to, an archive
    // holding 3 to 20 May gives a span of 1 to 20 May. first() and last() need the check for an
    // empty list above.
    const DaySpan span{from.isValid() ? from : days.first(), to.isValid() ? to : days.last(), asked};
    const QString archiveName = PrintableName(QFileInfo(archivePath).fileName());
    // A directory damaged part of the way: what lies before the damage is
    // written, and the damage counts as something left out.
    if (!archive->damage().isEmpty() && progress.skipped)
        progress.skipped(archive->damage());
    // The function holds references to the archive, archiveName and target, and runs on other
    // threads. They must outlive ahead, so archiveName has to stay declared before it.
    DaysInOrder<ReadyDay> ahead(days.size(), [&](qsizetype index) {
        return MakeReady(archive->readDay(index), archiveName, target);
    });
    qsizetype next = 0;
    ExportResult written = WriteDays(archivePath, span, target, progress, [&]() -> ReadyDay {
        // Tested before take(), so that no more days are taken than DaysInOrder was given.
        if (next == days.size())
            return {};
        ReadyDay day = ahead.take();
        ++next;
        // Reported when a day is handed out, before it is written: three days give 1, 2 and 3 of
        // 3. Days without a reading count as well, so the bar reaches its end.
        if (progress.day)
            progress.day(next, days.size());
        return day;
    });
    // WriteDays starts a result of its own and knows nothing of the damage, so it is added
    // afterwards, and only for an export that was written.
    if (written.written && !archive->damage().isEmpty())
        ++written.skipped;
    return written;
}

} // namespace

// The target is checked before the archive is opened, so a wrong output name is refused without
// any reading.
ExportResult ExportArchive(const QString& archivePath, QDate from, QDate to, const ExportTarget& target,
                           const ExportProgress& progress)
{
    ExportResult result;
    if (const QString problem = ExportTargetProblem(target, archivePath); !problem.isEmpty()) {
        result.failure = problem;
        return result;
    }
    const std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(archivePath, from, to, &result.failure);
    return ExportIntervals(archivePath, archive.get(), from, to, target, progress, result);
}

ExportResult ExportArchive(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to, const ExportTarget& target,
                           const ExportProgress& progress)
{
    ExportResult result;
    // Copied before the index is moved into Open below; afterwards index is empty and could not be
    // asked.
    const QString archivePath = index->path();
    if (const QString problem = ExportTargetProblem(target, archivePath); !problem.isEmpty()) {
        result.failure = problem;
        return result;
    }
    const std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(std::move(index), from, to, &result.failure);
    return ExportIntervals(archivePath, archive.get(), from, to, target, progress, result);
}

ExportResult ExportDay(QDate day, const std::vector<DayInterval>& intervals, const QString& archivePath,
                       const ExportTarget& target, const ExportProgress& progress)
{
    ExportResult result;
    if (const QString problem = ExportTargetProblem(target, archivePath); !problem.isEmpty()) {
        result.failure = problem;
        return result;
    }
    // Makes the function give the day once and an invalid day on the second call, which ends the
    // loop in WriteDays.
    bool handedOut = false;
    const QString archiveName = PrintableName(QFileInfo(archivePath).fileName());
    return WriteDays(archivePath, {day, day, AskedRange(day, day)}, target, progress, [&]() -> ReadyDay {
        if (handedOut)
            return {};
        handedOut = true;
        ArchiveDay whole;
        whole.day = day;
        // Pointers are sorted in place of the intervals, as the caller's vector is const and only
        // the intervals kept need copying.
        std::vector<const DayInterval*> byStart;
        for (const DayInterval& interval : intervals)
            byStart.push_back(&interval);
        // Stable, so of two intervals with the same start the one earlier in the caller's list is
        // kept. Starts of 600 (A), 540 and 600 (B) become 540, A, B, and B is left out.
        std::stable_sort(byStart.begin(), byStart.end(), [](const DayInterval* a, const DayInterval* b) {
            return a->startMinute < b->startMinute;
        });
        for (const DayInterval* each : byStart) {
            const DayInterval& interval = *each;
            // Comparing with the last interval kept is enough because equal starts are neighbours
            // after sorting. An unreadable interval is never kept, so it does not push out a
            // readable one with the same start.
            if (interval.reading && interval.startMinute >= 0 && !whole.intervals.empty()
                && whole.intervals.back().startMinute == interval.startMinute)
                whole.skipped << QStringLiteral("„%1“ beginnt zur selben Zeit wie „%2“ und wird nicht exportiert.")
                                     .arg(PrintableName(interval.fileName), PrintableName(whole.intervals.back().fileName));
            else if (interval.reading && interval.startMinute >= 0)
                whole.intervals.push_back(interval);
            else if (!interval.reading)
                whole.skipped << PrintableName(interval.failure.message()) + QStringLiteral(" Sie wird nicht exportiert.");
            else
                whole.skipped << QStringLiteral("„%1“ trägt keine gültige Anfangszeit im Namen und wird nicht exportiert.")
                                     .arg(PrintableName(interval.fileName));
        }
        // The intervals left out above are already in whole.skipped, so MakeReady counts them
        // together with those it refuses itself.
        return MakeReady(std::move(whole), archiveName, target);
    });
}

} // namespace tropolux
