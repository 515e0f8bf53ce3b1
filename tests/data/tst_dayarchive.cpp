// The data side with real archives and the real extractor: what lands where,
// what the day index lists, the summary texts and the cleanup at the end.

#include "data/Cleanup.h"
#include "data/DayIndex.h"
#include "data/DaySummary.h"
#include "data/Extractor.h"
#include "data/UnzipReport.h"
#include "data/IntervalReader.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"
#include "tools/fixtures/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tropolux;

namespace {

// Only the amount varies between test files, so a test can tell whose contents it reads back by
// that one number. The intensity follows from it: twelve five-minute intervals make an hour, so an
// amount of 0.5 gives an intensity of 6.
IntervalRecord Record(float amount)
{
    IntervalRecord record;
    record.date = QStringLiteral("03.07.2009");
    record.time = QStringLiteral("12:35:00");
    record.intensity = 12.0f * amount;
    record.amount = amount;
    record.weatherCode1 = 61;
    // The single quotes are part of the value, so a comparison after reading a file back also
    // covers them.
    record.weatherCode2 = QStringLiteral("'-RA'");
    record.weatherCode3 = QStringLiteral("'R-'");
    record.particleCount = 3;
    return record;
}

// Fills all 32 by 32 cells with a repeatable pattern, so the matrix can be built again for a
// comparison instead of being stored. A different seed shifts the cells: cell (1, 1) holds 47 with
// seed 0 and 54 with seed 7.
ClassMatrix Counts(int seed)
{
    ClassMatrix counts;
    for (int j = 1; j <= 32; ++j)
        for (int k = 1; k <= 32; ++k)
            counts.set(j, k, (j * 37 + k * 11 + seed) % 300 - 1);
    return counts;
}

// Creates the file or replaces what it held; without contents it ends up empty. QVERIFY2 returns
// from this function only, so after a failed open the test is marked as failed but the caller's
// next lines still run.
void Touch(const QString& path, const QByteArray& contents = {})
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(contents);
}

// Sets or clears the immutable flag, which keeps even the file's owner from
// removing it; false where the file system or the user's rights have none.
bool MakeImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The present flags are read first and only the one bit is changed, so the file's other flags
    // survive. If reading fails, the && below keeps the made-up value from being written. The
    // descriptor is closed on either path.
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// Lists hidden entries so that a leftover staging folder, whose name starts with a dot, shows up,
// and system entries so that broken links do too. Sorting goes by character code: capitals come
// before small letters, which the expected lists in the tests depend on.
QStringList Names(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace

// Each test starts with empty folders, packs interval files into "Tropolux.zip", runs an Extractor
// on one day and checks the data folder. A run has three steps that must keep their order: start()
// unpacks into a staging folder, WaitForExtractor() waits for the program, and finish() moves the
// files into the data folder and reports. Tests that need one viewer's memory over several runs
// keep their own Extractor; the others use extract(), which makes a new one each time.
class TestDayArchive : public QObject {
    Q_OBJECT

private:
    // Holds the archive, the sources and the data folder, and is deleted with its contents when
    // the test object goes.
    QTemporaryDir work_;
    QString sources_;  // interval files as the logger wrote them
    QString dataDir_;  // where the viewer extracts to, with a trailing "/"
    // The working directory from before the tests, put back at the end so that the process no
    // longer stands in the temporary folder when that is removed.
    QString previousCurrent_;

    // Writes an interval file into the sources and returns its path.
    QString source(const QString& name, float amount, int seed = 0)
    {
        const QString path = sources_ + name;
        QString error;
        // QVERIFY cannot be used here, as it returns without a value, so a failed write ends the
        // whole test run through qFatal. Calling this again with the same name writes that source
        // file anew, which does not touch an archive already made.
        if (!fixtures::WriteIntervalFile(path, Record(amount), Counts(seed), fixtures::LineEnd::CrLf, &error))
            qFatal("%s", qPrintable(error));
        return path;
    }

    // Writes to the one archive path that the tests use, so a second call in a test stands for an
    // archive that was replaced while the viewer runs.
    void makeArchive(const QStringList& files)
    {
        QString error;
        QVERIFY2(fixtures::WriteZipArchive(work_.filePath(QStringLiteral("Tropolux.zip")), files, fixtures::DefaultArchiveFileTime(), &error),
                 qPrintable(error));
    }

    // Runs the extractor as the viewer does, and returns its messages.
    QString extract(const QString& selectedDate)
    {
        // A new Extractor for each call remembers nothing taken earlier, so files already in the
        // data folder count as strangers to it.
        Extractor extractor;
        const QString startFailure = extractor.start(QStringLiteral("Tropolux.zip"), selectedDate, dataDir_);
        // An empty string from start() means that the program runs; otherwise the text is the
        // message for the user, and there is nothing to wait for or to finish.
        if (!startFailure.isEmpty())
            return startFailure;
        // The text is not empty, so a test that expects a silent success fails here instead of
        // going on with a run that was cut short.
        if (WaitForExtractor(extractor, SystemWaitHooks(), {}) != ExtractorWait::Ended)
            return QStringLiteral("wait did not end");
        return extractor.finish().messages.join(QStringLiteral("\n\n"));
    }

    // An archive that takes a while to extract: a sound member of the day,
    // then 250 members of the day that each unpack to 1 MiB of zeros, as
    // large as an interval file may be.
    void makeHugeArchive()
    {
        QList<fixtures::RawZipMember> members{
            {"Tropolux_20090703120000.csv", fixtures::IntervalFileContents(Record(0.5f), Counts(0))}};
        for (int i = 0; i < 250; ++i) {
            // The number is padded to three digits, so the names run from
            // "Tropolux_20090703123000000.csv" to "Tropolux_20090703123000249.csv". They must
            // differ from one another, and startUntilHalfWritten() waits for the first of them by
            // its name.
            fixtures::RawZipMember slow{QStringLiteral("Tropolux_20090703123000%1.csv").arg(i, 3, 10, QLatin1Char('0')).toLatin1()};
            slow.method = fixtures::RawZipMember::Deflated;
            // Zeros deflate to very little, so the archive stays small while unpacking it writes
            // 250 MiB in all.
            slow.zeros = MaxIntervalFileBytes;
            members << slow;
        }
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(work_.filePath(QStringLiteral("Tropolux.zip")), members, &error),
                 qPrintable(error));
    }

    // Starts the extraction of the huge archive and returns once its large
    // members are being written into the staging folder.
    void startUntilHalfWritten(Extractor& extractor)
    {
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        const QString partial = extractor.stagingDir() + QStringLiteral("/Tropolux_20090703123000000.csv");
        QDeadlineTimer deadline(30'000);
        // A QFileInfo keeps what it has read, so a new one is made in each round. A missing file
        // has size 0, which covers the time before the member is created; the deadline of 30
        // seconds ends the loop if it never appears.
        while (QFileInfo(partial).size() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        const qint64 written = QFileInfo(partial).size();
        // The size alone is not enough: if the program had already ended, the tests for stopping
        // it would have nothing to stop.
        QVERIFY2(written > 0 && extractor.running(), qPrintable(QString::number(written)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work_.isValid());
        previousCurrent_ = QDir::currentPath();
        // The archive is named without a folder and looked for here.
        QVERIFY(QDir::setCurrent(work_.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(previousCurrent_); }

    // Runs before each test function and gives it empty folders and no archive, whatever the test
    // before it left or wherever that one failed.
    void init()
    {
        const QString sources = work_.filePath(QStringLiteral("logger"));
        // Blanks and quotes in the name would break a call that puts the arguments together into
        // one line, so each extraction here also checks that the folder arrives whole.
        const QString data = work_.filePath(QStringLiteral("Daten \"mit\" Leer zeichen"));
        QDir(sources).removeRecursively();
        QDir(data).removeRecursively();
        QDir().mkpath(sources);
        QDir().mkpath(data);
        // The tests join file names straight onto these paths, so the slash at the end must stay.
        sources_ = sources + QLatin1Char('/');
        dataDir_ = data + QLatin1Char('/');
        // extractorOutcomes() begins with the case of no archive and depends on this.
        QFile::remove(work_.filePath(QStringLiteral("Tropolux.zip")));
    }

    void extractorCallHasOptionsBeforeTheArchive()
    {
        // With unzip, -n never overwrites, -C ignores letter case when matching members and -d
        // names the target folder. The pattern has no extension, so other files of the day are
        // unpacked too and have to be sorted out afterwards. The folder is expected just as given,
        // without added quotes.
        const ExtractorCall call = ExtractorCommand(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_);
        QCOMPARE(call.program, QStringLiteral("unzip"));
        QCOMPARE(call.arguments, (QStringList{QStringLiteral("-n"), QStringLiteral("-C"), QStringLiteral("Tropolux.zip"),
                                              QStringLiteral("Tropolux_20090703*"), QStringLiteral("-d"), dataDir_}));
    }

    void extractsOnlyThePickedDayIgnoringCase()
    {
        // One member for each case: a plain match, one that matches only without regard to letter
        // case, one of the day with the wrong extension, and one of the next day that the pattern
        // does not match.
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.5f),
                     source(QStringLiteral("TROPOLUX_20090703004000.CSV"), 0.25f),
                     source(QStringLiteral("Tropolux_20090703130000.txt"), 0.1f),
                     source(QStringLiteral("Tropolux_20090704101000.csv"), 1.0f)});

        // A file of the day with another extension was never an interval
        // file: it stays out without a word, as nothing is wrong with it.
        QCOMPARE(extract(QStringLiteral("20090703")), QString());
        // The folder with blanks and quotes arrived as one argument; the
        // staging folder is gone.
        QCOMPARE(Names(dataDir_), (QStringList{QStringLiteral("TROPOLUX_20090703004000.CSV"),
                                               QStringLiteral("Tropolux_20090703123500.csv")}));

        const DayIndex index = BuildDayIndex(dataDir_, QStringLiteral("20090703"));
        QCOMPARE(index.files, (QStringList{QStringLiteral("TROPOLUX_20090703004000.CSV"),
                                           QStringLiteral("Tropolux_20090703123500.csv")}));
        // The label comes from the six digits after the date: 004000 gives 00:40, without the
        // seconds.
        QCOMPARE(IntervalListEntry(index.files.at(0)), QStringLiteral("00:40"));
        QCOMPARE(IntervalListEntry(index.files.at(1)), QStringLiteral("12:35"));
        QVERIFY(BuildDayIndex(dataDir_, QStringLiteral("20090704")).files.isEmpty());

        const DayTotal total = SumDayTotal(dataDir_, index.files);
        // 0.5 and 0.25 have exact binary forms, so the sum carries no rounding error.
        QCOMPARE(total.sumMm, 0.75f);
        QVERIFY(total.failures.isEmpty());
    }

    void extractedFilesReadBackAsWritten()
    {
        // Seed 7 instead of the default 0 makes the matrix differ from that of the other tests, so
        // both the record and the counts are shown to come from this file.
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.21f, 7)});
        QCOMPARE(extract(QStringLiteral("20090703")), QString());
        const auto reading = ReadIntervalFile(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv"));
        QVERIFY2(reading.ok(), qPrintable(reading.failure.message()));
        QCOMPARE(reading.value->record, Record(0.21f));
        QCOMPARE(reading.value->counts, Counts(7));
    }

    void filesOfTheDayThatTheViewerDidNotTakeGiveWay()
    {
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.5f),
                     source(QStringLiteral("Tropolux_20090703124000.csv"), 0.5f)});
        // Left by a run that was killed, from an archive since replaced; one
        // in other letters, one that the archive no longer holds, one of
        // another day.
        Touch(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv"), "left by an earlier run");
        Touch(dataDir_ + QStringLiteral("TROPOLUX_20090703124000.CSV"), "left in capitals");
        Touch(dataDir_ + QStringLiteral("Tropolux_20090703010000.csv"), "no longer in the archive");
        Touch(dataDir_ + QStringLiteral("Tropolux_20090704010000.csv"), "another day");
        QCOMPARE(extract(QStringLiteral("20090703")), QString());
        QCOMPARE(Names(dataDir_), (QStringList{QStringLiteral("Tropolux_20090703123500.csv"),
                                               QStringLiteral("Tropolux_20090703124000.csv"),
                                               QStringLiteral("Tropolux_20090704010000.csv")}));
        // The names alone would not show whether the old file or the archive's is there, since one
        // of them had the same name before, so the contents are compared too.
        for (const QString& name : {QStringLiteral("Tropolux_20090703123500.csv"), QStringLiteral("Tropolux_20090703124000.csv")}) {
            QFile file(dataDir_ + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), fixtures::IntervalFileContents(Record(0.5f), Counts(0)));
        }
    }

    void filesTheViewerTookAreNeverOverwritten()
    {
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.5f)});
        // The same object serves all three runs, because what was taken is remembered in it;
        // extract() would start with no memory each time.
        Extractor extractor;
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        QCOMPARE(extractor.finish().moved, QStringList{QStringLiteral("Tropolux_20090703123500.csv")});

        // The archive changes under the running viewer; the day picked again
        // keeps the file this viewer took, as extracting with -n always did,
        // and gains the new one.
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 9.5f),
                     source(QStringLiteral("tropolux_20090703123500.CSV"), 9.5f),
                     source(QStringLiteral("Tropolux_20090703124000.csv"), 0.25f)});
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        const ExtractionOutcome outcome = extractor.finish();
        // Only the new file is listed as moved. The 12:35 file was taken in the first run and
        // stays as it is.
        QCOMPARE(outcome.moved, QStringList{QStringLiteral("Tropolux_20090703124000.csv")});
        // A name that differs only in letter case counts once.
        QCOMPARE(outcome.messages.join(QLatin1Char('\n')),
                 QStringLiteral("Diese Einträge in „Tropolux.zip“ sind keine Intervalldateien und wurden nicht übernommen:\n"
                                "„tropolux_20090703123500.CSV“: derselbe Name wie „Tropolux_20090703123500.csv“ bis "
                                "auf Groß- und Kleinschreibung"));
        QFile file(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The amount is still 0.5 from the first archive and not 9.5 from the second.
        QCOMPARE(file.readAll(), fixtures::IntervalFileContents(Record(0.5f), Counts(0)));

        // Another archive: what was taken is gone, and counts no more.
        QVERIFY(DeleteIntervalFiles(dataDir_).isEmpty());
        // Goes together with the deletion above: with the memory cleared, the 12:35 file counts as
        // new again and is moved in the next run.
        extractor.forgetTaken();
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        QCOMPARE(extractor.finish().moved, (QStringList{QStringLiteral("Tropolux_20090703123500.csv"),
                                                        QStringLiteral("Tropolux_20090703124000.csv")}));
    }

    // The list is what this viewer took, as it took it: a file of the day
    // that was swapped for another behind its back, and one that cannot be
    // removed, are never listed or summed as the archive's.
    void theDayIsWhatThisViewerTook()
    {
        const QString name = QStringLiteral("Tropolux_20090703123500.csv");
        makeArchive({source(name, 0.5f)});
        Extractor extractor;
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        // dayFiles holds the files of the day that come from this viewer, while moved holds only
        // those that the last run brought in.
        QCOMPARE(extractor.finish().dayFiles, QStringList{name});

        // Swapped: the same name, another file.
        QVERIFY(QFile::remove(dataDir_ + name));
        // The contents form a valid interval file with a striking amount, so it cannot be turned
        // down for being unreadable; only where it came from tells it apart.
        Touch(dataDir_ + name, fixtures::IntervalFileContents(Record(99.0f), Counts(0)));
        // Planted beside it, and not to be removed (immutable, where the
        // file system and the user's rights allow it).
        const QString planted = QStringLiteral("Tropolux_20090703001500.csv");
        Touch(dataDir_ + planted, fixtures::IntervalFileContents(Record(99.0f), Counts(0)));
        const bool immutable = MakeImmutable(dataDir_ + planted, true);

        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        const ExtractionOutcome outcome = extractor.finish();
        // The flag is cleared before the first check, as a failed check leaves the function at
        // once and the folder could then not be emptied for the next test.
        if (immutable)
            MakeImmutable(dataDir_ + planted, false);
        // The planted file is missing from the list whether or not it could be removed, so this is
        // checked in both cases.
        QCOMPARE(outcome.dayFiles, QStringList{name});
        QFile file(dataDir_ + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixtures::IntervalFileContents(Record(0.5f), Counts(0)));
        // Without the flag the planted file can simply be deleted, and then there is no message to
        // look for. The checks above have already run by then.
        if (!immutable)
            QSKIP("no immutable files here: the planted file could be removed, so its message is not checked");
        QVERIFY(QFileInfo::exists(dataDir_ + planted));
        const QString shown = outcome.messages.join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(QStringLiteral("stammen nicht aus „Tropolux.zip“ und ließen sich nicht entfernen"))
                     && shown.contains(QStringLiteral("„%1“").arg(planted)),
                 qPrintable(shown));
    }

    void aFileWrittenDuringTheRunGivesWayToTheArchives()
    {
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.5f),
                     source(QStringLiteral("Tropolux_20090703124000.csv"), 0.5f)});
        Extractor extractor;
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        // Between the end of the run and the move, another program writes.
        const QString late = dataDir_ + QStringLiteral("Tropolux_20090703124000.csv");
        Touch(late, "written meanwhile");

        // The file written late is not one that this viewer took, so the move replaces it and, as
        // the empty messages below show, does so without a word.
        const ExtractionOutcome outcome = extractor.finish();
        QCOMPARE(outcome.moved, (QStringList{QStringLiteral("Tropolux_20090703123500.csv"),
                                             QStringLiteral("Tropolux_20090703124000.csv")}));
        QCOMPARE(outcome.messages, QStringList());
        QFile file(late);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fixtures::IntervalFileContents(Record(0.5f), Counts(0)));
    }

    void stagingFolderIsPrivateHiddenAndGoes()
    {
        makeArchive({source(QStringLiteral("Tropolux_20090703123500.csv"), 0.5f)});
        Extractor extractor;
        QCOMPARE(extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090703"), dataDir_), QString());
        // Kept from here on, because stagingDir() is empty after finish() and the path is still
        // needed to check that the folder is gone.
        const QFileInfo staging(extractor.stagingDir());
        QCOMPARE(staging.absolutePath() + QLatin1Char('/'), dataDir_);
        QVERIFY2(staging.fileName().startsWith(QStringLiteral(".Tropolux-Entpacken-")), qPrintable(staging.fileName()));
        QVERIFY(staging.isDir() && !staging.isSymLink());
        // The mask picks the read and write rights of group and others, and none of the four may
        // be set.
        QCOMPARE(staging.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        // Nothing reached the data folder before the move.
        QCOMPARE(Names(dataDir_), QStringList{staging.fileName()});

        const ExtractionOutcome outcome = extractor.finish();
        QCOMPARE(outcome.moved, QStringList{QStringLiteral("Tropolux_20090703123500.csv")});
        QVERIFY(!QFileInfo::exists(staging.absoluteFilePath()));
        QVERIFY(extractor.stagingDir().isEmpty());
        QCOMPARE(Names(dataDir_), QStringList{QStringLiteral("Tropolux_20090703123500.csv")});
        // The archive's modes are not kept: the file is plainly readable.
        struct stat status{};
        QCOMPARE(::stat(QFile::encodeName(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv")).constData(), &status), 0);
        // The mask drops the file type from st_mode and keeps the permission bits, including
        // set-user-ID, set-group-ID and sticky. 0644 lets the owner write and everyone read.
        QCOMPARE(status.st_mode & 07777, mode_t(0644));
        // A second finish has nothing left to move.
        QCOMPARE(extractor.finish().moved, QStringList());
    }

    // The cases build on each other: the archive made for the dry day is the one that is then cut
    // in half, and the last two use the damaged one, where the run fails before the archive
    // matters.
    void extractorOutcomes()
    {
        // No archive at all: never to be taken for a dry day.
        QString message = extract(QStringLiteral("20090703"));
        QVERIFY2(message.contains(QStringLiteral("„Tropolux.zip“")) && message.contains(QStringLiteral("nicht gefunden")),
                 qPrintable(message));

        // A day the archive holds nothing for is a day without rain.
        makeArchive({source(QStringLiteral("Tropolux_20090704101000.csv"), 1.0f)});
        QCOMPARE(extract(QStringLiteral("20090703")), QString());
        QVERIFY(Names(dataDir_).isEmpty());

        // A damaged archive.
        QFile archive(work_.filePath(QStringLiteral("Tropolux.zip")));
        QVERIFY(archive.open(QIODevice::ReadWrite));
        QByteArray bytes = archive.readAll();
        // A zip archive keeps its directory of members at the end, so cutting off the second half
        // removes it.
        bytes.truncate(bytes.size() / 2);
        archive.resize(0);
        archive.write(bytes);
        archive.close();
        // Asks for the day that the archive did hold, so silence here would wrongly pass for a dry
        // day.
        message = extract(QStringLiteral("20090704"));
        QVERIFY2(message.contains(QStringLiteral("„Tropolux.zip“")), qPrintable(message));

        // An extractor that cannot be started is named, and leaves nothing.
        Extractor extractor;
        const QByteArray path = qgetenv("PATH");
        // The search path is set to an existing folder that holds only interval files, so no unzip
        // can be found there.
        qputenv("PATH", QFile::encodeName(work_.filePath(QStringLiteral("logger"))));
        message = extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090704"), dataDir_);
        // Put back before the check, as a failed check leaves the function and the later tests
        // need the real unzip.
        qputenv("PATH", path);
        QVERIFY2(message.contains(QStringLiteral("„unzip“")) && message.contains(QStringLiteral("nicht starten")),
                 qPrintable(message));
        // The staging folder must not outlive a failed start, since no finish() follows to clear
        // it away.
        QVERIFY(extractor.stagingDir().isEmpty());
        QVERIFY(Names(dataDir_).isEmpty());

        // A data folder that takes no staging folder is named.
        const QString missing = dataDir_ + QStringLiteral("missing/");
        message = extractor.start(QStringLiteral("Tropolux.zip"), QStringLiteral("20090704"), missing);
        QVERIFY2(message.contains(QStringLiteral("„%1“").arg(missing)), qPrintable(message));
    }

    void slowExtractorIsStopped()
    {
        makeHugeArchive();
        Extractor extractor;
        startUntilHalfWritten(extractor);
        // The last argument is the time limit; with 0 it has run out while the program is still
        // writing. The wait then stops the program itself, so no stop() is needed before the next
        // check.
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}, 0), ExtractorWait::TimedOut);
        QVERIFY(!extractor.running());
        // Neither the half-written member nor the sound one before it.
        QCOMPARE(extractor.finish().moved, QStringList());
        QVERIFY(Names(dataDir_).isEmpty());

        // Ending the program ends the wait at once; stopping clears away.
        startUntilHalfWritten(extractor);
        // The callback asks whether the wait should be given up, and here it says yes at once.
        // Unlike after a timeout, the test then calls stop() to end the program and remove the
        // staging folder.
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), [] { return true; }), ExtractorWait::Abandoned);
        extractor.stop();
        QVERIFY(!extractor.running());
        QVERIFY(Names(dataDir_).isEmpty());

        // So does the end of the extractor's owner.
        {
            // The inner block makes the destructor run before the folder is checked; neither
            // stop() nor finish() is called on this one.
            Extractor owner;
            startUntilHalfWritten(owner);
        }
        QVERIFY(Names(dataDir_).isEmpty());
    }

    void exitCodesOfTheExtractor_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("reported");
        QTest::newRow("fine") << 0 << false;
        QTest::newRow("warnings") << 1 << false;
        // Code 11 has to stay silent, because a day without members is a day without rain. Code 9
        // must be reported, or a missing archive would look just the same.
        QTest::newRow("no members for the day") << 11 << false;
        QTest::newRow("archive not found") << 9 << true;
        QTest::newRow("damaged archive") << 3 << true;
        QTest::newRow("disk full") << 50 << true;
    }

    void exitCodesOfTheExtractor()
    {
        QFETCH(int, code);
        QFETCH(bool, reported);
        const QString message = UnzipExitMessage(code, QStringLiteral("Tropolux.zip"));
        // An empty message means that there is nothing to tell the user.
        QCOMPARE(!message.isEmpty(), reported);
        if (reported)
            QVERIFY2(message.contains(QStringLiteral("„Tropolux.zip“")), qPrintable(message));
    }

    // Text that is valid UTF-8 and harmless to show stays as it is. Any other byte becomes \x and
    // two small hex digits, byte by byte, so a character of three bytes gives three such groups.
    void printableNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QByteArray("Tropolux_20090703123500.csv") << "Tropolux_20090703123500.csv";
        QTest::newRow("umlauts and blanks") << QByteArray("Daten für Ö $(x); \"q\"") << "Daten für Ö $(x); \"q\"";
        QTest::newRow("line end and escape") << QByteArray("a\nb\x1b[31m") << "a\\x0ab\\x1b[31m";
        QTest::newRow("zip signature") << QByteArray("x.csvPK\x05\x06") << "x.csvPK\\x05\\x06";
        // U+0085 is valid UTF-8 but a control character, so both of its bytes are written out.
        QTest::newRow("delete and C1 control") << QByteArray("a\x7f\xc2\x85") << "a\\x7f\\xc2\\x85";
        QTest::newRow("no UTF-8") << QByteArray("a\xff\xfe.csv") << "a\\xff\\xfe.csv";
        QTest::newRow("cut-off character") << QByteArray("a\xc3") << "a\\xc3";
        // Decoded loosely, these two bytes would give "/" (0x2f). UTF-8 forbids the longer form,
        // so they are shown as bytes.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf";
        // The three bytes stand for U+D800, half of a surrogate pair, which UTF-8 does not allow
        // on its own.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
        // The literal is split before the b, since the compiler would otherwise read it as one
        // more hex digit of \xae.
        QTest::newRow("right-to-left override") << QByteArray("a\xe2\x80\xae" "b") << "a\\xe2\\x80\\xaeb";
        QTest::newRow("four-byte character") << QByteArray("\xf0\x9f\x8c\xa7") << QString::fromUtf8("\xf0\x9f\x8c\xa7");
    }

    void printableNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QCOMPARE(PrintableName(name), shown);
        // Checks the overload for QString as well: whatever the name holds, no line end may get
        // through into a message.
        QCOMPARE(PrintableName(QString::fromUtf8(name)).contains(QChar(0x0a)), false);
    }

    void dayIndexKeepsAtMost288SortedOrdinaryFiles()
    {
        // The six digits are plain counters here and not times of day, from 000289 down to 000000.
        // A day has 24 * 12 = 288 intervals, so two files are too many.
        for (int i = 289; i >= 0; --i) // 290 files, made out of order
            Touch(dataDir_ + QStringLiteral("Tropolux_20090703%1.csv").arg(i, 6, 10, QLatin1Char('0')));
        // The folder and the link below have names that sort right after the first file. If either
        // were listed, it would push 000287 out of the 288 and the check of the last entry would
        // fail.
        QDir(dataDir_).mkdir(QStringLiteral("Tropolux_20090703000000a.csv"));
        QFile::link(dataDir_ + QStringLiteral("Tropolux_20090703000001.csv"), dataDir_ + QStringLiteral("Tropolux_20090703000000b.csv"));
        // A file of the day before would sort to the very front if the date were not checked.
        Touch(dataDir_ + QStringLiteral("Tropolux_20090702235500.csv"));

        const DayIndex index = BuildDayIndex(dataDir_, QStringLiteral("20090703"));
        QCOMPARE(index.files.size(), 288);
        QCOMPARE(index.files.first(), QStringLiteral("Tropolux_20090703000000.csv"));
        QCOMPARE(index.files.last(), QStringLiteral("Tropolux_20090703000287.csv"));
    }

    void summaryTexts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("duration");
        // The duration is the count times five minutes, with the minutes in two digits and the
        // hours not padded: 14 intervals are 70 minutes, or 1h10min. The whole day stays at
        // 24h00min and does not wrap to 0.
        QTest::newRow("none") << 0 << "0\nIntervalle\nmit Regen\n(MEZ)" << "0h00min";
        QTest::newRow("one") << 1 << "1\nIntervalle\nmit Regen\n(MEZ)" << "0h05min";
        QTest::newRow("twelve") << 12 << "12\nIntervalle\nmit Regen\n(MEZ)" << "1h00min";
        QTest::newRow("fourteen") << 14 << "14\nIntervalle\nmit Regen\n(MEZ)" << "1h10min";
        QTest::newRow("whole day") << 288 << "288\nIntervalle\nmit Regen\n(MEZ)" << "24h00min";
    }

    void summaryTexts()
    {
        QFETCH(int, count);
        QFETCH(QString, countText);
        QFETCH(QString, duration);
        QCOMPARE(IntervalCountText(count), countText);
        QCOMPARE(RainDurationText(count), duration);
    }

    void dayTotalText_data()
    {
        QTest::addColumn<float>("total");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("english");
        QTest::newRow("dry day") << 0.0f << "0,0 mm" << "0.0 mm";
        QTest::newRow("half") << 0.5f << "0,5 mm" << "0.5 mm";
        // 0.25 is exact in binary and so a true tie; rounding to the even digit would give 0.2
        // instead.
        QTest::newRow("half of the last digit rounds up") << 0.25f << "0,3 mm" << "0.3 mm";
        QTest::newRow("below a tenth") << 0.04f << "0,0 mm" << "0.0 mm";
        QTest::newRow("no grouping") << 1234.56f << "1234,6 mm" << "1234.6 mm";
    }

    void dayTotalText()
    {
        QFETCH(float, total);
        QFETCH(QString, german);
        QFETCH(QString, english);
        // The locale supplies only the separators. The decimal sign changes with it, while the
        // number 1234.56 shows that no thousands separator is put in.
        QCOMPARE(DayTotalText(total, SeparatorsOf(QLocale(QLocale::German, QLocale::Germany))), german);
        QCOMPARE(DayTotalText(total, SeparatorsOf(QLocale(QLocale::English, QLocale::UnitedStates))), english);
    }

    void dayTotalLeavesOutUnreadableFilesAndNamesThem()
    {
        // The files are copied straight into the data folder, as the sum does not depend on an
        // extractor run.
        QFile::copy(source(QStringLiteral("Tropolux_20090703123500.csv"), 2.0f), dataDir_ + QStringLiteral("Tropolux_20090703123500.csv"));
        QFile::copy(source(QStringLiteral("Tropolux_20090703124000.csv"), 0.5f), dataDir_ + QStringLiteral("Tropolux_20090703124000.csv"));
        // The name fits the day, so the index lists the file; only reading it fails. Entries are
        // counted from 1, which makes "wet" the fourth one named in the message.
        Touch(dataDir_ + QStringLiteral("Tropolux_20090703124500.csv"), "\"03.07.2009\",\"12:45:00\",1.0,wet");
        const DayTotal total = SumDayTotal(dataDir_, BuildDayIndex(dataDir_, QStringLiteral("20090703")).files);
        // 2.0 + 0.5: one unreadable file takes nothing from the sum of the others.
        QCOMPARE(total.sumMm, 2.5f);
        QCOMPARE(total.failures.size(), 1);
        QVERIFY(total.failures.first().contains(QStringLiteral("Tropolux_20090703124500.csv")));
        QVERIFY(total.failures.first().contains(QStringLiteral("Eintrag 4")));
    }

    void cleanupRemovesIntervalFilesOnly()
    {
        // Lies outside the data folder and serves as the target of a link, to show that deleting
        // the link leaves the target alone.
        const QString outside = work_.filePath(QStringLiteral("keep-me.csv"));
        Touch(outside, "target");
        Touch(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv"));
        Touch(dataDir_ + QStringLiteral("tropolux_20090601000000.CSV"));
        // No digits are needed after the underscore: the cleanup goes by the start of the name and
        // the extension, more loosely than the day index does.
        Touch(dataDir_ + QStringLiteral("Tropolux_.csv"));
        Touch(dataDir_ + QStringLiteral("Tropolux_20090703123500.csv.bak"));
        Touch(dataDir_ + QStringLiteral("Tropolux.zip"));
        Touch(dataDir_ + QStringLiteral("notes.txt"));
        // The three links, to a file, to a folder and to nothing, are all to be removed as links,
        // without following them.
        QFile::link(outside, dataDir_ + QStringLiteral("Tropolux_link.csv"));
        QFile::link(work_.filePath(QStringLiteral("logger")), dataDir_ + QStringLiteral("Tropolux_dirlink.csv"));
        QFile::link(work_.filePath(QStringLiteral("gone")), dataDir_ + QStringLiteral("Tropolux_broken.csv"));
        // A folder is not a file, even with a fitting name, so it stays together with what is in
        // it.
        QDir(dataDir_).mkdir(QStringLiteral("Tropolux_folder.csv"));
        Touch(dataDir_ + QStringLiteral("Tropolux_folder.csv/Tropolux_inside.csv"));

        // The returned list names failures, so an empty one means that whatever had to go is gone.
        QCOMPARE(DeleteIntervalFiles(dataDir_), QStringList());
        QCOMPARE(Names(dataDir_), (QStringList{QStringLiteral("Tropolux.zip"), QStringLiteral("Tropolux_20090703123500.csv.bak"),
                                               QStringLiteral("Tropolux_folder.csv"), QStringLiteral("notes.txt")}));
        QVERIFY(QFile::exists(dataDir_ + QStringLiteral("Tropolux_folder.csv/Tropolux_inside.csv")));
        QFile target(outside);
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("target"));
        QVERIFY(QDir(work_.filePath(QStringLiteral("logger"))).exists());

        // Nothing to delete is no failure.
        QCOMPARE(DeleteIntervalFiles(dataDir_), QStringList());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDayArchive)
#include "tst_dayarchive.moc"
