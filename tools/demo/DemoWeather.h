#pragma once

#include "data/IntervalRecord.h"
#include "tools/demo/DemoSpectrum.h"

#include <QDate>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tropolux::demo {

inline constexpr int IntervalsPerDay = 288;

// What fell in an interval, as the present-weather codes tell it apart.
enum class Weather { Drizzle, DrizzleRain, Rain, RainSnow, Snow, SnowGrains, Graupel, Hail };

struct PlannedInterval {
    QDate date;
    int slot = 0;               // five-minute slot of the day, 0-287
    Weather weather = Weather::Rain;
    double intensityMmH = 0.0;  // aimed at; the spectrum sets the written one
};

// How an event's intensity rises and falls over its course.
enum class Profile { Stratiform, Convective };

// Widespread rain is drizzle while weak and rain once it has grown.
Weather StratiformWeather(double intensityMmH);

// Slot of the day that starts at hour:minute.
int Slot(int hour, int minute);

// An event of the given number of intervals from hour:minute on, peaking at
// about peakMmH; weather 'rain' lets stratiform events turn to drizzle at
// their weak ends.
void AddEvent(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute, int intervals,
              Profile profile, Weather weather, double peakMmH, SplitMix64& random);

// Consecutive intervals with the given intensities.
void AddIntervals(std::vector<PlannedInterval>& plan, QDate date, int hour, int minute,
                  Weather weather, std::initializer_list<double> intensitiesMmH);

// A whole day of frontal rain: intensity wanders slowly on a log scale.
void AddRainyDay(std::vector<PlannedInterval>& plan, QDate date, SplitMix64& random);

struct DemoInterval {
    IntervalRecord record;
    ClassMatrix counts;
};

// The interval file's record and counts. Each interval draws from a generator
// of its own, seeded from `seed`, its date and slot, so that changing one
// interval of a plan leaves the others as they were.
DemoInterval MakeInterval(const PlannedInterval& planned, std::uint64_t seed);

} // namespace tropolux::demo
