// The yardstick of the viewer's start-up: a bare window of the viewer's size
// that ends as soon as its first picture has gone to the screen. What the
// viewer takes beyond this is its own.
//
// With --stay it stays, for a clock outside that watches the screen, and
// Alt+A ends it, the yardstick of the viewer's Alt+A.

#include <QApplication>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
public:
    explicit BareWindow(bool stay) : endAfterPaint_(!stay) {}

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

private:
    bool endAfterPaint_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool stay = app.arguments().contains(QStringLiteral("--stay"));
    BareWindow window(stay);
    if (stay) {
        auto* end = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), &window);
        QObject::connect(end, &QShortcut::activated, qApp, &QCoreApplication::quit);
    }
    window.setWindowTitle(QStringLiteral("Tropolux Wettersensor"));
    window.resize(917, 669);
    window.show();
    return app.exec();
}
