// The yardstick of the viewer's start-up: a bare window of the viewer's size
// that ends as soon as its first picture has gone to the screen. What the
// viewer takes beyond this is its own.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // The backing store goes to the screen once this paint has returned;
        // the timer fires after that.
        if (!painted_)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        painted_ = true;
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    BareWindow window;
    window.setWindowTitle(QStringLiteral("Tropolux Wettersensor"));
    window.resize(917, 669);
    window.show();
    return app.exec();
}
