#include "app/Panels.h"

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
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    const QRect inside = outer.adjusted(1, 1, -1, -1);
    // Shadow above and left, light below and right: a sunken well.
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawLine(outer.topLeft(), outer.topRight());
    painter.drawLine(outer.topLeft(), outer.bottomLeft());
    painter.setPen(Qt::white);
    painter.drawLine(outer.bottomLeft(), outer.bottomRight());
    painter.drawLine(outer.topRight(), outer.bottomRight());
    painter.setPen(QColor(0x69, 0x69, 0x69));
    painter.drawLine(inside.topLeft(), inside.topRight());
    painter.drawLine(inside.topLeft(), inside.bottomLeft());
    painter.setPen(QColor(0xE3, 0xE3, 0xE3));
    painter.drawLine(inside.bottomLeft(), inside.bottomRight());
    painter.drawLine(inside.topRight(), inside.bottomRight());
}

CaptionedPanel::CaptionedPanel(const QString& caption, QWidget* parent)
    : Surface(parent), caption_(caption)
{
}

void CaptionedPanel::paintOverlay(QPainter& painter)
{
    const QFontMetrics metrics(font());
    const int captionMiddle = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, captionMiddle, -1, -1);
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(frame);
    painter.setPen(Qt::white);
    painter.drawRect(frame.adjusted(1, 1, 1, 1));
    // The caption interrupts the frame line.
    const QRect text(8, 0, metrics.horizontalAdvance(caption_) + 4, metrics.height());
    painter.fillRect(text, palette().color(QPalette::Window));
    painter.setPen(SystemColour::ButtonText());
    painter.setFont(font());
    painter.drawText(text, Qt::AlignCenter, caption_);
}

} // namespace tropolux
