/*
 * Draws the curve over the matrix and tells what cell lies under the pointer, as a tool-tip and as
 * text for screen readers. Mouse moves pass through the layout to a cell number, and hover() keeps
 * it and reports a change. Until setLayout() has run there are no cells, and until counts arrive a
 * cell's text is made without a number.
 */
#include "app/ChartSurface.h"

#include "chart/ChartPixels.h"
#include "data/ClassSpans.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace tropolux {

void Polyline::setPoints(std::vector<QPointF> points, const QRect& clip)
{
    change(shape_, Shape{std::move(points), clip});
}

void Polyline::setPen(const QPen& pen)
{
    change(pen_, pen);
}

void Polyline::paint(QPainter& painter) const
{
    if (shape_.points.size() < 2)
        return;
    painter.save();
    // Intersecting keeps the clip that Surface::paintEvent set for the region being painted.
    painter.setClipRect(shape_.clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen_);
    // A whole position names a pixel, which spans [p, p + 1) on the
    // painter: the curve runs through the middle of the pixels that the
    // ticks and cell outlines of the same values stand on.
    QPolygonF line;
    for (const QPointF& point : shape_.points)
        line << point + QPointF(0.5, 0.5);
    painter.drawPolyline(line);
    painter.restore();
}

ChartSurface::ChartSurface(QWidget* parent) : Surface(parent)
{
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void ChartSurface::setCounts(std::optional<ClassMatrix> counts)
{
    counts_ = std::move(counts);
    describeAnew();
}

QString ChartSurface::hoveredCellText() const
{
    if (!hovered_)
        return {};
    std::optional<std::int32_t> count;
    if (counts_)
        count = counts_->cell(*hovered_);
    return CellToolTip(*hovered_, count, decimal_);
}

void ChartSurface::mouseMoveEvent(QMouseEvent* event)
{
    hover(layout_ ? CellAt(*layout_, event->position().toPoint()) : std::nullopt);
    Surface::mouseMoveEvent(event);
}

void ChartSurface::leaveEvent(QEvent* event)
{
    hover(std::nullopt);
    Surface::leaveEvent(event);
}

void ChartSurface::hover(std::optional<int> cell)
{
    // Moves within one cell end here, so a screen reader hears of a cell once, not at each pixel.
    if (cell == hovered_)
        return;
    hovered_ = cell;
    describeAnew();
}

void ChartSurface::describeAnew()
{
    if (!QAccessible::isActive())
        return;
    // The event carries no text: the reader asks back through hoveredCellText(), so hovered_ and
    // counts_ must be set before this.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void ChartSurface::setLayout(const ChartLayout& layout, QChar decimalSeparator)
{
    layout_ = layout;
    decimal_ = decimalSeparator;
}

QString ChartSurface::toolTipAt(QPoint point) const
{
    if (!layout_)
        return {};
    const std::optional<int> cell = CellAt(*layout_, point);
    if (!cell)
        return {};
    std::optional<std::int32_t> count;
    if (counts_)
        count = counts_->cell(*cell);
    return CellToolTip(*cell, count, decimal_);
}

bool ChartSurface::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return Surface::event(event);
    AnswerToolTip(*this, event, [this](QPoint point) { return toolTipAt(point); });
    return true;
}

} // namespace tropolux
