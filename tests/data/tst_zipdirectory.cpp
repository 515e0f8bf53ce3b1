// The member names of a zip archive from its central directory: real
// archives written by Info-ZIP zip and by libzip (ZIP64 past 65,535
// members), and archives damaged where a hostile file would be.

#include "data/ZipDirectory.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace tropolux;

Q_DECLARE_METATYPE(tropolux::ZipFault)

namespace {

QStringList Names(const QString& archive, ZipFault* fault = nullptr)
{
    QStringList names;
    const ZipFault result =
        ForEachZipMember(archive, [&](const ZipMember& m) { const std::string_view name = m.name; names << QString::fromLatin1(name.data(), name.size()); });
    if (fault)
        *fault = result;
    return names;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestZipDirectory : public QObject {
    Q_OBJECT

private:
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
        ZipFault fault = ZipFault::CannotOpen;
        // The fixture stores names without folders, sorted.
        QCOMPARE(Names(archive_, &fault), (QStringList{QStringLiteral("TROPOLUX_20090703124000.CSV"),
                                                       QStringLiteral("Tropolux_20090703123500.csv"),
                                                       QStringLiteral("Tropolux_20090704000000.csv")}));
        QCOMPARE(fault, ZipFault::None);
        // The same from memory.
        QStringList fromMemory;
        QCOMPARE(ForEachZipMemberIn(std::string_view(bytes_.constData(), bytes_.size()),
                                    [&](const ZipMember& m) { const std::string_view name = m.name; fromMemory << QString::fromLatin1(name.data(), name.size()); }),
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

    void zip64DirectoryPastTheClassicLimit()
    {
        // libzip writes the ZIP64 end record once the members outnumber 65,535.
        constexpr int Members = 65'600;
        const QString path = folder_.filePath(QStringLiteral("zip64.zip"));
        int error = 0;
        zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        QVERIFY(archive);
        for (int i = 0; i < Members; ++i) {
            const QByteArray name = QStringLiteral("Tropolux_%1.csv").arg(i, 14, 10, QLatin1Char('0')).toLatin1();
            zip_source_t* source = zip_source_buffer(archive, nullptr, 0, 0);
            QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_RAW) >= 0);
        }
        QCOMPARE(zip_close(archive), 0);
        ZipFault fault = ZipFault::CannotOpen;
        const QStringList names = Names(path, &fault);
        QCOMPARE(fault, ZipFault::None);
        QCOMPARE(names.size(), Members);
        QCOMPARE(names.last(), QStringLiteral("Tropolux_00000000065599.csv"));
    }

    void brokenArchivesAreFaults_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ZipFault>("fault");
        const QByteArray good = bytes_;
        const qsizetype end = good.lastIndexOf(QByteArray("PK\x05\x06", 4));
        const qsizetype directory = good.indexOf(QByteArray("PK\x01\x02", 4));
        QTest::newRow("empty file") << QByteArray() << ZipFault::NoZip;
        QTest::newRow("text") << QByteArray("Tropolux_20090703123500.csv\n") << ZipFault::NoZip;
        QTest::newRow("members without an end record") << good.left(end) << ZipFault::NoZip;
        QTest::newRow("end record alone, no members") << good.mid(end) << ZipFault::Damaged;
        QTest::newRow("directory cut short") << good.left(directory + 30) + good.mid(end) << ZipFault::Damaged;
        QByteArray beyond = good;
        beyond[end + 16] = char(0xF0); // directory offset far past the end
        QTest::newRow("directory offset past the end") << beyond << ZipFault::Damaged;
        QByteArray tooMany = good;
        tooMany[end + 10] = char(200); // more entries than the directory holds
        QTest::newRow("more entries than the directory holds") << tooMany << ZipFault::Damaged;
        QByteArray longName = good;
        longName[directory + 28] = char(0xFF); // a name running past the directory
        longName[directory + 29] = char(0xFF);
        QTest::newRow("name longer than the directory") << longName << ZipFault::Damaged;
        QByteArray zip64 = good;
        zip64[end + 16] = char(0xFF), zip64[end + 17] = char(0xFF), zip64[end + 18] = char(0xFF), zip64[end + 19] = char(0xFF);
        QTest::newRow("ZIP64 marker without its records") << zip64 << ZipFault::Damaged;
        QByteArray empty("PK\x05\x06", 4);
        empty += QByteArray(18, '\0');
        QTest::newRow("an empty archive is no fault") << empty << ZipFault::None;
    }

    void brokenArchivesAreFaults()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ZipFault, fault);
        const QString path = folder_.filePath(QStringLiteral("broken.zip"));
        WriteAll(path, bytes);
        QStringList names;
        QCOMPARE(ForEachZipMember(path, [&](const ZipMember& m) { const std::string_view name = m.name; names << QString::fromLatin1(name.data(), name.size()); }),
                 fault);
        QCOMPARE(ForEachZipMemberIn(std::string_view(bytes.constData(), bytes.size()), [](const ZipMember&) {}), fault);
    }

    void filesThatCannotBeReadSayWhy()
    {
        QString why;
        QCOMPARE(ForEachZipMember(folder_.filePath(QStringLiteral("missing.zip")), [](const ZipMember&) {}, &why),
                 ZipFault::CannotOpen);
        QVERIFY(!why.isEmpty());
        why.clear();
        QCOMPARE(ForEachZipMember(folder_.path(), [](const ZipMember&) {}, &why), ZipFault::CannotOpen);
        QVERIFY(!why.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestZipDirectory)
#include "tst_zipdirectory.moc"
