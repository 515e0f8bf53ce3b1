/*
 * Pins down how a count becomes a colour: negative counts give no colour, 0 gives white, and from
 * 1 up there are eight classes with a colour each. The table feeds classBounds both edges of each
 * class, so a bound moved by one fails a row. The legend test then ties LegendColour to
 * CountColour, so that the two cannot drift apart, and the last test tries the indices just
 * outside 1 to 8.
 */
#include "chart/CountColours.h"

#include <QTest>

#include <climits>
#include <stdexcept>

using namespace tropolux;

class TestCountColour : public QObject {
    Q_OBJECT

private slots:
    void classBounds_data();
    void classBounds();
    void legendRunsThroughTheClassesInOrder();
    void legendIndexOutsideTheBoxesThrows_data();
    void legendIndexOutsideTheBoxesThrows();
};

void TestCountColour::classBounds_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("coloured");
    // Filler where coloured is false: the test then never looks at it.
    QTest::addColumn<uint>("colour");
    QTest::newRow("INT_MIN keeps the colour") << INT_MIN << false << 0u;
    QTest::newRow("-1 keeps the colour") << -1 << false << 0u;
    QTest::newRow("0 white") << 0 << true << 0xFFFFFFu;
    QTest::newRow("1 first of class 1") << 1 << true << 0xFFC080u;
    QTest::newRow("2 last of class 1") << 2 << true << 0xFFC080u;
    QTest::newRow("3 first of class 2") << 3 << true << 0xFF8000u;
    QTest::newRow("5 last of class 2") << 5 << true << 0xFF8000u;
    QTest::newRow("6 first of class 3") << 6 << true << 0x80FF80u;
    QTest::newRow("10 last of class 3") << 10 << true << 0x80FF80u;
    QTest::newRow("11 first of class 4") << 11 << true << 0x00C000u;
    QTest::newRow("20 last of class 4") << 20 << true << 0x00C000u;
    QTest::newRow("21 first of class 5") << 21 << true << 0x80FFFFu;
    QTest::newRow("50 last of class 5") << 50 << true << 0x80FFFFu;
    QTest::newRow("51 first of class 6") << 51 << true << 0x0000FFu;
    QTest::newRow("100 last of class 6") << 100 << true << 0x0000FFu;
    QTest::newRow("101 first of class 7") << 101 << true << 0xFF80FFu;
    QTest::newRow("200 last of class 7") << 200 << true << 0xFF80FFu;
    QTest::newRow("201 first of class 8") << 201 << true << 0xFF0000u;
    QTest::newRow("INT_MAX still class 8") << INT_MAX << true << 0xFF0000u;
}

void TestCountColour::classBounds()
{
    QFETCH(int, count);
    QFETCH(bool, coloured);
    QFETCH(uint, colour);
    const std::optional<std::uint32_t> result = CountColour(count);
    QCOMPARE(result.has_value(), coloured);
    // An empty optional must not be dereferenced, so the colour is compared just where one is
    // expected; a mismatch has already ended the row above.
    if (coloured)
        QCOMPARE(*result, std::uint32_t(colour));
}

void TestCountColour::legendRunsThroughTheClassesInOrder()
{
    const std::uint32_t expected[8] = {0xFFC080, 0xFF8000, 0x80FF80, 0x00C000, 0x80FFFF, 0x0000FF, 0xFF80FF, 0xFF0000};
    // The last entry is no upper bound: class 8 is open above, so its lowest count, 201, is used.
    const std::int32_t upperBounds[8] = {2, 5, 10, 20, 50, 100, 200, 201};
    for (int i = 1; i <= 8; ++i) {
        QCOMPARE(LegendColour(i), expected[i - 1]);
        QCOMPARE(CountColour(upperBounds[i - 1]).value(), LegendColour(i));
    }
    QCOMPARE(White, std::uint32_t(0xFFFFFF));
    QCOMPARE(CountColour(0).value(), White);
}

void TestCountColour::legendIndexOutsideTheBoxesThrows_data()
{
    // Legend boxes count from 1, hence 0 is already out of range.
    QTest::addColumn<int>("i");
    QTest::newRow("0 below the first box") << 0;
    QTest::newRow("9 beyond the last box") << 9;
}

void TestCountColour::legendIndexOutsideTheBoxesThrows()
{
    QFETCH(int, i);
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, LegendColour(i));
}

QTEST_GUILESS_MAIN(TestCountColour)
#include "tst_countcolour.moc"
