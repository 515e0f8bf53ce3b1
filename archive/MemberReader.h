#pragma once

// The one way into a member's data: where the archive's index says it
// lies, checked against the index and inflated in memory. The export and
// every view that reads members without extracting them read through it,
// so that they read what unzip would extract. A damaged member is named
// with its fault and costs only itself.

#include "archive/ArchiveIndex.h"

#include <QString>

#include <memory>
#include <string>

namespace tropolux {

class MemberReader {
public:
    // Opens the file that `index` was read from, and only while it is
    // still that file. Null, with a German message in *problem, otherwise.
    static std::unique_ptr<MemberReader> Open(std::shared_ptr<const ArchiveIndex> index, QString* problem);
    ~MemberReader();
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    const ArchiveIndex& index() const { return *index_; }

    // The data of `member`, one of `day`'s, into `data` (reused: its
    // capacity stays). Checks
    // that the local header agrees with the directory, that the member is
    // neither encrypted nor packed by a method other than stored or
    // deflated, that it is no larger than MaxIntervalFileBytes as declared
    // and as unpacked, that it unpacks to the size the directory declares,
    // and its CRC-32. Empty on success; otherwise the fault in German, in
    // a form that follows "Datei „…“: ". Safe to call from several threads
    // at once.
    QString read(const IndexedDay& day, const IndexedMember& member, std::string& data) const;

private:
    MemberReader(std::shared_ptr<const ArchiveIndex> index, int fd) : index_(std::move(index)), fd_(fd) {}

    std::shared_ptr<const ArchiveIndex> index_;
    int fd_ = -1;
};

} // namespace tropolux
