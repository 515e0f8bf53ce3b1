// What a screen reader is given of an interval and of the day course: the
// list entry's line of readings, and the day course table's cells for
// readable, unreadable, refused and implausible intervals. Every number is
// checked under a "." and a "," decimal separator.

#include "readings/DayCourseTable.h"
#include "readings/SpokenReadings.h"

#include <QTest>

using namespace tropolux;

Q_DECLARE_METATYPE(tropolux::IntervalRecord)
Q_DECLARE_METATYPE(tropolux::CourseInterval)
Q_DECLARE_METATYPE(tropolux::DayCourseColumn)

namespace {

IntervalRecord LightRain()
{
    IntervalRecord record;
    record.date = QStringLiteral("01.07.2009");
    record.time = QStringLiteral("06:05:00");
    record.intensity = 2.5f;
    record.amount = 0.2f;
    record.weatherCode1 = 61;
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'R'");
    record.particleCount = 1000;
    return record;
}

// 06:05, readable and plausible, after 0.4 mm earlier in the day.
CourseInterval Readable()
{
    CourseInterval interval;
    interval.number = 2;
    interval.startMinute = 6 * 60 + 5;
    interval.readable = true;
    interval.intensity = 2.5f;
    interval.amount = 0.2f;
    interval.code = 61;
    interval.particles = 1000;
    interval.cumulativeMm = 0.6f;
    return interval;
}

CourseInterval Unreadable()
{
    CourseInterval interval;
    interval.number = 5;
    interval.startMinute = 6 * 60 + 20;
    interval.cumulativeMm = 0.8f;
    interval.failure = QStringLiteral("Die Datei „Tropolux_20090701062000.csv“ ist fehlerhaft.");
    return interval;
}

// A member of the day that the viewer did not take: not in the list.
CourseInterval Refused()
{
    CourseInterval interval = Unreadable();
    interval.number = 0;
    interval.listed = false;
    interval.failure = QStringLiteral("beschädigt (CRC-Fehler)");
    return interval;
}

CourseInterval Implausible()
{
    CourseInterval interval = Readable();
    interval.amount = -0.5f;
    interval.cumulativeMm = 0.4f;
    interval.implausible = QStringLiteral("negative Menge (-0,50 mm)");
    return interval;
}

template <class Change>
CourseInterval With(CourseInterval interval, Change change)
{
    change(interval);
    return interval;
}

RegionalSeparators Separators(const QString& decimal)
{
    return {decimal, QStringLiteral(":")};
}

// A text whose "." is the regional decimal separator, under both.
QString WithDecimal(QString text, const QString& decimal)
{
    return decimal == QLatin1String(",") ? text.replace(u'.', u',') : text;
}

} // namespace

class TestSpokenReadings : public QObject {
    Q_OBJECT

private slots:
    void listEntryReadings_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<IntervalRecord>("record");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const IntervalRecord& record, const char* expected) {
            for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")})
                QTest::addRow("%s [%s]", name, qPrintable(decimal))
                    << decimal << record << WithDecimal(QString::fromUtf8(expected), decimal);
        };
        row("light rain", LightRain(), "06:05 MEZ, Intensität 2.500 mm/h, Menge 0.20 mm, Leichter Regen (61), 1000 Partikel");
        IntervalRecord unknown = LightRain();
        unknown.weatherCode1 = 99;
        row("code the table does not list", unknown,
            "06:05 MEZ, Intensität 2.500 mm/h, Menge 0.20 mm, Wettercode 99 (unbekannt), 1000 Partikel");
        IntervalRecord dry = LightRain();
        dry.time = QStringLiteral("00:00:00");
        dry.intensity = 0;
        dry.amount = 0;
        dry.weatherCode1 = 0;
        dry.particleCount = 0;
        row("midnight, nothing fell", dry,
            "00:00 MEZ, Intensität 0.000 mm/h, Menge 0.00 mm, Wettercode 0 (unbekannt), 0 Partikel");
    }
    void listEntryReadings()
    {
        QFETCH(QString, decimal);
        QFETCH(IntervalRecord, record);
        QFETCH(QString, expected);
        QCOMPARE(SpokenReadings(record, Separators(decimal)), expected);
    }

    void unreadableListEntry()
    {
        QCOMPARE(SpokenUnreadable(QStringLiteral("06:20")), QStringLiteral("06:20 MEZ: nicht lesbar"));
    }

    void columnNames_data()
    {
        QTest::addColumn<DayCourseColumn>("column");
        QTest::addColumn<QString>("name");
        QTest::newRow("start") << DayCourseColumn::Start << QStringLiteral("Beginn (MEZ)");
        QTest::newRow("intensity") << DayCourseColumn::Intensity << QStringLiteral("Intensität");
        QTest::newRow("amount") << DayCourseColumn::Amount << QStringLiteral("Menge");
        QTest::newRow("sum") << DayCourseColumn::SumSinceMidnight << QStringLiteral("Summe seit Mitternacht");
        QTest::newRow("particles") << DayCourseColumn::Particles << QStringLiteral("Partikelzahl");
        QTest::newRow("weather") << DayCourseColumn::Weather << QStringLiteral("Wetter");
        QTest::newRow("state") << DayCourseColumn::State << QStringLiteral("Zustand");
    }
    void columnNames()
    {
        QFETCH(DayCourseColumn, column);
        QFETCH(QString, name);
        QCOMPARE(DayCourseColumnName(column), name);
        QCOMPARE(int(DayCourseColumn::State) + 1, DayCourseColumnCount);
    }

    // Each kind of interval across all seven columns: start, intensity,
    // amount, sum since midnight, particles, weather, state.
    void tableRow_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<CourseInterval>("interval");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("stateDescription");
        const auto row = [](const char* name, const CourseInterval& interval, QStringList cells, const QString& why) {
            for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")}) {
                QStringList expected;
                for (const QString& cell : cells)
                    expected << WithDecimal(cell, decimal);
                QTest::addRow("%s [%s]", name, qPrintable(decimal)) << decimal << interval << expected << why;
            }
        };
        row("readable", Readable(),
            {"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)", ""}, {});
        row("unreadable file in the list", Unreadable(), {"06:20", "", "", "0.80 mm", "", "", "nicht lesbar"},
            Unreadable().failure);
        row("refused member, not in the list", Refused(), {"06:20", "", "", "0.80 mm", "", "", "nicht lesbar"},
            Refused().failure);
        // The reason keeps the decimal comma it was written with.
        const QString reason = QStringLiteral("unplausibel: negative Menge (-0,50 mm)");
        CourseInterval implausible = Implausible();
        for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")})
            QTest::addRow("implausible amount [%s]", qPrintable(decimal))
                << decimal << implausible
                << QStringList{QStringLiteral("06:05"), WithDecimal(QStringLiteral("2.500 mm/h"), decimal),
                               WithDecimal(QStringLiteral("-0.50 mm"), decimal), WithDecimal(QStringLiteral("0.40 mm"), decimal),
                               QStringLiteral("1000"), QStringLiteral("Leichter Regen (61)"), reason}
                << QString();
        row("no valid time", With(Unreadable(), [](CourseInterval& i) { i.startMinute = -1; }),
            {"??:??", "", "", "0.80 mm", "", "", "nicht lesbar"}, Unreadable().failure);
        row("first minute of the day", With(Readable(), [](CourseInterval& i) { i.startMinute = 0; }),
            {"00:00", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)", ""}, {});
        row("last interval of the day", With(Readable(), [](CourseInterval& i) { i.startMinute = 23 * 60 + 55; }),
            {"23:55", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)", ""}, {});
        row("snow", With(Readable(), [](CourseInterval& i) { i.code = 71; }),
            {"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Schnee (71)", ""}, {});
        row("code the table does not list", With(Readable(), [](CourseInterval& i) { i.code = 99; }),
            {"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Wettercode 99 (unbekannt)", ""}, {});
    }
    void tableRow()
    {
        QFETCH(QString, decimal);
        QFETCH(CourseInterval, interval);
        QFETCH(QStringList, cells);
        QFETCH(QString, stateDescription);
        QCOMPARE(cells.size(), DayCourseColumnCount);
        QStringList shown;
        for (int column = 0; column < DayCourseColumnCount; ++column)
            shown << DayCourseCellText(interval, DayCourseColumn(column), Separators(decimal));
        QCOMPARE(shown, cells);
        QCOMPARE(DayCourseCellDescription(interval, DayCourseColumn::State), stateDescription);
        for (int column = 0; column < int(DayCourseColumn::State); ++column)
            QCOMPARE(DayCourseCellDescription(interval, DayCourseColumn(column)), QString());
    }
};

QTEST_GUILESS_MAIN(TestSpokenReadings)
#include "tst_spokenreadings.moc"
