/*
 * Folds days of intervals into summary rows in one pass, by calendar period or by rain event. Both
 * ways compare only with the last row, so the days, and for events the intervals within them, must
 * come in time order.
 */
#include "data/RainPeriods.h"

namespace tropolux {

namespace {

constexpr int MinutesPerDay = 24 * 60;

// Inverse of MezTime::minutes(): the end of an interval that starts at 23:55 becomes 0:00 of the
// next day.
MezTime MezTimeOf(qint64 minutes)
{
    return {QDate::fromJulianDay(minutes / MinutesPerDay), int(minutes % MinutesPerDay)};
}

QDate PeriodStart(QDate day, SummaryPeriod period)
{
    if (period == SummaryPeriod::Month)
        return QDate(day.year(), day.month(), 1);
    if (period == SummaryPeriod::Year)
        return QDate(day.year(), 1, 1);
    return day;
}

QDate NextPeriod(QDate start, SummaryPeriod period)
{
    if (period == SummaryPeriod::Month)
        return start.addMonths(1);
    if (period == SummaryPeriod::Year)
        return start.addYears(1);
    return start.addDays(1);
}

std::vector<SummaryRow> CalendarRows(std::span<const DayFigures> days, SummaryPeriod period)
{
    std::vector<SummaryRow> rows;
    for (const DayFigures& day : days) {
        const QDate start = PeriodStart(day.day, period);
        // A day without intervals still opens a row, so its left-out members are counted.
        if (rows.empty() || rows.back().start.day != start)
            rows.push_back({{start, 0}, {NextPeriod(start, period), 0}, {}, 0});
        SummaryRow& row = rows.back();
        for (const IntervalFigure& interval : day.intervals)
            interval.addTo(row.figures);
        row.leftOut += day.leftOut;
    }
    return rows;
}

std::vector<SummaryRow> EventRows(std::span<const DayFigures> days, int gapMinutes)
{
    std::vector<SummaryRow> rows;
    qint64 lastEnd = 0;
    for (const DayFigures& day : days) {
        bool dayCounted = false;
        for (const IntervalFigure& interval : day.intervals) {
            const MezTime start{day.day, interval.startMinute};
            // lastEnd carries over from day to day, so midnight alone ends no event. With a gap of
            // 60 and a last end of 10:05, an interval at 11:00 (55 dry minutes) joins the event
            // and one at 11:05 starts a new one.
            if (rows.empty() || start.minutes() - lastEnd >= gapMinutes) {
                rows.push_back({start, start, {}, 0});
                dayCounted = false;
            }
            SummaryRow& event = rows.back();
            // Added once per event and day: two events on one day both carry its full count, so
            // event rows do not add up to a total.
            if (!dayCounted)
                event.leftOut += day.leftOut;
            dayCounted = true;
            interval.addTo(event.figures);
            lastEnd = start.minutes() + RainMinutes(1); // an interval lasts five minutes
            event.end = MezTimeOf(lastEnd);
        }
    }
    return rows;
}

} // namespace

// Uses the same addTo as the rows, so a day's figures and its row agree.
RainFigures DayFigures::figures() const
{
    RainFigures sum;
    for (const IntervalFigure& interval : intervals)
        interval.addTo(sum);
    return sum;
}

std::vector<SummaryRow> SummaryRows(std::span<const DayFigures> days, SummaryPeriod period, int gapMinutes)
{
    if (period == SummaryPeriod::Event)
        return EventRows(days, gapMinutes);
    return CalendarRows(days, period);
}

} // namespace tropolux
