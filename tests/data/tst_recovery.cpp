// What a viewer that ended without its clean-up (kill -9, a crash, a power
// cut) left behind, and how the next viewer finds and removes it: through
// the claims that name each run's process, never touching a live viewer's
// files or anything that is not the viewer's.

#include "data/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace tropolux;

namespace {

void Touch(const QString& path, const QByteArray& contents = "x")
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
}

// A run that took the lock `lockPath` and was killed before it could give it
// up: the lock stays, naming a process that is gone.
void LeaveDeadClaim(const QString& lockPath)
{
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile claim(lockPath);
        claim.setStaleLockTime(0);
        if (!claim.tryLock(0))
            ::_exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(QFileInfo::exists(lockPath));
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT

private:
    QTemporaryDir root_;
    QString runtime_;

private slots:
    void init()
    {
        // Each case has its own runtime folder, so that no private folder of
        // another run on this machine is swept.
        runtime_ = root_.filePath(QString::fromLatin1(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(runtime_));
        QVERIFY(::chmod(QFile::encodeName(runtime_).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_));
    }

    void aDeadRunsProgramFolderIsCleared()
    {
        const QString program = root_.filePath(QStringLiteral("dead/"));
        QVERIFY(QDir().mkpath(program + QStringLiteral(".Tropolux-Entpacken-abc123/inner")));
        Touch(program + QStringLiteral(".Tropolux-Entpacken-abc123/Tropolux_200907010000.csv"));
        QVERIFY(::chmod(QFile::encodeName(program + QStringLiteral(".Tropolux-Entpacken-abc123/inner")).constData(), 0) == 0);
        Touch(program + QStringLiteral("Tropolux_200907010000.csv"));
        Touch(program + QStringLiteral("TROPOLUX_200907020005.CSV"));
        // What is not the viewer's stays: its archive, notes, a folder named
        // like an interval file, a staging-like name that is a link.
        Touch(program + QStringLiteral("Tropolux.zip"));
        Touch(program + QStringLiteral("Notizen.txt"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("Tropolux_keep.csv")));
        const QString outside = root_.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        Touch(outside + QStringLiteral("/Tropolux_200907010000.csv"));
        QVERIFY(QFile::link(outside, program + QStringLiteral(".Tropolux-Entpacken-link00")));
        LeaveDeadClaim(program + QStringLiteral(".Tropolux.lock"));

        DataFolder folder(program);
        QCOMPARE(folder.path(), program);
        QVERIFY(!folder.isPrivate());
        QCOMPARE(folder.recoveryFailures(), QStringList());
        QCOMPARE(Entries(program), (QStringList{QStringLiteral(".Tropolux-Entpacken-link00"), QStringLiteral(".Tropolux.lock"),
                                                QStringLiteral("Notizen.txt"), QStringLiteral("Tropolux.zip"),
                                                QStringLiteral("Tropolux_keep.csv")}));
        QCOMPARE(Entries(outside), QStringList{QStringLiteral("Tropolux_200907010000.csv")});
        folder.release();
        QVERIFY(!QFileInfo::exists(program + QStringLiteral(".Tropolux.lock")));
    }

    void aLiveViewersFolderIsLeftAlone()
    {
        const QString program = root_.filePath(QStringLiteral("live/"));
        QVERIFY(QDir().mkpath(program));
        DataFolder first(program);
        QCOMPARE(first.path(), program);
        QVERIFY(QDir().mkpath(program + QStringLiteral(".Tropolux-Entpacken-run001")));
        Touch(program + QStringLiteral("Tropolux_200907010000.csv"));
        const QStringList before = Entries(program);

        DataFolder second(program);
        QVERIFY(second.isPrivate());
        QVERIFY(second.path().startsWith(runtime_ + QStringLiteral("/Tropolux-")));
        QCOMPARE(Entries(program), before);

        // A third viewer sweeps private folders: the second's lives on.
        DataFolder third(program);
        QVERIFY(third.isPrivate());
        QVERIFY(QFileInfo(second.path()).isDir());
        QCOMPARE(Entries(program), before);
    }

    void filesWithoutADeadClaimAreNotTakenForItsFiles()
    {
        // Interval files that no claim explains (put there by hand, or by a
        // viewer that ended cleanly and found them) stay; no pick lists them
        // as the archive's anyway.
        const QString program = root_.filePath(QStringLiteral("unclaimed/"));
        QVERIFY(QDir().mkpath(program + QStringLiteral(".Tropolux-Entpacken-old001")));
        Touch(program + QStringLiteral("Tropolux_200907010000.csv"));
        DataFolder folder(program);
        QCOMPARE(folder.path(), program);
        QCOMPARE(Entries(program), (QStringList{QStringLiteral(".Tropolux.lock"), QStringLiteral("Tropolux_200907010000.csv")}));
    }

    void privateFoldersOfDeadRunsGo()
    {
        // Dead: its lock names a process that is gone.
        const QString dead = runtime_ + QStringLiteral("/Tropolux-dead01");
        QVERIFY(QDir().mkpath(dead + QStringLiteral("/.Tropolux-Entpacken-x00001")));
        Touch(dead + QStringLiteral("/Tropolux_200907010000.csv"));
        LeaveDeadClaim(dead + QStringLiteral("/.Tropolux.lock"));
        // Without a lock and old: a run that died before it could lock.
        const QString old = runtime_ + QStringLiteral("/Tropolux-old001");
        QVERIFY(QDir().mkpath(old));
        Touch(old + QStringLiteral("/Tropolux_200907010000.csv"));
        const utimbuf longAgo{::time(nullptr) - 3600, ::time(nullptr) - 3600};
        QCOMPARE(::utime(QFile::encodeName(old).constData(), &longAgo), 0);
        // Without a lock and new: its owner may be making it right now.
        const QString young = runtime_ + QStringLiteral("/Tropolux-young1");
        QVERIFY(QDir().mkpath(young));
        // Alive: another viewer of this very moment.
        DataFolder alive(root_.filePath(QStringLiteral("no-such-folder")));
        QVERIFY(alive.isPrivate());
        Touch(alive.path() + QStringLiteral("Tropolux_200907010000.csv"));
        // Not ours to judge: other names, and a link to a folder.
        QVERIFY(QDir().mkpath(runtime_ + QStringLiteral("/Tropolux-keep-me")));
        QVERIFY(QFile::link(dead, runtime_ + QStringLiteral("/Tropolux-link01")));

        DataFolder next(root_.filePath(QStringLiteral("no-such-folder")));
        QVERIFY(next.isPrivate());
        QVERIFY(!QFileInfo::exists(dead + QStringLiteral("/Tropolux_200907010000.csv")));
        QVERIFY(!QFileInfo::exists(dead));
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo(young).isDir());
        QVERIFY(QFileInfo::exists(alive.path() + QStringLiteral("Tropolux_200907010000.csv")));
        QVERIFY(QFileInfo(runtime_ + QStringLiteral("/Tropolux-keep-me")).isDir());
        QVERIFY(QFileInfo(runtime_ + QStringLiteral("/Tropolux-link01")).isSymLink());
        QCOMPARE(next.recoveryFailures(), QStringList());

        // A clean end takes the private folder with all in it.
        const QString mine = next.path();
        QVERIFY(QDir().mkpath(mine + QStringLiteral(".Tropolux-Entpacken-y00001/shut")));
        QVERIFY(::chmod(QFile::encodeName(mine + QStringLiteral(".Tropolux-Entpacken-y00001/shut")).constData(), 0) == 0);
        next.release();
        QVERIFY(!QFileInfo::exists(mine));
    }
};

QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
