/*
 * Turns class and cell numbers of the chart into bounds, spans and German text. Step widths are
 * summed into whole-number bounds, and both the floating-point spans and the texts come from
 * these, so neighbouring classes share exactly the same bound. The tool tip splits a cell number
 * into column and row and joins their texts.
 */
#include "data/ClassSpans.h"

#include "data/CellNumbering.h"

#include <stdexcept>

namespace tropolux {

namespace {

[[noreturn]] void OutOfRange()
{
    throw std::out_of_range("Index außerhalb des gültigen Bereichs");
}

std::int32_t DiameterStepMicrometres(int k)
{
    return k <= 10 ? 125 : k <= 15 ? 250 : k <= 20 ? 500 : 1000;
}

std::int32_t VelocityStepTenths(int j)
{
    return j <= 10 ? 1 : j <= 15 ? 2 : j <= 20 ? 4 : j <= 25 ? 8 : 16;
}

// A non-negative whole number of 10^-decimals units as a decimal text.
QString FixedPoint(std::int32_t units, int decimals, QChar decimalSeparator)
{
    // Padding to decimals + 1 digits leaves a digit before the separator: 125 with 3 decimals
    // becomes "0125", then "0,125"; 0 becomes "0,000".
    QString digits = QString::number(units).rightJustified(decimals + 1, QLatin1Char('0'));
    digits.insert(digits.size() - decimals, decimalSeparator);
    return digits;
}

} // namespace

std::int32_t DiameterBoundMicrometres(int k)
{
    // One past the last column is accepted, because bound 22 is the upper end of column 21.
    if (k < 1 || k > ShownDiameterClasses + 1)
        OutOfRange();
    std::int32_t bound = 0;
    // Sums the columns below k: k = 12 gives 10 * 125 + 250 = 1500 µm, k = 1 gives 0.
    for (int column = 1; column < k; ++column)
        bound += DiameterStepMicrometres(column);
    return bound;
}

std::int32_t VelocityBoundTenths(int j)
{
    if (j < 1 || j > ShownVelocityClasses + 1)
        OutOfRange();
    std::int32_t bound = 0;
    for (int row = 1; row < j; ++row)
        bound += VelocityStepTenths(row);
    return bound;
}

ClassSpan DiameterSpan(int k)
{
    if (k < 1 || k > ShownDiameterClasses)
        OutOfRange();
    return ClassSpan{DiameterBoundMicrometres(k) / 1000.0, DiameterBoundMicrometres(k + 1) / 1000.0};
}

ClassSpan VelocitySpan(int j)
{
    if (j < 1 || j > ShownVelocityClasses)
        OutOfRange();
    return ClassSpan{VelocityBoundTenths(j) / 10.0, VelocityBoundTenths(j + 1) / 10.0};
}

QString DiameterSpanText(int k, QChar decimalSeparator)
{
    return FixedPoint(DiameterBoundMicrometres(k), 3, decimalSeparator) + QChar(0x2013)
        + FixedPoint(DiameterBoundMicrometres(k + 1), 3, decimalSeparator) + QStringLiteral(" mm");
}

QString VelocitySpanText(int j, QChar decimalSeparator)
{
    return FixedPoint(VelocityBoundTenths(j), 1, decimalSeparator) + QChar(0x2013)
        + FixedPoint(VelocityBoundTenths(j + 1), 1, decimalSeparator) + QStringLiteral(" m/s");
}

QString CellToolTip(int n, std::optional<std::int32_t> count, QChar decimalSeparator)
{
    // An n outside 1-1024 already throws inside IsShownCell; this refuses hidden cells such as 22,
    // column 22 of row 1.
    if (!IsShownCell(n))
        OutOfRange();
    QString text = QStringLiteral("Durchmesser ") + DiameterSpanText(DiameterClassOf(n), decimalSeparator)
        + QStringLiteral(", Fallgeschwindigkeit ") + VelocitySpanText(VelocityClassOf(n), decimalSeparator);
    // Tests for the presence of a count, not its value, so 0 is still shown as "0 Partikel".
    if (count)
        text += QStringLiteral(": %1 Partikel").arg(*count);
    return text;
}

} // namespace tropolux
