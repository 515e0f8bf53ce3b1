// The archive's index and its member reader: what a member holds comes out
// byte for byte, wherever the archive begins in its file; what is damaged
// is named with its fault and costs only itself; and the index keeps the
// days and names that unzip would extract.

#include "archive/ArchiveIndex.h"
#include "archive/MemberReader.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace tropolux;
using tropolux::fixtures::RawZipMember;

namespace {

const QDate Day(2009, 7, 3);

QByteArray Contents(int minute)
{
    QByteArray text = QByteArrayLiteral("\"03.07.2009\",\"12:00:00\",1.5,0.125,61,'RA','RA',17\r\n");
    for (int i = 0; i < 1024; ++i)
        text += QByteArray::number((i * 7 + minute) % 13) + (i % 32 == 31 ? "\r\n" : ",");
    return text;
}

QByteArray MemberName(int minute)
{
    return QStringLiteral("Tropolux_20090703%1%2.csv")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

// What unzip writes for one member, to the byte.
QByteArray UnzipPrints(const QString& archive, const QByteArray& name)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QString::fromLatin1(name)});
    unzip.waitForFinished(60'000);
    return unzip.readAllStandardOutput();
}

} // namespace

class TestMemberReader : public QObject {
    Q_OBJECT

private slots:
    void membersReadAsWrittenAndFaultsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("stub"); // bytes before the archive, offsets not moved
        QTest::newRow("plain archive") << QByteArray();
        QTest::newRow("4 KiB stub before it") << QByteArray(4096, 'S');
    }
    void membersReadAsWrittenAndFaultsAreNamed()
    {
        QFETCH(QByteArray, stub);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tropolux.zip"));

        // Members by start minute, each with what it must give: its bytes,
        // or a part of the fault's wording.
        struct Case {
            RawZipMember member;
            QString fault; // empty: read as written
        };
        std::vector<Case> cases;
        const auto add = [&](int minute, std::function<void(RawZipMember&)> change, const QString& fault) {
            RawZipMember member(MemberName(minute), Contents(minute));
            member.method = RawZipMember::Deflated;
            change(member);
            cases.push_back({member, fault});
        };
        add(0, [](RawZipMember&) {}, {});
        add(5, [](RawZipMember& m) { m.method = RawZipMember::Stored; }, {});
        add(10, [](RawZipMember& m) { m.checksumOf = "other bytes"; }, QStringLiteral("Prüfsumme"));
        add(15, [](RawZipMember& m) { m.method = 12; }, QStringLiteral("unbekannten Verfahren (12)"));
        add(20, [](RawZipMember& m) { m.encrypted = true; }, QStringLiteral("verschlüsselt"));
        add(25, [](RawZipMember& m) { m.zeros = 3 << 20; m.declaredSize = 6000; },
            QStringLiteral("größer als angegeben (angegeben 6000 Bytes"));
        add(30, [](RawZipMember& m) { m.declaredSize = 5 << 20; }, QStringLiteral("zu groß (5242880 Bytes"));
        add(35, [](RawZipMember&) {}, {}); // after all of them: still read
        QList<RawZipMember> members;
        for (const Case& each : cases)
            members << each.member;
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(path, members, &error), qPrintable(error));
        if (!stub.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray archive = file.readAll();
            file.close();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(stub + archive);
        }

        const ArchiveIndexPointer index = ArchiveIndex::Read(path);
        QCOMPARE(index->fault(), ZipFault::None);
        QCOMPARE(index->days(), QList<QDate>{Day});
        QString problem;
        const std::unique_ptr<MemberReader> reader = MemberReader::Open(index, &problem);
        QVERIFY2(reader, qPrintable(problem));
        const IndexedDay day = index->membersOf(Day);
        QVERIFY2(day.problem().isEmpty(), qPrintable(day.problem()));
        QCOMPARE(day.size(), cases.size());
        std::string data;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const QByteArray name = day.name(day[i]);
            QCOMPARE(name, cases[i].member.name);
            const QString fault = reader->read(day, day[i], data);
            if (cases[i].fault.isEmpty()) {
                QVERIFY2(fault.isEmpty(), qPrintable(name + ": " + fault));
                QCOMPARE(QByteArray::fromStdString(data), cases[i].member.data);
                // And what unzip extracts is the same.
                QCOMPARE(QByteArray::fromStdString(data), UnzipPrints(path, name));
            } else {
                QVERIFY2(fault.contains(cases[i].fault), qPrintable(name + ": " + fault));
                QVERIFY(data.empty());
            }
        }
    }

    void indexTakesNamesAsUnzipWritesThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tropolux.zip"));
        QList<RawZipMember> members = {
            RawZipMember(MemberName(0), Contents(0)),
            // Taken by the day's pattern, but unzip writes it into a folder.
            RawZipMember("Tropolux_20090703/Tropolux_200907030005.csv", Contents(5)),
            RawZipMember("Tropolux_200907040010.txt", Contents(10)),
            RawZipMember("TROPOLUX_200907050015.CSV", Contents(15)),
        };
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(path, members, &error), qPrintable(error));
        const ArchiveIndexPointer index = ArchiveIndex::Read(path);
        QCOMPARE(index->fault(), ZipFault::None);
        // The .txt member's day has no interval file; the upper case one has.
        QCOMPARE(index->days(), (QList<QDate>{Day, QDate(2009, 7, 5)}));
        const IndexedDay day = index->membersOf(Day);
        QCOMPARE(day.size(), std::size_t(2));
        QCOMPARE(day.name(day[1]), QByteArray("Tropolux_20090703/Tropolux_200907030005.csv"));
        QCOMPARE(day[1].startMinute, std::int16_t(-1));
        QCOMPARE(day[0].startMinute, std::int16_t(0));
        QCOMPARE(index->intervalFileCountOf(Day), std::size_t(1));
        QVERIFY(day[0].intervalFile);
        QVERIFY(!day[1].intervalFile);
        QCOMPARE(index->membersOf(QDate(2009, 7, 4)).size(), std::size_t(1));
        QVERIFY(!index->membersOf(QDate(2009, 7, 4))[0].intervalFile);
        QCOMPARE(index->membersOf(QDate(2009, 7, 6)).size(), std::size_t(0));

        // Backslashes are folder separators only in names written on MS-DOS.
        QCOMPARE(UnzipName("Tropolux_20090703\\a.csv", ZipHostMsDos), QByteArray("Tropolux_20090703/a.csv"));
        QCOMPARE(UnzipName("Tropolux_20090703\\a.csv", 3), QByteArray("Tropolux_20090703\\a.csv"));
        QCOMPARE(UnzipName("x/Tropolux_20090703\\a.csv", ZipHostMsDos), QByteArray("x/Tropolux_20090703\\a.csv"));
    }

    void dayScatteredOverTheDirectory()
    {
        // Written by hand or by a logger that was set back: a day's members
        // between those of others. The day lists them in directory order.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tropolux.zip"));
        const QList<RawZipMember> members = {
            RawZipMember(MemberName(10), Contents(10)),
            RawZipMember("Tropolux_200907040000.csv", Contents(0)),
            RawZipMember(MemberName(0), Contents(0)),
            RawZipMember("liesmich.txt", "x"),
            RawZipMember(MemberName(5), Contents(5)),
            RawZipMember("Tropolux_200907040005.csv", Contents(5)),
        };
        QVERIFY(fixtures::WriteRawZipArchive(path, members));
        const ArchiveIndexPointer index = ArchiveIndex::Read(path);
        QCOMPARE(index->memberCount(), std::size_t(5));
        const IndexedDay day = index->membersOf(Day);
        QVERIFY2(day.problem().isEmpty(), qPrintable(day.problem()));
        QCOMPARE(day.size(), std::size_t(3));
        QCOMPARE(day.name(day[0]), MemberName(10));
        QCOMPARE(day.name(day[1]), MemberName(0));
        QCOMPARE(day.name(day[2]), MemberName(5));
        QCOMPARE(index->intervalFileCountOf(Day), std::size_t(3));
        QString problem;
        const std::unique_ptr<MemberReader> reader = MemberReader::Open(index, &problem);
        QVERIFY2(reader, qPrintable(problem));
        std::string data;
        QVERIFY(reader->read(day, day[2], data).isEmpty());
        QCOMPARE(QByteArray::fromStdString(data), Contents(5));
        const IndexedDay next = index->membersOf(QDate(2009, 7, 4));
        QCOMPARE(next.size(), std::size_t(2));
        QCOMPARE(next.name(next[1]), QByteArray("Tropolux_200907040005.csv"));
    }

    void changedFileIsReadAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tropolux.zip"));
        QVERIFY(fixtures::WriteRawZipArchive(path, {RawZipMember(MemberName(0), Contents(0))}));
        const ArchiveIndexPointer index = ArchiveIndex::Read(path);
        QVERIFY(index->current());
        QTest::qWait(20); // a later time stamp, whatever the file system's granularity
        QVERIFY(fixtures::WriteRawZipArchive(path + QStringLiteral(".new"),
                                             {RawZipMember(MemberName(0), Contents(0)), RawZipMember(MemberName(5), Contents(5))}));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(path + QStringLiteral(".new"), path));
        QVERIFY(!index->current());
        // A link to the archive reads as the archive itself.
        const QString link = dir.filePath(QStringLiteral("Verweis.zip"));
        QVERIFY(QFile::link(path, link));
        const ArchiveIndexPointer linked = ArchiveIndex::Read(link);
        QVERIFY(linked->current());
        QString linkProblem;
        const std::unique_ptr<MemberReader> throughLink = MemberReader::Open(linked, &linkProblem);
        QVERIFY2(throughLink, qPrintable(linkProblem));
        std::string data;
        const IndexedDay linkedDay = linked->membersOf(Day);
        QVERIFY(throughLink->read(linkedDay, linkedDay[1], data).isEmpty());
        QCOMPARE(QByteArray::fromStdString(data), Contents(5));
        QString problem;
        // The reader reads no member of a file that is not the one indexed.
        QVERIFY(!MemberReader::Open(index, &problem));
        QVERIFY2(problem.contains(QStringLiteral("geändert")), qPrintable(problem));
        QCOMPARE(ArchiveIndex::Read(path)->membersOf(Day).size(), std::size_t(2));
        // The old index still lists the file it read, which it holds open.
        QCOMPARE(index->membersOf(Day).size(), std::size_t(1));
    }

    void fileWrittenOverInPlaceIsNamed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tropolux.zip"));
        const QList<RawZipMember> members = {RawZipMember(MemberName(0), Contents(0)),
                                             RawZipMember(MemberName(5), Contents(5))};
        QVERIFY(fixtures::WriteRawZipArchive(path, members));
        const ArchiveIndexPointer index = ArchiveIndex::Read(path);
        QCOMPARE(index->membersOf(Day).size(), std::size_t(2));
        // The same file, its bytes moved by a stub: the day's entries are no
        // longer where the index found them.
        QVERIFY(fixtures::WriteRawZipArchive(path + QStringLiteral(".new"), members));
        QFile written(path + QStringLiteral(".new"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray moved = QByteArray(100, 'x') + written.readAll();
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(moved), moved.size());
        file.close();
        const IndexedDay day = index->membersOf(Day);
        QCOMPARE(day.size(), std::size_t(0));
        QVERIFY2(day.problem().contains(QStringLiteral("„Tropolux.zip“ wurde verändert")), qPrintable(day.problem()));
        // Read again, the stub is taken as unzip takes it.
        const IndexedDay again = ArchiveIndex::Read(path)->membersOf(Day);
        QVERIFY2(again.problem().isEmpty(), qPrintable(again.problem()));
        QCOMPARE(again.size(), std::size_t(2));
        QCOMPARE(again[0].localHeaderOffset, std::uint64_t(100));
    }
};

QTEST_GUILESS_MAIN(TestMemberReader)
#include "tst_memberreader.moc"
