// What a viewer that ended without its clean-up (kill -9, a crash, a power
// cut) left behind, and how the next viewer finds and removes it: through
// the claims that name each run's process, never touching a live viewer's
// files or anything that is not the viewer's.

#include "data/DataFolder.h"
#include "data/SafeFolder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>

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

// What a folder holds, all the way down, as paths below it.
QStringList Tree(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next().mid(folder.size() + 1);
    paths.sort();
    return paths;
}

// How a program folder is laid out before a viewer starts from it.
enum class Layout {
    Own0755,
    Own0700,
    GroupWritable,
    OthersMayWrite,
    Sticky1777,
    FolderAboveWritable,
    FolderAboveSticky,
    ClaimIsFifo,
    ClaimLinksToDevZero,
    ClaimLinksToOwnFile,
    ClaimIsFolder,
    FolderOfAnotherUser,
    ClaimOfAnotherUser,
};

// The user that the root-only rows hand things to.
constexpr uid_t Nobody = 65534;

} // namespace

Q_DECLARE_METATYPE(Layout)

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

    // The program folder is the data folder only when it is the user's
    // alone: nobody else may write it or move it away, and its claim is a
    // regular file of the user's or not there yet. Anything else means the
    // private folder, at once.
    void programFolderMustBeTheUsersAlone_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("own, 0755") << Layout::Own0755 << true << false;
        QTest::newRow("own, 0700") << Layout::Own0700 << true << false;
        QTest::newRow("group may write, 0775") << Layout::GroupWritable << false << false;
        QTest::newRow("others may write, 0777") << Layout::OthersMayWrite << false << false;
        QTest::newRow("sticky, 1777") << Layout::Sticky1777 << false << false;
        QTest::newRow("folder above writable by others") << Layout::FolderAboveWritable << false << false;
        QTest::newRow("folder above sticky, like /tmp") << Layout::FolderAboveSticky << true << false;
        QTest::newRow("claim is a FIFO") << Layout::ClaimIsFifo << false << false;
        QTest::newRow("claim links to /dev/zero") << Layout::ClaimLinksToDevZero << false << false;
        QTest::newRow("claim links to a file of ours") << Layout::ClaimLinksToOwnFile << false << false;
        QTest::newRow("claim is a folder") << Layout::ClaimIsFolder << false << false;
        QTest::newRow("folder of another user") << Layout::FolderOfAnotherUser << false << true;
        QTest::newRow("claim of another user") << Layout::ClaimOfAnotherUser << false << true;
    }

    void programFolderMustBeTheUsersAlone()
    {
        QFETCH(Layout, layout);
        QFETCH(bool, taken);
        QFETCH(bool, needsRoot);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("handing a folder or file to another user needs root");

        const QString above = root_.filePath(QString::fromLatin1(QTest::currentDataTag()));
        const QString program = above + QStringLiteral("/program/");
        QVERIFY(QDir().mkpath(program));
        const auto mode = [](const QString& path, mode_t bits) {
            QVERIFY2(::chmod(QFile::encodeName(path).constData(), bits) == 0, qPrintable(path));
        };
        mode(above, 0755);
        mode(program, 0755);
        const QByteArray claim = QFile::encodeName(program + QStringLiteral(".Tropolux.lock"));
        switch (layout) {
        case Layout::Own0755: break;
        case Layout::Own0700: mode(program, 0700); break;
        case Layout::GroupWritable: mode(program, 0775); break;
        case Layout::OthersMayWrite: mode(program, 0777); break;
        case Layout::Sticky1777: mode(program, 01777); break;
        case Layout::FolderAboveWritable: mode(above, 0777); break;
        case Layout::FolderAboveSticky: mode(above, 01777); break;
        case Layout::ClaimIsFifo: QCOMPARE(::mkfifo(claim.constData(), 0644), 0); break;
        case Layout::ClaimLinksToDevZero: QCOMPARE(::symlink("/dev/zero", claim.constData()), 0); break;
        case Layout::ClaimLinksToOwnFile:
            Touch(above + QStringLiteral("/elsewhere"));
            QCOMPARE(::symlink(QFile::encodeName(above + QStringLiteral("/elsewhere")).constData(), claim.constData()), 0);
            break;
        case Layout::ClaimIsFolder: QCOMPARE(::mkdir(claim.constData(), 0755), 0); break;
        case Layout::FolderOfAnotherUser: QCOMPARE(::chown(QFile::encodeName(program).constData(), Nobody, Nobody), 0); break;
        case Layout::ClaimOfAnotherUser:
            Touch(QString::fromLocal8Bit(claim));
            QCOMPARE(::chown(claim.constData(), Nobody, Nobody), 0);
            break;
        }
        const QStringList before = Entries(program);

        // A FIFO or a device in the claim's place once held the viewer for
        // ever; the alarm ends such a run as a failure.
        ::alarm(30);
        DataFolder folder(program);
        ::alarm(0);
        QCOMPARE(!folder.isPrivate(), taken);
        if (taken) {
            QCOMPARE(folder.path(), program);
            return;
        }
        QVERIFY(folder.path().startsWith(runtime_ + QStringLiteral("/Tropolux-")));
        // Nothing of this run lies in a folder that is not its own.
        QCOMPARE(Entries(program), before);
    }

    // Another user's staging folder in the program folder (left from the
    // days when others could write it) is not the viewer's to remove.
    void anotherUsersStagingFolderStays()
    {
        if (::geteuid() != 0)
            QSKIP("handing a folder to another user needs root");
        const QString program = root_.filePath(QStringLiteral("foreign-staging/"));
        const QString foreign = program + QStringLiteral(".Tropolux-Entpacken-x1");
        QVERIFY(QDir().mkpath(foreign));
        Touch(foreign + QStringLiteral("/Tropolux_200907010000.csv"));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), Nobody, Nobody), 0);
        LeaveDeadClaim(program + QStringLiteral(".Tropolux.lock"));
        DataFolder folder(program);
        QVERIFY(!folder.isPrivate());
        QVERIFY(QFileInfo::exists(foreign + QStringLiteral("/Tropolux_200907010000.csv")));
    }

    // A folder that is moved elsewhere while it is being emptied: the
    // removal goes on inside it, but never climbs into its new
    // surroundings, and the tree it came from is not taken for emptied.
    void removalNeverClimbsOutOfAFolderMovedAway()
    {
        const QString staging = root_.filePath(QStringLiteral("race/program/.Tropolux-Entpacken-x1"));
        const QString sub = staging + QStringLiteral("/sub");
        const QString shared = root_.filePath(QStringLiteral("race/shared"));
        QVERIFY(QDir().mkpath(sub));
        QVERIFY(QDir().mkpath(shared + QStringLiteral("/inner")));
        Touch(shared + QStringLiteral("/report.txt"));
        Touch(shared + QStringLiteral("/inner/data.csv"));
        for (int i = 0; i < 20000; ++i) {
            const QByteArray path = QFile::encodeName(sub + QStringLiteral("/%1").arg(i, 5, 10, QLatin1Char('0')));
            const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const QStringList sharedBefore = Tree(shared);

        // As soon as the first file in "sub" goes, "sub" moves into the
        // shared folder.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        QVERIFY(watch >= 0);
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(sub).constData(), IN_DELETE) >= 0);
        bool moved = false;
        std::thread mover([&] {
            alignas(inotify_event) char event[sizeof(inotify_event) + 256];
            if (::read(watch, event, sizeof event) > 0)
                moved = ::rename(QFile::encodeName(sub).constData(), QFile::encodeName(shared + QStringLiteral("/sub")).constData()) == 0;
        });
        const bool removed = RemoveTree(staging);
        mover.join();
        ::close(watch);
        QVERIFY(moved);
        QVERIFY2(!removed, "a tree whose folder was moved away is not gone");
        // The shared folder keeps all it had; "sub" lies in it, emptied.
        QStringList sharedAfter = Tree(shared);
        sharedAfter.removeAll(QStringLiteral("sub"));
        QCOMPARE(sharedAfter, sharedBefore);
    }

    // Deeper than the descriptors held at once, and deeper than a process
    // may have open: the way back up is opened again from above.
    void deepTreesGoWhole()
    {
        const QString top = root_.filePath(QStringLiteral("deep"));
        QVERIFY(QDir().mkpath(top));
        int at = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(at >= 0);
        for (int depth = 0; depth < 1500; ++depth) {
            QCOMPARE(::mkdirat(at, "d", 0755), 0);
            if (depth % 100 == 0)
                ::close(::openat(at, "file", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            const int inner = ::openat(at, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(at);
            at = inner;
            QVERIFY(at >= 0);
        }
        ::close(at);
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit few{256, limit.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
        const bool removed = RemoveTree(top);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        QVERIFY(removed);
        QVERIFY(!QFileInfo::exists(top));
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
