/*
 * Sums the class matrices of a day's readable intervals cell by cell, words the result in German
 * and colours counts by powers of ten. SumDaySpectrum makes a spectrum from intervals, AddSpectrum
 * folds one spectrum into another, and the note and the tool-tip read the counters that both keep.
 * LogColourScale works on plain counts, so its caller passes in the largest one it is to span.
 * Cell numbers start at 1, the arrays behind them at 0.
 */
#include "chart/DaySpectrum.h"

#include "data/CellNumbering.h"
#include "data/ClassSpans.h"

#include <algorithm>
#include <stdexcept>

namespace tropolux {

DaySpectrum SumDaySpectrum(const std::vector<DayInterval>& day)
{
    DaySpectrum spectrum;
    for (const DayInterval& interval : day) {
        if (!interval.reading)
            continue;
        ++spectrum.summedIntervals;
        const ClassMatrix& counts = interval.reading->counts;
        bool missingShown = false;
        for (int n = 1; n <= ClassMatrix::Cells; ++n) {
            const std::int32_t count = counts.cell(n);
            // A negative count goes into the missing tally, because in the sum it would cancel
            // particles of other intervals. Hidden cells are tallied too, but only a shown one
            // sets the flag.
            if (count < 0) {
                ++spectrum.missing[n - 1];
                missingShown = missingShown || IsShownCell(n);
                continue;
            }
            spectrum.sums[n - 1] += count;
        }
        // Raised once per interval, however many of its cells are missing.
        if (missingShown)
            ++spectrum.intervalsWithMissingCells;
    }
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        if (IsShownCell(n))
            spectrum.largestSum = std::max(spectrum.largestSum, spectrum.sums[n - 1]);
    return spectrum;
}

void AddSpectrum(DaySpectrum& into, const DaySpectrum& more)
{
    into.summedIntervals += more.summedIntervals;
    into.intervalsWithMissingCells += more.intervalsWithMissingCells;
    for (int n = 1; n <= ClassMatrix::Cells; ++n) {
        into.sums[n - 1] += more.sums[n - 1];
        into.missing[n - 1] += more.missing[n - 1];
        // The maximum has to come from the new sums, not from the two old maxima: cells of 5 and 3
        // plus 1 and 4 give 6 and 7, so 7 and not 5 + 4.
        if (IsShownCell(n))
            into.largestSum = std::max(into.largestSum, into.sums[n - 1]);
    }
}

QString DaySpectrumNote(const DaySpectrum& spectrum)
{
    QString note = spectrum.summedIntervals == 1
        ? QStringLiteral("Summe von 1 Intervall")
        : QStringLiteral("Summe von %1 Intervallen").arg(spectrum.summedIntervals);
    if (spectrum.intervalsWithMissingCells == 1)
        note += QStringLiteral("; 1 Intervall mit fehlenden Zellen");
    else if (spectrum.intervalsWithMissingCells > 1)
        note += QStringLiteral("; %1 Intervalle mit fehlenden Zellen").arg(spectrum.intervalsWithMissingCells);
    return note;
}

QString DayCellToolTip(const DaySpectrum& spectrum, int n, QChar decimalSeparator)
{
    // The class spans as the main chart names them, then the day's sum.
    QString text = CellToolTip(n, std::nullopt, decimalSeparator);
    // Missing everywhere is told apart from a sum of 0, which means counted and nothing found.
    if (spectrum.noCount(n))
        return text + QStringLiteral(": in keinem Intervall gezählt");
    text += QStringLiteral(": %1 Partikel am Tag").arg(spectrum.sum(n));
    if (const int missing = spectrum.missingIn(n); missing == 1)
        text += QStringLiteral(" (in 1 Intervall fehlend)");
    else if (missing > 1)
        text += QStringLiteral(" (in %1 Intervallen fehlend)").arg(missing);
    return text;
}

namespace {

// A sequential ramp from pale yellow through orange and red to dark violet:
// darker means more, on paper and on the screen alike.
// Each stop is darker than the one before (its red, green and blue sum less).
constexpr std::uint32_t Ramp[] = {0xFFF3B0, 0xFED976, 0xFEB24C, 0xFD8D3C, 0xF03B20,
                                  0xBD0026, 0x800026, 0x4D0040, 0x2D0030};
constexpr int RampStops = int(std::size(Ramp));

// Blends each 8-bit channel on its own, from a at t = 0 to b at t = 1; the 0.5 makes the cast
// round to the nearest value instead of cutting off.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        mixed |= std::uint32_t(from + (to - from) * t + 0.5) << shift;
    }
    return mixed;
}

} // namespace

LogColourScale::LogColourScale(std::int64_t largest)
{
    // Counts the powers of ten up to the largest sum: 4500 passes 1, 10, 100 and 1000 and gives 4
    // decades. The stop at 18 keeps bound at 10^18 or below, which still fits into 64 bits.
    int decades = 0;
    for (std::int64_t bound = 1; bound <= largest && decades < 18; bound *= 10)
        ++decades;
    decades_ = std::max(decades, 3);
}

int LogColourScale::classOf(std::int64_t count) const
{
    if (count <= 0)
        return 0;
    // The cap puts counts beyond the scale into its top class: with 3 decades, 250 and 25000 both
    // give class 3.
    int decadeClass = 0;
    for (std::int64_t bound = 1; bound <= count && decadeClass < decades_; bound *= 10)
        ++decadeClass;
    return decadeClass;
}

std::uint32_t LogColourScale::classColour(int decadeClass) const
{
    if (decadeClass < 0 || decadeClass > decades_)
        throw std::out_of_range("Index außerhalb des gültigen Bereichs");
    if (decadeClass == 0)
        return 0xFFFFFF;
    // Spread over the whole ramp, however many decades the day has.
    const double position = decades_ == 1 ? 0 : double(decadeClass - 1) / (decades_ - 1) * (RampStops - 1);
    // Held one below the last stop, so that the top class at position 8 blends stops 7 and 8 with
    // t = 1 instead of reading past the ramp. With 3 decades the classes land on positions 0, 4
    // and 8.
    const int stop = std::min(int(position), RampStops - 2);
    return Mix(Ramp[stop], Ramp[stop + 1], position - stop);
}

std::uint32_t LogColourScale::colourOf(std::int64_t count) const
{
    return classColour(classOf(count));
}

std::int64_t LogColourScale::lowerBound(int decadeClass)
{
    // Classes 0 and 1 both give 1, as the multiplying starts with class 2; class 3 gives 100.
    std::int64_t bound = 1;
    for (int i = 1; i < decadeClass; ++i)
        bound *= 10;
    return bound;
}

} // namespace tropolux
