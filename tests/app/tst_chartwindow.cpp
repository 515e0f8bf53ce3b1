// The spectrum as the window draws it: cell colours at every class bound,
// the shared outlines, the legend, the tool-tips and the fall-velocity curve.

#include "ViewerFixture.h"

#include "app/ChartSurface.h"
#include "app/Panels.h"
#include "chart/AxisScales.h"
#include "chart/ChartLayout.h"
#include "chart/ChartPixels.h"
#include "chart/CountColours.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <array>
#include <limits>

using namespace tropolux;
using namespace tropolux::testing;

namespace {

const QDate July3(2009, 7, 3);

const std::int32_t Bounds[] = {0, 1, 2, 3, 5, 6, 10, 11, 20, 21, 50, 51, 100, 101, 200, 201,
                               std::numeric_limits<std::int32_t>::max(), -1};

// Where the i-th bound goes: one per row, in the 30-px wide columns.
int BoundRow(int i) { return 2 + i; }
int BoundColumn(int i) { return 11 + i % 5; }
int BoundCell(int i) { return (BoundRow(i) - 1) * 32 + BoundColumn(i); }

ClassMatrix BoundCounts()
{
    ClassMatrix counts;
    for (int i = 0; i < int(std::size(Bounds)); ++i)
        counts.set(BoundRow(i), BoundColumn(i), Bounds[i]);
    counts.set(20, 17, 60);
    counts.set(20, 18, 60);
    return counts;
}

// The second interval: -1 where the first had its blue neighbours.
ClassMatrix SecondCounts()
{
    ClassMatrix counts;
    counts.set(20, 17, -1);
    counts.set(20, 18, 3);
    return counts;
}

// A third spectrum unlike both: counts that climb with the cell number, so
// that neighbouring cells fall into different classes.
ClassMatrix ThirdCounts()
{
    ClassMatrix counts;
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, (n * 7) % 260);
    return counts;
}

// The one interval of the next day.
ClassMatrix NextDayCounts()
{
    ClassMatrix counts;
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, n % 3 == 0 ? 250 : 4);
    return counts;
}

QColor Rgb(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
}

// The colour each cell must have after a date pick and the given intervals
// shown in turn: a negative count keeps the colour that was there.
std::array<QColor, ClassMatrix::Cells + 1> ExpectedColours(const QList<ClassMatrix>& shownInTurn)
{
    std::array<QColor, ClassMatrix::Cells + 1> colours;
    colours.fill(Qt::white);
    for (const ClassMatrix& counts : shownInTurn)
        for (int n = 1; n <= ClassMatrix::Cells; ++n)
            if (const auto colour = CountColour(counts.cell(n)))
                colours[n] = Rgb(*colour);
    return colours;
}

} // namespace

class TestChartWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ViewerFolders> folders_;
    std::unique_ptr<Form1> form_;

    void pickAndShow(int row)
    {
        ClickListEntry(*form_, row);
        QVERIFY(!form_->CalFrame().isVisible());
    }

private slots:
    void init()
    {
        folders_ = std::make_unique<ViewerFolders>();
        folders_->makeArchive({
            {QStringLiteral("Tropolux_20090703120000.csv"), RecordOf(QStringLiteral("12:00:00"), 1.0f, 0.1f, 61), BoundCounts()},
            {QStringLiteral("Tropolux_20090703120500.csv"), RecordOf(QStringLiteral("12:05:00"), 1.0f, 0.1f, 61), SecondCounts()},
            {QStringLiteral("Tropolux_20090703121000.csv"), RecordOf(QStringLiteral("12:10:00"), 1.0f, 0.1f, 61), ThirdCounts()},
            {QStringLiteral("Tropolux_20090704060000.csv"), RecordOf(QStringLiteral("06:00:00"), 1.0f, 0.1f, 61), NextDayCounts()},
        });
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::mouseClick(&form_->CmdCalendar(), Qt::LeftButton);
        ClickDay(form_->Calendar1(), July3);
        QCOMPARE(form_->List1().count(), 3);
    }

    // Every shown cell on the screen against the colours expected, and the
    // tool-tip of each against its colour. Returns the first mismatch.
    QString screenMismatch(const QImage& screen, const std::array<QColor, ClassMatrix::Cells + 1>& expected)
    {
        ChartSurface& surface = form_->KlassenSurface();
        const QPoint origin = surface.mapTo(form_.get(), QPoint(0, 0));
        for (int n = 1; n <= ClassMatrix::Cells; ++n) {
            if (!form_->Klasse(n).visible())
                continue;
            const QColor shown = CellColour(*form_, screen, n);
            if (shown != expected[n])
                return QStringLiteral("cell %1 shows %2, not %3").arg(n).arg(shown.name(), expected[n].name());
            // The tool-tip names the count of the interval shown last; where
            // that count has a class, the cell shows its colour.
            const QString tip = surface.toolTipAt(CellMiddle(*form_, n) - origin);
            const qsizetype colon = tip.lastIndexOf(QStringLiteral(": "));
            if (colon < 0)
                continue;
            const auto tipColour = CountColour(tip.mid(colon + 2).section(QLatin1Char(' '), 0, 0).toInt());
            if (tipColour && Rgb(*tipColour) != shown)
                return QStringLiteral("cell %1 shows %2, its tool-tip says „%3“").arg(n).arg(shown.name(), tip);
        }
        return {};
    }

    void cleanup()
    {
        form_.reset();
        folders_.reset();
    }

    void cellsTakeTheColourOfTheirCountClass()
    {
        pickAndShow(0);
        const QImage shot = ShownNow(*form_);
        for (int i = 0; i < int(std::size(Bounds)); ++i) {
            const QColor expected = Bounds[i] < 0 ? QColor(Qt::white) : Rgb(*CountColour(Bounds[i]));
            QVERIFY2(shot.pixelColor(CellMiddle(*form_, BoundCell(i))) == expected,
                     qPrintable(QStringLiteral("count %1").arg(Bounds[i])));
        }
        // Neighbours share one outline pixel in the scroll-bar grey.
        const int left = (20 - 1) * 32 + 17;
        const QPoint shared(CellTopLeft(*form_, left + 1).x(), CellMiddle(*form_, left).y());
        QCOMPARE(shot.pixelColor(shared), SystemColour::ScrollBars());
        QCOMPARE(shot.pixelColor(shared - QPoint(1, 0)), Rgb(0x0000FF));
        QCOMPARE(shot.pixelColor(shared + QPoint(1, 0)), Rgb(0x0000FF));
        // The legend, left to right.
        for (int i = 1; i <= 8; ++i)
            QCOMPARE(shot.pixelColor(form_->ColorScale(i).geometry().center()), Rgb(LegendColour(i)));
    }

    void negativeCountKeepsTheColourAndADatePickWhitensAll()
    {
        pickAndShow(0);
        pickAndShow(1);
        QImage shot = ShownNow(*form_);
        const int kept = (20 - 1) * 32 + 17;
        QCOMPARE(shot.pixelColor(CellMiddle(*form_, kept)), Rgb(0x0000FF));
        QCOMPARE(shot.pixelColor(CellMiddle(*form_, kept + 1)), Rgb(0xFF8000));
        QCOMPARE(shot.pixelColor(CellMiddle(*form_, BoundCell(1))), QColor(Qt::white));

        QTest::mouseClick(&form_->CmdCalendar(), Qt::LeftButton);
        ClickDay(form_->Calendar1(), July3.addDays(1));
        ClickDay(form_->Calendar1(), July3);
        for (int n = 1; n <= 1024; ++n)
            QCOMPARE(form_->Klasse(n).fillColour(), QColor(Qt::white));
        // The picker covers the lower left; what shows of the matrix is white.
        form_->CalFrame().hide();
        shot = Shown(*form_);
        for (int i = 0; i < int(std::size(Bounds)); ++i)
            QCOMPARE(shot.pixelColor(CellMiddle(*form_, BoundCell(i))), QColor(Qt::white));
    }

    // What the screen holds, not a fresh rendering: each interval's colours
    // must reach the backing store by the window's own repaint, by mouse and
    // by key, back and forth, and after another day.
    void screenFollowsEachIntervalInTurn()
    {
        const ClassMatrix first = BoundCounts(), second = SecondCounts(), third = ThirdCounts();
        QList<ClassMatrix> shown;
        // Returns the first mismatch of the screen after the step.
        const auto step = [&](const char* what, auto&& act, const ClassMatrix& counts) {
            act();
            shown << counts;
            const QString mismatch = screenMismatch(ShownNow(*form_), ExpectedColours(shown));
            return mismatch.isEmpty() ? mismatch : QStringLiteral("%1: %2").arg(QLatin1String(what), mismatch);
        };
        QString mismatch = step("first entry by mouse", [&] { pickAndShow(0); }, first);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        mismatch = step("third entry by mouse", [&] { pickAndShow(2); }, third);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        form_->List1().setFocus();
        mismatch = step("second entry by the up key", [&] { QTest::keyClick(&form_->List1(), Qt::Key_Up); }, second);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        mismatch = step("first entry again by mouse", [&] { pickAndShow(0); }, first);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        mismatch = step("second entry by the down key, -1 keeps the first's colour",
                        [&] { QTest::keyClick(&form_->List1(), Qt::Key_Down); }, second);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(ShownNow(*form_).pixelColor(CellMiddle(*form_, (20 - 1) * 32 + 17)), Rgb(0x0000FF));

        // Another day: every cell white on the screen, then its interval.
        QTest::mouseClick(&form_->CmdCalendar(), Qt::LeftButton);
        ClickDay(form_->Calendar1(), July3.addDays(1));
        QCOMPARE(form_->List1().count(), 1);
        shown.clear();
        const QImage afterPick = Shown(*form_);
        const QRect picker = form_->CalFrame().geometry();
        for (int n = 1; n <= ClassMatrix::Cells; ++n)
            if (form_->Klasse(n).visible() && !picker.intersects(CellRect(*form_, n)))
                QCOMPARE(CellColour(*form_, afterPick, n), QColor(Qt::white));
        mismatch = step("the next day's interval", [&] { pickAndShow(0); }, NextDayCounts());
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void toolTipsTellSpansAndCounts()
    {
        ChartSurface& surface = form_->KlassenSurface();
        const QPoint origin = surface.mapTo(form_.get(), QPoint(0, 0));
        // Column 9 (1.000-1.125 mm), row 19 (3.2-3.6 m/s); column 21, row 27.
        const int small = (19 - 1) * 32 + 9;
        const int large = (27 - 1) * 32 + 21;
        QCOMPARE(surface.toolTipAt(CellMiddle(*form_, small) - origin),
                 QStringLiteral("Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s"));

        pickAndShow(0);
        QCOMPARE(surface.toolTipAt(CellMiddle(*form_, BoundCell(8)) - origin),
                 QStringLiteral("Durchmesser 2,000–2,250 mm, Fallgeschwindigkeit 0,9–1,0 m/s: 20 Partikel"));
        QCOMPARE(surface.toolTipAt(CellMiddle(*form_, large) - origin),
                 QStringLiteral("Durchmesser 5,000–6,000 mm, Fallgeschwindigkeit 9,6–11,2 m/s: 0 Partikel"));
        QVERIFY(surface.toolTipAt(QPoint(20, 20)).isEmpty());

        // Through the real event.
        const QPoint at = CellMiddle(*form_, small) - origin;
        QHelpEvent help(QEvent::ToolTip, at, surface.mapToGlobal(at));
        QApplication::sendEvent(&surface, &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s: 0 Partikel"));
    }

    void fallVelocityCurveCrossesTheMatrix()
    {
        pickAndShow(1); // CalFrame closed, almost every cell white
        const QImage shot = ShownNow(*form_);
        ChartDesign design;
        const ChartLayout layout = LayoutChart(design, QLatin1Char(','));
        const QPoint origin = form_->KlassenSurface().mapTo(form_.get(), QPoint(0, 0));
        for (double diameter : {1.0, 2.0, 4.0}) {
            const QPoint on = origin + QPoint(ScreenPixel(DiameterToX(layout, diameter)),
                                              ScreenPixel(VelocityToY(layout, TerminalVelocity(diameter))));
            // A dashed line: some pixel near the point is dark.
            bool dark = false;
            for (int dx = -3; dx <= 3; ++dx)
                for (int dy = -3; dy <= 3; ++dy)
                    dark = dark || qGray(shot.pixel(on + QPoint(dx, dy))) < 128;
            QVERIFY2(dark, qPrintable(QStringLiteral("no curve near %1 mm").arg(diameter)));
        }
        // Nothing of it outside the matrix: the row above the top cells.
        const int above = origin.y() + ScreenPixel(layout.Klasse[(27 - 1) * 32 + 1].Top) - 1;
        for (int x = origin.x() + 70; x <= origin.x() + 769; ++x)
            QVERIFY(qGray(shot.pixel(x, above)) > 128);
    }
};

TROPOLUX_WINDOW_TEST_MAIN(TestChartWindow)
#include "tst_chartwindow.moc"
