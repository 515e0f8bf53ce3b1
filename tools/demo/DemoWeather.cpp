/*
 * Plans made-up weather as a list of five-minute intervals and turns each planned interval into a
 * logger record with its counts. The Add functions only append dates, slots, kinds and intensities
 * to a plan; MakeInterval later draws the particles for one entry. The planned intensity sets how
 * much water to draw, while the written amount, intensity and codes come from the particles
 * actually counted, so the two intensities differ a little.
 */
#include "tools/demo/DemoWeather.h"

#include "tools/fixtures/IntervalFileWriter.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tropolux::demo {
namespace {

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
double ProfileShape(Profile profile, double t)
{
    // Both shapes peak at 1, so the caller's peak scales them directly: the stratiform one at t =
    // 0.5, the convective one at t = 0.2, after which it falls to about 0.25 by t = 0.6.
    if (profile == Profile::Stratiform)
        return 0.15 + 0.85 * std::pow(std::sin(std::numbers::pi * t), 1.5);
    return t < 0.2 ? 0.2 + 0.8 * t / 0.2 : std::max(0.03, std::exp(-3.5 * (t - 0.2)));
}

// The shares of a kind of weather add up to 1, so splitting the water among its particles keeps
// the planned total.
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

} // namespace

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

// Slots are not wrapped at midnight: five intervals from 23:50 get slots 286 to 290 under the same
// date, so a caller whose events may run over has to drop those above 287.
void AddEvent(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute, int intervals,
              Profile profile, Weather weather, double peakMmH, SplitMix64& random)
{
    for (int i = 0; i < intervals; ++i) {
        // The middle of each interval, so t never reaches 0 or 1: five intervals give 0.1, 0.3,
        // 0.5, 0.7 and 0.9.
        const double t = (i + 0.5) / intervals;
        const double intensity = std::max(
            0.05, peakMmH * ProfileShape(profile, t) * std::exp(0.2 * random.normal()));
        const Weather kind = profile == Profile::Stratiform && weather == Weather::Rain
            ? StratiformWeather(intensity)
            : weather;
        plan.push_back({date, Slot(hour, minute) + i, kind, intensity});
    }
}

void AddIntervals(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute,
                  Weather weather, std::initializer_list<double> intensitiesMmH)
{
    int slot = Slot(hour, minute);
    for (double intensity : intensitiesMmH)
        plan.push_back({date, slot++, weather, intensity});
}

void AddRainyDay(std::vector<PlannedInterval>& plan, QDate date, SplitMix64& random)
{
    double level = 0.0;
    for (int slot = 0; slot < IntervalsPerDay; ++slot) {
        // Each level keeps 97% of the last, so a deviation takes nearly two hours to halve. The
        // level settles to a spread of about 0.9 around 0, which puts most intensities between
        // about 0.5 and 3.2 mm/h.
        level = 0.97 * level + 0.22 * random.normal();
        const double intensity = std::clamp(1.3 * std::exp(level), 0.06, 30.0);
        plan.push_back({date, slot, StratiformWeather(intensity), intensity});
    }
}

DemoInterval MakeInterval(const PlannedInterval& planned, std::uint64_t seed)
{
    // The shift leaves the low 16 bits to the slot, so under one seed no two intervals of a plan's
    // days start from the same state.
    SplitMix64 random(seed ^ (static_cast<std::uint64_t>(planned.date.toJulianDay()) << 16)
                      ^ static_cast<std::uint64_t>(planned.slot));

    // Rain depth in five minutes times the sampling area: 6 mm/h is 0.5 mm, or 2500 mm^3.
    const double water = planned.intensityMmH / 12.0 * SamplingAreaMm2;
    Spectrum spectrum;
    for (const Component& component : Components(planned.weather))
        AddParticles(spectrum, component.kind, component.share * water, planned.intensityMmH, random);

    // The logger writes the amount to the micrometre; the intensity follows
    // from it over the five minutes.
    const long long amountUm = std::llround(spectrum.waterVolumeMm3 / SamplingAreaMm2 * 1000.0);
    // 100 micrometres give 1.2 mm/h, so written intensities move in steps of 0.012 mm/h.
    const double intensity = amountUm * 12 / 1000.0;
    // Coded from the written intensity, not the planned one, so that the record agrees with
    // itself. The gap can matter: a single hailstone in class 21 adds 16 micrometres, or 0.19
    // mm/h.
    const Codes codes = WeatherCodes(planned.weather, intensity);

    DemoInterval interval;
    IntervalRecord& record = interval.record;
    // QTime wraps at midnight, so slot 288 would come out as 00:00:00 under the old date; slots
    // must stay within 0-287.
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

} // namespace tropolux::demo
