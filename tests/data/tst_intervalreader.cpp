/*
 * Writes interval files to a temporary folder, reads them back and checks both the values and the
 * failures. A good text has eight readings followed by 32 x 32 counts, items 1 to 1032; failures
 * name the item by that number, with 0 for the file as a whole. The helpers build a good text and
 * vary a part of it, so that a refusal can be put down to that part. Table-driven slots get their
 * rows from the slot of the same name with _data added, and QFETCH picks a row's values by column
 * name. Where the whole-file, amount-only and in-memory readers have to agree, one text goes
 * through several of them.
 */
#include "data/IntervalReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace tropolux;

namespace {

// Counts as they stand in a file, item 9 onwards: count n is n - 1, so any
// count tells where it came from.
QByteArray CountItems(const QByteArray& lineEnd = "\r\n")
{
    QByteArray text;
    // The value row * 32 + column runs from 0 to 1023, and value v is item v + 9: the 8 readings
    // come first, so 1023 is item 1032.
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            // Commas stand only between counts of a row; the line end alone parts the last count
            // of one row from the first of the next.
            if (column > 0)
                text += ',';
            text += QByteArray::number(row * 32 + column);
        }
        text += lineEnd;
    }
    return text;
}

// Items 1 to 8 with their line end, so CountItems() can follow directly. The double quotes delimit
// a text and are dropped on reading; the single quotes belong to the weather codes and stay.
const QByteArray GoodHeader = "\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r\n";

// A file whose item 3, the intensity, is `intensity` and item 8, the
// particle count, is `count`; everything else is good.
QByteArray WithIntensityAndCount(const QByteArray& intensity, const QByteArray& count)
{
    // Both values go in as they are. A comma in either, unless inside double quotes, would add an
    // item and shift those after it.
    return "\"03.07.2009\",\"12:35:00\"," + intensity + ",0.21,61,'RA','+RA'," + count + "\r\n" + CountItems();
}

// A good file padded with items after the counts, which are never read, to
// exactly `bytes` bytes.
QByteArray GoodFileOfSize(qsizetype bytes)
{
    // The trailing "9," ends one surplus item and starts another, which the padding then fills.
    // That item may be far longer than an item is allowed to be, as reading has stopped by then.
    // `bytes` must not be below the length of the text so far; sizeIsBounded compares the
    // resulting size before using it.
    QByteArray text = GoodHeader + CountItems() + "9,";
    text.append(bytes - text.size(), '9');
    return text;
}

// n characters of which each takes `bytesEach` bytes in UTF-8.
QByteArray Characters(int n, int bytesEach = 1)
{
    // Any `bytesEach` other than 1 or 2 gives the three-byte character. The byte lengths hold as
    // long as the compiler keeps these literals in UTF-8.
    const QByteArray one = bytesEach == 1 ? QByteArray("x") : bytesEach == 2 ? QByteArray("ä") : QByteArray("€");
    return one.repeated(n);
}

} // namespace

// Qt Test calls the private slots of one object one after another, so they share the folder.
// Helpers that are not tests therefore stay out of the slots section.
class TestIntervalReader : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and removes the folder with its files when destroyed.
    QTemporaryDir dir_;

    // Puts `text` into the shared folder and returns its path. Unless a name is given, each call
    // overwrites the same file, so a test must finish reading one text before it writes the next.
    QString write(const QByteArray& text, const QString& name = QStringLiteral("Tropolux_200907031235.csv"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // QVERIFY returns from the function without a value and so does not fit one that returns a
        // path; qFatal ends the whole run instead.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write test file");
        // The data may still sit in QFile's buffer here. The destructor flushes and closes the
        // file on return, before the caller gets the path and opens it.
        file.write(text);
        return path;
    }

private slots:
    void readsItemsAndCountsInFileOrder()
    {
        const auto outcome = ReadIntervalFile(write(GoodHeader + CountItems()));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        const IntervalRecord& record = outcome.value->record;
        QCOMPARE(record.date, QStringLiteral("03.07.2009"));
        QCOMPARE(record.time, QStringLiteral("12:35:00"));
        QCOMPARE(record.intensity, 2.5f);
        QCOMPARE(record.amount, 0.21f);
        // QCOMPARE wants both sides of the same type, hence the cast to the field's 16-bit type.
        QCOMPARE(record.weatherCode1, std::int16_t(61));
        QCOMPARE(record.weatherCode2, QStringLiteral("'RA'"));
        QCOMPARE(record.weatherCode3, QStringLiteral("'+RA'"));
        QCOMPARE(record.particleCount, 1234);

        // Rows and columns are numbered from 1, and the file begins with row 32. Value v therefore
        // lands at row 32 - v / 32, column v % 32 + 1: v = 32 gives row 31, column 1, and v = 1023
        // gives row 1, column 32.
        const ClassMatrix& counts = outcome.value->counts;
        QCOMPARE(counts.at(32, 1), 0);     // first count: top row, left
        QCOMPARE(counts.at(32, 32), 31);   // 32nd: top row, right
        QCOMPARE(counts.at(31, 1), 32);    // 33rd: next row down
        QCOMPARE(counts.at(1, 32), 1023);  // last: bottom row, right
        QCOMPARE(counts.cell(1), 31 * 32); // cell 1 is row 1, column 1
    }

    // Each row spells the same readings and counts in another way, so the checks below serve them
    // all. A new row must keep these values.
    void itemSeparators_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray counts = CountItems();
        QTest::newRow("LF line ends") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\n") + CountItems("\n");
        QTest::newRow("CR line ends") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r") + CountItems("\r");
        // Line ends part the readings just as commas do, while the counts still mix both.
        QTest::newRow("one item a line") << QByteArray("03.07.2009\n12:35:00\n2.5\n0.21\n61\n'RA'\n'+RA'\n1234\n") + CountItems("\n");
        QTest::newRow("blanks before items") << QByteArray("  \"03.07.2009\",\t\"12:35:00\",  2.5, 0.21 ,  61,  'RA',  '+RA',   1234\r\n") + counts;
        // The comma and the line end after it count as one separator. Taken as two, they would
        // leave an empty item 9, which is no number.
        QTest::newRow("comma at line end") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234,\r\n") + counts;
        // Empty lines add no items, unlike two commas in a row, which enclose an empty one; see
        // "empty amount" among the bad files.
        QTest::newRow("empty lines between") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r\n\r\n\r\n") + counts;
        // Cuts off the last CR LF, so that item 1032 is ended by the end of the file.
        QTest::newRow("no final line end") << GoodHeader + counts.chopped(2);
        QTest::newRow("unquoted texts") << QByteArray("03.07.2009,12:35:00,2.5,0.21,61,'RA','+RA',1234\r\n") + counts;
        // 25e-1 is 2.5 and +2.1E-1 is 0.21, the same values as in the other rows.
        QTest::newRow("exponent and plus sign") << QByteArray("\"03.07.2009\",\"12:35:00\",25e-1,+2.1E-1,61,'RA','+RA',1234\r\n") + counts;
        // Text after item 1032 does no harm, even where it is no number.
        QTest::newRow("more items after the counts") << GoodHeader + counts + "9,9,9,not read\r\n";
    }

    void itemSeparators()
    {
        QFETCH(QByteArray, text);
        const auto outcome = ReadIntervalFile(write(text));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(outcome.value->record.date, QStringLiteral("03.07.2009"));
        QCOMPARE(outcome.value->record.intensity, 2.5f);
        QCOMPARE(outcome.value->record.amount, 0.21f);
        QCOMPARE(outcome.value->record.weatherCode3, QStringLiteral("'+RA'"));
        QCOMPARE(outcome.value->record.particleCount, 1234);
        // The last count doubles as a check on the number of items: with one item too many before
        // it, 1022 would stand here.
        QCOMPARE(outcome.value->counts.at(1, 32), 1023);
    }

    void quotedTextKeepsCommasAndDropsQuotes()
    {
        // Commas within double quotes are part of the text. What stands between the closing quote
        // and the next comma, here a blank and an x, is dropped. The single quotes in item 6 are
        // ordinary characters and stay.
        const QByteArray text = "\"3. Juli, 2009\" ,\"12:35:00\"x,2.5,0.21,61,\"'R,A'\",'+RA',1234\n" + CountItems();
        const auto outcome = ReadIntervalFile(write(text));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(outcome.value->record.date, QStringLiteral("3. Juli, 2009"));
        QCOMPARE(outcome.value->record.time, QStringLiteral("12:35:00"));
        QCOMPARE(outcome.value->record.weatherCode2, QStringLiteral("'R,A'"));
    }

    void integersRoundHalfToEvenAndFitTheirField_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("expectedCode");
        QTest::addColumn<int>("expectedCount");
        QTest::newRow("16-bit limits") << QByteArray("-32768") << QByteArray("2147483647") << -32768 << 2147483647;
        // 2147483648 does not fit an int, so the lowest int is written as a sum of values that do.
        QTest::newRow("16-bit top, 32-bit bottom") << QByteArray("32767") << QByteArray("-2147483648") << 32767 << int(-2147483647 - 1);
        // A tie goes to the even neighbour: 60.5 down to 60, 1.5 up to 2.
        QTest::newRow("halves to even") << QByteArray("60.5") << QByteArray("1.5") << 60 << 2;
        // The range is checked on the rounded value. 32767.4 lies above the 16-bit maximum but
        // rounds to 32767 and passes; 32767.5 rounds to 32768 and is refused, as a bad file below
        // shows.
        QTest::newRow("top after rounding") << QByteArray("32767.4") << QByteArray("-0.5") << 32767 << 0;
    }

    void integersRoundHalfToEvenAndFitTheirField()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, count);
        QFETCH(int, expectedCode);
        QFETCH(int, expectedCount);
        // Written out in full because WithIntensityAndCount keeps item 5 fixed.
        const QByteArray text = "\"03.07.2009\",\"12:35:00\",2.5,0.21," + code + ",'RA','+RA'," + count + "\n" + CountItems();
        const auto outcome = ReadIntervalFile(write(text));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(int(outcome.value->record.weatherCode1), expectedCode);
        QCOMPARE(outcome.value->record.particleCount, expectedCount);
    }

    // `item` is where reading has to stop and `fault` a piece of the German message that tells the
    // kinds of failure apart.
    void badFilesNameFileItemAndFault_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("fault");
        const QByteArray counts = CountItems();
        QTest::newRow("empty file") << QByteArray() << 1 << "endet";
        // When the text runs out, the first missing item is named: four are there, so it is item
        // 5.
        QTest::newRow("ends within the readings") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21\n") << 5 << "endet";
        // Cutting at the last comma takes away 1023 alone, which leaves 1031 items.
        QTest::newRow("ends before the last count") << GoodHeader + counts.left(counts.lastIndexOf(',')) << 1032 << "endet";
        QTest::newRow("intensity no number") << QByteArray("\"03.07.2009\",\"12:35:00\",abc,0.21,61,'RA','+RA',1234\n") + counts << 3 << "keine Zahl";
        // The quotes keep the comma from separating, so the whole of 2,5 reaches the number check
        // and fails there as item 3.
        QTest::newRow("decimal comma is no number") << QByteArray("\"03.07.2009\",\"12:35:00\",\"2,5\",0.21,61,'RA','+RA',1234\n") + counts << 3 << "keine Zahl";
        QTest::newRow("empty amount") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,,61,'RA','+RA',1234\n") + counts << 4 << "keine Zahl";
        // 1e39 fits a double but not a float, whose largest value is about 3.4e38. The next row
        // goes beyond the double as well, and both get the same message.
        QTest::newRow("float overflow") << QByteArray("\"03.07.2009\",\"12:35:00\",1e39,0.21,61,'RA','+RA',1234\n") + counts << 3 << "zu groß";
        QTest::newRow("double overflow") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,-1e400,61,'RA','+RA',1234\n") + counts << 4 << "zu groß";
        QTest::newRow("16-bit above") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,32768,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("16-bit below") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,-32769,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("16-bit above after rounding") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,32767.5,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("32-bit above") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',2147483648\n") + counts << 8 << "außerhalb";
        QByteArray badCount = counts;
        // Only the last count is followed by a line end in this form, so the replacement touches
        // item 1032 alone.
        badCount.replace(",1023\r\n", ",-2147483649\r\n");
        QTest::newRow("32-bit count below") << GoodHeader + badCount << 1032 << "außerhalb";
        QByteArray wordCount = counts;
        // The pattern occurs just once, at the start of the counts. The altered value 1 is the
        // second count and so item 10.
        wordCount.replace("0,1,2,", "0,x1,2,");
        QTest::newRow("count no number") << GoodHeader + wordCount << 10 << "keine Zahl";
    }

    void badFilesNameFileItemAndFault()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        QFETCH(QString, fault);
        const QString path = write(text);
        const auto outcome = ReadIntervalFile(path);
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.failure.item, item);
        const QString message = outcome.failure.message();
        QVERIFY2(message.contains(path), qPrintable(message));
        // The blank after the number matters: without it, item 1 would also be found in a message
        // about item 10 or 1032.
        QVERIFY2(message.contains(QStringLiteral("Eintrag %1 ").arg(item)), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
    }

    void unopenableFilesAreNamed()
    {
        // One path does not exist, the other is a folder. Both must fail the same way, before any
        // item is read, hence item 0.
        for (const QString& path : {dir_.filePath(QStringLiteral("Tropolux_missing.csv")), dir_.path()}) {
            const auto outcome = ReadIntervalFile(path);
            QVERIFY(!outcome.ok());
            QCOMPARE(outcome.failure.item, 0);
            QVERIFY(outcome.failure.message().contains(path));
            QVERIFY(outcome.failure.message().contains(QStringLiteral("nicht öffnen")));
            QVERIFY(!ReadIntervalAmount(path).ok());
        }
    }

    void amountReadsOnlyTheFirstFourItems()
    {
        // Item 5 onwards is not looked at: a broken rest leaves the amount.
        const auto outcome = ReadIntervalAmount(write("\"03.07.2009\",\"12:35:00\",2.5,0.21,no number"));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(*outcome.value, 0.21f);

        // The text ends after item 3, so the amount itself is the first missing item.
        const auto shortFile = ReadIntervalAmount(write("\"03.07.2009\",\"12:35:00\",2.5"));
        QVERIFY(!shortFile.ok());
        QCOMPARE(shortFile.failure.item, 4);

        const auto badAmount = ReadIntervalAmount(write("\"03.07.2009\",\"12:35:00\",2.5,x"));
        QVERIFY(!badAmount.ok());
        QCOMPARE(badAmount.failure.item, 4);
    }

    // The amount reader must not skip over a bad intensity to reach a good amount, or the two
    // readers would judge the same file differently.
    void amountAndRecordNameTheSameFault_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("quoted");
        // The intensity is no number, the amount is: both readers stop at item 3.
        QTest::newRow("item 3") << QByteArray("\"03.07.2009\",\"12:35:00\",a,0.21,") + CountItems() << 3 << "„a“";
        // The offending text appears in the message between German quotation marks, which is what
        // the last column looks for.
        QTest::newRow("item 4") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,valid,") + CountItems() << 4
                                << "„valid“";
    }
    void amountAndRecordNameTheSameFault()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        QFETCH(QString, quoted);
        const QString path = write(text);
        const auto amount = ReadIntervalAmount(path);
        const auto record = ReadIntervalFile(path);
        QVERIFY(!amount.ok() && !record.ok());
        QCOMPARE(amount.failure.item, item);
        QCOMPARE(record.failure.item, item);
        // Comparing the whole messages covers path, item, fault and quoted text at once.
        QCOMPARE(amount.failure.message(), record.failure.message());
        QVERIFY2(record.failure.message().contains(quoted), qPrintable(record.failure.message()));
    }

    void numberForms_data()
    {
        // A number is an optional sign, digits with at most one point and an
        // optional exponent; blanks around it do not count.
        QTest::addColumn<QByteArray>("intensity");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<float>("expectedIntensity");
        QTest::addColumn<int>("expectedCount");
        QTest::newRow("point without fraction") << QByteArray("5.") << QByteArray("7") << 5.0f << 7;
        QTest::newRow("fraction without integer") << QByteArray(".5") << QByteArray("+7") << 0.5f << 7;
        QTest::newRow("capital exponent") << QByteArray("1E5") << QByteArray("1E5") << 1e5f << 100000;
        QTest::newRow("signed exponents") << QByteArray("25E-1") << QByteArray("2.5e+1") << 2.5f << 25;
        // Blanks inside the quotes belong to the item's text, yet they are ignored when it is read
        // as a number.
        QTest::newRow("blanks after, quoted blanks before") << QByteArray("2.5  ") << QByteArray("\" 12 \"") << 2.5f << 12;
        QTest::newRow("quoted plain count") << QByteArray("\"2.5\"") << QByteArray("\"-12\"") << 2.5f << -12;
        QTest::newRow("leading zeros") << QByteArray("007.50") << QByteArray("-0007") << 7.5f << -7;
        // Too small is not an error, whereas too large is: 1e-400 is below what a double can hold
        // and becomes 0.
        QTest::newRow("underflow is 0") << QByteArray("1e-400") << QByteArray("1e-400") << 0.0f << 0;
        // Here the exponent itself is too long for a 64-bit integer, so the result must not depend
        // on storing it in one.
        QTest::newRow("negative underflow is 0") << QByteArray("-1e-99999999999999999999") << QByteArray("-1e-400") << 0.0f << 0;
        // 1e-46 is less than half the smallest float, about 1.4e-45, and so rounds to 0. The count
        // 0.4 rounds to 0 in the ordinary way.
        QTest::newRow("float underflow, double not") << QByteArray("1e-46") << QByteArray("4e-1") << 0.0f << 0;
        QTest::newRow("smallest float") << QByteArray("1.4e-45") << QByteArray("0") << std::numeric_limits<float>::denorm_min() << 0;
        // 3.4028235e+38 lies slightly above the largest float but nearer to it than to the next
        // step, so it rounds down to it. A limit compared before rounding would refuse it.
        QTest::newRow("largest float, shortest text") << QByteArray("3.4028235e+38") << QByteArray("2147483647") << std::numeric_limits<float>::max() << 2147483647;
        QTest::newRow("largest float, all digits") << QByteArray("340282346638528859811704183484516925440") << QByteArray("1") << std::numeric_limits<float>::max() << 1;
        QTest::newRow("integer halves to even") << QByteArray("0") << QByteArray("24.5") << 0.0f << 24;
        // Just past the half is no longer a tie: 24.5 goes to 24, but 24.5000001 to 25.
        QTest::newRow("integer rounds up past half") << QByteArray("0") << QByteArray("24.5000001") << 0.0f << 25;
        QTest::newRow("integer with exponent") << QByteArray("0") << QByteArray("2.1474836e9") << 0.0f << 2147483600;
        // Leading zeros do not count towards the size, so a long item can still be a small number.
        // "19 digits" below is the counterpart, with as many digits and a value beyond 32 bits.
        QTest::newRow("19 digits of zeros") << QByteArray("0") << QByteArray("0000000000000000042") << 0.0f << 42;
    }

    void numberForms()
    {
        QFETCH(QByteArray, intensity);
        QFETCH(QByteArray, count);
        QFETCH(float, expectedIntensity);
        QFETCH(int, expectedCount);
        const auto outcome = ReadIntervalFile(write(WithIntensityAndCount(intensity, count)));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(outcome.value->record.intensity, expectedIntensity);
        QCOMPARE(outcome.value->record.particleCount, expectedCount);
    }

    // Holds malformed numbers as well as well-formed ones too large for their field; `fault` tells
    // them apart.
    void noNumbers_data()
    {
        QTest::addColumn<QByteArray>("intensity");
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("fault");
        // Reading stops at the first bad item, so item 3 has to be good wherever item 8 is under
        // test.
        const QByteArray good = "2.5";
        QTest::newRow("two signs") << QByteArray("+-2.5") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("two signs, other order") << QByteArray("-+2.5") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("two signs in a count") << good << QByteArray("+-5") << 8 << "keine Zahl";
        QTest::newRow("sign alone") << QByteArray("-") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("point alone") << QByteArray(".") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("two points") << QByteArray("1.2.3") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("exponent without digits") << QByteArray("1e") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("exponent sign without digits") << QByteArray("1e+") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("exponent without mantissa") << QByteArray("e5") << QByteArray("1") << 3 << "keine Zahl";
        // Common library conversions such as strtod accept inf, nan and hexadecimal; these rows
        // require that the reader does not.
        QTest::newRow("infinity written out") << QByteArray("inf") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("NaN written out") << QByteArray("nan") << QByteArray("1") << 3 << "keine Zahl";
        QTest::newRow("hexadecimal") << good << QByteArray("0x10") << 8 << "keine Zahl";
        QTest::newRow("blank inside") << good << QByteArray("1 2") << 8 << "keine Zahl";
        QTest::newRow("digits then letters") << good << QByteArray("12ab") << 8 << "keine Zahl";
        QTest::newRow("float overflow by exponent") << QByteArray("3.5e38") << QByteArray("1") << 3 << "zu groß";
        // The counterpart of the largest float in numberForms: 3.4028236e38 is past the midpoint
        // to the next step, so it no longer rounds back to the maximum.
        QTest::newRow("just above the largest float") << QByteArray("3.4028236e38") << QByteArray("1") << 3 << "zu groß";
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << QByteArray("1") << 3 << "zu groß";
        // For an integer field even a value too large for a double is reported as out of range,
        // not with the "zu groß" of the float fields.
        QTest::newRow("integer overflow by exponent") << good << QByteArray("1e400") << 8 << "außerhalb";
        // The tie lies between 2147483647 and 2147483648; the even one is the latter, one more
        // than an int holds.
        QTest::newRow("integer half rounds out of range") << good << QByteArray("2147483647.5") << 8 << "außerhalb";
        QTest::newRow("19 digits") << good << QByteArray("1000000000000000000") << 8 << "außerhalb";
        QTest::newRow("30 digits") << good << QByteArray("-123456789012345678901234567890") << 8 << "außerhalb";
    }

    void noNumbers()
    {
        QFETCH(QByteArray, intensity);
        QFETCH(QByteArray, count);
        QFETCH(int, item);
        QFETCH(QString, fault);
        const QString path = write(WithIntensityAndCount(intensity, count));
        const auto outcome = ReadIntervalFile(path);
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.failure.item, item);
        const QString message = outcome.failure.message();
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Eintrag %1 ").arg(item)), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
    }

    void sizeIsBounded_data()
    {
        QTest::addColumn<qsizetype>("bytes");
        QTest::addColumn<bool>("read");
        // The limit is inclusive: 1024 * 1024 bytes are still read, one more is not.
        QTest::newRow("1 MB exactly") << qsizetype(1048576) << true;
        QTest::newRow("one byte more") << qsizetype(1048577) << false;
        QTest::newRow("3 MB") << qsizetype(3 * 1048576) << false;
    }

    void sizeIsBounded()
    {
        QFETCH(qsizetype, bytes);
        QFETCH(bool, read);
        // The text is good at any size, which leaves its length as the one reason for refusal.
        const QByteArray text = GoodFileOfSize(bytes);
        QCOMPARE(text.size(), bytes);
        const QString path = write(text);
        const auto reading = ReadIntervalFile(path);
        const auto amount = ReadIntervalAmount(path);
        // The limit also holds for text that is already in memory, not just for files.
        const auto parsed = ParseIntervalFile(path, std::string_view(text.constData(), text.size()));
        QCOMPARE(reading.ok(), read);
        QCOMPARE(amount.ok(), read);
        QCOMPARE(parsed.ok(), read);
        if (read) {
            QCOMPARE(reading.value->counts.at(1, 32), 1023);
            QCOMPARE(*amount.value, 0.21f);
            return;
        }
        // All three failures must look alike. Item 0 says that the file as a whole is refused, and
        // the message gives the actual size in bytes.
        for (const ReadFailure& failure : {reading.failure, amount.failure, parsed.failure}) {
            QCOMPARE(failure.kind, ReadFailure::Kind::TooLarge);
            QCOMPARE(failure.item, 0);
            const QString message = failure.message();
            QVERIFY2(message.contains(path), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("ist zu groß (%1 Bytes; höchstens 1 MB)").arg(bytes)),
                     qPrintable(message));
        }
    }

    void itemLengthIsBounded_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item"); // 0: read as a whole
        // Starts with the comma after item 1, so the rows that use it supply the date alone.
        const QByteArray rest = ",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\n" + CountItems();
        // The enclosing quotes are not counted: 258 characters stand in the file and 256 in the
        // item.
        QTest::newRow("256 characters") << "\"" + Characters(256) + "\"" + rest << 0;
        QTest::newRow("257 characters") << "\"" + Characters(257) + "\"" + rest << 1;
        QTest::newRow("257 unquoted") << Characters(257) + rest << 1;
        // The limit counts characters, not bytes. 256 umlauts take 512 bytes and pass, as do 256
        // three-byte characters with 768.
        QTest::newRow("256 umlauts, 512 bytes") << "\"" + Characters(256, 2) + "\"" + rest << 0;
        QTest::newRow("257 umlauts") << "\"" + Characters(257, 2) + "\"" + rest << 1;
        QTest::newRow("256 three-byte characters") << "\"" + Characters(256, 3) + "\"" + rest << 0;
        // Blanks after a number do count towards its length: 3 + 254 = 257.
        QTest::newRow("number padded to 257") << "\"03.07.2009\",\"12:35:00\",2.5" + QByteArray(254, ' ') + ",0.21,61,'RA','+RA',1234\n" + CountItems() << 3;
        // mid(2) drops the first count and its comma, and the padded number takes its place as
        // item 9: 255 zeros and a 1 make 256 characters.
        QTest::newRow("count padded to 256") << GoodHeader + QByteArray(255, '0') + "1," + CountItems().mid(2) << 0;
        QTest::newRow("count of 257 digits") << GoodHeader + QByteArray(256, '0') + "1," + CountItems().mid(2) << 9;
        // Reading stops at the long item: what follows is never looked at.
        QTest::newRow("long text before a bad count") << "\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'" + Characters(300) + "','+RA',x\n" << 6;
    }

    void itemLengthIsBounded()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        const QString path = write(text);
        const auto outcome = ReadIntervalFile(path);
        if (item == 0) {
            QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
            return;
        }
        QVERIFY(!outcome.ok());
        QCOMPARE(outcome.failure.item, item);
        const QString message = outcome.failure.message();
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Eintrag %1 ").arg(item)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("länger als 256 Zeichen")), qPrintable(message));
        // The amount reader looks at items 1 to 4, so it fails for a long item 1 or 3 and is
        // untouched by a long item 6 or 9.
        QCOMPARE(ReadIntervalAmount(path).ok(), item > 4);
    }

    void byteOrderMarkAtTheStartIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("weatherCode2");
        const QByteArray bom = "\xEF\xBB\xBF";
        // With the mark left in place, the opening quote would not be the first character of the
        // item and the quotes would stay in the date.
        QTest::newRow("quoted date") << bom + GoodHeader + CountItems() << "03.07.2009" << "'RA'";
        QTest::newRow("unquoted date") << bom + "03.07.2009,12:35:00,2.5,0.21,61,'RA','+RA',1234\n" + CountItems() << "03.07.2009" << "'RA'";
        QTest::newRow("blanks after the mark") << bom + "  " + GoodHeader + CountItems() << "03.07.2009" << "'RA'";
        // The expected text also goes through fromUtf8, so both sides hold what Qt makes of these
        // bytes.
        QTest::newRow("mark elsewhere is text") << "\"03.07.2009\",\"12:35:00\",2.5,0.21,61," + bom + "'RA','+RA',1234\n" + CountItems()
                                                << "03.07.2009" << QString::fromUtf8(bom + "'RA'");
        // One mark is skipped, not two. The second begins the item as text, so the quotes after it
        // no longer delimit and are kept.
        QTest::newRow("second mark is text") << bom + bom + GoodHeader + CountItems() << QString::fromUtf8(bom + "\"03.07.2009\"") << "'RA'";
    }

    void byteOrderMarkAtTheStartIsSkipped()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, date);
        QFETCH(QString, weatherCode2);
        const QString path = write(text);
        const auto outcome = ReadIntervalFile(path);
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(outcome.value->record.date, date);
        QCOMPARE(outcome.value->record.weatherCode2, weatherCode2);
        QCOMPARE(outcome.value->record.particleCount, 1234);
        const auto amount = ReadIntervalAmount(path);
        QVERIFY2(amount.ok(), qPrintable(amount.failure.message()));
        QCOMPARE(*amount.value, 0.21f);
    }

    void parsingTextInMemoryReadsAsTheFile()
    {
        const QByteArray text = GoodHeader + CountItems();
        const QString path = write(text);
        // The view does not own its characters; `text` has to outlive it and stay unchanged while
        // it is in use.
        const std::string_view contents(text.constData(), text.size());
        const auto fromFile = ReadIntervalFile(path);
        // The first argument names the source and need not be a path; it turns up in the failure
        // message, as the end of this test shows.
        const auto fromMemory = ParseIntervalFile(QStringLiteral("im Speicher"), contents);
        QVERIFY(fromFile.ok() && fromMemory.ok());
        QCOMPARE(fromMemory.value->record, fromFile.value->record);
        QVERIFY(fromMemory.value->counts == fromFile.value->counts);
        QCOMPARE(*ParseIntervalAmount(QStringLiteral("im Speicher"), contents).value, 0.21f);

        // The first 20 characters end inside the quoted time, so the text breaks off within item
        // 2.
        const auto broken = ParseIntervalFile(QStringLiteral("im Speicher"), contents.substr(0, 20));
        QVERIFY(!broken.ok());
        QVERIFY(broken.failure.message().contains(QStringLiteral("„im Speicher“")));
    }

    // The line ends add no items, and the whole text, roughly 104 kB, stays well below the size
    // limit.
    void fileLargerThanOneReadIsReadWhole()
    {
        // Blank lines push the counts beyond the first 64 kB read.
        const QByteArray text = GoodHeader + QByteArray(100000, '\n') + CountItems();
        const auto outcome = ReadIntervalFile(write(text));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(outcome.value->counts.at(1, 32), 1023);
    }

    void namedPipeIsRefusedWithoutWaiting()
    {
        // Opening a pipe for reading waits for a writer unless told not to.
        const QString path = dir_.filePath(QStringLiteral("Tropolux_200907031240.csv"));
        // The owner may read the pipe, so the refusal cannot come from missing permission. Its
        // name differs from the default in write() because mkfifo fails if the path exists.
        // Nothing here ever opens the writing end, so a reader that waited would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The outcomes are temporaries, but the list copies their failures and lives until the
        // loop ends.
        for (const ReadFailure& failure : {ReadIntervalFile(path).failure, ReadIntervalAmount(path).failure}) {
            QCOMPARE(failure.kind, ReadFailure::Kind::Unopenable);
            QVERIFY2(failure.message().contains(path), qPrintable(failure.message()));
            QVERIFY2(failure.message().contains(QStringLiteral("keine gewöhnliche Datei")), qPrintable(failure.message()));
        }
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc file included after it
// holds the meta-object code for the class, which must be complete by then.
QTEST_GUILESS_MAIN(TestIntervalReader)
#include "tst_intervalreader.moc"
