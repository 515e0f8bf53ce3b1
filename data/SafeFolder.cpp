#include "data/SafeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

namespace {

// Opens a folder that may have been left without permissions. A link fails
// to open with ELOOP, never EACCES, so opening up follows no link.
int OpenFolderOpeningUp(int at, const QByteArray& name)
{
    const int fd = OpenFolder(at, name);
    if (fd >= 0 || errno != EACCES)
        return fd;
    ::fchmodat(at, name.constData(), S_IRWXU, 0);
    return OpenFolder(at, name);
}

} // namespace

void Descriptor::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

EntryKind KindOf(int folder, const QByteArray& name)
{
    struct stat status{};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Gone;
    if (S_ISREG(status.st_mode))
        return EntryKind::File;
    if (S_ISLNK(status.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

QList<FolderEntry> EntriesOf(int folder)
{
    QList<FolderEntry> entries;
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing)
        return entries;
    ::rewinddir(listing);
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        // The listing mostly knows the kind already; asking again costs a
        // system call per entry, which a folder of 50,000 files feels.
        EntryKind kind;
        switch (item->d_type) {
        case DT_REG: kind = EntryKind::File; break;
        case DT_LNK: kind = EntryKind::Link; break;
        case DT_DIR: kind = EntryKind::Folder; break;
        case DT_UNKNOWN: kind = KindOf(folder, name); break;
        default: kind = EntryKind::Other; break;
        }
        entries.append({name, kind});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

int OpenFolder(int at, const QByteArray& name)
{
    return ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

namespace {

// One folder on the way down: its name in the folder above, what it is, and
// its descriptor while that is held.
struct Level {
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
    Descriptor folder;
};

bool SameEntry(const struct stat& status, const Level& level)
{
    return status.st_dev == level.device && status.st_ino == level.inode;
}

// The way from the top folder of a removal down to the folder being emptied.
// The top folder's descriptor is always held, and so are those of the
// deepest levels, up to a number; the levels between are remembered by name
// and identity and opened again from above when the way back needs them.
class WayDown {
public:
    // Opens the top folder; false with errno set when it cannot be opened.
    bool open(const QByteArray& path)
    {
        levels_.resize(1);
        lowestHeld_ = 1;
        return descend(AT_FDCWD, path, levels_.front());
    }

    const Level& top() const { return levels_.front(); }
    bool atTop() const { return levels_.size() == 1; }

    // Walks into `name` below the deepest folder.
    bool enter(const QByteArray& name)
    {
        const int at = levels_.back().folder.get();
        levels_.emplace_back();
        if (!descend(at, name, levels_.back()))
            return false;
        letGoOfHigherLevels(levels_.size() - 1);
        return true;
    }

    // Steps back out of the deepest folder, which is handed back.
    Level leave()
    {
        Level left = std::move(levels_.back());
        levels_.pop_back();
        lowestHeld_ = std::min(lowestHeld_, levels_.size());
        return left;
    }

    // The deepest folder's descriptor, opened again from the top when it
    // was let go; each step must lead to the very folder that was walked
    // into before. -1 when the way has changed.
    int deepest()
    {
        if (atTop() || lowestHeld_ < levels_.size())
            return levels_.back().folder.get();
        lowestHeld_ = 1;
        for (std::size_t i = 1; i < levels_.size(); ++i) {
            Level& level = levels_[i];
            level.folder.reset(OpenFolder(levels_[i - 1].folder.get(), level.name));
            struct stat status{};
            if (!level.folder.valid() || ::fstat(level.folder.get(), &status) != 0 || !SameEntry(status, level))
                return -1;
            letGoOfHigherLevels(i);
        }
        return levels_.back().folder.get();
    }

private:
    // Descriptors held at once below the top folder.
    static constexpr std::size_t HeldLevels = 64;

    static bool descend(int at, const QByteArray& name, Level& level)
    {
        level.name = name;
        level.folder.reset(OpenFolderOpeningUp(at, name));
        struct stat status{};
        if (!level.folder.valid() || ::fstat(level.folder.get(), &status) != 0)
            return false;
        level.device = status.st_dev;
        level.inode = status.st_ino;
        return true;
    }

    // Keeps the descriptors from `deepestOpen` up to HeldLevels high.
    void letGoOfHigherLevels(std::size_t deepestOpen)
    {
        while (deepestOpen + 1 - lowestHeld_ > HeldLevels)
            levels_[lowestHeld_++].folder.reset();
    }

    std::vector<Level> levels_;
    std::size_t lowestHeld_ = 1; // levels from here down hold their descriptors
};

} // namespace

bool RemoveTree(const QString& path)
{
    const QByteArray root = QFile::encodeName(path);
    WayDown way;
    if (!way.open(root))
        return errno == ENOENT && !way.top().folder.valid();
    for (;;) {
        const int folder = way.deepest();
        if (folder < 0)
            return false;
        ::fchmod(folder, S_IRWXU);
        QByteArray subfolder;
        for (const FolderEntry& entry : EntriesOf(folder)) {
            if (entry.kind == EntryKind::Folder) {
                subfolder = entry.name;
                break;
            }
            if (::unlinkat(folder, entry.name.constData(), 0) != 0 && errno != ENOENT)
                return false;
        }
        if (!subfolder.isNull()) {
            if (!way.enter(subfolder))
                return false;
            continue;
        }
        // This folder is empty: it goes by the descriptor of the one above,
        // and only when the name there still is the folder that was emptied.
        struct stat status{};
        if (way.atTop()) {
            const Level& top = way.top();
            return ::lstat(root.constData(), &status) == 0 && SameEntry(status, top) && ::rmdir(root.constData()) == 0;
        }
        const Level emptied = way.leave();
        const int above = way.deepest();
        if (above < 0 || ::fstatat(above, emptied.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !SameEntry(status, emptied) || ::unlinkat(above, emptied.name.constData(), AT_REMOVEDIR) != 0)
            return false;
    }
}

MoveResult MoveWithoutReplacing(int from, int to, const QByteArray& name, int& error)
{
    if (::renameat2(from, name.constData(), to, name.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    error = errno;
    if (error == EEXIST)
        return MoveResult::Kept;
    if (error != EINVAL && error != ENOSYS)
        return MoveResult::Failed;
    // File systems without that rename: a new link fails where the name is
    // taken, just the same.
    if (::linkat(from, name.constData(), to, name.constData(), 0) != 0) {
        error = errno;
        return error == EEXIST ? MoveResult::Kept : MoveResult::Failed;
    }
    ::unlinkat(from, name.constData(), 0);
    return MoveResult::Moved;
}

bool IsOwnFolder(const QString& path)
{
    struct stat status{};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool OnlyUserMayChange(const QString& folder)
{
    // The folder as it really lies: each folder above it is judged, not a
    // link's.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !IsOwnFolder(canonical))
        return false;
    for (QDir above(canonical); above.cdUp();) {
        struct stat status{};
        if (::lstat(QFile::encodeName(above.path()).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
        const bool trustedOwner = status.st_uid == 0 || status.st_uid == ::geteuid();
        const bool othersMayWrite = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        if (!trustedOwner || (othersMayWrite && (status.st_mode & S_ISVTX) == 0))
            return false;
        if (above.isRoot())
            break;
    }
    return true;
}

bool OwnRegularFileOrAbsent(int folder, const QByteArray& name)
{
    struct stat status{};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid();
}

} // namespace tropolux
