// Bad and hostile inputs through the viewer's whole data path, as the window
// runs it: a real archive, the real unzip, the staged move into the data
// folder, the day index, the day total, the reading of every listed file and
// the exit cleanup. Every case picks its day twice and records the data
// folder and its parent before and after: nothing outside the data folder
// may change, only sound interval files of the day may appear in it, every
// damaged member is named, and the cleanup leaves the data folder as it was.

#include "data/Cleanup.h"
#include "data/DayIndex.h"
#include "data/DaySummary.h"
#include "data/Extractor.h"
#include "data/IntervalReader.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tropolux;
using fixtures::RawZipMember;

namespace {

// The day that the cases ask for, spelled as in the file names. Many member names below write it
// out again, so the two must change together.
const QString Day = QStringLiteral("20240101");
const QString ArchiveName = QStringLiteral("Tropolux.zip");
// Stands for the parent folder's absolute path in member names.
const QByteArray ParentToken = "@PARENT@";
// No file the extractor writes may grow past an interval file's bound, so a
// slow extraction is many members at that bound, not one huge one.
constexpr int SlowMembers = 250;
// Folders nested deeper than the test may hold open files: removing them must
// not take one file descriptor per level.
constexpr int DeepFolders = 400;
// Has to stay below DeepFolders: with 400 levels and at most 256 open files, a removal that keeps
// one descriptor per level runs out before it reaches the bottom.
constexpr rlim_t OpenFilesLimit = 256;

// One bad input and what the viewer must make of it.
struct BadInput {
    // Written to the archive in this order. Names may hold ParentToken, which is replaced only
    // when the test runs, since the temporary folder does not exist yet when the rows are made.
    QList<RawZipMember> members;
    bool archive = true;           // false: there is no Tropolux.zip at all
    bool withoutUnzip = false;     // unzip is not on PATH
    QString dataFolder = QStringLiteral("Daten");
    QByteArray stopWhileWriting;   // the member during whose writing the time limit strikes
    // Has to be in ascending order, because it is compared as a list with the sorted names that
    // appeared and with the day index.
    QStringList moved;             // interval files that must appear in the data folder
    QStringList messageParts;      // each must be in the messages of every pick; none: no message
    QStringList wrongParts;        // none may be in the messages
    float totalMm = NAN;           // the day total; NaN: depends on the reader's number rules
    // These are in `moved` too: a sound name brings a file into the data folder, and only the
    // reading finds its contents wanting.
    QStringList unreadable;        // listed files whose reading must fail with a message naming them
};

} // namespace

// Lets a QVariant carry the struct, which addColumn and QFETCH need. The macro has to stand at
// global scope, so the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(BadInput)

namespace {

// The text of a sound interval file of 1 January 2024.
QByteArray IntervalText(const QString& time, float amount)
{
    IntervalRecord record;
    record.date = QStringLiteral("01.01.2024");
    record.time = time;
    // An amount of 0.21 gives 2.52. The case with the decimal comma searches the text for
    // ",2.52,0.21," and depends on this factor.
    record.intensity = 12.0f * amount;
    record.amount = amount;
    // The case with weather code 40000 finds its place in the text by ",61,", so this value may
    // not change alone.
    record.weatherCode1 = 61;
    record.weatherCode2 = QStringLiteral("'-RA'");
    record.weatherCode3 = QStringLiteral("'R-'");
    record.particleCount = 3;
    ClassMatrix counts;
    // Cells are numbered from 1. The counts run 1 to 6, then 0, and start over, so a sound file
    // holds empty and filled classes alike.
    for (int n = 1; n <= ClassMatrix::Cells; ++n)
        counts.setCell(n, n % 7);
    return fixtures::IntervalFileContents(record, counts);
}

QString FileName(int hour, int minute)
{
    // Both numbers are padded to two digits: 12 and 5 give Tropolux_202401011205.csv. Without the
    // zeros the names would not sort by time.
    return QStringLiteral("Tropolux_%1%2%3.csv").arg(Day).arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

RawZipMember Sound(int hour, int minute, float amount = 0.21f)
{
    // The time inside the file is the one in its name, so that a sound member does not contradict
    // itself.
    const QString time = QStringLiteral("%1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return RawZipMember{FileName(hour, minute).toLatin1(), IntervalText(time, amount)};
}

RawZipMember Plain(const QByteArray& name, const QByteArray& data)
{
    return RawZipMember{name, data};
}

RawZipMember Link(const QByteArray& name, const QByteArray& target)
{
    RawZipMember link{name, target};
    // The octal mode of a symbolic link: 0120000 is the file type, 0777 the permissions. A zip
    // archive keeps the link's target as the member's data.
    link.mode = 0120777;
    return link;
}

RawZipMember Folder(const QByteArray& name, std::uint32_t permissions = 0755)
{
    RawZipMember folder{name, {}};
    // 0040000 is the file type of a folder. The callers end the name with a slash, which is how a
    // zip archive marks one.
    folder.mode = 0040000 | permissions;
    return folder;
}

float SumOf(int files, float amount)
{
    float sum = 0.0f; // in file order and single precision, as the window sums
    // Adding step by step can round differently from files * amount, and the total is compared for
    // equality.
    for (int i = 0; i < files; ++i)
        sum += amount;
    return sum;
}

// Every entry below `folder`, by its path from there: kind, size, time of
// change, mode, link target and a checksum of the contents. Read with lstat,
// so links are recorded and never followed, and by bytes, so that names of
// any kind are seen. `ownTimeOf` names a subfolder whose own time of change
// is left out, because entries come and go in it.
QMap<QString, QString> Record(const QByteArray& folder, const QByteArray& relative = {},
                              const QByteArray& ownTimeOf = {})
{
    QMap<QString, QString> entries;
    DIR* listing = ::opendir(folder.constData());
    if (!listing)
        return entries;
    QList<QByteArray> names;
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name(item->d_name);
        // Following ".." would climb out of the folder, and following "." would never end.
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(listing);
    for (const QByteArray& name : names) {
        const QByteArray path = folder + '/' + name;
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        struct stat status{};
        if (::lstat(path.constData(), &status) != 0)
            continue;
        // In octal and with the file type bits, so that a file replaced by a folder or a link
        // counts as changed.
        QString description = QStringLiteral("mode %1").arg(status.st_mode, 0, 8);
        if (S_ISDIR(status.st_mode)) {
            // A folder's time of change moves whenever an entry is added or removed. The data
            // folder gains files by design, so only its time is left out; its mode is still
            // recorded.
            if (key != ownTimeOf)
                description += QStringLiteral(" changed %1.%2").arg(status.st_mtim.tv_sec).arg(status.st_mtim.tv_nsec);
            entries.insert(PrintableName(key), description);
            // Merges the subfolder's entries. Their keys begin with the subfolder's path, so they
            // cannot replace entries recorded here.
            entries.insert(Record(path, key, ownTimeOf));
            continue;
        }
        description += QStringLiteral(" size %1 changed %2.%3").arg(status.st_size).arg(status.st_mtim.tv_sec).arg(status.st_mtim.tv_nsec);
        if (S_ISLNK(status.st_mode)) {
            QByteArray target(4096, '\0');
            // readlink writes no closing zero and returns the length, or -1 on failure. The buffer
            // is therefore cut to the length, and a failure gives an empty target.
            const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
            description += QStringLiteral(" -> ") + PrintableName(target.left(qMax<ssize_t>(length, 0)));
        } else if (S_ISREG(status.st_mode)) {
            // Only regular files are opened; opening a named pipe would wait for a writer.
            QFile file(QFile::decodeName(path));
            if (file.open(QIODevice::ReadOnly))
                description += QStringLiteral(" sha1 ") + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
        entries.insert(PrintableName(key), description);
    }
    return entries;
}

// What differs between two records, one line per entry.
QStringList Differences(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    // The first loop finds what was deleted or changed, the second what is new.
    // throughTheExtractionPath recognises new files by the word "created" and by the blank after
    // the path, so the wording here and the parsing there belong together.
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("deleted %1 (%2)").arg(it.key(), it.value());
        else if (after.value(it.key()) != it.value())
            lines << QStringLiteral("changed %1: %2 => %3").arg(it.key(), it.value(), after.value(it.key()));
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines << QStringLiteral("created %1 (%2)").arg(it.key(), it.value());
    }
    return lines;
}

// The part of a record that lies inside `folder` (with it), or outside it.
QMap<QString, QString> Inside(const QMap<QString, QString>& record, const QString& folder, bool inside = true)
{
    QMap<QString, QString> part;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        // The slash keeps a neighbour apart whose name merely begins alike: "Daten2/x" does not
        // lie in "Daten". The folder's own entry counts as inside.
        const bool in = it.key() == folder || it.key().startsWith(folder + QLatin1Char('/'));
        if (in == inside)
            part.insert(it.key(), it.value());
    }
    return part;
}

bool Printable(const QString& message)
{
    for (const QChar c : message) {
        // Line breaks are allowed because messages have several lines and are joined by blank
        // ones.
        if (c == QLatin1Char('\n'))
            continue;
        // The replacement character is what decoding leaves of bytes that are no valid text, so it
        // counts as unprintable here.
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

void Write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(contents), contents.size());
}

// What the user keeps beside the viewer, and targets for links and paths
// that try to leave the staging folder or the data folder.
void MakeDecoys(const QString& parent, const QString& dataDir)
{
    // Also creates the data folder itself, as the parent of this path. "../outside" leads to the
    // parent's folder from the data folder and to this one from a folder one level below, so both
    // exist and hold a file that must survive.
    QVERIFY(QDir().mkpath(dataDir + QStringLiteral("outside")));
    QVERIFY(QDir().mkpath(parent + QStringLiteral("outside")));
    QVERIFY(QDir().mkpath(parent + QStringLiteral("absolute")));
    Write(parent + QStringLiteral("outside/keep.csv"), "the parent's own");
    Write(parent + QStringLiteral("absolute/keep.csv"), "the parent's own");
    Write(parent + QStringLiteral("notes.txt"), "beside the data folder");
    Write(dataDir + QStringLiteral("outside/keep.csv"), "the data folder's own");
    Write(dataDir + QStringLiteral("notes.txt"), "kept");
    Write(dataDir + QStringLiteral(".hidden"), "kept");
    // This name and the next differ from an interval file's only at the end: the day index may not
    // list them, and the cleanup may not delete them.
    Write(dataDir + QStringLiteral("Tropolux_%1.csv.bak").arg(Day), "kept");
    Write(dataDir + QStringLiteral("Tropolux_%1.txt").arg(Day), "kept");
    // Bears the archive's name in the wrong folder. The archive is looked for in the current
    // directory, so even the case without an archive must report it as not found.
    Write(dataDir + QStringLiteral("Tropolux.zip"), "not the archive");
    // A relative target is resolved from the link's own folder, so this one leads to the parent's
    // "outside". Whatever follows the link leaves the data folder and shows up in the record.
    QVERIFY(QFile::link(QStringLiteral("../outside"), dataDir + QStringLiteral("link-to-outside")));
}

} // namespace

// Drives the extractor and the steps after it with archives built member by member. The
// table-driven test calls pick twice per row, compares records of the folder tree, and then runs
// index, total, reading and cleanup on the result. The tests with floods of members and a full
// disk go through extractDay once and look at its outcome. The tests change state of the whole
// process: the current directory, the limit on open files and, for one row, PATH. So they cannot
// run side by side in one process.
class TestBadInputs : public QObject {
    Q_OBJECT

private:
    // The current directory at the start. The tests move into temporary folders that are deleted
    // when they end, so the process has to be brought back from there.
    QString previousCurrent_;

    // Writes the archive, then extracts the day from it into dataDir as the
    // window does: start, wait for the end, move.
    void extractDay(const QString& archive, const QList<RawZipMember>& members, const QString& dataDir,
                    ExtractionOutcome& outcome)
    {
        QString error;
        QVERIFY2(fixtures::WriteRawZipArchive(archive, members, &error), qPrintable(error));
        Extractor extractor;
        // An empty text means that the extraction was started; otherwise start returns the message
        // for the user.
        QCOMPARE(extractor.start(ArchiveName, Day, dataDir), QString());
        QCOMPARE(WaitForExtractor(extractor, SystemWaitHooks(), {}), ExtractorWait::Ended);
        // Handed out through a parameter because QVERIFY2 and QCOMPARE leave the function with a
        // plain return, which needs a void function. Callers ask QTest::currentTestFailed before
        // they use it.
        outcome = extractor.finish();
    }

    // One pick of the day as the window runs it: start, wait, move.
    QStringList pick(const BadInput& input, const QString& dataDir)
    {
        Extractor extractor;
        QString startFailure;
        if (input.withoutUnzip) {
            const QByteArray path = qgetenv("PATH");
            // This decoy folder holds only keep.csv, so no unzip is found there. PATH is put back
            // right after the start, because it belongs to the whole process and later rows need
            // the real one.
            qputenv("PATH", QFile::encodeName(dataDir + QStringLiteral("outside")));
            startFailure = extractor.start(ArchiveName, Day, dataDir);
            qputenv("PATH", path);
        } else {
            startFailure = extractor.start(ArchiveName, Day, dataDir);
        }
        if (!startFailure.isEmpty())
            return {startFailure};

        if (input.stopWhileWriting.isEmpty()) {
            const ExtractorWait wait = WaitForExtractor(extractor, SystemWaitHooks(), {});
            if (wait != ExtractorWait::Ended)
                return {QStringLiteral("the wait did not end")};
            return extractor.finish().messages;
        }
        // The time limit strikes while the member is half written.
        const QByteArray partial = QFile::encodeName(extractor.stagingDir()) + '/' + input.stopWhileWriting;
        // Bounds the polling, so that a member that never appears fails the row after 30 seconds
        // instead of hanging the test.
        QDeadlineTimer deadline(30'000);
        struct stat status{};
        // Waits until the file exists and holds at least one byte; created but still empty is not
        // yet half written.
        while ((::stat(partial.constData(), &status) != 0 || status.st_size == 0) && !deadline.hasExpired())
            QThread::msleep(1);
        // If unzip has already ended, nothing is left to interrupt. The row then fails with this
        // text rather than pass without having tested the time limit.
        if (status.st_size <= 0 || !extractor.running())
            return {QStringLiteral("the extraction was not caught while writing: %1 bytes").arg(status.st_size)};
        // The last argument sets the time limit to 0, so the wait has to give up at once and
        // report TimedOut.
        if (WaitForExtractor(extractor, SystemWaitHooks(), {}, 0) != ExtractorWait::TimedOut)
            return {QStringLiteral("the time limit did not strike")};
        // finish is called after a time limit as well. Whether it leaves anything behind is seen
        // from the record taken after the pick.
        return extractor.finish().messages;
    }

private slots:
    void initTestCase()
    {
        previousCurrent_ = QDir::currentPath();
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        // Lowers only the soft limit and keeps a smaller one that is already set. Child processes
        // inherit it, so unzip runs under the same limit.
        limit.rlim_cur = std::min(limit.rlim_cur, OpenFilesLimit);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    // Qt Test calls this after every test function and every row, also when one has failed.
    void cleanup() { QDir::setCurrent(previousCurrent_); }

    // Each block fills one BadInput and adds it as a row. The message parts are in German because
    // they are compared with what the viewer shows. A row without message parts demands that there
    // be no message at all.
    void throughTheExtractionPath_data()
    {
        QTest::addColumn<BadInput>("input");
        const QString name1200 = FileName(12, 0), name1205 = FileName(12, 5), name1210 = FileName(12, 10),
                      name1215 = FileName(12, 15);

        {
            BadInput input;
            // The first member is a link out of the folder, the second a path through it. Were the
            // link created and followed, x.csv would land in a decoy folder and show up in the
            // record. The third links to a decoy file under a sound interval file name.
            input.members = {Link("Tropolux_20240101d", "../outside"), Plain("Tropolux_20240101d/x.csv", "through the link"),
                             Link(name1205.toLatin1(), "../outside/keep.csv"), Sound(12, 0)};
            input.moved = {name1200};
            input.messageParts = {QStringLiteral("„Tropolux_20240101d“: symbolischer Verweis"),
                                  QStringLiteral("„%1“: symbolischer Verweis").arg(name1205)};
            input.totalMm = 0.21f;
            QTest::newRow("symbolic links, and members written through them") << input;
        }
        {
            BadInput input;
            RawZipMember changed = Sound(12, 10);
            // Takes the checksum from the sound text before the amount is edited. 0.21 becomes
            // 0.91 at the same length, so only the checksum tells that the data changed.
            changed.checksumOf = changed.data;
            changed.data.replace("0.21,", "0.91,");
            // Guards the row itself: if the text no longer held "0.21,", the replacement would do
            // nothing and the member would be sound.
            QVERIFY(changed.data != changed.checksumOf);
            input.members = {Sound(12, 0), Sound(12, 5), changed, Sound(12, 15), Sound(12, 20)};
            input.moved = {name1200, name1205, FileName(12, 15), FileName(12, 20)};
            input.messageParts = {QStringLiteral("„%1“: Prüfsumme falsch").arg(name1210)};
            input.totalMm = SumOf(4, 0.21f);
            QTest::newRow("amount changed, checksum wrong") << input;
        }
        {
            BadInput input;
            RawZipMember flipped = Sound(12, 5);
            flipped.method = RawZipMember::Deflated;
            flipped.flippedBytes = {20, 21, 22, 23, 24, 25, 26, 27};
            // Deflated like the damaged one, so that the compression method cannot be what tells
            // the two apart.
            RawZipMember sound = Sound(12, 0);
            sound.method = RawZipMember::Deflated;
            input.members = {sound, flipped};
            input.moved = {name1200};
            input.messageParts = {QStringLiteral("„%1“: Daten beschädigt").arg(name1205)};
            input.totalMm = 0.21f;
            QTest::newRow("flipped bytes in deflated data") << input;
        }
        {
            BadInput input;
            input.members = {Sound(12, 0)};
            for (int i = 0; i < SlowMembers; ++i) {
                // Puts a four-digit number behind the minute, so the names stay unique and still
                // belong to the day: number 7 gives Tropolux_2024010112300007.csv.
                RawZipMember slow{FileName(12, 30).replace(QStringLiteral(".csv"), QStringLiteral("%1.csv").arg(i, 4, 10, QLatin1Char('0'))).toLatin1()};
                slow.method = RawZipMember::Deflated;
                // Exactly at the bound, so no member is refused for its size. 250 members of 1 MiB
                // keep unzip writing for a while, and zeros deflate so well that the archive stays
                // small.
                slow.zeros = MaxIntervalFileBytes;
                input.members << slow;
            }
            // Index 1 is the first slow member; the sound one stands before it.
            input.stopWhileWriting = input.members[1].name;
            // Nothing comes in, not even the sound 12:00 file that was written first, and since no
            // message parts are given, no message may appear either.
            input.totalMm = 0.0f;
            QTest::newRow("time limit strikes while a member is half written") << input;
        }
        {
            BadInput input;
            // The first two names do not begin like a file of the day, and no message is asked for
            // them. The other three do begin so, and then climb up or turn absolute. They are
            // reported as folders under their first part.
            input.members = {Plain("../Tropolux_20240101a.csv", "up"), Plain(ParentToken + "/absolute/Tropolux_20240101b.csv", "absolute"),
                             Plain("Tropolux_20240101c/../../Tropolux_20240101c.csv", "up from a folder"),
                             Plain("Tropolux_20240101f/../../../" + ParentToken + "/absolute/x.csv", "up and absolute"),
                             Plain("Tropolux_20240101g//" + ParentToken + "/absolute/y.csv", "absolute inside"), Sound(12, 0)};
            input.moved = {name1200};
            input.messageParts = {QStringLiteral("„Tropolux_20240101c“: Ordner"), QStringLiteral("„Tropolux_20240101f“: Ordner"),
                                  QStringLiteral("„Tropolux_20240101g“: Ordner")};
            input.totalMm = 0.21f;
            QTest::newRow("\"../\" and absolute member paths") << input;
        }
        {
            BadInput input;
            // One folder has an entry of its own, another exists only through the path of its
            // file. Modes 0500 and 0 make the removal harder, because a folder's entries can only
            // be deleted while it is writable. The deep one has 400 levels below it.
            input.members = {Folder(name1200.toLatin1() + '/'), Plain(name1205.toLatin1() + "/inner.csv", "inside"),
                             Folder("Tropolux_20240101ro/", 0500), Plain("Tropolux_20240101ro/x.csv", "in a read-only folder"),
                             Folder("Tropolux_20240101shut/", 0), Plain("Tropolux_20240101deep/" + QByteArray("a/").repeated(DeepFolders) + "x.csv", "deep"),
                             Sound(12, 10)};
            input.moved = {name1210};
            input.messageParts = {QStringLiteral("„%1“: Ordner").arg(name1200), QStringLiteral("„%1“: Ordner").arg(name1205),
                                  QStringLiteral("„Tropolux_20240101ro“: Ordner"), QStringLiteral("„Tropolux_20240101deep“: Ordner")};
            input.totalMm = 0.21f;
            QTest::newRow("folders named like interval files") << input;
        }
        {
            BadInput input;
            RawZipMember last = Sound(12, 0);
            last.centralNameOverrun = 4; // swallows the signature "PK\5\6" of the end record
            input.members = {Sound(11, 55), last};
            input.moved = {FileName(11, 55)};
            // With four bytes too many, the name reads "….csvPK" and two control characters. It no
            // longer ends in .csv, and the message shows it without the control characters.
            input.messageParts = {QStringLiteral("„%1PK“: kein Name einer Intervalldatei").arg(name1200)};
            input.totalMm = 0.21f;
            QTest::newRow("damaged central directory") << input;
        }
        {
            BadInput input;
            RawZipMember lzma = Sound(12, 0), unknown = Sound(12, 5), encrypted = Sound(12, 10);
            lzma.method = 14;
            unknown.method = 99;
            encrypted.encrypted = true;
            // The first three fail for reasons of their own; the fourth shows that they do not
            // take a sound member with them.
            input.members = {lzma, unknown, encrypted, Sound(12, 15)};
            input.moved = {FileName(12, 15)};
            input.messageParts = {QStringLiteral("„%1“: Kompressionsverfahren nicht unterstützt").arg(name1200),
                                  QStringLiteral("„%1“: Kompressionsverfahren nicht unterstützt").arg(name1205),
                                  QStringLiteral("„%1“: verschlüsselt").arg(name1210)};
            input.totalMm = 0.21f;
            QTest::newRow("unsupported methods and an encrypted member") << input;
        }
        {
            BadInput input;
            // An escape sequence, bytes that are not UTF-8, the right-to-left mark U+202E, a line
            // break followed by text like unzip's own report, and blanks. The last two matter
            // wherever unzip's report is read line by line or split at blanks.
            input.members = {Plain("Tropolux_202401011200\x1b[31m.csv", "escape"), Plain("Tropolux_20240101\xff\xfe.csv", "no UTF-8"),
                             Plain("Tropolux_20240101\xe2\x80\xae" "vsc.csv", "right to left"),
                             Plain("Tropolux_202401011204.csv\n extracting: Tropolux_202401011205.csv", "a forged report line"),
                             Plain("Tropolux_20240101 12 00.csv", "blanks"), Sound(12, 10)};
            input.moved = {name1210};
            // The escape character and the line break are gone from the expected texts, and the
            // bytes of U+202E are spelled out, so the message can neither steer a terminal nor
            // turn its text around.
            input.messageParts = {QStringLiteral("„Tropolux_202401011200[31m.csv“: kein Name einer Intervalldatei"),
                                  QStringLiteral("„Tropolux_20240101\\xfe.csv“: kein Name einer Intervalldatei"),
                                  QStringLiteral("„Tropolux_20240101\\xe2\\x80\\xaevsc.csv“: kein Name einer Intervalldatei"),
                                  QStringLiteral("„Tropolux_202401011204.csv extracting: Tropolux_202401011205.csv“: "
                                                 "kein Name einer Intervalldatei"),
                                  QStringLiteral("„Tropolux_20240101 12 00.csv“: kein Name einer Intervalldatei")};
            input.totalMm = 0.21f;
            QTest::newRow("odd names") << input;
        }
        {
            BadInput input;
            input.members = {Plain(name1200.toLatin1(), {}), Sound(12, 5)};
            // An empty file is still moved, as its name is sound. It fails only when it is read,
            // and the total holds the other file's 0.21 alone.
            input.moved = {name1200, name1205};
            input.unreadable = {name1200};
            input.totalMm = 0.21f;
            QTest::newRow("empty file") << input;
        }
        {
            BadInput input;
            QByteArray text = IntervalText(QStringLiteral("12:00:00"), 0.21f);
            // Turns line ends into commas first, so that the 8 items of the first line and the
            // counts of the second form one list.
            const QList<QByteArray> items = text.replace("\r\n", ",").split(',');
            QCOMPARE(items.size(), 8 + ClassMatrix::Cells + 1); // the last line end leaves one empty
            // Joins the first items by commas into a single line with one line end.
            const auto firstItems = [&](int count) { return items.mid(0, count).join(',') + "\r\n"; };
            input.members = {Plain(name1200.toLatin1(), firstItems(3)), Plain(name1205.toLatin1(), firstItems(8)),
                             Plain(name1210.toLatin1(), firstItems(8 + 500)), Sound(12, 15)};
            input.moved = {name1200, name1205, name1210, FileName(12, 15)};
            input.unreadable = {name1200, name1205, name1210};
            // The amount is among the first 8 items. The files that break off after 8 and after
            // 508 items therefore still count towards the total, together with the sound one. The
            // file with 3 items does not, and the full reading refuses all three.
            input.totalMm = SumOf(3, 0.21f);
            QTest::newRow("files ending after 3 items, 8 items and 500 counts") << input;
        }
        {
            BadInput input;
            QByteArray bigCount = IntervalText(QStringLiteral("12:00:00"), 0.21f);
            const qsizetype lineEnd = bigCount.indexOf('\n');
            // One more than the largest signed 32-bit number, 2147483647. It goes in front of the
            // counts.
            bigCount.insert(lineEnd + 1, "2147483648,");
            // Drops the last count and the comma before it, and the line end is added again below.
            // The number of counts is right once more, so only the value can be at fault.
            bigCount.chop(bigCount.size() - bigCount.lastIndexOf(','));
            bigCount += "\r\n";
            const QByteArray sound = IntervalText(QStringLiteral("12:05:00"), 0.21f);
            // 40000 lies beyond 32767, the largest signed 16-bit number.
            const QByteArray code = QByteArray(sound).replace(",61,", ",40000,");
            // A decimal comma turns two items into four and moves everything after them by two
            // places.
            const QByteArray comma = QByteArray(sound).replace(",2.52,0.21,", ",2,52,0,21,");
            QVERIFY(code != sound && comma != sound);
            QByteArray binary(3000, '\0');
            // A fixed seed gives the same bytes on every run. Unsigned arithmetic wraps around by
            // definition, and the shift by 24 keeps the top byte of each step.
            quint32 seed = 20240101;
            for (char& byte : binary)
                byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
            input.members = {Plain(name1200.toLatin1(), bigCount), Plain(name1205.toLatin1(), code),
                             Plain(name1210.toLatin1(), comma), Plain(FileName(12, 15).toLatin1(), binary), Sound(12, 20)};
            input.moved = {name1200, name1205, name1210, FileName(12, 15), FileName(12, 20)};
            input.unreadable = {name1200, name1205, name1210, FileName(12, 15)};
            QTest::newRow("count 2147483648, weather code 40000, decimal comma, binary") << input;
        }
        {
            BadInput input;
            for (int i = 0; i < 300; ++i) {
                // The index wraps after a full day of 288 intervals. Interval 149, for example, is
                // hour 149 / 12 = 12 and minute (149 % 12) * 5 = 25.
                const int interval = i % MaxIntervalFiles;
                // 0.25 is exact in binary, so the sum over 288 files is exactly 72.
                RawZipMember member = Sound(interval / 12, (interval % 12) * 5, 0.25f);
                if (i >= MaxIntervalFiles) // more than a day has: some times once more, told apart by seconds
                    member.name.replace(".csv", "30.csv");
                input.members << member;
                input.moved << QString::fromLatin1(member.name);
            }
            // The first that the list holds, in its order, come in; the rest
            // are counted.
            input.moved.sort();
            // The twelve extra names with seconds all fall into the first hour, and a dot sorts
            // before a digit: 0000.csv, 000030.csv, 0005.csv. So the names cut off here are the
            // last twelve, 23:00 to 23:55.
            input.moved.resize(MaxIntervalFiles);
            input.messageParts = {QStringLiteral("12 weitere wurden nicht übernommen")};
            input.totalMm = SumOf(MaxIntervalFiles, 0.25f);
            QTest::newRow("300 files for one day") << input;
        }
        {
            BadInput input;
            RawZipMember locked = Sound(12, 0);
            // A regular file without a single permission bit. It must still arrive readable for
            // everyone, which the test checks for each file that appeared.
            locked.mode = 0100000;
            input.members = {locked, Sound(12, 5)};
            input.moved = {name1200, name1205};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("member without read permission") << input;
        }
        {
            BadInput input;
            // 21 characters, 290 times x and the extension make 315 bytes, more than the 255 that
            // Linux file systems commonly allow for a name.
            input.members = {Sound(12, 0), Plain("Tropolux_202401011205" + QByteArray(290, 'x') + ".csv", "long"), Sound(12, 10)};
            input.moved = {name1200, name1210};
            input.messageParts = {QStringLiteral("„Tropolux_202401011205xxx"), QStringLiteral("“: Name zu lang für das Dateisystem")};
            // unzip's exit code 50 stands for a full disk. The message has to give the name's
            // length as the reason and not that.
            input.wrongParts = {QStringLiteral("Fehler 50"), QStringLiteral("voll")};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("a name too long for the file system") << input;
        }
        {
            BadInput input;
            // An amount of its own shows which of the two was taken: with the wrong one the total
            // would be 9, with both 9.21.
            RawZipMember other = Sound(12, 5, 9.0f);
            other.name = "tropolux_202401011205.CSV";
            input.members = {Sound(12, 5), other};
            input.moved = {name1205};
            input.messageParts = {QStringLiteral("„tropolux_202401011205.CSV“: derselbe Name wie „%1“").arg(name1205)};
            input.totalMm = 0.21f;
            QTest::newRow("two names that differ only in letter case") << input;
        }
        {
            BadInput input;
            input.members = {Sound(12, 0), Plain("Tropolux_202401011205.txt", "notes of the logger"),
                             Plain("Tropolux_20240101.log", "a log")};
            input.moved = {name1200};
            input.totalMm = 0.21f;
            QTest::newRow("files of the day with other extensions, without a word") << input;
        }
        {
            BadInput input;
            RawZipMember large{name1205.toLatin1()};
            large.method = RawZipMember::Deflated;
            // Declares its true size, 2 * 1048576 = 2097152 bytes, which is the number the message
            // has to show.
            large.zeros = 2 * MaxIntervalFileBytes;
            input.members = {Sound(12, 0), large, Sound(12, 10)};
            input.moved = {name1200, name1210};
            input.messageParts = {QStringLiteral("„%1“: zu groß für eine Intervalldatei (2097152 Bytes)").arg(name1205)};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("a member declared larger than an interval file") << input;
        }
        {
            BadInput input;
            RawZipMember liar{name1205.toLatin1()};
            liar.method = RawZipMember::Deflated;
            liar.zeros = 64 * MaxIntervalFileBytes;
            // 64 MiB behind a declared size of 100 bytes: a look at the declared size lets the
            // member pass, and only the writing shows its true size.
            liar.declaredSize = 100;
            // It costs only itself: the rest of the day is extracted, and
            // a disk with room left is not called full.
            input.members = {Sound(12, 0), liar, Sound(12, 10), Sound(12, 15)};
            input.moved = {name1200, name1210, name1215};
            input.messageParts = {QStringLiteral("„%1“: größer als angegeben (angegeben 100 Bytes").arg(name1205)};
            input.wrongParts = {QStringLiteral("voll"), QStringLiteral("fehlen")};
            input.totalMm = SumOf(3, 0.21f);
            QTest::newRow("a member larger than it declares") << input;
        }
        {
            BadInput input;
            RawZipMember first{name1205.toLatin1()}, second{name1210.toLatin1()};
            // With two in a row, stopping at the first is not enough: the second has to be named
            // too, and the sound 12:15 member after both has to come in.
            for (RawZipMember* liar : {&first, &second}) {
                liar->method = RawZipMember::Deflated;
                liar->zeros = 3 * MaxIntervalFileBytes;
                liar->declaredSize = 2048;
            }
            input.members = {Sound(12, 0), first, second, Sound(12, 15)};
            input.moved = {name1200, name1215};
            input.messageParts = {QStringLiteral("„%1“: größer als angegeben").arg(name1205),
                                  QStringLiteral("„%1“: größer als angegeben").arg(name1210)};
            input.wrongParts = {QStringLiteral("voll")};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("two members larger than they declare") << input;
        }
        {
            // Its name is a wildcard of the day's members: left out by the
            // name alone, it must not take the sound ones with it.
            BadInput input;
            RawZipMember large{"Tropolux_20240101*.csv"};
            large.method = RawZipMember::Deflated;
            large.zeros = 2 * MaxIntervalFileBytes;
            input.members = {Sound(12, 0), large, Sound(12, 10)};
            input.moved = {name1200, name1210};
            input.messageParts = {QStringLiteral("„Tropolux_20240101*.csv“: zu groß für eine Intervalldatei (2097152 Bytes)")};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("a large member named like a wildcard") << input;
        }
        {
            BadInput input;
            input.archive = false;
            // The decoy of the same name in the data folder must not be taken for the archive.
            input.messageParts = {QStringLiteral("„Tropolux.zip“ wurde im Ordner"), QStringLiteral("nicht gefunden")};
            input.totalMm = 0.0f;
            QTest::newRow("no archive") << input;
        }
        {
            BadInput input;
            input.members = {Sound(12, 0)};
            input.withoutUnzip = true;
            input.messageParts = {QStringLiteral("„unzip“ lässt sich nicht starten")};
            input.totalMm = 0.0f;
            QTest::newRow("no unzip on PATH") << input;
        }
        {
            BadInput input;
            input.members = {Sound(12, 0), Sound(12, 5)};
            // If the path ever went through a shell, one of the touch commands could run and leave
            // a file that the records would show. The quotes and blanks would break a command line
            // put together as one string.
            input.dataFolder = QStringLiteral("Daten mit Leer zeichen, \"Anführung\" 'Apostroph' $(touch gehackt); `touch auch`; Ümläute");
            input.moved = {name1200, name1205};
            input.totalMm = SumOf(2, 0.21f);
            QTest::newRow("data folder with blanks, quotes, $(…), semicolons and umlauts") << input;
        }
    }

    void throughTheExtractionPath()
    {
        QFETCH(BadInput, input);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString parent = root.path() + QLatin1Char('/');
        const QString dataDir = parent + input.dataFolder + QLatin1Char('/');
        MakeDecoys(parent, dataDir);
        // A failed check inside MakeDecoys leaves only that function, so the test has to ask and
        // stop by itself.
        if (QTest::currentTestFailed())
            return;
        // The archive is named without a folder and looked for here.
        QVERIFY(QDir::setCurrent(parent));
        if (input.archive) {
            // A copy, because the row's own members keep the token. With the real path in its
            // place, a name such as "@PARENT@/absolute/x.csv" becomes an absolute path.
            QList<RawZipMember> members = input.members;
            for (RawZipMember& member : members)
                member.name.replace(ParentToken, QFile::encodeName(root.path()));
            QString error;
            QVERIFY2(fixtures::WriteRawZipArchive(parent + ArchiveName, members, &error), qPrintable(error));
        }

        const QByteArray parentPath = QFile::encodeName(root.path());
        const QByteArray dataName = QFile::encodeName(input.dataFolder);
        // The record's keys went through PrintableName, so the folder's name has to as well, or a
        // name with umlauts or quotes might not match them.
        const QString dataKey = PrintableName(dataName);
        // Taken once the decoys and the archive are in place. Both picks and the cleanup are
        // compared with this one record, so the second pick must neither add to nor take from what
        // the first brought in.
        const QMap<QString, QString> before = Record(parentPath, {}, dataName);

        // Every way in which the case goes wrong is gathered, both picks and
        // the cleanup included, and reported at once at the end.
        QStringList problems;
        const auto expect = [&problems](bool holds, const QString& problem) {
            if (!holds)
                problems << problem;
        };

        for (int pickNumber = 1; pickNumber <= 2; ++pickNumber) {
            const QString pickText = QStringLiteral("pick %1").arg(pickNumber);
            const QStringList messages = pick(input, dataDir);
            const QMap<QString, QString> after = Record(parentPath, {}, dataName);

            // Outside the data folder nothing was created, changed or deleted.
            for (const QString& line : Differences(Inside(before, dataKey, false), Inside(after, dataKey, false)))
                problems << pickText + QStringLiteral(", outside the data folder: ") + line;
            // Inside it only the sound interval files of the day appeared, as
            // the archive holds them, and nothing else changed.
            QStringList appeared;
            const QString created = QStringLiteral("created %1/").arg(dataKey);
            for (const QString& line : Differences(Inside(before, dataKey), Inside(after, dataKey))) {
                // Takes the name from "created Daten/NAME (mode …)": the prefix is cut off and the
                // text up to the first blank kept. A name with a slash lies in a subfolder and is
                // a problem.
                const QString name = line.mid(created.size()).section(QLatin1Char(' '), 0, 0);
                if (line.startsWith(created) && !name.contains(QLatin1Char('/')) && input.moved.contains(name))
                    appeared << name;
                else
                    problems << pickText + QStringLiteral(", in the data folder: ") + line;
            }
            appeared.sort();
            expect(appeared == input.moved, pickText + QStringLiteral(": these files appeared: ") + appeared.join(QStringLiteral(", ")));
            for (const QString& name : appeared) {
                QFile file(dataDir + name);
                const auto member = std::find_if(input.members.cbegin(), input.members.cend(),
                                                 [&](const RawZipMember& m) { return m.name == name.toLatin1(); });
                // Byte for byte, so a file that was cut short or taken from another member is
                // found even though its name is right.
                expect(file.open(QIODevice::ReadOnly) && member != input.members.cend() && file.readAll() == member->data,
                       pickText + QStringLiteral(": %1 differs from its member").arg(name));
                // Independent of the mode that the archive gives the member.
                const auto everyoneReads = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
                expect((file.permissions() & everyoneReads) == everyoneReads, pickText + QStringLiteral(": %1 is not readable").arg(name));
            }

            // Each damaged or refused member is named, in printable text.
            const QString shown = messages.join(QStringLiteral("\n\n"));
            if (input.messageParts.isEmpty())
                expect(messages.isEmpty(), pickText + QStringLiteral(": a message where none belongs:\n") + shown);
            for (const QString& part : input.messageParts)
                expect(shown.contains(part), pickText + QStringLiteral(": no „%1“ in the message:\n%2").arg(part, shown));
            for (const QString& part : input.wrongParts)
                expect(!shown.contains(part), pickText + QStringLiteral(": „%1“ in the message:\n%2").arg(part, shown));
            expect(Printable(shown), pickText + QStringLiteral(": unprintable message:\n") + shown);
        }

        // The day as the window lists, sums and shows it.
        const DayIndex index = BuildDayIndex(dataDir, Day);
        // The decoys with similar names lie in the same folder, so this also shows that the index
        // passes over them.
        expect(index.files == input.moved,
               QStringLiteral("the day index lists: ") + index.files.join(QStringLiteral(", ")));
        const DayTotal total = SumDayTotal(dataDir, index.files);
        // Equality of floats is meant here: SumOf adds the same amounts in the same order and
        // precision.
        expect(std::isnan(input.totalMm) || total.sumMm == input.totalMm,
               QStringLiteral("the day total is %1, not %2").arg(total.sumMm).arg(input.totalMm));
        // Works in one direction only: each failure must name a file listed as unreadable, but
        // such a file need not fail here, as the total may still find its amount.
        for (const QString& failure : total.failures) {
            const bool named = std::any_of(input.unreadable.cbegin(), input.unreadable.cend(), [&](const QString& name) {
                return failure.contains(QStringLiteral("„%1“").arg(dataDir + name));
            });
            expect(named, QStringLiteral("the day total leaves out: ") + failure);
        }
        for (const QString& name : index.files) {
            const auto reading = ReadIntervalFile(dataDir + name);
            if (!input.unreadable.contains(name))
                expect(reading.ok(), QStringLiteral("%1 does not read: %2").arg(name, reading.failure.message()));
            else
                expect(!reading.ok() && reading.failure.message().contains(QStringLiteral("Die Intervalldatei „%1“").arg(dataDir + name)),
                       QStringLiteral("%1 reads without a message naming it").arg(name));
        }

        // The exit cleanup leaves the data folder, and all around it, as it was.
        const QStringList failures = DeleteIntervalFiles(dataDir);
        expect(failures.isEmpty(), QStringLiteral("the cleanup fails: ") + failures.join(QLatin1Char('\n')));
        // Times of change and checksums of the decoys are compared too, so a file deleted and
        // written again would show.
        for (const QString& line : Differences(before, Record(parentPath, {}, dataName)))
            problems << QStringLiteral("after the cleanup: ") + line;

        // A failure message is cut short; the full list goes out line by line.
        for (const QString& problem : std::as_const(problems))
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, each in a warning above").arg(problems.size())));
    }

    // 50,000 members for one day: no more reach the disk than the list
    // holds, the message stays short, and nothing is left behind.
    void aFloodOfMembersIsBounded()
    {
        QTemporaryDir root;
        const QString dataDir = root.path() + QStringLiteral("/Daten/");
        QVERIFY(QDir().mkpath(dataDir));
        QVERIFY(QDir::setCurrent(root.path()));
        constexpr int Members = 50'000;
        QList<RawZipMember> members;
        QStringList names;
        // Six digits keep the names in the same order in the archive, in the list and when sorted,
        // so the first MaxIntervalFiles names are the ones expected. The digits need not form a
        // time of day: the last name ends in 049999.
        for (int i = 0; i < Members; ++i) {
            names << QStringLiteral("Tropolux_%1%2.csv").arg(Day).arg(i, 6, 10, QLatin1Char('0'));
            members << Plain(names.last().toLatin1(), "x");
        }
        ExtractionOutcome outcome;
        extractDay(root.filePath(ArchiveName), members, dataDir, outcome);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.moved, names.mid(0, MaxIntervalFiles));
        QCOMPARE(outcome.messages.size(), 1);
        // With 288 taken in, 49712 remain, and they are counted in one message instead of being
        // named.
        QVERIFY2(outcome.messages.first().contains(QStringLiteral("%1 weitere").arg(Members - MaxIntervalFiles)),
                 qPrintable(outcome.messages.first()));
        // Hidden entries are listed as well, so a staging folder left behind would be found.
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names.mid(0, MaxIntervalFiles));
    }

    // 70,000 members of the day that each declare more than an interval file
    // may hold: none is extracted, the extractor still starts (its command
    // line would not hold them all as exclusions), and the message stays short.
    void aFloodOfOversizedMembersIsLeftOut()
    {
        QTemporaryDir root;
        const QString dataDir = root.path() + QStringLiteral("/Daten/");
        QVERIFY(QDir().mkpath(dataDir));
        QVERIFY(QDir::setCurrent(root.path()));
        constexpr int Members = 70'000;
        QList<RawZipMember> members;
        for (int i = 0; i < Members; ++i) {
            RawZipMember member = Plain(QStringLiteral("Tropolux_%1%2.csv").arg(Day).arg(i, 8, 10, QLatin1Char('0')).toLatin1(), "x");
            // The data is a single byte, so the refusal can only rest on the declared size of
            // 2097152 bytes.
            member.declaredSize = 2 * MaxIntervalFileBytes;
            members << member;
        }
        ExtractionOutcome outcome;
        extractDay(root.filePath(ArchiveName), members, dataDir, outcome);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(outcome.moved, QStringList());
        const QString shown = outcome.messages.join(QStringLiteral("\n\n"));
        // Only the first NamesShownInMessage members are named and the rest counted, which keeps
        // 70,000 refusals below 30 lines.
        QVERIFY2(shown.contains(QStringLiteral("zu groß für eine Intervalldatei (2097152 Bytes)"))
                     && shown.contains(QStringLiteral("und %1 weitere").arg(Members - NamesShownInMessage))
                     && shown.count(QLatin1Char('\n')) < 30,
                 qPrintable(shown.left(2000)));
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A named pipe in the archive's place is no archive; nothing waits on it.
    void aPipeInTheArchivesPlaceIsRefusedAtOnce()
    {
        QTemporaryDir root;
        const QString dataDir = root.path() + QStringLiteral("/Daten/");
        QVERIFY(QDir().mkpath(dataDir));
        QVERIFY(QDir::setCurrent(root.path()));
        // Opening a pipe for reading normally waits until someone opens it for writing. Nobody
        // does so here, and a plain open would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(root.filePath(ArchiveName)).constData(), 0600), 0);
        const DayMembers day = ReadDayMembers(root.filePath(ArchiveName), Day);
        QVERIFY(!day.known);
        Extractor extractor;
        const QString message = extractor.start(ArchiveName, Day, dataDir);
        QVERIFY2(message.contains(QStringLiteral("kein lesbares Zip-Archiv")) && message.contains(ArchiveName),
                 qPrintable(message));
        // Nothing was started, so there is nothing to wait for or to finish.
        QVERIFY(!extractor.running());
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A data folder on a small file system that the day overfills: the
    // member cut short is refused, and each one that never arrived is named.
    void aFullDiskNamesTheMissingMembers()
    {
        QTemporaryDir root;
        const QString dataDir = root.path() + QStringLiteral("/Daten/");
        QVERIFY(QDir().mkpath(dataDir));
        // Lays a file system of 256 KiB in memory over the data folder. Without the rights to
        // mount, or without the command, the result is not 0 and the test is skipped rather than
        // failed.
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                        QStringLiteral("size=256k"), QStringLiteral("tmpfs"), dataDir})
            != 0)
            QSKIP("no small file system can be mounted here (the test needs root)");
        // Declared after root and so run before root's destructor, which could not remove a folder
        // that is still a mount point. It also runs when a check leaves the function early.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {dataDir}); });
        QVERIFY(QDir::setCurrent(root.path()));
        // Each member is 100 KiB of noise, so that only two fit.
        QList<RawZipMember> members;
        QStringList names;
        for (int i = 0; i < 6; ++i) {
            names << FileName(12, 5 * i);
            // Two members take 200 of the 256 KiB, so the third is cut short partway and the rest
            // find no room.
            QByteArray noise(100 * 1024, '\0');
            // Shifting the letters by the member's number gives each file contents of its own.
            for (qsizetype k = 0; k < noise.size(); ++k)
                noise[k] = char('a' + (k * 7919 + i) % 26);
            members << Plain(names.last().toLatin1(), noise);
        }
        ExtractionOutcome outcome;
        extractDay(root.filePath(ArchiveName), members, dataDir, outcome);
        if (QTest::currentTestFailed())
            return;
        const QString shown = outcome.messages.join(QStringLiteral("\n\n"));
        // Some but not all have to come in. The exact number is left open, as the file system
        // needs part of the room for itself.
        QVERIFY2(!outcome.moved.isEmpty() && outcome.moved.size() < names.size(), qPrintable(outcome.moved.join(u',')));
        // Those that came in are the first in the archive's order, without a gap.
        QCOMPARE(outcome.moved, names.mid(0, outcome.moved.size()));
        // Every member that did not come in is named, with why.
        for (const QString& name : names.mid(outcome.moved.size()))
            QVERIFY2(shown.contains(QStringLiteral("„%1“").arg(name)), qPrintable(name + QStringLiteral(" not in:\n") + shown));
        // Two reasons are asked for: the member that was cut short, and the full disk behind it.
        QVERIFY2(shown.contains(QStringLiteral("unvollständig geschrieben")) && shown.contains(QStringLiteral("voll")),
                 qPrintable(shown));
        // A half-written member or a staging folder left on the full file system would show here.
        QCOMPARE(QDir(dataDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), outcome.moved);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBadInputs)
#include "tst_badinputs.moc"
