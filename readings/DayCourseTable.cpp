#include "readings/DayCourseTable.h"

#include "readings/ReadingsPanel.h"
#include "readings/SpokenReadings.h"

namespace tropolux {

namespace {

QString StartText(int startMinute)
{
    if (startMinute < 0)
        return QStringLiteral("??:??");
    return QStringLiteral("%1:%2").arg(startMinute / 60, 2, 10, QLatin1Char('0')).arg(startMinute % 60, 2, 10, QLatin1Char('0'));
}

QString StateText(const CourseInterval& interval)
{
    if (!interval.readable)
        return QStringLiteral("nicht lesbar");
    if (!interval.implausible.isEmpty())
        return QStringLiteral("unplausibel: ") + interval.implausible;
    return {};
}

} // namespace

QString DayCourseColumnName(DayCourseColumn column)
{
    switch (column) {
    case DayCourseColumn::Start: return QStringLiteral("Beginn (MEZ)");
    case DayCourseColumn::Intensity: return QStringLiteral("Intensität");
    case DayCourseColumn::Amount: return QStringLiteral("Menge");
    case DayCourseColumn::SumSinceMidnight: return QStringLiteral("Summe seit Mitternacht");
    case DayCourseColumn::Particles: return QStringLiteral("Partikelzahl");
    case DayCourseColumn::Weather: return QStringLiteral("Wetter");
    case DayCourseColumn::State: break;
    }
    return QStringLiteral("Zustand");
}

QString DayCourseCellText(const CourseInterval& interval, DayCourseColumn column, const RegionalSeparators& separators)
{
    switch (column) {
    case DayCourseColumn::Start: return StartText(interval.startMinute);
    case DayCourseColumn::SumSinceMidnight: return AmountText(interval.cumulativeMm, separators);
    case DayCourseColumn::State: return StateText(interval);
    default: break;
    }
    // Values that were never read are not 0: they are left empty.
    if (!interval.readable)
        return {};
    switch (column) {
    case DayCourseColumn::Intensity: return IntensityText(interval.intensity, separators);
    case DayCourseColumn::Amount: return AmountText(interval.amount, separators);
    case DayCourseColumn::Particles: return QString::number(interval.particles);
    case DayCourseColumn::Weather: return SpokenWeather(interval.code, interval.intensity);
    default: break;
    }
    return {};
}

QString DayCourseCellDescription(const CourseInterval& interval, DayCourseColumn column)
{
    return column == DayCourseColumn::State && !interval.readable ? interval.failure : QString();
}

} // namespace tropolux
