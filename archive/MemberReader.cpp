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

// Up to `length` bytes at `offset`: fewer only at the file's end or on a
// read error.
std::size_t ReadUpTo(int fd, char* into, std::size_t length, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, into + done, length - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

// Info-ZIP's extra fields of a local header take 28 bytes; others less.
constexpr std::size_t UsualExtraBytes = 64;
constexpr std::size_t UnpackedCapacity = std::size_t(MaxIntervalFileBytes) + 1;

// One decompressor and one buffer of packed bytes for each thread that
// reads: neither may be shared, and both are worth keeping.
struct ThreadState {
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    std::string packed;  // header, name, extra field and data, as read
    std::string longer;  // the data alone, behind a long extra field
    std::unique_ptr<char[]> unpacked = std::make_unique_for_overwrite<char[]>(UnpackedCapacity);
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

QString MemberReader::read(const IndexedDay& day, const IndexedMember& member, std::string& data) const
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
    // its name and extra field lengths lead to the data. One read takes the
    // header, the name, an extra field of usual length and the data; only a
    // longer extra field costs a second.
    const std::string_view name = day.nameOf(member);
    ThreadState& state = State();
    std::string& bytes = state.packed;
    const std::size_t packedSize = std::size_t(member.compressedSize);
    bytes.resize(LocalHeaderSize + name.size() + UsualExtraBytes + packedSize);
    const std::size_t got = ReadUpTo(fd_, bytes.data(), bytes.size(), member.localHeaderOffset);
    if (got < LocalHeaderSize || std::string_view(bytes.data(), 4) != LocalHeaderSignature)
        return QStringLiteral("wo das Verzeichnis sie angibt, beginnt keine Datei des Archivs");
    const std::size_t nameLength = Little(bytes.data() + 26, 2);
    const std::size_t extraLength = Little(bytes.data() + 28, 2);
    if (Little(bytes.data() + 8, 2) != member.method || nameLength != name.size() || got < LocalHeaderSize + nameLength
        || std::string_view(bytes.data() + LocalHeaderSize, nameLength) != name)
        return QStringLiteral("ihr Kopf im Archiv passt nicht zu ihrem Eintrag im Verzeichnis");
    const std::size_t dataAt = LocalHeaderSize + nameLength + extraLength;
    const char* packed = bytes.data() + dataAt;
    if (extraLength > UsualExtraBytes) {
        state.longer.resize(packedSize);
        if (ReadUpTo(fd_, state.longer.data(), packedSize, member.localHeaderOffset + dataAt) < packedSize)
            return QStringLiteral("das Archiv endet vor ihrem Ende");
        packed = state.longer.data();
    } else if (got < dataAt + packedSize) {
        return QStringLiteral("das Archiv endet vor ihrem Ende");
    }

    if (member.method == Stored) {
        data.assign(packed, packedSize);
    } else {
        // One byte beyond the bound tells a member that declares less than
        // it holds. The buffer is the thread's, never filled in advance.
        std::size_t unpacked = 0;
        const libdeflate_result result = libdeflate_deflate_decompress(
            state.inflater, packed, packedSize, state.unpacked.get(), UnpackedCapacity, &unpacked);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE)
            return QStringLiteral("sie ist größer als angegeben (angegeben %1 Bytes, entpackt mehr als %2 Bytes)")
                .arg(member.size)
                .arg(MaxIntervalFileBytes);
        if (result != LIBDEFLATE_SUCCESS)
            return QStringLiteral("ihre gepackten Daten sind beschädigt");
        data.assign(state.unpacked.get(), unpacked);
    }
    if (libdeflate_crc32(0, data.data(), data.size()) != member.crc32) {
        data.clear();
        return QStringLiteral("die Prüfsumme (CRC) stimmt nicht, die Datei ist beschädigt");
    }
    return {};
}

} // namespace tropolux
