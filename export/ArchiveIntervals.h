#pragma once

// An archive's interval files read in the process with libzip, one day at a
// time: an export of years holds no more than one day's readings, and never
// writes a member to disk. The members are those that the calendar marks
// (DayOfMemberName), under the bounds that the viewer's reader keeps.

#include "data/DayIntervals.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tropolux {

// One day of an archive: the intervals that could be read, in the order of
// their start time, and a German message for each member left out.
struct ArchiveDay {
    QDate day;
    std::vector<DayInterval> intervals; // each with a reading, and its name's bytes
    QStringList skipped;                // names shown printable (PrintableName)
    // Members left out beyond the first MaxNamedPerDay, counted alone: a
    // damaged or hostile archive may hold a day of thousands.
    qsizetype unnamed = 0;
};

inline constexpr qsizetype MaxNamedPerDay = 100;

class ArchiveIntervals {
public:
    // Opens the archive and lists its interval files from `from` to `to`,
    // both included; an invalid date leaves that end open. Null, with a
    // German message in *problem, when the archive cannot be read.
    static std::unique_ptr<ArchiveIntervals> Open(const QString& archivePath, QDate from, QDate to,
                                                  QString* problem);
    ~ArchiveIntervals();
    ArchiveIntervals(const ArchiveIntervals&) = delete;
    ArchiveIntervals& operator=(const ArchiveIntervals&) = delete;

    // The days in the range that have members, sorted.
    const QList<QDate>& days() const { return days_; }
    qsizetype memberCount() const { return static_cast<qsizetype>(members_.size()); }

    // Reads day `index` of days(). A member is left out, and named, when
    // it is larger than an interval file may be (by the directory or on
    // unpacking), fails its checksum, cannot be unpacked, has a bad item,
    // carries no start time in its name, or starts at the same time as one
    // before it.
    ArchiveDay readDay(qsizetype index);

private:
    struct Member {
        std::int32_t julianDay;
        std::int32_t minute; // after midnight, MEZ; -1 when the name has none
        std::uint32_t index; // in the archive
    };

    ArchiveIntervals() = default;
    void readMember(const Member& member, ArchiveDay& day);
    // Notes a member left out: by the printable form of its name, as long
    // as the day has room.
    template <class Fault>
    void skip(ArchiveDay& day, const QByteArray& member, Fault fault) const;

    struct Zip;
    std::unique_ptr<Zip> zip_;
    QString archiveName_; // printable, for messages
    QList<QDate> days_;
    // Members of each day, sorted by start time then by name; dayStarts_[i]
    // is the first of day i, and one more marks the end.
    std::vector<Member> members_;
    std::vector<std::size_t> dayStarts_;
    std::vector<char> buffer_; // MaxIntervalFileBytes + 1: one byte tells a member that lies about its size
};

} // namespace tropolux
