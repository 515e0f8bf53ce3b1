/*
 * Checks the step from the layout's fractional positions to whole screen pixels, and the way back
 * from a pixel to a cell. ScreenPixel rounds one position, ScreenSpan turns a start and a size
 * into a first and last pixel, and CellAt finds the cell under a point. The tests read one shared
 * layout that is built on first use and never changed. They hold painting and hit testing
 * together: cells share their outline pixels, so a fixed rule must say which cell owns them.
 */
#include "data/CellNumbering.h"
#include "chart/ChartPixels.h"

#include <QTest>

#include <stdexcept>

using namespace tropolux;

namespace {

// The static is built on the first call and is const, so the tests can hold references to it
// without affecting each other.
const ChartLayout& Design()
{
    static const ChartLayout layout = LayoutChart(ChartDesign{}, QLatin1Char(','));
    return layout;
}

// Both ends of the span belong to the cell: left 70 with width 15 gives 70 to 84.
PixelSpan Across(const CellPlacement& cell)
{
    return ScreenSpan(cell.Left, cell.Width);
}

// First is the upper pixel row and Last the lower one: row 1 gives 527 to 530.
PixelSpan Down(const CellPlacement& cell)
{
    return ScreenSpan(cell.Top, cell.Height);
}

} // namespace

class TestChartPixels : public QObject {
    Q_OBJECT

private slots:
    void screenPixel_data();
    void screenPixel();
    void screenPixelBeyondIntThrows();
    void neighbouringCellsShareTheirOutline();
    void ticksMeetTheMatrixEdge();
    void captionsCentreOnTheirTicks();
    void cellAt_data();
    void cellAt();
    void cellAtAgreesWithThePaintedCells();
};

void TestChartPixels::screenPixel_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<int>("pixel");
    QTest::newRow("integer stays") << 70.0 << 70;
    QTest::newRow("caption half 61.5 goes right") << 61.5 << 62;
    QTest::newRow("even half 62.5 goes right too") << 62.5 << 63;
    QTest::newRow("tick 427.5 goes down") << 427.5 << 428;
    QTest::newRow("tick 312.5 goes down") << 312.5 << 313;
    QTest::newRow("quarter 240.75 up to 241") << 240.75 << 241;
    QTest::newRow("quarter 240.25 down to 240") << 240.25 << 240;
    QTest::newRow("just below a half") << 99.499 << 99;
    QTest::newRow("-0.5 to 0") << -0.5 << 0;
    QTest::newRow("-1.5 to -1") << -1.5 << -1;
    QTest::newRow("-1.75 to -2") << -1.75 << -2;
}

void TestChartPixels::screenPixel()
{
    QFETCH(double, position);
    QFETCH(int, pixel);
    QCOMPARE(ScreenPixel(position), pixel);
    // A float position must land on the same pixel. The halves and quarters are exact in float,
    // and 99.499 stays below the half.
    QCOMPARE(ScreenPixel(static_cast<float>(position)), pixel);
}

void TestChartPixels::screenPixelBeyondIntThrows()
{
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, ScreenPixel(3.0e9));
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, ScreenPixel(-3.0e9));
}

void TestChartPixels::neighbouringCellsShareTheirOutline()
{
    const ChartLayout& layout = Design();
    for (int j = 1; j <= 27; ++j) {
        for (int k = 1; k <= 21; ++k) {
            const CellPlacement& cell = layout.Klasse[KlasseNumber(j, k)];
            // The right outline of a cell is the left outline of its neighbour, the same pixel and
            // not the next one. A gap or a double line in the painted grid would show up here.
            if (k < 21)
                QCOMPARE(Across(cell).Last, Across(layout.Klasse[KlasseNumber(j, k + 1)]).First);
            // Rows count upward, so the top of this row is the lowest pixel row of the row above
            // it.
            if (j < 27)
                QCOMPARE(Down(cell).First, Down(layout.Klasse[KlasseNumber(j + 1, k)]).Last);
        }
    }
    QCOMPARE(Across(layout.Klasse[1]).First, 70);
    QCOMPARE(Across(layout.Klasse[21]).Last, 769);
    QCOMPARE(Down(layout.Klasse[1]).Last, 530);
    QCOMPARE(Down(layout.Klasse[833]).First, 109);
}

void TestChartPixels::ticksMeetTheMatrixEdge()
{
    const ChartLayout& layout = Design();
    const int bottomRow = Down(layout.Klasse[1]).Last;
    const int leftColumn = Across(layout.Klasse[1]).First;
    for (int i = 1; i <= 13; ++i) {
        QCOMPARE(ScreenPixel(layout.Line1[i].Y1), bottomRow);
        QCOMPARE(ScreenPixel(layout.Line1[i].Y2), bottomRow + 10);
    }
    for (int i = 1; i <= 12; ++i) {
        QCOMPARE(ScreenPixel(layout.Line2[i].X1), leftColumn);
        QCOMPARE(ScreenPixel(layout.Line2[i].X2), leftColumn - 10);
    }
    // Ticks on class bounds fall on the cells' shared outline pixels.
    const int tickColumn[12] = {0, 1, 5, 9, 12, 14, 16, 17, 18, 19, 20, 21};
    // Ticks 12 and 13 lie inside the last column and have no outline to meet.
    for (int i = 1; i <= 11; ++i)
        QCOMPARE(ScreenPixel(layout.Line1[i].X1), Across(layout.Klasse[tickColumn[i]]).First);
    // These are 1, 2, 4 and 8 m/s, the velocity ticks that fall on the top of a row.
    const struct { int tick; int row; } onRowTops[] = {{2, 10}, {3, 15}, {5, 20}, {9, 25}};
    for (const auto& t : onRowTops)
        QCOMPARE(ScreenPixel(layout.Line2[t.tick].Y1), Down(layout.Klasse[KlasseNumber(t.row, 1)]).First);
}

void TestChartPixels::captionsCentreOnTheirTicks()
{
    const ChartLayout& layout = Design();
    // 17-px boxes at tick - 8.5 cover tick - 8 .. tick + 8.
    for (int i = 1; i <= 13; ++i) {
        const PixelSpan box = ScreenSpan(layout.LabelX[i].Left, 17);
        QCOMPARE(box.First + 8, ScreenPixel(layout.Line1[i].X1));
        QCOMPARE(box.Last - 8, ScreenPixel(layout.Line1[i].X1));
    }
    // Ticks 4 and 7 are left out because they lie on half pixels. The tick at 427.5 is drawn at
    // 428, while its caption starts at 421 and has its middle at 427.
    for (int i : {1, 2, 3, 5, 6, 8, 9, 10, 11, 12}) {
        const PixelSpan box = ScreenSpan(layout.LabelY[i].Top, 13);
        QCOMPARE(box.First + 6, ScreenPixel(layout.Line2[i].Y1));
    }
}

// A cell owns its left and top outlines and leaves the right and bottom ones to its neighbours. So
// x = 84 belongs to column 2 and y = 527 to row 1. At the right and bottom edges of the matrix
// there is no neighbour, and the outer cells keep x = 769 and y = 530.
void TestChartPixels::cellAt_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("cell"); // 0: none
    QTest::newRow("inside cell 1") << QPoint(77, 528) << 1;
    QTest::newRow("bottom left corner of the matrix") << QPoint(70, 530) << 1;
    QTest::newRow("left of the matrix") << QPoint(69, 528) << 0;
    QTest::newRow("below the matrix") << QPoint(77, 531) << 0;
    QTest::newRow("column 1 before its right outline") << QPoint(83, 528) << 1;
    QTest::newRow("shared outline of columns 1 and 2 goes right") << QPoint(84, 528) << 2;
    QTest::newRow("shared outline of rows 1 and 2 goes to row 1") << QPoint(77, 527) << 1;
    QTest::newRow("row 2 above the shared outline") << QPoint(77, 526) << 33;
    QTest::newRow("shared corner of cells 1, 2, 33, 34") << QPoint(84, 527) << 2;
    QTest::newRow("outline of columns 20 and 21") << QPoint(650, 300) << KlasseNumber(23, 21);
    QTest::newRow("column 20 before it") << QPoint(649, 300) << KlasseNumber(23, 20);
    QTest::newRow("outline of rows 26 and 27") << QPoint(420, 172) << KlasseNumber(26, 17);
    QTest::newRow("row 27 above it") << QPoint(420, 171) << KlasseNumber(27, 17);
    QTest::newRow("right outline of the matrix") << QPoint(769, 300) << KlasseNumber(23, 21);
    QTest::newRow("right of the matrix") << QPoint(770, 300) << 0;
    QTest::newRow("top right corner") << QPoint(769, 109) << 853;
    QTest::newRow("above the matrix") << QPoint(769, 108) << 0;
    QTest::newRow("bottom right corner") << QPoint(769, 530) << 21;
    QTest::newRow("top left corner") << QPoint(70, 109) << 833;
    QTest::newRow("far outside") << QPoint(-5, 1000) << 0;
}

void TestChartPixels::cellAt()
{
    QFETCH(QPoint, point);
    QFETCH(int, cell);
    const std::optional<int> found = CellAt(Design(), point);
    // Cells count from 1, so 0 can stand for no cell.
    QCOMPARE(found.value_or(0), cell);
}

void TestChartPixels::cellAtAgreesWithThePaintedCells()
{
    const ChartLayout& layout = Design();
    // Every pixel of the matrix's box belongs to exactly one visible cell that
    // is painted over it; every pixel around the box to none.
    for (int y = 107; y <= 532; ++y) {
        for (int x = 68; x <= 771; ++x) {
            const std::optional<int> found = CellAt(layout, QPoint(x, y));
            const bool inside = x >= 70 && x <= 769 && y >= 109 && y <= 530;
            if (!inside) {
                QVERIFY2(!found, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                continue;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            // The check above leaves the test when nothing was found, so the optional holds a
            // value here.
            const CellPlacement& cell = layout.Klasse[*found];
            QVERIFY(cell.Visible);
            QVERIFY(Across(cell).contains(x));
            QVERIFY(Down(cell).contains(y));
        }
    }
}

QTEST_GUILESS_MAIN(TestChartPixels)
#include "tst_chartpixels.moc"
