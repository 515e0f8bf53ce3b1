/*
 * Turns each file name into one entry, in the order given: the start comes from the name alone and
 * the content from the file, so a failure of one leaves the other usable.
 */
#include "data/DayIntervals.h"

#include <QDir>
#include <QFile>

namespace tropolux {

std::optional<IntervalStart> IntervalStartOfName(const QString& fileName)
{
    // "Tropolux_" is 9 characters; then yyyyMMdd and hhmm.
    if (fileName.size() < 21)
        return std::nullopt;
    const QDate day = QDate::fromString(fileName.mid(9, 8), QStringLiteral("yyyyMMdd"));
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = fileName.mid(17, 2).toInt(&hourOk);
    const int minute = fileName.mid(19, 2).toInt(&minuteOk);
    // toInt() accepts a sign, so "-5" converts without error and only the range test turns it
    // away.
    if (!day.isValid() || !hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    // "1435" in the name gives 14 * 60 + 35 = 875.
    return IntervalStart{day, hour * 60 + minute};
}

std::vector<DayInterval> ReadDayIntervals(const QString& dataDir, const QStringList& fileNames)
{
    const QDir dir(dataDir);
    std::vector<DayInterval> day;
    day.reserve(fileNames.size());
    for (const QString& name : fileNames) {
        DayInterval interval;
        interval.fileName = QFile::encodeName(name);
        const std::optional<IntervalStart> start = IntervalStartOfName(name);
        // 0 is midnight, so a missing time needs a value that no valid name can give.
        interval.startMinute = start ? start->minute : -1;
        ReadOutcome<IntervalReading> outcome = ReadIntervalFile(dir.filePath(name));
        if (outcome.ok())
            interval.reading = std::move(*outcome.value);
        else
            interval.failure = std::move(outcome.failure);
        day.push_back(std::move(interval));
    }
    return day;
}

} // namespace tropolux
