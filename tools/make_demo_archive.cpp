// make_demo_archive <output-folder>
//
// Writes <output-folder>/Tropolux.zip: a week of made-up but plausible interval
// files, 30 June to 7 July 2009, for trying the viewer by hand. The same bytes
// come out on every run.

#include "tools/demo/DemoWeather.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <map>
#include <vector>

namespace tropolux::demo {
namespace {

constexpr std::uint64_t Seed = 20090703;

std::vector<PlannedInterval> DemoPlan()
{
    SplitMix64 random(Seed);
    std::vector<PlannedInterval> plan;

    // 30 June: drizzle from 16:20, turning to light rain until 17:25.
    const QDate june30(2009, 6, 30);
    AddIntervals(plan, june30, 16, 20, Weather::Drizzle, {0.1, 0.3, 0.6, 0.35, 0.22});
    AddEvent(plan, june30, 16, 45, 9, Profile::Stratiform, Weather::Rain, 1.3, random);

    // 1 July: a thunderstorm, graupel and hail at its front, 17:05-19:30.
    const QDate july1(2009, 7, 1);
    AddIntervals(plan, july1, 17, 5, Weather::Graupel, {1.2, 3.5});
    AddIntervals(plan, july1, 17, 15, Weather::Hail, {6.0, 14.0, 28.0});
    AddEvent(plan, july1, 17, 30, 14, Profile::Convective, Weather::Rain, 45.0, random);
    AddEvent(plan, july1, 18, 40, 11, Profile::Stratiform, Weather::Rain, 1.8, random);

    // 2 July: dry.

    // 3 July: rain in the early morning, a heavy shower at midday.
    const QDate july3(2009, 7, 3);
    AddEvent(plan, july3, 4, 40, 44, Profile::Stratiform, Weather::Rain, 4.0, random);
    AddEvent(plan, july3, 12, 0, 30, Profile::Convective, Weather::Rain, 25.0, random);

    // 4 July: one shower of an hour.
    const QDate july4(2009, 7, 4);
    AddEvent(plan, july4, 10, 0, 12, Profile::Convective, Weather::Rain, 8.0, random);

    // 5 July: rain all day long.
    AddRainyDay(plan, QDate(2009, 7, 5), random);

    // 6 July: a cold night (the site is high up), then graupel showers.
    const QDate july6(2009, 7, 6);
    AddIntervals(plan, july6, 1, 40, Weather::RainSnow, {0.6, 1.4, 1.1, 0.8});
    AddEvent(plan, july6, 2, 0, 18, Profile::Stratiform, Weather::Snow, 3.0, random);
    AddIntervals(plan, july6, 5, 0, Weather::SnowGrains, {0.2, 0.4, 0.45, 0.9, 2.2, 4.6});
    AddIntervals(plan, july6, 14, 10, Weather::Graupel, {0.8, 1.6, 3.1, 2.7, 1.0});
    AddIntervals(plan, july6, 14, 35, Weather::Rain, {0.9});

    // 7 July: a single interval of light drizzle.
    AddIntervals(plan, QDate(2009, 7, 7), 8, 15, Weather::Drizzle, {0.12});

    return plan;
}

int Run(const QString& outputFolder)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QDir().mkpath(outputFolder)) {
        err << "cannot create " << outputFolder << '\n';
        return 1;
    }
    QTemporaryDir scratch(QDir(outputFolder).filePath(QStringLiteral("tropolux-demo-XXXXXX")));
    if (!scratch.isValid()) {
        err << "cannot create a scratch folder in " << outputFolder << '\n';
        return 1;
    }

    struct DaySummary {
        int intervals = 0;
        double amountMm = 0.0;
    };
    std::map<QDate, DaySummary> days;
    for (QDate date(2009, 6, 30); date <= QDate(2009, 7, 7); date = date.addDays(1))
        days[date] = {};

    QStringList files;
    QString error;
    for (const PlannedInterval& planned : DemoPlan()) {
        const DemoInterval interval = MakeInterval(planned, Seed);
        const QString path = scratch.filePath(
            fixtures::IntervalFileName(planned.date, planned.slot / 12, planned.slot % 12 * 5));
        if (!fixtures::WriteIntervalFile(path, interval.record, interval.counts,
                                         fixtures::LineEnd::CrLf, &error)) {
            err << error << '\n';
            return 1;
        }
        files << path;
        DaySummary& day = days[planned.date];
        ++day.intervals;
        day.amountMm += interval.record.amount;
    }

    const QString archive = QDir(outputFolder).filePath(QStringLiteral("Tropolux.zip"));
    if (!fixtures::WriteZipArchive(archive, files, fixtures::DefaultArchiveFileTime(), &error)) {
        err << error << '\n';
        return 1;
    }

    for (const auto& [date, day] : days) {
        out << date.toString(u"yyyy-MM-dd") << ": " << day.intervals << " intervals, "
            << QString::number(day.amountMm, 'f', 1) << " mm\n";
    }
    out << "wrote " << archive << " (" << files.size() << " files)\n";
    return 0;
}

} // namespace
} // namespace tropolux::demo

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: make_demo_archive <output-folder>\n";
        return 2;
    }
    return tropolux::demo::Run(arguments.at(1));
}
