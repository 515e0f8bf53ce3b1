// The day course window beside the real main window: it opens by Ctrl+T
// after a pick, its bars and keys show intervals in the main window, the
// main window's choice moves its mark, and it follows another day. What it
// shows is read from its backing store, as the screen holds it.

#include "ViewerFixture.h"

#include "app/DayCourseWindow.h"
#include "app/Settings.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);
const QDate July4(2009, 7, 4);

// The colours the window paints its bars, the marked bar and the mark in.
const QColor BarColour(0x3A, 0x78, 0xC3);
const QColor MarkedBarColour(0x12, 0x2F, 0x5C);
const QColor MarkColour(0xFF, 0xE0, 0x66);

// Four intervals far apart on 3 July, two on 4 July. Every bar reaches the
// top of its axis (5 mm/h), and the day's sum stays below 80 % of its own
// (0.4 of 0.5 mm), so that a row near the top meets bars and mark alone.
QList<IntervalSpec> Days()
{
    const auto interval = [](const QString& day, const char* hhmm, std::int16_t code) {
        const QString time = QString::fromLatin1(hhmm);
        return IntervalSpec{QStringLiteral("Tropolux_%1%2%3.csv").arg(day, time.left(2) + time.mid(3, 2), QStringLiteral("00")),
                            RecordOf(time + QStringLiteral(":00"), 5.0f, 0.1f, code), ClassMatrix()};
    };
    return {
        interval(QStringLiteral("20090703"), "03:00", 61), interval(QStringLiteral("20090703"), "06:00", 71),
        interval(QStringLiteral("20090703"), "12:00", 62), interval(QStringLiteral("20090703"), "18:00", 89),
        interval(QStringLiteral("20090704"), "08:00", 61), interval(QStringLiteral("20090704"), "20:00", 61),
    };
}

// What a top-level window shows right now: the image in its backing store.
QImage ShownIn(QWidget& window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QBackingStore* store = window.backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        qFatal("the window has no image in its backing store");
    return static_cast<const QImage*>(device)->copy(QRect(QPoint(0, 0), window.size()));
}

struct Run {
    int first = 0;
    int last = 0;
    int middle() const { return (first + last) / 2; }
};

// The runs of bar-coloured pixels along row y, left to right, the marked
// bar's colour included.
QList<Run> BarsOnRow(const QImage& shot, int y)
{
    QList<Run> runs;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor colour = shot.pixelColor(x, y);
        if (colour != BarColour && colour != MarkedBarColour)
            continue;
        if (!runs.isEmpty() && runs.last().last == x - 1 && shot.pixelColor(x - 1, y) == colour)
            runs.last().last = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// Which bar (0-based) is marked on row y: the one in the marked colour with
// the mark's band on both sides; -1 when no bar is marked.
int MarkedBar(const QImage& shot, int y)
{
    const QList<Run> bars = BarsOnRow(shot, y);
    int marked = -1;
    for (int i = 0; i < bars.size(); ++i) {
        if (shot.pixelColor(bars[i].first, y) == MarkedBarColour && shot.pixelColor(bars[i].first - 1, y) == MarkColour
            && shot.pixelColor(bars[i].last + 1, y) == MarkColour) {
            if (marked >= 0)
                return -2; // two marks
            marked = i;
        }
    }
    return marked;
}

// Keys as the user presses them: into the active window, which a dialog
// that has just closed may have left without the focus.
void PressKeys(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    window.activateWindow();
    QVERIFY(WaitUntilActive(&window));
    QTest::keyClick(&window, key, modifiers);
}

// The table that the window gives a screen reader in place of its bars.
QAccessibleInterface* TableIn(QWidget& window)
{
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; frame && i < frame->childCount(); ++i)
        if (QAccessibleInterface* child = frame->child(i); child && child->role() == QAccessible::Table)
            return child;
    return nullptr;
}

// Row `row` of the table, cell by cell, as a screen reader reads it.
QStringList RowOf(QAccessibleTableInterface& table, int row)
{
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column) {
        QAccessibleInterface* cell = table.cellAt(row, column);
        cells << (cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>"));
    }
    return cells;
}

// The headers of the drops' columns, between the weather and the state.
QStringList DropHeaders()
{
    return {QStringLiteral("Regenrate aus den Tropfen"), QStringLiteral("Verhältnis zur Intensität"),
            QStringLiteral("Reflektivität"), QStringLiteral("Dm"), QStringLiteral("σm"), QStringLiteral("log₁₀ Nw"),
            QStringLiteral("Nt"), QStringLiteral("LWC"), QStringLiteral("Messfläche")};
}

// The colours of the drops' panels and of the marked interval's N(D).
const QColor ReflectivityColour(0x7B, 0x32, 0x94);
const QColor DiameterColour(0x1B, 0x9E, 0x77);
const QColor InterceptColour(0xB8, 0x86, 0x0B);
const QColor GridColour(0xE4, 0xE4, 0xE4);
const QColor ConcentrationColour(0x08, 0x51, 0x9C);

// The pixels of `colour` in `box` of `shot`, column by column: for each
// x, the rows that have it.
QMap<int, QList<int>> PixelsOf(const QImage& shot, const QRect& box, const QColor& colour)
{
    QMap<int, QList<int>> columns;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (shot.pixelColor(x, y) == colour)
                columns[x] << y;
    return columns;
}

int CountOf(const QImage& shot, const QRect& box, const QColor& colour)
{
    int count = 0;
    for (const QList<int>& rows : PixelsOf(shot, box, colour))
        count += int(rows.size());
    return count;
}

// A number as the window writes the drops' values: the regional decimal
// separator, no group separator.
QString Decimal(double value, int decimals)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// One class of counts, by its spans as the sensor's classes give them.
struct DropClass {
    int velocityClass, diameterClass;
    double drops;
    double diameter, width; // centre and width, mm
    double velocity;        // centre, m/s
};

// What the formulas make of some classes of drops in one interval of
// 300 s through a fixed area of `area` m², at the file's `intensity`, in
// the order the table lists them: R (mm/h), R / intensity, dBZ, Dm (mm),
// σm (mm), log₁₀ Nw, Nt (m⁻³), LWC (g/m³); and N(D) of each class.
struct WorkedDrops {
    double rain, ratio, dbz, dm, sigma, logNw, nt, lwc;
    QList<double> concentration;
};

WorkedDrops WorkOut(const QList<DropClass>& classes, double area, double intensity)
{
    WorkedDrops w{};
    double volume = 0, m3 = 0, m4 = 0, m6 = 0;
    for (const DropClass& c : classes) {
        const double n = c.drops / (area * 300 * c.velocity * c.width);
        w.concentration << n;
        w.nt += n * c.width;
        volume += c.drops * std::pow(c.diameter, 3);
        m3 += n * std::pow(c.diameter, 3) * c.width;
        m4 += n * std::pow(c.diameter, 4) * c.width;
        m6 += n * std::pow(c.diameter, 6) * c.width;
    }
    w.rain = 6 * M_PI * 1e-4 * volume / (area * 300);
    w.ratio = w.rain / intensity;
    w.lwc = M_PI / 6 * 1e-3 * m3;
    w.dbz = 10 * std::log10(m6);
    w.dm = m4 / m3;
    double spread = 0;
    for (int i = 0; i < classes.size(); ++i) {
        const DropClass& c = classes[i];
        spread += w.concentration[i] * std::pow(c.diameter, 3) * std::pow(c.diameter - w.dm, 2) * c.width;
    }
    w.sigma = std::sqrt(spread / m3);
    w.logNw = std::log10(std::pow(4, 4) / M_PI * 1e3 * w.lwc / std::pow(w.dm, 4));
    return w;
}

int MarkPixels(const QImage& shot, int y)
{
    int count = 0;
    for (int x = 0; x < shot.width(); ++x)
        count += shot.pixelColor(x, y) == MarkColour;
    return count;
}

} // namespace

class TestDayCourseWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewerFolders> folders_;
    std::unique_ptr<Form1> form_;

    void pick(QDate day)
    {
        QTest::mouseClick(&form_->CmdCalendar(), Qt::LeftButton);
        ClickDay(form_->Calendar1(), day);
    }

    DayCourseWindow* openDayCourse()
    {
        form_->activateWindow();
        if (!WaitUntilActive(form_.get()))
            return nullptr;
        QTest::keyClick(form_.get(), Qt::Key_T, Qt::ControlModifier);
        auto* window = form_->findChild<DayCourseWindow*>();
        if (window && !QTest::qWaitForWindowExposed(window))
            return nullptr;
        return window;
    }

    // A new archive of `days`: the folders of init() go first, as they set
    // up and give back the process' surroundings.
    void restartWith(const QList<IntervalSpec>& days)
    {
        form_.reset();
        folders_.reset();
        folders_ = std::make_unique<ViewerFolders>();
        folders_->makeArchive(days);
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    // July 3 with drops in `classes` at 12:00, picked, and the day course
    // open on it; with a fixed sampling area of `area` cm², or none.
    DayCourseWindow* openDayWithDrops(const QList<DropClass>& classes, std::optional<double> area)
    {
        QList<IntervalSpec> days = Days();
        for (const DropClass& c : classes)
            days[2].counts.set(c.velocityClass, c.diameterClass, int(c.drops));
        restartWith(days);
        if (QTest::currentTestFailed())
            return nullptr;
        pick(July3);
        if (area) {
            StationInfo station;
            station.samplingArea = SamplingArea::Fixed(*area);
            RememberStation(form_->ArchiveName(), station);
        }
        return openDayCourse();
    }

    // A row near the top of the intensity plot, where only bars and the
    // mark are drawn.
    static int BarRow(const DayCourseWindow& window)
    {
        const QRect plot = window.geometryShown().intensityPlot;
        return plot.top() + plot.height() / 10;
    }

private slots:
    void init()
    {
        folders_ = std::make_unique<ViewerFolders>();
        folders_->makeArchive(Days());
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    void cleanup()
    {
        form_.reset();
        folders_.reset();
    }

    void beforeAnyPickTheWindowSaysWhatToDo()
    {
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tagesverlauf"));
        const QImage shot = ShownIn(*window);
        QCOMPARE(shot.size(), QSize(900, 700));
        int ink = 0, bars = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                ink += qGray(shot.pixel(x, y)) < 100;
                bars += shot.pixelColor(x, y) == BarColour;
            }
        QVERIFY2(ink > 200, qPrintable(QString::number(ink)));
        QCOMPARE(bars, 0);
        QVERIFY(window->toolTipAt(QPoint(450, 150)).isEmpty());
    }

    void barsAndKeysShowIntervalsAndTheMarkFollowsTheMainWindow()
    {
        pick(July3);
        QCOMPARE(form_->List1().count(), 4);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tagesverlauf – 03.07.2009"));
        const int row = BarRow(*window);
        QImage shot = ShownIn(*window);
        QList<Run> bars = BarsOnRow(shot, row);
        QCOMPARE(bars.size(), 4);
        QCOMPARE(MarkPixels(shot, row), 0);
        // 03:00, 06:00, 12:00 and 18:00 on one axis: the later gaps twice the first.
        const double step = (bars[1].middle() - bars[0].middle());
        QVERIFY(qAbs((bars[2].middle() - bars[1].middle()) - 2 * step) <= 2);
        QVERIFY(qAbs((bars[3].middle() - bars[2].middle()) - 2 * step) <= 2);

        // A click on the third bar shows 12:00 in the main window.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(bars[2].middle(), row));
        QCOMPARE(form_->List1().currentRow(), 2);
        QCOMPARE(form_->SelectedInterval(), std::int16_t(3));
        QCOMPARE(form_->SpectrumFileStem(), QStringLiteral("Spektrum_20090703_1200"));
        QCOMPARE(MarkedBar(ShownIn(*window), row), 2);

        // Arrow keys in the day course window, stopping at the ends.
        const struct {
            Qt::Key key;
            int row;
            const char* stem;
        } steps[] = {
            {Qt::Key_Right, 3, "Spektrum_20090703_1800"}, {Qt::Key_Right, 3, "Spektrum_20090703_1800"},
            {Qt::Key_Left, 2, "Spektrum_20090703_1200"},  {Qt::Key_Left, 1, "Spektrum_20090703_0600"},
            {Qt::Key_Left, 0, "Spektrum_20090703_0300"},  {Qt::Key_Left, 0, "Spektrum_20090703_0300"},
        };
        for (const auto& step : steps) {
            QTest::keyClick(window, step.key);
            QCOMPARE(form_->List1().currentRow(), step.row);
            QCOMPARE(form_->SpectrumFileStem(), QString::fromLatin1(step.stem));
            QCOMPARE(MarkedBar(ShownIn(*window), row), step.row);
        }

        // The main window's choice moves the mark: by mouse, then by key.
        ClickListEntry(*form_, 3);
        QCOMPARE(form_->SpectrumFileStem(), QStringLiteral("Spektrum_20090703_1800"));
        QCOMPARE(MarkedBar(ShownIn(*window), row), 3);
        form_->List1().setFocus();
        QTest::keyClick(&form_->List1(), Qt::Key_Up);
        QCOMPARE(form_->SpectrumFileStem(), QStringLiteral("Spektrum_20090703_1200"));
        QCOMPARE(MarkedBar(ShownIn(*window), row), 2);

        // Tool-tips: a bar's readings; nothing in the dry time between.
        const QString tip = window->toolTipAt(QPoint(bars[1].middle(), row));
        QVERIFY2(tip.startsWith(QStringLiteral("06:00–06:05 MEZ\n")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Intensität: 5,000 mm/h")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Menge: 0,100 mm")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Wettercode 71: Leichter Schnee")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Partikelzahl: 100")), qPrintable(tip));
        QVERIFY(window->toolTipAt(QPoint((bars[1].middle() + bars[2].middle()) / 2, row)).isEmpty());

        // Another day: its two bars, and no mark until an interval is shown.
        pick(July4);
        QCOMPARE(form_->List1().count(), 2);
        shot = ShownIn(*window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Tagesverlauf – 04.07.2009"));
        bars = BarsOnRow(shot, row);
        QCOMPARE(bars.size(), 2);
        QCOMPARE(MarkPixels(shot, row), 0);
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(form_->List1().currentRow(), 0);
        QCOMPARE(form_->SpectrumFileStem(), QStringLiteral("Spektrum_20090704_0800"));
        QCOMPARE(MarkedBar(ShownIn(*window), row), 0);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(bars[1].middle(), row));
        QCOMPARE(form_->SpectrumFileStem(), QStringLiteral("Spektrum_20090704_2000"));
        QCOMPARE(MarkedBar(ShownIn(*window), row), 1);
    }

    void theWindowDrawsToItsSize()
    {
        pick(July3);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const QList<Run> before = BarsOnRow(ShownIn(*window), BarRow(*window));
        QCOMPARE(before.size(), 4);
        window->resize(1300, 820);
        QTRY_COMPARE(ShownIn(*window).size(), QSize(1300, 820));
        const QImage shot = ShownIn(*window);
        const QList<Run> after = BarsOnRow(shot, BarRow(*window));
        QCOMPARE(after.size(), 4);
        // 400 pixels more across for the same 24 hours.
        const double stretch = double(after[3].middle() - after[0].middle()) / (before[3].middle() - before[0].middle());
        QVERIFY2(stretch > (1300.0 - 128) / (900 - 128) - 0.02 && stretch < (1300.0 - 128) / (900 - 128) + 0.02,
                 qPrintable(QString::number(stretch)));
    }

    // The day's picture is painted beside the window while it is unseen,
    // with the interval the main window marks, so that it opens at once.
    // What it shows is what the window paints itself: with the mark moved
    // while unseen, and with the station's sampling area set since.
    void theFirstPictureIsTheWindowsOwnAfterChangesWhileUnseen()
    {
        pick(July3);
        ClickListEntry(*form_, 1);
        // Time for the painting beside the window.
        QTest::qWait(300);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const auto same = [window] {
            const QImage shown = ShownIn(*window).convertToFormat(QImage::Format_RGB32);
            return shown == window->picture().convertToFormat(QImage::Format_RGB32);
        };
        QVERIFY(same());
        QImage shot = ShownIn(*window);
        QList<Run> bars = BarsOnRow(shot, BarRow(*window));
        QCOMPARE(bars.size(), 4);
        QCOMPARE(shot.pixelColor(bars[1].middle(), BarRow(*window)), MarkedBarColour);

        // Closed, another interval shown in the main window, opened again.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
        ClickListEntry(*form_, 3);
        QTest::qWait(300);
        QCOMPARE(openDayCourse(), window);
        QVERIFY(same());
        shot = ShownIn(*window);
        bars = BarsOnRow(shot, BarRow(*window));
        QCOMPARE(bars.size(), 4);
        QCOMPARE(shot.pixelColor(bars[3].middle(), BarRow(*window)), MarkedBarColour);
        QCOMPARE(shot.pixelColor(bars[1].middle(), BarRow(*window)), BarColour);

        // The next day picked while the window is closed, and after its
        // reading a sampling area set: the drops' panels show.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window->isVisible());
        pick(July4);
        QTest::qWait(300);
        StationInfo station;
        station.samplingArea = SamplingArea::Fixed(54);
        RememberStation(form_->ArchiveName(), station);
        QCOMPARE(openDayCourse(), window);
        QVERIFY(!window->geometryShown().reflectivityPlot.isNull());
        QVERIFY(same());
    }

    void copyAndSaveGiveThePictureAtTheWindowsSize()
    {
        pick(July4);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        window->resize(1000, 720);
        const QImage shown = ShownIn(*window);
        QCOMPARE(shown.size(), QSize(1000, 720));

        QGuiApplication::clipboard()->clear();
        PressKeys(*window, Qt::Key_C, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(1000, 720));
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));

        const QString saveTo = folders_->workDir();
        FileDialogAnswer png(saveTo + QStringLiteral("Gewitter.png"));
        PressKeys(*window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(png.proposed.size(), 1);
        QCOMPARE(QFileInfo(png.proposed.first()).fileName(), QStringLiteral("Tagesverlauf_20090704.png"));
        const QImage saved(png.answer);
        QCOMPARE(saved.size(), QSize(1000, 720));
        QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));

        FileDialogAnswer svg(saveTo + QStringLiteral("Gewitter"));
        PressKeys(*window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(svg.proposed.size(), 1);
        QCOMPARE(QFileInfo(svg.proposed.first()).fileName(), QStringLiteral("Tagesverlauf_20090704.svg"));
        QFile file(saveTo + QStringLiteral("Gewitter.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Well-formed XML, the window's size, and one rectangle in the bars'
        // colour for each of the day's two intervals.
        QXmlStreamReader xml(&file);
        QString viewBox;
        QStringList fills;
        int barRects = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) {
                if (xml.isEndElement() && xml.name() == QLatin1String("g") && !fills.isEmpty())
                    fills.removeLast();
                continue;
            }
            if (xml.name() == QLatin1String("svg"))
                viewBox = xml.attributes().value(QLatin1String("viewBox")).toString();
            if (xml.name() == QLatin1String("g"))
                fills << xml.attributes().value(QLatin1String("fill")).toString();
            if (xml.name() == QLatin1String("rect") && !fills.isEmpty()
                && fills.last().compare(BarColour.name(), Qt::CaseInsensitive) == 0)
                ++barRects;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(barRects, 2);
        QCOMPARE(viewBox, QStringLiteral("0 0 1000 720"));
    }

    // A file that turns bad after the pick is read as the window opens: no
    // bar, a red hatch on the strip, and the reader's reason as tool-tip.
    void anUnreadableIntervalIsMarkedWithItsReason()
    {
        pick(July3);
        const QString damaged = folders_->programDir() + QStringLiteral("Tropolux_20090703120000.csv");
        QVERIFY(QFile::exists(damaged));
        folders_->writeFile(damaged, "\"03.07.2009\",\"12:00:00\",5.0,0.1,62,'RA','R'\r\n");
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const QImage shot = ShownIn(*window);
        const QList<Run> bars = BarsOnRow(shot, BarRow(*window));
        QCOMPARE(bars.size(), 3);

        // The strip at 12:00, half way across the axis: a red tick over it
        // and red hatch on white in it; no such red elsewhere on the strip.
        const QRect strip = window->geometryShown().strip;
        const int noon = strip.left() + strip.width() / 2 + 1;
        const QColor red(0xD0, 0x10, 0x10);
        int redAtNoon = 0, redElsewhere = 0;
        for (int y = strip.top() - 3; y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x) {
                const bool isRed = shot.pixelColor(x, y) == red;
                (qAbs(x - noon) <= 2 ? redAtNoon : redElsewhere) += isRed;
            }
        QVERIFY2(redAtNoon >= 8, qPrintable(QString::number(redAtNoon)));
        QCOMPARE(redElsewhere, 0);

        const QString tip = window->toolTipAt(QPoint(noon, strip.center().y()));
        QVERIFY2(tip.startsWith(QStringLiteral("12:00–12:05 MEZ: nicht lesbar\n")), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Tropolux_20090703120000.csv")) && tip.contains(QStringLiteral("fehlerhaft")),
                 qPrintable(tip));
        QCOMPARE(window->course().unreadable, 1);
        // The day's spectrum sums the other three.
        QCOMPARE(window->spectrum().summedIntervals, 3);
    }

    // Two members of 3 July the archive holds but the viewer refuses (a
    // wrong checksum, one that inflates past what it declares) and one with
    // a negative amount: all three stay in the day, marked with their
    // reasons, and the title and the sum say so. The main window names the
    // refused ones as the archive's members.
    void refusedAndImplausibleIntervalsStayInTheDay()
    {
        using fixtures::RawZipMember;
        const auto member = [](const char* hhmm, float amount) {
            const QString time = QString::fromLatin1(hhmm);
            return RawZipMember{(QStringLiteral("Tropolux_20090703") + time.left(2) + time.mid(3, 2) + QStringLiteral("00.csv")).toLatin1(),
                                fixtures::IntervalFileContents(RecordOf(time + QStringLiteral(":00"), 5.0f, amount, 61), ClassMatrix())};
        };
        RawZipMember wrongSum = member("09:00", 0.1f);
        wrongSum.checksumOf = wrongSum.data + "x";
        RawZipMember liar = member("15:00", 0.1f);
        liar.method = RawZipMember::Deflated;
        liar.zeros = 2 * 1024 * 1024;
        liar.declaredSize = liar.data.size();
        const QList<RawZipMember> members{member("03:00", 0.1f), member("06:00", -0.5f), wrongSum,
                                          member("12:00", 0.2f), liar, member("18:00", 0.1f)};
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(QDir(folders_->workDir()).filePath(QStringLiteral("Tropolux.zip")), members, &error),
                 qPrintable(error));
        MessageCatcher messages;
        pick(July3);
        const QString shown = messages.texts.join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QStringLiteral("„Tropolux_20090703090000.csv“: Prüfsumme falsch"))
                     && shown.contains(QStringLiteral("„Tropolux_20090703150000.csv“: größer als angegeben"))
                     && !shown.contains(folders_->programDir()),
                 qPrintable(shown));
        QCOMPARE(form_->IntervalCount(), 4);

        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const DayCourse& course = window->course();
        QCOMPARE(course.intervals.size(), std::size_t(6));
        const int starts[] = {180, 360, 540, 720, 900, 1080};
        const int numbers[] = {1, 2, 0, 3, 0, 4};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(course.intervals[i].startMinute, starts[i]);
            QCOMPARE(course.intervals[i].number, numbers[i]);
        }
        QCOMPARE(course.unreadable, 2);
        QCOMPARE(course.implausible, 1);
        // 0.1 + 0.2 + 0.1: the negative amount stays out.
        QCOMPARE(course.totalMm, 0.1f + 0.2f + 0.1f);
        const QImage shot = ShownIn(*window);

        // Marks on the strip: red over 09:00 and 15:00, orange over 06:00.
        const QRect strip = window->geometryShown().strip;
        const TimeAxis& axis = window->geometryShown().axis;
        const auto tickAt = [&](int minute) { return shot.pixelColor(qRound(axis.xOfMinute(minute + 2.5)), strip.top() - 2); };
        const QColor red(0xD0, 0x10, 0x10), orange(0xE0, 0x82, 0x14);
        QCOMPARE(tickAt(540), red);
        QCOMPARE(tickAt(900), red);
        QCOMPARE(tickAt(360), orange);
        QVERIFY(tickAt(180) != red && tickAt(180) != orange);

        const auto tipAt = [&](int minute) {
            return window->toolTipAt(QPoint(qRound(axis.xOfMinute(minute + 2.5)), strip.center().y()));
        };
        QVERIFY2(tipAt(540).startsWith(QStringLiteral("09:00–09:05 MEZ: nicht lesbar, nicht übernommen\n"))
                     && tipAt(540).contains(QStringLiteral("Prüfsumme falsch")),
                 qPrintable(tipAt(540)));
        QVERIFY2(tipAt(900).contains(QStringLiteral("größer als angegeben")), qPrintable(tipAt(900)));
        QVERIFY2(tipAt(360).contains(QStringLiteral("unplausibel, nicht in der Summe: negative Menge (-0,50 mm)")),
                 qPrintable(tipAt(360)));
        // The list's third entry, 12:00, is the course's fourth interval:
        // the mark lands on it, not on the refused member at 09:00.
        ClickListEntry(*form_, 2);
        QCOMPARE(window->markedInterval(), 3);
        const QImage marked = ShownIn(*window);
        const auto markNear = [&](int minute) {
            int pixels = 0;
            for (int x = qRound(axis.xOfMinute(minute)) - 6; x <= qRound(axis.xOfMinute(minute + 5)) + 6; ++x)
                pixels += marked.pixelColor(x, BarRow(*window)) == MarkColour;
            return pixels;
        };
        QVERIFY(markNear(720) > 0);
        QCOMPARE(markNear(540), 0);

        DayPictureContent content;
        content.date = QStringLiteral("20090703");
        content.course = course;
        QCOMPARE(DayCourseTitle(content),
                 QStringLiteral("Tagesverlauf 03.07.2009: 6 Intervalle, davon 2 nicht lesbar, Tagessumme 0,4 mm ohne 1 unplausibles"));
    }

    // With the station's sampling area the drops show: the rain rate from
    // them over the bars, panels of dBZ and of Dm with log₁₀ Nw, and their
    // values, worked out by hand here, in an interval's tool-tip.
    void dropsShowInTheirPanelsAndToolTips()
    {
        // The folders of init() go first: they set up and give back the
        // process' surroundings.
        form_.reset();
        folders_.reset();
        folders_ = std::make_unique<ViewerFolders>();
        QList<IntervalSpec> days = Days();
        days[2].counts.set(20, 16, 100); // 12:00: 100 drops of 2.5-3 mm at 3.6-4 m/s
        folders_->makeArchive(days);
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        pick(July3);
        StationInfo station;
        station.samplingArea = SamplingArea::Fixed(50);
        RememberStation(form_->ArchiveName(), station);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const DayPictureGeometry& g = window->geometryShown();
        QVERIFY(!g.reflectivityPlot.isNull() && !g.diameterPlot.isNull());
        QVERIFY(g.particlePlot.bottom() < g.reflectivityPlot.top());
        QVERIFY(g.reflectivityPlot.bottom() < g.diameterPlot.top());
        QVERIFY(g.diameterPlot.bottom() < g.hourLabels.top());

        // N = n / (A Δt v ΔD), R = 6π 10⁻⁴ n D³ / (A Δt), Z = N D⁶ ΔD.
        const double n = 100, d = 2.75, dd = 0.5, v = 3.8, a = 50e-4;
        const double number = n / (a * 300 * v * dd);
        const double rain = 6 * M_PI * 1e-4 * n * d * d * d / (a * 300);
        const double dbz = 10 * std::log10(number * std::pow(d, 6) * dd);
        const QLocale locale;
        const TimeAxis& axis = g.axis;
        const auto tipAt = [&](int minute) {
            return window->toolTipAt(QPoint(qRound(axis.xOfMinute(minute + 2.5)), g.strip.center().y()));
        };
        const QString noon = tipAt(12 * 60);
        QVERIFY2(noon.contains(QStringLiteral("Regenrate aus den Tropfen: %1 mm/h").arg(locale.toString(rain, 'f', 3))),
                 qPrintable(noon));
        QVERIFY2(noon.contains(QStringLiteral("Reflektivität: %1 dBZ").arg(locale.toString(dbz, 'f', 1))), qPrintable(noon));
        QVERIFY2(noon.contains(QStringLiteral("Dm: %1 mm").arg(locale.toString(d, 'f', 2))), qPrintable(noon));
        QVERIFY2(noon.contains(QStringLiteral("Messfläche 50 cm²")), qPrintable(noon));
        const QString morning = tipAt(3 * 60);
        QVERIFY2(morning.contains(QStringLiteral("keine Tropfen (Messfläche 50 cm²)")), qPrintable(morning));

        // The dBZ step lies over noon's five minutes in its panel, in its
        // colour, and nowhere over the dry evening (right of the caption).
        const QImage shot = window->picture();
        const QColor reflectivity(0x7B, 0x32, 0x94);
        const auto painted = [&](int minute) {
            const int x = qRound(axis.xOfMinute(minute + 2.5));
            for (int y = g.reflectivityPlot.top() + 1; y < g.reflectivityPlot.bottom(); ++y)
                if (shot.pixelColor(x, y) == reflectivity)
                    return true;
            return false;
        };
        QVERIFY(painted(12 * 60));
        QVERIFY(!painted(18 * 60));
    }

    // Beside the spectrum, the marked interval's drops: the table's values
    // and the screen reader's row, worked out here from the counts by the
    // formulas, and its N(D) as a line over the diameter classes on a log
    // axis: a point on each class with drops, joined where classes
    // neighbour, broken where they do not. While nothing is marked, and for
    // an interval without drops, the table says so and no line is drawn.
    void theMarkedIntervalsDropsStandBesideTheSpectrum()
    {
        // 12:00: drops of 0.875–1 mm and of 2.25–2.5 mm at 3.2–3.6 m/s, and
        // of 2.5–3 mm at 3.6–4 m/s.
        const QList<DropClass> classes{
            {19, 8, 40, 0.9375, 0.125, 3.4}, {19, 15, 40, 2.375, 0.25, 3.4}, {20, 16, 300, 2.75, 0.5, 3.8}};
        DayCourseWindow* window = openDayWithDrops(classes, 50);
        QVERIFY(window);
        // Room enough that the plot's decades lie far apart.
        window->resize(1000, 900);
        QTRY_COMPARE(ShownIn(*window).size(), QSize(1000, 900));
        const DayPictureGeometry& g = window->geometryShown();
        const QRect whole(QPoint(0, 0), window->size());
        // A column of its own right of the spectrum's legend, the plot under
        // the table, all inside the window.
        QVERIFY(g.spectrumLegend.right() < g.intervalTable.left());
        QVERIFY(g.intervalTable.bottom() < g.concentrationPlot.top());
        QVERIFY(whole.contains(g.intervalTable) && whole.contains(g.concentrationPlot));
        QVERIFY2(g.concentrationPlot.height() >= 100, qPrintable(QString::number(g.concentrationPlot.height())));

        IntervalDropTable table = window->intervalDropTable();
        QCOMPARE(table.note, QStringLiteral("Kein Intervall markiert"));
        QVERIFY(table.rows.empty() && !table.values);
        QCOMPARE(CountOf(ShownIn(*window), whole, ConcentrationColour), 0);

        ClickListEntry(*form_, 2);
        QCOMPARE(window->markedInterval(), 3);
        // Through 50 cm², against the file's 5 mm/h.
        const WorkedDrops w = WorkOut(classes, 50e-4, 5.0);
        const QStringList values{Decimal(w.rain, 3) + QStringLiteral(" mm/h"), Decimal(w.ratio, 2),
                                 Decimal(w.dbz, 1) + QStringLiteral(" dBZ"),  Decimal(w.dm, 2) + QStringLiteral(" mm"),
                                 Decimal(w.sigma, 2) + QStringLiteral(" mm"), Decimal(w.logNw, 2),
                                 Decimal(w.nt, 0) + QStringLiteral(" m⁻³"),   Decimal(w.lwc, 3) + QStringLiteral(" g/m³")};
        const QStringList labels{QStringLiteral("R aus Tropfen"), QStringLiteral("R / Intensität"),
                                 QStringLiteral("Reflektivität"), QStringLiteral("Dm"), QStringLiteral("σm"),
                                 QStringLiteral("log₁₀ Nw"), QStringLiteral("Nt"), QStringLiteral("LWC")};
        table = window->intervalDropTable();
        QCOMPARE(table.heading, QStringLiteral("Intervall 12:00–12:05 MEZ"));
        QCOMPARE(table.note, QString());
        QStringList shownLabels, shownValues;
        for (const auto& [label, value] : table.rows) {
            shownLabels << label;
            shownValues << value;
        }
        QCOMPARE(shownLabels, labels);
        QCOMPARE(shownValues, values);
        QCOMPARE(table.area, QStringLiteral("50 cm²"));
        // The screen reader's row of 12:00 says the same, after the weather.
        QAccessibleInterface* access = TableIn(*window);
        QVERIFY(access && access->tableInterface());
        QCOMPARE(RowOf(*access->tableInterface(), 2).mid(6, 9), values + QStringList{QStringLiteral("50 cm²")});

        // The line, on the backing store. The plot's diameter axis runs from
        // 0 to 6 mm three pixels inside its frame; each class's point stands
        // at its centre.
        const QImage shot = ShownIn(*window);
        const QRect plot = g.concentrationPlot;
        const QMap<int, QList<int>> line = PixelsOf(shot, plot, ConcentrationColour);
        QCOMPARE(CountOf(shot, whole, ConcentrationColour), CountOf(shot, plot, ConcentrationColour));
        const auto xOf = [&](double mm) { return qRound(plot.left() + 3 + mm / 6 * (plot.width() - 7)); };
        // The middle of the point's rows in the class's centre column.
        const auto yOf = [&](double mm) {
            const QList<int> rows = line.value(xOf(mm));
            return rows.isEmpty() ? -1.0 : (rows.first() + rows.last()) / 2.0;
        };
        for (const DropClass& c : classes)
            QVERIFY2(yOf(c.diameter) >= plot.top() && yOf(c.diameter) <= plot.bottom(), qPrintable(QString::number(c.diameter)));
        for (int x = xOf(2.375); x <= xOf(2.75); ++x)
            QVERIFY2(line.contains(x), qPrintable(QStringLiteral("classes 15 and 16 not joined at x = %1").arg(x)));
        for (int x = xOf(0.9375) + 4; x <= xOf(2.375) - 4; ++x)
            QVERIFY2(!line.contains(x), qPrintable(QStringLiteral("a line over the classes without drops at x = %1").arg(x)));
        // Higher N stands higher, by its logarithm: the smallest drops' point
        // lies between the others where log₁₀ N puts it (a linear axis would
        // put it at 0.57 of the way).
        const double n8 = w.concentration[0], n15 = w.concentration[1], n16 = w.concentration[2];
        QVERIFY(n16 > n8 && n8 > n15);
        QVERIFY(yOf(2.75) < yOf(0.9375) && yOf(0.9375) < yOf(2.375));
        const double share = (yOf(0.9375) - yOf(2.75)) / (yOf(2.375) - yOf(2.75));
        const double logShare = std::log10(n16 / n8) / std::log10(n16 / n15);
        QVERIFY2(std::abs(share - logShare) < 0.05, qPrintable(QStringLiteral("%1 against %2").arg(share).arg(logShare)));

        // 03:00 had no drops.
        ClickListEntry(*form_, 0);
        table = window->intervalDropTable();
        QCOMPARE(table.heading, QStringLiteral("Intervall 03:00–03:05 MEZ"));
        QCOMPARE(table.note, QStringLiteral("Keine Tropfen in diesem Intervall"));
        QVERIFY(table.rows.empty() && !table.values);
        QCOMPARE(CountOf(ShownIn(*window), whole, ConcentrationColour), 0);
        QCOMPARE(RowOf(*access->tableInterface(), 0).mid(6, 9),
                 QStringList(8, QStringLiteral("keine Tropfen")) + QStringList{QStringLiteral("50 cm²")});
    }

    // Without a sampling area there are no drops' values to show beside
    // the spectrum: it keeps the window's whole width, no N(D) is drawn,
    // and the screen reader's cells say why they hold no values.
    void withoutAnAreaTheSpectrumKeepsTheWidthAndNoLineIsDrawn()
    {
        DayCourseWindow* window = openDayWithDrops({{20, 16, 300, 2.75, 0.5, 3.8}}, std::nullopt);
        QVERIFY(window);
        ClickListEntry(*form_, 2);
        QCOMPARE(window->markedInterval(), 3);
        const IntervalDropTable table = window->intervalDropTable();
        QCOMPARE(table.note, QStringLiteral("Messfläche nicht gesetzt"));
        QVERIFY(table.rows.empty() && !table.values && table.area.isEmpty());
        const DayPictureGeometry& g = window->geometryShown();
        QVERIFY(g.intervalTable.isEmpty() && g.concentrationPlot.isEmpty());
        QVERIFY2(window->width() - g.spectrumLegend.right() <= 8,
                 qPrintable(QStringLiteral("legend ends at %1 of %2").arg(g.spectrumLegend.right()).arg(window->width())));
        const QImage shot = ShownIn(*window);
        QCOMPARE(CountOf(shot, QRect(QPoint(0, 0), window->size()), ConcentrationColour), 0);
        QAccessibleInterface* access = TableIn(*window);
        QVERIFY(access && access->tableInterface());
        QCOMPARE(RowOf(*access->tableInterface(), 2).mid(6, 9), QStringList(9, QStringLiteral("Messfläche nicht gesetzt")));
    }

    // The drops' panels carry their captions in bands above them: inside a
    // panel there is nothing but its grid and its steps, whatever the
    // day's values, so that no caption hides a step nor a step a caption.
    void theDropPanelsCaptionsLieAboveTheirPlots()
    {
        // Drops in every interval, the last one at 18:00 far to the right.
        QList<IntervalSpec> days = Days();
        for (int i = 0; i < 4; ++i)
            days[i].counts.set(20, 16, 100 * (i + 1));
        restartWith(days);
        pick(July3);
        StationInfo station;
        station.samplingArea = SamplingArea::Fixed(50);
        RememberStation(form_->ArchiveName(), station);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const DayPictureGeometry& g = window->geometryShown();
        const QImage shot = ShownIn(*window);
        const auto foreign = [&](const QRect& plot, const QList<QColor>& steps) {
            QStringList found;
            for (int y = plot.top() + 1; y < plot.bottom(); ++y)
                for (int x = plot.left() + 1; x < plot.right(); ++x) {
                    const QColor colour = shot.pixelColor(x, y);
                    if (colour != Qt::white && colour != GridColour && !steps.contains(colour))
                        found << QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(colour.name());
                }
            return found.mid(0, 5).join(QStringLiteral(", "));
        };
        QCOMPARE(foreign(g.reflectivityPlot, {ReflectivityColour}), QString());
        QCOMPARE(foreign(g.diameterPlot, {DiameterColour, InterceptColour}), QString());
        // The steps are there, and the captions in their bands.
        QVERIFY(CountOf(shot, g.reflectivityPlot, ReflectivityColour) > 0);
        QVERIFY(CountOf(shot, g.diameterPlot, InterceptColour) > 0);
        QVERIFY(g.reflectivityCaption.bottom() < g.reflectivityPlot.top());
        QVERIFY(g.diameterCaption.bottom() < g.diameterPlot.top() && g.reflectivityPlot.bottom() < g.diameterCaption.top());
        const auto ink = [&](const QRect& box) {
            return box.width() * box.height() - CountOf(shot, box, Qt::white);
        };
        const QRect band = g.diameterCaption;
        QVERIFY(ink(g.reflectivityCaption) > 50);
        QVERIFY(ink(QRect(band.left(), band.top(), band.width() / 2, band.height())) > 20);
        QVERIFY(ink(QRect(band.center().x(), band.top(), band.width() / 2, band.height())) > 50);
    }

    // "Zeiten in UTC" in the context menu: the axis and the tool-tips go
    // over to UTC (the files' MEZ less an hour), and the choice is kept for
    // the next run.
    void timesInUtcOnRequest()
    {
        pick(July3);
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        const QRect strip = window->geometryShown().strip;
        const TimeAxis& axis = window->geometryShown().axis;
        const QPoint noon(qRound(axis.xOfMinute(720 + 2.5)), strip.center().y());
        QVERIFY2(window->toolTipAt(noon).startsWith(QStringLiteral("12:00–12:05 MEZ\n")), qPrintable(window->toolTipAt(noon)));
        QVERIFY(!DayCourseInUtc());

        QAction* utc = window->findChild<QAction*>(QStringLiteral("DayCourseUtc"));
        QVERIFY(utc);
        QVERIFY(window->actions().contains(utc));
        utc->trigger();
        QVERIFY2(window->toolTipAt(noon).startsWith(QStringLiteral("11:00–11:05 UTC\n")), qPrintable(window->toolTipAt(noon)));
        QVERIFY(DayCourseInUtc());
        // The axis' caption, rendered: "h UTC" where "h MEZ" stood. Both
        // are drawn by the same code into the same place, so the pictures
        // differ there.
        const QImage inUtc = window->picture();
        utc->trigger();
        const QImage inMez = window->picture();
        const QRect caption(0, window->geometryShown().hourLabels.top(), window->geometryShown().hourLabels.left(),
                            window->geometryShown().hourLabels.height());
        QVERIFY(inUtc.copy(caption) != inMez.copy(caption));
        QVERIFY(!DayCourseInUtc());
    }

    // A screen reader cannot see the bars: it finds the day as a table,
    // a row for each interval and the shown one selected.
    void theDayIsATableForAScreenReader()
    {
        pick(July3);
        // 12:00 turns bad after the pick: its row says so, with the reason.
        const QString damaged = folders_->programDir() + QStringLiteral("Tropolux_20090703120000.csv");
        folders_->writeFile(damaged, "\"03.07.2009\",\"12:00:00\",5.0,0.1,62,'RA','R'\r\n");
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        QAccessibleInterface* table = TableIn(*window);
        QVERIFY(table);
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(cells);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Intervalle am 03.07.2009"));
        QStringList headers;
        for (int column = 0; column < cells->columnCount(); ++column)
            headers << cells->columnDescription(column);
        QCOMPARE(headers, (QStringList{QStringLiteral("Beginn (MEZ)"), QStringLiteral("Intensität"), QStringLiteral("Menge"),
                                       QStringLiteral("Summe seit Mitternacht"), QStringLiteral("Partikelzahl"),
                                       QStringLiteral("Wetter")}
                           + DropHeaders() + QStringList{QStringLiteral("Zustand")}));
        // No sampling area is set: the drops' cells of a readable interval
        // say so; those of the unreadable one are empty, as its readings.
        const QStringList noArea(9, QStringLiteral("Messfläche nicht gesetzt"));
        const QStringList unread(9, QString());
        const QList<QStringList> rows{
            QStringList{"03:00", "5,000 mm/h", "0,10 mm", "0,10 mm", "100", "Leichter Regen (61)"} + noArea + QStringList{""},
            QStringList{"06:00", "5,000 mm/h", "0,10 mm", "0,20 mm", "100", "Leichter Schnee (71)"} + noArea + QStringList{""},
            QStringList{"12:00", "", "", "0,20 mm", "", ""} + unread + QStringList{"nicht lesbar"},
            QStringList{"18:00", "5,000 mm/h", "0,10 mm", "0,30 mm", "100", "Leichter Hagel (89)"} + noArea + QStringList{""},
        };
        QCOMPARE(cells->rowCount(), rows.size());
        for (int row = 0; row < rows.size(); ++row)
            QCOMPARE(RowOf(*cells, row), rows[row]);
        const QString why = cells->cellAt(2, cells->columnCount() - 1)->text(QAccessible::Description);
        QVERIFY2(why.contains(QStringLiteral("Tropolux_20090703120000.csv")) && why.contains(QStringLiteral("fehlerhaft")),
                 qPrintable(why));
        QCOMPARE(cells->cellAt(1, 0)->tableCellInterface()->rowIndex(), 1);

        // Nothing is shown yet, so nothing is selected; then the selection
        // follows the main window, also to the row that could not be read.
        QCOMPARE(cells->selectedRows(), QList<int>{});
        ClickListEntry(*form_, 1);
        QCOMPARE(cells->selectedRows(), QList<int>{1});
        QVERIFY(cells->isRowSelected(1) && !cells->isRowSelected(0));
        QVERIFY(cells->cellAt(1, 3)->state().selected);
        {
            MessageCatcher catcher;
            ClickListEntry(*form_, 2);
            QTRY_COMPARE(catcher.texts.size(), 1);
        }
        QCOMPARE(cells->selectedRows(), QList<int>{2});

        // Another day: the table's rows are that day's.
        pick(July4);
        QTRY_COMPARE(cells->rowCount(), 2);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Intervalle am 04.07.2009"));
        QCOMPARE(RowOf(*cells, 1).first(), QStringLiteral("20:00"));
        QCOMPARE(cells->selectedRows(), QList<int>{});
    }

    // The arrow keys step through the day in the day course, Up and Down
    // as Left and Right, and the keyboard stays there, also after the main
    // window's message about a file that could not be read.
    void theKeysStayInTheDayCourse()
    {
        pick(July3);
        const QString damaged = folders_->programDir() + QStringLiteral("Tropolux_20090703120000.csv");
        folders_->writeFile(damaged, "\"03.07.2009\",\"12:00:00\",5.0,0.1,62,'RA','R'\r\n");
        DayCourseWindow* window = openDayCourse();
        QVERIFY(window);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
        const struct {
            Qt::Key key;
            int row;
            int messages;
        } steps[] = {
            {Qt::Key_Down, 0, 0}, {Qt::Key_Down, 1, 0}, {Qt::Key_Down, 2, 1}, {Qt::Key_Down, 3, 0},
            {Qt::Key_Down, 3, 0}, {Qt::Key_Up, 2, 1},   {Qt::Key_Up, 1, 0},   {Qt::Key_Right, 2, 1},
            {Qt::Key_Left, 1, 0}, {Qt::Key_End, 3, 0},  {Qt::Key_Home, 0, 0}, {Qt::Key_Up, 0, 0},
        };
        for (const auto& step : steps) {
            MessageCatcher catcher;
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QTRY_COMPARE(catcher.texts.size(), step.messages);
            QCOMPARE(form_->List1().currentRow(), step.row);
            QCOMPARE(form_->SelectedInterval(), std::int16_t(step.row + 1));
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window));
        }
    }

    void theMenuAndCtrlTOpenTheSameWindow()
    {
        QStringList offered;
        for (const QAction* action : form_->KlassenSurface().actions())
            offered << action->text();
        QVERIFY(offered.contains(QStringLiteral("Tagesverlauf …")));
        DayCourseWindow* first = openDayCourse();
        QVERIFY(first);
        first->close();
        DayCourseWindow* again = openDayCourse();
        QCOMPARE(again, first);
        QCOMPARE(form_->findChildren<DayCourseWindow*>().size(), 1);
    }
};

TROPOLUX_WINDOW_TEST_MAIN(TestDayCourseWindow)
#include "tst_daycoursewindow.moc"
