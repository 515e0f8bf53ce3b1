#pragma once

// The day course as a table of words, for assistive tools that cannot see
// its bars: a row per interval of the course, in its order, and a column
// per reading. The day course window hands it to a screen reader; it needs
// no window itself.

#include "chart/DayCourse.h"
#include "util/FormatField.h"

#include <QString>

namespace tropolux {

enum class DayCourseColumn {
    Start,            // "06:00"; "??:??" without a valid time
    Intensity,        // "2,500 mm/h", as the readings panel writes it
    Amount,           // "0,20 mm"
    SumSinceMidnight, // "0,60 mm", the course's sum up to the end of the interval
    Particles,        // "1000"
    Weather,          // "Leichter Regen (61)"
    // What the drops say, as DropReadings writes it: "12,346 mm/h" …
    RainRateFromDrops,
    RainRateRatio,
    Reflectivity,
    MassWeightedDiameter,
    MassSpectrumDeviation,
    LogIntercept,
    TotalConcentration,
    LiquidWaterContent,
    Area,             // the area the drops' values rest on: "50 cm²"
    State,            // "", "nicht lesbar" or "unplausibel: <reason>"
};
inline constexpr int DayCourseColumnCount = 16;

// The column's German header: "Beginn (MEZ)", "Intensität", "Menge",
// "Summe seit Mitternacht", "Partikelzahl", "Wetter", the drops' names
// ("Regenrate aus den Tropfen" … "LWC"), "Messfläche", "Zustand".
QString DayCourseColumnName(DayCourseColumn column);

// The text of an interval's cell; `area` is the one the course's drops
// were worked out with (DayCourse::area), unset for none. An interval
// without readings (a file that could not be read, a member of the day
// that was refused) has its start, its sum and its state, and empty
// readings. A readable interval's drops' cells say "Messfläche nicht
// gesetzt" without an area and "keine Tropfen" where it had none.
QString DayCourseCellText(const CourseInterval& interval, DayCourseColumn column, const RegionalSeparators& separators,
                          const SamplingArea& area);

// What a cell says beyond its text: why an interval could not be read, in
// its state cell; empty otherwise.
QString DayCourseCellDescription(const CourseInterval& interval, DayCourseColumn column);

} // namespace tropolux
