#include "data/DaySummary.h"

#include "data/IntervalReader.h"

namespace tropolux {

namespace {
constexpr int MinutesPerInterval = 5;
}

QString IntervalCountText(int intervalCount)
{
    return QString::number(intervalCount) + QStringLiteral("\nIntervalle\nmit Regen\n(MEZ)");
}

QString RainDurationText(int intervalCount)
{
    const int minutes = MinutesPerInterval * intervalCount;
    return QStringLiteral("%1h%2min").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DayTotalText(float totalMm, const RegionalSeparators& separators)
{
    // At least one integer digit and exactly one decimal, as a fixed-point
    // field wide enough for any float.
    return FormatField(totalMm, QStringLiteral("F60.1"), separators).trimmed() + QStringLiteral(" mm");
}

DayTotal SumDayTotal(const QString& dataDir, const QStringList& fileNames, const QString& sourceName)
{
    DayTotal total;
    for (const QString& name : fileNames) {
        const auto amount = ReadIntervalAmount(dataDir + name);
        if (amount.ok())
            total.sumMm += *amount.value;
        else if (sourceName.isEmpty())
            total.failures << amount.failure.message();
        else
            total.failures << amount.failure.messageNaming(sourceName + QStringLiteral(": ") + name);
    }
    return total;
}

} // namespace tropolux
