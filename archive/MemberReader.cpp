#include "archive/MemberReader.h"

#include <QFile>

#include <libdeflate.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tropolux {

namespace {

constexpr std::string_view LocalHeaderSignature("PK\x03\x04", 4);
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::uint16_t Stored = 0;
constexpr std::uint16_t Deflated = 8;
constexpr std::uint16_t Encrypted = 1;

// Deflate adds at most a few bytes per 64 KiB block to data it cannot
// shrink: a member whose packed bytes go far beyond the unpacked bound is
// damage, not an interval file.
constexpr std::uint64_t MaxPackedBytes = std::uint64_t(MaxIntervalFileBytes) + (64 << 10);

std::uint32_t Little(const char* bytes, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool ReadAt(int fd, char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += std::size_t(got);
    }
    return true;
}

// One decompressor and one buffer of packed bytes for each thread that
// reads: neither may be shared, and both are worth keeping.
struct ThreadState {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::string packed;
    ~ThreadState() { libdeflate_free_decompressor(inflater); }
};

ThreadState& State()
{
    thread_local ThreadState state;
    return state;
}

QString TooLargeText(std::uint64_t declared)
{
    return QStringLiteral("sie ist zu groß (%1 Bytes; höchstens 1 MB)").arg(declared);
}

} // namespace

std::unique_ptr<MemberReader> MemberReader::Open(std::shared_ptr<const ArchiveIndex> index, QString* problem)
{
    const int fd = ::open(QFile::encodeName(index->path()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    const bool opened = fd >= 0 && ::fstat(fd, &status) == 0;
    const FileIdentity opening{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino), std::int64_t(status.st_size),
                               std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
    if (!opened || !S_ISREG(status.st_mode) || index->identity() != opening) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        *problem = !opened ? QStringLiteral("Das Archiv „%1“ lässt sich nicht lesen: %2.")
                                 .arg(index->path(), QString::fromLocal8Bit(std::strerror(error)))
                           : QStringLiteral("Das Archiv „%1“ hat sich geändert, seit es gelesen wurde.").arg(index->path());
        return nullptr;
    }
    return std::unique_ptr<MemberReader>(new MemberReader(std::move(index), fd));
}

MemberReader::~MemberReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString MemberReader::read(const IndexedMember& member, std::string& data) const
{
    data.clear();
    if (member.flags & Encrypted)
        return QStringLiteral("sie ist verschlüsselt");
    if (member.method != Stored && member.method != Deflated)
        return QStringLiteral("sie ist mit einem unbekannten Verfahren (%1) gepackt").arg(member.method);
    if (member.size > std::uint64_t(MaxIntervalFileBytes))
        return TooLargeText(member.size);
    if (member.compressedSize > MaxPackedBytes || (member.method == Stored && member.compressedSize != member.size))
        return QStringLiteral("ihr Eintrag im Verzeichnis ist widersprüchlich (gepackt %1 Bytes, entpackt %2 Bytes)")
            .arg(member.compressedSize)
            .arg(member.size);

    // The local header must be where the directory says and tell the same:
    // its name and extra field lengths lead to the data.
    const std::string_view name = index_->nameOf(member);
    char header[LocalHeaderSize];
    if (!ReadAt(fd_, header, LocalHeaderSize, member.localHeaderOffset)
        || std::string_view(header, 4) != LocalHeaderSignature)
        return QStringLiteral("wo das Verzeichnis sie angibt, beginnt keine Datei des Archivs");
    const std::size_t nameLength = Little(header + 26, 2);
    const std::size_t extraLength = Little(header + 28, 2);
    if (Little(header + 8, 2) != member.method || nameLength != name.size())
        return QStringLiteral("ihr Kopf im Archiv passt nicht zu ihrem Eintrag im Verzeichnis");

    ThreadState& state = State();
    std::string& packed = state.packed;
    packed.resize(nameLength + std::size_t(member.compressedSize));
    const std::uint64_t nameAt = member.localHeaderOffset + LocalHeaderSize;
    if (!ReadAt(fd_, packed.data(), nameLength, nameAt) || std::string_view(packed.data(), nameLength) != name)
        return QStringLiteral("ihr Kopf im Archiv passt nicht zu ihrem Eintrag im Verzeichnis");
    if (!ReadAt(fd_, packed.data(), std::size_t(member.compressedSize), nameAt + nameLength + extraLength))
        return QStringLiteral("das Archiv endet vor ihrem Ende");

    if (member.method == Stored) {
        data.assign(packed.data(), std::size_t(member.compressedSize));
    } else {
        // One byte beyond the bound tells a member that declares less than
        // it holds.
        data.resize(std::size_t(MaxIntervalFileBytes) + 1);
        std::size_t unpacked = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(
            state.inflater, packed.data(), std::size_t(member.compressedSize), data.data(), data.size(), &unpacked);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            data.clear();
            return QStringLiteral("sie ist größer als angegeben (angegeben %1 Bytes, entpackt mehr als %2 Bytes)")
                .arg(member.size)
                .arg(MaxIntervalFileBytes);
        }
        if (result != LIBDEFLATE_SUCCESS) {
            data.clear();
            return QStringLiteral("ihre gepackten Daten sind beschädigt");
        }
        data.resize(unpacked);
    }
    if (libdeflate_crc32(0, data.data(), data.size()) != member.crc32) {
        data.clear();
        return QStringLiteral("die Prüfsumme (CRC) stimmt nicht, die Datei ist beschädigt");
    }
    return {};
}

} // namespace tropolux
