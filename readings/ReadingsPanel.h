#pragma once

#include "data/IntervalRecord.h"
#include "util/FormatField.h"

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

namespace tropolux {

// How many value labels the readings panel has: LabelReadings(0) to (7).
inline constexpr int ReadingsValueLabels = 8;

// What the readings panel shows for one interval.
struct ReadingsPanelTexts {
    // Captions of LabelReadings(0) to LabelReadings(7), by index: date, time
    // + " MEZ", intensity + " mm/h", amount + " mm", weather code 1 with its
    // description, weather codes 2 and 3, particle count.
    std::array<QString, ReadingsValueLabels> labels;
    // The weather picture to show, 1-5 for WeatherPic(1) to (5), 0 for none.
    int picture = 0;

    bool operator==(const ReadingsPanelTexts&) const = default;
};

// The panel texts of an interval's first eight items. Intensity and amount
// carry the regional decimal separator of `separators`. A weather code 2 or 3
// of fewer than two characters has no enclosing pair to take off and shows
// as the two leading blanks alone.
ReadingsPanelTexts ReadingsPanelTextsOf(const IntervalRecord& record, const RegionalSeparators& separators);

// The numbers as the panel shows them, for every view that speaks or lists
// them beside it: "2.500 mm/h" and "0.21 mm" with the regional decimal
// separator, and "Leichter Regen (61)" for a weather code at an intensity
// (the description empty for a code the table does not list).
QString IntensityText(float mmPerHour, const RegionalSeparators& separators);
QString AmountText(float mm, const RegionalSeparators& separators);
QString WeatherCodeCaption(std::int16_t code, float intensity);

// The date label after a date pick: "DD.MM.YYYY"; empty for an invalid date.
QString DatePickLabelText(QDate date);

} // namespace tropolux
