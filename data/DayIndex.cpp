#include "data/DayIndex.h"

#include <QDir>

namespace tropolux {

namespace {
const QString IntervalPrefix = QStringLiteral("Tropolux_");
}

QString SelectedDateText(QDate day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QString DayFilePattern(const QString& selectedDate)
{
    return IntervalPrefix + selectedDate + QStringLiteral("*.csv");
}

QString AllIntervalFilesPattern()
{
    return IntervalPrefix + QStringLiteral("*.csv");
}

DayIndex BuildDayIndex(const QString& dataDir, const QString& selectedDate)
{
    const QDir dir(dataDir);
    // Name filters ignore letter case unless told otherwise; so does the
    // sort, so that a name in capitals still falls at its time of day.
    const QStringList names = dir.entryList({DayFilePattern(selectedDate)},
                                            QDir::Files | QDir::NoSymLinks,
                                            QDir::Name | QDir::IgnoreCase);
    DayIndex index;
    index.files = names.mid(0, MaxIntervalFiles);
    return index;
}

QString IntervalListEntry(const QString& fileName)
{
    return fileName.mid(17, 2) + QLatin1Char(':') + fileName.mid(19, 2);
}

} // namespace tropolux
