#pragma once

// The member names of a zip archive, read from its central directory alone:
// the end record (and its ZIP64 form), then the directory in one read. The
// archive's members themselves are never read; extracting them is the
// extractor's work. Every offset and length is checked against what was
// read, so a damaged or hostile archive gives a fault, never a read beyond.

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

namespace tropolux {

enum class ZipFault {
    None,
    CannotOpen, // the file cannot be opened or read
    NoZip,      // no end record of a zip archive
    Damaged,    // an end record, but a directory that does not fit it
};

// A directory larger than this is taken for damage: a logger's archive of
// ten years holds about 400,000 members, some 30 MB of directory.
inline constexpr std::int64_t MaxZipDirectoryBytes = 256LL << 20;

struct ZipMember {
    std::string_view name;  // as the directory holds it: bytes, no encoding assumed
    std::uint64_t size = 0; // the uncompressed size the directory declares; from the ZIP64 extra field where the classic field holds 0xFFFFFFFF
};
using MemberSink = std::function<void(const ZipMember& member)>;

// Calls `member` with each member as the directory holds it, in directory
// order. On CannotOpen, *systemError (when given) says why.
ZipFault ForEachZipMember(const QString& archivePath, const MemberSink& member,
                          QString* systemError = nullptr);

// The same for an archive held in memory.
ZipFault ForEachZipMemberIn(std::string_view archive, const MemberSink& member);

} // namespace tropolux
