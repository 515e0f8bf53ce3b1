// make_demo_archive <output-folder>
//
// Writes <output-folder>/Tropolux.zip: a week of made-up but plausible interval
// files, 30 June to 7 July 2009, for trying the viewer by hand. The same bytes
// come out on every run.

#include "tools/demo/DemoSpectrum.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

namespace tropolux::demo {
namespace {

constexpr std::uint64_t Seed = 20090703;
constexpr int IntervalsPerDay = 288;

// What fell in an interval, as the present-weather codes tell it apart.
enum class Weather { Drizzle, DrizzleRain, Rain, RainSnow, Snow, SnowGrains, Graupel, Hail };

struct PlannedInterval {
    QDate date;
    int slot = 0;               // five-minute slot of the day, 0-287
    Weather weather = Weather::Rain;
    double intensityMmH = 0.0;  // aimed at; the spectrum sets the written one
};

struct Component {
    ParticleKind kind;
    double share;               // of the interval's water
};

struct Codes {
    std::int16_t code1;         // present weather, 51-89
    const char* code2;          // synoptic style
    const char* code3;          // short letter code
};

// How an event's intensity rises and falls over its course, t in (0, 1).
enum class Profile { Stratiform, Convective };

double ProfileShape(Profile profile, double t)
{
    if (profile == Profile::Stratiform)
        return 0.15 + 0.85 * std::pow(std::sin(std::numbers::pi * t), 1.5);
    return t < 0.2 ? 0.2 + 0.8 * t / 0.2 : std::max(0.03, std::exp(-3.5 * (t - 0.2)));
}

// Widespread rain is drizzle while weak and rain once it has grown.
Weather StratiformWeather(double intensityMmH)
{
    if (intensityMmH < 0.15)
        return Weather::Drizzle;
    if (intensityMmH < 0.6)
        return Weather::DrizzleRain;
    return Weather::Rain;
}

int Slot(int hour, int minute)
{
    return hour * 12 + minute / 5;
}

// An event of the given number of intervals; weather 'rain' lets stratiform
// events turn to drizzle at their weak ends.
void AddEvent(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute, int intervals,
              Profile profile, Weather weather, double peakMmH, SplitMix64& random)
{
    for (int i = 0; i < intervals; ++i) {
        const double t = (i + 0.5) / intervals;
        const double intensity = std::max(
            0.05, peakMmH * ProfileShape(profile, t) * std::exp(0.2 * random.normal()));
        const Weather kind = profile == Profile::Stratiform && weather == Weather::Rain
            ? StratiformWeather(intensity)
            : weather;
        plan.push_back({date, Slot(hour, minute) + i, kind, intensity});
    }
}

// Consecutive intervals with the given intensities.
void AddIntervals(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute,
                  Weather weather, std::initializer_list<double> intensitiesMmH)
{
    int slot = Slot(hour, minute);
    for (double intensity : intensitiesMmH)
        plan.push_back({date, slot++, weather, intensity});
}

// A whole day of frontal rain: intensity wanders slowly on a log scale.
void AddRainyDay(std::vector<PlannedInterval>& plan, QDate date, SplitMix64& random)
{
    double level = 0.0;
    for (int slot = 0; slot < IntervalsPerDay; ++slot) {
        level = 0.97 * level + 0.22 * random.normal();
        const double intensity = std::clamp(1.3 * std::exp(level), 0.06, 30.0);
        plan.push_back({date, slot, StratiformWeather(intensity), intensity});
    }
}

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

std::vector<Component> Components(Weather weather)
{
    switch (weather) {
    case Weather::Drizzle: return {{ParticleKind::Drizzle, 1.0}};
    case Weather::DrizzleRain: return {{ParticleKind::Drizzle, 0.35}, {ParticleKind::Rain, 0.65}};
    case Weather::Rain: return {{ParticleKind::Rain, 1.0}};
    case Weather::RainSnow: return {{ParticleKind::Rain, 0.5}, {ParticleKind::Snow, 0.5}};
    case Weather::Snow: return {{ParticleKind::Snow, 1.0}};
    case Weather::SnowGrains: return {{ParticleKind::SnowGrains, 1.0}};
    case Weather::Graupel: return {{ParticleKind::Graupel, 0.6}, {ParticleKind::Rain, 0.4}};
    case Weather::Hail: return {{ParticleKind::Hail, 0.3}, {ParticleKind::Rain, 0.7}};
    }
    return {};
}

// Intensity bounds in mm/h, as the written intensity shows them.
Codes WeatherCodes(Weather weather, double intensityMmH)
{
    const double i = intensityMmH;
    switch (weather) {
    case Weather::Drizzle:
        return i < 0.2 ? Codes{51, "-DZ", "L-"} : i < 0.5 ? Codes{52, "DZ", "L"} : Codes{53, "+DZ", "L+"};
    case Weather::DrizzleRain:
        return i < 0.3 ? Codes{57, "-DZRA", "RL-"} : i < 0.5 ? Codes{58, "DZRA", "RL"} : Codes{58, "+DZRA", "RL+"};
    case Weather::Rain:
        return i < 2.5 ? Codes{61, "-RA", "R-"} : i < 10.0 ? Codes{62, "RA", "R"} : Codes{63, "+RA", "R+"};
    case Weather::RainSnow:
        return i < 1.0 ? Codes{67, "-RASN", "RS-"} : Codes{68, "RASN", "RS"};
    case Weather::Snow:
        return i < 1.0 ? Codes{71, "-SN", "S-"} : i < 2.5 ? Codes{72, "SN", "S"} : Codes{73, "+SN", "S+"};
    case Weather::SnowGrains:
        return i <= 0.5 ? Codes{77, "-SG", "SG-"} : i < 4.0 ? Codes{77, "SG", "SG"} : Codes{77, "+SG", "SG+"};
    case Weather::Graupel:
        return i < 2.0 ? Codes{87, "-GS", "GS-"} : Codes{88, "GS", "GS"};
    case Weather::Hail:
        return i < 7.5 ? Codes{89, "GR", "A"} : Codes{89, "+GR", "A+"};
    }
    return {0, "", ""};
}

struct DemoInterval {
    IntervalRecord record;
    ClassMatrix counts;
};

DemoInterval MakeInterval(const PlannedInterval& planned)
{
    // Each interval has a generator of its own, so that changing one leaves
    // the others as they were.
    SplitMix64 random(Seed ^ (static_cast<std::uint64_t>(planned.date.toJulianDay()) << 16)
                      ^ static_cast<std::uint64_t>(planned.slot));

    const double water = planned.intensityMmH / 12.0 * SamplingAreaMm2;
    Spectrum spectrum;
    for (const Component& component : Components(planned.weather))
        AddParticles(spectrum, component.kind, component.share * water, planned.intensityMmH, random);

    // The logger writes the amount to the micrometre; the intensity follows
    // from it over the five minutes.
    const long long amountUm = std::llround(spectrum.waterVolumeMm3 / SamplingAreaMm2 * 1000.0);
    const double intensity = amountUm * 12 / 1000.0;
    const Codes codes = WeatherCodes(planned.weather, intensity);

    DemoInterval interval;
    IntervalRecord& record = interval.record;
    const QTime start = QTime(0, 0).addSecs(planned.slot * 300);
    record.date = planned.date.toString(u"dd.MM.yyyy");
    record.time = start.toString(u"HH:mm:ss");
    record.intensity = static_cast<float>(intensity);
    record.amount = static_cast<float>(amountUm / 1000.0);
    record.weatherCode1 = codes.code1;
    record.weatherCode2 = fixtures::EncloseWeatherCode(QString::fromLatin1(codes.code2));
    record.weatherCode3 = fixtures::EncloseWeatherCode(QString::fromLatin1(codes.code3));
    record.particleCount = spectrum.particles;
    interval.counts = spectrum.counts;
    return interval;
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
        const DemoInterval interval = MakeInterval(planned);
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
