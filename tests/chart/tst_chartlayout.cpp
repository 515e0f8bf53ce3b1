/*
 * Checks the numbers LayoutChart computes for the chart: cells, axis ticks with their captions,
 * axis titles, picture slot and legend captions. Each test builds its own layout, either from the
 * default ChartDesign through DesignLayout or from a design with some sizes changed, so the tests
 * share no state and do not depend on their order. Qt Test calls a slot ending in _data first and
 * then the slot of the same name once for each row of that table. Positions are in pixels, with y
 * growing downward, while the rows of cells count upward.
 */
#include "data/CellNumbering.h"
#include "chart/ChartLayout.h"

#include <QTest>

#include <stdexcept>

using namespace tropolux;

class TestChartLayout : public QObject {
    Q_OBJECT

private:
    // The separator becomes the decimal mark of the diameter captions, so a test that reads no
    // caption can leave it at the default.
    static ChartLayout DesignLayout(QChar separator = QLatin1Char('.'))
    {
        return LayoutChart(ChartDesign{}, separator);
    }

private slots:
    void columns_data();
    void columns();
    void rows_data();
    void rows();
    void baseLine_data();
    void baseLine();
    void boundaryCells_data();
    void boundaryCells();
    void visibleCellSet();
    void diameterTicks_data();
    void diameterTicks();
    void velocityTicks_data();
    void velocityTicks();
    void axisTitles();
    void pictureSlot_data();
    void pictureSlot();
    void legendCaptions_data();
    void legendCaptions();
    void readsTheGivenSizes();
    void overflowEndsTheLayout_data();
    void overflowEndsTheLayout();
    void indexOutsideAnArrayThrows();
};

void TestChartLayout::columns_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lastPixel");
    // Each entry holds left edge, width and last pixel, where last = left + width - 1. A column
    // starts on the last pixel of the one before it, so the step is width - 1: 70 + 15 - 1 = 84,
    // which is where column 2 starts. Ten columns are 15 wide, five 30, five 60 and the last 120.
    const int table[21][3] = {
        {70, 15, 84},    {84, 15, 98},    {98, 15, 112},   {112, 15, 126},  {126, 15, 140},
        {140, 15, 154},  {154, 15, 168},  {168, 15, 182},  {182, 15, 196},  {196, 15, 210},
        {210, 30, 239},  {239, 30, 268},  {268, 30, 297},  {297, 30, 326},  {326, 30, 355},
        {355, 60, 414},  {414, 60, 473},  {473, 60, 532},  {532, 60, 591},  {591, 60, 650},
        {650, 120, 769},
    };
    for (int k = 1; k <= 21; ++k) {
        // The streamed values must follow the order and the types of the addColumn calls, hence
        // the double() around integers. Columns count from 1 and the table from 0.
        QTest::addRow("column %d", k) << k << double(table[k - 1][0]) << double(table[k - 1][1]) << table[k - 1][2];
    }
}

void TestChartLayout::columns()
{
    // QFETCH finds a value by its name, and the type given here must be the one the column was
    // added with.
    QFETCH(int, k);
    QFETCH(double, left);
    QFETCH(double, width);
    QFETCH(int, lastPixel);
    const ChartLayout layout = DesignLayout();
    // Every shown row places the column alike.
    for (int j = 1; j <= 27; ++j) {
        // Cells are numbered along rows of 32, hidden ones included: row 2, column 1 is cell 33,
        // not 22.
        const CellPlacement& cell = layout.Klasse[KlasseNumber(j, k)];
        QVERIFY(cell.Visible);
        QCOMPARE(double(cell.Left), left);
        QCOMPARE(double(cell.Width), width);
        QCOMPARE(double(cell.Left + cell.Width - 1), double(lastPixel));
    }
    // Column 21 has no shown neighbour to compare with. In the bottom row the cell number equals
    // the column number, so k + 1 is the cell to the right.
    if (k < 21)
        QCOMPARE(double(layout.Klasse[k + 1].Left), double(lastPixel));
}

void TestChartLayout::rows_data()
{
    QTest::addColumn<int>("j");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("lastPixel");
    // Top, height and last pixel for each row, from the bottom up, so the tops fall as j grows.
    // Neighbours share one pixel row here too: row 1 covers 527 to 530 and row 2 covers 524 to
    // 527. Heights are 4, 8, 16, 32 and 64, doubling after rows 10, 15, 20 and 25.
    const int table[27][3] = {
        {527, 4, 530},  {524, 4, 527},  {521, 4, 524},  {518, 4, 521},  {515, 4, 518},  {512, 4, 515},
        {509, 4, 512},  {506, 4, 509},  {503, 4, 506},  {500, 4, 503},  {493, 8, 500},  {486, 8, 493},
        {479, 8, 486},  {472, 8, 479},  {465, 8, 472},  {450, 16, 465}, {435, 16, 450}, {420, 16, 435},
        {405, 16, 420}, {390, 16, 405}, {359, 32, 390}, {328, 32, 359}, {297, 32, 328}, {266, 32, 297},
        {235, 32, 266}, {172, 64, 235}, {109, 64, 172},
    };
    for (int j = 1; j <= 27; ++j) {
        QTest::addRow("row %d", j) << j << double(table[j - 1][0]) << double(table[j - 1][1]) << table[j - 1][2];
    }
}

void TestChartLayout::rows()
{
    QFETCH(int, j);
    QFETCH(double, top);
    QFETCH(double, height);
    QFETCH(int, lastPixel);
    const ChartLayout layout = DesignLayout();
    for (int k = 1; k <= 21; ++k) {
        const CellPlacement& cell = layout.Klasse[KlasseNumber(j, k)];
        QVERIFY(cell.Visible);
        QCOMPARE(double(cell.Top), top);
        QCOMPARE(double(cell.Height), height);
        QCOMPARE(double(cell.Top + cell.Height - 1), double(lastPixel));
    }
    // Rows count upward: this row's top is the bottom pixel row of the next.
    if (j < 27) {
        const CellPlacement& above = layout.Klasse[KlasseNumber(j + 1, 1)];
        QCOMPARE(double(above.Top + above.Height - 1), top);
    }
}

void TestChartLayout::baseLine_data()
{
    QTest::addColumn<float>("fullHeight");
    QTest::addColumn<int>("baseLine");
    QTest::addColumn<double>("topOfMatrix"); // top of row 27
    QTest::newRow("design 581") << 581.0f << 531 << 109.0;
    QTest::newRow("581.5 half rounds to even 532") << 581.5f << 532 << 110.0;
    QTest::newRow("580.5 half rounds to even 530") << 580.5f << 530 << 108.0;
    QTest::newRow("581.25 rounds down") << 581.25f << 531 << 109.0;
    QTest::newRow("581.75 rounds up") << 581.75f << 532 << 110.0;
    // The top of row 27 lies 422 pixels above the base line, so 472 is the smallest whole height
    // that keeps it at 0. One less puts it at -1, which the layout neither clamps nor rejects.
    QTest::newRow("472 keeps the matrix inside") << 472.0f << 422 << 0.0;
    QTest::newRow("471 reaches above the panel") << 471.0f << 421 << -1.0;
}

void TestChartLayout::baseLine()
{
    QFETCH(float, fullHeight);
    QFETCH(int, baseLine);
    QFETCH(double, topOfMatrix);
    ChartDesign design;
    design.KlassenFullHeight = fullHeight;
    const ChartLayout layout = LayoutChart(design, QLatin1Char('.'));
    QCOMPARE(layout.BaseLine, baseLine);
    // The base line is the first pixel row below the matrix: row 1 starts at 527 and is 4 high,
    // which gives 531, and its last pixel row is 530. That is why the ticks checked below start at
    // baseLine - 1.
    QCOMPARE(double(layout.Klasse[1].Top + layout.Klasse[1].Height), double(baseLine));
    QCOMPARE(double(layout.Klasse[KlasseNumber(27, 1)].Top), topOfMatrix);
    // Everything hangs on the base line: the diameter ticks too.
    QCOMPARE(double(layout.Line1[1].Y1), double(baseLine - 1));
    QCOMPARE(double(layout.Line2[1].Y1), double(baseLine - 1));
    // The columns do not depend on the height.
    QCOMPARE(double(layout.Klasse[21].Left), 650.0);
}

// These numbers sit on both sides of each edge of the shown block, 21 columns by 27 rows in a grid
// of 32 by 32. Row 27 starts at 26 * 32 + 1 = 833, so its last shown cell is 853 and 854 is
// hidden.
void TestChartLayout::boundaryCells_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("visible");
    QTest::newRow("1 first of bottom row") << 1 << true;
    QTest::newRow("21 last shown of bottom row") << 21 << true;
    QTest::newRow("22 first hidden of bottom row") << 22 << false;
    QTest::newRow("32 end of bottom row") << 32 << false;
    QTest::newRow("33 first of row 2") << 33 << true;
    QTest::newRow("53 last shown of row 2") << 53 << true;
    QTest::newRow("54 column 22 of row 2") << 54 << false;
    QTest::newRow("832 end of row 26") << 832 << false;
    QTest::newRow("833 first of top shown row") << 833 << true;
    QTest::newRow("853 last of top shown row") << 853 << true;
    QTest::newRow("854 column 22 of row 27") << 854 << false;
    QTest::newRow("864 end of row 27") << 864 << false;
    QTest::newRow("865 first of row 28") << 865 << false;
    QTest::newRow("885 column 21 of row 28") << 885 << false;
    QTest::newRow("1024 last cell") << 1024 << false;
}

void TestChartLayout::boundaryCells()
{
    QFETCH(int, n);
    QFETCH(bool, visible);
    const ChartLayout layout = DesignLayout();
    QCOMPARE(layout.Klasse[n].Visible, visible);
    // IsShownCell answers from the number alone, without a layout. It must agree with the Visible
    // flags, or callers of the two would treat the same cell differently.
    QCOMPARE(IsShownCell(n), visible);
}

void TestChartLayout::visibleCellSet()
{
    const ChartLayout layout = DesignLayout();
    int shown = 0;
    int hidden = 0;
    for (int n = 1; n <= 1024; ++n) {
        // Taking off 1 before dividing keeps the end of a row in its row: cell 32 gives row 1,
        // column 32, and cell 54 gives row 2, column 22.
        const int j = (n - 1) / 32 + 1;
        const int k = (n - 1) % 32 + 1;
        const bool expected = k <= 21 && j <= 27;
        QVERIFY2(layout.Klasse[n].Visible == expected, qPrintable(QStringLiteral("Klasse(%1)").arg(n)));
        (expected ? shown : hidden) += 1;
        if (expected) {
            // Cell n sits in column k and row j.
            QCOMPARE(layout.Klasse[n].Left, layout.Klasse[k].Left);
            QCOMPARE(layout.Klasse[n].Top, layout.Klasse[KlasseNumber(j, 1)].Top);
        }
    }
    // 21 columns times 27 rows make 567 shown cells, and 1024 - 567 leaves 457 hidden.
    QCOMPARE(shown, 567);
    QCOMPARE(hidden, 457);
    for (int n = 865; n <= 1024; ++n)
        QVERIFY(!layout.Klasse[n].Visible);
}

void TestChartLayout::diameterTicks_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("pointCaption");
    QTest::addColumn<QString>("commaCaption");
    // Up to 5.0 mm the ticks stand on left edges of columns. The last two lie inside column 21,
    // and 6.0 mm is at 768, one pixel before that column's right outline at 769.
    const int xs[13] = {70, 126, 182, 239, 297, 355, 414, 473, 532, 591, 650, 709, 768};
    const char* captions[13] = {"0.0", "0.5", "1.0", "1.5", "2.0", "2.5", "3.0",
                                "3.5", "4.0", "4.5", "5.0", "5.5", "6.0"};
    for (int i = 1; i <= 13; ++i) {
        const QString caption = QString::fromLatin1(captions[i - 1]);
        QTest::addRow("tick %d at %s mm", i, captions[i - 1])
            << i << double(xs[i - 1]) << caption << QString(caption).replace(QLatin1Char('.'), QLatin1Char(','));
    }
}

void TestChartLayout::diameterTicks()
{
    QFETCH(int, i);
    QFETCH(double, x);
    QFETCH(QString, pointCaption);
    QFETCH(QString, commaCaption);
    const ChartLayout layout = DesignLayout(QLatin1Char('.'));
    const LinePlacement& tick = layout.Line1[i];
    QCOMPARE(double(tick.X1), x);
    QCOMPARE(double(tick.X2), x);
    QCOMPARE(double(tick.Y1), 530.0);
    QCOMPARE(double(tick.Y2), 540.0);
    // The caption is centred on its tick, half of its 17 pixels to either side. The layout keeps
    // the fraction: tick 1 at 70 puts it at 61.5.
    QCOMPARE(double(layout.LabelX[i].Left), x - 8.5);
    QCOMPARE(double(layout.LabelX[i].Top), 544.0);
    QCOMPARE(layout.LabelX[i].Caption, pointCaption);
    QCOMPARE(DesignLayout(QLatin1Char(',')).LabelX[i].Caption, commaCaption);
}

void TestChartLayout::velocityTicks_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("caption");
    // The spacing is uneven because the rows grow in steps. 1, 2, 4 and 8 m/s fall on the tops of
    // rows 10, 15, 20 and 25. Other ticks lie inside a row, such as 427.5 for 3 m/s, halfway
    // between 420 and 435 in row 18.
    const double ys[12] = {530, 500, 465, 427.5, 390, 351, 312.5, 274, 235, 196, 157, 117};
    for (int i = 1; i <= 12; ++i)
        QTest::addRow("tick %d at %d m/s", i, i - 1) << i << ys[i - 1] << QString::number(i - 1);
}

void TestChartLayout::velocityTicks()
{
    QFETCH(int, i);
    QFETCH(double, y);
    QFETCH(QString, caption);
    // Velocity captions are whole numbers, so neither separator may change them or move anything.
    for (QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        const ChartLayout layout = DesignLayout(separator);
        const LinePlacement& tick = layout.Line2[i];
        QCOMPARE(double(tick.Y1), y);
        QCOMPARE(double(tick.Y2), y);
        QCOMPARE(double(tick.X1), 70.0);
        QCOMPARE(double(tick.X2), 60.0);
        // The tick ends at 60, and the caption stands 4 pixels left of that with its width of 17:
        // 60 - 4 - 17 = 39. Its top is half of its height of 13 above the tick.
        QCOMPARE(double(layout.LabelY[i].Left), 39.0);
        QCOMPARE(double(layout.LabelY[i].Top), y - 6.5);
        QCOMPARE(layout.LabelY[i].Caption, caption);
    }
}

void TestChartLayout::axisTitles()
{
    const ChartLayout layout = DesignLayout();
    // The title of the diameter axis is centred under the 3.0 mm tick at 414.
    QCOMPARE(double(layout.LabelXax.Left), 325.5);
    QCOMPARE(double(layout.LabelXax.Top), 560.0);
    QCOMPARE(double(layout.LabelYax.Left), 19.0);
    // Half the title's height is taken from the middle between the 5 and 6 m/s ticks, (351 +
    // 312.5) / 2 = 331.75.
    QCOMPARE(double(layout.LabelYax.Top), 240.75);
}

void TestChartLayout::pictureSlot_data()
{
    QTest::addColumn<float>("left");
    QTest::addColumn<float>("top");
    QTest::addColumn<int>("picLeft");
    QTest::addColumn<int>("picTop");
    // The slot is given in whole numbers, rounded like the base line: 152.5 goes down to 152 and
    // 13.5 up to 14. The last row holds the extremes of a signed 16-bit value, which must still
    // pass.
    QTest::newRow("design 152, 12") << 152.0f << 12.0f << 152 << 12;
    QTest::newRow("halves to even") << 152.5f << 13.5f << 152 << 14;
    QTest::newRow("negative halves to even") << -2.5f << -3.5f << -2 << -4;
    QTest::newRow("largest 16-bit") << 32767.0f << -32768.0f << 32767 << -32768;
}

void TestChartLayout::pictureSlot()
{
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(int, picLeft);
    QFETCH(int, picTop);
    ChartDesign design;
    design.WeatherPicLeft = left;
    design.WeatherPicTop = top;
    const ChartLayout layout = LayoutChart(design, QLatin1Char('.'));
    QCOMPARE(int(layout.PicLeft), picLeft);
    QCOMPARE(int(layout.PicTop), picTop);
}

void TestChartLayout::legendCaptions_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<double>("left");
    for (int i = 1; i <= 8; ++i)
        QTest::addRow("ColorValues(%d) on the left of box %d", i, i) << i << 181.5 + 56 * (i - 1);
    // Nine captions bound eight boxes. The ninth is centred on the right edge of box 8, not on a
    // further step of 56, which would give 629.5.
    QTest::newRow("ColorValues(9) on the right of box 8") << 9 << 630.5;
}

void TestChartLayout::legendCaptions()
{
    QFETCH(int, i);
    QFETCH(double, left);
    QCOMPARE(double(DesignLayout().ColorValuesLeft[i]), left);
}

void TestChartLayout::readsTheGivenSizes()
{
    // Each size set here differs from the design's, so a position that ignored its field and kept
    // the design figure would fail.
    ChartDesign design;
    design.LabelXWidth = 20;
    design.LabelYWidth = 30;
    design.LabelYHeight = 10;
    design.LabelXaxWidth = 100;
    design.LabelYaxWidth = 40;
    design.LabelYaxHeight = 100;
    // Only box 8 moves. Caption 1 still hangs on box 1 at 196, while captions 8 and 9 must both
    // follow the move.
    design.ColorScaleLeft[8] = 600;
    design.ColorScaleWidth = 50;
    design.ColorValuesWidth = 21;
    const ChartLayout layout = LayoutChart(design, QLatin1Char(','));
    QCOMPARE(double(layout.LabelX[2].Left), 126.0 - 10);
    QCOMPARE(double(layout.LabelY[4].Left), 60.0 - 30 - 4);
    QCOMPARE(double(layout.LabelY[4].Top), 427.5 - 5);
    QCOMPARE(double(layout.LabelXax.Left), 414.0 - 50);
    QCOMPARE(double(layout.LabelYax.Left), 60.0 - 40 - 18);
    QCOMPARE(double(layout.LabelYax.Top), (312.5 + 351) / 2 - 50);
    QCOMPARE(double(layout.ColorValuesLeft[1]), 196 - 10.5);
    QCOMPARE(double(layout.ColorValuesLeft[8]), 600 - 10.5);
    QCOMPARE(double(layout.ColorValuesLeft[9]), 600 + 50 - 10.5);
}

void TestChartLayout::overflowEndsTheLayout_data()
{
    QTest::addColumn<float>("fullHeight");
    QTest::addColumn<float>("picTop");
    QTest::newRow("base line beyond 32 bits") << 3.0e9f << 12.0f;
    // This height itself fits in 32 bits, being 256 above the minimum. The rows reach 422 pixels
    // higher than the base line, so their positions run past it.
    QTest::newRow("rows below the 32-bit minimum") << -2147483392.0f << 12.0f;
    // 32767.5 rounds to the even 32768, one more than 16 bits hold.
    QTest::newRow("picture top beyond 16 bits") << 581.0f << 32767.5f;
    QTest::newRow("picture top below 16 bits") << 581.0f << -32769.0f;
}

void TestChartLayout::overflowEndsTheLayout()
{
    QFETCH(float, fullHeight);
    QFETCH(float, picTop);
    ChartDesign design;
    design.KlassenFullHeight = fullHeight;
    design.WeatherPicTop = picTop;
    // The failure must leave LayoutChart as an exception, not as a wrapped number in a finished
    // layout.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, LayoutChart(design, QLatin1Char('.')));
}

void TestChartLayout::indexOutsideAnArrayThrows()
{
    const ChartLayout layout = DesignLayout();
    // The arrays count from 1, so index 0 is as much outside as one past the end: 1024 cells, 13
    // diameter ticks and 12 velocity ticks.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, layout.Klasse[0]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, layout.Klasse[1025]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, layout.Line1[14]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, layout.Line2[13]);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, layout.ColorValuesLeft[0]);
}

// The checks work on plain numbers, so a main without a GUI application is enough and no display
// is needed.
QTEST_GUILESS_MAIN(TestChartLayout)
#include "tst_chartlayout.moc"
