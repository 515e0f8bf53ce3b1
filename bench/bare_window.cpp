// The yardstick of the viewer's start-up: a bare window of the viewer's size
// that ends as soon as its first picture has gone to the screen. What the
// viewer takes beyond this is its own.
//
// With --stay it stays, for a clock outside that watches the screen, and
// Alt+A ends it, the yardstick of the viewer's Alt+A.
//
// With --grid as well, it holds a bare grid of 1024 cells where the
// viewer's chart lies, which a press anywhere in the window paints again
// in other colours: the yardstick of a click in the interval list. And
// Ctrl+T opens a bare window of the day course's size: the yardstick of
// the day course's opening.
//
// With --texts it draws the texts of the viewer's first picture in the
// design's fonts, as a plain Qt program would: the part of the viewer's
// start that any window showing that picture pays for its text alone.

#include <QApplication>
#include <QFontDatabase>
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

// The captions of the viewer's first picture, each in its font, about
// where the viewer has them.
struct Text {
    enum Font { Small, Medium, LargeBold } font;
    QRect box;
    const char* text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

const Text FirstPictureTexts[] = {
    {Text::LargeBold, {0, 4, 917, 24}, "Tropolux Wettersensor Institut für Niederschlagsphysik Auenwiese",
     Qt::AlignHCenter},
    {Text::Small, {266, 70, 100, 16}, "Tagessumme:"},
    {Text::Small, {266, 90, 100, 16}, "Regendauer:"},
    {Text::Small, {402, 70, 100, 16}, "Intensität:"},
    {Text::Small, {402, 90, 100, 16}, "Menge:"},
    {Text::Small, {546, 62, 100, 16}, "Wettercode 1:"},
    {Text::Small, {546, 82, 100, 16}, "Wettercode 2:"},
    {Text::Small, {546, 102, 100, 16}, "Wettercode 3:"},
    {Text::Small, {682, 134, 100, 16}, "Partikelzahl:"},
    {Text::Small, {38, 640, 100, 16}, "Datum auswählen"},
    {Text::Small, {816, 640, 60, 16}, "Abbruch"},
    {Text::Small, {664, 628, 100, 16}, "Partikel je Klasse"},
    {Text::Medium, {355, 599, 200, 16}, "Partikel-Durchmesser in mm"},
};

const char* const LegendSteps[] = {"0", "2", "5", "10", "20", "50", "100", "200", ">200"};

QFont FontFor(Text::Font font)
{
    // The design's font files, where Debian's fonts-wine put them.
    static const QString small = [] {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf")));
        return families.value(0);
    }();
    static const QString scalable = [] {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")));
        return families.value(0);
    }();
    QFont result(font == Text::Small ? small : scalable);
    result.setPixelSize(font == Text::LargeBold ? 18 : 13);
    result.setBold(font == Text::LargeBold);
    return result;
}

void DrawFirstPictureTexts(QPainter& painter)
{
    for (const Text& text : FirstPictureTexts) {
        painter.setFont(FontFor(text.font));
        painter.drawText(text.box, int(text.alignment | Qt::AlignTop | Qt::TextWordWrap), QString::fromUtf8(text.text));
    }
    painter.setFont(FontFor(Text::Small));
    for (int n = 0; n < 9; ++n)
        painter.drawText(QRect(190 + n * 56, 628, 40, 16), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromLatin1(LegendSteps[n]));
    // The chart's scales: the velocities up the left, the diameters along
    // the foot, and the velocity's caption turned upright.
    for (int v = 0; v <= 11; ++v)
        painter.drawText(QRect(60, 566 - v * 38, 20, 16), Qt::AlignRight | Qt::AlignTop, QString::number(v));
    for (int d = 0; d <= 12; ++d)
        painter.drawText(QRect(82 + d * 58, 582, 30, 16), Qt::AlignLeft | Qt::AlignTop,
                         QString::number(d / 2.0, 'f', 1));
    painter.save();
    painter.setFont(FontFor(Text::Medium));
    painter.translate(46, 450);
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, 200, 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Fallgeschwindigkeit in m/s"));
    painter.restore();
}

class BareWindow : public QWidget {
public:
    BareWindow(bool stay, bool grid, bool texts = false) : endAfterPaint_(!stay), texts_(texts)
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
        if (texts_)
            DrawFirstPictureTexts(painter);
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
    bool texts_;
    BareGrid* grid_ = nullptr;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool stay = app.arguments().contains(QStringLiteral("--stay"));
    BareWindow window(stay, stay && app.arguments().contains(QStringLiteral("--grid")),
                      app.arguments().contains(QStringLiteral("--texts")));
    if (stay) {
        auto* end = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_A), &window);
        QObject::connect(end, &QShortcut::activated, qApp, &QCoreApplication::quit);
    }
    if (stay && app.arguments().contains(QStringLiteral("--grid"))) {
        auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &window);
        QObject::connect(open, &QShortcut::activated, &window, [&window] {
            auto* second = new BareWindow(true, false);
            second->setParent(&window, Qt::Window);
            second->resize(900, 700);
            second->show();
        });
    }
    window.setWindowTitle(QStringLiteral("Tropolux Wettersensor"));
    window.resize(917, 669);
    window.show();
    return app.exec();
}
