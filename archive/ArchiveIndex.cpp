#include "archive/ArchiveIndex.h"

#include "archive/ArchiveDays.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <set>

namespace tropolux {

namespace {

// Reading again when the file changed under the reading, at most this often:
// a file that never holds still is read as it was the last time.
constexpr int MaxReadings = 3;

std::atomic<std::uint64_t> readings{0};

// hhmm after "Tropolux_YYYYMMDD" as minutes after midnight, or -1.
std::int16_t StartMinute(std::string_view name)
{
    if (name.size() < 21)
        return -1;
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        const char c = name[17 + std::size_t(i)];
        if (c < '0' || c > '9')
            return -1;
        digits[i] = c - '0';
    }
    const int hour = digits[0] * 10 + digits[1];
    const int minute = digits[2] * 10 + digits[3];
    return hour < 24 && minute < 60 ? std::int16_t(hour * 60 + minute) : std::int16_t(-1);
}

} // namespace

std::optional<FileIdentity> FileIdentity::Of(const QString& path)
{
    // Through a symbolic link, as the reading opens the archive: the file
    // is the one it points to.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
                        std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

QByteArray UnzipName(std::string_view name, std::uint8_t host)
{
    QByteArray unzipped(name.data(), qsizetype(name.size()));
    if (host == ZipHostMsDos && !unzipped.contains('/'))
        unzipped.replace('\\', '/');
    return unzipped;
}

std::shared_ptr<const ArchiveIndex> ArchiveIndex::Read(const QString& archivePath)
{
    const QString path = QFileInfo(archivePath).absoluteFilePath();
    readings.fetch_add(1, std::memory_order_relaxed);
    std::shared_ptr<ArchiveIndex> index;
    for (int reading = 0; reading < MaxReadings; ++reading) {
        index.reset(new ArchiveIndex);
        index->path_ = path;
        index->identity_ = FileIdentity::Of(path);

        std::set<QDate> intervalDays;
        QDate lastIntervalDay;
        QString why;
        const auto saturated = [](std::uint64_t value) {
            return std::uint32_t(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
        };
        std::vector<IndexedMember>& members = index->members_;
        index->fault_ = ForEachZipMember(
            path,
            [&](const ZipMember& member) {
                const std::optional<QDate> day = DayOfPattern(member.name);
                if (!day || member.name.size() > std::numeric_limits<std::uint16_t>::max()
                    || index->names_.size() + member.name.size() > std::numeric_limits<std::uint32_t>::max()
                    || members.size() == std::numeric_limits<std::uint32_t>::max())
                    return;
                IndexedMember entry;
                entry.localHeaderOffset = member.localHeaderOffset;
                entry.size = saturated(member.size);
                entry.compressedSize = saturated(member.compressedSize);
                entry.crc32 = member.crc32;
                entry.julianDay = std::int32_t(day->toJulianDay());
                entry.order = std::uint32_t(members.size());
                entry.method = member.method;
                entry.flags = member.flags;
                entry.host = member.host;
                entry.nameAt = std::uint32_t(index->names_.size());
                entry.nameLength = std::uint16_t(member.name.size());
                entry.startMinute = StartMinute(member.name);
                const QByteArray unzipped = UnzipName(member.name, member.host);
                entry.intervalFile = DayOfMemberName(std::string_view(unzipped.constData(), std::size_t(unzipped.size())))
                    == day;
                index->names_.insert(index->names_.end(), member.name.begin(), member.name.end());
                members.push_back(entry);
                // A logger writes a day's members one after the other.
                if (entry.intervalFile && *day != lastIntervalDay)
                    intervalDays.insert(lastIntervalDay = *day);
            },
            &why);
        if (index->fault_ != ZipFault::None) {
            index->problem_ = ArchiveFaultText(path, index->fault_, why);
            index->problemAtTheEnd_ = CheckZipEnd(path) != ZipFault::None;
        }
        // unzip extracts the members it met before a damaged part of the
        // directory, and so do we; the problem says the rest is missing.
        // Sorted in place: years of members are not copied.
        members.shrink_to_fit();
        std::sort(members.begin(), members.end(), [](const IndexedMember& a, const IndexedMember& b) {
            return a.julianDay != b.julianDay ? a.julianDay < b.julianDay : a.order < b.order;
        });
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (index->julianDays_.empty() || index->julianDays_.back() != members[i].julianDay) {
                index->julianDays_.push_back(members[i].julianDay);
                index->dayStarts_.push_back(std::uint32_t(i));
            }
        }
        index->dayStarts_.push_back(std::uint32_t(members.size()));
        index->names_.shrink_to_fit();
        index->intervalDays_ = QList<QDate>(intervalDays.begin(), intervalDays.end());
        if (index->identity_ == FileIdentity::Of(path))
            break;
    }
    return index;
}

std::uint64_t ArchiveIndex::Readings()
{
    return readings.load(std::memory_order_relaxed);
}

bool ArchiveIndex::current() const
{
    return identity_ && FileIdentity::Of(path_) == identity_;
}

std::span<const IndexedMember> ArchiveIndex::membersOf(QDate day) const
{
    const auto at = std::lower_bound(julianDays_.begin(), julianDays_.end(), std::int32_t(day.toJulianDay()));
    if (at == julianDays_.end() || *at != day.toJulianDay())
        return {};
    const std::size_t d = std::size_t(at - julianDays_.begin());
    return std::span<const IndexedMember>(members_.data() + dayStarts_[d], dayStarts_[d + 1] - dayStarts_[d]);
}

} // namespace tropolux
