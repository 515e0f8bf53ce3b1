#include "archive/ZipDirectory.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace tropolux {

namespace {

// Record signatures and sizes of the zip format (APPNOTE 4.3).
constexpr std::string_view EndSignature("PK\x05\x06", 4);
constexpr std::string_view Zip64LocatorSignature("PK\x06\x07", 4);
constexpr std::string_view Zip64EndSignature("PK\x06\x06", 4);
constexpr std::string_view DirectoryEntrySignature("PK\x01\x02", 4);
constexpr std::int64_t EndSize = 22;
constexpr std::int64_t Zip64LocatorSize = 20;
constexpr std::int64_t Zip64EndSize = 56;
constexpr std::int64_t DirectoryEntrySize = 46;
constexpr std::uint16_t Zip64ExtraId = 0x0001;
constexpr std::uint32_t Saturated32 = 0xFFFFFFFF;
constexpr std::uint16_t Saturated16 = 0xFFFF;

// Where unzip looks for the end record when it extracts: in blocks of 8 KiB
// aligned to the file's end, the last partial block first, then whole
// blocks back to the one that ends 66,000 bytes or more before the end.
// The last signature found counts, whatever its comment length says, so
// bytes after the record do not hide it. unzip's zipinfo mode (-Z) searches
// the whole file instead, but an archive it alone finds cannot be extracted.
constexpr std::int64_t SearchBlock = 8192;
constexpr std::int64_t SearchLength = 66'000;

// Directory bytes are read this much at a time: a ten-year archive's
// directory costs no more memory than a small one's.
constexpr std::int64_t WindowBytes = 1 << 20;

std::uint64_t Little(std::string_view bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Bytes of the archive by offset.
class Source {
public:
    virtual ~Source() = default;
    virtual std::int64_t size() const = 0;
    // `length` bytes at `offset`, which the caller has checked against
    // size(); valid until the next read. Nothing when they cannot be read.
    virtual std::optional<std::string_view> read(std::int64_t offset, std::int64_t length) = 0;
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::int64_t size() const override { return std::int64_t(bytes_.size()); }
    std::optional<std::string_view> read(std::int64_t offset, std::int64_t length) override
    {
        if (offset < 0 || length < 0 || offset > size() || length > size() - offset)
            return std::nullopt;
        return bytes_.substr(std::size_t(offset), std::size_t(length));
    }

private:
    std::string_view bytes_;
};

class FileSource : public Source {
public:
    FileSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}
    std::int64_t size() const override { return size_; }
    std::optional<std::string_view> read(std::int64_t offset, std::int64_t length) override
    {
        if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
            return std::nullopt;
        // resize() keeps the capacity: the windows reuse one buffer.
        buffer_.resize(std::size_t(length));
        std::int64_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(fd_, buffer_.data() + done, std::size_t(length - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // A file that shrank while read reads as unreadable, not as damaged.
                if (got == 0)
                    errno = EIO;
                return std::nullopt;
            }
            done += got;
        }
        return std::string_view(buffer_);
    }

private:
    int fd_;
    std::int64_t size_;
    std::string buffer_;
};

// Where the directory lies and what the end records say of it.
struct Directory {
    std::int64_t start = 0;
    std::int64_t size = 0;
    std::uint64_t count = 0;
    bool zip64 = false; // the count is checked in full, not modulo 65,536
    bool empty = false;
    std::int64_t before = 0; // bytes before the archive, which move every offset
};

// The lowest offset unzip searches for the end record in a file of `size` bytes.
std::int64_t SearchStart(std::int64_t size)
{
    if (size <= SearchBlock)
        return 0;
    const std::int64_t partial = size % SearchBlock;
    const std::int64_t blocks = (SearchLength - partial + SearchBlock - 1) / SearchBlock;
    return std::max<std::int64_t>(0, size - partial - blocks * SearchBlock);
}

// The end record as unzip takes it: where the end records begin, and the
// directory's place, size and count, from the ZIP64 end record where one
// stands in for saturated fields.
struct EndRecord {
    std::int64_t at = -1;
    std::uint64_t disk = 0;
    std::uint64_t directoryDisk = 0;
    std::uint64_t diskCount = 0;
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    bool zip64 = false;
};

// Finds the classic end record where unzip looks for it and reads its fields.
ZipFault FindEndRecord(Source& source, EndRecord& record)
{
    const std::int64_t fileSize = source.size();
    if (fileSize < EndSize)
        return ZipFault::NoZip;
    const std::int64_t searchStart = SearchStart(fileSize);
    const std::optional<std::string_view> tail = source.read(searchStart, fileSize - searchStart);
    if (!tail)
        return ZipFault::CannotOpen;
    // The record needs its 22 bytes, and in the last partial block unzip
    // looks no closer to the end. A partial block too short for a record
    // it skips, though, and then takes a signature at the end of the
    // whole block before it even where the file ends within the record.
    std::int64_t last = fileSize - EndSize;
    const std::int64_t partial = fileSize % SearchBlock;
    if (fileSize > SearchBlock && partial < EndSize)
        last = std::max(last, fileSize - partial - std::int64_t(EndSignature.size()));
    const std::size_t found = tail->rfind(EndSignature, std::size_t(last - searchStart));
    if (found == std::string_view::npos)
        return ZipFault::NoZip;
    record.at = searchStart + std::int64_t(found);
    if (record.at + EndSize > fileSize)
        return ZipFault::Damaged;
    const std::string_view end = tail->substr(found, EndSize);
    record.disk = Little(end, 4, 2);
    record.directoryDisk = Little(end, 6, 2);
    record.diskCount = Little(end, 8, 2);
    record.count = Little(end, 10, 2);
    record.size = Little(end, 12, 4);
    record.offset = Little(end, 16, 4);
    return ZipFault::None;
}

// A ZIP64 end record and where it begins.
struct Zip64End {
    std::int64_t at;
    std::string bytes;
};

// The ZIP64 end record that the locator before the classic record points
// to: where the locator says, or, when bytes before the archive moved it,
// right before the locator. Nothing where there is no locator; a fault
// where unzip gives up on it.
ZipFault FindZip64End(Source& source, std::int64_t locatorAt, std::optional<Zip64End>& zip64End)
{
    const std::optional<std::string_view> locatorBytes = source.read(locatorAt, Zip64LocatorSize);
    if (!locatorBytes)
        return ZipFault::CannotOpen;
    const std::string locator(*locatorBytes);
    if (locator.compare(0, 4, Zip64LocatorSignature) != 0 || Little(locator, 4, 4) != 0 || Little(locator, 16, 4) != 1)
        return ZipFault::None;
    const std::uint64_t written = Little(locator, 8, 8);
    // Where the locator points past the file, unzip gives up.
    if (written > std::uint64_t(source.size() - Zip64EndSize))
        return ZipFault::Damaged;
    for (const std::uint64_t candidate : {written, std::uint64_t(std::max<std::int64_t>(locatorAt - Zip64EndSize, 0))}) {
        if (std::int64_t(candidate) + Zip64EndSize > locatorAt)
            continue;
        const std::optional<std::string_view> bytes = source.read(std::int64_t(candidate), Zip64EndSize);
        if (!bytes)
            return ZipFault::CannotOpen;
        if (bytes->substr(0, 4) == Zip64EndSignature) {
            zip64End = Zip64End{std::int64_t(candidate), std::string(*bytes)};
            return ZipFault::None;
        }
    }
    return ZipFault::Damaged;
}

// A ZIP64 locator before the record makes unzip read the ZIP64 end
// record. Its values stand in for the classic fields that are saturated,
// and only when the others agree with it; otherwise unzip goes by the
// classic record alone.
ZipFault TakeZip64End(Source& source, EndRecord& record)
{
    if (record.at < Zip64LocatorSize)
        return ZipFault::None;
    std::optional<Zip64End> found;
    if (const ZipFault fault = FindZip64End(source, record.at - Zip64LocatorSize, found); fault != ZipFault::None)
        return fault;
    if (!found)
        return ZipFault::None;
    const std::string& zip64End = found->bytes;
    const std::uint64_t disk64 = Little(zip64End, 16, 4);
    const std::uint64_t directoryDisk64 = Little(zip64End, 20, 4);
    const std::uint64_t diskCount64 = Little(zip64End, 24, 8);
    const std::uint64_t count64 = Little(zip64End, 32, 8);
    const std::uint64_t size64 = Little(zip64End, 40, 8);
    const std::uint64_t offset64 = Little(zip64End, 48, 8);
    const auto agrees = [](std::uint64_t classic, std::uint64_t saturated, std::uint64_t wide) {
        return classic == saturated || classic == wide;
    };
    if (agrees(record.disk, Saturated16, disk64) && agrees(record.directoryDisk, Saturated16, directoryDisk64)
        && agrees(record.diskCount, Saturated16, diskCount64) && agrees(record.count, Saturated16, count64)
        && agrees(record.size, Saturated32, size64) && agrees(record.offset, Saturated32, offset64)) {
        record.zip64 = true;
        record.count = count64;
        record.size = size64;
        record.offset = offset64;
        record.at = found->at;
    }
    return ZipFault::None;
}

// Where the directory that the end records describe really begins.
ZipFault PlaceDirectory(Source& source, const EndRecord& record, Directory& directory)
{
    const std::uint64_t offset = record.offset;
    const std::uint64_t size = record.size;
    // An archive with no directory at all is empty; unzip says so and ends
    // without an error, whatever the count.
    if (offset == 0 && size == 0) {
        directory.empty = true;
        return ZipFault::None;
    }
    // The directory ends where the end records begin. unzip takes any bytes
    // short of that for bytes before the archive (a program stub), which
    // move every offset alike; the reverse, a directory that would run
    // into the end records, it reports as bytes missing.
    if (offset > std::uint64_t(record.at) || size > std::uint64_t(record.at) - offset)
        return ZipFault::Damaged;
    const std::int64_t before = record.at - std::int64_t(offset + size);
    // A zero offset with bytes before it is unzip's "NULL central directory
    // offset", an error.
    if (before > 0 && offset == 0)
        return ZipFault::Damaged;
    if (size > std::uint64_t(MaxZipDirectoryBytes))
        return ZipFault::Damaged;
    const std::int64_t start = std::int64_t(offset) + before;
    if (start + std::int64_t(DirectoryEntrySignature.size()) > source.size())
        return ZipFault::Damaged;
    const std::optional<std::string_view> first = source.read(start, std::int64_t(DirectoryEntrySignature.size()));
    if (!first)
        return ZipFault::CannotOpen;
    // Where the stub's length does not lead to the directory, unzip still
    // finds it at the written offset when the size was written wrong, but
    // counts that an error ("Compensating...").
    if (*first != DirectoryEntrySignature)
        return ZipFault::Damaged;
    directory.start = start;
    directory.size = std::int64_t(size);
    directory.count = record.count;
    directory.zip64 = record.zip64;
    directory.before = before;
    return ZipFault::None;
}

// The directory as unzip finds it when it extracts: the end record, the
// ZIP64 end record that may stand in for it, and the directory's start.
ZipFault Locate(Source& source, Directory& directory)
{
    EndRecord record;
    if (const ZipFault fault = FindEndRecord(source, record); fault != ZipFault::None)
        return fault;
    if (const ZipFault fault = TakeZip64End(source, record); fault != ZipFault::None)
        return fault;
    return PlaceDirectory(source, record, directory);
}

// The saturated fields of a directory entry from its ZIP64 extra field,
// which holds them in a fixed order (uncompressed size, compressed size,
// offset), each only where the classic field is saturated. A field the
// extra field does not hold keeps its classic value.
void WidenFromZip64(std::string_view extra, ZipMember& member)
{
    std::size_t at = 0;
    while (extra.size() - at >= 4) {
        const std::size_t id = Little(extra, at, 2);
        const std::size_t length = Little(extra, at + 2, 2);
        if (extra.size() - at - 4 < length)
            return;
        if (id == Zip64ExtraId) {
            const std::string_view fields = extra.substr(at + 4, length);
            std::size_t field = 0;
            for (std::uint64_t* value : {&member.size, &member.compressedSize, &member.localHeaderOffset}) {
                if (*value != Saturated32)
                    continue;
                if (fields.size() - field < 8)
                    return;
                *value = Little(fields, field, 8);
                field += 8;
            }
            return;
        }
        at += 4 + length;
    }
}

// Walks the directory entry by entry, as far as its size reaches. unzip
// walks it by signature and takes the count as a check only: it ends at
// the first bytes that are no entry, and the archive is sound when the
// entries it met match the count, modulo 65,536 unless a ZIP64 record gave
// it (writers of more than 65,535 members without ZIP64 keep the low 16
// bits).
ZipFault Walk(Source& source, const Directory& directory, const MemberSink& member)
{
    const std::int64_t end = directory.start + directory.size;
    std::int64_t windowStart = 0;
    std::string_view window;
    // The bytes [at, at + length), from the window or from a new one
    // starting at `at`; an entry never spans two windows.
    const auto bytes = [&](std::int64_t at, std::int64_t length) -> std::optional<std::string_view> {
        if (at < windowStart || at + length > windowStart + std::int64_t(window.size())) {
            const std::optional<std::string_view> read = source.read(at, std::max(length, std::min(WindowBytes, end - at)));
            if (!read)
                return std::nullopt;
            window = *read;
            windowStart = at;
        }
        return window.substr(std::size_t(at - windowStart), std::size_t(length));
    };

    std::uint64_t entries = 0;
    std::int64_t at = directory.start;
    while (end - at >= std::int64_t(DirectoryEntrySignature.size())) {
        std::optional<std::string_view> fixed = bytes(at, std::min(DirectoryEntrySize, end - at));
        if (!fixed)
            return ZipFault::CannotOpen;
        if (fixed->substr(0, 4) != DirectoryEntrySignature)
            break;
        // An entry that runs into the end records is damage.
        if (fixed->size() < std::size_t(DirectoryEntrySize))
            return ZipFault::Damaged;
        const std::int64_t nameSize = std::int64_t(Little(*fixed, 28, 2));
        const std::int64_t extraSize = std::int64_t(Little(*fixed, 30, 2));
        const std::int64_t commentSize = std::int64_t(Little(*fixed, 32, 2));
        const std::int64_t entrySize = DirectoryEntrySize + nameSize + extraSize + commentSize;
        if (entrySize > end - at)
            return ZipFault::Damaged;
        const std::optional<std::string_view> entry = bytes(at, entrySize);
        if (!entry)
            return ZipFault::CannotOpen;
        ZipMember found;
        ParseZipEntry(*entry, directory.before, found);
        found.entryAt = at;
        member(found);
        ++entries;
        at += entrySize;
    }
    const std::uint64_t checked = directory.zip64 ? entries : entries & 0xFFFF;
    return checked == directory.count ? ZipFault::None : ZipFault::Damaged;
}

ZipFault LocateAndWalk(Source& source, const MemberSink* member)
{
    Directory directory;
    const ZipFault fault = Locate(source, directory);
    if (fault != ZipFault::None || directory.empty || !member)
        return fault;
    return Walk(source, directory, *member);
}

// Opens the archive without blocking and without following it into
// anything but a regular file: a FIFO named like an archive would block the
// reading thread for good, a device could be endless.
ZipFault OnArchiveFile(const QString& archivePath, const MemberSink* member, QString* systemError)
{
    const auto failed = [systemError](int error) {
        if (systemError)
            *systemError = QString::fromLocal8Bit(std::strerror(error));
        return ZipFault::CannotOpen;
    };
    const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat status {};
    const bool known = ::fstat(fd, &status) == 0;
    if (!known || !S_ISREG(status.st_mode)) {
        const int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return failed(error);
    }
    FileSource source(fd, status.st_size);
    errno = 0;
    const ZipFault fault = LocateAndWalk(source, member);
    const int error = errno ? errno : EIO;
    ::close(fd);
    if (fault == ZipFault::CannotOpen)
        return failed(error);
    return fault;
}

} // namespace

std::size_t ZipEntryLength(std::string_view bytes)
{
    if (bytes.size() < std::size_t(DirectoryEntrySize) || bytes.substr(0, 4) != DirectoryEntrySignature)
        return 0;
    return std::size_t(DirectoryEntrySize) + Little(bytes, 28, 2) + Little(bytes, 30, 2) + Little(bytes, 32, 2);
}

bool ParseZipEntry(std::string_view entry, std::int64_t before, ZipMember& member)
{
    if (entry.size() < std::size_t(DirectoryEntrySize) || entry.substr(0, 4) != DirectoryEntrySignature)
        return false;
    const std::size_t nameSize = Little(entry, 28, 2);
    const std::size_t extraSize = Little(entry, 30, 2);
    const std::size_t commentSize = Little(entry, 32, 2);
    if (entry.size() != std::size_t(DirectoryEntrySize) + nameSize + extraSize + commentSize)
        return false;
    member.name = entry.substr(std::size_t(DirectoryEntrySize), nameSize);
    member.host = std::uint8_t(Little(entry, 5, 1));
    member.flags = std::uint16_t(Little(entry, 8, 2));
    member.method = std::uint16_t(Little(entry, 10, 2));
    member.crc32 = std::uint32_t(Little(entry, 16, 4));
    member.compressedSize = Little(entry, 20, 4);
    member.size = Little(entry, 24, 4);
    member.localHeaderOffset = Little(entry, 42, 4);
    WidenFromZip64(entry.substr(std::size_t(DirectoryEntrySize) + nameSize, extraSize), member);
    member.localHeaderOffset += std::uint64_t(before);
    member.entryLength = std::uint32_t(entry.size());
    member.before = before;
    return true;
}

ZipFault ForEachZipMember(const QString& archivePath, const MemberSink& member, QString* systemError)
{
    return OnArchiveFile(archivePath, &member, systemError);
}

ZipFault ForEachZipMemberIn(std::string_view archive, const MemberSink& member)
{
    MemorySource source(archive);
    return LocateAndWalk(source, &member);
}

ZipFault CheckZipEnd(const QString& archivePath, QString* systemError)
{
    return OnArchiveFile(archivePath, nullptr, systemError);
}

} // namespace tropolux
