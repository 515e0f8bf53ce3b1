// The yardstick of the viewer's start-up: a bare window of the viewer's size
// that ends as soon as its first picture has gone to the screen. What the
// viewer takes beyond this is its own.
//
// With --stay it stays, for a clock outside that watches the screen, and
// Alt+A ends it, the yardstick of the viewer's Alt+A.
//
// With --grid as well, it holds a bare grid of 1024 cells where the
// viewer's chart lies, which a press anywhere in the window paints again
// in other colours: the yardstick of a click in the interval list.

#include <QApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {

// The chart's 1024 cells at its size, each filled and outlined, painted in
// one go, as the viewer paints its matrix.
class BareGrid : public QWidget {
public:
    explicit BareGrid(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    void recolour()
    {
        ++round_;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int cellWidth = width() / 32, cellHeight = height() / 32;
        painter.fillRect(rect(), palette().window());
        for (int n = 0; n < 1024; ++n) {
            const QRect cell(n % 32 * cellWidth, n / 32 * cellHeight, cellWidth, cellHeight);
            painter.fillRect(cell, QColor::fromHsv((n * 37 + round_ * 11) % 360, 200, 255));
            painter.setPen(Qt::black);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }

private:
    int round_ = 0;
};

class BareWindow : public QWidget {
public:
    BareWindow(bool stay, bool grid) : endAfterPaint_(!stay)
    {
        if (grid) {
            grid_ = new BareGrid(this);
            grid_->setGeometry(20, 40, 801, 581); // where the viewer's chart lies
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // The backing store goes to the screen once this paint has returned;
        // the timer fires after that.
        if (endAfterPaint_)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        endAfterPaint_ = false;
    }

    void mousePressEvent(QMouseEvent*) override
    {
        if (grid_)
            grid_->recolour();
    }

private:
    bool endAfterPaint_;
    BareGrid* grid_ = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool stay = app.arguments().contains(QStringLiteral("--stay"));
    BareWindow window(stay, stay && app.arguments().contains(QStringLiteral("--grid")));
    if (stay) {
        auto* end = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), &window);
        QObject::connect(end, &QShortcut::activated, qApp, &QCoreApplication::quit);
    }
    window.setWindowTitle(QStringLiteral("Tropolux Wettersensor"));
    window.resize(917, 669);
    window.show();
    return app.exec();
}
