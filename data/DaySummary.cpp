/*
 * Derives a day's duration from the number of its files alone, and its total from the amounts
 * read, added one by one in the given order because single-precision sums depend on it.
 */
#include "data/DaySummary.h"

#include "data/IntervalReader.h"

#include <algorithm>

namespace tropolux {

namespace {
constexpr int MinutesPerInterval = 5;
}

QString IntervalCountText(int intervalCount)
{
    return QString::number(intervalCount) + QStringLiteral("\nIntervalle\nmit Regen\n(MEZ)");
}

int RainMinutes(int intervalCount)
{
    return MinutesPerInterval * intervalCount;
}

QString RainDurationText(int intervalCount)
{
    const int minutes = RainMinutes(intervalCount);
    // 13 files make 65 minutes, shown as "1h05min": the minutes are padded to two digits, the
    // hours are not.
    return QStringLiteral("%1h%2min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DayTotalText(float totalMm, const RegionalSeparators& separators)
{
    // At least one integer digit and exactly one decimal, as a fixed-point
    // field wide enough for any float.
    return FormatField(totalMm, QStringLiteral("F60.1"), separators).trimmed() + QStringLiteral(" mm");
}

void RainFigures::add(float amountMm, float intensityMmH)
{
    // With nothing counted yet the intensity sets the peak outright, so this test has to run
    // before the count goes up.
    peak_ = intervals_ == 0 ? intensityMmH : std::max(peak_, intensityMmH);
    ++intervals_;
    total_.add(amountMm);
}

DayTotal SumDayTotal(const QString& dataDir, const QStringList& fileNames, const QString& sourceName)
{
    DayTotal total;
    AmountSum sum;
    for (const QString& name : fileNames) {
        // The name is appended as it stands, so dataDir must end in a separator.
        const auto amount = ReadIntervalAmount(dataDir + name);
        if (amount.ok())
            sum.add(*amount.value);
        else if (sourceName.isEmpty())
            total.failures << amount.failure.message();
        else
            total.failures << amount.failure.messageNaming(sourceName + QStringLiteral(": ") + name);
    }
    total.sumMm = sum.mm();
    return total;
}

} // namespace tropolux
