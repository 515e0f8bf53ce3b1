// The archive's days as the date picker marks them: read from the zip's
// central directory, the names that would be interval files of a day once
// extracted, and nothing from a missing or broken archive.

#include "archive/ArchiveDays.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tropolux;

// Checks how days are found from member names, first for single names and then for whole archives.
// The sound archive is built by the fixtures from interval files on disk. The broken ones are
// carried as raw bytes in the test rows, written out again and given to both ArchiveDays and
// ArchiveProblem, whose answers must agree on whether the fault shows at the archive's end.
class TestArchiveDays : public QObject {
    Q_OBJECT

private slots:
    void dayOfMemberName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QDate>("day");
        // An invalid date stands for "no day" in the expected column; the test turns an empty
        // optional into the same value.
        const QDate none;
        QTest::newRow("interval file") << QByteArray("Tropolux_20090703123500.csv") << QDate(2009, 7, 3);
        QTest::newRow("capitals") << QByteArray("TROPOLUX_20090703123500.CSV") << QDate(2009, 7, 3);
        QTest::newRow("shortest name") << QByteArray("Tropolux_20090702.csv") << QDate(2009, 7, 2);
        QTest::newRow("leap day") << QByteArray("Tropolux_20080229000000.csv") << QDate(2008, 2, 29);
        // Eight digits are not enough, the calendar decides: 29 February exists in 2008 but not in
        // 2009.
        QTest::newRow("no leap day") << QByteArray("Tropolux_20090229000000.csv") << none;
        QTest::newRow("month 13") << QByteArray("Tropolux_20091340000000.csv") << none;
        QTest::newRow("day 0") << QByteArray("Tropolux_20090700000000.csv") << none;
        QTest::newRow("seven digits") << QByteArray("Tropolux_2009070.csv") << none;
        // The character after 2009 is the letter O, not a zero.
        QTest::newRow("letter in the date") << QByteArray("Tropolux_2009O703123500.csv") << none;
        QTest::newRow("other extension") << QByteArray("Tropolux_20090704101000.txt") << none;
        QTest::newRow("csv inside the name") << QByteArray("Tropolux_20090704101000.csv.bak") << none;
        // A path with a folder in it gives no day, even when its last part is a sound interval
        // file name.
        QTest::newRow("in a folder") << QByteArray("x/Tropolux_20090701000000.csv") << none;
        QTest::newRow("folder named like a day") << QByteArray("Tropolux_20090701/x.csv") << none;
        QTest::newRow("other prefix") << QByteArray("Tropolix_20090703123500.csv") << none;
        QTest::newRow("empty") << QByteArray() << none;
    }

    void dayOfMemberName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QDate, day);
        // The view borrows the bytes of name, which therefore has to live until the call returns.
        const std::optional<QDate> found = DayOfMemberName(std::string_view(name.constData(), name.size()));
        QCOMPARE(found.value_or(QDate()), day);
    }

    void archiveDaysAreTheDaysWithIntervalFiles()
    {
        QTemporaryDir folder;
        QStringList files;
        // Three of the five names count: two of 3 July, one of them in capitals, and one of 30
        // June. The .txt file and the month 13 add no day.
        for (const char* name : {"Tropolux_20090703123500.csv", "TROPOLUX_20090703124000.CSV",
                                 "Tropolux_20090630235500.csv", "Tropolux_20090704101000.txt",
                                 "Tropolux_20091340000000.csv"}) {
            const QString path = folder.filePath(QString::fromLatin1(name));
            QVERIFY(fixtures::WriteIntervalFile(path, IntervalRecord(), ClassMatrix()));
            files << path;
        }
        const QString archive = folder.filePath(QStringLiteral("Tropolux.zip"));
        QString error;
        QVERIFY2(fixtures::WriteZipArchive(archive, files, fixtures::DefaultArchiveFileTime(), &error), qPrintable(error));
        // Each day comes once and in ascending order, although 3 July was written first and twice.
        QCOMPARE(ArchiveDays(archive).days, (QList<QDate>{QDate(2009, 6, 30), QDate(2009, 7, 3)}));
    }

    void brokenArchivesAreNamed_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("atTheEnd"); // whether ArchiveProblem tells of it too
        QTest::addColumn<QList<QDate>>("days");
        QTest::newRow("empty file") << QByteArray() << true << QList<QDate>();
        QTest::newRow("text") << QByteArray("Tropolux_20090703123500.csv\n") << true << QList<QDate>();
        // The length is given so that the literal's closing zero stays out: 4 bytes of signature
        // and 27 of name make 31.
        QTest::newRow("local header only") << QByteArray("PK\x03\x04Tropolux_20090703123500.csv", 31) << true
                                           << QList<QDate>();
        // A lone end record of 22 bytes. It counts one member in a directory of 65535 bytes at
        // offset 65535, far beyond the file's end. Without the length, the bytes would stop at the
        // first zero.
        QTest::newRow("end record pointing nowhere")
            << QByteArray("PK\x05\x06\0\0\0\0\x01\0\x01\0\xff\xff\0\0\xff\xff\0\0\0\0", 22) << true << QList<QDate>();

        // Sound end records over a directory that holds one member more
        // than they count: only reading the directory finds it.
        QTemporaryDir folder;
        const QString member = folder.filePath(QStringLiteral("Tropolux_20090703123500.csv"));
        QVERIFY(fixtures::WriteIntervalFile(member, IntervalRecord(), ClassMatrix()));
        const QString other = folder.filePath(QStringLiteral("Tropolux_20090704123500.csv"));
        QVERIFY(fixtures::WriteIntervalFile(other, IntervalRecord(), ClassMatrix()));
        const QString archive = folder.filePath(QStringLiteral("Tropolux.zip"));
        QString error;
        QVERIFY2(fixtures::WriteZipArchive(archive, {member, other}, fixtures::DefaultArchiveFileTime(), &error),
                 qPrintable(error));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Held in memory because the folder is deleted when this function returns, before the rows
        // are used.
        QByteArray counted = file.readAll();
        // The end record closes a zip file, so the search runs backwards and passes over a chance
        // match in the members' data.
        const qsizetype end = counted.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QVERIFY(end > 0);
        // The low bytes of the two member counts, for this disk and in total. Both go from 2 to 1,
        // so the end record still agrees with itself.
        counted[end + 8] = counted[end + 10] = char(1);
        // unzip extracts both members and then reports the archive damaged:
        // the days are those of the members met.
        QTest::newRow("count one short of the directory")
            << counted << false << QList<QDate>{QDate(2009, 7, 3), QDate(2009, 7, 4)};
    }

    void brokenArchivesAreNamed()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, atTheEnd);
        QFETCH(QList<QDate>, days);
        QTemporaryDir folder;
        const QString archive = folder.filePath(QStringLiteral("Tropolux.zip"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        // Closing writes out what is still buffered before the archive is opened again by its
        // path.
        file.close();
        const ArchiveDayList broken = ArchiveDays(archive);
        QCOMPARE(broken.problemAtTheEnd, atTheEnd);
        QCOMPARE(ArchiveProblem(archive).isEmpty(), !atTheEnd);
        QCOMPARE(broken.days, days);
        // A message that names the archive, and no days where no member was met.
        for (const QString& path : {archive, folder.filePath(QStringLiteral("Missing.zip")), folder.path()}) {
            const ArchiveDayList list = ArchiveDays(path);
            QVERIFY(path == archive || list.days.isEmpty());
            // The fault must be set along with the text, also for the archive whose days were
            // found.
            QVERIFY(list.fault != ZipFault::None);
            QVERIFY2(list.problem.contains(path), qPrintable(list.problem));
        }
    }
};

QTEST_GUILESS_MAIN(TestArchiveDays)
#include "tst_archivedays.moc"
