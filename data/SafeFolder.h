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
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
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
// unreadable are opened up first. It works from descriptors held on the way
// down and never climbs back through "..": a folder that someone moves away
// while it is being emptied takes nothing of its old surroundings with it,
// and a folder that is no longer the one walked into (device and inode) is
// not removed. Only so many descriptors are held at a time; deeper down, the
// way back is opened again from above and checked at each step, so no depth
// of nesting runs out of file descriptors. True when the folder is gone.
bool RemoveTree(const QString& path);

enum class MoveResult { Moved, Kept, Failed };

// Moves `name` from one open folder to the other unless the target already
// holds that name, atomically: a file that turns up there meanwhile is never
// replaced. On Failed, `error` holds errno.
MoveResult MoveWithoutReplacing(int from, int to, const QByteArray& name, int& error);

// Whether `path` is a folder of the calling user's own, reached without a
// link, that nobody else may write into: what a run may remove once it
// knows its owner is gone. A folder that others may write can hold what
// they put there, and it is theirs as much as ours.
bool IsOwnFolder(const QString& path);

// Whether nobody but the calling user (and the system) can put, move or
// remove anything in `folder`: it is the user's own and writable by nobody
// else, and so is each folder above it, unless that one belongs to the
// system, or is sticky, so that nobody can move the folders below it away.
// The rule that ssh applies to the files it trusts.
bool OnlyUserMayChange(const QString& folder);

// Whether `name` in the open folder is a regular file of the calling user's
// own or is not there; a link, a FIFO, a device or another user's file is
// not. Asked before a file is opened whose opening could block or lead
// elsewhere.
bool OwnRegularFileOrAbsent(int folder, const QByteArray& name);

} // namespace tropolux
