// The CSV table of a day and the export of a day as the window makes it:
// worked examples written out by hand, under a "." and a "," locale.

#include "data/DayExport.h"
#include "data/DayTableCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tropolux;

namespace {

DayInterval Interval(const QString& name, int startMinute, float intensity, float amount, std::int16_t code1,
                     const QString& code2, const QString& code3, std::int32_t particles)
{
    DayInterval interval;
    interval.fileName = name;
    interval.startMinute = startMinute;
    IntervalReading reading;
    reading.record.intensity = intensity;
    reading.record.amount = amount;
    reading.record.weatherCode1 = code1;
    reading.record.weatherCode2 = code2;
    reading.record.weatherCode3 = code3;
    reading.record.particleCount = particles;
    interval.reading = reading;
    return interval;
}

DayInterval Unreadable(const QString& name, int startMinute)
{
    DayInterval interval;
    interval.fileName = name;
    interval.startMinute = startMinute;
    interval.failure = ReadFailure{name, 9, QStringLiteral("(„x“) ist keine Zahl"), ReadFailure::Kind::BadItem};
    return interval;
}

std::vector<DayInterval> WorkedDay()
{
    return {
        Interval(QStringLiteral("Tropolux_20090703063500.csv"), 6 * 60 + 35, 2.34f, 0.195f, 61,
                 QStringLiteral("'RA'"), QStringLiteral("'R'"), 1234),
        Unreadable(QStringLiteral("Tropolux_20090703064000.csv"), 6 * 60 + 40),
        Interval(QStringLiteral("Tropolux_20090703235500.csv"), 23 * 60 + 55, 0.0f, 12.5f, 0,
                 QStringLiteral("'R;A'"), QStringLiteral("''"), 0),
    };
}

} // namespace

class TestDayTable : public QObject {
    Q_OBJECT

private slots:
    void withoutEnclosing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("code");
        QTest::newRow("single quotes") << "'RA'" << "RA";
        QTest::newRow("empty pair") << "''" << "";
        QTest::newRow("one quote alone") << "'" << "'";
        QTest::newRow("unlike ends") << "'RA\"" << "'RA\"";
        QTest::newRow("bare code") << "RA" << "RA";
        QTest::newRow("letters at both ends") << "ARA" << "ARA";
        QTest::newRow("a list separator inside") << "'R;A'" << "R;A";
        QTest::newRow("umlaut inside") << "#Gewitter über#" << "Gewitter über";
    }
    void withoutEnclosing()
    {
        QFETCH(QString, item);
        QFETCH(QString, code);
        QCOMPARE(WeatherCodeWithoutEnclosing(item), code);
    }

    void table_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("decimal comma, semicolons")
            << QChar(u',')
            << QByteArray("\xEF\xBB\xBF"
                          "Datum;Anfang (MEZ);Intensit\xC3\xA4t (mm/h);Menge (mm);Wettercode 1;Wettercode 2;"
                          "Wettercode 3;Partikelzahl\r\n"
                          "03.07.2009;06:35;2,34;0,195;61;RA;R;1234\r\n"
                          "03.07.2009;23:55;0;12,5;0;\"R;A\";;0\r\n");
        QTest::newRow("decimal point, commas")
            << QChar(u'.')
            << QByteArray("\xEF\xBB\xBF"
                          "Datum,Anfang (MEZ),Intensit\xC3\xA4t (mm/h),Menge (mm),Wettercode 1,Wettercode 2,"
                          "Wettercode 3,Partikelzahl\r\n"
                          "03.07.2009,06:35,2.34,0.195,61,RA,R,1234\r\n"
                          "03.07.2009,23:55,0,12.5,0,R;A,,0\r\n");
    }
    // The unreadable interval has no line; the table names it elsewhere.
    void table()
    {
        QFETCH(QChar, decimal);
        QFETCH(QByteArray, expected);
        const QChar list = decimal == u',' ? u';' : u',';
        QCOMPARE(DayTableCsvHeader(list) + DayTableCsvRows(QDate(2009, 7, 3), WorkedDay(), decimal, list), expected);
    }

    // The window's export of a day: the unreadable file and a second one of
    // the same start are named and left out, the rest written, nothing
    // beside the output remains.
    void exportDay()
    {
        QTemporaryDir folder;
        std::vector<DayInterval> day = WorkedDay();
        day.push_back(Interval(QStringLiteral("Tropolux_200907030635.csv"), 6 * 60 + 35, 9.0f, 9.0f, 9,
                               QStringLiteral("'X'"), QStringLiteral("'X'"), 9));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.csv"));
        target.format = ExportFormat::Csv;
        target.decimalSeparator = u',';
        QStringList said;
        ExportProgress progress;
        progress.skipped = [&said](const QString& message) { said << message; };
        const ExportResult result =
            ExportDay(QDate(2009, 7, 3), day, QStringLiteral("/irgendwo/Tropolux.zip"), target, progress);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.days, 1);
        QCOMPARE(result.intervals, 2);
        QCOMPARE(result.skipped, 2);
        QCOMPARE(said.size(), 2);
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("Tropolux_20090703064000.csv")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("„Tropolux_200907030635.csv“ beginnt zur selben Zeit")),
                 qPrintable(said.join(u'\n')));
        QFile written(target.output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().endsWith("03.07.2009;06:35;2,34;0,195;61;RA;R;1234\r\n"
                                           "03.07.2009;23:55;0;12,5;0;\"R;A\";;0\r\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tag.csv")});

        // Again, without leave to replace: refused, and the file kept.
        target.replace = false;
        const ExportResult again = ExportDay(QDate(2009, 7, 3), day, QStringLiteral("/irgendwo/Tropolux.zip"), target);
        QVERIFY(!again.written);
        QVERIFY2(again.failure.contains(QStringLiteral("gibt es schon")), qPrintable(again.failure));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tag.csv")});
    }

    // A day whose every file is unreadable writes nothing at all.
    void nothingToWrite()
    {
        QTemporaryDir folder;
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.nc"));
        const ExportResult result = ExportDay(QDate(2009, 7, 3), {Unreadable(QStringLiteral("Tropolux_20090703064000.csv"), 400)},
                                              QStringLiteral("Tropolux.zip"), target);
        QVERIFY(!result.written);
        QCOMPARE(result.skipped, 1);
        QVERIFY2(result.failure.contains(QStringLiteral("keine lesbare Intervalldatei")), qPrintable(result.failure));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDayTable)
#include "tst_daytable.moc"
