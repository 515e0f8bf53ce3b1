#pragma once

// The drops' values of an interval (DropSizes) as words and numbers, one
// way for every view that shows them: the interval's tool-tip, the table
// beside the day's spectrum and the day course's table for a screen reader.
// Numbers carry the regional decimal separator and no group separator.

#include "data/DropSizes.h"
#include "data/SamplingArea.h"

#include <QChar>
#include <QString>

namespace tropolux {

enum class DropReading {
    RainRate,              // "12,346 mm/h", R from the drops
    RainRateRatio,         // "0,93", R divided by the file's intensity; "–" without one
    Reflectivity,          // "45,2 dBZ"
    MassWeightedDiameter,  // "1,85 mm", Dm
    MassSpectrumDeviation, // "0,72 mm", σm
    LogIntercept,          // "3,45", log₁₀ of Nw in mm⁻¹ m⁻³
    TotalConcentration,    // "1234 m⁻³", Nt
    LiquidWaterContent,    // "0,456 g/m³", LWC
};
inline constexpr int DropReadingCount = 8;

// The full German name, as a column's header says it: "Regenrate aus den
// Tropfen", "Verhältnis zur Intensität", "Reflektivität", "Dm", "σm",
// "log₁₀ Nw", "Nt", "LWC".
QString DropReadingName(DropReading reading);
// The short label of a small table: "R aus Tropfen", "R / Intensität",
// "Reflektivität", "Dm", "σm", "log₁₀ Nw", "Nt", "LWC".
QString DropReadingLabel(DropReading reading);
// The value with its unit, as listed beside each reading above.
QString DropReadingText(const DropSizeValues& values, DropReading reading, QChar decimalSeparator);

// What stands in place of the values of a readable interval that has none:
// "Messfläche nicht gesetzt" without a usable area, "keine Tropfen" for an
// interval without drops in the shown classes.
QString NoAreaText();
QString NoDropsText();

// The area's name: "Messfläche".
QString AreaName();

} // namespace tropolux
