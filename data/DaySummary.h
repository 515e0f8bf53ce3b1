#pragma once

#include "util/FormatField.h"

#include <QString>
#include <QStringList>

namespace tropolux {

// The interval count above the list: the count, then "Intervalle",
// "mit Regen" and "(MEZ)", on four lines split by a bare line feed.
QString IntervalCountText(int intervalCount);

// The rain duration in minutes, five minutes per interval file.
int RainMinutes(int intervalCount);

// The rain duration as the window shows it: "1h10min" for 14 files.
QString RainDurationText(int intervalCount);

// The day total in mm with one decimal and the regional separator: "0,5 mm".
QString DayTotalText(float totalMm, const RegionalSeparators& separators);

// The day total as the window sums it: item 4 of each interval, in the
// list's order, added to a 32-bit float that starts at 0. Every total of
// the program (a day, a month, an event) is summed by it, so that no two
// views of the same days disagree.
class AmountSum {
public:
    void add(float amountMm) { mm_ += amountMm; }
    float mm() const { return mm_; }

private:
    float mm_ = 0.0f;
};

// The figures the window gives a day, for any run of intervals added in
// time order: their count, the rain duration, the total (AmountSum) and the
// highest intensity (item 3, mm/h).
class RainFigures {
public:
    void add(float amountMm, float intensityMmH);
    // An interval file whose amount cannot be read: it counts for the
    // duration alone, as the main window counts its list.
    void addUnread() { ++intervals_; }
    int intervals() const { return intervals_; }
    int rainMinutes() const { return RainMinutes(intervals_); }
    float totalMm() const { return total_.mm(); }
    // 0 without any interval.
    float peakIntensity() const { return peak_; }

private:
    int intervals_ = 0;
    AmountSum total_;
    float peak_ = 0.0f;
};

struct DayTotal {
    float sumMm = 0.0f;     // summed in single precision, in file order
    QStringList failures;   // German, one per file left out of the sum
};

// Sums item 4, the amount, of each named file in dataDir. A file that cannot
// be read is named in `failures` and left out of the sum: as the member
// "SOURCE: NAME" of the archive `sourceName` when one is given, else by its
// path.
DayTotal SumDayTotal(const QString& dataDir, const QStringList& fileNames, const QString& sourceName = {});

} // namespace tropolux
