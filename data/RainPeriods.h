#pragma once

// An archive's days summed by day, month, year and rain event, from the
// few items of each interval that the sums need: what the overview shows
// and "tropolux summary" writes. Times are MEZ (UTC+1 all year), as the
// interval files' names give them.

#include "data/DaySummary.h"

#include <QDate>

#include <span>
#include <vector>

namespace tropolux {

// One interval as the sums see it.
struct IntervalFigure {
    int startMinute = 0;      // after midnight, MEZ
    float amountMm = 0.0f;    // item 4
    float intensityMmH = 0.0f; // item 3
    // False for a file whose first four items do not read: as in the main
    // window, it counts for the rain duration but adds nothing to the total.
    bool read = true;

    void addTo(RainFigures& figures) const
    {
        if (read)
            figures.add(amountMm, intensityMmH);
        else
            figures.addUnread();
    }
};

// A day of the archive as the main window lists and sums it: its interval
// files in start order, and how many of its members were left out of the
// total (unreadable, damaged, or no interval file).
struct DayFigures {
    QDate day;
    std::vector<IntervalFigure> intervals;
    qsizetype leftOut = 0;

    RainFigures figures() const;
};

// A moment in MEZ: a day and a minute of it (0-1440).
struct MezTime {
    QDate day;
    int minute = 0;

    // Minutes since an arbitrary fixed day: for distances between times.
    qint64 minutes() const { return day.toJulianDay() * 1440 + minute; }
    bool operator==(const MezTime&) const = default;
};

enum class SummaryPeriod { Day, Month, Year, Event };

// The dry time that ends a rain event unless said otherwise, in minutes.
inline constexpr int DefaultEventGapMinutes = 60;

// One row of a summary. For days, months and years `start` is the
// period's first day at 0:00 and `end` the next period's; for an event the
// start of its first interval and the end of its last.
struct SummaryRow {
    MezTime start;
    MezTime end;
    RainFigures figures;
    // Members left out on the period's days; for an event, on the days it
    // touches, which it may lack.
    qsizetype leftOut = 0;
};

// The rows of `days` (sorted, each day at most once) by `period`: a row
// for each day, month or year that holds at least one of them, and for
// each run of intervals whose dry spells are all shorter than
// `gapMinutes` (from the end of one interval to the start of the next;
// an interval lasts five minutes), across midnight where it rains on.
std::vector<SummaryRow> SummaryRows(std::span<const DayFigures> days, SummaryPeriod period,
                                    int gapMinutes = DefaultEventGapMinutes);

} // namespace tropolux
