// The calendar marks the days that the extractor can extract: our reader of
// the central directory must see the members that Info-ZIP unzip sees. Each
// archive here is written by a real zip writer (Info-ZIP zip, Python's
// zipfile, bsdtar, 7-Zip, jar) or damaged the way real archives are, or
// comes from the test archives other projects ship in Debian; for each,
// unzip's own listing is set against the reader's names and days.

#include "archive/ArchiveDays.h"
#include "archive/ZipDirectory.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

using namespace tropolux;

namespace {

// The script that writes archives with Python's zipfile.
const QString WriteZipScript = QStringLiteral(TROPOLUX_TEST_SOURCE_DIR "/write_zip.py");

// Where a difference between the reader's names and unzip's is right.
enum class Difference {
    None,
    // The directory holds a NUL byte in a name: unzip ends the name there,
    // the reader hands out the bytes as held, and neither takes it for a day.
    NameCutAtNul,
    // unzip turns names of members made on MS-DOS from code page 437 into
    // Latin-1; the reader keeps the bytes, assuming no encoding.
    CodePage437Names,
};

struct UnzipView {
    int listExitCode = -1;    // of unzip -Z1
    int extractExitCode = -1; // of unzip -l, which finds the end record as extraction does
    QByteArrayList names;     // unzip -Z1's, sorted
    QString report;           // what unzip said on standard error
};

struct ReaderView {
    ZipFault fault = ZipFault::CannotOpen;
    QByteArrayList names; // sorted
    QList<QDate> days;
};

QProcessEnvironment UnzipEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale makes unzip print UTF-8 names as the bytes they are;
    // in the extractor's C locale it would write escapes instead, which
    // change no day (they stand for letters outside ASCII only).
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("UNZIP"));
    environment.remove(QStringLiteral("UNZIPOPT"));
    return environment;
}

int RunUnzip(const QStringList& arguments, QByteArray* out, QByteArray* err)
{
    QProcess unzip;
    unzip.setProcessEnvironment(UnzipEnvironment());
    unzip.setStandardInputFile(QProcess::nullDevice());
    unzip.start(QStringLiteral("unzip"), arguments);
    if (!unzip.waitForFinished(120'000) || unzip.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = unzip.readAllStandardOutput();
    if (err)
        *err = unzip.readAllStandardError();
    return unzip.exitCode();
}

UnzipView ViewOfUnzip(const QString& archive)
{
    UnzipView view;
    QByteArray out;
    QByteArray err;
    view.listExitCode = RunUnzip({QStringLiteral("-Z1"), archive}, &out, &err);
    view.report = QString::fromLocal8Bit(err);
    // An archive without members is a line of text, not a name.
    if (!err.contains("zipfile is empty")) {
        view.names = out.split('\n');
        if (!view.names.isEmpty() && view.names.last().isEmpty())
            view.names.removeLast();
    }
    std::sort(view.names.begin(), view.names.end());
    view.extractExitCode = RunUnzip({QStringLiteral("-l"), archive}, nullptr, nullptr);
    return view;
}

// unzip's exit codes for "fine" and "fine, with a warning".
bool Lists(int exitCode)
{
    return exitCode == 0 || exitCode == 1;
}

ReaderView ViewOfReader(const QString& archive)
{
    ReaderView view;
    view.fault = ForEachZipMember(archive, [&](const ZipMember& member) {
        view.names << QByteArray(member.name.data(), qsizetype(member.name.size()));
    });
    std::sort(view.names.begin(), view.names.end());
    view.days = ArchiveDays(archive).days;
    return view;
}

QList<QDate> DaysOf(const QByteArrayList& names)
{
    std::set<QDate> days;
    for (const QByteArray& name : names) {
        if (const std::optional<QDate> day = DayOfMemberName(std::string_view(name.constData(), name.size())))
            days.insert(*day);
    }
    return QList<QDate>(days.begin(), days.end());
}

QByteArrayList Transformed(QByteArrayList names, Difference difference)
{
    for (QByteArray& name : names) {
        if (difference == Difference::NameCutAtNul && name.contains('\0'))
            name.truncate(name.indexOf('\0'));
        if (difference == Difference::CodePage437Names) {
            for (char& c : name) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    c = '?';
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

QString Printable(const QByteArrayList& names)
{
    QStringList shown;
    for (const QByteArray& name : names.mid(0, 8))
        shown << QString::fromLatin1(name.toPercentEncoding("/._-"));
    if (names.size() > 8)
        shown << QStringLiteral("… (%1 in all)").arg(names.size());
    return shown.join(QStringLiteral(", "));
}

// The reader against unzip for one archive: wherever unzip can read the
// archive for extraction, the same names, no fault and the days of those
// names; wherever it reports the archive damaged, a fault, and the days of
// the names it still met before the damage, which it extracts.
void CompareWithUnzip(const QString& archive, Difference difference)
{
    const UnzipView unzip = ViewOfUnzip(archive);
    QVERIFY2(unzip.listExitCode >= 0 && unzip.extractExitCode >= 0, "unzip did not run to its end");
    const ReaderView reader = ViewOfReader(archive);
    const QString context = QStringLiteral("unzip -Z1 exit %1, unzip -l exit %2; unzip: %3; reader: fault %4, %5\n%6")
                                .arg(unzip.listExitCode)
                                .arg(unzip.extractExitCode)
                                .arg(Printable(unzip.names))
                                .arg(int(reader.fault))
                                .arg(Printable(reader.names), unzip.report.left(600));
    if (!Lists(unzip.extractExitCode)) {
        QVERIFY2(reader.fault != ZipFault::None, qPrintable(QStringLiteral("unzip refuses, the reader does not: ") + context));
        // Where it finds no directory, no member is met and no day marked.
        if (reader.names.isEmpty()) {
            QVERIFY2(reader.days.isEmpty(), qPrintable(context));
            return;
        }
        QVERIFY2(reader.names == unzip.names, qPrintable(context));
        QVERIFY2(reader.days == DaysOf(unzip.names), qPrintable(context));
        return;
    }
    QVERIFY2(Lists(unzip.listExitCode), qPrintable(context));
    QVERIFY2(reader.fault == ZipFault::None, qPrintable(QStringLiteral("unzip lists, the reader does not: ") + context));
    if (difference == Difference::None)
        QVERIFY2(reader.names == unzip.names, qPrintable(context));
    else
        QVERIFY2(reader.names != unzip.names && Transformed(reader.names, difference) == Transformed(unzip.names, difference),
                 qPrintable(QStringLiteral("not the difference declared: ") + context));
    QCOMPARE(reader.days, DaysOf(unzip.names));
}

QString FindProgram(const QStringList& names)
{
    for (const QString& name : names) {
        if (const QString path = QStandardPaths::findExecutable(name); !path.isEmpty())
            return path;
    }
    return {};
}

// The member files that the writers working on a folder put in the archive:
// a few days of intervals and a file that is no interval file.
const QStringList MemberFiles = {
    QStringLiteral("Tropolux_200906301200.csv"), QStringLiteral("Tropolux_200907030000.csv"),
    QStringLiteral("Tropolux_200907030005.csv"), QStringLiteral("Tropolux_200907031235.csv"),
    QStringLiteral("TROPOLUX_200907040000.CSV"), QStringLiteral("Tropolux_200907052355.csv"),
    QStringLiteral("Notizen.txt"),
};

// Test archives other projects ship in Debian, by the package that holds them.
struct Corpus {
    QString package;
    QString folderPattern; // a folder, with "*" for the version
    QStringList files;     // name filters; recursive
};

const QList<Corpus> Corpora = {
    {QStringLiteral("golang-1.19-src"), QStringLiteral("/usr/share/go-*/src/archive/zip/testdata"),
     {QStringLiteral("*")}},
    {QStringLiteral("libpython3.11-testsuite"), QStringLiteral("/usr/lib/python3*/test"),
     {QStringLiteral("*.zip"), QStringLiteral("*.whl"), QStringLiteral("*.egg"), QStringLiteral("*.jar"),
      QStringLiteral("exe_with_*")}},
};

// Archives of the corpora whose names rightly differ from unzip's.
const QHash<QString, Difference> CorpusDifferences = {
    {QStringLiteral("zip_cp437_header.zip"), Difference::CodePage437Names},
};

QStringList CorpusFiles(const Corpus& corpus)
{
    // The pattern's one "*" stands for the package's version.
    const QStringList parts = corpus.folderPattern.split(QLatin1Char('/'));
    qsizetype wild = 0;
    while (wild < parts.size() && !parts[wild].contains(QLatin1Char('*')))
        ++wild;
    const QDir base(parts.mid(0, wild).join(QLatin1Char('/')));
    const QString rest = parts.mid(wild + 1).join(QLatin1Char('/'));
    for (const QString& version : base.entryList({parts.value(wild)}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QStringList files;
        QDirIterator found(QDir(base.filePath(version)).filePath(rest), corpus.files, QDir::Files,
                           QDirIterator::Subdirectories);
        while (found.hasNext())
            files << found.next();
        if (!files.isEmpty()) {
            files.sort();
            return files; // one version of the package is enough
        }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Difference)

class TestReaderFollowsUnzip : public QObject {
    Q_OBJECT

private:
    QTemporaryDir scratch_;
    QString membersFolder_;
    int archives_ = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(scratch_.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("Info-ZIP unzip is not installed (Debian package unzip): nothing to compare with");
        membersFolder_ = scratch_.filePath(QStringLiteral("members"));
        QVERIFY(QDir().mkpath(membersFolder_));
        for (const QString& name : MemberFiles) {
            QFile file(QDir(membersFolder_).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toLatin1() + "\n");
        }
    }

    void writersAgreeWithUnzip_data()
    {
        QTest::addColumn<QStringList>("programs"); // the writer, under any of these names
        QTest::addColumn<QString>("command");      // run by sh in the member folder, into "$OUT"
        QTest::addColumn<bool>("unzipLists");      // whether unzip reads the archive for extraction
        QTest::addColumn<Difference>("difference");

        const auto row = [](const char* name, const QStringList& programs, const QString& command,
                            bool lists = true, Difference difference = Difference::None) {
            QTest::newRow(name) << programs << command << lists << difference;
        };
        const QStringList zip{QStringLiteral("zip")};
        const QStringList python{QStringLiteral("python3")};
        const QStringList bsdtar{QStringLiteral("bsdtar")};
        const auto py = [](const char* kind, int members = 0) {
            return QStringLiteral("python3 \"$WRITE_ZIP\" %1 \"$OUT\"%2")
                .arg(QLatin1String(kind), members > 0 ? QStringLiteral(" %1").arg(members) : QString());
        };

        row("Info-ZIP zip", zip, QStringLiteral("zip -q -X \"$OUT\" *"));
        row("Info-ZIP zip -fz (ZIP64 records)", zip, QStringLiteral("zip -q -X -fz \"$OUT\" *"));
        row("Info-ZIP zip, stub before it, offsets moved by zip -A", zip,
            QStringLiteral("zip -q -X ../plain.zip * && { printf '#!/bin/sh\\nexit 0\\n'; cat ../plain.zip; } > \"$OUT\""
                           " && zip -q -A \"$OUT\""));
        row("Python zipfile, stored", python, py("stored"));
        row("Python zipfile, deflated", python, py("deflated"));
        row("Python zipfile, ZIP64 for every member", python, py("zip64"));
        row("Python zipfile, comment of almost 64 KiB", python, py("comment"));
        row("Python zipfile, member appended", python, py("appended"));
        row("Python zipfile, 65,535 members (count 0xFFFF, no ZIP64)", python, py("stored", 65'535));
        row("70,000 members, count cut to 16 bits, no ZIP64", python, py("count-cut", 70'000));
        row("trailer appended", python, py("trailer"));
        row("zero padding appended", python, py("zero-padded"));
        row("comment longer than its length field", python, py("comment-length-off"));
        row("stub prepended, offsets not moved", python, py("stub"));
        row("end record beyond unzip's search when extracting", python, py("far-trailer"), false);
        row("count one short of the directory", python, py("wrong-count"), false);
        row("NUL byte in a name", python, py("nul-in-name"), true, Difference::NameCutAtNul);
        row("bsdtar --format zip to a file", bsdtar, QStringLiteral("bsdtar --format zip -cf \"$OUT\" *"));
        row("bsdtar --format zip to a pipe", bsdtar, QStringLiteral("bsdtar --format zip -cf - * | cat > \"$OUT\""));
        row("7-Zip", {QStringLiteral("7zz"), QStringLiteral("7z"), QStringLiteral("7za")},
            QStringLiteral("\"$PROGRAM\" a -tzip -bd -bso0 -bsp0 \"$OUT\" *"));
        row("fastjar", {QStringLiteral("fastjar")}, QStringLiteral("fastjar -cMf \"$OUT\" *"));
        row("jar of the JDK", {QStringLiteral("jar")},
            QStringLiteral("\"$PROGRAM\" cfM \"$OUT\" *"));
    }

    void writersAgreeWithUnzip()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, command);
        QFETCH(bool, unzipLists);
        QFETCH(Difference, difference);
        const QString program = FindProgram(programs);
        if (program.isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed; tools/setup-debian installs it").arg(programs.join(QStringLiteral(" or ")))));
        if (programs.first() == QLatin1String("jar") && QFileInfo(program).canonicalFilePath().contains(QLatin1String("fastjar")))
            QSKIP("jar is fastjar here, which has its own row; the JDK's jar is not installed");

        const QString archive = scratch_.filePath(QStringLiteral("archive%1.zip").arg(++archives_));
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("OUT"), archive);
        environment.insert(QStringLiteral("PROGRAM"), program);
        environment.insert(QStringLiteral("WRITE_ZIP"), WriteZipScript);
        writer.setProcessEnvironment(environment);
        writer.setWorkingDirectory(membersFolder_);
        writer.setStandardInputFile(QProcess::nullDevice());
        writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        QVERIFY(writer.waitForFinished(120'000));
        const QByteArray written = writer.readAllStandardOutput();
        QVERIFY2(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0,
                 qPrintable(QString::fromLocal8Bit(writer.readAllStandardError())));

        // The writer's own list: Python's script prints it, the others
        // took the member folder's files.
        QByteArrayList expected;
        if (command.contains(QLatin1String("WRITE_ZIP"))) {
            expected = written.split('\n');
            expected.removeAll(QByteArray());
        } else {
            for (const QString& name : MemberFiles)
                expected << name.toLatin1();
        }
        std::sort(expected.begin(), expected.end());

        const UnzipView unzip = ViewOfUnzip(archive);
        QCOMPARE(Lists(unzip.extractExitCode), unzipLists);
        if (unzipLists && difference == Difference::None)
            QCOMPARE(unzip.names, expected);
        CompareWithUnzip(archive, difference);

        // Each member holds its name and a line end: the sizes the directory
        // declares, from the ZIP64 extra field where a writer put them there.
        if (unzipLists && difference == Difference::None) {
            QStringList wrongSizes;
            ForEachZipMember(archive, [&](const ZipMember& member) {
                if (member.size != member.name.size() + 1)
                    wrongSizes << QStringLiteral("%1: %2").arg(QString::fromLatin1(member.name.data(), qsizetype(member.name.size()))).arg(member.size);
            });
            QVERIFY2(wrongSizes.isEmpty(), qPrintable(wrongSizes.mid(0, 5).join(QStringLiteral(", "))));
        }
    }

    void debianTestArchivesAgreeWithUnzip_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<QString>("package");
        for (const Corpus& corpus : Corpora) {
            const QStringList files = CorpusFiles(corpus);
            if (files.isEmpty())
                QTest::newRow(qPrintable(corpus.package)) << QString() << corpus.package;
            // Rows named by package and the last two parts of the path:
            // several test folders hold a "ziptestdata.zip".
            for (const QString& file : files)
                QTest::newRow(qPrintable(corpus.package + QLatin1Char(':') + file.section(QLatin1Char('/'), -2)))
                    << file << corpus.package;
        }
    }

    void debianTestArchivesAgreeWithUnzip()
    {
        QFETCH(QString, archive);
        QFETCH(QString, package);
        if (archive.isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed; tools/setup-debian installs it").arg(package)));
        CompareWithUnzip(archive, CorpusDifferences.value(QFileInfo(archive).fileName(), Difference::None));
    }
};

QTEST_GUILESS_MAIN(TestReaderFollowsUnzip)
#include "tst_readerfollowsunzip.moc"
