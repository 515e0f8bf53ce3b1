/*
 * Places the days of a year in a grid of 12 rows by 31 columns, finds the day under a point, and
 * sorts day totals into colour classes. LayOutYearCalendar fills the geometry first; cell, dayAt
 * and swatch then work from its origin, pitch and legend. The class table also sets how many
 * swatches share the legend's width.
 */
#include "chart/YearCalendar.h"

#include <algorithm>
#include <array>

namespace tropolux {

namespace {

constexpr int Days = 31;
constexpr int Months = 12;
constexpr int Gap = 2; // between cells, pixels

// Shades of blue, pale to dark: the eye reads more water as darker.
constexpr std::array<DayTotalClass, 8> Classes = {{
    {0.0f, 0xE8F1FA},
    {0.1f, 0xC6DBEF},
    {1.0f, 0x9ECAE1},
    {2.5f, 0x6BAED6},
    {5.0f, 0x4292C6},
    {10.0f, 0x2171B5},
    {20.0f, 0x08519C},
    {40.0f, 0x08306B},
}};

} // namespace

QRect YearCalendarGeometry::cell(int year, int month, int day) const
{
    // The empty rectangle for 30 February, say, also makes dayAt reject that place, since it
    // contains no point.
    if (day < 1 || day > QDate(year, month, 1).daysInMonth())
        return {};
    return {origin.x() + (day - 1) * pitch, origin.y() + (month - 1) * pitch, cellSize, cellSize};
}

QDate YearCalendarGeometry::dayAt(int year, QPoint point) const
{
    const QPoint offset = point - origin;
    // A geometry not yet laid out has pitch 0, which must not reach the divisions below.
    if (offset.x() < 0 || offset.y() < 0 || pitch <= 0)
        return {};
    const int day = offset.x() / pitch + 1;
    const int month = offset.y() / pitch + 1;
    // The cell test also rules out the gaps: with a pitch of 14 and cells of 12 pixels, offsets 12
    // and 13 hit nothing.
    if (day > Days || month > Months || !cell(year, month, day).contains(point))
        return {};
    return QDate(year, month, day);
}

QRect YearCalendarGeometry::swatch(int index) const
{
    const int width = legend.width() / int(Classes.size());
    return {legend.left() + index * width, legend.top(), width - Gap, cellSize};
}

YearCalendarGeometry LayOutYearCalendar(QSize size, int textHeight, int labelWidth, int minimumCell)
{
    YearCalendarGeometry geometry;
    geometry.labelWidth = labelWidth;
    geometry.headerHeight = textHeight + Gap;
    // The legend takes a row of swatches and a line of text below them.
    const int legendHeight = 2 * textHeight + 2 * Gap;
    const int byWidth = (size.width() - labelWidth) / Days;
    const int byHeight = (size.height() - geometry.headerHeight - legendHeight - textHeight) / Months;
    // The tighter direction sets the pitch, but the minimum overrides it, so in a small size the
    // calendar runs past the edge.
    geometry.pitch = std::max(minimumCell + Gap, std::min(byWidth, byHeight));
    geometry.cellSize = geometry.pitch - Gap;
    geometry.origin = QPoint(labelWidth, geometry.headerHeight);
    const int bottom = geometry.origin.y() + Months * geometry.pitch;
    geometry.legend = QRect(labelWidth, bottom + textHeight, Days * geometry.pitch, geometry.cellSize + textHeight + Gap);
    return geometry;
}

std::span<const DayTotalClass> DayTotalClasses()
{
    return Classes;
}

int DayTotalClassOf(float totalMm)
{
    // Relies on the classes rising: the last start reached wins, so 3.0 mm gives index 3. A total
    // below every start stays in class 0.
    int index = 0;
    for (int i = 0; i < int(Classes.size()); ++i)
        if (totalMm >= Classes[std::size_t(i)].fromMm)
            index = i;
    return index;
}

} // namespace tropolux
