#pragma once

// The readings of an interval in one line of German words, for those who
// hear the window rather than see it: what the readings panel shows, in the
// order a reader takes it in, with its numbers as the panel writes them.

#include "data/IntervalRecord.h"
#include "util/FormatField.h"

#include <QString>

#include <cstdint>

namespace tropolux {

// "06:00 MEZ, Intensität 2,500 mm/h, Menge 0,20 mm, Leichter Regen (61),
// 1000 Partikel".
QString SpokenReadings(const IntervalRecord& record, const RegionalSeparators& separators);

// What is said instead for an interval whose file could not be read:
// "06:20 MEZ: nicht lesbar"; `start` is the list's "hh:mm".
QString SpokenUnreadable(const QString& start);

// The present weather in words: "Leichter Regen (61)", or "Wettercode 99
// (unbekannt)" for a code that the table does not list.
QString SpokenWeather(std::int16_t code, float intensity);

} // namespace tropolux
