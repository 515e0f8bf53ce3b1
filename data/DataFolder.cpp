#include "data/DataFolder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace tropolux {

namespace {

QString WithSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The claim a viewer lays on its program folder while it extracts there;
// hidden, and gone with the viewer (a crashed viewer's claim goes stale).
QString ClaimPath(const QString& programDir)
{
    return WithSlash(programDir) + QStringLiteral(".Tropolux.lock");
}

bool UserMayWrite(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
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
    if (!IsSystemProgramFolder(programDir) && UserMayWrite(programDir)) {
        auto claim = std::make_unique<QLockFile>(ClaimPath(programDir));
        // A viewer may run for days: its claim never goes stale by age, only
        // when its process is gone, and then the claim is taken over.
        claim->setStaleLockTime(0);
        if (claim->tryLock(0)) {
            claim_ = std::move(claim);
            path_ = WithSlash(programDir);
            return;
        }
    }
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !UserMayWrite(base))
        base = QDir::tempPath();
    private_ = std::make_unique<QTemporaryDir>(WithSlash(base) + QStringLiteral("Tropolux-XXXXXX"));
    if (private_->isValid())
        path_ = WithSlash(private_->path());
}

DataFolder::~DataFolder()
{
    release();
}

void DataFolder::release()
{
    private_.reset();
    claim_.reset();
}

} // namespace tropolux
