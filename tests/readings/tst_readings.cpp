/*
 * Table-driven Qt tests for the weather code lookup, the texts and picture number of the readings
 * panel, and the date label of the picker. A slot ending in _data fills a table, and the slot of
 * the same name then runs once for each row and fetches the columns by name. Records start from
 * one typical interval with single fields changed, so a row shows only what matters to it. Panel
 * label rows are entered twice, under "." and ",", to show which labels follow the regional
 * decimal separator and which must not.
 */
#include "readings/ReadingsPanel.h"
#include "readings/WeatherCode.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace tropolux;

// Lets a test table column carry the record by value. It has to stand outside any namespace and
// ahead of the first addColumn<IntervalRecord>.
Q_DECLARE_METATYPE(tropolux::IntervalRecord)

namespace {

// An interval as the sensor writes one on a day of light rain.
IntervalRecord Typical()
{
    IntervalRecord record;
    record.date = QStringLiteral("03.07.2009");
    record.time = QStringLiteral("12:35:00");
    record.intensity = 2.5f;
    record.amount = 0.21f;
    record.weatherCode1 = 61;
    // The quotes are part of the text, as the panel labels are expected to drop the first and last
    // character: 'RA' shows as RA.
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'+RA'");
    record.particleCount = 1234;
    return record;
}

// Applies the change to a fresh typical record, so no row can affect another. The callable must
// take its argument by reference; one taking a copy would compile and leave the record unchanged.
template <class Change>
IntervalRecord Changed(Change change)
{
    IntervalRecord record = Typical();
    change(record);
    return record;
}

// Only the decimal separator varies in these tests; the time separator stays ":".
RegionalSeparators Separators(const QString& decimal)
{
    return {decimal, QStringLiteral(":")};
}

// A label whose "." is the regional decimal separator: run with "." and ",".
void AddNumberLabelRow(const char* name, const IntervalRecord& record, int label, const QString& expected)
{
    // Replaces every "." in the text, so this suits only labels whose sole dot is the decimal one:
    // "1.500 mm/h" becomes "1,500 mm/h", but a date would become "03,07,2009". Asterisk rows have
    // no dot and stay the same.
    QString withComma = expected;
    withComma.replace(u'.', u',');
    // The values must follow the order and types of the columns in panelLabel_data: decimal,
    // record, label, expected. The suffix keeps the two row names apart.
    QTest::addRow("%s [.]", name) << QStringLiteral(".") << record << label << expected;
    QTest::addRow("%s [,]", name) << QStringLiteral(",") << record << label << withComma;
}

// A label that the decimal separator does not touch, run under both.
void AddPlainLabelRow(const char* name, const IntervalRecord& record, int label, const QString& expected)
{
    QTest::addRow("%s [.]", name) << QStringLiteral(".") << record << label << expected;
    QTest::addRow("%s [,]", name) << QStringLiteral(",") << record << label << expected;
}

} // namespace

// Has no fields, so the slots share no state and each test can be run alone by name.
class TestReadings : public QObject {
    Q_OBJECT

private slots:
    void weatherCode_data()
    {
        // Column names and types must match the QFETCH lines in weatherCode. The intensity stays a
        // float throughout, so that the neighbours of a limit arrive unrounded.
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("intensity");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("picture");

        // Takes the description as UTF-8 because of the umlauts and the sharp s.
        auto row = [](const char* name, int code, float intensity, const char* description, int picture) {
            QTest::newRow(name) << code << intensity << QString::fromUtf8(description) << picture;
        };
        row("51", 51, 1.0f, "Leichter Niesel", 1);
        row("52", 52, 1.0f, "Mäßiger Niesel", 1);
        row("53", 53, 1.0f, "Starker Niesel", 1);
        row("57", 57, 1.0f, "Leichter Nieselregen", 1);
        row("58 at 0", 58, 0.0f, "Mäßiger Nieselregen", 1);
        row("58 at 0.49", 58, 0.49f, "Mäßiger Nieselregen", 1);
        // The largest float below 0.5. Together with the next row it pins the limit exactly and
        // puts 0.5 itself in the upper band; 0.49 alone would also pass with a limit of 0.495.
        row("58 just below 0.5", 58, std::nextafter(0.5f, 0.0f), "Mäßiger Nieselregen", 1);
        row("58 at 0.5", 58, 0.5f, "Starker Nieselregen", 1);
        row("58 at 0.51", 58, 0.51f, "Starker Nieselregen", 1);
        // Codes without bands must ignore the intensity: 0 and 100 give the same text here, and so
        // does code 62 below.
        row("61 at 0", 61, 0.0f, "Leichter Regen", 1);
        row("61 at 100", 61, 100.0f, "Leichter Regen", 1);
        row("62", 62, 0.1f, "Mäßiger Regen", 2);
        row("62 at 100", 62, 100.0f, "Mäßiger Regen", 2);
        row("63", 63, 10.0f, "Starker Regen", 2);
        row("67", 67, 1.0f, "Leichter Regen/Niesel mit Schnee", 3);
        row("68", 68, 1.0f, "Mäßiger Regen/Niesel mit Schnee", 3);
        row("71", 71, 1.0f, "Leichter Schnee", 4);
        row("72", 72, 1.0f, "Mäßiger Schnee", 4);
        row("73", 73, 1.0f, "Starker Schnee", 4);
        // Code 77 has two limits that close on opposite sides: 0.5 still belongs to the lower
        // band, while 4.0 already belongs to the upper one. Code 58 treats its 0.5 the other way
        // round, so the comparisons can't be made uniform.
        row("77 at 0", 77, 0.0f, "Leichter Schneegriesel", 4);
        row("77 at 0.5", 77, 0.5f, "Leichter Schneegriesel", 4);
        row("77 just above 0.5", 77, std::nextafter(0.5f, 1.0f), "Mäßiger Schneegriesel", 4);
        row("77 at 0.51", 77, 0.51f, "Mäßiger Schneegriesel", 4);
        row("77 at 3.99", 77, 3.99f, "Mäßiger Schneegriesel", 4);
        row("77 just below 4.0", 77, std::nextafter(4.0f, 0.0f), "Mäßiger Schneegriesel", 4);
        row("77 at 4.0", 77, 4.0f, "Starker Schneegriesel", 4);
        row("77 at 4.01", 77, 4.01f, "Starker Schneegriesel", 4);
        row("87", 87, 1.0f, "Leichter Graupel", 5);
        row("88", 88, 1.0f, "Mäßiger Graupel", 5);
        row("89 at 7.49", 89, 7.49f, "Leichter Hagel", 5);
        row("89 just below 7.5", 89, std::nextafter(7.5f, 0.0f), "Leichter Hagel", 5);
        row("89 at 7.5", 89, 7.5f, "Mäßiger Hagel", 5);
        row("89 at 7.51", 89, 7.51f, "Mäßiger Hagel", 5);
        // A NaN fails every comparison and lands in the last band.
        row("58 at NaN", 58, std::numeric_limits<float>::quiet_NaN(), "Starker Nieselregen", 1);
        row("77 at NaN", 77, std::numeric_limits<float>::quiet_NaN(), "Starker Schneegriesel", 4);
        // Unknown codes give an empty description and picture 0. 50, 54, 64 and 90 sit right
        // beside known codes, and the last two rows are the ends of the 16-bit range.
        row("unknown 0", 0, 1.0f, "", 0);
        row("unknown 50", 50, 1.0f, "", 0);
        row("unknown 54", 54, 1.0f, "", 0);
        row("unknown 64", 64, 1.0f, "", 0);
        row("unknown 90", 90, 1.0f, "", 0);
        row("unknown -1", -1, 1.0f, "", 0);
        row("unknown 32767", 32767, 1.0f, "", 0);
        row("unknown -32768", -32768, 1.0f, "", 0);
    }
    void weatherCode()
    {
        QFETCH(int, code);
        QFETCH(float, intensity);
        QFETCH(QString, description);
        QFETCH(int, picture);
        // The table holds plain ints, so a new row must stay within -32768 to 32767; beyond that
        // the cast would test a different code.
        const WeatherCodeEntry entry = WeatherCodeText(static_cast<std::int16_t>(code), intensity);
        QCOMPARE(entry.description, description);
        QCOMPARE(entry.picture, picture);
    }

    // The label column is the index into the panel's labels: 0 date, 1 time, 2 intensity, 3
    // amount, 4 to 6 the three weather codes, 7 particle count.
    void panelLabel_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<IntervalRecord>("record");
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("expected");

        AddPlainLabelRow("date as read", Typical(), 0, QStringLiteral("03.07.2009"));
        AddPlainLabelRow("date text kept with its blanks",
                         Changed([](IntervalRecord& r) { r.date = QStringLiteral(" 3.7.09 "); }), 0,
                         QStringLiteral(" 3.7.09 "));
        // The label keeps at most the first five characters of the time, so "12:35:00" loses its
        // seconds, and a shorter text stays whole.
        AddPlainLabelRow("time 12:35:00", Typical(), 1, QStringLiteral("12:35 MEZ"));
        AddPlainLabelRow("time 9:05 shorter than five",
                         Changed([](IntervalRecord& r) { r.time = QStringLiteral("9:05"); }), 1,
                         QStringLiteral("9:05 MEZ"));
        AddPlainLabelRow("time 12:35 exactly five",
                         Changed([](IntervalRecord& r) { r.time = QStringLiteral("12:35"); }), 1,
                         QStringLiteral("12:35 MEZ"));
        AddPlainLabelRow("time empty", Changed([](IntervalRecord& r) { r.time.clear(); }), 1,
                         QStringLiteral(" MEZ"));

        AddNumberLabelRow("intensity 1.5", Changed([](IntervalRecord& r) { r.intensity = 1.5f; }), 2,
                          QStringLiteral("1.500 mm/h"));
        AddNumberLabelRow("intensity 0", Changed([](IntervalRecord& r) { r.intensity = 0.0f; }), 2,
                          QStringLiteral("0.000 mm/h"));
        AddNumberLabelRow("intensity 0.0005 rounds up", Changed([](IntervalRecord& r) { r.intensity = 0.0005f; }), 2,
                          QStringLiteral("0.001 mm/h"));
        // Four digits, the separator and three decimals make exactly eight characters, the widest
        // number that still shows. 12345.600 in the next row would need nine and turns into eight
        // asterisks.
        AddNumberLabelRow("intensity 1234.567 fills eight", Changed([](IntervalRecord& r) { r.intensity = 1234.567f; }),
                          2, QStringLiteral("1234.567 mm/h"));
        AddNumberLabelRow("intensity 12345.6 too wide", Changed([](IntervalRecord& r) { r.intensity = 12345.6f; }), 2,
                          QStringLiteral("******** mm/h"));
        // 0.125 is exact in binary, a true tie: rounding half to even would give 0.12, so ties
        // must round up here.
        AddNumberLabelRow("amount 0.125 rounds up", Changed([](IntervalRecord& r) { r.amount = 0.125f; }), 3,
                          QStringLiteral("0.13 mm"));
        // The nearest float is about 1.004999995, which would round to 1.00. Expecting 1.01 means
        // rounding works on the short decimal form "1.005", not on the binary value.
        AddNumberLabelRow("amount 1.005 on its decimal digits", Changed([](IntervalRecord& r) { r.amount = 1.005f; }),
                          3, QStringLiteral("1.01 mm"));
        AddNumberLabelRow("amount 0.21", Typical(), 3, QStringLiteral("0.21 mm"));
        AddNumberLabelRow("amount 12345.67 fills eight", Changed([](IntervalRecord& r) { r.amount = 12345.67f; }), 3,
                          QStringLiteral("12345.67 mm"));
        AddNumberLabelRow("amount 123456.8 too wide", Changed([](IntervalRecord& r) { r.amount = 123456.8f; }), 3,
                          QStringLiteral("******** mm"));

        AddPlainLabelRow("code 61", Typical(), 4, QStringLiteral("  Leichter Regen (61)"));
        AddPlainLabelRow("code 77 split by item 3",
                         Changed([](IntervalRecord& r) {
                             r.weatherCode1 = 77;
                             // Shows that the panel passes the record's intensity on to the code
                             // lookup: with the typical 2.5 the text would be "Mäßiger
                             // Schneegriesel".
                             r.intensity = 0.5f;
                         }),
                         4, QStringLiteral("  Leichter Schneegriesel (77)"));
        AddPlainLabelRow("code 89 split by item 3",
                         Changed([](IntervalRecord& r) {
                             r.weatherCode1 = 89;
                             // Sits on the limit; the typical 2.5 would give "Leichter Hagel".
                             r.intensity = 7.5f;
                         }),
                         4, QStringLiteral("  Mäßiger Hagel (89)"));
        // The three blanks are the two leading ones plus the one before the bracket, with the
        // empty description between them.
        AddPlainLabelRow("unknown code 0", Changed([](IntervalRecord& r) { r.weatherCode1 = 0; }), 4,
                         QStringLiteral("   (0)"));
        AddPlainLabelRow("unknown code 54", Changed([](IntervalRecord& r) { r.weatherCode1 = 54; }), 4,
                         QStringLiteral("   (54)"));
        AddPlainLabelRow("unknown code 90", Changed([](IntervalRecord& r) { r.weatherCode1 = 90; }), 4,
                         QStringLiteral("   (90)"));
        AddPlainLabelRow("unknown code -1", Changed([](IntervalRecord& r) { r.weatherCode1 = -1; }), 4,
                         QStringLiteral("   (-1)"));

        AddPlainLabelRow("code 2 'RA'", Typical(), 5, QStringLiteral("  RA"));
        AddPlainLabelRow("code 2 of two characters",
                         Changed([](IntervalRecord& r) { r.weatherCode2 = QStringLiteral("''"); }), 5,
                         QStringLiteral("  "));
        // Dropping two characters from a text of one, or of none as in the next row, must leave an
        // empty text.
        AddPlainLabelRow("code 2 of one character",
                         Changed([](IntervalRecord& r) { r.weatherCode2 = QStringLiteral("'"); }), 5,
                         QStringLiteral("  "));
        AddPlainLabelRow("code 2 empty", Changed([](IntervalRecord& r) { r.weatherCode2.clear(); }), 5,
                         QStringLiteral("  "));
        AddPlainLabelRow("code 2 of three characters",
                         Changed([](IntervalRecord& r) { r.weatherCode2 = QStringLiteral("\"R\""); }), 5,
                         QStringLiteral("  R"));
        AddPlainLabelRow("code 3 '+RA'", Typical(), 6, QStringLiteral("  +RA"));
        // The first and last characters go by position, whether or not they are quotes, so nothing
        // of "xy" remains.
        AddPlainLabelRow("code 3 of two characters",
                         Changed([](IntervalRecord& r) { r.weatherCode3 = QStringLiteral("xy"); }), 6,
                         QStringLiteral("  "));
        AddPlainLabelRow("code 3 of one character",
                         Changed([](IntervalRecord& r) { r.weatherCode3 = QStringLiteral("x"); }), 6,
                         QStringLiteral("  "));

        AddPlainLabelRow("count 0", Changed([](IntervalRecord& r) { r.particleCount = 0; }), 7,
                         QStringLiteral("0"));
        AddPlainLabelRow("count 1234", Typical(), 7, QStringLiteral("1234"));
        AddPlainLabelRow("count -5", Changed([](IntervalRecord& r) { r.particleCount = -5; }), 7,
                         QStringLiteral("-5"));
        // Neither a "." nor a "," may appear as a thousands separator.
        AddPlainLabelRow("count 1234567 no grouping",
                         Changed([](IntervalRecord& r) { r.particleCount = 1234567; }), 7,
                         QStringLiteral("1234567"));
    }
    void panelLabel()
    {
        QFETCH(QString, decimal);
        QFETCH(IntervalRecord, record);
        QFETCH(int, label);
        QFETCH(QString, expected);
        const ReadingsPanelTexts texts = ReadingsPanelTextsOf(record, Separators(decimal));
        QCOMPARE(texts.labels.at(static_cast<std::size_t>(label)), expected);
    }

    // One row for each picture from 1 to 5, and two unknown codes for 0. The intensity stays at
    // 2.5, since the picture of a code does not change between its bands.
    void panelPicture_data()
    {
        QTest::addColumn<IntervalRecord>("record");
        QTest::addColumn<int>("picture");
        QTest::newRow("61 drizzle picture") << Typical() << 1;
        QTest::newRow("62 rain picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = 62; }) << 2;
        QTest::newRow("68 mixed picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = 68; }) << 3;
        QTest::newRow("77 snow picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = 77; }) << 4;
        QTest::newRow("89 hail picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = 89; }) << 5;
        QTest::newRow("0 no picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = 0; }) << 0;
        QTest::newRow("-1 no picture") << Changed([](IntervalRecord& r) { r.weatherCode1 = -1; }) << 0;
    }
    void panelPicture()
    {
        QFETCH(IntervalRecord, record);
        QFETCH(int, picture);
        QCOMPARE(ReadingsPanelTextsOf(record, Separators(QStringLiteral("."))).picture, picture);
    }

    // All eight labels in index order, under German settings.
    void panelWholeRecordGerman()
    {
        // The date stays the typical one. An intensity of 0.49 lies below the 0.5 limit of code
        // 58, hence "Mäßiger" and not "Starker" in the expected text.
        const IntervalRecord record = Changed([](IntervalRecord& r) {
            r.time = QStringLiteral("23:55:00");
            r.intensity = 0.49f;
            r.amount = 0.04f;
            r.weatherCode1 = 58;
            r.weatherCode2 = QStringLiteral("'DZ'");
            r.weatherCode3 = QStringLiteral("'-DZ'");
            r.particleCount = 87;
        });
        ReadingsPanelTexts expected;
        expected.labels = {QStringLiteral("03.07.2009"),
                           QStringLiteral("23:55 MEZ"),
                           QStringLiteral("0,490 mm/h"),
                           QStringLiteral("0,04 mm"),
                           QStringLiteral("  Mäßiger Nieselregen (58)"),
                           QStringLiteral("  DZ"),
                           QStringLiteral("  -DZ"),
                           QStringLiteral("87")};
        expected.picture = 1;
        const ReadingsPanelTexts texts = ReadingsPanelTextsOf(record, Separators(QStringLiteral(",")));
        // Compares label by label, so that a failure shows the two differing texts. QCOMPARE
        // leaves the function at the first mismatch, and later labels then go unchecked.
        for (std::size_t i = 0; i < texts.labels.size(); ++i)
            QCOMPARE(texts.labels.at(i), expected.labels.at(i));
        QCOMPARE(texts.picture, expected.picture);
    }

    void datePickLabel_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3 July 2009") << QDate(2009, 7, 3) << QStringLiteral("03.07.2009");
        QTest::newRow("31 December 1999") << QDate(1999, 12, 31) << QStringLiteral("31.12.1999");
        QTest::newRow("29 February 2000") << QDate(2000, 2, 29) << QStringLiteral("29.02.2000");
        // The year is padded to four digits, as day and month are to two.
        QTest::newRow("year 999 four digits") << QDate(999, 1, 5) << QStringLiteral("05.01.0999");
        // An invalid date gives an empty text. The comparison does not tell a null QString from an
        // empty one.
        QTest::newRow("invalid") << QDate() << QString();
    }
    void datePickLabel()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(DatePickLabelText(date), expected);
    }
};

// Runs without a GUI application, so no display is needed: the tests compare only texts and
// picture numbers. The moc include below is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_GUILESS_MAIN(TestReadings)
#include "tst_readings.moc"
