#include "archive/ArchiveIndex.h"

#include "archive/ArchiveDays.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

FileIdentity IdentityOf(const struct stat& status)
{
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
                        std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// The file itself, opened without blocking on a FIFO and without following
// it into anything but a regular file, as the directory's walk opens it.
int OpenRegular(const QString& path, std::optional<FileIdentity>& identity)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    identity = IdentityOf(status);
    return fd;
}

bool ReadAll(int fd, char* into, std::size_t length, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, length - done, offset + std::int64_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// A day's entries are read in runs of adjacent entries, each no longer
// than this: a hostile day of a million members costs no more memory.
constexpr std::uint32_t MaxRunBytes = 1 << 20;

} // namespace

std::optional<FileIdentity> FileIdentity::Of(const QString& path)
{
    // Through a symbolic link, as the reading opens the archive: the file
    // is the one it points to.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return IdentityOf(status);
}

QByteArray UnzipName(std::string_view name, std::uint8_t host)
{
    QByteArray unzipped(name.data(), qsizetype(name.size()));
    if (host == ZipHostMsDos && !unzipped.contains('/'))
        unzipped.replace('\\', '/');
    return unzipped;
}

namespace {

bool IsIntervalFile(const ZipMember& member, QDate day)
{
    const QByteArray unzipped = UnzipName(member.name, member.host);
    return DayOfMemberName(std::string_view(unzipped.constData(), std::size_t(unzipped.size()))) == day;
}

} // namespace

ArchiveIndex::~ArchiveIndex()
{
    if (fd_ >= 0)
        ::close(fd_);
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
        bool first = true;
        index->fault_ = ForEachZipMember(
            path,
            [&](const ZipMember& member) {
                if (first) {
                    index->firstEntryAt_ = member.entryAt;
                    index->before_ = member.before;
                    first = false;
                }
                const std::optional<QDate> day = DayOfPattern(member.name);
                if (!day)
                    return;
                const bool intervalFile = IsIntervalFile(member, *day);
                index->entries_.push_back(EntryPlace{std::int32_t(day->toJulianDay()),
                                                     std::uint32_t(member.entryAt - index->firstEntryAt_),
                                                     member.entryLength, intervalFile});
                // A logger writes a day's members one after the other.
                if (intervalFile && *day != lastIntervalDay)
                    intervalDays.insert(lastIntervalDay = *day);
            },
            &why);
        if (index->fault_ != ZipFault::None) {
            index->problem_ = ArchiveFaultText(path, index->fault_, why);
            index->problemAtTheEnd_ = CheckZipEnd(path) != ZipFault::None;
        }
        // unzip extracts the members it met before a damaged part of the
        // directory, and so do we; the problem says the rest is missing.
        // Within a day, a later entry lies further on in the directory.
        std::sort(index->entries_.begin(), index->entries_.end(), [](const EntryPlace& a, const EntryPlace& b) {
            return a.julianDay != b.julianDay ? a.julianDay < b.julianDay : a.at < b.at;
        });
        index->entries_.shrink_to_fit();
        index->intervalDays_ = QList<QDate>(intervalDays.begin(), intervalDays.end());
        // The days' entries are read again from the very file read now.
        std::optional<FileIdentity> opened;
        index->fd_ = OpenRegular(path, opened);
        if (index->identity_ && opened == index->identity_ && index->identity_ == FileIdentity::Of(path))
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

std::pair<std::deque<ArchiveIndex::EntryPlace>::const_iterator, std::deque<ArchiveIndex::EntryPlace>::const_iterator>
ArchiveIndex::placesOf(QDate day) const
{
    const std::int32_t julianDay = std::int32_t(day.toJulianDay());
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), julianDay,
                                        [](const EntryPlace& place, std::int32_t d) { return place.julianDay < d; });
    const auto last = std::upper_bound(first, entries_.end(), julianDay,
                                       [](std::int32_t d, const EntryPlace& place) { return d < place.julianDay; });
    return {first, last};
}

std::size_t ArchiveIndex::intervalFileCountOf(QDate day) const
{
    const auto [first, last] = placesOf(day);
    return std::size_t(std::count_if(first, last, [](const EntryPlace& place) { return place.intervalFile; }));
}

IndexedDay ArchiveIndex::membersOf(QDate day) const
{
    IndexedDay found;
    const auto [first, last] = placesOf(day);
    found.members_.reserve(std::size_t(last - first));
    const auto fail = [&] {
        found.members_.clear();
        found.names_.clear();
        found.problem_ = QStringLiteral("Das Archiv „%1“ wurde verändert, seit sein Verzeichnis gelesen wurde; "
                                        "öffnen Sie es neu.")
                             .arg(QFileInfo(path_).fileName());
        return std::move(found);
    };
    std::string bytes;
    for (auto run = first; run != last;) {
        // Adjacent entries, as a logger writes a day, come in one read.
        auto runEnd = std::next(run);
        std::uint32_t runBytes = run->length;
        while (runEnd != last && runEnd->at == std::prev(runEnd)->at + std::prev(runEnd)->length
               && runBytes + runEnd->length <= MaxRunBytes) {
            runBytes += runEnd->length;
            ++runEnd;
        }
        bytes.resize(runBytes);
        if (fd_ < 0 || !ReadAll(fd_, bytes.data(), runBytes, firstEntryAt_ + run->at))
            return fail();
        std::size_t at = 0;
        for (; run != runEnd; ++run) {
            ZipMember member;
            if (!ParseZipEntry(std::string_view(bytes).substr(at, run->length), before_, member)
                || DayOfPattern(member.name) != day || member.name.size() > std::numeric_limits<std::uint16_t>::max())
                return fail();
            at += run->length;
            const auto saturated = [](std::uint64_t value) {
                return std::uint32_t(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
            };
            IndexedMember entry;
            entry.localHeaderOffset = member.localHeaderOffset;
            entry.size = saturated(member.size);
            entry.compressedSize = saturated(member.compressedSize);
            entry.crc32 = member.crc32;
            entry.method = member.method;
            entry.flags = member.flags;
            entry.host = member.host;
            entry.nameAt = std::uint32_t(found.names_.size());
            entry.nameLength = std::uint16_t(member.name.size());
            entry.startMinute = StartMinute(member.name);
            entry.intervalFile = run->intervalFile;
            found.names_.insert(found.names_.end(), member.name.begin(), member.name.end());
            found.members_.push_back(entry);
        }
    }
    return found;
}

} // namespace tropolux
