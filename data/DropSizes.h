#pragma once

// What the counts of one interval say about the drops: the drop size
// distribution N(D) and the quantities integrated from it. Only the shown
// classes enter (diameter classes 1-21, velocity classes 1-27, with their
// spans from ClassSpans); a cell holding −1 was not measured and is left
// out. With A the sampling area in m² (A(D_i) for a light sheet), Δt the
// interval's 300 s, D_i and ΔD_i the diameter class's centre and width in
// mm and v_j the velocity class's centre in m/s:
//   N(D_i) = Σ_j n_ij / (A · Δt · v_j · ΔD_i)         m⁻³ mm⁻¹
//   Nt     = Σ_i N(D_i) ΔD_i                          m⁻³
//   R      = 6π · 10⁻⁴ · Σ_ij n_ij D_i³ / (A · Δt)     mm h⁻¹
//   LWC    = (π/6) · 10⁻³ · Σ_i N(D_i) D_i³ ΔD_i       g m⁻³
//   Z      = Σ_i N(D_i) D_i⁶ ΔD_i                      mm⁶ m⁻³ (10 log₁₀ Z dBZ)
//   Dm     = Σ N D⁴ ΔD / Σ N D³ ΔD                     mm
//   σm     = √(Σ N D³ (D − Dm)² ΔD / Σ N D³ ΔD)        mm
//   Nw     = (4⁴/π) · 10³ · LWC / Dm⁴                  mm⁻¹ m⁻³ (ρw = 1 g cm⁻³)
// and the ratio of R to the file's intensity.

#include "data/CellNumbering.h"
#include "data/IntervalRecord.h"
#include "data/SamplingArea.h"

#include <array>
#include <optional>

namespace tropolux {

// The length of an interval, in s.
inline constexpr double IntervalSeconds = 300;

struct DropSizeValues {
    // N(D_i) of diameter classes 1-21, in m⁻³ mm⁻¹.
    std::array<double, ShownDiameterClasses> numberConcentration{};
    double totalConcentration = 0;    // Nt, m⁻³
    double rainRate = 0;              // R, mm h⁻¹
    double liquidWaterContent = 0;    // LWC, g m⁻³
    double reflectivity = 0;          // Z, mm⁶ m⁻³
    double reflectivityDbz = 0;       // 10 log₁₀ Z, dBZ
    double massWeightedDiameter = 0;  // Dm, mm
    double massSpectrumDeviation = 0; // σm, mm
    double normalizedIntercept = 0;   // Nw, mm⁻¹ m⁻³
    // R divided by the file's intensity; NaN when the file says 0 mm/h (or
    // less), where no ratio is to be had.
    double rainRateRatio = 0;
    std::int64_t drops = 0;           // the particles counted in the shown cells
};

struct DropSizeOutcome {
    // Nothing for an interval without drops in the shown cells, or without
    // a usable sampling area (SamplingAreaProblem).
    std::optional<DropSizeValues> values;
    int unmeasuredCells = 0; // shown cells holding −1, left out
};

// The quantities of one interval's counts; `intensity` is the file's
// (IntervalRecord::intensity), in mm/h.
DropSizeOutcome ComputeDropSizes(const ClassMatrix& counts, double intensity, const SamplingArea& area);

} // namespace tropolux
