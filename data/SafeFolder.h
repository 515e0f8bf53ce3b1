#pragma once

// File-system steps that outside names cannot lead astray: folders are opened
// by descriptor and never through a link, names are bytes (they need not be
// UTF-8), a move never replaces what it was not meant to, and a removal
// never follows a link out of the tree it removes. The extraction's staging
// folder and the recovery of what dead runs left behind both stand on them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

#include <sys/types.h>

namespace tropolux {

// A file descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1);

private:
    int fd_;
};

enum class EntryKind { File, Link, Folder, Other, Gone };

struct FolderEntry {
    QByteArray name;
    EntryKind kind = EntryKind::Other;
};

// What `name` in the open folder is, without following a link.
EntryKind KindOf(int folder, const QByteArray& name);

// The entries of an open folder, sorted by name (bytes), "." and ".." left out.
QList<FolderEntry> EntriesOf(int folder);

// Opens the folder `name` below `at` (AT_FDCWD or an open folder); a link
// fails to open. Returns -1 with errno set.
int OpenFolder(int at, const QByteArray& name);

// Deletes the folder `path` with all that is in it and never follows a link:
// a link goes as a link, its target stays. Folders left read-only or
// unreadable are opened up first. One folder is open at a time, so no depth
// of nesting runs out of file descriptors. True when the folder is gone.
bool RemoveTree(const QString& path);

enum class MoveResult { Moved, Kept, Failed };

// Moves `name` from one open folder to the other unless the target already
// holds that name, atomically: a file that turns up there meanwhile is never
// replaced. On Failed, `error` holds errno.
MoveResult MoveWithoutReplacing(int from, int to, const QByteArray& name, int& error);

// Whether `path` is a folder of the calling user's own, reached without a
// link: what a run may remove once it knows its owner is gone.
bool IsOwnFolder(const QString& path);

} // namespace tropolux
