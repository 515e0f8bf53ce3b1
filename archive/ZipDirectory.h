#pragma once

// The members of a zip archive, read from its central directory alone, the
// way Info-ZIP unzip finds them: the calendar marks the days that the
// extractor extracts, so where unzip reads an archive, we read the same
// names, and where it refuses one, we call it damaged. The members' data are
// read by the member reader, from where the directory says they lie. Every
// offset and length is checked against the file, so a damaged or hostile
// archive gives a fault, never a read beyond; the directory is read in
// windows of bounded size, so years of members cost little memory.

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tropolux {

enum class ZipFault {
    None,
    CannotOpen, // the file cannot be opened or read, or is no regular file
    NoZip,      // no end record of a zip archive where unzip looks for one
    Damaged,    // an end record, but a directory that unzip would not read
};

// A directory larger than this is taken for damage: a logger's archive of
// ten years holds about 400,000 members, some 30 MB of directory.
inline constexpr std::int64_t MaxZipDirectoryBytes = 256LL << 20;

// The host system that wrote a member, from the high byte of "version made
// by": unzip takes backslashes for folder separators in names from MS-DOS.
inline constexpr std::uint8_t ZipHostMsDos = 0;

struct ZipMember {
    std::string_view name;   // as the directory holds it: bytes, no encoding assumed
    // Sizes and offset as the directory declares them, from the ZIP64 extra
    // field where the classic field holds 0xFFFFFFFF.
    std::uint64_t size = 0;           // uncompressed
    std::uint64_t compressedSize = 0;
    // Where the member's local header lies in the file: bytes before the
    // archive (a program stub) move every offset alike, as unzip takes them.
    std::uint64_t localHeaderOffset = 0;
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;         // 0 stored, 8 deflated
    std::uint16_t flags = 0;          // general purpose bits; bit 0: encrypted
    std::uint8_t host = 0;            // e.g. ZipHostMsDos
    // Where its entry lies in the directory, whole: an index may keep this
    // alone and parse the entry again (ParseZipEntry) when it is asked.
    std::int64_t entryAt = 0;
    std::uint32_t entryLength = 0;
    // Bytes before the archive, which moved localHeaderOffset.
    std::int64_t before = 0;
};

// Parses one whole directory entry, as the walk parses it: the bytes that
// entryAt and entryLength placed, and the archive's bytes before. False
// when they are no entry of exactly that length. The name points into
// `entry`.
bool ParseZipEntry(std::string_view entry, std::int64_t before, ZipMember& member);
// The length of the entry that `bytes` begin with, from its fixed part; 0
// when they begin with none.
std::size_t ZipEntryLength(std::string_view bytes);

// Called once per member, in directory order. The member's bytes live only
// for the call.
using MemberSink = std::function<void(const ZipMember& member)>;

// Calls `member` with each member of the archive's directory. Members
// handed out before a fault is found may be a part only. On CannotOpen,
// *systemError (when given) says why.
ZipFault ForEachZipMember(const QString& archivePath, const MemberSink& member, QString* systemError = nullptr);

// The same for an archive held in memory.
ZipFault ForEachZipMemberIn(std::string_view archive, const MemberSink& member);

// Reads only the end records and the first bytes of the directory: whether
// the file is there, a zip archive, and its directory where the end records
// say, as far as that tells. Quick for any size of archive; the damage
// within the directory shows only to ForEachZipMember.
ZipFault CheckZipEnd(const QString& archivePath, QString* systemError = nullptr);

} // namespace tropolux
