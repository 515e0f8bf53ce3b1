/*
 * Turns rectangles of logical pixels into ones whose edges fall on whole device pixels, and fills
 * them. Edges are rounded in device pixels, then divided by the ratio again, because the painter
 * is given logical coordinates. The ratio is read once at construction, so a grid suits only
 * painters on a device of that ratio.
 */
#include "app/DeviceGrid.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace tropolux {

// Without a device the ratio is 1.
DeviceGrid::DeviceGrid(const QPainter& painter)
    : ratio_(painter.device() ? painter.device()->devicePixelRatioF() : 1.0),
      thickness_(std::max(1.0, std::floor(ratio_)))
{
}

double DeviceGrid::start(int pixel) const
{
    // At ratio 1.5, pixels 1, 2 and 3 start at 2, 3 and 5.
    return std::floor(pixel * ratio_ + 0.5);
}

QRectF DeviceGrid::area(const QRect& pixels) const
{
    const double left = start(pixels.left());
    const double top = start(pixels.top());
    // QRect's right() is the last pixel inside, so the area ends where the next pixel starts: at
    // 1.5, pixel 2 alone covers device pixels 3 and 4.
    const double right = start(pixels.right() + 1);
    const double bottom = start(pixels.bottom() + 1);
    return QRectF(left / ratio_, top / ratio_, (right - left) / ratio_, (bottom - top) / ratio_);
}

QRectF DeviceGrid::line(const QRect& pixels) const
{
    const double left = start(pixels.left());
    const double top = start(pixels.top());
    const double right = start(pixels.right()) + thickness_;
    const double bottom = start(pixels.bottom()) + thickness_;
    return QRectF(left / ratio_, top / ratio_, (right - left) / ratio_, (bottom - top) / ratio_);
}

QRectF DeviceGrid::inside(const QRect& pixels) const
{
    const double t = thickness_ / ratio_;
    return line(pixels).adjusted(t, t, -t, -t);
}

void DeviceGrid::fillArea(QPainter& painter, const QRect& pixels, const QColor& colour) const
{
    painter.fillRect(area(pixels), colour);
}

void DeviceGrid::fillLine(QPainter& painter, const QRect& pixels, const QColor& colour) const
{
    painter.fillRect(line(pixels), colour);
}

void DeviceGrid::outline(QPainter& painter, const QRect& pixels, const QColor& colour) const
{
    fillLine(painter, QRect(pixels.left(), pixels.top(), pixels.width(), 1), colour);
    fillLine(painter, QRect(pixels.left(), pixels.bottom(), pixels.width(), 1), colour);
    fillLine(painter, QRect(pixels.left(), pixels.top(), 1, pixels.height()), colour);
    fillLine(painter, QRect(pixels.right(), pixels.top(), 1, pixels.height()), colour);
}

} // namespace tropolux
