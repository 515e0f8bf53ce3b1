#pragma once

// The toolkit layer of the viewer's window: controls reached by name and
// index whose positions and sizes are single-precision values, read back
// exactly as written. Labels, lines, rectangles and images have no window
// of their own; they are drawn by their container, the Surface, in one paint
// pass and in stacking order, and never take the keyboard focus.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

namespace tropolux {

class Surface;

// The colours that the design names by role.
namespace SystemColour {
QColor ButtonFace();
QColor ButtonText();
QColor WindowBackground();
QColor WindowText();
QColor ScrollBars();
} // namespace SystemColour

class LightControl {
public:
    virtual ~LightControl() = default;

    bool visible() const { return visible_; }
    void setVisible(bool visible);

    // The pixel box this control may draw into, for partial repaints.
    virtual QRect screenRect() const = 0;
    virtual void paint(QPainter& painter) const = 0;

protected:
    // Every drawn property changes through here, so that no setter can
    // forget the screen: the place before and the place after are drawn
    // anew, and setting the value a control already has costs nothing.
    // The container merges the requests into one paint.
    template <class T>
    void change(T& property, const T& value)
    {
        if (property == value)
            return;
        changed();
        property = value;
        changed();
    }

    void changed() const;

private:
    friend class Surface;
    Surface* surface_ = nullptr;
    bool visible_ = true;
};

// A box with position and size, all in pixels of the container.
class BoxControl : public LightControl {
public:
    float left() const { return box_.left; }
    float top() const { return box_.top; }
    float width() const { return box_.width; }
    float height() const { return box_.height; }
    void setLeft(float left);
    void setTop(float top);
    void setGeometry(float left, float top, float width, float height);

    QRect screenRect() const override;

private:
    struct Box {
        float left = 0, top = 0, width = 0, height = 0;
        bool operator==(const Box&) const = default;
    };
    Box box_;
};

class Label : public BoxControl {
public:
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    void setAlignment(Qt::Alignment alignment);
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    // A transparent label draws only its text.
    void setTransparent(bool transparent);
    // What assistive tools call the label's text, which they take as its
    // value ("Tagessumme" for "0,7 mm"); a label without one is a caption
    // of another and not announced on its own.
    void setAccessibleName(const QString& name) { accessibleName_ = name; }
    const QString& accessibleName() const { return accessibleName_; }
    void setBackColour(const QColor& colour);
    void setForeColour(const QColor& colour);

    void paint(QPainter& painter) const override;

private:
    QString caption_;
    QString accessibleName_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    QFont font_;
    bool transparent_ = false;
    QColor back_ = SystemColour::ButtonFace();
    QColor fore_ = SystemColour::ButtonText();
};

// A filled rectangle with a one-pixel outline.
class Rectangle : public BoxControl {
public:
    QColor fillColour() const { return fill_; }
    void setFillColour(const QColor& colour);
    void setBorderColour(const QColor& colour);

    void paint(QPainter& painter) const override;

private:
    QColor fill_ = Qt::white;
    QColor border_ = SystemColour::ScrollBars();
};

class Image : public BoxControl {
public:
    void setImage(const QImage& image);
    void paint(QPainter& painter) const override;

private:
    QImage image_;
};

// A one-pixel line between two end points.
class Line : public LightControl {
public:
    float x1() const { return ends_.x1; }
    float y1() const { return ends_.y1; }
    float x2() const { return ends_.x2; }
    float y2() const { return ends_.y2; }
    void setX1(float x);
    void setY1(float y);
    void setX2(float x);
    void setY2(float y);
    void setColour(const QColor& colour);

    QRect screenRect() const override;
    void paint(QPainter& painter) const override;

private:
    struct Ends {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        bool operator==(const Ends&) const = default;
    };
    Ends ends_;
    QColor colour_ = SystemColour::WindowText();
};

// A window area that draws its light controls. Controls added earlier lie in
// front of those added later, as in the design's control lists.
class Surface : public QWidget {
    Q_OBJECT

public:
    explicit Surface(QWidget* parent = nullptr);

    void addControl(LightControl& control);
    void setBackColour(const QColor& colour);
    // Front to back, as they were added.
    const std::vector<const LightControl*>& controls() const { return frontToBack_; }
    // The order in which assistive tools read the named labels, as one reads
    // a panel whose columns the eye takes in one by one; the named labels
    // not given follow, top to bottom and left to right.
    void setReadingOrder(std::vector<const Label*> labels) { readingOrder_ = std::move(labels); }
    const std::vector<const Label*>& readingOrder() const { return readingOrder_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Extra drawing in front of the controls; nothing by default.
    virtual void paintOverlay(QPainter&) {}

private:
    friend class LightControl;
    void controlChanged(const LightControl& control);

    std::vector<const LightControl*> frontToBack_;
    std::vector<const Label*> readingOrder_;
};

// Gives a window of its own an action "Schließen" on Escape.
void CloseOnEscape(QWidget& window);

// Answers a widget's tool-tip event with the text for its point, `textAt`,
// or hides any tool-tip where the text is empty.
void AnswerToolTip(QWidget& widget, QEvent* event, const std::function<QString(QPoint)>& textAt);

// A picture panel: a back colour and a stored picture at its top-left corner.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void setBackColour(const QColor& colour);
    QColor backColour() const { return back_; }
    void setBorderColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QColor back_ = SystemColour::WindowBackground();
    QColor border_; // none when invalid
};

// A push button whose mnemonic (Alt+letter) clicks it at once. Qt shows a
// button pressed for a tenth of a second before the click of a mnemonic;
// for a button that ends the program that is only a wait.
class AtOnceButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    bool event(QEvent* event) override;
};

} // namespace tropolux
