// What a screen reader is given of an interval and of the day course: the
// list entry's line of readings, and the day course table's cells for
// readable, unreadable, refused and implausible intervals, with and without
// the drops' values and the area they rest on. Every number is checked
// under a "." and a "," decimal separator.

#include "readings/DayCourseTable.h"
#include "readings/SpokenReadings.h"

#include <QTest>

#include <limits>

using namespace tropolux;

// QTest::addColumn and QFETCH carry values by their metatype, so each of the project's own types
// used as a column is declared here. The macro specialises a Qt template and has to stand outside
// any namespace, hence the full tropolux:: names.
Q_DECLARE_METATYPE(tropolux::IntervalRecord)
Q_DECLARE_METATYPE(tropolux::CourseInterval)
Q_DECLARE_METATYPE(tropolux::DayCourseColumn)
Q_DECLARE_METATYPE(tropolux::SamplingArea)

namespace {

// The base that the list entry rows copy and alter. Its date, the seconds of its time and its two
// textual weather codes do not turn up in the expected line, which is built from time, intensity,
// amount, weatherCode1 and particle count.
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
    // The sum includes this interval's own amount: 0.4 mm before it plus 0.2 mm gives 0.6.
    interval.cumulativeMm = 0.6f;
    return interval;
}

// Leaves intensity, amount, code and particles unset, yet carries a sum, because the table still
// shows 0.80 mm for such an interval while its own readings stay blank.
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
    // Differs from Unreadable() in number, listed and failure. The same sixteen cells are expected
    // for both; the reason in the State column's description tells them apart.
    interval.number = 0;
    interval.listed = false;
    interval.failure = QStringLiteral("beschädigt (CRC-Fehler)");
    return interval;
}

// Stays readable, so its readings are still shown, -0.50 mm included. The sum stands at 0.4 mm,
// which is what had fallen earlier: the negative amount is not taken off it.
CourseInterval Implausible()
{
    CourseInterval interval = Readable();
    interval.amount = -0.5f;
    interval.cumulativeMm = 0.4f;
    interval.implausible = QStringLiteral("negative Menge (-0,50 mm)");
    return interval;
}

// Changes a copy: interval comes by value, so a fixture can be varied inline without touching
// other rows. The change has to take its argument by reference, or its edit would be lost before
// the return.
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
    // Replaces each "." in the text, "2.500 mm/h" becoming "2,500 mm/h". An expected text passed
    // through here must therefore hold no other full stop, such as one in a date.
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
        // Adds two rows per case, one for each separator, with the separator in the row's name so
        // that a failure tells which run broke. The expected text is decoded as UTF-8 because it
        // holds umlauts.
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
        // Zeros are readings too: each value is spoken with its usual decimals and none is left
        // out. Code 0 has no name in the table and so reads as unknown, just as 99 does.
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
        QTest::newRow("rain rate from the drops") << DayCourseColumn::RainRateFromDrops
                                                  << QStringLiteral("Regenrate aus den Tropfen");
        QTest::newRow("ratio to the intensity") << DayCourseColumn::RainRateRatio
                                                << QStringLiteral("Verhältnis zur Intensität");
        QTest::newRow("reflectivity") << DayCourseColumn::Reflectivity << QStringLiteral("Reflektivität");
        QTest::newRow("Dm") << DayCourseColumn::MassWeightedDiameter << QStringLiteral("Dm");
        QTest::newRow("sigma m") << DayCourseColumn::MassSpectrumDeviation << QStringLiteral("σm");
        QTest::newRow("log10 Nw") << DayCourseColumn::LogIntercept << QStringLiteral("log₁₀ Nw");
        QTest::newRow("Nt") << DayCourseColumn::TotalConcentration << QStringLiteral("Nt");
        QTest::newRow("LWC") << DayCourseColumn::LiquidWaterContent << QStringLiteral("LWC");
        QTest::newRow("area") << DayCourseColumn::Area << QStringLiteral("Messfläche");
        QTest::newRow("state") << DayCourseColumn::State << QStringLiteral("Zustand");
    }
    void columnNames()
    {
        QFETCH(DayCourseColumn, column);
        QFETCH(QString, name);
        QCOMPARE(DayCourseColumnName(column), name);
        // State has to stay the last column: tableRow counts from 0 to DayCourseColumnCount and
        // turns each number into a column, and its final loop stops just short of State.
        QCOMPARE(int(DayCourseColumn::State) + 1, DayCourseColumnCount);
    }

    // Each kind of interval across all sixteen columns: start, intensity,
    // amount, sum since midnight, particles, weather, the drops' eight
    // values and their area, state.
    void tableRow_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<CourseInterval>("interval");
        QTest::addColumn<SamplingArea>("area");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("stateDescription");
        const auto row = [](const char* name, const CourseInterval& interval, const SamplingArea& area, QStringList cells,
                            const QString& why) {
            for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")}) {
                QStringList expected;
                for (const QString& cell : cells)
                    expected << WithDecimal(cell, decimal);
                QTest::addRow("%s [%s]", name, qPrintable(decimal)) << decimal << interval << area << expected << why;
            }
        };
        // The readings' six columns, the drops' nine, the state.
        const auto cells = [](QStringList readings, QStringList drops, const QString& state) {
            return readings + drops + QStringList{state};
        };
        // Fills all nine drop columns of a readable interval when no area is set: without it the
        // drops' values have nothing to rest on.
        const QStringList noArea(9, QStringLiteral("Messfläche nicht gesetzt"));
        // For an unreadable interval the nine cells are empty, with or without an area, since the
        // State column already gives the cause.
        const QStringList nothingRead(9, QString());
        const QStringList light{"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)"};
        // Start and sum survive an unreadable file; intensity, amount, particles and weather are
        // blank rather than zero, which would read as a dry interval.
        const QStringList unread{"06:20", "", "", "0.80 mm", "", ""};
        const SamplingArea none;
        const SamplingArea area = SamplingArea::Fixed(54.5);

        row("readable", Readable(), none, cells(light, noArea, ""), {});
        row("unreadable file in the list", Unreadable(), none, cells(unread, nothingRead, "nicht lesbar"),
            Unreadable().failure);
        row("refused member, not in the list", Refused(), none, cells(unread, nothingRead, "nicht lesbar"),
            Refused().failure);
        // The reason keeps the decimal comma it was written with.
        const QString reason = QStringLiteral("unplausibel: negative Menge (-0,50 mm)");
        CourseInterval implausible = Implausible();
        // Here the cause stands in the State cell itself, so the description is empty. The
        // readings follow the separator, "-0.50 mm" or "-0,50 mm", while the reason is the same
        // text in both rows.
        for (const QString& decimal : {QStringLiteral("."), QStringLiteral(",")})
            QTest::addRow("implausible amount [%s]", qPrintable(decimal))
                << decimal << implausible << none
                << QStringList{QStringLiteral("06:05"), WithDecimal(QStringLiteral("2.500 mm/h"), decimal),
                               WithDecimal(QStringLiteral("-0.50 mm"), decimal), WithDecimal(QStringLiteral("0.40 mm"), decimal),
                               QStringLiteral("1000"), QStringLiteral("Leichter Regen (61)")}
                    + noArea + QStringList{reason}
                << QString();
        row("no valid time", With(Unreadable(), [](CourseInterval& i) { i.startMinute = -1; }), none,
            cells({"??:??", "", "", "0.80 mm", "", ""}, nothingRead, "nicht lesbar"), Unreadable().failure);
        row("first minute of the day", With(Readable(), [](CourseInterval& i) { i.startMinute = 0; }), none,
            cells({"00:00", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)"}, noArea, ""), {});
        // 23 * 60 + 55 = 1435, five minutes before midnight.
        row("last interval of the day", With(Readable(), [](CourseInterval& i) { i.startMinute = 23 * 60 + 55; }), none,
            cells({"23:55", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Regen (61)"}, noArea, ""), {});
        row("snow", With(Readable(), [](CourseInterval& i) { i.code = 71; }), none,
            cells({"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Leichter Schnee (71)"}, noArea, ""), {});
        row("code the table does not list", With(Readable(), [](CourseInterval& i) { i.code = 99; }), none,
            cells({"06:05", "2.500 mm/h", "0.20 mm", "0.60 mm", "1000", "Wettercode 99 (unbekannt)"}, noArea, ""), {});

        // The drops' values as the tool-tip writes them: R with three
        // decimals, the ratio and Dm, σm, log₁₀ Nw with two, dBZ with one,
        // Nt whole and without a group separator, LWC with three.
        DropSizeValues shower;
        // Rounding shows in the cells: 12.34567 gives 12.346, 45.26 gives 45.3, 0.7251 gives 0.73,
        // and 123456.4 loses its fraction.
        shower.rainRate = 12.34567;
        shower.rainRateRatio = 0.93456;
        shower.reflectivityDbz = 45.26;
        shower.massWeightedDiameter = 1.8549;
        shower.massSpectrumDeviation = 0.7251;
        shower.normalizedIntercept = 2000; // log₁₀ 3.30103
        shower.totalConcentration = 123456.4;
        shower.liquidWaterContent = 0.4564;
        row("drops of a shower", With(Readable(), [&](CourseInterval& i) { i.drops = shower; }), area,
            cells(light,
                  {"12.346 mm/h", "0.93", "45.3 dBZ", "1.85 mm", "0.73 mm", "3.30", "123456 m⁻³", "0.456 g/m³", "54.5 cm²"}, ""),
            {});
        // Few small drops: below 0 dBZ, Nw below 1 mm⁻¹ m⁻³; and a file that
        // said 0 mm/h, against which there is no ratio.
        DropSizeValues drizzle;
        drizzle.rainRate = 0.0104;
        // NaN stands for a ratio that does not exist and is shown as "–", not as a number.
        drizzle.rainRateRatio = std::numeric_limits<double>::quiet_NaN();
        drizzle.reflectivityDbz = -3.04;
        drizzle.massWeightedDiameter = 0.31;
        drizzle.massSpectrumDeviation = 0.05;
        drizzle.normalizedIntercept = 0.5; // log₁₀ −0.30103
        drizzle.totalConcentration = 7;
        drizzle.liquidWaterContent = 0.0011;
        row("a few small drops, the file said 0 mm/h", With(Readable(), [&](CourseInterval& i) { i.drops = drizzle; }),
            area, cells(light, {"0.010 mm/h", "–", "-3.0 dBZ", "0.31 mm", "0.05 mm", "-0.30", "7 m⁻³", "0.001 g/m³", "54.5 cm²"}, ""),
            {});
        // With an area but no drops the eight value cells say so, while the area cell still shows
        // 54.5 cm², as it does not depend on drops.
        row("an area, and no drops in the interval", Readable(), area,
            cells(light, QStringList(8, QStringLiteral("keine Tropfen")) + QStringList{"54.5 cm²"}, ""), {});
        row("an area, and a file that could not be read", Unreadable(), area, cells(unread, nothingRead, "nicht lesbar"),
            Unreadable().failure);
        // A light sheet names its length and width and how it counts.
        row("a light sheet's area", Readable(), SamplingArea::Beam(180, 30),
            cells(light,
                  QStringList(8, QStringLiteral("keine Tropfen"))
                      + QStringList{QStringLiteral("Lichtband 180 × 30 mm, A(D) = L · (B − D/2)")},
                  ""),
            {});
    }
    void tableRow()
    {
        QFETCH(QString, decimal);
        QFETCH(CourseInterval, interval);
        QFETCH(SamplingArea, area);
        QFETCH(QStringList, cells);
        QFETCH(QString, stateDescription);
        // Catches a row built with too few or too many cells before the comparison, where it would
        // look like a fault of the table.
        QCOMPARE(cells.size(), DayCourseColumnCount);
        QStringList shown;
        // Relies on the columns being numbered from 0 without gaps. The area is passed for each
        // column, though it bears on the drops' nine.
        for (int column = 0; column < DayCourseColumnCount; ++column)
            shown << DayCourseCellText(interval, DayCourseColumn(column), Separators(decimal), area);
        QCOMPARE(shown, cells);
        QCOMPARE(DayCourseCellDescription(interval, DayCourseColumn::State), stateDescription);
        // No other column has a description, not even the amount of an implausible interval.
        for (int column = 0; column < int(DayCourseColumn::State); ++column)
            QCOMPARE(DayCourseCellDescription(interval, DayCourseColumn(column)), QString());
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file must be included after the
// class, because Q_OBJECT stands in a .cpp here.
QTEST_GUILESS_MAIN(TestSpokenReadings)
#include "tst_spokenreadings.moc"
