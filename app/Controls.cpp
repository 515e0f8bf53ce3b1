/*
 * Draws light controls, which are no widgets, on the Surface that holds them, and adds a few small
 * widgets and helpers. A change that a control reports through changed() reaches controlChanged(),
 * which asks for a repaint of the control's box; paintEvent() then draws the visible controls that
 * the region touches. The surface stores plain pointers, so a control must stay alive and in place
 * as long as its surface may paint.
 */
#include "app/Controls.h"

#include "app/Accessibility.h"
#include "app/DeviceGrid.h"
#include "chart/ChartPixels.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QToolTip>
#include <QPaintEvent>
#include <QPainter>
#include <QShortcutEvent>

#include <algorithm>

namespace tropolux {

namespace SystemColour {
// Fixed, as the classic desktop scheme that the design was drawn in gives
// them, so that the window looks alike whatever the desktop theme.
QColor ButtonFace() { return QColor(0xF0, 0xF0, 0xF0); }
QColor ButtonText() { return QColor(0x00, 0x00, 0x00); }
QColor WindowBackground() { return QColor(0xFF, 0xFF, 0xFF); }
QColor WindowText() { return QColor(0x00, 0x00, 0x00); }
QColor ScrollBars() { return QColor(0xC8, 0xC8, 0xC8); }
} // namespace SystemColour

namespace {

// The whole pixels a box covers, by the same rule as the chart's cells.
QRect PixelBox(float left, float top, float width, float height)
{
    const PixelSpan across = ScreenSpan(left, width);
    const PixelSpan down = ScreenSpan(top, height);
    // QRect's two corners both belong to it: a span from First 3 to Last 5 is three pixels wide.
    return QRect(QPoint(across.First, down.First), QPoint(across.Last, down.Last));
}

} // namespace

void LightControl::setVisible(bool visible)
{
    change(visible_, visible);
}

void LightControl::changed() const
{
    // A control may be set up before it has a surface; addControl() asks for its first paint.
    if (surface_)
        surface_->controlChanged(*this);
}

void BoxControl::setLeft(float left)
{
    change(box_, Box{left, box_.top, box_.width, box_.height});
}

void BoxControl::setTop(float top)
{
    change(box_, Box{box_.left, top, box_.width, box_.height});
}

void BoxControl::setGeometry(float left, float top, float width, float height)
{
    // The four values go in as one Box, so a move with a new size is one change, with no state
    // half old and half new.
    change(box_, Box{left, top, width, height});
}

QRect BoxControl::screenRect() const
{
    // Worked out from the unrounded values at each call, so rounding does not add up over several
    // moves.
    return PixelBox(box_.left, box_.top, box_.width, box_.height);
}

void Label::setCaption(const QString& caption)
{
    change(caption_, caption);
}

void Label::setAlignment(Qt::Alignment alignment)
{
    change(alignment_, alignment);
}

void Label::setFont(const QFont& font)
{
    change(font_, font);
}

void Label::setTransparent(bool transparent)
{
    change(transparent_, transparent);
}

void Label::setBackColour(const QColor& colour)
{
    change(back_, colour);
}

void Label::setForeColour(const QColor& colour)
{
    change(fore_, colour);
}

void Label::paint(QPainter& painter) const
{
    const QRect box = screenRect();
    // Filled before the caption is looked at: an opaque label without text still covers what lies
    // behind it.
    if (!transparent_)
        DeviceGrid(painter).fillArea(painter, box, back_);
    if (caption_.isEmpty())
        return;
    painter.save();
    // Text that wraps past the bottom is cut off at the box. The restore below gives the next
    // control the surface's clip again.
    painter.setClipRect(box);
    painter.setFont(font_);
    painter.setPen(fore_);
    painter.drawText(box, int(alignment_ | Qt::AlignTop | Qt::TextWordWrap), caption_);
    painter.restore();
}

void Rectangle::setFillColour(const QColor& colour)
{
    change(fill_, colour);
}

void Rectangle::setBorderColour(const QColor& colour)
{
    change(border_, colour);
}

void Rectangle::paint(QPainter& painter) const
{
    const QRect box = screenRect();
    if (box.isEmpty())
        return;
    // Outline first, then the inside: neighbours share their outline pixel.
    const DeviceGrid grid(painter);
    painter.fillRect(grid.line(box), border_);
    painter.fillRect(grid.inside(box), fill_);
}

void Image::setImage(const QImage& image)
{
    change(image_, image);
}

void Image::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the box's corner is used: the image keeps its own size, whatever the box's width and
    // height.
    painter.drawImage(screenRect().topLeft(), image_);
    painter.restore();
}

void Line::setX1(float x)
{
    change(ends_, Ends{x, ends_.y1, ends_.x2, ends_.y2});
}

void Line::setY1(float y)
{
    change(ends_, Ends{ends_.x1, y, ends_.x2, ends_.y2});
}

void Line::setX2(float x)
{
    change(ends_, Ends{ends_.x1, ends_.y1, x, ends_.y2});
}

void Line::setY2(float y)
{
    change(ends_, Ends{ends_.x1, ends_.y1, ends_.x2, y});
}

void Line::setColour(const QColor& colour)
{
    change(colour_, colour);
}

QRect Line::screenRect() const
{
    const QPoint a(ScreenPixel(ends_.x1), ScreenPixel(ends_.y1));
    const QPoint b(ScreenPixel(ends_.x2), ScreenPixel(ends_.y2));
    // The ends may come in either order: x from 10 to 4 gives columns 4 to 10, seven pixels. A
    // level line is one pixel high, not empty, so paintEvent() still finds it in the region.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void Line::paint(QPainter& painter) const
{
    const QPoint a(ScreenPixel(ends_.x1), ScreenPixel(ends_.y1));
    const QPoint b(ScreenPixel(ends_.x2), ScreenPixel(ends_.y2));
    // Compared as pixels, not as the exact values, so a line whose ends round to one column is
    // drawn as upright.
    if (a.x() == b.x() || a.y() == b.y()) {
        // Both end pixels belong to the line.
        DeviceGrid(painter).fillLine(painter, screenRect(), colour_);
        return;
    }
    // Width 0 is Qt's cosmetic pen, one device pixel wide at any scale.
    painter.setPen(QPen(colour_, 0));
    painter.drawLine(a, b);
}

Surface::Surface(QWidget* parent) : QWidget(parent)
{
    // Qt fills the background from the palette's Window colour before paintEvent(), which is why
    // setBackColour() only changes the palette.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void Surface::addControl(LightControl& control)
{
    control.surface_ = this;
    // The control added first lies in front, so the order of the calls sets what covers what.
    frontToBack_.push_back(&control);
    controlChanged(control);
}

void Surface::setBackColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
}

void Surface::controlChanged(const LightControl& control)
{
    update(control.screenRect());
    // Only the control arrives here, not what changed in it, so a named label is announced for a
    // new colour as much as for a new caption.
    if (QAccessible::isActive())
        if (const auto* label = dynamic_cast<const Label*>(&control); label && !label->accessibleName().isEmpty())
            AnnounceLabelChange(*this, *label);
}

void Surface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // Walked from the end, so that the front control is painted last; the overlay then goes over
    // them all.
    for (auto it = frontToBack_.rbegin(); it != frontToBack_.rend(); ++it) {
        const LightControl& control = **it;
        if (control.visible() && event->region().intersects(control.screenRect()))
            control.paint(painter);
    }
    paintOverlay(painter);
}

void CloseOnEscape(QWidget& window)
{
    auto* close = new QAction(QStringLiteral("Schließen"), &window);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    // The shortcut works only once the action belongs to a widget. As the window's child the
    // action is deleted with it.
    window.addAction(close);
}

// The event must be of type QEvent::ToolTip, since the cast is not checked. `textAt` gets the
// point in the widget's own coordinates.
void AnswerToolTip(QWidget& widget, QEvent* event, const std::function<QString(QPoint)>& textAt)
{
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = textAt(help->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        // Ignored, the event goes on to the parent widget, which may have a tip of its own.
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, &widget);
    }
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(const QImage& picture)
{
    if (picture_ == picture)
        return;
    picture_ = picture;
    update();
}

void PictureBox::setBackColour(const QColor& colour)
{
    if (back_ == colour)
        return;
    back_ = colour;
    update();
}

void PictureBox::setBorderColour(const QColor& colour)
{
    if (border_ == colour)
        return;
    border_ = colour;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    if (!picture_.isNull()) {
        // A picture drawn for twice the scale, on a screen scaled by 1.5.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QPoint(0, 0), picture_);
    }
    // An invalid colour, as a default QColor is, means no border. It is drawn last, over the
    // picture's edge.
    if (border_.isValid())
        DeviceGrid(painter).outline(painter, rect(), border_);
}

// Qt's own button answers its shortcut with an animated click, whose signal comes only after a
// short delay; click() sends it at once. The shortcut counts as handled even when the button is
// disabled, so the base class never starts its animation for it.
bool AtOnceButton::event(QEvent* event)
{
    // An ambiguous mnemonic only moves the focus, as with any button.
    if (event->type() == QEvent::Shortcut && !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        if (isEnabled())
            click();
        return true;
    }
    return QPushButton::event(event);
}

} // namespace tropolux
