/*
 * Maps a diameter or a fall velocity to a panel coordinate by linear interpolation between fixed
 * points. Two builders collect these points from the ChartLayout into tables sorted by value, and
 * Interpolate reads either kind. The single-value conversions rebuild their table on each call,
 * while the curve builds both once and reuses them for all its points. The layout must be filled
 * beforehand, since the tables take their pixels from it.
 */
#include "chart/AxisScales.h"

#include "data/CellNumbering.h"
#include "data/ClassSpans.h"

#include <algorithm>
#include <cmath>

namespace tropolux {

namespace {

// A fixed point of a scale: a value in whole steps of the axis (µm or
// tenths of m/s) and its panel coordinate.
struct Knot {
    std::int32_t value = 0;
    double pixel = 0;
};

// Keeps the table sorted with no value twice, which Interpolate needs for its search and its
// division. A value already present takes the new pixel, so the later call wins.
void PutKnot(std::vector<Knot>& knots, Knot knot)
{
    const auto at = std::lower_bound(knots.begin(), knots.end(), knot.value,
                                     [](const Knot& k, std::int32_t value) { return k.value < value; });
    if (at != knots.end() && at->value == knot.value)
        at->pixel = knot.pixel;
    else
        knots.insert(at, knot);
}

std::vector<Knot> DiameterKnots(const ChartLayout& layout)
{
    std::vector<Knot> knots;
    for (int k = 1; k <= ShownDiameterClasses; ++k)
        PutKnot(knots, {DiameterBoundMicrometres(k), layout.Klasse[k].Left});
    const CellPlacement& last = layout.Klasse[ShownDiameterClasses];
    PutKnot(knots, {DiameterBoundMicrometres(ShownDiameterClasses + 1), double(last.Left) + last.Width - 1});
    // Ticks every 0.5 mm, after the outlines so that they win.
    for (int i = 1; i <= 13; ++i)
        PutKnot(knots, {(i - 1) * 500, layout.Line1[i].X1});
    return knots;
}

std::vector<Knot> VelocityKnots(const ChartLayout& layout)
{
    std::vector<Knot> knots;
    for (int j = 1; j <= ShownVelocityClasses; ++j) {
        const CellPlacement& row = layout.Klasse[KlasseNumber(j, 1)];
        // Panel y grows downward, so pixels fall as values rise. At design size row 1 has top 527
        // and height 4, which puts its lower bound at 530.
        PutKnot(knots, {VelocityBoundTenths(j), double(row.Top) + row.Height - 1});
    }
    PutKnot(knots, {VelocityBoundTenths(ShownVelocityClasses + 1),
                    layout.Klasse[KlasseNumber(ShownVelocityClasses, 1)].Top});
    // Ticks every 1 m/s.
    for (int i = 1; i <= 12; ++i)
        PutKnot(knots, {(i - 1) * 10, layout.Line2[i].Y1});
    return knots;
}

double Interpolate(const std::vector<Knot>& knots, double value)
{
    if (value <= knots.front().value)
        return knots.front().pixel;
    if (value >= knots.back().value)
        return knots.back().pixel;
    // A number that gets past both returns lies strictly between the ends, so upper has a knot
    // below it and is not end(). At design size 5.25 mm arrives as 5250, between 5000 at 650 and
    // 5500 at 709, and gives 650 + 0.5 * 59 = 679.5.
    const auto upper = std::upper_bound(knots.begin(), knots.end(), value,
                                        [](double v, const Knot& k) { return v < k.value; });
    const Knot& a = *(upper - 1);
    const Knot& b = *upper;
    return a.pixel + (value - a.value) / (b.value - a.value) * (b.pixel - a.pixel);
}

} // namespace

double TerminalVelocity(double diameterMm)
{
    return std::max(0.0, 9.65 - 10.3 * std::exp(-0.6 * diameterMm));
}

double DiameterToX(const ChartLayout& layout, double diameterMm)
{
    return Interpolate(DiameterKnots(layout), diameterMm * 1000.0);
}

double VelocityToY(const ChartLayout& layout, double metresPerSecond)
{
    return Interpolate(VelocityKnots(layout), metresPerSecond * 10.0);
}

std::vector<QPointF> FallVelocityCurve(const ChartLayout& layout)
{
    const std::vector<Knot> across = DiameterKnots(layout);
    const std::vector<Knot> upward = VelocityKnots(layout);

    std::vector<std::int32_t> diameters; // µm
    for (std::int32_t d = across.front().value; d < across.back().value; d += 10)
        diameters.push_back(d);
    // The loop above stops short of the last knot, so this adds the right end of the curve. Knots
    // on the 10 µm grid are now there twice until unique drops them, which needs the sort first.
    for (const Knot& knot : across)
        diameters.push_back(knot.value);
    std::sort(diameters.begin(), diameters.end());
    diameters.erase(std::unique(diameters.begin(), diameters.end()), diameters.end());

    std::vector<QPointF> curve;
    curve.reserve(diameters.size());
    for (std::int32_t d : diameters) {
        const double velocity = TerminalVelocity(d / 1000.0);
        curve.emplace_back(Interpolate(across, d), Interpolate(upward, velocity * 10.0));
    }
    return curve;
}

} // namespace tropolux
