#pragma once

#include "chart/ChartLayout.h"

#include <QPoint>

#include <optional>

namespace tropolux {

// How the layout's fractional positions reach whole screen pixels.
//
// Pixel p is the p-th pixel column (or row) of the panel, the unit square
// [p, p + 1). A position on the layout's scale names the pixel it starts on;
// a fractional position goes to the nearest pixel, and an exact half goes
// to the larger coordinate (right, or down): 61.5 -> 62, 427.5 -> 428,
// 240.75 -> 241, -0.5 -> 0. The same rule serves cells, tick lines, labels
// and the curve, so that:
// - the layout's integer positions pass unchanged, and neighbouring cells,
//   whose outlines the layout lays onto one shared pixel line, still share it;
// - every tick starts on the matrix's outline pixel (the diameter ticks on
//   its bottom row, the velocity ticks on its left column);
// - a 17-px caption box placed at tick - 8.5 covers tick - 8 .. tick + 8,
//   centred on its tick (halves round the same way for every caption, unlike
//   ties-to-even, which would push neighbouring captions apart alternately).
// Throws std::overflow_error beyond the int range.
int ScreenPixel(double position);

// The pixels a box of the layout covers along one axis: from its start to
// one before the pixel its end (start + size) names. For a cell at left x
// with width w that is x .. x + w - 1, the last pixel being the first of
// its right-hand neighbour.
struct PixelSpan {
    int First = 0;
    int Last = -1;

    bool contains(int pixel) const { return pixel >= First && pixel <= Last; }
};
PixelSpan ScreenSpan(double start, double size);

// The visible cell that panel pixel `point` falls on, or none. It uses the
// cells' ScreenSpans, the geometry they are painted with. A pixel on an
// outline that two cells share belongs to the cell whose left or top outline
// it is (the cell to the right, the lower row); the outer right and bottom
// outline of the matrix belongs to the cells along it.
std::optional<int> CellAt(const ChartLayout& layout, QPoint point);

} // namespace tropolux
