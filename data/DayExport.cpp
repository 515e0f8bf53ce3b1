/*
 * Exports measured days as netCDF or CSV, either from an archive or from one day already in
 * memory. Both ways check the target first, then hand WriteDays a callable that gives one day per
 * call and an invalid day at the end. WriteDays filters the intervals, passes them to a
 * format-specific sink and gives the finished file its real name only after the sink has closed
 * without error. For an archive, a second thread reads ahead while the calling thread writes, the
 * two sharing a small queue under one mutex.
 */
#include "data/DayExport.h"

#include "chart/SpectrumExport.h"
#include "data/ArchiveIntervals.h"
#include "data/DayIndex.h"
#include "data/DayTableCsv.h"
#include "data/NetcdfDays.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

namespace {

// The days in one of the two formats, written to the hidden file.
class DaySink {
public:
    virtual ~DaySink() = default;
    // Calls come in the order create, append once per day that has intervals, close. After a false
    // return the caller takes the text from error() and gives up the export.
    virtual bool create(const QString& path) = 0;
    virtual bool append(QDate day, const std::vector<DayInterval>& intervals) = 0;
    virtual bool close() = 0;
    virtual QString error() const = 0;
};

// Hands each call on to NetcdfDays. The header is kept from construction because it is needed only
// when create() is called.
class NetcdfSink : public DaySink {
public:
    explicit NetcdfSink(NetcdfHeader header) : header_(std::move(header)) {}
    bool create(const QString& path) override { return file_.create(path, header_); }
    bool append(QDate day, const std::vector<DayInterval>& intervals) override
    {
        return file_.appendDay(day, intervals);
    }
    bool close() override { return file_.close(); }
    QString error() const override { return file_.error(); }

private:
    NetcdfHeader header_;
    NetcdfDays file_;
};

// Builds the table as text and writes it day by day. The list separator follows from the decimal
// separator, so both are fixed for the whole file.
class CsvSink : public DaySink {
public:
    explicit CsvSink(QChar decimalSeparator)
        : decimal_(decimalSeparator), list_(ListSeparatorFor(decimalSeparator))
    {
    }
    bool create(const QString& path) override
    {
        file_.setFileName(path);
        // The hidden file already exists, empty, when this opens it. The heading row is part of
        // creating, so a failure to write it ends the export before a day is read from the queue.
        return file_.open(QIODevice::WriteOnly | QIODevice::Truncate) && write(DayTableCsvHeader(list_));
    }
    bool append(QDate day, const std::vector<DayInterval>& intervals) override
    {
        return write(DayTableCsvRows(day, intervals, decimal_, list_));
    }
    bool close() override
    {
        // Qt's own buffer must be emptied before fsync, which sees only what the system has been
        // given, and fsync needs the handle that close() gives up. With both done, the data is on
        // its way to disk before the file gets its final name. The result is kept in `ok` because
        // the file is closed in either case.
        const bool ok = file_.flush() && ::fsync(file_.handle()) == 0;
        file_.close();
        return ok && file_.error() == QFileDevice::NoError;
    }
    QString error() const override
    {
        return QStringLiteral("Die Tabelle „%1“ ließ sich nicht schreiben: %2.").arg(file_.fileName(), file_.errorString());
    }

private:
    // A short write counts as a failure just as -1 does.
    bool write(const QByteArray& bytes) { return file_.write(bytes) == bytes.size(); }

    QChar decimal_;
    QChar list_;
    QFile file_;
};

// The hidden file beside the output, removed unless it is put in place.
class HiddenOutput {
public:
    // output_ is declared before temporary_ and so is ready when the template is built from it.
    // The output "day.nc" gives ".day.nc.XXXXXX" in the same folder, with the X's filled in on
    // opening. Staying in that folder keeps the later rename within one file system, where it
    // needs no copying.
    explicit HiddenOutput(const QString& output)
        : output_(QFileInfo(output).absoluteFilePath()),
          temporary_(QFileInfo(output_).absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(QFileInfo(output).fileName())))
    {
    }

    ~HiddenOutput()
    {
        // path_ is still empty if open() failed, and then there is nothing to remove.
        if (!placed_ && !path_.isEmpty())
            QFile::remove(path_);
    }

    bool open(QString& failure)
    {
        // Removal is left to this class's destructor, which knows whether the file was put in
        // place.
        temporary_.setAutoRemove(false);
        if (!temporary_.open()) {
            failure = QStringLiteral("In „%1“ lässt sich keine Datei anlegen: %2.")
                          .arg(QFileInfo(output_).absolutePath(), temporary_.errorString());
            return false;
        }
        // The real name exists only once the file has been opened. Closing leaves the empty file
        // there to hold the name until the sink opens it again by path.
        path_ = temporary_.fileName();
        temporary_.close();
        return true;
    }

    const QString& path() const { return path_; }

    // Gives the file the permissions a new file gets, then its name.
    bool place(bool replace, QString& failure)
    {
        // The mask can be read only by setting it, hence the 0 and the immediate return to the old
        // value. The temporary file was made for its owner alone; with a mask of 022 it now gets
        // 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        const QByteArray from = QFile::encodeName(path_);
        const QByteArray to = QFile::encodeName(output_);
        ::chmod(from.constData(), 0666 & ~mask);
        int status = 0;
        if (replace) {
            // rename() swaps the old file for the new one in a single step, so a reader of that
            // name finds one or the other whole.
            status = std::rename(from.constData(), to.constData());
        } else {
            // A file that has appeared since the check is not replaced either.
            status = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
            // The kernel or the file system may not know RENAME_NOREPLACE. link() keeps the same
            // promise, as it fails with EEXIST when the name is taken; afterwards the hidden name
            // is dropped and the output name remains.
            if (status != 0 && (errno == EINVAL || errno == ENOSYS)) {
                status = ::link(from.constData(), to.constData());
                if (status == 0)
                    ::unlink(from.constData());
            }
        }
        if (status != 0) {
            // errno still belongs to the call that failed last, so nothing that may change it
            // should come between that call and this test.
            failure = errno == EEXIST
                ? QStringLiteral("„%1“ gibt es inzwischen; sie wird nicht überschrieben.").arg(output_)
                : QStringLiteral("„%1“ ließ sich nicht anlegen: %2.").arg(output_, qt_error_string(errno));
            return false;
        }
        // From here on the destructor leaves the file alone.
        placed_ = true;
        return true;
    }

private:
    QString output_;
    QTemporaryFile temporary_;
    QString path_;
    bool placed_ = false;
};

// Only netCDF carries the origin and the range of days; the table gets nothing but its separators.
// The history line reads like "2024-05-01T12:00:00Z <program> export", in UTC.
std::unique_ptr<DaySink> MakeSink(const ExportTarget& target, const QString& archivePath, QDate first, QDate last)
{
    if (target.format == ExportFormat::Csv)
        return std::make_unique<CsvSink>(target.decimalSeparator);
    NetcdfHeader header;
    header.source = QFileInfo(archivePath).fileName();
    header.history = QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + target.program
        + QStringLiteral(" export");
    header.firstDay = first;
    header.lastDay = last;
    return std::make_unique<NetcdfSink>(header);
}

// Writes the days that `next` hands out, one at a time, until it gives an
// invalid day.
template <class NextDay>
ExportResult WriteDays(const QString& archivePath, QDate first, QDate last, const ExportTarget& target,
                       const ExportProgress& progress, NextDay next)
{
    ExportResult result;
    // The order of these locals matters, as they are destroyed in reverse: first the sink lets go
    // of the file, then `gone` reports an empty path, and last `hidden` removes the file unless it
    // was placed. The empty path is reported after a success too.
    HiddenOutput hidden(target.output);
    if (!hidden.open(result.failure))
        return result;
    // Told before the hidden file goes, whichever way this returns.
    struct Gone {
        const ExportProgress& progress;
        ~Gone()
        {
            if (progress.hidden)
                progress.hidden(QString());
        }
    } gone{progress};
    if (progress.hidden)
        progress.hidden(hidden.path());
    std::unique_ptr<DaySink> sink = MakeSink(target, archivePath, first, last);
    if (!sink->create(hidden.path())) {
        result.failure = sink->error();
        return result;
    }
    for (;;) {
        // An invalid date is the sole end mark. A valid day without intervals is passed over and
        // the loop goes on.
        ArchiveDay day = next();
        if (!day.day.isValid())
            break;
        for (const QString& message : day.skipped) {
            ++result.skipped;
            if (progress.skipped)
                progress.skipped(message);
        }
        // Files that are only counted share one message but enter the total singly: 5 messages and
        // unnamed = 3 add 8 to `skipped`.
        if (day.unnamed > 0) {
            result.skipped += day.unnamed;
            if (progress.skipped)
                progress.skipped(QStringLiteral("Vom %1 werden %2 weitere Dateien übergangen.")
                                     .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))
                                     .arg(day.unnamed));
        }
        // The same intervals in either format: what netCDF cannot hold is
        // left out of the table too.
        std::erase_if(day.intervals, [&](const DayInterval& interval) {
            const QString problem = NetcdfFieldProblem(interval);
            if (problem.isEmpty())
                return false;
            ++result.skipped;
            if (progress.skipped)
                progress.skipped(QStringLiteral("Archiv „%1“, Datei „%2“: %3. Sie wird übergangen.")
                                     .arg(QFileInfo(archivePath).fileName(), interval.fileName, problem));
            return true;
        });
        // A day whose files were all skipped reaches neither the sink nor result.days, though its
        // skipped files have been counted.
        if (day.intervals.empty())
            continue;
        if (!sink->append(day.day, day.intervals)) {
            result.failure = sink->error();
            return result;
        }
        ++result.days;
        result.intervals += static_cast<qsizetype>(day.intervals.size());
    }
    // Closing can still fail on buffered data, so its result is needed before the file may be
    // placed.
    if (!sink->close()) {
        result.failure = sink->error();
        return result;
    }
    // Returning here without placing lets `hidden` delete the file, so a table of nothing but a
    // heading is not left behind.
    if (result.intervals == 0) {
        result.failure = QStringLiteral("Im Archiv „%1“ gibt es %2 keine lesbare Intervalldatei; es wird nichts geschrieben.")
                             .arg(QFileInfo(archivePath).fileName(),
                                  first == last ? QStringLiteral("am %1").arg(first.toString(QStringLiteral("dd.MM.yyyy")))
                                                : QStringLiteral("vom %1 bis %2")
                                                      .arg(first.toString(QStringLiteral("dd.MM.yyyy")),
                                                           last.toString(QStringLiteral("dd.MM.yyyy"))));
        return result;
    }
    result.written = hidden.place(target.replace, result.failure);
    return result;
}

// Unpacking and reading the next days beside the writing of this one: the
// two take about as long, and a machine has two cores at least. At most
// `Ahead` days wait, so memory stays that of a few days.
class DaysAhead {
public:
    // The archive must outlive this object, and while the thread runs, readDay() is called from
    // that thread alone.
    explicit DaysAhead(ArchiveIntervals& archive) : archive_(archive), reader_([this] { read(); }) {}

    // Setting the flag under the mutex keeps the reader from missing the wake-up between its test
    // and its wait. A readDay() under way is finished first, so join() may take as long as one
    // day's reading.
    ~DaysAhead()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }

    // The next day, in order; waits for it.
    ArchiveDay take()
    {
        // The reader ends after the last day, so a call beyond archive.days().size() would wait
        // forever; the caller has to count. Unlocking before the notification spares the woken
        // reader from running into a held mutex.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !days_.empty(); });
        ArchiveDay day = std::move(days_.front());
        days_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return day;
    }

private:
    // With 2 days queued, the reader can hold a third finished one while it waits for room, and
    // the writer a fourth.
    static constexpr std::size_t Ahead = 2;

    void read()
    {
        for (qsizetype i = 0; i < archive_.days().size(); ++i) {
            // Read without the lock, so that take() can fetch finished days in the meantime.
            ArchiveDay day = archive_.readDay(i);
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopped_ || days_.size() < Ahead; });
            // Stopping takes precedence over free room, and the day just read is dropped.
            if (stopped_)
                return;
            days_.push_back(std::move(day));
            lock.unlock();
            changed_.notify_all();
        }
    }

    ArchiveIntervals& archive_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ArchiveDay> days_;
    bool stopped_ = false;
    std::thread reader_; // last: starts once the rest is there
};

// Compares device and inode, so another spelling of the path, a symbolic link or a hard link is
// recognised as the same file. If either path cannot be looked up, as with an output yet to be
// made, the answer is false.
bool SameFile(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

// An empty text means that the target may be used.
QString ExportTargetProblem(const ExportTarget& target, const QString& archivePath)
{
    const QFileInfo output(target.output);
    // A path ending in "/" has no file name and is refused here as well.
    if (target.output.isEmpty() || output.fileName().isEmpty())
        return QStringLiteral("Es fehlt der Name der Ausgabedatei.");
    if (QDir::match(AllIntervalFilesPattern(), output.fileName()))
        return QStringLiteral("„%1“ wird nicht geschrieben: Dateien namens „%2“ gelten als Intervalldateien und werden "
                              "beim Beenden von Tropolux gelöscht. Bitte einen anderen Namen wählen.")
            .arg(output.fileName(), AllIntervalFilesPattern());
    if (!output.absoluteDir().exists())
        return QStringLiteral("Den Ordner „%1“ für „%2“ gibt es nicht.").arg(output.absolutePath(), output.fileName());
    // Tested before `replace` is looked at, so that even permission to overwrite does not reach
    // the archive.
    if (SameFile(target.output, archivePath))
        return QStringLiteral("„%1“ ist das Archiv selbst; es wird nicht überschrieben.").arg(target.output);
    // exists() follows links and is false for a broken one, which still occupies the name;
    // isSymLink() covers that case.
    if (output.exists() || output.isSymLink()) {
        if (output.isDir())
            return QStringLiteral("„%1“ ist ein Ordner.").arg(target.output);
        if (!target.replace)
            return QStringLiteral("„%1“ gibt es schon; sie wird nicht überschrieben (--force erlaubt es).").arg(target.output);
    }
    return {};
}

ExportResult ExportArchive(const QString& archivePath, QDate from, QDate to, const ExportTarget& target,
                           const ExportProgress& progress)
{
    ExportResult result;
    if (const QString problem = ExportTargetProblem(target, archivePath); !problem.isEmpty()) {
        result.failure = problem;
        return result;
    }
    const std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(archivePath, from, to, &result.failure);
    if (!archive)
        return result;
    const QList<QDate>& days = archive->days();
    // An invalid `from` or `to` leaves that end open, and the first or last day found stands in
    // for it. value(0) gives an invalid date for an empty list instead of reading past its end.
    const QDate first = from.isValid() ? from : days.value(0);
    const QDate last = to.isValid() ? to : (days.isEmpty() ? QDate() : days.last());
    if (days.isEmpty()) {
        const QString range = !first.isValid() ? QString()
            : first == last ? QStringLiteral(" am %1").arg(first.toString(QStringLiteral("dd.MM.yyyy")))
                            : QStringLiteral(" vom %1 bis %2").arg(first.toString(QStringLiteral("dd.MM.yyyy")),
                                                                   last.toString(QStringLiteral("dd.MM.yyyy")));
        result.failure = QStringLiteral("Das Archiv „%1“ enthält%2 keine Intervalldateien "
                                        "(Tropolux_JJJJMMTThhmm….csv); es wird nichts geschrieben.")
                             .arg(QFileInfo(archivePath).fileName(), range);
        return result;
    }
    // Declared after `archive`, so its thread is stopped and joined before the archive goes, also
    // when writing breaks off early. It starts only once there is a day to read.
    DaysAhead ahead(*archive);
    qsizetype next = 0;
    return WriteDays(archivePath, first, last, target, progress, [&]() -> ArchiveDay {
        // Must come before take(), which would wait without end once all days are handed out.
        if (next == days.size())
            return {};
        ArchiveDay day = ahead.take();
        ++next;
        // Reported when the day is taken, before it is written; with 3 days the calls are (1, 3),
        // (2, 3) and (3, 3).
        if (progress.day)
            progress.day(next, days.size());
        return day;
    });
}

ExportResult ExportDay(QDate day, const std::vector<DayInterval>& intervals, const QString& archivePath,
                       const ExportTarget& target, const ExportProgress& progress)
{
    ExportResult result;
    if (const QString problem = ExportTargetProblem(target, archivePath); !problem.isEmpty()) {
        result.failure = problem;
        return result;
    }
    // Makes the callable give the day once and the end mark on the second call.
    bool handedOut = false;
    return WriteDays(archivePath, day, day, target, progress, [&]() -> ArchiveDay {
        if (handedOut)
            return {};
        handedOut = true;
        ArchiveDay whole;
        whole.day = day;
        std::vector<const DayInterval*> byStart;
        for (const DayInterval& interval : intervals)
            byStart.push_back(&interval);
        // Sorting pointers leaves the caller's list as it is and copies no intervals. Since the
        // sort is stable, the file listed first wins among those with the same start.
        std::stable_sort(byStart.begin(), byStart.end(), [](const DayInterval* a, const DayInterval* b) {
            return a->startMinute < b->startMinute;
        });
        for (const DayInterval* each : byStart) {
            const DayInterval& interval = *each;
            // Thanks to the sorting, comparing with the last accepted interval is enough: readable
            // starts 600, 600, 610 keep the first and third, and the second is reported with the
            // first one's name. Unreadable files are not accepted, so they cannot displace a
            // readable one with the same start. A file with neither reading nor start time gets
            // the message about its reading.
            if (interval.reading && interval.startMinute >= 0 && !whole.intervals.empty()
                && whole.intervals.back().startMinute == interval.startMinute)
                whole.skipped << QStringLiteral("„%1“ beginnt zur selben Zeit wie „%2“ und wird nicht exportiert.")
                                     .arg(interval.fileName, whole.intervals.back().fileName);
            else if (interval.reading && interval.startMinute >= 0)
                whole.intervals.push_back(interval);
            else if (!interval.reading)
                whole.skipped << interval.failure.message() + QStringLiteral(" Sie wird nicht exportiert.");
            else
                whole.skipped << QStringLiteral("„%1“ trägt keine gültige Anfangszeit im Namen und wird nicht exportiert.")
                                     .arg(interval.fileName);
        }
        // May hold no intervals at all; WriteDays then reports that nothing was readable and
        // leaves no file.
        return whole;
    });
}

} // namespace tropolux
