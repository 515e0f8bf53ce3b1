#pragma once

// The day's spectrum without a window: the counts of all the day's
// intervals summed class by class, and the logarithmic colour scale that
// shows sums from one particle to hundreds of thousands.

#include "data/DayIntervals.h"

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tropolux {

struct DaySpectrum {
    // Particles per cell number 1-1024 (index n - 1), summed over the
    // readable intervals. A negative count is a missing cell: it is left out
    // of that interval's share, and the cell's sum holds the other intervals.
    std::array<std::int64_t, ClassMatrix::Cells> sums{};
    // Per cell, how many intervals had it missing.
    std::array<int, ClassMatrix::Cells> missing{};
    int summedIntervals = 0; // the readable ones
    // Readable intervals with at least one missing cell among the chart's
    // shown cells; a hidden cell's fault is nowhere to be seen.
    int intervalsWithMissingCells = 0;
    std::int64_t largestSum = 0; // over the shown cells

    std::int64_t sum(int n) const { return sums.at(n - 1); }
    int missingIn(int n) const { return missing.at(n - 1); }
    // Whether cell n had no count in any summed interval.
    bool noCount(int n) const { return summedIntervals > 0 && missingIn(n) == summedIntervals; }
};

DaySpectrum SumDaySpectrum(const std::vector<DayInterval>& day);
// Adds the spectrum of more intervals, another day's: a range's spectrum
// is its days' summed.
void AddSpectrum(DaySpectrum& into, const DaySpectrum& more);

// The note under the day's spectrum: "Summe von 12 Intervallen" and, where
// there are any, "; 3 Intervalle mit fehlenden Zellen" (singular for one).
QString DaySpectrumNote(const DaySpectrum& spectrum);

// Tool-tip of shown cell n of the day's spectrum, e.g.
// "Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s: 1234 Partikel am Tag",
// with " (in 2 Intervallen fehlend)" where cells were missing. Throws
// std::out_of_range for a hidden cell.
QString DayCellToolTip(const DaySpectrum& spectrum, int n, QChar decimalSeparator);

// Colours by decades of the count: 0 white, 1-9 the first colour, 10-99
// the second, and so on, up to the decade of the largest sum (at least
// three decades, so that a thin day still reads on the same ramp).
class LogColourScale {
public:
    explicit LogColourScale(std::int64_t largest);

    int decades() const { return decades_; }
    // The decade class of a count: 0 for 0 (and below), 1 for 1-9, 2 for
    // 10-99, … up to decades().
    int classOf(std::int64_t count) const;
    // 0xRRGGBB of a count: white for 0, else the colour of its class.
    std::uint32_t colourOf(std::int64_t count) const;
    std::uint32_t classColour(int decadeClass) const;
    // The lower bound of decade class i: 1, 10, 100 …
    static std::int64_t lowerBound(int decadeClass);

private:
    int decades_ = 3;
};

} // namespace tropolux
