// The CSV table of a day and the export of a day as the window makes it:
// worked examples written out by hand, under a "." and a "," locale.

#include "data/DayExport.h"
#include "data/DayTableCsv.h"
#include "data/NetcdfDays.h"
#include "data/Printable.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tropolux;

namespace {

DayInterval Interval(const QString& name, int startMinute, float intensity, float amount, std::int16_t code1,
                     const QString& code2, const QString& code3, std::int32_t particles)
{
    DayInterval interval;
    interval.fileName = name.toUtf8();
    interval.startMinute = startMinute;
    IntervalReading reading;
    reading.record.intensity = intensity;
    reading.record.amount = amount;
    reading.record.weatherCode1 = code1;
    reading.record.weatherCode2 = code2;
    reading.record.weatherCode3 = code3;
    reading.record.particleCount = particles;
    interval.reading = reading;
    return interval;
}

DayInterval Unreadable(const QString& name, int startMinute)
{
    DayInterval interval;
    interval.fileName = name.toUtf8();
    interval.startMinute = startMinute;
    interval.failure = ReadFailure{name, 9, QStringLiteral("(„x“) ist keine Zahl"), ReadFailure::Kind::BadItem};
    return interval;
}

std::vector<DayInterval> WorkedDay()
{
    return {
        Interval(QStringLiteral("Tropolux_20090703063500.csv"), 6 * 60 + 35, 2.34f, 0.195f, 61,
                 QStringLiteral("'RA'"), QStringLiteral("'R'"), 1234),
        Unreadable(QStringLiteral("Tropolux_20090703064000.csv"), 6 * 60 + 40),
        Interval(QStringLiteral("Tropolux_20090703235500.csv"), 23 * 60 + 55, 0.0f, 12.5f, 0,
                 QStringLiteral("'R;A'"), QStringLiteral("''"), 0),
    };
}

// A sound interval file of `date` at hh:mm, as the logger writes it.
QByteArray SoundFile(QDate date, int hour, int minute)
{
    IntervalRecord record;
    record.date = date.toString(QStringLiteral("dd.MM.yyyy"));
    record.time = QStringLiteral("%1:%2:00").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    record.intensity = 1.5f;
    record.amount = 0.125f;
    record.weatherCode1 = 61;
    record.weatherCode2 = fixtures::EncloseWeatherCode(QStringLiteral("RA"));
    record.weatherCode3 = fixtures::EncloseWeatherCode(QStringLiteral("R"));
    record.particleCount = 42;
    ClassMatrix counts;
    counts.set(3, 4, 17);
    return fixtures::IntervalFileContents(record, counts);
}

// The same file with item 9 no number: the export names it and leaves it out.
QByteArray DamagedFile(QDate date, int hour, int minute)
{
    QByteArray file = SoundFile(date, hour, minute);
    const qsizetype count = file.indexOf(",0,", file.indexOf('\n'));
    return file.replace(count, 3, ",abc,");
}

fixtures::RawZipMember Member(const QByteArray& name, const QByteArray& contents)
{
    return fixtures::RawZipMember(name, contents);
}

// `days` whole days of sound members from 1 July 2009 on.
QList<fixtures::RawZipMember> SoundDays(int days)
{
    QList<fixtures::RawZipMember> members;
    for (int d = 0; d < days; ++d) {
        const QDate date = QDate(2009, 7, 1).addDays(d);
        for (int slot = 0; slot < 288; ++slot)
            members << Member(fixtures::IntervalFileName(date, slot / 12, slot % 12 * 5).toUtf8(),
                              SoundFile(date, slot / 12, slot % 12 * 5));
    }
    return members;
}

QString WriteArchive(const QTemporaryDir& folder, const QString& name, const QList<fixtures::RawZipMember>& members)
{
    const QString path = folder.filePath(name);
    QString error;
    if (!fixtures::WriteRawZipArchive(path, members, &error))
        qFatal("%s: %s", qPrintable(path), qPrintable(error));
    return path;
}

// Everything in a folder, hidden files too.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t TypeAt(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Makes a node of `kind` at `path`; false when this process may not.
bool MakeNode(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == QLatin1String("folder"))
        return ::mkdir(name.constData(), 0755) == 0;
    if (kind == QLatin1String("link to a file"))
        return QFile(path + QStringLiteral(".ziel")).open(QIODevice::WriteOnly) && ::symlink((name + ".ziel").constData(), name.constData()) == 0;
    if (kind == QLatin1String("dangling link"))
        return ::symlink("nirgends.csv", name.constData()) == 0;
    if (kind == QLatin1String("device"))
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == QLatin1String("socket")) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    return false;
}

// A limit on the size of the files this process writes, lifted again when
// it goes: the write that crosses it fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_ {};
    void (*signal_)(int) = nullptr;
};

} // namespace

class TestDayTable : public QObject {
    Q_OBJECT

private slots:
    void withoutEnclosing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("code");
        QTest::newRow("single quotes") << "'RA'" << "RA";
        QTest::newRow("empty pair") << "''" << "";
        QTest::newRow("one quote alone") << "'" << "'";
        QTest::newRow("unlike ends") << "'RA\"" << "'RA\"";
        QTest::newRow("bare code") << "RA" << "RA";
        QTest::newRow("letters at both ends") << "ARA" << "ARA";
        QTest::newRow("a list separator inside") << "'R;A'" << "R;A";
        QTest::newRow("umlaut inside") << "#Gewitter über#" << "Gewitter über";
    }
    void withoutEnclosing()
    {
        QFETCH(QString, item);
        QFETCH(QString, code);
        QCOMPARE(WeatherCodeWithoutEnclosing(item), code);
    }

    void table_data()
    {
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("decimal comma, semicolons")
            << QChar(u',')
            << QByteArray("\xEF\xBB\xBF"
                          "Datum;Anfang (MEZ);Intensit\xC3\xA4t (mm/h);Menge (mm);Wettercode 1;Wettercode 2;"
                          "Wettercode 3;Partikelzahl\r\n"
                          "03.07.2009;06:35;2,34;0,195;61;RA;R;1234\r\n"
                          "03.07.2009;23:55;0;12,5;0;\"R;A\";;0\r\n");
        QTest::newRow("decimal point, commas")
            << QChar(u'.')
            << QByteArray("\xEF\xBB\xBF"
                          "Datum,Anfang (MEZ),Intensit\xC3\xA4t (mm/h),Menge (mm),Wettercode 1,Wettercode 2,"
                          "Wettercode 3,Partikelzahl\r\n"
                          "03.07.2009,06:35,2.34,0.195,61,RA,R,1234\r\n"
                          "03.07.2009,23:55,0,12.5,0,R;A,,0\r\n");
    }
    // The unreadable interval has no line; the table names it elsewhere.
    void table()
    {
        QFETCH(QChar, decimal);
        QFETCH(QByteArray, expected);
        const QChar list = decimal == u',' ? u';' : u',';
        QCOMPARE(DayTableCsvHeader(list) + DayTableCsvRows(QDate(2009, 7, 3), WorkedDay(), decimal, list), expected);
    }

    // The window's export of a day: the unreadable file and a second one of
    // the same start are named and left out, the rest written, nothing
    // beside the output remains.
    void exportDay()
    {
        QTemporaryDir folder;
        std::vector<DayInterval> day = WorkedDay();
        day.push_back(Interval(QStringLiteral("Tropolux_200907030635.csv"), 6 * 60 + 35, 9.0f, 9.0f, 9,
                               QStringLiteral("'X'"), QStringLiteral("'X'"), 9));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.csv"));
        target.format = ExportFormat::Csv;
        target.decimalSeparator = u',';
        QStringList said;
        ExportProgress progress;
        progress.skipped = [&said](const QString& message) { said << message; };
        const ExportResult result =
            ExportDay(QDate(2009, 7, 3), day, QStringLiteral("/irgendwo/Tropolux.zip"), target, progress);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.days, 1);
        QCOMPARE(result.intervals, 2);
        QCOMPARE(result.skipped, 2);
        QCOMPARE(said.size(), 2);
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("Tropolux_20090703064000.csv")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("„Tropolux_200907030635.csv“ beginnt zur selben Zeit")),
                 qPrintable(said.join(u'\n')));
        QFile written(target.output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().endsWith("03.07.2009;06:35;2,34;0,195;61;RA;R;1234\r\n"
                                           "03.07.2009;23:55;0;12,5;0;\"R;A\";;0\r\n"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tag.csv")});

        // Again, without leave to replace: refused, and the file kept.
        target.replace = false;
        const ExportResult again = ExportDay(QDate(2009, 7, 3), day, QStringLiteral("/irgendwo/Tropolux.zip"), target);
        QVERIFY(!again.written);
        QVERIFY2(again.failure.contains(QStringLiteral("gibt es schon")), qPrintable(again.failure));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tag.csv")});
    }

    // A day whose every file is unreadable writes nothing at all.
    void nothingToWrite()
    {
        QTemporaryDir folder;
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.nc"));
        const ExportResult result = ExportDay(QDate(2009, 7, 3), {Unreadable(QStringLiteral("Tropolux_20090703064000.csv"), 400)},
                                              QStringLiteral("Tropolux.zip"), target);
        QVERIFY(!result.written);
        QCOMPARE(result.skipped, 1);
        QVERIFY2(result.failure.contains(QStringLiteral("keine lesbare Intervalldatei")), qPrintable(result.failure));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The netCDF file's form of a member's name: valid UTF-8 as it is,
    // every other byte as \xHH, a backslash doubled. Worked out by hand
    // from Unicode's table of well-formed byte sequences.
    void memberText_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("plain") << QByteArray("Tropolux_200907011200.csv") << QByteArray("Tropolux_200907011200.csv");
        QTest::newRow("umlaut, two bytes") << QByteArray("M\xc3\xbctze") << QByteArray("M\xc3\xbctze");
        QTest::newRow("four bytes, U+1F327") << QByteArray("\xf0\x9f\x8c\xa7") << QByteArray("\xf0\x9f\x8c\xa7");
        QTest::newRow("highest, U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << QByteArray("\xf4\x8f\xbf\xbf");
        QTest::newRow("control characters stay") << QByteArray("a\x1b]0;t\x07") << QByteArray("a\x1b]0;t\x07");
        QTest::newRow("a backslash") << QByteArray("a\\x41") << QByteArray("a\\\\x41");
        QTest::newRow("a byte alone") << QByteArray("a\xff") << QByteArray("a\\xFF");
        QTest::newRow("a continuation byte alone") << QByteArray("\x80z") << QByteArray("\\x80z");
        QTest::newRow("a lead byte before ASCII") << QByteArray("\xc3(") << QByteArray("\\xC3(");
        QTest::newRow("a lead byte at the end") << QByteArray("a\xe2\x82") << QByteArray("a\\xE2\\x82");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xC0\\xAF");
        QTest::newRow("overlong, three bytes") << QByteArray("\xe0\x80\xaf") << QByteArray("\\xE0\\x80\\xAF");
        QTest::newRow("lowest three bytes, U+0800") << QByteArray("\xe0\xa0\x80") << QByteArray("\xe0\xa0\x80");
        QTest::newRow("a surrogate, U+D800") << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
        QTest::newRow("last before the surrogates, U+D7FF") << QByteArray("\xed\x9f\xbf") << QByteArray("\xed\x9f\xbf");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QByteArray("\\xF4\\x90\\x80\\x80");
        QTest::newRow("lead byte F5") << QByteArray("\xf5\x80\x80\x80") << QByteArray("\\xF5\\x80\\x80\\x80");
    }
    void memberText()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, text);
        QCOMPARE(NetcdfMemberText(name), text);
    }

    // Anything but a regular file at the output's name stays as it is, and
    // nothing is written, even with leave to replace: as root, "-o
    // /dev/null" would otherwise have become a file.
    void onlyRegularFilesReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("said");
        const std::pair<const char*, const char*> kinds[] = {
            {"fifo", "eine benannte Pipe (FIFO)"},   {"socket", "ein Socket"},
            {"device", "eine Gerätedatei"},           {"folder", "ein Ordner"},
            {"link to a file", "eine symbolische Verknüpfung"}, {"dangling link", "eine symbolische Verknüpfung"},
        };
        for (const auto& [kind, said] : kinds) {
            QTest::addRow("%s, with leave to replace", kind) << QString::fromLatin1(kind) << true << QString::fromUtf8(said);
            QTest::addRow("%s, without", kind) << QString::fromLatin1(kind) << false << QString::fromUtf8(said);
        }
    }
    void onlyRegularFilesReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replace);
        QFETCH(QString, said);
        QTemporaryDir folder;
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.csv"));
        target.format = ExportFormat::Csv;
        target.replace = replace;
        if (!MakeNode(kind, target.output))
            QSKIP("this process may not make such a node");
        const mode_t type = TypeAt(target.output);
        const QStringList before = Entries(folder.path());
        const ExportResult result = ExportDay(QDate(2009, 7, 3), WorkedDay(), QStringLiteral("Tropolux.zip"), target);
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“ ist %2").arg(target.output, said)), qPrintable(result.failure));
        QCOMPARE(TypeAt(target.output), type);
        QCOMPARE(Entries(folder.path()), before);
    }

    // What appears at the output's name while the export runs is looked at
    // again before the file gets its name: a FIFO is not replaced.
    void lookedAtAgainAtTheEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("said");
        QTest::newRow("fifo, with leave to replace") << "fifo" << true << "ist inzwischen eine benannte Pipe (FIFO)";
        QTest::newRow("fifo, without") << "fifo" << false << "ist inzwischen eine benannte Pipe (FIFO)";
        QTest::newRow("dangling link, with leave to replace") << "dangling link" << true
                                                               << "ist inzwischen eine symbolische Verknüpfung";
        QTest::newRow("folder, with leave to replace") << "folder" << true << "ist inzwischen ein Ordner";
    }
    void lookedAtAgainAtTheEnd()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replace);
        QFETCH(QString, said);
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(2));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Juli.nc"));
        target.replace = replace;
        ExportProgress progress;
        bool made = false;
        progress.day = [&](qsizetype, qsizetype) {
            if (!made)
                made = MakeNode(kind, target.output);
        };
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        QVERIFY(made);
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“ %2").arg(target.output, said)), qPrintable(result.failure));
        QCOMPARE(TypeAt(target.output), kind == QLatin1String("fifo") ? S_IFIFO : kind == QLatin1String("folder") ? S_IFDIR : S_IFLNK);
        QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("Juli.nc")});
    }

    // While it is written the file has no name at all, so that a process
    // killed on the way (even by SIGKILL) leaves nothing behind; at the end
    // it has the permissions that a new file gets.
    void nothingNamedWhileWriting_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("netCDF") << int(ExportFormat::NetCdf) << "Juli.nc";
        QTest::newRow("CSV") << int(ExportFormat::Csv) << "Juli.csv";
    }
    void nothingNamedWhileWriting()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QTemporaryDir source, folder;
        const int unnamed = ::open(QFile::encodeName(folder.path()).constData(), O_TMPFILE | O_RDWR, 0600);
        if (unnamed < 0)
            QSKIP("the file system of the temporary folder has no unnamed files (O_TMPFILE)");
        ::close(unnamed);
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(3));
        ExportTarget target;
        target.output = folder.filePath(name);
        target.format = ExportFormat(format);
        QStringList seen;
        ExportProgress progress;
        progress.day = [&](qsizetype, qsizetype) { seen << Entries(folder.path()); };
        const mode_t mask = ::umask(027);
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        ::umask(mask);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.intervals, 3 * 288);
        QCOMPARE(seen, QStringList{});
        QCOMPARE(Entries(folder.path()), QStringList{name});
        QCOMPARE(QFile::permissions(target.output),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    }

    // A write that fails (a full disk, here a limit on the file's size)
    // names the output, not the file that is not yet it.
    void failureNamesTheOutput_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("netCDF") << int(ExportFormat::NetCdf) << "Juli.nc";
        QTest::newRow("CSV") << int(ExportFormat::Csv) << "Juli.csv";
    }
    void failureNamesTheOutput()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(3));
        ExportTarget target;
        target.output = folder.filePath(name);
        target.format = ExportFormat(format);
        ExportResult result;
        {
            const FileSizeLimit limit(8192);
            result = ExportArchive(archive, {}, {}, target);
        }
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“").arg(target.output)), qPrintable(result.failure));
        QVERIFY2(!result.failure.contains(QStringLiteral("/.") + name) && !result.failure.contains(QStringLiteral("/proc/")),
                 qPrintable(result.failure));
        QCOMPARE(Entries(folder.path()), QStringList{});
    }

    // The range in a message is the one asked for: an open end stays open.
    void rangeAsAsked_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("said");
        const QString none = QStringLiteral("Das Archiv „a.zip“ enthält %1 keine Intervalldateien "
                                            "(Tropolux_JJJJMMTThhmm….csv); es wird nichts geschrieben.");
        const QString unreadable = QStringLiteral("Im Archiv „a.zip“ gibt es %1 keine lesbare Intervalldatei; "
                                                  "es wird nichts geschrieben.");
        QTest::newRow("from alone, the last day there is") << QDate(9999, 12, 31) << QDate() << none.arg("ab dem 31.12.9999");
        QTest::newRow("to alone") << QDate() << QDate(2009, 6, 30) << none.arg("bis zum 30.06.2009");
        QTest::newRow("both") << QDate(2010, 1, 1) << QDate(2010, 1, 31) << none.arg("vom 01.01.2010 bis 31.01.2010");
        QTest::newRow("one day") << QDate(2009, 7, 5) << QDate(2009, 7, 5) << none.arg("am 05.07.2009");
        QTest::newRow("from alone, only damaged files") << QDate(2009, 7, 3) << QDate() << unreadable.arg("ab dem 03.07.2009");
        QTest::newRow("one day, only damaged files") << QDate(2009, 7, 3) << QDate(2009, 7, 3) << unreadable.arg("am 03.07.2009");
        QTest::newRow("both, only damaged files") << QDate(2009, 7, 3) << QDate(2009, 7, 4) << unreadable.arg("vom 03.07.2009 bis 04.07.2009");
    }
    void rangeAsAsked()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, said);
        QTemporaryDir folder;
        QList<fixtures::RawZipMember> members;
        members << Member("Tropolux_200907010600.csv", SoundFile(QDate(2009, 7, 1), 6, 0));
        members << Member("Tropolux_200907020600.csv", SoundFile(QDate(2009, 7, 2), 6, 0));
        members << Member("Tropolux_200907030600.csv", DamagedFile(QDate(2009, 7, 3), 6, 0));
        const QString archive = WriteArchive(folder, QStringLiteral("a.zip"), members);
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("a.nc"));
        const ExportResult result = ExportArchive(archive, from, to, target);
        QVERIFY(!result.written);
        QCOMPARE(result.failure, said);
        QCOMPARE(Entries(folder.path()), QStringList{QStringLiteral("a.zip")});
    }

    // A member's name reaches the terminal in its printable form: a damaged
    // member named with escape sequences must not set the terminal's title
    // or clear its screen, and bytes that are no UTF-8 show as such.
    void namesShownPrintable()
    {
        QTemporaryDir folder;
        const QDate day(2009, 7, 1);
        QList<fixtures::RawZipMember> members;
        members << Member("Tropolux_200907011200\x1b]0;owned\x07.csv", DamagedFile(day, 12, 0));
        members << Member("Tropolux_200907011205\xff\x1b[2J.csv", DamagedFile(day, 12, 5));
        members << Member("Tropolux_200907011210\xfe.csv", SoundFile(day, 12, 10));
        members << Member("Tropolux_200907011210\x9b" "31m.csv", SoundFile(day, 12, 10));
        const QString archive = WriteArchive(folder, QStringLiteral("a.zip"), members);
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("a.nc"));
        QStringList said;
        ExportProgress progress;
        progress.skipped = [&said](const QString& message) { said << message; };
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.skipped, 3);
        const QString all = said.join(u'\n');
        for (const QChar raw : {QChar(0x1b), QChar(0x07), QChar(0x9b), QChar(QChar::ReplacementCharacter)})
            QVERIFY2(!all.contains(raw), qPrintable(PrintableName(all)));
        for (const char* shown : {"„Tropolux_200907011200\\x1b]0;owned\\x07.csv“", "„Tropolux_200907011205\\xff\\x1b[2J.csv“",
                                  "„Tropolux_200907011210\\x9b31m.csv“: sie beginnt zur selben Zeit wie „Tropolux_200907011210\\xfe.csv“"})
            QVERIFY2(all.contains(QString::fromUtf8(shown)), qPrintable(PrintableName(all) + QStringLiteral(" lacks ") + QString::fromUtf8(shown)));
    }
};

QTEST_GUILESS_MAIN(TestDayTable)
#include "tst_daytable.moc"
