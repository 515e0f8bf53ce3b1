/*
 * Checks the scales that turn diameters and fall velocities into chart positions, and what is
 * built on them: the curve of fall velocity against drop size and the tooltip of a cell.
 * DiameterSpan and VelocitySpan give the bounds of a class, DiameterToX and VelocityToY place
 * values on the axes, and FallVelocityCurve joins these with TerminalVelocity. The scales are tied
 * to the layout's own ticks and cell outlines, so a value is drawn inside the cell that counts it.
 * The tests share one constant layout, built on first use.
 */
#include "chart/AxisScales.h"
#include "data/CellNumbering.h"
#include "data/ClassSpans.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace tropolux;

namespace {

const ChartLayout& Design()
{
    static const ChartLayout layout = LayoutChart(ChartDesign{}, QLatin1Char(','));
    return layout;
}

} // namespace

class TestChartScales : public QObject {
    Q_OBJECT

private slots:
    void terminalVelocity_data();
    void terminalVelocity();
    void diameterSpans_data();
    void diameterSpans();
    void velocitySpans_data();
    void velocitySpans();
    void spansOutsideTheShownClassesThrow();
    void labelledValuesLieOnTheirTicks();
    void classBoundsLieOnTheCellOutlines();
    void valuesInsideAClassStayInItsCell();
    void valuesOutsideTheAxesAreClamped();
    void curveAgainstTheAxisScales_data();
    void curveAgainstTheAxisScales();
    void curveRunsFromZeroToSixMillimetres();
    void toolTip_data();
    void toolTip();
    void toolTipOfAHiddenCellThrows();
};

// The formula is 9.65 - 10.3 * exp(-0.6 * D), cut off at 0. At 0 mm it would give -0.65, and it
// crosses zero near 0.109 mm, so 0.1 must give exactly 0 and 0.12 a small positive value.
void TestChartScales::terminalVelocity_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("1 mm") << 1.0 << 3.99 << 0.01;
    QTest::newRow("2 mm") << 2.0 << 6.55 << 0.01;
    QTest::newRow("4 mm") << 4.0 << 8.72 << 0.01;
    QTest::newRow("0 mm negative becomes 0") << 0.0 << 0.0 << 0.0;
    QTest::newRow("0.1 mm still negative") << 0.1 << 0.0 << 0.0;
    QTest::newRow("0.12 mm just above 0") << 0.12 << 0.0655 << 0.001;
    QTest::newRow("60 mm near the limit 9.65") << 60.0 << 9.65 << 1e-9;
}

void TestChartScales::terminalVelocity()
{
    QFETCH(double, diameter);
    QFETCH(double, velocity);
    QFETCH(double, tolerance);
    const double v = TerminalVelocity(diameter);
    // The comparison includes equality, since the rows that are cut off allow a tolerance of 0.
    QVERIFY2(std::abs(v - velocity) <= tolerance, qPrintable(QString::number(v, 'g', 10)));
    QVERIFY(v >= 0);
}

// The rows sit where the class width changes: 0.125 mm up to class 10, 0.25 up to 15, 0.5 up to 20
// and 1 mm for class 21.
void TestChartScales::diameterSpans_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("1") << 1 << 0.0 << 0.125;
    QTest::newRow("9") << 9 << 1.0 << 1.125;
    QTest::newRow("10") << 10 << 1.125 << 1.25;
    QTest::newRow("11") << 11 << 1.25 << 1.5;
    QTest::newRow("15") << 15 << 2.25 << 2.5;
    QTest::newRow("16") << 16 << 2.5 << 3.0;
    QTest::newRow("20") << 20 << 4.5 << 5.0;
    QTest::newRow("21") << 21 << 5.0 << 6.0;
}

void TestChartScales::diameterSpans()
{
    QFETCH(int, k);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QCOMPARE(DiameterSpan(k).Lower, lower);
    QCOMPARE(DiameterSpan(k).Upper, upper);
    // Each class must begin where the one before it ends, or a value between the two would have no
    // class.
    if (k < 21)
        QCOMPARE(DiameterSpan(k + 1).Lower, upper);
}

// The class width doubles after classes 10, 15, 20 and 25, from 0.1 to 1.6 m/s. The first 25
// classes thus end at 8.0, and the two widest reach 11.2.
void TestChartScales::velocitySpans_data()
{
    QTest::addColumn<int>("j");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::newRow("1") << 1 << 0.0 << 0.1;
    QTest::newRow("10") << 10 << 0.9 << 1.0;
    QTest::newRow("11") << 11 << 1.0 << 1.2;
    QTest::newRow("15") << 15 << 1.8 << 2.0;
    QTest::newRow("16") << 16 << 2.0 << 2.4;
    QTest::newRow("19") << 19 << 3.2 << 3.6;
    QTest::newRow("20") << 20 << 3.6 << 4.0;
    QTest::newRow("21") << 21 << 4.0 << 4.8;
    QTest::newRow("25") << 25 << 7.2 << 8.0;
    QTest::newRow("26") << 26 << 8.0 << 9.6;
    QTest::newRow("27") << 27 << 9.6 << 11.2;
}

void TestChartScales::velocitySpans()
{
    QFETCH(int, j);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QCOMPARE(VelocitySpan(j).Lower, lower);
    QCOMPARE(VelocitySpan(j).Upper, upper);
    if (j < 27)
        QCOMPARE(VelocitySpan(j + 1).Lower, upper);
}

void TestChartScales::spansOutsideTheShownClassesThrow()
{
    // Class 0 does not exist. Diameter class 22 and velocity class 28 are the first ones the chart
    // does not show, and they have no span here.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, DiameterSpan(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, DiameterSpan(22));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, VelocitySpan(0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, VelocitySpan(28));
}

void TestChartScales::labelledValuesLieOnTheirTicks()
{
    const ChartLayout& layout = Design();
    // Each labelled value must land on the tick that bears its label, also where the tick lies
    // inside a class. The scale therefore bends at such ticks: 5 m/s is a quarter of the way
    // through row 22, which would be 351.25 on a straight line, but the tick is at 351.
    for (int i = 1; i <= 13; ++i)
        QCOMPARE(DiameterToX(layout, (i - 1) * 0.5), double(layout.Line1[i].X1));
    for (int i = 1; i <= 12; ++i)
        QCOMPARE(VelocityToY(layout, i - 1), double(layout.Line2[i].Y1));
    // The two ticks inside the last column, by their design figures.
    QCOMPARE(DiameterToX(layout, 5.5), 709.0);
    QCOMPARE(DiameterToX(layout, 6.0), 768.0);
    QCOMPARE(VelocityToY(layout, 3.0), 427.5);
    QCOMPARE(VelocityToY(layout, 5.0), 351.0);
}

void TestChartScales::classBoundsLieOnTheCellOutlines()
{
    const ChartLayout& layout = Design();
    for (int k = 1; k <= 21; ++k)
        QCOMPARE(DiameterToX(layout, DiameterSpan(k).Lower), double(layout.Klasse[k].Left));
    for (int j = 1; j <= 27; ++j) {
        const CellPlacement& row = layout.Klasse[KlasseNumber(j, 1)];
        // Larger velocities lie higher, so the lower bound of a row is its bottom pixel row: 0 m/s
        // is at 527 + 4 - 1 = 530.
        QCOMPARE(VelocityToY(layout, VelocitySpan(j).Lower), double(row.Top + row.Height - 1));
    }
    // No shown row begins at 11.2 m/s, so the top of the matrix is checked by its number.
    QCOMPARE(VelocityToY(layout, 11.2), 109.0);
}

void TestChartScales::valuesInsideAClassStayInItsCell()
{
    const ChartLayout& layout = Design();
    for (int k = 1; k <= 21; ++k) {
        const ClassSpan span = DiameterSpan(k);
        const CellPlacement& cell = layout.Klasse[k];
        // A value close to either bound must stay strictly between the outlines. Row 1 is the
        // tightest, with 3 pixels for 0.1 m/s: at 0.99 of the class, y is 527.03, still below the
        // outline at 527.
        for (double f : {0.01, 0.5, 0.99}) {
            const double x = DiameterToX(layout, span.Lower + f * (span.Upper - span.Lower));
            QVERIFY2(x > cell.Left && x < cell.Left + cell.Width - 1, qPrintable(QStringLiteral("column %1").arg(k)));
        }
    }
    for (int j = 1; j <= 27; ++j) {
        const ClassSpan span = VelocitySpan(j);
        const CellPlacement& cell = layout.Klasse[KlasseNumber(j, 1)];
        for (double f : {0.01, 0.5, 0.99}) {
            const double y = VelocityToY(layout, span.Lower + f * (span.Upper - span.Lower));
            QVERIFY2(y > cell.Top && y < cell.Top + cell.Height - 1, qPrintable(QStringLiteral("row %1").arg(j)));
        }
    }
}

// A value beyond an axis is drawn at the axis end, so no curve or mark leaves the matrix. For
// diameters that end is the 6.0 mm tick, for velocities the top of row 27.
void TestChartScales::valuesOutsideTheAxesAreClamped()
{
    const ChartLayout& layout = Design();
    QCOMPARE(DiameterToX(layout, -1.0), 70.0);
    QCOMPARE(DiameterToX(layout, 7.0), 768.0);
    QCOMPARE(VelocityToY(layout, -1.0), 530.0);
    QCOMPARE(VelocityToY(layout, 20.0), 109.0);
}

void TestChartScales::curveAgainstTheAxisScales_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("x");       // the diameter's tick
    QTest::addColumn<double>("lowerV");  // fixed points of the velocity scale around v(D)
    QTest::addColumn<double>("lowerY");
    QTest::addColumn<double>("upperV");
    QTest::addColumn<double>("upperY");
    // v(1) = 3.997 lies in row 20, between its bottom edge and the 4 m/s tick.
    QTest::newRow("1 mm") << 1.0 << 182.0 << 3.6 << 405.0 << 4.0 << 390.0;
    // v(2) = 6.548 lies in row 24, between its bottom edge and the 7 m/s tick.
    QTest::newRow("2 mm") << 2.0 << 297.0 << 6.4 << 297.0 << 7.0 << 274.0;
    // v(4) = 8.716 lies in row 26, between its bottom edge and the 9 m/s tick.
    QTest::newRow("4 mm") << 4.0 << 532.0 << 8.0 << 235.0 << 9.0 << 196.0;
}

void TestChartScales::curveAgainstTheAxisScales()
{
    QFETCH(double, diameter);
    QFETCH(double, x);
    QFETCH(double, lowerV);
    QFETCH(double, lowerY);
    QFETCH(double, upperV);
    QFETCH(double, upperY);
    // The formula is written out again here, so that an error in TerminalVelocity cannot hide in
    // the expected value.
    const double v = 9.65 - 10.3 * std::exp(-0.6 * diameter);
    QVERIFY(v > lowerV && v < upperV);
    // Linear between the two fixed points, with y falling as v grows. For 4 mm: 235 - 0.716 * 39,
    // about 207.1.
    const double y = lowerY + (v - lowerV) / (upperV - lowerV) * (upperY - lowerY);

    QCOMPARE(DiameterToX(Design(), diameter), x);
    QCOMPARE(VelocityToY(Design(), TerminalVelocity(diameter)), y);

    const std::vector<QPointF> curve = FallVelocityCurve(Design());
    // The x is compared exactly, so the curve must have a point right on the tick and not merely
    // close to it.
    const auto point = std::find_if(curve.begin(), curve.end(), [&](const QPointF& p) { return p.x() == x; });
    // This has to come before the point is read, since the end iterator must not be dereferenced.
    QVERIFY(point != curve.end());
    QCOMPARE(point->y(), y);
}

void TestChartScales::curveRunsFromZeroToSixMillimetres()
{
    const std::vector<QPointF> curve = FallVelocityCurve(Design());
    // 601 points split the 6 mm into 600 steps, 0.01 mm each if they are even.
    QVERIFY(curve.size() >= 601);
    QCOMPARE(curve.front(), QPointF(70, 530));
    QCOMPARE(curve.back().x(), 768.0);
    QCOMPARE(curve.back().y(), VelocityToY(Design(), TerminalVelocity(6.0)));
    for (std::size_t i = 1; i < curve.size(); ++i) {
        // Strictly increasing x rules out repeated points. The next check allows equal y, because
        // the smallest drops all lie on the base line.
        QVERIFY(curve[i].x() > curve[i - 1].x());
        QVERIFY(curve[i].y() <= curve[i - 1].y());       // never slower with size
        QVERIFY(curve[i].x() - curve[i - 1].x() <= 1.5); // fine enough to draw
    }
    // The drops of the first two columns are too small to fall: on the base.
    QCOMPARE(curve[10].y(), 530.0);
}

// Diameters have three decimals and velocities one, both with the given separator. The rows cover
// a missing count, a count of 0, the largest 32-bit count, which is written without grouping, and
// the first class of a wider step on both axes.
void TestChartScales::toolTip_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("hasCount");
    QTest::addColumn<int>("count");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("row 19 column 9 with count")
        << KlasseNumber(19, 9) << true << 17 << QChar(QLatin1Char(','))
        << QStringLiteral("Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s: 17 Partikel");
    // Without a count the text ends after the velocity. That differs from a count of 0, which is
    // still shown as "0 Partikel".
    QTest::newRow("row 19 column 9 before any interval")
        << KlasseNumber(19, 9) << false << 0 << QChar(QLatin1Char(','))
        << QStringLiteral("Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s");
    QTest::newRow("first cell, point separator")
        << 1 << true << 0 << QChar(QLatin1Char('.'))
        << QStringLiteral("Durchmesser 0.000–0.125 mm, Fallgeschwindigkeit 0.0–0.1 m/s: 0 Partikel");
    QTest::newRow("top right cell 853")
        << 853 << true << 2147483647 << QChar(QLatin1Char(','))
        << QStringLiteral("Durchmesser 5,000–6,000 mm, Fallgeschwindigkeit 9,6–11,2 m/s: 2147483647 Partikel");
    QTest::newRow("row 11 column 11")
        << KlasseNumber(11, 11) << true << 1 << QChar(QLatin1Char(','))
        << QStringLiteral("Durchmesser 1,250–1,500 mm, Fallgeschwindigkeit 1,0–1,2 m/s: 1 Partikel");
}

void TestChartScales::toolTip()
{
    QFETCH(int, n);
    QFETCH(bool, hasCount);
    QFETCH(int, count);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    // The table cannot mark a count as missing by its number alone, so hasCount decides whether
    // the optional is filled.
    QCOMPARE(CellToolTip(n, hasCount ? std::optional<std::int32_t>(count) : std::nullopt, separator), text);
}

void TestChartScales::toolTipOfAHiddenCellThrows()
{
    // 22 is the first hidden column of the bottom row, 865 the first cell of row 28, and 0 no cell
    // at all. They throw with a count as well as without one.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, CellToolTip(22, 1, QLatin1Char(',')));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, CellToolTip(865, std::nullopt, QLatin1Char(',')));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, CellToolTip(0, std::nullopt, QLatin1Char(',')));
}

QTEST_GUILESS_MAIN(TestChartScales)
#include "tst_chartscales.moc"
