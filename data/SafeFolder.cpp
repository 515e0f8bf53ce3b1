#include "data/SafeFolder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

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

bool RemoveTree(const QString& path)
{
    const QByteArray root = QFile::encodeName(path);
    Descriptor folder(OpenFolderOpeningUp(AT_FDCWD, root));
    if (!folder.valid())
        return errno == ENOENT;
    QList<QByteArray> walkedInto;
    for (;;) {
        ::fchmod(folder.get(), S_IRWXU);
        QByteArray subfolder;
        for (const FolderEntry& entry : EntriesOf(folder.get())) {
            if (entry.kind == EntryKind::Folder) {
                subfolder = entry.name;
                break;
            }
            if (::unlinkat(folder.get(), entry.name.constData(), 0) != 0 && errno != ENOENT)
                return false;
        }
        if (!subfolder.isNull()) {
            Descriptor inner(OpenFolderOpeningUp(folder.get(), subfolder));
            if (!inner.valid())
                return false;
            folder.reset(inner.release());
            walkedInto.append(subfolder);
            continue;
        }
        if (walkedInto.isEmpty()) {
            folder.reset();
            return ::rmdir(root.constData()) == 0;
        }
        // Only real folders were walked into, so ".." leads back the same way.
        folder.reset(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid() || ::unlinkat(folder.get(), walkedInto.takeLast().constData(), AT_REMOVEDIR) != 0)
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
        && status.st_uid == ::getuid();
}

} // namespace tropolux
