// The overview's cache: what is kept comes back as it was, for the archive
// as it was; another state of the file, another path, a damaged file or a
// folder that is not the user's own alone gives nothing.

#include "data/FiguresCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tropolux;

namespace {

CachedFigures Planned()
{
    CachedFigures figures;
    figures.leftOut = 3;
    DayFigures first;
    first.day = QDate(2009, 7, 3);
    first.leftOut = 2;
    first.intervals = {{180, 0.25f, 2.0f}, {185, 0.5f, 6.5f, false}, {1435, 1.125f, 0.75f}};
    DayFigures second;
    second.day = QDate(2010, 5, 17);
    second.leftOut = 1; // a day whose only member was refused
    figures.days = {first, second};
    return figures;
}

const FileIdentity Identity{41, 4242, 123456, 1'246'600'000'123'456'789};

} // namespace

class FiguresCacheTest : public QObject {
    Q_OBJECT

private slots:
    void keptFiguresComeBackForTheSameFileOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache/Tropolux"));
        const QString archive = dir.filePath(QStringLiteral("Tropolux.zip"));
        QVERIFY(StoreCachedFigures(folder, archive, Identity, Planned()));
        // Made for us alone.
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0700));

        const std::optional<CachedFigures> loaded = LoadCachedFigures(folder, archive, Identity);
        QVERIFY(loaded);
        QCOMPARE(loaded->leftOut, qsizetype(3));
        QCOMPARE(loaded->days.size(), std::size_t(2));
        QCOMPARE(loaded->days[0].day, QDate(2009, 7, 3));
        QCOMPARE(loaded->days[0].leftOut, qsizetype(2));
        QCOMPARE(loaded->days[0].intervals.size(), std::size_t(3));
        QCOMPARE(loaded->days[0].intervals[1].startMinute, 185);
        QCOMPARE(loaded->days[0].intervals[1].amountMm, 0.5f);
        QCOMPARE(loaded->days[0].intervals[1].intensityMmH, 6.5f);
        QVERIFY(!loaded->days[0].intervals[1].read);
        QVERIFY(loaded->days[0].intervals[2].read);
        QCOMPARE(loaded->days[0].intervals[2].startMinute, 1435);
        QCOMPARE(loaded->days[1].day, QDate(2010, 5, 17));
        QVERIFY(loaded->days[1].intervals.empty());

        // Any other state of the file, or another file, finds nothing.
        const struct {
            const char* what;
            FileIdentity identity;
        } others[] = {
            {"device", {42, 4242, 123456, Identity.modifiedNs}},
            {"inode", {41, 4243, 123456, Identity.modifiedNs}},
            {"size", {41, 4242, 123457, Identity.modifiedNs}},
            {"time", {41, 4242, 123456, Identity.modifiedNs + 1}},
        };
        for (const auto& other : others)
            QVERIFY2(!LoadCachedFigures(folder, archive, other.identity), other.what);
        QVERIFY(!LoadCachedFigures(folder, dir.filePath(QStringLiteral("Anderes.zip")), Identity));
    }

    void damagedFileGivesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Tropolux"));
        const QString archive = dir.filePath(QStringLiteral("Tropolux.zip"));
        QVERIFY(StoreCachedFigures(folder, archive, Identity, Planned()));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(QDir(folder).filePath(files[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        const QByteArray damaged[] = {
            whole.left(whole.size() - 5),   // cut short
            whole + QByteArray("x"),        // something after the end
            // The last interval of 3 July starts at minute -1: its 16 bytes
            // lie before the 20 of the day after, which has none.
            QByteArray(whole).replace(whole.size() - 20 - 16, 4, QByteArray(4, '\xff')),
        };
        for (const QByteArray& bytes : damaged) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            QVERIFY(!LoadCachedFigures(folder, archive, Identity));
        }
    }

    void folderNotOursAloneIsNotUsed()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("Tropolux.zip"));
        // Kept in a folder that is ours, reached through a link to it.
        const QString real = dir.filePath(QStringLiteral("real"));
        QVERIFY(StoreCachedFigures(real, archive, Identity, Planned()));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(real, link));
        QVERIFY(!LoadCachedFigures(link, archive, Identity));
        QVERIFY(!StoreCachedFigures(link, archive, Identity, Planned()));
        // A folder others may write to.
        QVERIFY(LoadCachedFigures(real, archive, Identity));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0770), 0);
        QVERIFY(!LoadCachedFigures(real, archive, Identity));
        QVERIFY(!StoreCachedFigures(real, archive, Identity, Planned()));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0700), 0);
        QVERIFY(LoadCachedFigures(real, archive, Identity));
    }
};

QTEST_GUILESS_MAIN(FiguresCacheTest)
#include "tst_figurescache.moc"
