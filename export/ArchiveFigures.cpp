/*
 * Turns an archive's days into figures, a summed spectrum or the intervals of a time span. Each
 * reader opens an ArchiveIntervals over the date range, gives DaysInOrder a function that reads
 * one day, and takes the results in a loop on the calling thread, where they are joined. A failed
 * open comes back as a German text in the result's `failure`. A set `cancelled` flag ends the loop
 * before the next day is taken, and what was gathered so far is returned.
 */
#include "export/ArchiveFigures.h"

#include "chart/DayCourse.h"
#include "export/ArchiveIntervals.h"
#include "export/DaysInOrder.h"

namespace tropolux {

namespace {

// A day read on a worker: its figures and the messages of what it left out.
struct ReadFigures {
    DayFigures figures;
    QStringList skipped;
};

// Runs on a worker, so it only builds its own result and leaves the reporting to ReadDays.
ReadFigures FiguresOf(ArchiveDay day)
{
    ReadFigures read;
    read.figures.day = day.day;
    // Counted before the list is moved away and before the summary line joins it: with 130 members
    // left out, 100 are named and 30 counted, which gives leftOut 130 but 101 messages.
    read.figures.leftOut = day.skipped.size() + day.unnamed;
    read.figures.intervals = std::move(day.heads);
    read.skipped = std::move(day.skipped);
    if (day.unnamed > 0)
        read.skipped << QStringLiteral("Vom %1 werden %2 weitere Dateien übergangen.")
                            .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")))
                            .arg(day.unnamed);
    return read;
}

ArchiveFigures ReadDays(const ArchiveIntervals& archive, const FiguresProgress& progress)
{
    ArchiveFigures result;
    result.read = true;
    const auto tell = [&](const QString& message) {
        if (progress.skipped)
            progress.skipped(message);
    };
    // Damage adds one to leftOut, however many members are lost behind it.
    if (!archive.damage().isEmpty()) {
        tell(archive.damage());
        ++result.leftOut;
    }
    const qsizetype count = archive.days().size();
    // The function refers to `archive` from other threads, so the archive must outlive `ahead`.
    // The callbacks in `progress` are called from the loop below, never by the workers.
    DaysInOrder<ReadFigures> ahead(
        count, [&](qsizetype index) { return FiguresOf(archive.readDayFigures(index)); },
        progress.besideWindow ? WorkerPriority::BelowWindow : WorkerPriority::Normal);
    for (qsizetype done = 0; done < count; ++done) {
        if (progress.cancelled && progress.cancelled->load())
            break;
        ReadFigures day = ahead.take();
        for (const QString& message : std::as_const(day.skipped))
            tell(message);
        result.leftOut += day.figures.leftOut;
        result.days.push_back(std::move(day.figures));
        if (progress.day)
            progress.day(done + 1, count);
    }
    return result;
}

ArchiveFigures Read(std::unique_ptr<ArchiveIntervals> archive, const QString& problem, const FiguresProgress& progress)
{
    // `read` stays false here, which tells a failed open from a range without days.
    if (!archive) {
        ArchiveFigures failed;
        failed.failure = problem;
        return failed;
    }
    return ReadDays(*archive, progress);
}

} // namespace

ArchiveFigures ReadArchiveFigures(const QString& archivePath, QDate from, QDate to, const FiguresProgress& progress)
{
    QString problem;
    std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(archivePath, from, to, &problem);
    return Read(std::move(archive), problem, progress);
}

ArchiveFigures ReadArchiveFigures(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                  const FiguresProgress& progress)
{
    QString problem;
    std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(std::move(index), from, to, &problem);
    return Read(std::move(archive), problem, progress);
}

RangeSpectrum ReadRangeSpectrum(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                const std::atomic<bool>* cancelled)
{
    RangeSpectrum result;
    std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(std::move(index), from, to, &result.failure);
    if (!archive)
        return result;
    const qsizetype count = archive->days().size();
    // Each day is summed where it is read, so its intervals are freed there and only the spectrum
    // is handed on. The messages for members left out are dropped.
    DaysInOrder<DaySpectrum> ahead(
        count, [&](qsizetype i) { return SumDaySpectrum(archive->readDay(i).intervals); }, WorkerPriority::BelowWindow);
    // Stopping early leaves `failure` empty, so only the caller's own flag shows that the sum is
    // partial.
    for (qsizetype done = 0; done < count && !(cancelled && cancelled->load()); ++done)
        AddSpectrum(result.spectrum, ahead.take());
    return result;
}

SpanIntervals ReadSpanIntervals(std::shared_ptr<const ArchiveIndex> index, MezTime start, MezTime end,
                                const std::atomic<bool>* cancelled)
{
    SpanIntervals result;
    if (start.day.daysTo(end.day) > MaxSpanDays) {
        result.failure = QStringLiteral("Das Ereignis dauert %1 Tage; sein Verlauf wird nur bis zu %2 Tagen gezeigt.")
                             .arg(start.day.daysTo(end.day) + 1)
                             .arg(MaxSpanDays);
        return result;
    }
    std::unique_ptr<ArchiveIntervals> archive = ArchiveIntervals::Open(std::move(index), start.day, end.day, &result.failure);
    if (!archive)
        return result;
    const qint64 from = start.minutes(), to = end.minutes();
    const qsizetype count = archive->days().size();
    DaysInOrder<ArchiveDay> ahead(count, [&](qsizetype i) { return archive->readDay(i); }, WorkerPriority::BelowWindow);
    for (qsizetype done = 0; done < count && !(cancelled && cancelled->load()); ++done) {
        ArchiveDay day = ahead.take();
        // For a span starting on the 3rd, an interval of the 4th at minute 10 gets minute 1450.
        const int offset = int(start.day.daysTo(day.day)) * MinutesPerDay;
        for (DayInterval& interval : day.intervals) {
            // Compared by its own day and minute, before the offset is added. The span is half
            // open: an interval starting exactly at `end` is out.
            const qint64 at = MezTime{day.day, interval.startMinute}.minutes();
            if (at < from || at >= to)
                continue;
            interval.startMinute += offset;
            result.intervals.push_back(std::move(interval));
        }
        // A refused member carries no start minute, so its time is taken from its name again; one
        // whose name gives none is dropped.
        for (RefusedMember& member : day.unreadable) {
            const std::optional<IntervalStart> at = IntervalStartOfName(member.name);
            if (at && MezTime{at->day, at->minute}.minutes() >= from && MezTime{at->day, at->minute}.minutes() < to)
                result.refused.push_back(std::move(member));
        }
    }
    return result;
}

} // namespace tropolux
