#include "chart/ChartLayout.h"

#include "data/CellNumbering.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tropolux {

namespace {

[[noreturn]] void Overflow()
{
    throw std::overflow_error("Überlauf");
}

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    std::int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        Overflow();
    return sum;
}

std::int32_t Sub(std::int32_t a, std::int32_t b)
{
    std::int32_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        Overflow();
    return difference;
}

std::int32_t Mul(std::int32_t a, std::int32_t b)
{
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        Overflow();
    return product;
}

// Nearest integer, ties to the even neighbour, whatever the FPU's mode.
double RoundHalfEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        return below + 1.0;
    return below;
}

template <typename Int>
Int ToInteger(double value)
{
    const double rounded = RoundHalfEven(value);
    // NaN fails both comparisons and lands here too.
    if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
        Overflow();
    return static_cast<Int>(rounded);
}

std::int32_t ColumnWidthOf(int k)
{
    return k <= 10 ? 15 : k <= 15 ? 30 : k <= 20 ? 60 : 120;
}

std::int32_t RowHeightOf(int j)
{
    return j <= 10 ? 4 : j <= 15 ? 8 : j <= 20 ? 16 : j <= 25 ? 32 : 64;
}

// "0.0" pattern: one decimal, at least one integer digit.
QString OneDecimal(float value, QChar decimalSeparator)
{
    return QString::number(static_cast<double>(value), 'f', 1).replace(QLatin1Char('.'), decimalSeparator).trimmed();
}

} // namespace

ChartLayout LayoutChart(const ChartDesign& design, QChar decimalSeparator)
{
    ChartLayout layout;

    layout.BaseLine = ToInteger<std::int32_t>(static_cast<double>(design.KlassenFullHeight) - 50.0);

    // Neighbouring classes share a pixel line: each column starts on the last
    // pixel column of the one before, each row ends on the top row of the one
    // below, so the outlines form one grid of single-pixel lines.
    ControlArray<std::int32_t, 0, 32> ColumnWidth;
    ControlArray<std::int32_t, 0, 32> ColumnLeft;
    for (int k = 1; k <= ShownDiameterClasses; ++k) {
        ColumnWidth[k] = ColumnWidthOf(k);
        ColumnLeft[k] = k == 1 ? 70 : Sub(Add(ColumnLeft[k - 1], ColumnWidth[k - 1]), 1);
    }

    ControlArray<std::int32_t, 0, 32> RowHeight;
    ControlArray<std::int32_t, 0, 32> RowTop;
    for (int j = 1; j <= ShownVelocityClasses; ++j) {
        RowHeight[j] = RowHeightOf(j);
        RowTop[j] = j == 1 ? Sub(layout.BaseLine, RowHeight[1]) : Add(Sub(RowTop[j - 1], RowHeight[j]), 1);
    }

    std::int32_t n = 0;
    for (int j = 1; j <= ClassesPerAxis; ++j) {
        for (int k = 1; k <= ClassesPerAxis; ++k) {
            n = Add(n, 1);
            CellPlacement& cell = layout.Klasse[n];
            if (k > ShownDiameterClasses || j > ShownVelocityClasses) {
                cell.Visible = false;
                continue;
            }
            cell.Visible = true;
            cell.Left = static_cast<float>(ColumnLeft[k]);
            cell.Width = static_cast<float>(ColumnWidth[k]);
            cell.Top = static_cast<float>(RowTop[j]);
            cell.Height = static_cast<float>(RowHeight[j]);
        }
    }

    // Diameter ticks 0.0-5.0 mm stand on column edges; 5.5 and 6.0 lie inside
    // the last, 1 mm wide column.
    static constexpr int TickColumn[] = {0, 1, 5, 9, 12, 14, 16, 17, 18, 19, 20, 21};
    for (int i = 1; i <= 11; ++i) {
        const float x = layout.Klasse[TickColumn[i]].Left;
        layout.Line1[i].X1 = x;
        layout.Line1[i].X2 = x;
    }
    const CellPlacement& lastColumn = layout.Klasse[21];
    layout.Line1[12].X1 = lastColumn.Left + lastColumn.Width / 2 - 1;
    layout.Line1[12].X2 = lastColumn.Left + lastColumn.Width / 2 - 1;
    layout.Line1[13].X1 = lastColumn.Left + lastColumn.Width - 2;
    layout.Line1[13].X2 = lastColumn.Left + lastColumn.Width - 2;

    const CellPlacement& firstCell = layout.Klasse[1];
    for (int i = 1; i <= 13; ++i) {
        LinePlacement& tick = layout.Line1[i];
        tick.Y1 = firstCell.Top + firstCell.Height - 1;
        tick.Y2 = firstCell.Top + firstCell.Height - 1 + 10;
        LabelPlacement& label = layout.LabelX[i];
        label.Left = tick.X1 - design.LabelXWidth / 2;
        label.Top = tick.Y2 + 4;
        label.Caption = OneDecimal(static_cast<float>(i - 1) / 2, decimalSeparator);
    }

    layout.LabelXax.Left = layout.Line1[7].X1 - design.LabelXaxWidth / 2;
    layout.LabelXax.Top = layout.Line1[7].Y2 + 20;

    // Velocity ticks inside a row sit at their fraction of the row's nominal
    // height; integer sums and products, double divisions.
    ControlArray<double, 1, 12> y;
    y[1] = Sub(layout.BaseLine, 1);
    y[2] = RowTop[10];
    y[3] = RowTop[15];
    y[4] = static_cast<double>(Add(RowTop[18], RowTop[17])) / 2.0;
    y[5] = RowTop[20];
    y[6] = RowTop[21] - static_cast<double>(RowHeight[21]) / 4.0;
    y[7] = static_cast<double>(Add(RowTop[22], RowTop[23])) / 2.0;
    y[8] = static_cast<double>(RowHeight[24]) / 4.0 + RowTop[24];
    y[9] = RowTop[25];
    y[10] = static_cast<double>(Mul(3, RowHeight[26])) / 8.0 + RowTop[26];
    y[11] = static_cast<double>(Mul(3, RowHeight[27])) / 4.0 + RowTop[27];
    y[12] = static_cast<double>(RowHeight[27]) / 8.0 + RowTop[27];

    for (int i = 1; i <= 12; ++i) {
        LinePlacement& tick = layout.Line2[i];
        tick.Y1 = static_cast<float>(y[i]);
        tick.Y2 = static_cast<float>(y[i]);
        tick.X1 = firstCell.Left;
        tick.X2 = firstCell.Left - 10;
        LabelPlacement& label = layout.LabelY[i];
        label.Top = tick.Y2 - design.LabelYHeight / 2;
        label.Left = tick.X2 - design.LabelYWidth - 4;
        label.Caption = QString::number(i - 1);
    }

    layout.LabelYax.Left = layout.Line2[6].X2 - design.LabelYaxWidth - 18;
    layout.LabelYax.Top = (layout.Line2[7].Y2 + layout.Line2[6].Y2) / 2 - design.LabelYaxHeight / 2;

    layout.PicTop = ToInteger<std::int16_t>(design.WeatherPicTop);
    layout.PicLeft = ToInteger<std::int16_t>(design.WeatherPicLeft);

    // Each legend caption is centred on the left edge of its box; the last
    // one on the right edge of the last box.
    for (int i = 1; i <= 8; ++i)
        layout.ColorValuesLeft[i] = design.ColorScaleLeft[i] - design.ColorValuesWidth / 2;
    layout.ColorValuesLeft[9] = design.ColorScaleLeft[8] + design.ColorScaleWidth - design.ColorValuesWidth / 2;

    return layout;
}

} // namespace tropolux
