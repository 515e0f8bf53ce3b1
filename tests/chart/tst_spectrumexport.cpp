// What is kept of a spectrum: the proposed file name and the table.

#include "chart/SpectrumExport.h"

#include <QTest>

using namespace tropolux;

// Checks the proposed file stem, the table as text and the table as bytes. Each _data slot fills
// the rows, and Qt Test then runs the slot of the same name once per row, with QFETCH reading the
// columns by name. The tests of the table take the separator from ListSeparatorFor, so the choice
// of separator and the table built with it are checked together.
class TestSpectrumExport : public QObject {
    Q_OBJECT

private slots:
    void fileStemTellsDateAndTime_data()
    {
        QTest::addColumn<QString>("intervalFile");
        QTest::addColumn<QString>("stem");
        // The stem stops at the minute: 20090703063000 gives 20090703_0630, and the seconds are
        // dropped.
        QTest::newRow("seconds in the name") << "Tropolux_20090703063000.csv" << "Spektrum_20090703_0630";
        QTest::newRow("bare time") << "Tropolux_20090703123500.csv" << "Spektrum_20090703_1235";
        // Prefix and extension are matched in any mix of case seen here, yet the stem keeps its
        // own fixed spelling.
        QTest::newRow("capitals") << "TROPOLUX_20091231235500.CSV" << "Spektrum_20091231_2355";
    }

    void fileStemTellsDateAndTime()
    {
        QFETCH(QString, intervalFile);
        QFETCH(QString, stem);
        QCOMPARE(SpectrumFileStem(intervalFile), stem);
    }

    void listSeparatorFollowsTheDecimalSeparator()
    {
        // With a decimal comma, a comma between cells would split 0,125 in two, so the semicolon
        // takes its place.
        QCOMPARE(ListSeparatorFor(QLatin1Char(',')), QLatin1Char(';'));
        QCOMPARE(ListSeparatorFor(QLatin1Char('.')), QLatin1Char(','));
    }

    void tableRunsFromTheFastestClassDown_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("row27");
        QTest::addColumn<QString>("row1");
        QTest::newRow("German") << QChar(',')
                                << QStringLiteral("Fallgeschwindigkeit / Durchmesser;0,000–0,125 mm;0,125–0,250 mm;")
                                << QStringLiteral("9,6–11,2 m/s;2701;2702;")
                                << QStringLiteral("0,0–0,1 m/s;101;102;");
        QTest::newRow("English") << QChar('.')
                                 << QStringLiteral("Fallgeschwindigkeit / Durchmesser,0.000–0.125 mm,0.125–0.250 mm,")
                                 << QStringLiteral("9.6–11.2 m/s,2701,2702,")
                                 << QStringLiteral("0.0–0.1 m/s,101,102,");
    }

    void tableRunsFromTheFastestClassDown()
    {
        QFETCH(QChar, decimal);
        QFETCH(QString, header);
        QFETCH(QString, row27);
        QFETCH(QString, row1);
        ClassMatrix counts;
        // Each count spells its own position: 2701 can only come from set(27, 1), so a table that
        // is shifted or has its indices swapped shows at once.
        for (int j = 1; j <= 32; ++j)
            for (int k = 1; k <= 32; ++k)
                counts.set(j, k, j * 100 + k);
        // Replaces 3232 by a negative count, which must come out as -1 and not as zero or a blank.
        counts.set(32, 32, -1);
        const QChar separator = ListSeparatorFor(decimal);
        const QStringList lines = SpectrumCsv(counts, decimal, separator).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 34); // 33 lines, each ended
        QVERIFY(lines.last().isEmpty());
        QVERIFY2(lines.at(0).startsWith(header), qPrintable(lines.at(0)));
        // Beyond the chart's 21 columns and 27 rows the spans are unknown.
        QVERIFY(lines.at(0).contains(separator + QStringLiteral("Klasse 22") + separator));
        QVERIFY(lines.at(0).endsWith(separator + QStringLiteral("Klasse 32")));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("Klasse 32") + separator + QStringLiteral("3201") + separator),
                 qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).endsWith(separator + QStringLiteral("-1")));
        // Line n holds class 33 - n: class 32 stands at 1, class 27 at 6 and class 1 at 32.
        QVERIFY2(lines.at(6).startsWith(row27), qPrintable(lines.at(6)));
        QVERIFY2(lines.at(32).startsWith(row1), qPrintable(lines.at(32)));
        QVERIFY(lines.at(32).endsWith(separator + QStringLiteral("132")));
        // 32 separators make 33 cells, the label and 32 counts, with none trailing. The empty
        // piece after the last line end is left out.
        for (const QString& line : lines.mid(0, 33))
            QCOMPARE(line.count(separator), 32);
    }

    // A spreadsheet knows UTF-8 by its byte-order mark; the spans' dash is
    // U+2013, three bytes in UTF-8.
    void fileIsUtf8WithAByteOrderMark_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QByteArray>("start");
        // The literals are split because a hex escape swallows every hex digit after it: \x93
        // followed by 0 would be read as one longer escape.
        QTest::newRow("German") << QChar(',')
                                << QByteArray("\xEF\xBB\xBF" "Fallgeschwindigkeit / Durchmesser;0,000\xE2\x80\x93" "0,125 mm;");
        QTest::newRow("English") << QChar('.')
                                 << QByteArray("\xEF\xBB\xBF" "Fallgeschwindigkeit / Durchmesser,0.000\xE2\x80\x93" "0.125 mm,");
    }

    void fileIsUtf8WithAByteOrderMark()
    {
        QFETCH(QChar, decimal);
        QFETCH(QByteArray, start);
        ClassMatrix counts;
        counts.set(1, 1, 7);
        const QByteArray file = SpectrumCsvFile(counts, decimal, ListSeparatorFor(decimal));
        QVERIFY2(file.startsWith(start), file.left(start.size() + 10).toHex(' ').constData());
        // One mark, at the start only, and the rest the table itself.
        QCOMPARE(file.count("\xEF\xBB\xBF"), 1);
        // mid(3) skips the three bytes of the mark before decoding.
        QCOMPARE(QString::fromUtf8(file.mid(3)), SpectrumCsv(counts, decimal, ListSeparatorFor(decimal)));
        QVERIFY(file.endsWith("\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSpectrumExport)
#include "tst_spectrumexport.moc"
