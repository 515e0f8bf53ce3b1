#pragma once
// Whole device pixels for the window's fills and one-pixel lines at any
// scale of the screen. At scale 1 and 2 every logical pixel is a whole
// number of device pixels anyway; at 1.5 a one-pixel line would come out
// one or two device pixels wide by where it lies, and a grid of cells would
// flicker between thin and thick lines.

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRectF>

namespace tropolux {

class DeviceGrid {
public:
    explicit DeviceGrid(const QPainter& painter);

    // The device pixels of logical pixels first..last of an area, so that
    // areas that meet on the logical grid meet on the device grid too.
    QRectF area(const QRect& pixels) const;
    // A one-pixel line on logical pixel p covers a whole number of device
    // pixels from the one that p starts on: the same width wherever it
    // lies. For a box outlined on its outer pixels this is the outline's
    // box, whose outline every neighbour that shares it draws alike.
    QRectF line(const QRect& pixels) const;
    // Such a box within its outline.
    QRectF inside(const QRect& pixels) const;

    void fillArea(QPainter& painter, const QRect& pixels, const QColor& colour) const;
    void fillLine(QPainter& painter, const QRect& pixels, const QColor& colour) const;
    // One-pixel lines on the four outer pixel rows and columns of a box.
    void outline(QPainter& painter, const QRect& pixels, const QColor& colour) const;

private:
    double start(int pixel) const;
    double ratio_;
    double thickness_; // device pixels of a line, whole, at least 1
};

} // namespace tropolux
