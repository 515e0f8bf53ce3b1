/*
 * Gives the words for one cell at a time, chosen by column. The drops' columns are not listed one
 * by one: their place in DayCourseColumn is converted into a DropReading, and names and texts then
 * come from the drops' own functions. This ties the order of the two enums together.
 */
#include "readings/DayCourseTable.h"

#include "readings/DropReadings.h"
#include "readings/ReadingsPanel.h"
#include "readings/SpokenReadings.h"

namespace tropolux {

namespace {

// A negative minute marks an interval without a valid time. Otherwise 365 gives "06:05".
QString StartText(int startMinute)
{
    if (startMinute < 0)
        return QStringLiteral("??:??");
    return QStringLiteral("%1:%2").arg(startMinute / 60, 2, 10, QLatin1Char('0')).arg(startMinute % 60, 2, 10, QLatin1Char('0'));
}

QString StateText(const CourseInterval& interval)
{
    // Tested first, so an unreadable interval is never called implausible.
    if (!interval.readable)
        return QStringLiteral("nicht lesbar");
    if (!interval.implausible.isEmpty())
        return QStringLiteral("unplausibel: ") + interval.implausible;
    return {};
}

// A range test, so the drops' columns must stay together in the enum, with these two at the ends.
// Area lies outside it.
bool IsDropColumn(DayCourseColumn column)
{
    return column >= DayCourseColumn::RainRateFromDrops && column <= DayCourseColumn::LiquidWaterContent;
}

// Valid only for the drops' columns. Reflectivity, for example, is column 8 and the first of them
// is column 6, which gives 2, DropReading::Reflectivity.
DropReading ReadingOf(DayCourseColumn column)
{
    return DropReading(int(column) - int(DayCourseColumn::RainRateFromDrops));
}

// Here 14 - 6 = 8. This proves the number of columns but not their order, which has to be kept by
// hand.
static_assert(int(DayCourseColumn::Area) - int(DayCourseColumn::RainRateFromDrops) == DropReadingCount,
              "a column for each of the drops' readings");

// A drops' cell of a readable interval: its value, or why it has none.
QString DropCellText(const CourseInterval& interval, DayCourseColumn column, QChar decimal, const SamplingArea& area)
{
    // Covers the area's own column too, which then says the same as the drops' values.
    if (!area.isSet())
        return NoAreaText();
    // Before the test for drops, so that an interval without any still shows its area.
    if (column == DayCourseColumn::Area)
        return area.text(decimal);
    if (!interval.drops)
        return NoDropsText();
    return DropReadingText(*interval.drops, ReadingOf(column), decimal);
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
    case DayCourseColumn::Area: return AreaName();
    case DayCourseColumn::State: return QStringLiteral("Zustand");
    default: break;
    }
    // The columns left over are the drops'; a new column of another kind needs a case above, or
    // ReadingOf would give a reading that does not exist.
    return DropReadingName(ReadingOf(column));
}

QString DayCourseCellText(const CourseInterval& interval, DayCourseColumn column, const RegionalSeparators& separators,
                          const SamplingArea& area)
{
    // These three are answered before the test for readability, because an unreadable interval has
    // them too.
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
    // An empty decimal separator becomes a point, since at(0) needs a character; of a longer one
    // only the first counts.
    if (IsDropColumn(column) || column == DayCourseColumn::Area)
        return DropCellText(interval, column, separators.decimal.isEmpty() ? QLatin1Char('.') : separators.decimal.at(0), area);
    return {};
}

QString DayCourseCellDescription(const CourseInterval& interval, DayCourseColumn column)
{
    return column == DayCourseColumn::State && !interval.readable ? interval.failure : QString();
}

} // namespace tropolux
