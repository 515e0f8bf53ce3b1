// The member names of a zip archive from its central directory: real
// archives written by Info-ZIP zip and by libzip (ZIP64 past 65,535
// members), and archives damaged where a hostile file would be.

#include "archive/ZipDirectory.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

#include <sys/stat.h>

#include <zip.h>

using namespace tropolux;

// Checks the zip directory reader by building archives with known contents, reading their member
// names and sizes back, and comparing both these and the fault reported. One small archive of
// three members, made once before the tests run, is kept on disk and in memory. The damaged and
// padded cases are edited copies of its bytes, so they differ from a good archive just where a row
// says. Larger archives are written with libzip, whose own reading also serves as the reference
// for the sizes. Several tests put a file and the same bytes in memory through the reader and
// expect the same answer from both.
Q_DECLARE_METATYPE(tropolux::ZipFault)

namespace {

// The fault is optional: a caller that leaves it out sees just the names handed over, including
// those that came before a fault.
QStringList Names(const QString& archive, ZipFault* fault = nullptr)
{
    QStringList names;
    const ZipFault result =
        ForEachZipMember(archive, [&](const ZipMember& member) { names << QString::fromLatin1(member.name.data(), member.name.size()); });
    if (fault)
        *fault = result;
    return names;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY leaves only this helper: the test counts as failed, but its caller runs on.
    // Truncating matters because data rows reuse one path, and a longer archive from the row
    // before would otherwise leave its tail behind.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestZipDirectory : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object goes. The archive and its bytes below are set
    // in initTestCase, which QTest runs before the data functions that copy them. Tests edit
    // copies, which detach on the first write, so the originals stay intact for the next row.
    QTemporaryDir folder_;
    QString archive_;
    QByteArray bytes_;

private slots:
    void initTestCase()
    {
        const QDir dir(folder_.path());
        dir.mkpath(QStringLiteral("Logger/sub"));
        QStringList files;
        for (const char* name : {"Logger/Tropolux_20090703123500.csv", "Logger/TROPOLUX_20090703124000.CSV",
                                 "Logger/sub/Tropolux_20090704000000.csv"}) {
            WriteAll(dir.filePath(QString::fromLatin1(name)), "x\n");
            files << dir.filePath(QString::fromLatin1(name));
        }
        archive_ = dir.filePath(QStringLiteral("Tropolux.zip"));
        QString error;
        QVERIFY2(fixtures::WriteZipArchive(archive_, files, fixtures::DefaultArchiveFileTime(), &error), qPrintable(error));
        bytes_ = ReadAll(archive_);
    }

    void namesComeInDirectoryOrder()
    {
        // Starts as a fault, so that None can only have come from the reader.
        ZipFault fault = ZipFault::CannotOpen;
        // The fixture stores names without folders, sorted.
        QCOMPARE(Names(archive_, &fault), (QStringList{QStringLiteral("TROPOLUX_20090703124000.CSV"),
                                                       QStringLiteral("Tropolux_20090703123500.csv"),
                                                       QStringLiteral("Tropolux_20090704000000.csv")}));
        QCOMPARE(fault, ZipFault::None);
        // The same from memory.
        QStringList fromMemory;
        QCOMPARE(ForEachZipMemberIn(std::string_view(bytes_.constData(), bytes_.size()),
                                    [&](const ZipMember& member) { fromMemory << QString::fromLatin1(member.name.data(), member.name.size()); }),
                 ZipFault::None);
        QCOMPARE(fromMemory, Names(archive_));
    }

    void archiveCommentIsPassedOver()
    {
        QByteArray withComment = bytes_;
        const QByteArray comment("Mast 2, Auenwiese");
        // The comment length is the end record's last field.
        withComment[withComment.size() - 2] = char(comment.size());
        withComment += comment;
        const QString path = folder_.filePath(QStringLiteral("comment.zip"));
        WriteAll(path, withComment);
        QCOMPARE(Names(path).size(), 3);
    }

    void countsAroundTheClassicLimit_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("cutCount");
        // libzip writes 0xFFFF for exactly 65,535 members, without ZIP64,
        // and the ZIP64 end record once the members outnumber 65,535.
        QTest::newRow("65,535 members, count 0xFFFF without ZIP64") << 65'535 << false;
        QTest::newRow("65,600 members, ZIP64") << 65'600 << false;
        // A writer without ZIP64 keeps the low 16 bits of the count: 64.
        QTest::newRow("65,600 members, count cut to 16 bits") << 65'600 << true;
    }

    // The row with the cut count passes only if the reader hands over 65,600 members although the
    // end record says 64. The two agree in their low 16 bits, unlike the count of 2 for three
    // members that brokenArchivesAreFaults expects to be refused.
    void countsAroundTheClassicLimit()
    {
        QFETCH(int, members);
        QFETCH(bool, cutCount);
        const QString path = folder_.filePath(QStringLiteral("many.zip"));
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(archive);
        for (int i = 0; i < members; ++i) {
            // Padded to 14 digits, so the names have one length and the last can be worked out
            // from the count: 65,535 members end with Tropolux_00000000065534.csv.
            const QByteArray name = QStringLiteral("Tropolux_%1.csv").arg(i, 14, 10, QLatin1Char('0')).toLatin1();
            // An empty member: no bytes to hold or free. Once zip_file_add succeeds, the archive
            // owns the source.
            zip_source_t* source = zip_source_buffer(archive, nullptr, 0, 0);
            QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_RAW) >= 0);
        }
        // libzip writes the archive only on closing, so the file can be read or edited from here
        // on.
        QCOMPARE(zip_close(archive), 0);
        if (cutCount) {
            // The ZIP64 end record and its locator give way to a classic
            // end record with the count's low 16 bits.
            QByteArray bytes = ReadAll(path);
            // Searched from the back, as the record lies behind the directory. The check also
            // catches -1, an archive written without ZIP64.
            const qsizetype zip64End = bytes.lastIndexOf(QByteArray("PK\x06\x06", 4));
            QVERIFY(zip64End > 0);
            // Reads eight bytes at an offset within the ZIP64 end record: 32 is the total entry
            // count, 40 the directory's size and 48 its offset.
            const auto field = [&](qsizetype at) { return qFromLittleEndian<quint64>(bytes.constData() + zip64End + at); };
            QByteArray end("PK\x05\x06", 4);
            // Four signature bytes and 18 zeros make the 22 bytes of an end record without a
            // comment. The disk numbers and the comment length stay 0; the lines below fill in
            // both counts, the size and the offset.
            end += QByteArray(18, '\0');
            qToLittleEndian<quint16>(quint16(field(32) & 0xFFFF), end.data() + 8);
            qToLittleEndian<quint16>(quint16(field(32) & 0xFFFF), end.data() + 10);
            // Narrowing size and offset to 32 bits loses nothing here, as 65,600 empty members
            // stay far below 4 GiB. Only the count is cut.
            qToLittleEndian<quint32>(quint32(field(40)), end.data() + 12);
            qToLittleEndian<quint32>(quint32(field(48)), end.data() + 16);
            // Cutting at the ZIP64 end record also drops its locator and the old classic end
            // record, which follow it.
            WriteAll(path, bytes.left(zip64End) + end);
        }
        ZipFault fault = ZipFault::CannotOpen;
        const QStringList names = Names(path, &fault);
        QCOMPARE(fault, ZipFault::None);
        QCOMPARE(names.size(), members);
        QCOMPARE(names.last(), QStringLiteral("Tropolux_%1.csv").arg(members - 1, 14, 10, QLatin1Char('0')));
    }

    void sizesAreTheDeclaredOnes()
    {
        // libzip's own reading of the same directory.
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(archive_).constData(), ZIP_RDONLY, &error);
        QVERIFY(archive);
        QHash<QString, quint64> declared;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t stat;
            QCOMPARE(zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW, &stat), 0);
            declared.insert(QString::fromLatin1(stat.name), stat.size);
        }
        zip_close(archive);
        QHash<QString, quint64> read;
        QCOMPARE(ForEachZipMember(archive_, [&](const ZipMember& member) {
                     read.insert(QString::fromLatin1(member.name.data(), qsizetype(member.name.size())), member.size);
                 }),
                 ZipFault::None);
        // Two empty maps would compare equal too; the count rules that out.
        QCOMPARE(read.size(), 3);
        QCOMPARE(read, declared);
    }

    void recoveredArchivesGiveEveryMember_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = bytes_;
        const qsizetype end = good.lastIndexOf(QByteArray("PK\x05\x06", 4));
        QTest::newRow("trailer after the end record") << good + QByteArray("signed: logger 2\n");
        // Pads to the next multiple of 10,240, as tape-style blocks do: a 500-byte archive gets
        // 9,740 zeros. One already on a multiple gets a full block, so there is always padding.
        QTest::newRow("zeros after the end record") << good + QByteArray(10240 - good.size() % 10240, '\0');
        QByteArray longComment = good;
        longComment[end + 20] = 4; // the comment's length field says 4, 12 bytes follow
        QTest::newRow("comment longer than its length") << longComment + QByteArray("Mast 2, Aue.");
        QByteArray shortComment = good;
        // Claims 40 bytes where 6 follow, so the comment would run past the end of the file.
        shortComment[end + 20] = 40;
        QTest::newRow("comment shorter than its length") << shortComment + QByteArray("Mast 2");
        // The stub is 17 bytes long, so the directory starts 17 bytes later than the end record
        // says. Its true place still follows from where the end record lies, less the directory's
        // size.
        QTest::newRow("stub before the archive, offsets not moved") << QByteArray("#!/bin/sh\nexit 0\n") + good;
    }

    void recoveredArchivesGiveEveryMember()
    {
        QFETCH(QByteArray, bytes);
        const QString path = folder_.filePath(QStringLiteral("recovered.zip"));
        WriteAll(path, bytes);
        ZipFault fault = ZipFault::CannotOpen;
        QCOMPARE(Names(path, &fault), Names(archive_));
        QCOMPARE(fault, ZipFault::None);
        // The check of the end alone must accept what the full reading accepts.
        QCOMPARE(CheckZipEnd(path), ZipFault::None);
    }

    void brokenArchivesAreFaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ZipFault>("fault");
        const QByteArray good = bytes_;
        const qsizetype end = good.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // The first directory entry. Searching from the front works because the members' contents,
        // "x" and a newline, cannot hold the signature.
        const qsizetype directory = good.indexOf(QByteArray("PK\x01\x02", 4));
        QTest::newRow("empty file") << QByteArray() << ZipFault::NoZip;
        QTest::newRow("text") << QByteArray("Tropolux_20090703123500.csv\n") << ZipFault::NoZip;
        QTest::newRow("members without an end record") << good.left(end) << ZipFault::NoZip;
        QTest::newRow("end record alone, no members") << good.mid(end) << ZipFault::Damaged;
        // Keeps 30 bytes of the first entry, less than the 46 of its fixed part, and then the
        // unchanged end record.
        QTest::newRow("directory cut short") << good.left(directory + 30) + good.mid(end) << ZipFault::Damaged;
        QByteArray beyond = good;
        beyond[end + 16] = char(0xF0); // directory offset far past the end
        QTest::newRow("directory offset past the end") << beyond << ZipFault::Damaged;
        QByteArray tooMany = good;
        tooMany[end + 10] = char(200); // more entries than the directory holds
        QTest::newRow("more entries than the directory holds") << tooMany << ZipFault::Damaged;
        QByteArray tooFew = good;
        tooFew[end + 8] = tooFew[end + 10] = char(2); // fewer: unzip also refuses it
        QTest::newRow("fewer entries than the directory holds") << tooFew << ZipFault::Damaged;
        QByteArray saturated = good;
        // The same value is right for 65,535 members in countsAroundTheClassicLimit, so it cannot
        // be taken as "count unknown" without counting.
        saturated[end + 8] = saturated[end + 9] = saturated[end + 10] = saturated[end + 11] = char(0xFF);
        QTest::newRow("count 0xFFFF for three entries") << saturated << ZipFault::Damaged;
        QByteArray shortSize = good;
        // unzip "compensates", with an error
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(shortSize.constData() + end + 12) - 8, shortSize.data() + end + 12);
        QTest::newRow("directory size 8 bytes short") << shortSize << ZipFault::Damaged;
        // A comment has at most 65,535 bytes, so no valid end record has 80,000 behind it. The
        // zeros in recoveredArchivesGiveEveryMember, 10,240 at most, stay within that reach.
        QTest::newRow("end record beyond unzip's search") << good + QByteArray(80'000, '\0') << ZipFault::NoZip;
        // A file of 3 × 8 KiB + 10 bytes: unzip takes a signature 15 bytes
        // before the end for the end record, which the file cuts off.
        QByteArray cutOff = good + QByteArray(3 * 8192 + 10 - good.size(), 't');
        // The signature goes to byte 24,571 of 24,586, leaving 15 of the 22 bytes an end record
        // needs. The intact end record further up must not be used in its place.
        cutOff.replace(cutOff.size() - 15, 4, QByteArray("PK\x05\x06", 4));
        QTest::newRow("end record cut off by the file's end") << cutOff << ZipFault::Damaged;
        QByteArray longName = good;
        longName[directory + 28] = char(0xFF); // a name running past the directory
        longName[directory + 29] = char(0xFF);
        QTest::newRow("name longer than the directory") << longName << ZipFault::Damaged;
        QByteArray zip64 = good;
        // An offset of 0xFFFFFFFF says that the real one is in the ZIP64 records, and this archive
        // has none.
        zip64[end + 16] = char(0xFF), zip64[end + 17] = char(0xFF), zip64[end + 18] = char(0xFF), zip64[end + 19] = char(0xFF);
        QTest::newRow("ZIP64 marker without its records") << zip64 << ZipFault::Damaged;
        QByteArray empty("PK\x05\x06", 4);
        empty += QByteArray(18, '\0');
        // An end record of 22 bytes with zero entries is a whole, valid archive, unlike the empty
        // file in the first row.
        QTest::newRow("an empty archive is no fault") << empty << ZipFault::None;
    }

    void brokenArchivesAreFaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ZipFault, fault);
        const QString path = folder_.filePath(QStringLiteral("broken.zip"));
        WriteAll(path, bytes);
        QStringList names;
        QCOMPARE(ForEachZipMember(path, [&](const ZipMember& member) { names << QString::fromLatin1(member.name.data(), member.name.size()); }),
                 fault);
        // Memory and file must agree on the fault, for the empty input as well.
        QCOMPARE(ForEachZipMemberIn(std::string_view(bytes.constData(), bytes.size()), [](const ZipMember&) {}), fault);
    }

    void filesThatCannotBeReadSayWhy()
    {
        QString why;
        QCOMPARE(ForEachZipMember(folder_.filePath(QStringLiteral("missing.zip")), [](const ZipMember&) {}, &why),
                 ZipFault::CannotOpen);
        QVERIFY(!why.isEmpty());
        // Cleared so that the reason checked next cannot be left over from the missing file.
        why.clear();
        // On Linux, open(2) lets a folder be opened read-only, so this covers a path that exists
        // but has no bytes to read.
        QCOMPARE(ForEachZipMember(folder_.path(), [](const ZipMember&) {}, &why), ZipFault::CannotOpen);
        QVERIFY(!why.isEmpty());
    }

    void aFifoNeverBlocks()
    {
        // Opened for reading, a FIFO waits for a writer that never comes.
        const QString fifo = folder_.filePath(QStringLiteral("Tropolux-fifo.zip"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString why;
        QCOMPARE(ForEachZipMember(fifo, [](const ZipMember&) {}, &why), ZipFault::CannotOpen);
        QVERIFY(!why.isEmpty());
        // CheckZipEnd is called on the path by itself, so it too must not wait for a writer.
        QCOMPARE(CheckZipEnd(fifo), ZipFault::CannotOpen);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestZipDirectory)
#include "tst_zipdirectory.moc"
