// The window on screens scaled by 1.5 and 2 against the same window at
// scale 1: text as many times taller as the screen is scaled, one-pixel
// lines a whole number of device pixels wide wherever they lie, pictures
// from the files drawn for that scale, and copies as sharp as the screen.
//
// The scale of a Qt program is fixed at its start, so each scale is
// measured by this program started again with QT_SCALE_FACTOR (--measure)
// on what its window shows in the backing store after a pick and a click.

#include "ViewerFixture.h"

#include "app/Controls.h"
#include "app/Panels.h"
#include "data/IntervalRecord.h"

#include <QBackingStore>
#include <QHash>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTextStream>

#include <cmath>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);
const QColor CellOutline(0xC8, 0xC8, 0xC8);

// Counts in every cell, so that each one is coloured and outlined.
ClassMatrix Counts()
{
    ClassMatrix counts;
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, n % 250 + 1);
    return counts;
}

// The box of dark pixels in a region of the screen, in device pixels.
QRect Ink(const QImage& shot, const QRect& region)
{
    QRect ink;
    const QRect inside = region.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 110)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Widths of the runs of outline-coloured pixels along a row or a column.
QList<int> Runs(const QImage& shot, QPoint from, QPoint to)
{
    QList<int> runs;
    const QPoint step((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    int run = 0;
    for (QPoint p = from;; p += step) {
        if (QColor(shot.pixel(p)) == CellOutline) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
        if (p == to)
            break;
    }
    if (run > 0)
        runs << run;
    return runs;
}

QString Join(const QList<int>& values)
{
    QStringList texts;
    for (int v : values)
        texts << QString::number(v);
    return texts.join(QLatin1Char(','));
}

// The window after a pick and a click, measured; "name value" lines.
int Measure()
{
    ViewerFolders folders;
    folders.makeArchive({{QStringLiteral("Tropolux_20090703120000.csv"),
                          RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), Counts()}});
    Form1 form(folders.programFile());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QTest::mouseClick(&form.CmdCalendar(), Qt::LeftButton);
    ClickDay(form.Calendar1(), July3);
    if (form.List1().count() != 1)
        return 1;
    ClickListEntry(form, 0);
    const QImage shot = Shown(form);
    const qreal ratio = shot.devicePixelRatio();
    QTextStream out(stdout);
    out << "ratio " << ratio << '\n';

    // Window pixels to device pixels.
    const auto device = [ratio](const QRect& r) {
        return QRect(QPoint(int(std::floor(r.left() * ratio)), int(std::floor(r.top() * ratio))),
                     QPoint(int(std::ceil((r.right() + 1) * ratio)) - 1, int(std::ceil((r.bottom() + 1) * ratio)) - 1));
    };
    const QPoint chart = form.KlassenSurface().mapTo(&form, QPoint(0, 0));
    const auto onChart = [&](const BoxControl& control) { return control.screenRect().translated(chart); };
    const QList<std::pair<const char*, QRect>> texts{
        {"date", onChart(form.LabelReadings(0))},       // the large bold date
        {"daytotal", onChart(form.LabelReadings(9))},   // "Tagessumme:", the default size
        {"particles", onChart(form.LabelReadings(14))}, // "Partikelzahl:"
        {"axis", onChart(form.LabelXax())},             // the medium size
        {"title", form.Label2().screenRect()},          // on the window itself
    };
    for (const auto& [name, box] : texts) {
        const QRect ink = Ink(shot, device(box));
        out << "ink." << name << ' ' << ink.width() << ' ' << ink.height() << '\n';
    }

    // Across the top row of cells, which the fall-velocity curve never
    // reaches, and down column 12 through the slow rows below it.
    const auto middle = [&](int j, int k) { return CellMiddle(form, (j - 1) * 32 + k) * ratio; };
    const auto left = [&](int j, int k) { return CellRect(form, (j - 1) * 32 + k).topLeft() * ratio; };
    const QPoint rowFrom(int(left(27, 1).x()), int(middle(27, 1).y()));
    const QPoint rowTo(int((CellRect(form, 26 * 32 + 21).right() + 1) * ratio) - 1, rowFrom.y());
    const QPoint columnFrom(int(middle(1, 12).x()), int((CellRect(form, 11).bottom() + 1) * ratio) - 1);
    const QPoint columnTo(columnFrom.x(), int(left(10, 12).y()));
    out << "runs.across " << Join(Runs(shot, rowFrom, rowTo)) << '\n';
    out << "runs.down " << Join(Runs(shot, columnFrom, columnTo)) << '\n';

    // The drizzle picture of code 61 as the screen shows it, against the
    // file drawn for this scale.
    const QRect picture(form.WeatherPic(1).mapTo(&form, QPoint(0, 0)), QSize(75, 65));
    QImage drawn(ratio > 1 ? QStringLiteral(":/assets/weather1@2x.png") : QStringLiteral(":/assets/weather1.png"));
    drawn.setDevicePixelRatio(1.0); // pixel for pixel, whatever its name says
    // The picture's clear ground shows the panel's white.
    QImage asset(drawn.size(), QImage::Format_RGB32);
    asset.fill(Qt::white);
    QPainter(&asset).drawImage(0, 0, drawn);
    const QImage onScreen = shot.copy(device(picture)).convertToFormat(QImage::Format_RGB32);
    int same = 0;
    const QSize compared = onScreen.size().boundedTo(asset.size());
    for (int y = 0; y < compared.height(); ++y)
        for (int x = 0; x < compared.width(); ++x)
            same += onScreen.pixel(x, y) == asset.pixel(x, y);
    out << "picture " << onScreen.width() << ' ' << onScreen.height() << ' ' << same << ' '
        << asset.width() * asset.height() << '\n';

    // The copy against the screen's pixels of the same area: the chart
    // panel and the legend's colours (the buttons beside the legend lie in
    // the area on the screen but are no part of the copy).
    const QImage copy = form.SpectrumPicture().convertToFormat(QImage::Format_RGB32);
    const QRect area(form.Klassen().geometry().topLeft(),
                     QPoint(form.Klassen().geometry().right(), form.ColorScale(1).geometry().bottom()));
    // The legend's boxes are widgets of their own, which Qt sets on whole
    // device pixels by its own rounding at 1.5; an image of them from
    // another origin may round the other way, so they count at whole
    // scales only.
    QList<QRect> parts{form.Klassen().geometry()};
    if (ratio == std::floor(ratio))
        parts << form.ColorScale(1).geometry().united(form.ColorScale(8).geometry());
    bool sameAsScreen = true;
    for (const QRect& part : parts) {
        const QRect inCopy(part.translated(-area.topLeft()).topLeft() * ratio, part.size() * ratio);
        const QRect onScreen(part.topLeft() * ratio, part.size() * ratio);
        sameAsScreen = sameAsScreen
                       && copy.copy(inCopy) == shot.copy(onScreen).convertToFormat(QImage::Format_RGB32);
    }
    out << "copy " << copy.width() << ' ' << copy.height() << ' ' << copy.devicePixelRatio() << ' '
        << sameAsScreen << ' ' << area.width() << ' ' << area.height() << '\n';
    return 0;
}

using Measures = QHash<QString, QStringList>;

Measures MeasureAt(const QString& factor)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure")});
    const bool ended = child.waitForFinished(120000);
    Measures measures;
    if (!ended || child.exitCode() != 0) {
        qWarning("measuring at scale %s failed: %s", qPrintable(factor), child.readAllStandardError().constData());
        return measures;
    }
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList words = line.split(QLatin1Char(' '));
        const QString name = words.takeFirst();
        measures.insert(name, words);
    }
    return measures;
}

QList<int> RunsOf(const QString& text)
{
    QList<int> runs;
    for (const QString& run : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        runs << run.toInt();
    return runs;
}

} // namespace

class TestScaling : public QObject {
    Q_OBJECT

private:
    QHash<QString, Measures> at_;

private slots:
    void initTestCase()
    {
        for (const QString& factor : {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}) {
            at_.insert(factor, MeasureAt(factor));
            QVERIFY2(!at_[factor].isEmpty(), qPrintable(factor));
            QCOMPARE(at_[factor].value(QStringLiteral("ratio")).value(0).toDouble(), factor.toDouble());
        }
    }

    void textGrowsWithTheScale_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("text");
        for (const char* factor : {"1.5", "2"})
            for (const char* text : {"date", "daytotal", "particles", "axis", "title"})
                QTest::addRow("%s at %s", text, factor) << QString::fromLatin1(factor) << QString::fromLatin1(text);
    }

    void textGrowsWithTheScale()
    {
        QFETCH(QString, factor);
        QFETCH(QString, text);
        const QStringList one = at_[QStringLiteral("1")].value(QStringLiteral("ink.") + text);
        const QStringList scaled = at_[factor].value(QStringLiteral("ink.") + text);
        QCOMPARE(one.size(), 2);
        QCOMPARE(scaled.size(), 2);
        const double f = factor.toDouble();
        const int widthOne = one[0].toInt(), heightOne = one[1].toInt();
        QVERIFY2(heightOne >= 7, qPrintable(one.join(' ')));
        // Glyphs of the 1x size in scaled spacing would keep the height and
        // stretch the width; a scalable font grows in both.
        for (const auto& [measured, reference, what] : {std::tuple{scaled[1].toInt(), heightOne, "height"},
                                                         std::tuple{scaled[0].toInt(), widthOne, "width"}}) {
            const double expected = f * reference;
            QVERIFY2(std::abs(measured - expected) <= std::max(2.0, 0.15 * expected),
                     qPrintable(QStringLiteral("%1 %2 px at scale %3, %4 px at scale 1")
                                    .arg(QString::fromLatin1(what)).arg(measured).arg(factor).arg(reference)));
        }
    }

    void linesAreWholeDevicePixels_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("width");
        // At 1.5 a line takes one device pixel, never one here and two there.
        QTest::newRow("1") << QStringLiteral("1") << 1;
        QTest::newRow("1.5") << QStringLiteral("1.5") << 1;
        QTest::newRow("2") << QStringLiteral("2") << 2;
    }

    void linesAreWholeDevicePixels()
    {
        QFETCH(QString, factor);
        QFETCH(int, width);
        for (const QString& scan : {QStringLiteral("runs.across"), QStringLiteral("runs.down")}) {
            const QList<int> runs = RunsOf(at_[factor].value(scan).value(0));
            // Outlines of 21 columns side by side share their lines: 22 of
            // them across; 10 rows of a column: 11 down.
            QCOMPARE(runs.size(), scan == QLatin1String("runs.across") ? 22 : 11);
            for (int run : runs)
                QVERIFY2(run == width, qPrintable(scan + QLatin1Char(' ') + Join(runs)));
        }
    }

    void picturesComeFromTheFilesForTheScale_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::newRow("1") << QStringLiteral("1");
        QTest::newRow("2") << QStringLiteral("2");
    }

    void picturesComeFromTheFilesForTheScale()
    {
        QFETCH(QString, factor);
        const QStringList picture = at_[factor].value(QStringLiteral("picture"));
        QCOMPARE(picture.size(), 4);
        const int side = factor == QLatin1String("2") ? 2 : 1;
        QCOMPARE(picture[0].toInt(), 75 * side);
        QCOMPARE(picture[1].toInt(), 65 * side);
        // Every pixel as the file has it: drawn 1:1, not enlarged.
        QCOMPARE(picture[2].toInt(), picture[3].toInt());
        QCOMPARE(picture[3].toInt(), 75 * 65 * side * side);
    }

    void copiesHaveTheScreensPixels_data()
    {
        QTest::addColumn<QString>("factor");
        for (const char* factor : {"1", "1.5", "2"})
            QTest::newRow(factor) << QString::fromLatin1(factor);
    }

    void copiesHaveTheScreensPixels()
    {
        QFETCH(QString, factor);
        const QStringList copy = at_[factor].value(QStringLiteral("copy"));
        QCOMPARE(copy.size(), 6);
        // The spectrum and legend: 801 x 621 window pixels.
        QCOMPARE(copy[4].toInt(), 801);
        QCOMPARE(copy[5].toInt(), 621);
        const double f = factor.toDouble();
        QCOMPARE(copy[0].toInt(), qRound(801 * f));
        QCOMPARE(copy[1].toInt(), qRound(621 * f));
        QCOMPARE(copy[2].toDouble(), f);
        QCOMPARE(copy[3], QStringLiteral("1"));
    }
};

int main(int argc, char* argv[])
{
    qputenv("LC_ALL", "de_DE.UTF-8");
    const bool measure = argc > 1 && qstrcmp(argv[argc - 1], "--measure") == 0;
    if (measure) {
        --argc;
        QApplication app(argc, argv);
        UnexpectedMessageBoxes guard;
        return Measure();
    }
    QApplication app(argc, argv);
    UnexpectedMessageBoxes guard;
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
