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
// than this: a hostile day of a million members costs no more memory for
// the reading.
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
        std::vector<DayRun>& runs = index->runs_;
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
                const std::int32_t julianDay = std::int32_t(day->toJulianDay());
                const auto at = std::uint32_t(member.entryAt - index->firstEntryAt_);
                if (runs.empty() || runs.back().julianDay != julianDay || runs.back().at + runs.back().bytes != at
                    || runs.back().bytes + member.entryLength > MaxRunBytes)
                    runs.push_back(DayRun{julianDay, at, 0, 0, 0});
                const bool intervalFile = IsIntervalFile(member, *day);
                runs.back().bytes += member.entryLength;
                ++runs.back().members;
                runs.back().intervalFiles += intervalFile;
                ++index->memberCount_;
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
        // Within a day, a later run lies further on in the directory.
        std::sort(runs.begin(), runs.end(), [](const DayRun& a, const DayRun& b) {
            return a.julianDay != b.julianDay ? a.julianDay < b.julianDay : a.at < b.at;
        });
        runs.shrink_to_fit();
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

std::span<const ArchiveIndex::DayRun> ArchiveIndex::runsOf(QDate day) const
{
    const std::int32_t julianDay = std::int32_t(day.toJulianDay());
    const auto first = std::lower_bound(runs_.begin(), runs_.end(), julianDay,
                                        [](const DayRun& run, std::int32_t d) { return run.julianDay < d; });
    const auto last = std::upper_bound(first, runs_.end(), julianDay,
                                       [](std::int32_t d, const DayRun& run) { return d < run.julianDay; });
    return std::span<const DayRun>(first, last);
}

std::size_t ArchiveIndex::intervalFileCountOf(QDate day) const
{
    std::size_t count = 0;
    for (const DayRun& run : runsOf(day))
        count += run.intervalFiles;
    return count;
}

IndexedDay ArchiveIndex::membersOf(QDate day) const
{
    IndexedDay found;
    const std::span<const DayRun> runs = runsOf(day);
    const auto fail = [&] {
        found.members_.clear();
        found.names_.clear();
        found.problem_ = QStringLiteral("Das Archiv „%1“ wurde verändert, seit sein Verzeichnis gelesen wurde; "
                                        "öffnen Sie es neu.")
                             .arg(QFileInfo(path_).fileName());
        return std::move(found);
    };
    std::size_t members = 0;
    for (const DayRun& run : runs)
        members += run.members;
    found.members_.reserve(members);
    std::string bytes;
    for (const DayRun& run : runs) {
        bytes.resize(run.bytes);
        if (fd_ < 0 || !ReadAll(fd_, bytes.data(), run.bytes, firstEntryAt_ + run.at))
            return fail();
        std::size_t at = 0;
        for (std::uint32_t m = 0; m < run.members; ++m) {
            ZipMember member;
            const std::string_view rest = std::string_view(bytes).substr(at);
            const std::size_t length = ZipEntryLength(rest);
            if (length == 0 || length > rest.size() || !ParseZipEntry(rest.substr(0, length), before_, member)
                || DayOfPattern(member.name) != day)
                return fail();
            at += length;
            found.add(member, day);
        }
        if (at != run.bytes)
            return fail();
    }
    // The bits that the first reading found must hold still.
    if (std::size_t(std::count_if(found.begin(), found.end(), [](const IndexedMember& m) { return m.intervalFile; }))
        != intervalFileCountOf(day))
        return fail();
    return found;
}

void IndexedDay::add(const ZipMember& member, QDate day)
{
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
    entry.nameAt = std::uint32_t(names_.size());
    entry.nameLength = std::uint16_t(member.name.size()); // < 65,536 in any entry
    entry.startMinute = StartMinute(member.name);
    entry.intervalFile = IsIntervalFile(member, day);
    names_.insert(names_.end(), member.name.begin(), member.name.end());
    members_.push_back(entry);
}

} // namespace tropolux
