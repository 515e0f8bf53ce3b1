#pragma once
// A whole day's intervals at once, for the views and exports that look at
// the day rather than one interval: each file's start time, its readings
// and counts, or why it could not be read.
#include "data/IntervalReader.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tropolux {

struct DayInterval {
    // The name's bytes as the archive or the folder holds them: they need
    // not be UTF-8, and whoever shows or stores the name says how.
    QByteArray fileName;
    // Start of the interval in minutes after midnight, MEZ, as the list
    // shows it: hour and minute from the file's name.
    int startMinute = 0;
    std::optional<IntervalReading> reading;
    ReadFailure failure; // meaningful only without a reading
};

// A member of the day that the archive holds and the viewer did not take:
// damaged, too large, or never extracted, with the German reason.
struct RefusedMember {
    QString name;   // the member's name, printable
    QString reason;
};

// The day and start minute in an interval file's name,
// "Tropolux_YYYYMMDDhhmm…": nothing when the name does not carry a valid
// date and time there.
struct IntervalStart {
    QDate day;
    int minute = 0;
};
std::optional<IntervalStart> IntervalStartOfName(const QString& fileName);

// Reads the named files of dataDir in the given order. A file that cannot be
// read keeps its place, with the failure instead of a reading, so that a
// view can mark it. A name without a valid time gets start minute -1.
std::vector<DayInterval> ReadDayIntervals(const QString& dataDir, const QStringList& fileNames);

} // namespace tropolux
