#pragma once

// The members of a zip archive, read from its central directory alone, the
// way Info-ZIP unzip finds them: the calendar marks the days that the
// extractor extracts, so where unzip reads an archive, we read the same
// names, and where it refuses one, we call it damaged. The archive's members
// themselves are never read; extracting them is the extractor's work. Every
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

struct ZipMember {
    std::string_view name;   // as the directory holds it: bytes, no encoding assumed
    std::uint64_t size = 0;  // the uncompressed size the directory declares; from the ZIP64 extra field where the classic field holds 0xFFFFFFFF
};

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
