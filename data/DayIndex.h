#pragma once

#include "archive/Bounds.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tropolux {

// "YYYYMMDD", the form in which the interval files name their day.
QString SelectedDateText(QDate day);

// The wildcard of one day's interval files, e.g. "Tropolux_20090703*.csv".
QString DayFilePattern(const QString& selectedDate);

// The wildcard that covers every interval file, whatever its day.
QString AllIntervalFilesPattern();

struct DayIndex {
    QStringList files;     // file names without folder, sorted, at most MaxIntervalFiles
    QStringList leftOut;   // further matching names, neither stored nor listed
};

// The ordinary files of dataDir that belong to the day, letter case ignored,
// sorted by name, which within one day sorts them by time. Symbolic links
// are not followed: the extractor never makes one that we should read.
DayIndex BuildDayIndex(const QString& dataDir, const QString& selectedDate);

// The list entry of an interval file: its hour and minute, "hh:mm", taken
// from characters 18-19 and 20-21 of its name.
QString IntervalListEntry(const QString& fileName);

} // namespace tropolux
