#include "data/IntervalReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tropolux;

namespace {

// Counts as they stand in a file, item 9 onwards: count n is n - 1, so any
// count tells where it came from.
QByteArray CountItems(const QByteArray& lineEnd = "\r\n")
{
    QByteArray text;
    for (int row = 0; row < 32; ++row) {
        for (int column = 0; column < 32; ++column) {
            if (column > 0)
                text += ',';
            text += QByteArray::number(row * 32 + column);
        }
        text += lineEnd;
    }
    return text;
}

const QByteArray GoodHeader = "\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r\n";

} // namespace

class TestIntervalReader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString write(const QByteArray& text, const QString& name = QStringLiteral("Tropolux_200907031235.csv"))
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write test file");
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
        QCOMPARE(record.weatherCode1, std::int16_t(61));
        QCOMPARE(record.weatherCode2, QStringLiteral("'RA'"));
        QCOMPARE(record.weatherCode3, QStringLiteral("'+RA'"));
        QCOMPARE(record.particleCount, 1234);

        const ClassMatrix& counts = outcome.value->counts;
        QCOMPARE(counts.at(32, 1), 0);     // first count: top row, left
        QCOMPARE(counts.at(32, 32), 31);   // 32nd: top row, right
        QCOMPARE(counts.at(31, 1), 32);    // 33rd: next row down
        QCOMPARE(counts.at(1, 32), 1023);  // last: bottom row, right
        QCOMPARE(counts.cell(1), 31 * 32); // cell 1 is row 1, column 1
    }

    void itemSeparators_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray counts = CountItems();
        QTest::newRow("LF line ends") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\n") + CountItems("\n");
        QTest::newRow("CR line ends") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r") + CountItems("\r");
        QTest::newRow("one item a line") << QByteArray("03.07.2009\n12:35:00\n2.5\n0.21\n61\n'RA'\n'+RA'\n1234\n") + CountItems("\n");
        QTest::newRow("blanks before items") << QByteArray("  \"03.07.2009\",\t\"12:35:00\",  2.5, 0.21 ,  61,  'RA',  '+RA',   1234\r\n") + counts;
        QTest::newRow("comma at line end") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234,\r\n") + counts;
        QTest::newRow("empty lines between") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',1234\r\n\r\n\r\n") + counts;
        QTest::newRow("no final line end") << GoodHeader + counts.chopped(2);
        QTest::newRow("unquoted texts") << QByteArray("03.07.2009,12:35:00,2.5,0.21,61,'RA','+RA',1234\r\n") + counts;
        QTest::newRow("exponent and plus sign") << QByteArray("\"03.07.2009\",\"12:35:00\",25e-1,+2.1E-1,61,'RA','+RA',1234\r\n") + counts;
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
        QCOMPARE(outcome.value->counts.at(1, 32), 1023);
    }

    void quotedTextKeepsCommasAndDropsQuotes()
    {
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
        QTest::newRow("16-bit top, 32-bit bottom") << QByteArray("32767") << QByteArray("-2147483648") << 32767 << int(-2147483647 - 1);
        QTest::newRow("halves to even") << QByteArray("60.5") << QByteArray("1.5") << 60 << 2;
        QTest::newRow("top after rounding") << QByteArray("32767.4") << QByteArray("-0.5") << 32767 << 0;
    }

    void integersRoundHalfToEvenAndFitTheirField()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, count);
        QFETCH(int, expectedCode);
        QFETCH(int, expectedCount);
        const QByteArray text = "\"03.07.2009\",\"12:35:00\",2.5,0.21," + code + ",'RA','+RA'," + count + "\n" + CountItems();
        const auto outcome = ReadIntervalFile(write(text));
        QVERIFY2(outcome.ok(), qPrintable(outcome.failure.message()));
        QCOMPARE(int(outcome.value->record.weatherCode1), expectedCode);
        QCOMPARE(outcome.value->record.particleCount, expectedCount);
    }

    void badFilesNameFileItemAndFault_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("fault");
        const QByteArray counts = CountItems();
        QTest::newRow("empty file") << QByteArray() << 1 << "endet";
        QTest::newRow("ends within the readings") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21\n") << 5 << "endet";
        QTest::newRow("ends before the last count") << GoodHeader + counts.left(counts.lastIndexOf(',')) << 1032 << "endet";
        QTest::newRow("intensity no number") << QByteArray("\"03.07.2009\",\"12:35:00\",abc,0.21,61,'RA','+RA',1234\n") + counts << 3 << "keine Zahl";
        QTest::newRow("decimal comma is no number") << QByteArray("\"03.07.2009\",\"12:35:00\",\"2,5\",0.21,61,'RA','+RA',1234\n") + counts << 3 << "keine Zahl";
        QTest::newRow("empty amount") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,,61,'RA','+RA',1234\n") + counts << 4 << "keine Zahl";
        QTest::newRow("float overflow") << QByteArray("\"03.07.2009\",\"12:35:00\",1e39,0.21,61,'RA','+RA',1234\n") + counts << 3 << "zu groß";
        QTest::newRow("double overflow") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,-1e400,61,'RA','+RA',1234\n") + counts << 4 << "zu groß";
        QTest::newRow("16-bit above") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,32768,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("16-bit below") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,-32769,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("16-bit above after rounding") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,32767.5,'RA','+RA',1234\n") + counts << 5 << "außerhalb";
        QTest::newRow("32-bit above") << QByteArray("\"03.07.2009\",\"12:35:00\",2.5,0.21,61,'RA','+RA',2147483648\n") + counts << 8 << "außerhalb";
        QByteArray badCount = counts;
        badCount.replace(",1023\r\n", ",-2147483649\r\n");
        QTest::newRow("32-bit count below") << GoodHeader + badCount << 1032 << "außerhalb";
        QByteArray wordCount = counts;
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
        QVERIFY2(message.contains(QStringLiteral("Eintrag %1 ").arg(item)), qPrintable(message));
        QVERIFY2(message.contains(fault), qPrintable(message));
    }

    void unopenableFilesAreNamed()
    {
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

        const auto shortFile = ReadIntervalAmount(write("\"03.07.2009\",\"12:35:00\",2.5"));
        QVERIFY(!shortFile.ok());
        QCOMPARE(shortFile.failure.item, 4);

        const auto badAmount = ReadIntervalAmount(write("\"03.07.2009\",\"12:35:00\",2.5,x"));
        QVERIFY(!badAmount.ok());
        QCOMPARE(badAmount.failure.item, 4);
    }
};

QTEST_GUILESS_MAIN(TestIntervalReader)
#include "tst_intervalreader.moc"
