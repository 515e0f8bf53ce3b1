#pragma once

// An archive's interval files read in the process, one day at a time,
// through the archive's index and its member reader: an export of years
// holds no more than the days it works on, and never writes a member to
// disk. The members are those that unzip writes as interval files of the
// day (IndexedMember::intervalFile), under the bounds that the viewer's
// reader keeps.

#include "archive/ArchiveIndex.h"
#include "data/DayIntervals.h"
#include "data/RainPeriods.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tropolux {

class MemberReader;

// One day of an archive: the intervals that could be read, in the order of
// their start time, and a German message for each member left out.
struct ArchiveDay {
    QDate day;
    std::vector<DayInterval> intervals; // each with a reading, and its name's bytes
    std::vector<IntervalFigure> heads;  // readDayFigures' instead
    QStringList skipped;                // names shown printable (PrintableName)
    // Of those, the interval files with a start time that could not be
    // read (readDay), for a course to mark their place.
    std::vector<RefusedMember> unreadable;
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
    // The same from an index read before, as the window holds one.
    static std::unique_ptr<ArchiveIntervals> Open(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                                  QString* problem);
    ~ArchiveIntervals();
    ArchiveIntervals(const ArchiveIntervals&) = delete;
    ArchiveIntervals& operator=(const ArchiveIntervals&) = delete;

    // The days in the range that have members, sorted.
    const QList<QDate>& days() const { return days_; }
    qsizetype memberCount() const { return memberCount_; }
    // German, when the archive's directory is damaged: the members before
    // the damage are read, as unzip extracts them, and the rest is missing.
    const QString& damage() const { return damage_; }

    // Reads day `index` of days(). A member is left out, and named, when
    // the member reader refuses it (MemberReader::read), it has a bad
    // item, carries no start time in its name, or starts at the same time
    // as one before it. Safe to call from several threads at once.
    ArchiveDay readDay(qsizetype index) const;
    // Day `index` as the main window lists and sums it, into `heads`: the
    // same interval files, each with its first four items (ParseIntervalHead);
    // one whose items do not read is still listed, without an amount, as
    // are two with the same start. Safe to call from several threads at once.
    ArchiveDay readDayFigures(qsizetype index) const;

private:
    ArchiveIntervals() = default;
    // The members of the day that the window lists, in start order; the
    // others are named in `day`, as is a day whose entries no longer read.
    std::vector<const IndexedMember*> listedMembers(const IndexedDay& dayMembers, ArchiveDay& day) const;
    void readMember(const IndexedDay& members, const IndexedMember& member, ArchiveDay& day, std::string& data) const;
    // Notes a member left out: by the printable form of its name, as long
    // as the day has room.
    template <class Fault>
    void skip(ArchiveDay& day, const QByteArray& member, Fault fault) const;

    std::unique_ptr<MemberReader> reader_;
    QString archiveName_; // printable, for messages
    QString damage_;
    QList<QDate> days_;
    qsizetype memberCount_ = 0;
};

} // namespace tropolux
