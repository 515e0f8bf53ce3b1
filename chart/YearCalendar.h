#pragma once

// The overview's year calendar: one row per month, one cell per day, the
// month's name before each row and the day numbers above; below, a legend
// of the colours by day total. Painting and the tool-tips read the same
// geometry, computed once for a size.

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <span>

namespace tropolux {

struct YearCalendarGeometry {
    int labelWidth = 0;   // the months' names, pixels
    int headerHeight = 0; // the day numbers, pixels
    int pitch = 0;        // from one cell to the next, pixels
    int cellSize = 0;     // a cell's side, pixels
    QPoint origin;        // top left of January 1
    QRect legend;         // the colours' legend

    // The cell of a day; empty for a day that the month lacks.
    QRect cell(int year, int month, int day) const;
    // The day under `point` in `year`; invalid outside every cell.
    QDate dayAt(int year, QPoint point) const;
    // The swatch of colour class `index` (DayTotalClasses) in the legend.
    QRect swatch(int index) const;
};

// Lays the calendar out in `size`: the cells as large as fit, at least
// `minimumCell` pixels; `textHeight` and `labelWidth` from the font.
YearCalendarGeometry LayOutYearCalendar(QSize size, int textHeight, int labelWidth, int minimumCell = 12);

// A colour class of the day total: totals from `fromMm` up to the next
// class's start take `rgb` (0xRRGGBB).
struct DayTotalClass {
    float fromMm;
    std::uint32_t rgb;
};

// The classes, rising; a day without data stays white.
std::span<const DayTotalClass> DayTotalClasses();
// The class of a day total.
int DayTotalClassOf(float totalMm);

} // namespace tropolux
