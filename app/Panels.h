#pragma once

#include "app/Controls.h"

namespace tropolux {

// A picture panel with the sunken border of the classic desktop, two pixels
// on each side; its controls lie on the inner surface.
class SunkenPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int Border = 2;

    explicit SunkenPanel(Surface* inner, QWidget* parent = nullptr);
    Surface& inner() { return *inner_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Surface* inner_;
};

// A panel with a caption over its thin frame line, like a group of controls.
class CaptionedPanel : public Surface {
    Q_OBJECT

public:
    explicit CaptionedPanel(const QString& caption, QWidget* parent = nullptr);
    QString caption() const { return caption_; }

protected:
    void paintOverlay(QPainter& painter) override;

private:
    QString caption_;
};

} // namespace tropolux
