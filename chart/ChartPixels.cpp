#include "chart/ChartPixels.h"

#include "data/CellNumbering.h"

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
    // Of the cells painted over the pixel (up to four where outlines meet),
    // the one starting furthest right and then furthest down is the one
    // whose left or top outline the pixel is.
    std::optional<int> found;
    PixelSpan foundAcross;
    PixelSpan foundDown;
    for (int n = 1; n <= CellCount; ++n) {
        const CellPlacement& cell = layout.Klasse[n];
        if (!cell.Visible)
            continue;
        const PixelSpan across = ScreenSpan(cell.Left, cell.Width);
        const PixelSpan down = ScreenSpan(cell.Top, cell.Height);
        if (!across.contains(point.x()) || !down.contains(point.y()))
            continue;
        if (!found || across.First > foundAcross.First
            || (across.First == foundAcross.First && down.First > foundDown.First)) {
            found = n;
            foundAcross = across;
            foundDown = down;
        }
    }
    return found;
}

} // namespace tropolux
