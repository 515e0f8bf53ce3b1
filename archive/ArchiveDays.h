#pragma once

#include "archive/ZipDirectory.h"

#include <QDate>
#include <QList>
#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

namespace tropolux {

// The day of an archive member that is an interval file at the archive's
// top level, as the day index would find it after extraction: "Tropolux_"
// in any letter case, eight digits of a real date, then anything without a
// folder separator, then ".csv" in any letter case. A name with a NUL byte
// is none: unzip ends the name there.
// The name must also be plain (PlainMemberName): the viewer takes no other.
// (DayOfPattern below is the day whose pattern takes a member at all.)
std::optional<QDate> DayOfMemberName(std::string_view name);

// The logger names its files with letters, digits and "_", "-", "."; any
// other byte (a blank, a bracket left from a control sequence, a byte that is
// no ASCII, a folder separator) marks a name that the viewer did not expect
// and does not take.
bool PlainMemberName(std::string_view name);

// The day of the pattern "Tropolux_" + YYYYMMDD + "*" that takes a member,
// as unzip -C matches it: letter case ignored, anything after the date,
// folders included.
std::optional<QDate> DayOfPattern(std::string_view name);

// Of a day's interval files (names for which DayOfMemberName gives the day),
// those that a day's list takes: one of each name whatever its letter case,
// in the order of the names with letter case ignored (which is that of
// their times), at most MaxIntervalFiles. The others are `beyond`.
struct ListedNames {
    QList<QByteArray> taken;
    qsizetype beyond = 0;
};
ListedNames FirstNamesOfTheDay(QList<QByteArray> names);

class ArchiveIndex;

struct ArchiveDayList {
    // Sorted, each once. Of a damaged directory, the days of the members
    // before the damage: unzip extracts those.
    QList<QDate> days;
    ZipFault fault = ZipFault::None;
    QString problem;               // German, for the user; empty without a fault
    // Whether ArchiveProblem tells of the fault too: then the window said
    // so when it opened the archive, and the extractor says so at a pick.
    bool problemAtTheEnd = false;
};

// The days for which the archive holds interval files, as its index has
// them, and a message that says why where it is missing, unreadable or
// damaged.
ArchiveDayList DayListOf(const ArchiveIndex& index);

// The same, reading the archive's index (ArchiveIndex::Read): safe on any
// thread, but not for the window's.
ArchiveDayList ArchiveDays(const QString& archivePath);

// The German message for a fault of the archive; `why` is the system's
// reason where it could not be read.
QString ArchiveFaultText(const QString& archivePath, ZipFault fault, const QString& why);

// A German message when `archivePath` is missing, no ordinary file, or no
// readable zip archive; the empty text when its end records lead to a
// directory. Only the end of the file is read, so this is quick for any
// size: damage inside the directory shows when ArchiveDays reads it.
QString ArchiveProblem(const QString& archivePath);

} // namespace tropolux
