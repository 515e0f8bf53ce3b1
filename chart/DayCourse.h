#pragma once

// The day's course without a window: each interval's place on a 0-24 h
// axis, the cumulative amount, the colour class of its present-weather code,
// and the geometry that the day course's picture is painted and hit-tested
// with.

#include "data/DayIntervals.h"
#include "data/DropSizes.h"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tropolux {

inline constexpr int MinutesPerDay = 24 * 60;
inline constexpr int IntervalMinutes = 5;

// The colour class of a present-weather code (item 5) on the day's strip.
enum class WeatherClass {
    Drizzle, // 51-58
    Rain,    // 61-63
    Mixed,   // 67, 68: rain or drizzle with snow
    Snow,    // 71-77: snow and snow grains
    Graupel, // 87-89: graupel and hail
    Other,   // any other code, 0 included
};
inline constexpr int WeatherClassCount = 6;

WeatherClass WeatherClassOf(std::int16_t code);
// The legend's German name: "Niesel", "Regen", "Schneeregen", "Schnee",
// "Graupel/Hagel", "andere".
QString WeatherClassName(WeatherClass weatherClass);
// 0xRRGGBB, distinct for each class and readable on white.
std::uint32_t WeatherClassColour(WeatherClass weatherClass);

// One interval of the day, in the order of its start.
struct CourseInterval {
    int number = 0;      // 1-based, as the main window's list counts them; 0 when not listed
    int startMinute = 0; // minutes after midnight, MEZ; -1 without a valid time
    // False for a member of the day that the archive holds and the viewer
    // refused (damaged, too large, not extracted): it is not in the main
    // window's list, and is drawn only to show that the day is incomplete.
    bool listed = true;
    bool readable = false;
    float intensity = 0;     // mm/h
    float amount = 0;        // mm
    std::int16_t code = 0;   // item 5
    std::int32_t particles = 0;
    // The day total up to the end of this interval, in mm, summed as the
    // main window's day total is: single precision, in list order, leaving
    // out unreadable files.
    float cumulativeMm = 0;
    QString failure; // why the file could not be read or was refused, German
    // Why its values lie outside physical bounds, German ("negative Menge");
    // empty when they are plausible. Such an interval is drawn and listed as
    // it is, and left out of the course's sums.
    QString implausible;
    // What its drops say (DropSizes), where the station's sampling area is
    // set and the interval has drops in the shown classes.
    std::optional<DropSizeValues> drops;
};

struct DayCourse {
    std::vector<CourseInterval> intervals;
    float totalMm = 0;
    float highestIntensity = 0;   // mm/h, of the readable intervals
    std::int32_t mostParticles = 0;
    int unreadable = 0;  // listed files that could not be read, and refused members
    int implausible = 0; // readable intervals left out of the sums
    SamplingArea area;   // what the drops' values were worked out with; unset for none
};

// The day's course from its listed intervals (in list order) and the
// members of the day that the viewer refused; each refused member takes its
// place by the start time in its name. With a usable sampling `area` each
// readable interval also gets its drops' values.
// The intervals' start minutes may run past midnight into the days after
// `firstDay` (a rain event's); a refused member's start from its name is
// then counted from `firstDay`'s midnight too.
DayCourse BuildDayCourse(const std::vector<DayInterval>& day, const std::vector<RefusedMember>& refused = {},
                         const SamplingArea& area = {}, QDate firstDay = {});

// The interval that the main window's list shows as entry `number`
// (1-based), or nothing; refused members in between have no number.
const CourseInterval* ListedInterval(const DayCourse& course, int number);

// The smallest of 1, 2, 2.5, 5 times a power of ten that is at least
// `value`, for an axis's top; 1 for values of 0 and below.
double AxisCeiling(double value);

// The whole decades of a logarithmic axis that shows every positive one of
// `values`, as exponents of ten: from the decade at or below the smallest
// to the one at or above the largest, at least one apart (a single value
// of 40 gives 10¹ to 10²; 10 and 1000 give 10¹ to 10³). Nothing when no
// value is positive and finite.
struct DecadeRange {
    int lowest = 0;
    int highest = 1;
    bool operator==(const DecadeRange&) const = default;
};
std::optional<DecadeRange> LogAxisDecades(std::span<const double> values);

// The captioned values of an axis from 0 to `top` (an AxisCeiling): five
// steps, or four where the top is 2 times a power of ten (0, 0.5 … 2), so
// that each caption is a round number.
std::vector<double> AxisTicks(double top);

// The stretch of time a course shows, in minutes after midnight of its
// first day: the whole day, or a rain event's, which may run on past
// midnight into the days after.
struct CourseSpan {
    int from = 0;
    int to = MinutesPerDay;

    bool wholeDay() const { return from == 0 && to == MinutesPerDay; }
    // The span on whole hours, at least one: what an event's axis shows.
    CourseSpan onWholeHours() const;
};

// A time axis between two pixel positions: the 0-24 h of a day unless a
// span says otherwise. Minute m lies at left + (m - from) / span * width;
// an interval spans its five minutes.
class TimeAxis {
public:
    TimeAxis() = default;
    TimeAxis(double left, double width, CourseSpan span = {}) : left_(left), width_(width), span_(span) {}

    double left() const { return left_; }
    double width() const { return width_; }
    const CourseSpan& span() const { return span_; }
    double xOfMinute(double minute) const { return left_ + (minute - span_.from) / minutes() * width_; }
    double minuteAt(double x) const { return width_ > 0 ? span_.from + (x - left_) / width_ * minutes() : 0; }
    // Pixels per interval of five minutes.
    double intervalWidth() const { return width_ * IntervalMinutes / minutes(); }

    // The hours of the span's grid lines, every 1, 2, 3, 6, 12, 24 h or a
    // multiple of a day, the first of these that draws at most eight
    // steps: every 3 h over a day. Counted from the first day's midnight,
    // the span's ends included where they fall on the grid.
    int gridHours() const;
    std::vector<int> gridLines() const;
    // The hours that carry a label: every grid step (0, 3, …, 24 over a
    // day) where labels of `labelWidth` pixels fit with a gap of half
    // their width, else every second, fourth or eighth (6, 12 h), or only
    // the span's ends.
    std::vector<int> labelledHours(double labelWidth) const;

private:
    double minutes() const { return std::max(1, span_.to - span_.from); }
    std::vector<int> hoursEvery(int step) const;

    double left_ = 0;
    double width_ = 0;
    CourseSpan span_;
};

// The interval (index into `course.intervals`) whose five minutes cover
// pixel x on the axis; else the nearest one whose span lies within `slack`
// pixels of x, so that a bar of two pixels can still be hit. Intervals
// without a valid time are never hit.
std::optional<int> IntervalAt(const DayCourse& course, const TimeAxis& axis, double x, double slack);

} // namespace tropolux
