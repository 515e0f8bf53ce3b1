/*
 * Merges a day's listed intervals and the refused members into one list ordered by time, with
 * running precipitation sums and the maxima for the axes. Around that stand the weather classes
 * with their names and colours, and the arithmetic for value axes, logarithmic axes and the time
 * axis. IntervalAt leads back from an x position to an entry of the list, through the same
 * TimeAxis that places the intervals. The functions keep no state between calls; what they share
 * is the DayCourse and the minute count that starts at the first day's midnight.
 */
#include "chart/DayCourse.h"

#include "data/Plausibility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tropolux {

WeatherClass WeatherClassOf(std::int16_t code)
{
    // The ranges leave gaps on purpose of the final return: 58 is Drizzle, while 59, 60 and 64 to
    // 66 match no test and end as Other.
    if (code >= 51 && code <= 58)
        return WeatherClass::Drizzle;
    if (code >= 61 && code <= 63)
        return WeatherClass::Rain;
    if (code == 67 || code == 68)
        return WeatherClass::Mixed;
    if (code >= 71 && code <= 77)
        return WeatherClass::Snow;
    if (code >= 87 && code <= 89)
        return WeatherClass::Graupel;
    return WeatherClass::Other;
}

QString WeatherClassName(WeatherClass weatherClass)
{
    switch (weatherClass) {
    case WeatherClass::Drizzle: return QStringLiteral("Niesel");
    case WeatherClass::Rain: return QStringLiteral("Regen");
    case WeatherClass::Mixed: return QStringLiteral("Schneeregen");
    case WeatherClass::Snow: return QStringLiteral("Schnee");
    case WeatherClass::Graupel: return QStringLiteral("Graupel/Hagel");
    // Other leaves the switch and shares the return below with a value outside the enumeration.
    case WeatherClass::Other: break;
    }
    return QStringLiteral("andere");
}

std::uint32_t WeatherClassColour(WeatherClass weatherClass)
{
    // Light to dark blue for the liquid kinds, violet for the mixed one,
    // cyan for snow, orange for the hard ice, grey for the rest: told apart
    // also by those who confuse red and green.
    switch (weatherClass) {
    case WeatherClass::Drizzle: return 0x9ECAE1;
    case WeatherClass::Rain: return 0x2166AC;
    case WeatherClass::Mixed: return 0x8E63B5;
    case WeatherClass::Snow: return 0x35C6D6;
    case WeatherClass::Graupel: return 0xE08214;
    case WeatherClass::Other: break;
    }
    return 0xA0A0A0;
}

DayCourse BuildDayCourse(const std::vector<DayInterval>& day, const std::vector<RefusedMember>& refused,
                         const SamplingArea& area, QDate firstDay)
{
    DayCourse course;
    // An empty problem text means the area can be used. Otherwise course.area is not set and no
    // interval gets drop sizes, but the rest of the course is still built.
    const bool drops = SamplingAreaProblem(area).isEmpty();
    if (drops)
        course.area = area;
    course.intervals.reserve(day.size() + refused.size());
    int number = 0;
    for (const DayInterval& interval : day) {
        CourseInterval shown;
        // Numbers count from 1 in the order of day, unreadable intervals included. They are given
        // before the sort, so they are not positions in course.intervals.
        shown.number = ++number;
        shown.startMinute = interval.startMinute;
        shown.readable = interval.reading.has_value();
        if (shown.readable) {
            const IntervalRecord& record = interval.reading->record;
            shown.intensity = record.intensity;
            shown.amount = record.amount;
            shown.code = record.weatherCode1;
            shown.particles = record.particleCount;
            shown.implausible = ImplausibleReasons(*interval.reading);
            if (drops)
                shown.drops = ComputeDropSizes(interval.reading->counts, record.intensity, area).values;
        } else {
            shown.failure = interval.failure.message();
        }
        course.intervals.push_back(std::move(shown));
    }
    for (const RefusedMember& member : refused) {
        CourseInterval shown;
        shown.listed = false;
        const std::optional<IntervalStart> start = IntervalStartOfName(member.name);
        // Minutes count from midnight of firstDay, so 00:05 on the following day becomes 1445.
        // Without a valid firstDay only the time of day counts, and a name without a time gets -1.
        shown.startMinute = !start ? -1
            : firstDay.isValid()   ? int(firstDay.daysTo(start->day)) * MinutesPerDay + start->minute
                                   : start->minute;
        shown.failure = QStringLiteral("„%1“: %2").arg(member.name, member.reason);
        course.intervals.push_back(std::move(shown));
    }
    // Refused members take their place by time among the listed ones, which
    // the list already orders by time; those without a time go last.
    const auto startKey = [](const CourseInterval& interval) {
        return interval.startMinute < 0 ? std::numeric_limits<int>::max() : interval.startMinute;
    };
    // The sort must be stable: at equal start times a listed interval stays ahead of a refused
    // member, because the listed ones were appended first.
    std::stable_sort(course.intervals.begin(), course.intervals.end(),
                     [&](const CourseInterval& a, const CourseInterval& b) { return startKey(a) < startKey(b); });

    // Summed as the main window sums its day total (single precision, in
    // order), but only over what can be what fell.
    float sum = 0.0f;
    for (CourseInterval& interval : course.intervals) {
        if (!interval.readable) {
            ++course.unreadable;
        } else if (!interval.implausible.isEmpty()) {
            ++course.implausible;
        } else {
            sum += interval.amount;
            // A NaN from a file stays out of the axis' top; its bar is not drawn.
            if (interval.intensity > course.highestIntensity)
                course.highestIntensity = interval.intensity;
            course.mostParticles = std::max(course.mostParticles, interval.particles);
        }
        // Set for skipped entries too, so the cumulative curve runs level across them: amounts of
        // 0.5, an implausible 9 and 0.25 give 0.5, 0.5 and 0.75. This needs the sorted order.
        interval.cumulativeMm = sum;
    }
    course.totalMm = sum;
    return course;
}

const CourseInterval* ListedInterval(const DayCourse& course, int number)
{
    if (number < 1)
        return nullptr;
    // Searches by number because refused members may stand in between. The pointer leads into
    // course.intervals and lasts only as long as that vector is unchanged.
    for (const CourseInterval& interval : course.intervals) {
        if (interval.number == number)
            return &interval;
    }
    return nullptr;
}

double AxisCeiling(double value)
{
    // Written as a negation so that NaN also gets the default top of 1, like zero and negative
    // values. For 37 the decade is 10, the steps 10, 20 and 25 are too small, and the result is
    // 50.
    if (!(value > 0))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        // A little slack for the decimal value that a float only nears.
        if (value <= step * decade * (1 + 1e-9))
            return step * decade;
    }
    return 10 * decade;
}

std::optional<DecadeRange> LogAxisDecades(std::span<const double> values)
{
    double smallest = 0, largest = 0;
    for (const double value : values) {
        if (!(value > 0) || !std::isfinite(value))
            continue;
        // Zero stands for "none found yet", which works because only positive values get here.
        smallest = smallest > 0 ? std::min(smallest, value) : value;
        largest = std::max(largest, value);
    }
    if (!(smallest > 0))
        return std::nullopt;
    DecadeRange range;
    // A little slack for a decimal power of ten that a double only nears.
    range.lowest = int(std::floor(std::log10(smallest) + 1e-9));
    // The range spans at least one decade, even for a single value: 100 alone gives 2 to 3. Values
    // from 0.03 to 40 give -2 to 2.
    range.highest = std::max(range.lowest + 1, int(std::ceil(std::log10(largest) - 1e-9)));
    return range;
}

std::vector<double> AxisTicks(double top)
{
    const double decade = std::pow(10.0, std::floor(std::log10(top)));
    const double mantissa = top / decade;
    // Expects a positive top such as AxisCeiling returns. Four steps divide 20 into fives, where
    // five steps would give fours; 25 and 50 divide evenly by five.
    const int steps = std::abs(mantissa - 2) < 1e-9 ? 4 : 5;
    std::vector<double> ticks;
    for (int i = 0; i <= steps; ++i)
        ticks.push_back(top * i / steps);
    return ticks;
}

CourseSpan CourseSpan::onWholeHours() const
{
    // A span starts at or after its first midnight.
    const int first = std::max(0, from) / 60;
    // Rounds the end up and keeps the span at least one hour wide: 125 to 130 becomes 120 to 180,
    // and an empty span at 120 also becomes 120 to 180.
    const int last = std::max(first + 1, (std::max(0, to) + 59) / 60);
    return {first * 60, last * 60};
}

int TimeAxis::gridHours() const
{
    const double hours = minutes() / 60;
    // Takes the smallest step that cuts the span into at most eight parts, so 24 hours get 3.
    // Beyond 96 hours the step is in whole days: 240 hours get 48.
    for (const int step : {1, 2, 3, 6, 12})
        if (hours / step <= 8)
            return step;
    return 24 * int(std::ceil(hours / 24 / 8));
}

std::vector<int> TimeAxis::hoursEvery(int step) const
{
    std::vector<int> hours;
    // Starts at the first full hour not before the span and includes its end. Multiples count from
    // midnight, not from the span's start: 60 to 600 with step 3 gives 3, 6 and 9.
    for (int hour = (span_.from + 59) / 60; hour * 60 <= span_.to; ++hour)
        if (hour % step == 0)
            hours.push_back(hour);
    return hours;
}

std::vector<int> TimeAxis::gridLines() const
{
    return hoursEvery(gridHours());
}

std::vector<int> TimeAxis::labelledHours(double labelWidth) const
{
    const double hourWidth = width_ * 60 / minutes();
    const int grid = gridHours();
    // Trying multiples of the grid step keeps the labels on grid lines. With 10 pixels an hour, a
    // label width of 40 and a grid of 3, step 3 covers 30 of the 60 pixels needed, so 6 is taken.
    for (const int step : {grid, 2 * grid, 4 * grid}) {
        if (step * hourWidth >= labelWidth * 1.5 && step * 60 < span_.to - span_.from)
            return hoursEvery(step);
    }
    // Only the ends.
    return {(span_.from + 59) / 60, span_.to / 60};
}

std::optional<int> IntervalAt(const DayCourse& course, const TimeAxis& axis, double x, double slack)
{
    std::optional<int> nearest;
    double nearestDistance = slack;
    for (int i = 0; i < int(course.intervals.size()); ++i) {
        const CourseInterval& interval = course.intervals[i];
        if (interval.startMinute < 0)
            continue;
        const double from = axis.xOfMinute(interval.startMinute);
        const double to = axis.xOfMinute(interval.startMinute + IntervalMinutes);
        // The right edge is excluded, so a shared edge belongs to the later interval. The result
        // is an index into course.intervals, not an interval number.
        if (x >= from && x < to)
            return i;
        const double distance = x < from ? from - x : x - to;
        // The limit starts at slack and shrinks with each nearer hit. At equal distance the later
        // entry wins, and with nothing within slack the result stays empty.
        if (distance <= nearestDistance) {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

} // namespace tropolux
