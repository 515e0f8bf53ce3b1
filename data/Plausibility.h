#pragma once

// Whether an interval's readings can be what fell. Values beyond physical
// bounds are still shown as the file holds them; the views that sum a day
// mark them and leave them out. Each bound says where it comes from.

#include "data/IntervalReader.h"

#include <QString>

namespace tropolux {

// The highest rainfall rate on record: 38 mm in one minute (Barot,
// Guadeloupe, 26 November 1970, in the World Meteorological Organization's
// list of extremes), 2280 mm/h. No interval's rate can lie above it.
inline constexpr float MaxPlausibleIntensityMmPerHour = 2280.0f;

// Nor can an interval's amount lie above what that rate brings in five
// minutes: 190 mm.
inline constexpr float MaxPlausibleAmountMm = MaxPlausibleIntensityMmPerHour * 5.0f / 60.0f;

// Not used as bounds, as real files break them without a fault: the rate
// need not be the interval's mean (rain that stops in its last minute leaves
// a rate of 0 and an amount), and the particle count need not be the sum of
// the matrix (particles the sensor could not sort into a class count too).

// The German reasons why the reading is implausible, joined by "; ", e.g.
// "negative Menge (-0,50 mm)"; empty when it is plausible.
QString ImplausibleReasons(const IntervalReading& reading);

} // namespace tropolux
