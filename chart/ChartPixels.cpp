#include "chart/ChartPixels.h"

#include "chart/CellNumbering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tropolux {

int ScreenPixel(double position)
{
    const double pixel = std::floor(position + 0.5);
    if (!(pixel >= std::numeric_limits<int>::min() && pixel <= std::numeric_limits<int>::max()))
        throw std::overflow_error("Überlauf");
    return static_cast<int>(pixel);
}

PixelSpan ScreenSpan(double start, double size)
{
    return PixelSpan{ScreenPixel(start), ScreenPixel(start + size) - 1};
}

std::optional<int> CellAt(const ChartLayout& layout, QPoint point)
{
    // The matrix's outer right and bottom outline, which no neighbour owns.
    int rightmost = std::numeric_limits<int>::min();
    int lowest = std::numeric_limits<int>::min();
    for (int n = 1; n <= CellCount; ++n) {
        const CellPlacement& cell = layout.Klasse[n];
        if (!cell.Visible)
            continue;
        rightmost = std::max(rightmost, ScreenSpan(cell.Left, cell.Width).Last);
        lowest = std::max(lowest, ScreenSpan(cell.Top, cell.Height).Last);
    }

    for (int n = 1; n <= CellCount; ++n) {
        const CellPlacement& cell = layout.Klasse[n];
        if (!cell.Visible)
            continue;
        const PixelSpan across = ScreenSpan(cell.Left, cell.Width);
        const PixelSpan down = ScreenSpan(cell.Top, cell.Height);
        const bool ownsX = point.x() >= across.First && (point.x() < across.Last || point.x() == rightmost);
        const bool ownsY = point.y() >= down.First && (point.y() < down.Last || point.y() == lowest);
        if (ownsX && ownsY && across.contains(point.x()) && down.contains(point.y()))
            return n;
    }
    return std::nullopt;
}

} // namespace tropolux
