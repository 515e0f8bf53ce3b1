// The day's course and the day's spectrum from interval files written here:
// the running sum, dry gaps, unreadable files, missing cells, the colour
// classes of the weather codes, the axes and the colour scale. Every
// expected value is worked out by hand from the files below.

#include "data/CellNumbering.h"
#include "chart/DayCourse.h"
#include "chart/DaySpectrum.h"
#include "data/DayIntervals.h"
#include "tools/fixtures/IntervalFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace tropolux;

namespace {

// The day that the files here are named for. Record writes the same date as text, so the two must
// be changed together; the event test also passes it as the first day.
const QDate July1(2009, 7, 1);

// Filled by position in the tests, as in {0, 5, 6.0f, 0.5f, 63, 120, {}}, so the order of the
// fields must stay. particles and counts are independent: neither is worked out from the other.
struct DayFile {
    int hour = 0;
    int minute = 0;
    float intensity = 0;
    float amount = 0;
    std::int16_t code = 61;
    std::int32_t particles = 0;
    // Cells left unset count as 0; -1 marks a cell as missing, which the spectrum treats
    // differently from 0.
    ClassMatrix counts;
};

IntervalRecord Record(const DayFile& file)
{
    IntervalRecord record;
    record.date = QStringLiteral("01.07.2009");
    record.time = QStringLiteral("%1:%2:00").arg(file.hour, 2, 10, QLatin1Char('0')).arg(file.minute, 2, 10, QLatin1Char('0'));
    record.intensity = file.intensity;
    record.amount = file.amount;
    record.weatherCode1 = file.code;
    record.weatherCode2 = QStringLiteral("'RA'");
    record.weatherCode3 = QStringLiteral("'R'");
    record.particleCount = file.particles;
    return record;
}

// A folder of interval files, read back as the day course window reads them.
class DayFolder {
public:
    // On failure QVERIFY leaves the function with a bare return, so it fits constructors and
    // functions returning void; add reports through it instead of returning a result.
    DayFolder() { QVERIFY(folder_.isValid()); }

    void add(const DayFile& file)
    {
        const QString name = fixtures::IntervalFileName(July1, file.hour, file.minute);
        QString error;
        QVERIFY2(fixtures::WriteIntervalFile(folder_.filePath(name), Record(file), file.counts, fixtures::LineEnd::CrLf, &error),
                 qPrintable(error));
        // The order of the calls is kept and comes back from read(): the event test adds 23:55
        // before 00:10 and expects them in that order.
        names_ << name;
    }
    // A file of the day that no reader can take: its fourth item is no number.
    void addDamaged(int hour, int minute)
    {
        const QString name = fixtures::IntervalFileName(July1, hour, minute);
        QFile file(folder_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line says 12:00:00 whatever the file's name says. The first test still expects the
        // interval at minute 10, the one in the name, so a damaged file is placed without its
        // content.
        file.write("\"01.07.2009\",\"12:00:00\",1.0,viel,61,'RA','R',5\r\n");
        names_ << name;
    }
    std::vector<DayInterval> read() const { return ReadDayIntervals(folder_.path(), names_); }

private:
    QTemporaryDir folder_;
    QStringList names_;
};

} // namespace

// The tests of whole days write their own folder, read it back through DayFolder and hand the
// intervals to BuildDayCourse, SumDaySpectrum or both, so the file reader is exercised along with
// them. The tests of classes, axes and the colour scale call the functions directly; where a slot
// of the same name ending in _data exists, it supplies the rows.
class TestDayCourse : public QObject {
    Q_OBJECT

private slots:
    void runningSumSkipsUnreadableFilesAndStaysFlatOverDryTime()
    {
        // Amounts that are exact in binary, so that the sums are exact too.
        DayFolder day;
        day.add({0, 0, 2.0f, 0.25f, 61, 40, {}});
        day.add({0, 5, 6.0f, 0.5f, 63, 120, {}});
        day.addDamaged(0, 10);
        // Dry from 00:15 to 11:59.
        day.add({12, 0, 1.5f, 0.125f, 71, 30, {}});
        day.add({23, 55, 0.0f, 0.0f, 0, 0, {}});
        const DayCourse course = BuildDayCourse(day.read());

        QCOMPARE(course.intervals.size(), std::size_t(5));
        const int numbers[] = {1, 2, 3, 4, 5};
        // Minutes since midnight: 12:00 is 720 and 23:55 is 1435. The dry time in between has no
        // entries.
        const int starts[] = {0, 5, 10, 720, 1435};
        const bool readable[] = {true, true, false, true, true};
        // 0.25 + 0.5 = 0.75; the damaged file repeats 0.75; 12:00 adds 0.125 to make 0.875, and
        // the last file adds nothing.
        const float running[] = {0.25f, 0.75f, 0.75f, 0.875f, 0.875f};
        for (int i = 0; i < 5; ++i) {
            const CourseInterval& interval = course.intervals[i];
            QCOMPARE(interval.number, numbers[i]);
            QCOMPARE(interval.startMinute, starts[i]);
            QCOMPARE(interval.readable, readable[i]);
            QCOMPARE(interval.cumulativeMm, running[i]);
        }
        QCOMPARE(course.totalMm, 0.875f);
        QCOMPARE(course.unreadable, 1);
        QCOMPARE(course.highestIntensity, 6.0f);
        QCOMPARE(course.mostParticles, 120);
        QCOMPARE(course.intervals[1].code, std::int16_t(63));
        QCOMPARE(course.intervals[3].particles, 30);
        // The reader's reason, naming the file and the item.
        const QString failure = course.intervals[2].failure;
        QVERIFY2(failure.contains(QStringLiteral("Tropolux_20090701001000.csv")), qPrintable(failure));
        // Item 4 is the word "viel" in the damaged line. The blank after the 4 keeps a number such
        // as 40 from matching.
        QVERIFY2(failure.contains(QStringLiteral("Eintrag 4 ")), qPrintable(failure));
        QVERIFY(course.intervals[0].failure.isEmpty());

        // On an axis of 1440 pixels a minute is a pixel: the dry gap hits
        // nothing, each interval's five minutes hit it.
        const TimeAxis axis(0, 1440);
        // IntervalAt gives the index into course.intervals, from 0, not the number, from 1. An
        // interval owns its start but not its end: 9.9 still falls to the one from minute 5, 10.0
        // to the one from minute 10. The damaged interval can be hit too.
        QCOMPARE(IntervalAt(course, axis, 2.5, 0), std::optional<int>(0));
        QCOMPARE(IntervalAt(course, axis, 9.9, 0), std::optional<int>(1));
        QCOMPARE(IntervalAt(course, axis, 10.0, 0), std::optional<int>(2));
        QCOMPARE(IntervalAt(course, axis, 360, 3), std::nullopt);
        QCOMPARE(IntervalAt(course, axis, 719.5, 0), std::nullopt);
        // Within the slack, the nearest.
        QCOMPARE(IntervalAt(course, axis, 717.5, 3), std::optional<int>(3));
        // 726 lies one pixel past the end of the 12:00 interval at 725, as 717.5 lies 2.5 before
        // its start at 720: both are within 3.
        QCOMPARE(IntervalAt(course, axis, 726.0, 3), std::optional<int>(3));
        QCOMPARE(IntervalAt(course, axis, 1439.5, 0), std::optional<int>(4));
    }

    void aDayOfOneInterval()
    {
        DayFolder day;
        ClassMatrix counts;
        // set takes the fall speed class first and the diameter class second, and KlasseNumber
        // keeps that order: the tool tips further down give (2, 5) as 0.1 to 0.2 m/s and 0.500 to
        // 0.625 mm.
        counts.set(5, 7, 12);
        day.add({17, 35, 25.5f, 2.125f, 89, 640, counts});
        const std::vector<DayInterval> read = day.read();
        const DayCourse course = BuildDayCourse(read);
        QCOMPARE(course.intervals.size(), std::size_t(1));
        QCOMPARE(course.intervals[0].startMinute, 17 * 60 + 35);
        QCOMPARE(course.intervals[0].cumulativeMm, 2.125f);
        QCOMPARE(course.totalMm, 2.125f);
        QCOMPARE(course.highestIntensity, 25.5f);

        const DaySpectrum spectrum = SumDaySpectrum(read);
        QCOMPARE(spectrum.summedIntervals, 1);
        QCOMPARE(spectrum.sum(KlasseNumber(5, 7)), std::int64_t(12));
        QCOMPARE(spectrum.largestSum, std::int64_t(12));
        QCOMPARE(spectrum.intervalsWithMissingCells, 0);
        QCOMPARE(DaySpectrumNote(spectrum), QStringLiteral("Summe von 1 Intervall"));
    }

    // The colour scale takes its decades from the cells that are drawn: a
    // hidden class (diameter class 30, beyond the shown 21) holding 100,000
    // must not stretch a day whose drawn cells hold at most 50 to six
    // decades; it keeps the least of three.
    void theColourScaleIgnoresHiddenClasses()
    {
        DayFolder day;
        ClassMatrix counts;
        counts.set(10, 10, 50);
        counts.set(10, 30, 100000);
        day.add({12, 0, 5.0f, 0.4f, 61, 100050, counts});
        const DaySpectrum spectrum = SumDaySpectrum(day.read());
        QCOMPARE(spectrum.largestSum, std::int64_t(50));
        // 50 has two digits, which alone would ask for two decades; three is the floor.
        QCOMPARE(LogColourScale(spectrum.largestSum).decades(), 3);
    }

    void aFullDayOf288Intervals()
    {
        DayFolder day;
        for (int i = 0; i < 288; ++i) {
            ClassMatrix counts;
            counts.set(10, 10, 1);
            // Diameter class 21 is the last one shown, so this cell still counts for largestSum.
            counts.set(27, 21, i); // 0 + 1 + … + 287 = 41,328
            // Interval 287 gives hour 23 and minute 11 * 5 = 55. The float cast is needed because
            // braces refuse to narrow an int variable. i % 7 peaks at 6, the highest intensity
            // expected below.
            day.add({i / 12, i % 12 * 5, float(i % 7), 0.125f, 61, i, counts});
        }
        const std::vector<DayInterval> read = day.read();
        const DayCourse course = BuildDayCourse(read);
        QCOMPARE(course.intervals.size(), std::size_t(288));
        for (int i = 0; i < 288; ++i) {
            QCOMPARE(course.intervals[i].startMinute, 5 * i);
            QCOMPARE(course.intervals[i].cumulativeMm, 0.125f * (i + 1));
        }
        QCOMPARE(course.totalMm, 36.0f);
        QCOMPARE(course.highestIntensity, 6.0f);
        QCOMPARE(course.mostParticles, 287);

        // 900 pixels for 288 intervals: 3.125 each. Every interval's middle
        // hits it, and every pixel column of the axis hits some interval.
        const TimeAxis axis(64, 900);
        // 1.5 is just short of half of 3.125. Interval 287 starts at 64 + 896.875 = 960.875 and is
        // probed at 962.375, before the axis ends at 964.
        for (int i = 0; i < 288; ++i)
            QCOMPARE(IntervalAt(course, axis, 64 + 3.125 * i + 1.5, 0), std::optional<int>(i));
        for (int x = 64; x < 964; ++x)
            QVERIFY(IntervalAt(course, axis, x + 0.5, 0).has_value());

        const DaySpectrum spectrum = SumDaySpectrum(read);
        QCOMPARE(spectrum.summedIntervals, 288);
        QCOMPARE(spectrum.sum(KlasseNumber(10, 10)), std::int64_t(288));
        QCOMPARE(spectrum.sum(KlasseNumber(27, 21)), std::int64_t(41328));
        QCOMPARE(spectrum.largestSum, std::int64_t(41328));
        QCOMPARE(spectrum.sum(KlasseNumber(1, 1)), std::int64_t(0));
        QCOMPARE(DaySpectrumNote(spectrum), QStringLiteral("Summe von 288 Intervallen"));
        // 41,328 has five digits: five decades.
        QCOMPARE(LogColourScale(spectrum.largestSum).decades(), 5);
    }

    // Four readable files and a damaged one: a missing cell is left out of its own sum only, while
    // the interval's other cells still count, and the damaged file enters neither the sums nor the
    // missing counts.
    void missingCellsAreLeftOutOfTheirIntervalsSums()
    {
        DayFolder day;
        ClassMatrix a, b, c, d;
        a.set(1, 1, 3);
        a.set(2, 5, -1);  // shown, missing in a
        a.set(3, 3, -1);  // shown, missing everywhere
        a.set(30, 30, -1); // hidden
        b.set(1, 1, 4);
        b.set(2, 5, 7);
        b.set(3, 3, -1);
        // Fits a signed 32-bit integer, whose limit is 2,147,483,647; with the same value in c the
        // sum is 4,000,000,000, which needs the 64-bit sum.
        b.set(8, 8, 2'000'000'000);
        c.set(8, 8, 2'000'000'000); // beyond 32 bits together
        c.set(3, 3, -1);
        d.set(3, 3, -1);
        d.set(1, 1, 1);
        day.add({6, 0, 1, 0.25f, 61, 1, a});
        day.add({6, 5, 1, 0.25f, 61, 1, b});
        day.addDamaged(6, 10);
        day.add({6, 15, 1, 0.25f, 61, 1, c});
        day.add({6, 20, 1, 0.25f, 61, 1, d});
        const DaySpectrum spectrum = SumDaySpectrum(day.read());

        QCOMPARE(spectrum.summedIntervals, 4);
        QCOMPARE(spectrum.sum(KlasseNumber(1, 1)), std::int64_t(8));
        QCOMPARE(spectrum.sum(KlasseNumber(2, 5)), std::int64_t(7));
        QCOMPARE(spectrum.missingIn(KlasseNumber(2, 5)), 1);
        QCOMPARE(spectrum.sum(KlasseNumber(3, 3)), std::int64_t(0));
        // Missing in as many intervals as were summed, 4 of 4, so noCount holds: the sum of 0
        // means that nothing was counted, not that nothing fell.
        QCOMPARE(spectrum.missingIn(KlasseNumber(3, 3)), 4);
        QVERIFY(spectrum.noCount(KlasseNumber(3, 3)));
        QVERIFY(!spectrum.noCount(KlasseNumber(2, 5)));
        QCOMPARE(spectrum.sum(KlasseNumber(8, 8)), std::int64_t(4'000'000'000));
        QCOMPARE(spectrum.largestSum, std::int64_t(4'000'000'000));
        // a, b, c and d each miss (3, 3).
        QCOMPARE(spectrum.intervalsWithMissingCells, 4);
        QCOMPARE(spectrum.missingIn(KlasseNumber(30, 30)), 1);
        QCOMPARE(DaySpectrumNote(spectrum), QStringLiteral("Summe von 4 Intervallen; 4 Intervalle mit fehlenden Zellen"));

        // The caller chooses the decimal separator. Diameter class 5 covers 4 × 0.125 to 5 × 0.125
        // mm, speed class 2 covers 0.1 to 0.2 m/s; the bracket appears because a lacks the cell.
        QCOMPARE(DayCellToolTip(spectrum, KlasseNumber(2, 5), QLatin1Char(',')),
                 QStringLiteral("Durchmesser 0,500–0,625 mm, Fallgeschwindigkeit 0,1–0,2 m/s: 7 Partikel am Tag "
                                "(in 1 Intervall fehlend)"));
        QCOMPARE(DayCellToolTip(spectrum, KlasseNumber(1, 1), QLatin1Char('.')),
                 QStringLiteral("Durchmesser 0.000–0.125 mm, Fallgeschwindigkeit 0.0–0.1 m/s: 8 Partikel am Tag"));
        // With noCount true, a phrase takes the place of the sum, so that a 0 is not read as a
        // measurement.
        QCOMPARE(DayCellToolTip(spectrum, KlasseNumber(3, 3), QLatin1Char(',')),
                 QStringLiteral("Durchmesser 0,250–0,375 mm, Fallgeschwindigkeit 0,2–0,3 m/s: in keinem Intervall gezählt"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, DayCellToolTip(spectrum, KlasseNumber(30, 30), QLatin1Char(',')));
    }

    void oneIntervalWithMissingCellsIsNamedInTheSingular()
    {
        DayFolder day;
        ClassMatrix a, b, c;
        a.set(4, 4, -1);
        // Missing only where the chart shows nothing: no fault to be seen.
        b.set(31, 2, -1);
        // Speed class 31 in one cell and diameter class 32 in the other: either alone is enough to
        // hide a cell.
        b.set(2, 32, -1);
        day.add({6, 0, 1, 0.25f, 61, 1, a});
        day.add({6, 5, 1, 0.25f, 61, 1, b});
        day.add({6, 10, 1, 0.25f, 61, 1, c});
        const DaySpectrum spectrum = SumDaySpectrum(day.read());
        QCOMPARE(spectrum.intervalsWithMissingCells, 1);
        QCOMPARE(spectrum.missingIn(KlasseNumber(31, 2)), 1);
        // Each part of the note picks singular or plural by its own number: 3 in the first, 1 in
        // the second.
        QCOMPARE(DaySpectrumNote(spectrum), QStringLiteral("Summe von 3 Intervallen; 1 Intervall mit fehlenden Zellen"));
    }

    void weatherCodeClasses_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("weatherClass");
        const int drizzle = int(WeatherClass::Drizzle), rain = int(WeatherClass::Rain), mixed = int(WeatherClass::Mixed),
                  snow = int(WeatherClass::Snow), graupel = int(WeatherClass::Graupel), other = int(WeatherClass::Other);
        // The rows sit on both sides of each class edge: 50/51 and 58/59 for drizzle, 60/61 and
        // 63/64 for rain, 66/67 and 68/69 for mixed, 70/71 and 77/78 for snow, 86/87 and 89/90 for
        // graupel.
        const std::pair<int, int> rows[] = {
            {-1, other}, {0, other}, {50, other}, {51, drizzle}, {53, drizzle}, {57, drizzle}, {58, drizzle},
            {59, other}, {60, other}, {61, rain}, {62, rain}, {63, rain}, {64, other}, {66, other}, {67, mixed},
            {68, mixed}, {69, other}, {70, other}, {71, snow}, {73, snow}, {77, snow}, {78, other}, {86, other},
            {87, graupel}, {88, graupel}, {89, graupel}, {90, other}, {32767, other},
        };
        for (const auto& [code, weatherClass] : rows)
            QTest::addRow("code %d", code) << code << weatherClass;
    }

    void weatherCodeClasses()
    {
        QFETCH(int, code);
        QFETCH(int, weatherClass);
        QCOMPARE(int(WeatherClassOf(std::int16_t(code))), weatherClass);
    }

    void weatherClassesHaveDistinctColoursAndGermanNames()
    {
        std::set<std::uint32_t> colours;
        QStringList names;
        for (int i = 0; i < WeatherClassCount; ++i) {
            // Casting i relies on the enumerators running without gaps from 0 to WeatherClassCount
            // - 1, in the order of the names below.
            colours.insert(WeatherClassColour(WeatherClass(i)));
            names << WeatherClassName(WeatherClass(i));
        }
        QCOMPARE(int(colours.size()), WeatherClassCount);
        // No class may be white, the colour that LogColourScale gives a count of 0.
        QVERIFY(!colours.count(0xFFFFFF));
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE(names, (QStringList{QStringLiteral("Niesel"), QStringLiteral("Regen"), QStringLiteral("Schneeregen"),
                                     QStringLiteral("Schnee"), QStringLiteral("Graupel/Hagel"), QStringLiteral("andere")}));
    }

    void axisCeilings_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("ceiling");
        QTest::addColumn<QList<double>>("ticks");
        // The ceilings in these rows are 1, 2, 2.5 or 5 times a power of ten, with steps of 0.2,
        // 0.5, 0.5 and 1 times it. A value of 0 still gets an axis up to 1 instead of one without
        // height.
        QTest::newRow("nothing") << 0.0 << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
        // NaN needs its own row: no ordering comparison with it is true, so a plain search for a
        // ceiling at or above it would find none.
        QTest::newRow("NaN") << qQNaN() << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
        QTest::newRow("exactly 1") << 1.0 << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
        QTest::newRow("just above 1") << 1.01 << 2.0 << QList<double>{0, 0.5, 1, 1.5, 2};
        QTest::newRow("2.3 mm") << 2.3 << 2.5 << QList<double>{0, 0.5, 1, 1.5, 2, 2.5};
        QTest::newRow("23.4 mm") << 23.4 << 25.0 << QList<double>{0, 5, 10, 15, 20, 25};
        QTest::newRow("float 0.7") << double(0.7f) << 1.0 << QList<double>{0, 0.2, 0.4, 0.6, 0.8, 1};
        QTest::newRow("38 mm/h") << 38.0 << 50.0 << QList<double>{0, 10, 20, 30, 40, 50};
        // A value that is itself a ceiling keeps it; one particle more, 5001, moves on to 10000.
        QTest::newRow("5000 particles") << 5000.0 << 5000.0 << QList<double>{0, 1000, 2000, 3000, 4000, 5000};
        QTest::newRow("5001 particles") << 5001.0 << 10000.0 << QList<double>{0, 2000, 4000, 6000, 8000, 10000};
        QTest::newRow("0.03 mm") << 0.03 << 0.05 << QList<double>{0, 0.01, 0.02, 0.03, 0.04, 0.05};
    }

    void axisCeilings()
    {
        QFETCH(double, value);
        QFETCH(double, ceiling);
        QFETCH(QList<double>, ticks);
        QCOMPARE(AxisCeiling(value), ceiling);
        const std::vector<double> got = AxisTicks(ceiling);
        QCOMPARE(int(got.size()), int(ticks.size()));
        // qFuzzyCompare works relative to the size of its arguments and fails for 0 against a tiny
        // value, so 1 is added to both sides: the first tick is 0.
        for (int i = 0; i < int(got.size()); ++i)
            QVERIFY2(qFuzzyCompare(1 + got[i], 1 + ticks[i]), qPrintable(QString::number(got[i])));
    }

    // The decades of an interval's N(D) axis: from the power of ten at or
    // below the smallest positive value to the one at or above the
    // largest, at least one apart; classes without drops (0) have no
    // logarithm and do not count.
    void logAxisDecades_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("some");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::newRow("no values") << QList<double>{} << false << 0 << 0;
        QTest::newRow("only zeros") << QList<double>{0, 0, 0} << false << 0 << 0;
        QTest::newRow("negative, NaN and infinite") << QList<double>{-5, qQNaN(), qInf()} << false << 0 << 0;
        QTest::newRow("one value, 40") << QList<double>{0, 40, 0} << true << 1 << 2;
        // 10 is itself a power of ten, so both ends would be 1; the upper one is raised to 2 to
        // leave a decade to draw.
        QTest::newRow("exactly 10") << QList<double>{10} << true << 1 << 2;
        QTest::newRow("just below 10") << QList<double>{9.99} << true << 0 << 1;
        QTest::newRow("just above 10") << QList<double>{10.01} << true << 1 << 2;
        QTest::newRow("10 and 1000") << QList<double>{1000, 0, 10} << true << 1 << 3;
        QTest::newRow("0.05 to 3500") << QList<double>{3500, 12, 0.05, 0} << true << -2 << 4;
        // 0.001 is not exact in binary, yet its decade must come out as -3 and not slip to -4.
        QTest::newRow("below one, 0.001 to 0.002") << QList<double>{0.001, 0.002} << true << -3 << -2;
        QTest::newRow("zeros among them are left out") << QList<double>{0, 2.5, 0, 250, -1} << true << 0 << 3;
    }

    void logAxisDecades()
    {
        QFETCH(QList<double>, values);
        QFETCH(bool, some);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        const std::vector<double> given(values.begin(), values.end());
        const std::optional<DecadeRange> range = LogAxisDecades(given);
        QCOMPARE(range.has_value(), some);
        // The limits in such rows are filler, and an empty optional must not be dereferenced.
        if (!some)
            return;
        QCOMPARE(range->lowest, lowest);
        QCOMPARE(range->highest, highest);
    }

    void timeAxisPlacesMinutesAndLabelsAsSpaceAllows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("labelWidth");
        QTest::addColumn<QList<int>>("hours");
        // Three hours need 1.5 label widths: 24 px labels need 36 px, that
        // is a width of 8 × 36 = 288 for every 3 h.
        QTest::newRow("wide") << 772.0 << 24.0 << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24};
        QTest::newRow("3 h just fits") << 288.0 << 24.0 << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24};
        // 287 / 8 = 35.875 px for 3 h, below the 36 needed; 6 h get 71.75 px.
        QTest::newRow("3 h just does not") << 287.0 << 24.0 << QList<int>{0, 6, 12, 18, 24};
        QTest::newRow("narrow") << 100.0 << 24.0 << QList<int>{0, 12, 24};
        QTest::newRow("too narrow") << 40.0 << 24.0 << QList<int>{0, 24};
    }

    void timeAxisPlacesMinutesAndLabelsAsSpaceAllows()
    {
        QFETCH(double, width);
        QFETCH(double, labelWidth);
        QFETCH(QList<int>, hours);
        // No span is given, so the axis covers the whole day, minutes 0 to 1440, starting at x =
        // 64.
        const TimeAxis axis(64, width);
        const std::vector<int> got = axis.labelledHours(labelWidth);
        QCOMPARE(QList<int>(got.begin(), got.end()), hours);
        QCOMPARE(axis.xOfMinute(0), 64.0);
        QCOMPARE(axis.xOfMinute(720), 64 + width / 2);
        QCOMPARE(axis.xOfMinute(1440), 64 + width);
        // minuteAt undoes xOfMinute: a quarter of the width gives 360 minutes, a quarter of 1440.
        QCOMPARE(axis.minuteAt(64 + width / 4), 360.0);
        QVERIFY(qFuzzyCompare(axis.intervalWidth(), width / 288));
    }

    // A rain event's axis runs over its whole hours, on past midnight: its
    // grid every hour while that draws at most eight steps, and minutes
    // counted from the first day's midnight.
    void anEventsAxisRunsOverItsWholeHours_data()
    {
        // from and to are the event's first minute and the end of its last interval, axisFrom and
        // axisTo the same after rounding out to full hours. Hours go on counting past midnight: 25
        // is 1 o'clock on the second day.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("axisFrom");
        QTest::addColumn<int>("axisTo");
        QTest::addColumn<QList<int>>("grid");
        QTest::addColumn<QList<int>>("labels");
        // 23:55 to 00:15 of the next day: 23 h to 1 h.
        QTest::newRow("across midnight") << 1435 << 1455 << 1380 << 1500 << QList<int>{23, 24, 25} << QList<int>{23, 24, 25};
        // One interval at 10:00: at least an hour.
        QTest::newRow("five minutes") << 600 << 605 << 600 << 660 << QList<int>{10, 11} << QList<int>{10, 11};
        // 22:10 to 04:20: seven hours, a line each.
        QTest::newRow("seven hours") << 1330 << 1700 << 1320 << 1740 << QList<int>{22, 23, 24, 25, 26, 27, 28, 29}
                                     << QList<int>{22, 23, 24, 25, 26, 27, 28, 29};
        // Ten hours would draw ten steps: every 2 h.
        QTest::newRow("ten hours") << 120 << 720 << 120 << 720 << QList<int>{2, 4, 6, 8, 10, 12}
                                   << QList<int>{2, 4, 6, 8, 10, 12};
        // Five days: a line a day.
        QTest::newRow("five days") << 0 << 5 * 1440 << 0 << 5 * 1440 << QList<int>{0, 24, 48, 72, 96, 120}
                                   << QList<int>{0, 24, 48, 72, 96, 120};
        // A whole day keeps its every 3 h.
        QTest::newRow("a day") << 0 << 1440 << 0 << 1440 << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24}
                               << QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24};
    }

    void anEventsAxisRunsOverItsWholeHours()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, axisFrom);
        QFETCH(int, axisTo);
        QFETCH(QList<int>, grid);
        QFETCH(QList<int>, labels);
        const CourseSpan event{from, to};
        // A whole day is used unchanged. Otherwise the start is rounded down and the end up: 1330
        // to 1700 becomes 22 × 60 = 1320 to 29 × 60 = 1740.
        const CourseSpan shown = event.wholeDay() ? event : event.onWholeHours();
        QCOMPARE(shown.from, axisFrom);
        QCOMPARE(shown.to, axisTo);
        const TimeAxis axis(64, 772, shown);
        const std::vector<int> lines = axis.gridLines();
        QCOMPARE(QList<int>(lines.begin(), lines.end()), grid);
        // Labels of 24 px need 36 px; the tightest grid in these rows, a day's eight steps, gives
        // 772 / 8 = 96.5, so each grid line is labelled.
        const std::vector<int> labelled = axis.labelledHours(24);
        QCOMPARE(QList<int>(labelled.begin(), labelled.end()), labels);
        QCOMPARE(axis.xOfMinute(axisFrom), 64.0);
        QCOMPARE(axis.xOfMinute(axisTo), 64.0 + 772);
        QCOMPARE(axis.minuteAt(64 + 772.0 / 2), (axisFrom + axisTo) / 2.0);
        QVERIFY(qFuzzyCompare(axis.intervalWidth(), 772.0 * 5 / (axisTo - axisFrom)));
    }

    // The intervals of an event that rains on past midnight, and a member
    // of its second day that was refused: counted from the first day's
    // midnight, the refused one takes its place between the others.
    void anEventsRefusedMemberTakesItsPlaceOnTheNextDay()
    {
        DayFolder folder;
        folder.add({23, 55, 1.0f, 0.5f, 61, 0, ClassMatrix()});
        folder.add({0, 10, 2.0f, 0.25f, 61, 0, ClassMatrix()});
        std::vector<DayInterval> intervals = folder.read();
        QCOMPARE(intervals.size(), std::size_t(2));
        intervals[1].startMinute += 1440; // the second day's, as an event's reader counts it
        // The name puts the refused file at 00:05 on 2 July, so with July1 as the first day its
        // minute is 1440 + 5 = 1445.
        const std::vector<RefusedMember> refused{{QStringLiteral("Tropolux_20090702000500.csv"), QStringLiteral("beschädigt")}};
        const DayCourse course = BuildDayCourse(intervals, refused, {}, July1);
        QCOMPARE(course.intervals.size(), std::size_t(3));
        QCOMPARE(course.intervals[0].startMinute, 1435);
        QCOMPARE(course.intervals[1].startMinute, 1445);
        QVERIFY(!course.intervals[1].listed);
        QCOMPARE(course.intervals[2].startMinute, 1450);
        // A refused member takes no number: the third entry is still number 2, whereas a damaged
        // file among the listed ones, as in the first test, uses one up.
        QCOMPARE(course.intervals[2].number, 2);
        QCOMPARE(course.intervals[2].cumulativeMm, 0.75f);
        QCOMPARE(course.unreadable, 1);
        // Without a first day a refused member's minute is that of its own day.
        QCOMPARE(BuildDayCourse(intervals, refused).intervals[0].startMinute, 5);
    }

    void logColourScaleByDecades_data()
    {
        QTest::addColumn<qint64>("largest");
        QTest::addColumn<int>("decades");
        // The number of digits sets the decades, with three as the least: 999 has three, 1000
        // four, 4 billion ten.
        QTest::newRow("an empty day keeps three decades") << qint64(0) << 3;
        QTest::newRow("9") << qint64(9) << 3;
        QTest::newRow("999") << qint64(999) << 3;
        QTest::newRow("1000") << qint64(1000) << 4;
        QTest::newRow("41328") << qint64(41328) << 5;
        QTest::newRow("4 billion") << qint64(4'000'000'000) << 10;
    }

    void logColourScaleByDecades()
    {
        QFETCH(qint64, largest);
        QFETCH(int, decades);
        const LogColourScale scale(largest);
        QCOMPARE(scale.decades(), decades);
        // Class k holds the counts with k digits, so 10 to 99 is class 2; 0 and the -1 of a
        // missing cell share class 0. The highest class tried is 3, which even the smallest scale
        // has.
        const std::pair<qint64, int> classes[] = {{-1, 0}, {0, 0}, {1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}};
        for (const auto& [count, decadeClass] : classes)
            QCOMPARE(scale.classOf(count), decadeClass);
        // The largest sum lies in the top decade, which its digits name.
        const int digits = largest > 0 ? int(QString::number(largest).size()) : 0;
        QCOMPARE(scale.classOf(largest), digits);
        QCOMPARE(scale.colourOf(0), 0xFFFFFFu);
        QCOMPARE(LogColourScale::lowerBound(1), qint64(1));
        QCOMPARE(LogColourScale::lowerBound(4), qint64(1000));
        // Each decade darker than the one below it, none white.
        int lighter = 256 * 3;
        for (int i = 1; i <= decades; ++i) {
            const std::uint32_t colour = scale.classColour(i);
            const int sum = int((colour >> 16) & 0xFF) + int((colour >> 8) & 0xFF) + int(colour & 0xFF);
            QVERIFY2(sum < lighter, qPrintable(QStringLiteral("decade %1").arg(i)));
            lighter = sum;
        }
        QCOMPARE(scale.colourOf(LogColourScale::lowerBound(decades)), scale.classColour(decades));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, scale.classColour(decades + 1));
    }
};

// Colours are plain numbers here and nothing is drawn, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestDayCourse)
#include "tst_daycourse.moc"
