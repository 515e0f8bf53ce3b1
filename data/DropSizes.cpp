#include "data/DropSizes.h"

#include "data/ClassSpans.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace tropolux {

namespace {

// The class centres and widths, worked out once: the export computes the
// quantities of every interval of years.
struct ClassTable {
    std::array<double, ShownDiameterClasses> diameter{}, width{};
    std::array<double, ShownVelocityClasses> velocity{}, inverseVelocity{};

    ClassTable()
    {
        for (int k = 1; k <= ShownDiameterClasses; ++k) {
            const ClassSpan span = DiameterSpan(k);
            diameter[k - 1] = (span.Lower + span.Upper) / 2;
            width[k - 1] = span.Upper - span.Lower;
        }
        for (int j = 1; j <= ShownVelocityClasses; ++j) {
            const ClassSpan span = VelocitySpan(j);
            velocity[j - 1] = (span.Lower + span.Upper) / 2;
            inverseVelocity[j - 1] = 1 / velocity[j - 1];
        }
    }
};

const ClassTable& Classes()
{
    static const ClassTable table;
    return table;
}

} // namespace

DropSizeOutcome ComputeDropSizes(const ClassMatrix& counts, double intensity, const SamplingArea& area)
{
    DropSizeOutcome outcome;
    const ClassTable& classes = Classes();
    // Without a usable area the drops are only counted: nothing is divided.
    const bool usable = SamplingAreaProblem(area).isEmpty();
    DropSizeValues values;
    double volumeSum = 0; // Σ_ij n_ij D_i³ / A(D_i), mm³ m⁻²
    // Σ_j n_ij / v_j and the drops of each column, row by row: a row's
    // counts lie side by side, and the loop has no branch, so that the
    // export's years of intervals go by quickly.
    std::array<double, ShownDiameterClasses> perVelocity{};
    std::array<std::int64_t, ShownDiameterClasses> columnDrops{};
    for (int j = 1; j <= ShownVelocityClasses; ++j) {
        const double inverseVelocity = classes.inverseVelocity[j - 1];
        int unmeasured = 0;
        for (int k = 0; k < ShownDiameterClasses; ++k) {
            const std::int32_t n = counts.at(j, k + 1);
            unmeasured += n < 0;
            const std::int32_t counted = n > 0 ? n : 0;
            perVelocity[k] += counted * inverseVelocity;
            columnDrops[k] += counted;
        }
        outcome.unmeasuredCells += unmeasured;
    }
    for (int k = 1; k <= ShownDiameterClasses; ++k) {
        values.drops += columnDrops[k - 1];
        if (columnDrops[k - 1] == 0 || !usable)
            continue;
        const double d = classes.diameter[k - 1];
        const double a = area.squareMetres(d);
        values.numberConcentration[k - 1] = perVelocity[k - 1] / (a * IntervalSeconds * classes.width[k - 1]);
        volumeSum += static_cast<double>(columnDrops[k - 1]) * d * d * d / a;
    }
    if (values.drops == 0 || !usable)
        return outcome;

    double third = 0, fourth = 0, sixth = 0; // Σ N D^m ΔD
    for (int k = 1; k <= ShownDiameterClasses; ++k) {
        const double nd = values.numberConcentration[k - 1] * classes.width[k - 1];
        const double d = classes.diameter[k - 1];
        const double d3 = d * d * d;
        values.totalConcentration += nd;
        third += nd * d3;
        fourth += nd * d3 * d;
        sixth += nd * d3 * d3;
    }
    values.rainRate = 6 * std::numbers::pi * 1e-4 * volumeSum / IntervalSeconds;
    values.liquidWaterContent = std::numbers::pi / 6 * 1e-3 * third;
    values.reflectivity = sixth;
    values.reflectivityDbz = 10 * std::log10(sixth);
    const double dm = fourth / third;
    values.massWeightedDiameter = dm;
    double spread = 0;
    for (int k = 1; k <= ShownDiameterClasses; ++k) {
        const double d = classes.diameter[k - 1];
        spread += values.numberConcentration[k - 1] * classes.width[k - 1] * d * d * d * (d - dm) * (d - dm);
    }
    values.massSpectrumDeviation = std::sqrt(spread / third);
    values.normalizedIntercept = 256 / std::numbers::pi * 1e3 * values.liquidWaterContent / (dm * dm * dm * dm);
    values.rainRateRatio =
        intensity > 0 ? values.rainRate / intensity : std::numeric_limits<double>::quiet_NaN();
    outcome.values = values;
    return outcome;
}

} // namespace tropolux
