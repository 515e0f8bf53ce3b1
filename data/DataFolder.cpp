#include "data/DataFolder.h"

#include "data/Cleanup.h"
#include "data/SafeFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace tropolux {

namespace {

const QString ClaimName = QStringLiteral(".Tropolux.lock");
const QString PrivateFolderTemplate = QStringLiteral("Tropolux-XXXXXX");
const QString PrivateFolderPattern = QStringLiteral("Tropolux-??????");
// A private folder without its lock may be one whose owner is making it
// this very moment; only once it is older than this is it taken for dead.
constexpr qint64 UnlockedPrivateFolderGraceSeconds = 60;

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The claim a viewer lays on its data folder: hidden, naming the viewer's
// process, and left behind when that process dies without its clean-up.
std::unique_ptr<QLockFile> ClaimOn(const QString& folder)
{
    auto claim = std::make_unique<QLockFile>(WithSlash(folder) + ClaimName);
    // A viewer may run for days: its claim never goes stale by age, only
    // when its process is gone, and then the claim is taken over.
    claim->setStaleLockTime(0);
    return claim;
}

bool UserMayWrite(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString PrivateBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && IsOwnFolder(runtime) && UserMayWrite(runtime) ? runtime : QDir::tempPath();
}

// Whether the claim in `folder` may be opened: no file there yet, or a
// regular file of the user's own. A FIFO would block the opening, a link to
// a device would be read without end, and another user's file is not ours
// to take over.
bool ClaimMayBeOpened(const QString& folder)
{
    const Descriptor dir(OpenFolder(AT_FDCWD, QFile::encodeName(QFileInfo(folder).canonicalFilePath())));
    return dir.valid() && OwnRegularFileOrAbsent(dir.get(), QFile::encodeName(ClaimName));
}

// Whether the program folder may be the data folder: the user may write it
// and nobody else can change anything in it, so that no file in it can be
// planted, swapped or moved away behind the viewer's back.
bool ProgramFolderIsUsersOwn(const QString& folder)
{
    return !IsSystemProgramFolder(folder) && UserMayWrite(folder) && OnlyUserMayChange(folder)
        && ClaimMayBeOpened(folder);
}

} // namespace

bool IsSystemProgramFolder(const QString& folder)
{
    const QString path = WithSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    for (const char* system : {"/usr/", "/bin/", "/sbin/", "/lib/", "/opt/", "/snap/", "/etc/"}) {
        if (path.startsWith(QLatin1String(system)))
            return true;
    }
    // <prefix>/bin beside <prefix>/share/applications/<our entry>.
    const QDir dir(path);
    return dir.dirName() == QLatin1String("bin")
        && QFileInfo::exists(dir.filePath(QStringLiteral("../share/applications/")
                                          + QLatin1String(DesktopEntryName)));
}

DataFolder::DataFolder(const QString& programDir)
{
    // Private folders of dead runs, wherever a run may have made them.
    const QString base = PrivateBase();
    removeDeadPrivateFolders(base);
    if (QDir(base) != QDir(QDir::tempPath()))
        removeDeadPrivateFolders(QDir::tempPath());

    if (ProgramFolderIsUsersOwn(programDir)) {
        const QString claimPath = WithSlash(programDir) + ClaimName;
        const bool claimLeftBehind = QFileInfo::exists(claimPath) || QFileInfo(claimPath).isSymLink();
        auto claim = ClaimOn(programDir);
        if (claim->tryLock(0)) {
            claim_ = std::move(claim);
            path_ = WithSlash(programDir);
            // Nobody else works here now, so every staging folder of the
            // user's is a dead run's; its interval files too, where its claim
            // was left behind.
            const QDir dir(path_);
            for (const QString& staging : dir.entryList({QLatin1String(StagingFolderPrefix) + QLatin1Char('*')},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoSymLinks
                                                            | QDir::NoDotAndDotDot | QDir::CaseSensitive)) {
                if (!IsOwnFolder(dir.filePath(staging)))
                    continue;
                if (!RemoveTree(dir.filePath(staging)))
                    recoveryFailures_ << QStringLiteral("„%1“").arg(dir.filePath(staging));
            }
            if (claimLeftBehind)
                recoveryFailures_ << DeleteIntervalFiles(path_);
            return;
        }
    }
    private_ = std::make_unique<QTemporaryDir>(WithSlash(base) + PrivateFolderTemplate);
    if (!private_->isValid())
        return;
    auto claim = ClaimOn(private_->path());
    if (claim->tryLock(0))
        claim_ = std::move(claim);
    path_ = WithSlash(private_->path());
}

void DataFolder::removeDeadPrivateFolders(const QString& base)
{
    const QDir dir(base);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QFileInfo& entry : dir.entryInfoList({PrivateFolderPattern}, QDir::Dirs | QDir::NoSymLinks
                                                                              | QDir::NoDotAndDotDot
                                                                              | QDir::CaseSensitive)) {
        const QString folder = entry.absoluteFilePath();
        if (!IsOwnFolder(folder))
            continue;
        const QString lockPath = WithSlash(folder) + ClaimName;
        if (!ClaimMayBeOpened(folder))
            continue; // nothing a run of ours would have left
        if (QFileInfo::exists(lockPath)) {
            auto lock = ClaimOn(folder);
            if (!lock->tryLock(0))
                continue; // its viewer still runs
            // Given up again before the folder goes, so that the lock is not
            // looked for in a folder that is gone.
            lock->unlock();
            if (!RemoveTree(folder))
                recoveryFailures_ << QStringLiteral("„%1“").arg(folder);
            continue;
        }
        if (entry.lastModified().toUTC().secsTo(now) < UnlockedPrivateFolderGraceSeconds)
            continue;
        if (!RemoveTree(folder))
            recoveryFailures_ << QStringLiteral("„%1“").arg(folder);
    }
}

DataFolder::~DataFolder()
{
    release();
}

void DataFolder::release()
{
    claim_.reset();
    if (private_) {
        // Not Qt's own removal: a staging folder left without permissions or
        // with names that are no UTF-8 must go too.
        RemoveTree(private_->path());
        private_.reset();
    }
}

} // namespace tropolux
