/*
 * Lists the members of a zip archive from its central directory, without unpacking anything. Walk
 * finds the end record, follows it to the ZIP64 record if need be, loads the directory whole and
 * hands each entry's name and unpacked size to the sink. The two public functions differ only in
 * the ReadAt they give it, one over a file descriptor, one over memory. Members are handed over as
 * they are read, so a sink may already have had some when Damaged comes back.
 */
#include "data/ZipDirectory.h"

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
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
constexpr std::uint32_t DirectoryEntrySignature = 0x02014b50;
constexpr std::int64_t EndSize = 22;
constexpr std::int64_t Zip64LocatorSize = 20;
constexpr std::int64_t Zip64EndSize = 56;
constexpr std::int64_t DirectoryEntrySize = 46;
constexpr std::int64_t MaxCommentSize = 0xFFFF;

// Zip numbers are little-endian whatever the machine; building from the last byte down turns 50 4B
// 05 06 into 0x06054b50. The cast keeps bytes from 0x80 up from turning negative. The caller makes
// sure that `size` bytes are there.
std::uint64_t Little(std::string_view bytes, std::size_t at, int size)
{
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads `length` bytes at `offset`, or nothing when they are not all there.
using ReadAt = std::function<std::optional<std::string>(std::int64_t offset, std::int64_t length)>;

ZipFault Walk(std::int64_t archiveSize, const ReadAt& readAt, const MemberSink& member)
{
    if (archiveSize < EndSize)
        return ZipFault::NoZip;
    // The end record stands last, after a comment of up to 64 KiB.
    const std::int64_t tailSize = std::min(archiveSize, EndSize + MaxCommentSize);
    const std::int64_t tailStart = archiveSize - tailSize;
    const std::optional<std::string> tail = readAt(tailStart, tailSize);
    if (!tail)
        return ZipFault::CannotOpen;
    std::int64_t end = -1;
    // Searches backwards from the last place where a record fits. The signature may also occur
    // inside a comment, so the record's comment length must reach exactly the end: in a tail of
    // 100 bytes with a comment of 10, the record stands at 68, as 68 + 22 + 10 = 100.
    for (std::int64_t at = tailSize - EndSize; at >= 0; --at) {
        if (Little(*tail, at, 4) == EndSignature && at + EndSize + std::int64_t(Little(*tail, at + 20, 2)) == tailSize) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return ZipFault::NoZip;

    std::uint64_t entries = Little(*tail, end + 10, 2);
    std::uint64_t directorySize = Little(*tail, end + 12, 4);
    std::uint64_t directoryOffset = Little(*tail, end + 16, 4);
    const std::int64_t endOffset = tailStart + end;
    // One full field is enough to send the reader to the ZIP64 record, whose values then replace
    // all three.
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // Too many members or too large for the classic record: ZIP64.
        if (endOffset < Zip64LocatorSize)
            return ZipFault::Damaged;
        const std::optional<std::string> locator = readAt(endOffset - Zip64LocatorSize, Zip64LocatorSize);
        if (!locator || Little(*locator, 0, 4) != Zip64LocatorSignature)
            return ZipFault::Damaged;
        const std::uint64_t zip64EndOffset = Little(*locator, 8, 8);
        if (zip64EndOffset > std::uint64_t(endOffset - Zip64LocatorSize - Zip64EndSize))
            return ZipFault::Damaged;
        const std::optional<std::string> zip64End = readAt(std::int64_t(zip64EndOffset), Zip64EndSize);
        if (!zip64End || Little(*zip64End, 0, 4) != Zip64EndSignature)
            return ZipFault::Damaged;
        entries = Little(*zip64End, 32, 8);
        directorySize = Little(*zip64End, 40, 8);
        directoryOffset = Little(*zip64End, 48, 8);
    }
    // The directory must end no later than the end record starts. Comparing the size with the
    // remainder, after the offset has passed, avoids a sum that could wrap in 64 bits. With the
    // end record at 1000 and the directory at 900, a size of 100 passes and 101 does not. The
    // upper bound limits what is read into memory.
    if (directorySize > std::uint64_t(MaxZipDirectoryBytes) || directoryOffset > std::uint64_t(endOffset)
        || directorySize > std::uint64_t(endOffset) - directoryOffset)
        return ZipFault::Damaged;

    const std::optional<std::string> directory = readAt(std::int64_t(directoryOffset), std::int64_t(directorySize));
    if (!directory)
        return ZipFault::CannotOpen;
    const std::string_view bytes(*directory);
    std::size_t at = 0;
    // The count comes from the file, but each round needs a whole entry, so one that is too high
    // ends in Damaged. `at` never passes the end of `bytes`, which keeps the unsigned subtractions
    // from wrapping.
    for (std::uint64_t n = 0; n < entries; ++n) {
        if (bytes.size() - at < std::size_t(DirectoryEntrySize) || Little(bytes, at, 4) != DirectoryEntrySignature)
            return ZipFault::Damaged;
        const std::size_t nameSize = Little(bytes, at + 28, 2);
        const std::size_t extraSize = Little(bytes, at + 30, 2);
        const std::size_t commentSize = Little(bytes, at + 32, 2);
        const std::size_t entrySize = DirectoryEntrySize + nameSize + extraSize + commentSize;
        if (bytes.size() - at < entrySize)
            return ZipFault::Damaged;
        // The name is cut from `directory`, which is gone once Walk returns; a view of it must not
        // be kept longer.
        ZipMember entry{bytes.substr(at + DirectoryEntrySize, nameSize), Little(bytes, at + 24, 4)};
        if (entry.size == 0xFFFFFFFF) {
            // The ZIP64 extra field leads with the uncompressed size.
            std::size_t field = at + DirectoryEntrySize + nameSize;
            const std::size_t extraEnd = field + extraSize;
            // Extra data is a row of blocks: a two-byte id, a two-byte length, then the content. A
            // block with 8 bytes of content moves `field` on by 12.
            while (extraEnd - field >= 4) {
                const std::size_t fieldSize = Little(bytes, field + 2, 2);
                if (Little(bytes, field, 2) == 0x0001 && fieldSize >= 8 && extraEnd - field - 4 >= 8) {
                    entry.size = Little(bytes, field + 4, 8);
                    break;
                }
                // A length that points beyond the extra data is cut to what is left, so `field`
                // stops at `extraEnd` and the loop's subtraction cannot wrap.
                field += 4 + std::min(fieldSize, extraEnd - field - 4);
            }
        }
        member(entry);
        at += entrySize;
    }
    return ZipFault::None;
}

} // namespace

ZipFault ForEachZipMember(const QString& archivePath, const MemberSink& member, QString* systemError)
{
    const auto failed = [systemError] {
        if (systemError)
            *systemError = QString::fromLocal8Bit(std::strerror(errno));
        return ZipFault::CannotOpen;
    };
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
    // for a regular file then turns it away.
    const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed();
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // fstat succeeds on a folder and leaves no error behind, so the reason is set by hand.
        if (S_ISDIR(status.st_mode))
            errno = EISDIR;
        // Takes the error text before close, which may change errno.
        const ZipFault fault = failed();
        ::close(fd);
        return fault;
    }
    const ReadAt readAt = [fd](std::int64_t offset, std::int64_t length) -> std::optional<std::string> {
        std::string buffer(std::size_t(length), '\0');
        std::int64_t done = 0;
        while (done < length) {
            // pread may return fewer bytes than asked for, hence the loop; a signal that
            // interrupts it only means another try.
            const ssize_t got = ::pread(fd, buffer.data() + done, std::size_t(length - done), offset + done);
            if (got < 0 && errno == EINTR)
                continue;
            // 0 is the file's end before `length` bytes were there, and counts as nothing read.
            if (got <= 0)
                return std::nullopt;
            done += got;
        }
        return buffer;
    };
    const ZipFault fault = Walk(status.st_size, readAt, member);
    if (fault == ZipFault::CannotOpen && systemError)
        *systemError = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    ::close(fd);
    return fault;
}

ZipFault ForEachZipMemberIn(std::string_view archive, const MemberSink& member)
{
    const ReadAt readAt = [archive](std::int64_t offset, std::int64_t length) -> std::optional<std::string> {
        // The offset is checked first, so the remainder it is taken from cannot go below zero.
        if (offset < 0 || length < 0 || std::uint64_t(offset) > archive.size()
            || std::uint64_t(length) > archive.size() - std::uint64_t(offset))
            return std::nullopt;
        return std::string(archive.substr(std::size_t(offset), std::size_t(length)));
    };
    return Walk(std::int64_t(archive.size()), readAt, member);
}

} // namespace tropolux
