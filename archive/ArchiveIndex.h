#pragma once

// The archive as every view sees it: its directory, read once per opening,
// by the reader that follows unzip, kept as a day index. The calendar's
// days, the pick's members and bounds, the day course and the export all
// ask the same index, so they cannot disagree about what the archive
// holds. It is read again only when the file changes.

#include "archive/Bounds.h"
#include "archive/ZipDirectory.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tropolux {

// What tells one file from another, and a file from itself changed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileIdentity&) const = default;
    // Of the regular file at `path`, or that a symbolic link there points
    // to; nothing when there is none.
    static std::optional<FileIdentity> Of(const QString& path);
};

// The name unzip gives a member on this system: a name written on MS-DOS
// without any '/' has its backslashes taken for folder separators.
QByteArray UnzipName(std::string_view name, std::uint8_t host);

// A member that a day's pattern takes ("Tropolux_" + date + "*", letter
// case ignored, '*' across folders, as unzip -C matches it), as the
// directory declares it. Sizes beyond 4 GiB read as 0xFFFFFFFF, which is
// beyond every bound.
struct IndexedMember {
    std::uint64_t localHeaderOffset = 0;
    std::uint32_t size = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t nameAt = 0;     // in the day's name bytes
    std::uint16_t nameLength = 0;
    std::uint8_t host = 0;
    // Whether unzip would write it as an interval file of the day at the
    // top of the data folder (DayOfMemberName of its unzip name).
    bool intervalFile = false;
    // The start after "Tropolux_YYYYMMDD" (hhmm) in minutes, or -1.
    std::int16_t startMinute = -1;
};

// The members of one day, in directory order, with their names.
class IndexedDay {
public:
    std::span<const IndexedMember> members() const { return members_; }
    auto begin() const { return members_.begin(); }
    auto end() const { return members_.end(); }
    std::size_t size() const { return members_.size(); }
    const IndexedMember& operator[](std::size_t i) const { return members_[i]; }

    // The name's bytes as the directory holds them.
    std::string_view nameOf(const IndexedMember& member) const
    {
        return std::string_view(names_.data() + member.nameAt, member.nameLength);
    }
    QByteArray name(const IndexedMember& member) const
    {
        const std::string_view bytes = nameOf(member);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    // German, when the day's entries could not be read again as they were
    // read at first (the file was written over in place): no members then.
    const QString& problem() const { return problem_; }

private:
    friend class ArchiveIndex;
    void add(const ZipMember& member, QDate day);

    std::vector<IndexedMember> members_;
    std::vector<char> names_;
    QString problem_;
};

class ArchiveIndex;
using ArchiveIndexPointer = std::shared_ptr<const ArchiveIndex>;

class ArchiveIndex {
public:
    // Reads the directory of `archivePath`. Safe on any thread; reads the
    // whole directory, so not for the window's thread. Never null: a
    // missing, unreadable or damaged archive gives an index without days
    // and with a German problem that says why.
    static std::shared_ptr<const ArchiveIndex> Read(const QString& archivePath);
    ~ArchiveIndex();
    ArchiveIndex(const ArchiveIndex&) = delete;
    ArchiveIndex& operator=(const ArchiveIndex&) = delete;

    const QString& path() const { return path_; }
    // The file the index was read from, as it was then.
    const std::optional<FileIdentity>& identity() const { return identity_; }
    // Whether the file at path() is still the one that was read.
    bool current() const;

    ZipFault fault() const { return fault_; }
    const QString& problem() const { return problem_; }
    // Whether ArchiveProblem tells of the fault too (a check of the end
    // records alone would have found it).
    bool problemAtTheEnd() const { return problemAtTheEnd_; }

    // The days that hold interval files, sorted.
    const QList<QDate>& days() const { return intervalDays_; }
    // The members of `day`'s pattern, in directory order; none for a day
    // that has none. Reads the day's entries, some kB, from the file that
    // was indexed (kept open, so a file renamed over it does not count);
    // safe on any thread.
    IndexedDay membersOf(QDate day) const;
    // How many of them unzip writes as interval files, without a read.
    std::size_t intervalFileCountOf(QDate day) const;
    std::size_t memberCount() const { return memberCount_; }

    // How many directories this process has read so far: a diagnostic, for
    // the tests that hold the viewer to one reading per opening.
    static std::uint64_t Readings();

private:
    ArchiveIndex() = default;

    // Where a day's members lie in the directory: a run of adjacent entries
    // of one day, as a logger writes a day, so that years of members cost
    // some bytes a day. The entries are parsed again, by the walk's own
    // parser, when the day is asked for.
    struct DayRun {
        std::int32_t julianDay; // of its pattern
        std::uint32_t at;       // after the first entry; a directory is < 4 GiB (MaxZipDirectoryBytes)
        std::uint32_t bytes;    // at most MaxRunBytes
        std::uint32_t members;
        std::uint32_t intervalFiles;
    };
    std::span<const DayRun> runsOf(QDate day) const;

    QString path_;
    std::optional<FileIdentity> identity_;
    int fd_ = -1;
    ZipFault fault_ = ZipFault::None;
    QString problem_;
    bool problemAtTheEnd_ = false;
    QList<QDate> intervalDays_;
    std::vector<DayRun> runs_; // sorted by day, then in directory order
    std::size_t memberCount_ = 0;
    std::int64_t firstEntryAt_ = 0;
    std::int64_t before_ = 0;
};

} // namespace tropolux
