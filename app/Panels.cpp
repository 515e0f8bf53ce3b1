#include "app/Panels.h"

#include "app/DeviceGrid.h"

#include <QPainter>

namespace tropolux {

SunkenPanel::SunkenPanel(Surface* inner, QWidget* parent) : QWidget(parent), inner_(inner)
{
    inner_->setParent(this);
    // The chart panel is the first stop of the tab order and has the focus
    // when the window opens.
    setFocusPolicy(Qt::StrongFocus);
}

void SunkenPanel::resizeEvent(QResizeEvent*)
{
    inner_->setGeometry(rect().adjusted(Border, Border, -Border, -Border));
}

void SunkenPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const DeviceGrid grid(painter);
    const QRect outer = rect();
    const QRect inside = outer.adjusted(1, 1, -1, -1);
    // Shadow above and left, light below and right: a sunken well. The
    // light lines take the two corners they share with the shadow.
    const auto ring = [&](const QRect& box, const QColor& shadow, const QColor& light) {
        grid.fillLine(painter, QRect(box.left(), box.top(), box.width(), 1), shadow);
        grid.fillLine(painter, QRect(box.left(), box.top(), 1, box.height()), shadow);
        grid.fillLine(painter, QRect(box.left(), box.bottom(), box.width(), 1), light);
        grid.fillLine(painter, QRect(box.right(), box.top(), 1, box.height()), light);
    };
    ring(outer, QColor(0xA0, 0xA0, 0xA0), Qt::white);
    ring(inside, QColor(0x69, 0x69, 0x69), QColor(0xE3, 0xE3, 0xE3));
}

CaptionedPanel::CaptionedPanel(const QString& caption, QWidget* parent)
    : Surface(parent), caption_(caption)
{
}

void CaptionedPanel::paintOverlay(QPainter& painter)
{
    const QFontMetrics metrics(font());
    const int captionMiddle = metrics.height() / 2;
    // An etched frame: a grey line with a white one below and right of it,
    // whose own right and bottom edges fall outside the panel.
    const QRect frame = rect().adjusted(0, captionMiddle, 0, 0);
    const DeviceGrid grid(painter);
    grid.outline(painter, frame, QColor(0xA0, 0xA0, 0xA0));
    grid.outline(painter, frame.translated(1, 1), Qt::white);
    // The caption interrupts the frame line.
    const QRect text(8, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
    painter.fillRect(text, palette().color(QPalette::Window));
    painter.setPen(SystemColour::ButtonText());
    painter.setFont(font());
    painter.drawText(text, Qt::AlignCenter, caption_);
}

} // namespace tropolux
