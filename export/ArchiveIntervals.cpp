#include "export/ArchiveIntervals.h"

#include "archive/ArchiveDays.h"
#include "archive/MemberReader.h"
#include "data/IntervalReader.h"
#include "data/Printable.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tropolux {

ArchiveIntervals::~ArchiveIntervals() = default;

std::unique_ptr<ArchiveIntervals> ArchiveIntervals::Open(const QString& archivePath, QDate from, QDate to,
                                                         QString* problem)
{
    // The viewer's own words for a missing file or one that is no zip.
    if (QString text = ArchiveProblem(archivePath); !text.isEmpty()) {
        *problem = text;
        return nullptr;
    }
    return Open(ArchiveIndex::Read(archivePath), from, to, problem);
}

std::unique_ptr<ArchiveIntervals> ArchiveIntervals::Open(std::shared_ptr<const ArchiveIndex> index, QDate from, QDate to,
                                                         QString* problem)
{
    // A directory that fails before its first member gives nothing to read.
    if (index->fault() != ZipFault::None && index->memberCount() == 0) {
        *problem = PrintableName(index->problem());
        return nullptr;
    }
    std::unique_ptr<ArchiveIntervals> intervals(new ArchiveIntervals);
    intervals->archiveName_ = PrintableName(QFileInfo(index->path()).fileName());
    if (index->fault() != ZipFault::None)
        intervals->damage_ = PrintableName(index->problem())
            + QStringLiteral(" Es werden nur die Dateien vor der beschädigten Stelle exportiert.");
    for (const QDate& day : index->days()) {
        if ((from.isValid() && day < from) || (to.isValid() && day > to))
            continue;
        intervals->days_.append(day);
        intervals->memberCount_ += qsizetype(index->intervalFileCountOf(day));
    }
    intervals->reader_ = MemberReader::Open(std::move(index), problem);
    if (!intervals->reader_)
        return nullptr;
    return intervals;
}

template <class Fault>
void ArchiveIntervals::skip(ArchiveDay& day, const QByteArray& member, Fault fault) const
{
    if (day.skipped.size() >= MaxNamedPerDay) {
        ++day.unnamed;
        return;
    }
    // The fault may quote the member's contents: printable too.
    day.skipped << QStringLiteral("Archiv „%1“, Datei „%2“: %3. Sie wird übergangen.")
                       .arg(archiveName_, PrintableName(member), PrintableName(fault()));
}

std::vector<const IndexedMember*> ArchiveIntervals::listedMembers(const IndexedDay& dayMembers, ArchiveDay& day) const
{
    if (!dayMembers.problem().isEmpty()) {
        day.skipped << PrintableName(dayMembers.problem());
        return {};
    }
    // A day's list holds no more than MaxIntervalFiles names, the first by
    // name (FirstNamesOfTheDay), as the window takes them; members too large
    // to be read are not among them, but named below.
    QList<QByteArray> names;
    for (const IndexedMember& member : dayMembers)
        if (member.intervalFile && member.size <= std::uint64_t(MaxIntervalFileBytes))
            names << dayMembers.name(member);
    QSet<QByteArray> listed;
    if (names.size() > MaxIntervalFiles)
        for (const QByteArray& name : FirstNamesOfTheDay(names).taken)
            listed.insert(name.toLower());

    std::vector<const IndexedMember*> members;
    for (const IndexedMember& member : dayMembers) {
        if (!member.intervalFile) {
            // As the window: another file of the day with a plain name is
            // none of the logger's interval files and is left without a
            // word; anything else is named.
            const QByteArray unzipped = UnzipName(dayMembers.nameOf(member), member.host);
            const qsizetype dot = unzipped.lastIndexOf('.');
            const bool otherFile = PlainMemberName(std::string_view(unzipped.constData(), std::size_t(unzipped.size())))
                && dot >= 0 && !unzipped.mid(dot + 1).toLower().startsWith("csv");
            if (!otherFile)
                skip(day, dayMembers.name(member), [&] {
                    return unzipped.contains('/') ? QStringLiteral("unzip legt sie in einen Ordner")
                                                  : QStringLiteral("ihr Name ist kein Name einer Intervalldatei");
                });
            continue;
        }
        if (!listed.isEmpty() && member.size <= std::uint64_t(MaxIntervalFileBytes)
            && !listed.contains(dayMembers.name(member).toLower())) {
            skip(day, dayMembers.name(member), [] {
                return QStringLiteral("der Tag hält mehr als %1 Intervalldateien, und eine Tagesliste fasst nur so viele")
                    .arg(MaxIntervalFiles);
            });
            continue;
        }
        members.push_back(&member);
    }
    // Within a day by start time; of two members with the same start the
    // one earlier in the archive comes first.
    std::stable_sort(members.begin(), members.end(), [](const IndexedMember* a, const IndexedMember* b) {
        return a->startMinute < b->startMinute;
    });
    return members;
}

ArchiveDay ArchiveIntervals::readDay(qsizetype index) const
{
    ArchiveDay day;
    day.day = days_.at(index);
    const IndexedDay dayMembers = reader_->index().membersOf(day.day);
    const std::vector<const IndexedMember*> members = listedMembers(dayMembers, day);
    day.intervals.reserve(members.size());
    thread_local std::string data;
    for (const IndexedMember* member : members)
        readMember(dayMembers, *member, day, data);
    return day;
}

ArchiveDay ArchiveIntervals::readDayFigures(qsizetype index) const
{
    ArchiveDay day;
    day.day = days_.at(index);
    const IndexedDay dayMembers = reader_->index().membersOf(day.day);
    const std::vector<const IndexedMember*> members = listedMembers(dayMembers, day);
    day.heads.reserve(members.size());
    thread_local std::string data;
    for (const IndexedMember* member : members) {
        const QByteArray name = dayMembers.name(*member);
        if (member->startMinute < 0) {
            skip(day, name, [] { return QStringLiteral("ihr Name trägt keine gültige Anfangszeit (hhmm nach dem Datum)"); });
            continue;
        }
        if (const QString fault = reader_->read(dayMembers, *member, data); !fault.isEmpty()) {
            skip(day, name, [&] { return fault; });
            continue;
        }
        IntervalFigure figure;
        figure.startMinute = member->startMinute;
        const ReadOutcome<IntervalHead> head = ParseIntervalHead(QString(), data);
        if (head.ok()) {
            figure.amountMm = head.value->amountMm;
            figure.intensityMmH = head.value->intensityMmH;
        } else {
            // Listed all the same, as the window lists it: its five minutes
            // count, its amount does not.
            figure.read = false;
            const ReadFailure& failure = head.failure;
            skip(day, name, [&] { return failure.kind == ReadFailure::Kind::BadItem
                                             ? QStringLiteral("Eintrag %1 %2").arg(failure.item).arg(failure.fault)
                                             : failure.fault; });
        }
        day.heads.push_back(figure);
    }
    return day;
}

void ArchiveIntervals::readMember(const IndexedDay& members, const IndexedMember& member, ArchiveDay& day,
                                  std::string& data) const
{
    // The name's bytes as they are: messages show them printable, the
    // netCDF file keeps them (NetcdfMemberText).
    const QByteArray name = members.name(member);
    if (member.startMinute < 0) {
        skip(day, name, [&] { return QStringLiteral("ihr Name trägt keine gültige Anfangszeit (hhmm nach dem Datum)"); });
        return;
    }
    if (!day.intervals.empty() && day.intervals.back().startMinute == member.startMinute) {
        skip(day, name, [&] { return QStringLiteral("sie beginnt zur selben Zeit wie „%1“")
                                             .arg(PrintableName(day.intervals.back().fileName)); });
        return;
    }
    if (const QString fault = reader_->read(members, member, data); !fault.isEmpty()) {
        skip(day, name, [&] { return fault; });
        day.unreadable.push_back({PrintableName(name), PrintableName(fault)});
        return;
    }
    // The name is made printable only for a message: most members have none.
    ReadOutcome<IntervalReading> outcome = ParseIntervalFile(QString(), data);
    if (!outcome.ok()) {
        outcome.failure.path = PrintableName(name);
        const ReadFailure& failure = outcome.failure;
        const auto fault = [&] { return failure.kind == ReadFailure::Kind::BadItem
                                            ? QStringLiteral("Eintrag %1 %2").arg(failure.item).arg(failure.fault)
                                            : failure.fault; };
        skip(day, name, fault);
        day.unreadable.push_back({PrintableName(name), PrintableName(fault())});
        return;
    }
    DayInterval interval;
    interval.fileName = name;
    interval.startMinute = member.startMinute;
    interval.reading = std::move(*outcome.value);
    day.intervals.push_back(std::move(interval));
}

} // namespace tropolux
