#pragma once

// The figures of an archive's days, read from its members through the one
// interval reader (ArchiveIntervals) on every core: the overview and
// "tropolux summary" sum them (SummaryRows).

#include "chart/DaySpectrum.h"
#include "data/DayIntervals.h"
#include "data/RainPeriods.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tropolux {

class ArchiveIndex;

struct ArchiveFigures {
    bool read = false;
    QString failure;              // German, when the archive could not be read at all
    std::vector<DayFigures> days; // the days in the range that hold members, sorted
    qsizetype leftOut = 0;        // members left out, of all days, and a damaged directory's rest
};

struct FiguresProgress {
    // A German message for each member left out, as it is found.
    std::function<void(const QString& message)> skipped;
    // After each day: days read so far, of how many.
    std::function<void(qsizetype done, qsizetype total)> day;
    // Set from another thread to stop early; the figures are then those
    // of the days read so far.
    const std::atomic<bool>* cancelled = nullptr;
    // Read beside a window, whose thread goes first (WorkerPriority).
    bool besideWindow = false;
};

// Reads the figures of the days from `from` to `to` (an invalid date
// leaves that end open) of the archive at `archivePath`, or of an index
// read before (the window's).
ArchiveFigures ReadArchiveFigures(const QString& archivePath, QDate from, QDate to,
                                  const FiguresProgress& progress = {});
ArchiveFigures ReadArchiveFigures(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                  const FiguresProgress& progress = {});

// The spectrum of the days from `from` to `to`, summed as the day course
// sums a day's (its readable intervals), on every core beside the window; `failure` German
// when the archive cannot be read. Stops early, with what it has, when
// `cancelled` is set.
struct RangeSpectrum {
    DaySpectrum spectrum;
    QString failure;
};
RangeSpectrum ReadRangeSpectrum(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                const std::atomic<bool>* cancelled = nullptr);

// The longest stretch whose intervals are read at once, in days: a day's
// intervals with their counts are megabytes, and an archive may hold years
// of rain without a dry hour.
inline constexpr int MaxSpanDays = 31;

// The intervals of a stretch of time, a rain event's, from `start` to
// `end` (MEZ): those of its days that start within it, read as the day
// course reads a day, with their start minutes counted from the midnight
// of `start`'s day, so that an event goes on past midnight. A member that
// starts within it and could not be read is among `refused`, as the day
// course marks one. `failure` German when the archive cannot be read, or
// the span lasts longer than MaxSpanDays.
struct SpanIntervals {
    std::vector<DayInterval> intervals;
    std::vector<RefusedMember> refused;
    QString failure;
};
SpanIntervals ReadSpanIntervals(std::shared_ptr<const ArchiveIndex> index, MezTime start, MezTime end,
                                const std::atomic<bool>* cancelled = nullptr);

} // namespace tropolux
