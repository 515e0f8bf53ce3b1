#pragma once

#include "chart/ChartLayout.h"

#include <QPointF>

#include <vector>

namespace tropolux {

// Terminal fall velocity of a raindrop in m/s for a diameter in mm:
// 9.65 - 10.3 * exp(-0.6 * D), and 0 where that is negative (below about
// 0.109 mm). v(1) = 3.997, v(2) = 6.548, v(4) = 8.716.
double TerminalVelocity(double diameterMm);

// Panel coordinates (pixels on `Klassen`, fractional) of a diameter in mm
// across and a fall velocity in m/s upward, on the scales the axes show.
//
// Each axis is piecewise linear through two sets of fixed points taken from
// the layout: every class bound lies on the cell outline the layout gives it
// (column k's lower bound on its left edge, row j's lower bound on its bottom
// pixel row, the top of the last row on its top edge), and every labelled
// value lies exactly on its tick. Where both name the same value the tick
// wins; only 6.0 mm differs (tick 768 against the outline's 769 at design
// size). Ticks that stand inside a class (5.5 and 6.0 mm; 3, 5, 6, 7, 9, 10
// and 11 m/s) therefore bend the scale a little within that class, and a
// value inside class k always lands within class k's cell.
//
// Values outside the axis (below 0, beyond 6.0 mm or 11.2 m/s) are clamped
// to its ends.
double DiameterToX(const ChartLayout& layout, double diameterMm);
double VelocityToY(const ChartLayout& layout, double metresPerSecond);

// The fall-velocity curve as a polyline in panel coordinates from the
// smallest diameter (0 mm) to 6.0 mm: a point every 0.01 mm and at every
// fixed point of the diameter scale, so its bends lie on the points.
std::vector<QPointF> FallVelocityCurve(const ChartLayout& layout);

} // namespace tropolux
