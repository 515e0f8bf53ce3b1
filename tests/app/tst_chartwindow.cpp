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

QColor Rgb(std::uint32_t rgb)
{
    return QColor::fromRgb(rgb);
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
        });
        form_ = std::make_unique<Form1>(folders_->programFile());
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QTest::mouseClick(&form_->CmdCalendar(), Qt::LeftButton);
        ClickDay(form_->Calendar1(), July3);
        QCOMPARE(form_->List1().count(), 2);
    }

    void cleanup()
    {
        form_.reset();
        folders_.reset();
    }

    void cellsTakeTheColourOfTheirCountClass()
    {
        pickAndShow(0);
        const QImage shot = Grab(*form_);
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
        QImage shot = Grab(*form_);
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
        shot = Grab(*form_);
        for (int i = 0; i < int(std::size(Bounds)); ++i)
            QCOMPARE(shot.pixelColor(CellMiddle(*form_, BoundCell(i))), QColor(Qt::white));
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
        const QImage shot = Grab(*form_);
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
