#pragma once

#include "util/FormatField.h"

#include <QString>
#include <QStringList>

namespace tropolux {

// The interval count above the list: the count, then "Intervalle",
// "mit Regen" and "(MEZ)", on four lines split by a bare line feed.
QString IntervalCountText(int intervalCount);

// The rain duration, five minutes per interval file: "1h10min" for 14 files.
QString RainDurationText(int intervalCount);

// The day total in mm with one decimal and the regional separator: "0,5 mm".
QString DayTotalText(float totalMm, const RegionalSeparators& separators);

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
