// The CSV table of a day and the export of a day as the window makes it:
// worked examples written out by hand, in both of the table's forms; the
// station file, the netCDF file's flags and its classes beyond the known
// spans, each against values written out here.

#include "export/DayExport.h"
#include "export/DayTableCsv.h"
#include "export/NetcdfDays.h"
#include "data/Printable.h"
#include "data/Station.h"
#include "readings/WeatherCode.h"
#include "tools/fixtures/IntervalFileWriter.h"
#include "tools/fixtures/RawZipArchive.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <netcdf.h>

#include <array>
#include <cmath>
#include <csignal>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tropolux;

namespace {

// Builds a readable interval without any file. The record's date and time stay unset and the class
// counts are left as default-constructed, so the start times in a table can only come from the day
// passed to the export plus startMinute, the minutes since midnight in MEZ. Minute 395 is 06:35
// MEZ and appears as 05:35 in UTC. The weather codes are passed with their enclosing characters,
// since the table strips them.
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
    // Setting the reading is what marks the interval as readable; Unreadable() leaves it unset and
    // fills in the failure instead. A test may later change the counts through this reading, as
    // dropSizesInTheNetcdfFile() does.
    interval.reading = reading;
    return interval;
}

// The counterpart of Interval(): a file that has a name and a start but could not be read. It
// carries a failure and no reading, so it must be reported and counted as skipped but never give a
// line of the table.
DayInterval Unreadable(const QString& name, int startMinute)
{
    DayInterval interval;
    interval.fileName = name.toUtf8();
    interval.startMinute = startMinute;
    // The German text holds quotation marks and brackets of its own, as a message about a bad item
    // does when it quotes the item.
    interval.failure = ReadFailure{name, 9, QStringLiteral("(„x“) ist keine Zahl"), ReadFailure::Kind::BadItem};
    return interval;
}

// The day that most table tests share, in order of start. The middle interval is unreadable and
// must vanish from the rows. The last one holds the awkward values: an intensity of 0 that must be
// written as a bare 0, a code with a semicolon that only the spreadsheet form has to quote, and an
// enclosed empty code that becomes an empty field. Changing a value here means changing the
// expected bytes in table_data(), syntaxIsTheForms_data() and exportDay().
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
    // The code goes into the file enclosed, as a reader of the file expects to find it; the plain
    // text would lose its first and last letter when the enclosing is taken off.
    record.weatherCode2 = fixtures::EncloseWeatherCode(QStringLiteral("RA"));
    record.weatherCode3 = fixtures::EncloseWeatherCode(QStringLiteral("R"));
    record.particleCount = 42;
    ClassMatrix counts;
    // One cell alone is filled, velocity class 3 and diameter class 4. The many zero cells around
    // it are what DamagedFile() relies on to find a count it can spoil.
    counts.set(3, 4, 17);
    return fixtures::IntervalFileContents(record, counts);
}

// The same file with item 9 no number: the export names it and leaves it out.
QByteArray DamagedFile(QDate date, int hour, int minute)
{
    QByteArray file = SoundFile(date, hour, minute);
    // The search starts at the first line end, so a match in the first line cannot be taken. None
    // of SoundFile()'s single values is a bare 0 (1.5, 0.125, 61, 42), so the first ",0," behind
    // it is a class count. If SoundFile() ever got a zero among its single values, another item
    // would be damaged.
    const qsizetype count = file.indexOf(",0,", file.indexOf('\n'));
    return file.replace(count, 3, ",abc,");
}

// Takes the name as bytes, not as a QString, so that a test can give a member a name that is no
// valid UTF-8, as namesShownPrintable() does.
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
        // A day has 288 slots of five minutes. The slot gives the hour by division by 12 and the
        // minute by the remainder times 5: slot 77 is hour 6 and minute 5 * 5 = 25, so 06:25.
        for (int slot = 0; slot < 288; ++slot)
            members << Member(fixtures::IntervalFileName(date, slot / 12, slot % 12 * 5).toUtf8(),
                              SoundFile(date, slot / 12, slot % 12 * 5));
    }
    return members;
}

// A file of `date`'s slot (five minutes each from midnight) whose values
// tell it apart from every other: particle count day * 1000 + slot, and one
// class count, slot + 1 in velocity class slot % 32 + 1 and diameter class
// day + 1.
QByteArray MarkedFile(QDate date, int day, int slot)
{
    IntervalRecord record;
    record.date = date.toString(QStringLiteral("dd.MM.yyyy"));
    record.time = QStringLiteral("%1:%2:00").arg(slot / 12, 2, 10, QLatin1Char('0')).arg(slot % 12 * 5, 2, 10, QLatin1Char('0'));
    record.weatherCode2 = fixtures::EncloseWeatherCode(QStringLiteral("RA"));
    record.weatherCode3 = fixtures::EncloseWeatherCode(QStringLiteral("R"));
    // Unique as long as slot stays below 1000, which the 288 slots of a day do: day 1, slot 40
    // gives 1040, and no other pair gives the same.
    record.particleCount = day * 1000 + slot;
    ClassMatrix counts;
    // Classes count from 1, hence the + 1 on both. The count is slot + 1 so that slot 0 does not
    // leave its cell at 0, like the empty cells around it. Day 1, slot 40 puts 41 into velocity
    // class 9 and diameter class 2. The diameter class allows at most 32 days, numbered 0 to 31.
    counts.set(slot % 32 + 1, day + 1, slot + 1);
    return fixtures::IntervalFileContents(record, counts);
}

// The whole of an int variable of a netCDF file, as the netCDF library
// reads it.
std::vector<int> IntVariable(int ncid, const char* name, std::size_t values)
{
    int var = -1;
    // The netCDF library writes the whole variable and is not told how long the buffer is, so
    // `values` must be at least the variable's full size (records * 1024 for the class counts).
    // The smallest int as filling makes a value that was never written stand out from a real 0.
    std::vector<int> read(values, std::numeric_limits<int>::min());
    // A missing variable and a failed read both give an empty vector. Callers must therefore check
    // the size, or compare with a filled vector, before they index into the result.
    if (nc_inq_varid(ncid, name, &var) != NC_NOERR || nc_get_var_int(ncid, var, read.data()) != NC_NOERR)
        return {};
    return read;
}

// Returns the path of an archive that has been written. A failure ends the whole test program
// through qFatal, since no test that needs the archive could say anything without it; callers need
// no check of their own.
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
    // QDir::System is what makes Qt list FIFOs, sockets, device files and dangling links; without
    // it the tests that put such nodes into the folder would not see them. Hidden files are
    // included because a leftover of an unfinished export could be one. Sorting by name lets two
    // listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Tells the kind of node at a path, for comparison before and after an export.
mode_t TypeAt(const QString& path)
{
    struct stat info {};
    // lstat looks at a link itself; stat would follow it, report a regular file for a link to one
    // and fail for a dangling link. The 0 for "nothing there" cannot be mistaken for a kind, as no
    // file type has that value.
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
    // The link needs a target that exists, so an empty file with ".ziel" added to the name is made
    // first. The folder then has two entries, which is why onlyRegularFilesReplaced() compares
    // with a listing taken before the export and not with a fixed list.
    if (kind == QLatin1String("link to a file"))
        return QFile(path + QStringLiteral(".ziel")).open(QIODevice::WriteOnly) && ::symlink((name + ".ziel").constData(), name.constData()) == 0;
    // The target is relative to the link's own folder, where no test creates a file of that name,
    // so the link leads nowhere.
    if (kind == QLatin1String("dangling link"))
        return ::symlink("nirgends.csv", name.constData()) == 0;
    // Making a device node needs privileges, so for any other user this gives false at once and
    // the test row is skipped, not failed.
    if (kind == QLatin1String("device"))
        return ::geteuid() == 0 && ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (kind == QLatin1String("socket")) {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The path must fit into the address with its terminating zero, hence >= and not >. A
        // temporary folder with a very long path gives false here, and the row is skipped; copying
        // it regardless would write past the array.
        if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // It is bind that creates the node in the file system. Neither listening nor a peer is
        // needed, as the test only wants the name to be taken by a socket.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Closing the descriptor does not remove the node: a bound socket's name stays until it is
        // unlinked, so the export still meets it.
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    // An unknown kind counts as a node that could not be made. A misspelt kind in a data table
    // therefore shows as a skipped row in onlyRegularFilesReplaced(), and as a failure in
    // lookedAtAgainAtTheEnd(), which insists that the node was made.
    return false;
}

// A limit on the size of the files this process writes, lifted again when
// it goes: the write that crosses it fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    // The limit holds for the whole process, not for one file, so an object of this class should
    // live just as long as the write under test. `bytes` is the offset beyond which no file can
    // grow.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // Must come before the limit is lowered. By default SIGXFSZ ends the process at the first
        // write beyond the limit; only when it is ignored does the write return EFBIG, which the
        // export can then report.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        // Only the soft limit is lowered. A process without privileges may raise it again up to
        // the hard limit, but could never raise a lowered hard limit, and the destructor could
        // then not restore anything.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse order: the limit goes first, so that there is no moment in
    // which it still holds while the signal has its old, possibly fatal, effect again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    // Both limits as found by the constructor, soft and hard, for the destructor to put back.
    rlimit before_ {};
    // The handler that SIGXFSZ had before, put back by the destructor.
    void (*signal_)(int) = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test and, where there is a slot of the same name with _data,
// once for each row that this one adds. Slots that write files do so in a QTemporaryDir of their
// own, which removes itself, so the tests neither depend on each other nor on their order. A
// failing QVERIFY or QCOMPARE returns from the slot at once; whatever must be restored or closed
// has to be dealt with before the check.
class TestDayTable : public QObject {
    Q_OBJECT

private slots:
    void withoutEnclosing_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("code");
        // The window's readings panel shows items 6 and 7 without their first
        // and last character, whatever they are; the export writes the same.
        QTest::newRow("single quotes") << "'RA'" << "RA";
        // Two characters are exactly the enclosing pair, so nothing is left.
        QTest::newRow("empty pair") << "''" << "";
        // A single character is first and last at once. It must be removed once only, without
        // arriving at a negative length.
        QTest::newRow("one quote alone") << "'" << "";
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("unlike ends") << "'RA\"" << "RA";
        // Nothing checks that the ends are quotes: a code without enclosing loses its own letters,
        // and of two letters none remain.
        QTest::newRow("bare code") << "RA" << "";
        QTest::newRow("letters at both ends") << "ARA" << "R";
        // The separator passes unchanged. Quoting it is up to the table, which knows which
        // separator it uses.
        QTest::newRow("a list separator inside") << "'R;A'" << "R;A";
        QTest::newRow("umlaut inside") << "#Gewitter über#" << "Gewitter über";
    }
    void withoutEnclosing()
    {
        QFETCH(QString, item);
        QFETCH(QString, code);
        QCOMPARE(WeatherCodeWithoutEnclosing(item), code);
    }

    // The expected bytes are written out in full, header and line ends included, so any change of
    // the format shows here. The dialect travels through the table as an int and is cast back in
    // table().
    void table_data()
    {
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<std::vector<DayInterval>>("intervals");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray toolsHeader = "start_utc,start_mez,intensity [mm/h],amount [mm],weather_code_1,"
                                       "weather_code_2,weather_code_3,particle_count,member\n";
        // The spreadsheet form starts with the UTF-8 byte-order mark and ends its lines with CR
        // LF. The literal is broken after the mark on purpose: a hex escape takes in every hex
        // digit that follows, and the D and a of "Datum" are hex digits, so joined together they
        // would become part of the last escape.
        const QByteArray excelHeader = "\xEF\xBB\xBF"
                                       "Datum;Anfang (MEZ);Intensit\xC3\xA4t (mm/h);Menge (mm);Wettercode 1;"
                                       "Wettercode 2;Wettercode 3;Partikelzahl;Anfang (UTC)\r\n";
        // MEZ is UTC + 1 h, so 06:35 becomes 05:35Z. The file of 06:40 has no line. With commas as
        // separators R;A needs no quotes, and the empty third code leaves two commas side by side.
        QTest::newRow("tools: commas, points, ISO times, the member")
            << int(CsvDialect::Tools) << QDate(2009, 7, 3) << WorkedDay()
            << toolsHeader + "2009-07-03T05:35:00Z,2009-07-03T06:35:00+01:00,2.34,0.195,61,RA,R,1234,"
                             "Tropolux_20090703063500.csv\n"
                             "2009-07-03T22:55:00Z,2009-07-03T23:55:00+01:00,0,12.5,0,R;A,,0,"
                             "Tropolux_20090703235500.csv\n";
        // The same day again. Here the semicolon separates, so R;A must be quoted while the
        // decimal commas of 2,34 and 12,5 need no quotes.
        QTest::newRow("spreadsheet: semicolons, decimal commas, the start in UTC last")
            << int(CsvDialect::ExcelDe) << QDate(2009, 7, 3) << WorkedDay()
            << excelHeader + "03.07.2009;06:35;2,34;0,195;61;RA;R;1234;2009-07-03 05:35\r\n"
                             "03.07.2009;23:55;0;12,5;0;\"R;A\";;0;2009-07-03 22:55\r\n";
        // The first hour of a year in MEZ is the last of the year before in UTC.
        const std::vector<DayInterval> newYear = {
            Interval(QStringLiteral("Tropolux_200901010000.csv"), 0, 0.5f, 0.04f, 71, QStringLiteral("'SN'"),
                     QStringLiteral("'S'"), 77),
            Interval(QStringLiteral("Tropolux_200901010055.csv"), 55, 0.5f, 0.04f, 71, QStringLiteral("'SN'"),
                     QStringLiteral("'S'"), 77),
            Interval(QStringLiteral("Tropolux_200901010100.csv"), 60, 0.5f, 0.04f, 71, QStringLiteral("'SN'"),
                     QStringLiteral("'S'"), 77),
        };
        // Minutes 0 and 55 still fall on 31 December in UTC (23:00 and 23:55), while minute 60 is
        // the first that reaches the new year there, at 00:00. All three belong to the same day in
        // MEZ and so to the same table.
        QTest::newRow("tools: the first hour of a year")
            << int(CsvDialect::Tools) << QDate(2009, 1, 1) << newYear
            << toolsHeader + "2008-12-31T23:00:00Z,2009-01-01T00:00:00+01:00,0.5,0.04,71,SN,S,77,Tropolux_200901010000.csv\n"
                             "2008-12-31T23:55:00Z,2009-01-01T00:55:00+01:00,0.5,0.04,71,SN,S,77,Tropolux_200901010055.csv\n"
                             "2009-01-01T00:00:00Z,2009-01-01T01:00:00+01:00,0.5,0.04,71,SN,S,77,Tropolux_200901010100.csv\n";
        // The date in the first column stays the day in MEZ for all three lines; only the UTC
        // column at the end goes back to the old year.
        QTest::newRow("spreadsheet: the first hour of a year")
            << int(CsvDialect::ExcelDe) << QDate(2009, 1, 1) << newYear
            << excelHeader + "01.01.2009;00:00;0,5;0,04;71;SN;S;77;2008-12-31 23:00\r\n"
                             "01.01.2009;00:55;0,5;0,04;71;SN;S;77;2008-12-31 23:55\r\n"
                             "01.01.2009;01:00;0,5;0,04;71;SN;S;77;2009-01-01 00:00\r\n";
        // A leap day's first hour is in 28 February; a code with a comma and
        // a name with a comma, a quote and a byte that is no UTF-8 are quoted
        // as CSV does it, the name in the netCDF file's form.
        DayInterval odd = Interval(QStringLiteral("x"), 20, 1.0f, 0.1f, 61, QStringLiteral("'R,A'"), QStringLiteral("'R'"), 5);
        // Set as bytes because Interval() takes a QString, which could not carry the lone byte
        // 0xff through its conversion to UTF-8.
        odd.fileName = QByteArray("Tropolux_200802290020,\"\xff\".csv");
        // Minute 20 of 29 February is 23:20 of the day before in UTC. In the name the byte 0xff
        // first becomes the four characters \xFF; then the comma and the quotes make the field a
        // quoted one, and each quote inside is doubled.
        QTest::newRow("tools: a leap day, fields quoted")
            << int(CsvDialect::Tools) << QDate(2008, 2, 29) << std::vector<DayInterval>{odd}
            << toolsHeader + "2008-02-28T23:20:00Z,2008-02-29T00:20:00+01:00,1,0.1,61,\"R,A\",R,5,"
                             "\"Tropolux_200802290020,\"\"\\xFF\"\".csv\"\n";
    }
    // The unreadable interval has no line; the table names it elsewhere.
    void table()
    {
        QFETCH(int, dialect);
        QFETCH(QDate, day);
        QFETCH(std::vector<DayInterval>, intervals);
        QFETCH(QByteArray, expected);
        // Header and rows are made by separate functions; joined they must be the whole file. The
        // day is passed on its own because the intervals carry only minutes.
        QCOMPARE(DayTableCsvHeader(CsvDialect(dialect)) + DayTableCsvRows(day, intervals, CsvDialect(dialect)), expected);
    }

    // The table's syntax is its form's: a caller that still sets a decimal
    // comma (as the window did from the locale) gets the tools form with
    // points and commas, and the spreadsheet form its commas whatever it sets.
    void syntaxIsTheForms_data()
    {
        // Each row sets the decimal separator that its form does not use, so a table that followed
        // the setting would fail. Only the last line is compared, which is enough: it has 12.5 in
        // it.
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("tools, a comma set") << int(CsvDialect::Tools) << QChar(u',')
                                            << QByteArray("2009-07-03T22:55:00Z,2009-07-03T23:55:00+01:00,0,12.5,0,R;A,,0,"
                                                          "Tropolux_20090703235500.csv\n");
        QTest::newRow("spreadsheet, a point set") << int(CsvDialect::ExcelDe) << QChar(u'.')
                                                  << QByteArray("03.07.2009;23:55;0;12,5;0;\"R;A\";;0;2009-07-03 22:55\r\n");
    }
    void syntaxIsTheForms()
    {
        QFETCH(int, dialect);
        QFETCH(QChar, decimal);
        QFETCH(QByteArray, last);
        QTemporaryDir folder;
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.csv"));
        target.format = ExportFormat::Csv;
        target.csvDialect = CsvDialect(dialect);
        // The setting under test: it must have no effect on the bytes written.
        target.decimalSeparator = decimal;
        const ExportResult result = ExportDay(QDate(2009, 7, 3), WorkedDay(), QStringLiteral("Tropolux.zip"), target);
        QVERIFY2(result.written, qPrintable(result.failure));
        QFile written(target.output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY2(bytes.endsWith(last), bytes.constData());
    }

    // The window's export of a day: the unreadable file and a second one of
    // the same start are named and left out, the rest written, nothing
    // beside the output remains.
    void exportDay()
    {
        QTemporaryDir folder;
        std::vector<DayInterval> day = WorkedDay();
        // Starts at 06:35 like the first interval but comes later in the list, so it is the one to
        // be left out. Its values (9 and X throughout) occur nowhere else in the day and would be
        // seen at once if the wrong one of the two were written.
        day.push_back(Interval(QStringLiteral("Tropolux_200907030635.csv"), 6 * 60 + 35, 9.0f, 9.0f, 9,
                               QStringLiteral("'X'"), QStringLiteral("'X'"), 9));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tag.csv"));
        target.format = ExportFormat::Csv;
        target.csvDialect = CsvDialect::ExcelDe;
        QStringList said;
        ExportProgress progress;
        // Collects the messages as they come. The list is captured by reference and so has to
        // outlive the progress object.
        progress.skipped = [&said](const QString& message) { said << message; };
        // The archive path leads to nothing that this test has made. The export of a day works
        // from the intervals it is given and needs the path only as a name.
        const ExportResult result =
            ExportDay(QDate(2009, 7, 3), day, QStringLiteral("/irgendwo/Tropolux.zip"), target, progress);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.days, 1);
        QCOMPARE(result.intervals, 2);
        // One for the unreadable file of 06:40 and one for the second file of 06:35; of the four
        // intervals two are left to be written.
        QCOMPARE(result.skipped, 2);
        QCOMPARE(said.size(), 2);
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("Tropolux_20090703064000.csv")), qPrintable(said.join(u'\n')));
        QVERIFY2(said.join(u'\n').contains(QStringLiteral("„Tropolux_200907030635.csv“ beginnt zur selben Zeit")),
                 qPrintable(said.join(u'\n')));
        QFile written(target.output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().endsWith("03.07.2009;06:35;2,34;0,195;61;RA;R;1234;2009-07-03 05:35\r\n"
                                           "03.07.2009;23:55;0;12,5;0;\"R;A\";;0;2009-07-03 22:55\r\n"));
        // Hidden files are listed too, so a temporary file left beside the output would make this
        // fail.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tag.csv")});

        // Again, without leave to replace: refused, and the file kept.
        target.replace = false;
        // The output now exists from the first export. The refusal must come with a message and
        // leave the folder with this one file.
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
        // The day is not empty: its one file starts at 400 minutes, 06:40, and cannot be read. It
        // still counts as skipped although nothing is written, and the failure gives the reason
        // for the whole export.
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
        // Decoded, the four bytes give 1F327, a valid character outside the basic plane, so it has
        // to pass as it is.
        QTest::newRow("four bytes, U+1F327") << QByteArray("\xf0\x9f\x8c\xa7") << QByteArray("\xf0\x9f\x8c\xa7");
        QTest::newRow("highest, U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << QByteArray("\xf4\x8f\xbf\xbf");
        QTest::newRow("control characters stay") << QByteArray("a\x1b]0;t\x07") << QByteArray("a\x1b]0;t\x07");
        // The name holds a backslash followed by x41 as plain text. Without doubling the backslash
        // it would look the same as an escaped byte, and the form could not be turned back into
        // the name.
        QTest::newRow("a backslash") << QByteArray("a\\x41") << QByteArray("a\\\\x41");
        QTest::newRow("a byte alone") << QByteArray("a\xff") << QByteArray("a\\xFF");
        QTest::newRow("a continuation byte alone") << QByteArray("\x80z") << QByteArray("\\x80z");
        // The byte C3 announces one continuation byte, but "(" is none. Only C3 is escaped; the
        // bracket must not be swallowed with it.
        QTest::newRow("a lead byte before ASCII") << QByteArray("\xc3(") << QByteArray("\\xC3(");
        // A three-byte sequence that breaks off after two. Both bytes are escaped, each by itself,
        // and nothing may be read beyond the end of the name.
        QTest::newRow("a lead byte at the end") << QByteArray("a\xe2\x82") << QByteArray("a\\xE2\\x82");
        // C0 AF would decode to 2F, the slash, which has a one-byte form. UTF-8 forbids such
        // longer forms, so both bytes count as invalid.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QByteArray("\\xC0\\xAF");
        QTest::newRow("overlong, three bytes") << QByteArray("\xe0\x80\xaf") << QByteArray("\\xE0\\x80\\xAF");
        // The lowest valid neighbour of the row above: after E0 the second byte must be at least
        // A0, and E0 A0 80 gives exactly U+0800.
        QTest::newRow("lowest three bytes, U+0800") << QByteArray("\xe0\xa0\x80") << QByteArray("\xe0\xa0\x80");
        // After ED the second byte may be at most 9F. A0 would begin the surrogates, which UTF-8
        // must not contain; the next row is the last sequence still allowed.
        QTest::newRow("a surrogate, U+D800") << QByteArray("\xed\xa0\x80") << QByteArray("\\xED\\xA0\\x80");
        QTest::newRow("last before the surrogates, U+D7FF") << QByteArray("\xed\x9f\xbf") << QByteArray("\xed\x9f\xbf");
        // F4 90 would begin at 110000 hex, one past the highest code point; F4 8F BF BF in the row
        // further up is the last that is valid.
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
        // Each kind as MakeNode() knows it, with the German words the message must use for it.
        // Both kinds of link share one text, since it is the link that counts and not what it
        // leads to.
        const std::pair<const char*, const char*> kinds[] = {
            {"fifo", "eine benannte Pipe (FIFO)"},   {"socket", "ein Socket"},
            {"device", "eine Gerätedatei"},           {"folder", "ein Ordner"},
            {"link to a file", "eine symbolische Verknüpfung"}, {"dangling link", "eine symbolische Verknüpfung"},
        };
        // Each kind gives two rows with the same expected message: with or without leave to
        // replace, the export must name the kind of node and not merely say that the file exists.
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
        // Not every process may make every kind, a device for example, so such a row is skipped
        // and does not count as a failure.
        if (!MakeNode(kind, target.output))
            QSKIP("this process may not make such a node");
        const mode_t type = TypeAt(target.output);
        // Taken after the node has been made, so that the link's target file is included. The same
        // listing afterwards shows that nothing was removed and no temporary file remained.
        const QStringList before = Entries(folder.path());
        const ExportResult result = ExportDay(QDate(2009, 7, 3), WorkedDay(), QStringLiteral("Tropolux.zip"), target);
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“ ist %2").arg(target.output, said)), qPrintable(result.failure));
        // The node must still be of the same kind: a FIFO replaced by a regular file of the same
        // name would pass a comparison of names alone.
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
        // Two folders, so that the archive does not show in the listing of the output's folder.
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(2));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Juli.nc"));
        target.replace = replace;
        ExportProgress progress;
        bool made = false;
        // The export reports its progress through this callback while it runs, so the node appears
        // after the export's first look at the output's name and before the file gets that name.
        // `made` keeps later calls from trying again once it has worked.
        progress.day = [&](qsizetype, qsizetype) {
            if (!made)
                made = MakeNode(kind, target.output);
        };
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        // Without this check the test could pass for the wrong reason, if the callback had not
        // been called or the node could not be made.
        QVERIFY(made);
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“ %2").arg(target.output, said)), qPrintable(result.failure));
        QCOMPARE(TypeAt(target.output), kind == QLatin1String("fifo") ? S_IFIFO : kind == QLatin1String("folder") ? S_IFDIR : S_IFLNK);
        // The node alone is left: neither a temporary file nor a second name for the finished
        // export.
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
        // Tries out whether the file system under the temporary folder supports unnamed files.
        // Where it does not, what this test asks for cannot be had, and it is skipped.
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
        // Looks into the folder at each progress call. Entries of any kind, hidden ones included,
        // are gathered in `seen`, which has to stay empty.
        progress.day = [&](qsizetype, qsizetype) { seen << Entries(folder.path()); };
        // A mask of 027 turns the 0666 of a new file into 0640, which differs from the 0600
        // typical of temporary files, so permissions that were never adjusted would show. The old
        // mask is restored before the first check, because a failing check returns and would leave
        // the mask to the tests that follow.
        const mode_t mask = ::umask(027);
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        ::umask(mask);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.intervals, 3 * 288);
        QCOMPARE(seen, QStringList{});
        QCOMPARE(Entries(folder.path()), QStringList{name});
        // 0640 in Qt's flags: read and write for the owner, read for the group. The User flags
        // stand for the current user, who is the owner here, so they are set as well.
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
        // Has to be written before the limit is set, which would hold for the archive as well.
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(3));
        ExportTarget target;
        target.output = folder.filePath(name);
        target.format = ExportFormat(format);
        ExportResult result;
        {
            // The braces end the limit right after the export, before any check can write a
            // message. The 864 intervals of three days need far more than 8192 bytes, so the
            // export meets the limit on its way.
            const FileSizeLimit limit(8192);
            result = ExportArchive(archive, {}, {}, target);
        }
        QVERIFY(!result.written);
        QVERIFY2(result.failure.contains(QStringLiteral("„%1“").arg(target.output)), qPrintable(result.failure));
        // Neither a hidden temporary name (a dot before the output's name) nor a path under /proc,
        // by which an unnamed file can be reached, may show in the message: the user knows only
        // the output's name.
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
        // The %1 stands for the range in words, filled in for each row. This text is for ranges
        // without any interval files, the next one for ranges whose files are all damaged.
        const QString none = QStringLiteral("Das Archiv „a.zip“ enthält %1 keine Intervalldateien "
                                            "(Tropolux_JJJJMMTThhmm….csv); es wird nichts geschrieben.");
        const QString unreadable = QStringLiteral("Im Archiv „a.zip“ gibt es %1 keine lesbare Intervalldatei; "
                                                  "es wird nichts geschrieben.");
        // An open end must not be filled in with some last day. Starting at the last day of the
        // year 9999 also shows that no day after it has to be worked out.
        QTest::newRow("from alone, the last day there is") << QDate(9999, 12, 31) << QDate() << none.arg("ab dem 31.12.9999");
        QTest::newRow("to alone") << QDate() << QDate(2009, 6, 30) << none.arg("bis zum 30.06.2009");
        QTest::newRow("both") << QDate(2010, 1, 1) << QDate(2010, 1, 31) << none.arg("vom 01.01.2010 bis 31.01.2010");
        QTest::newRow("one day") << QDate(2009, 7, 5) << QDate(2009, 7, 5) << none.arg("am 05.07.2009");
        // The range begins after the two sound days, so the only file in it is the damaged one of
        // 3 July: there are files, but none that can be read.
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
        // The three members decide which message a range gets: sound files on 1 and 2 July, a
        // damaged one on the 3rd, nothing before or after.
        members << Member("Tropolux_200907030600.csv", DamagedFile(QDate(2009, 7, 3), 6, 0));
        const QString archive = WriteArchive(folder, QStringLiteral("a.zip"), members);
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("a.nc"));
        const ExportResult result = ExportArchive(archive, from, to, target);
        QVERIFY(!result.written);
        // Compared as a whole, so the wording of the range, the archive's name without its folder
        // and the end of the sentence are all fixed.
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
        // The escape sequence in this name would set a terminal's title. The file is damaged so
        // that the export has to mention it.
        members << Member("Tropolux_200907011200\x1b]0;owned\x07.csv", DamagedFile(day, 12, 0));
        members << Member("Tropolux_200907011205\xff\x1b[2J.csv", DamagedFile(day, 12, 5));
        members << Member("Tropolux_200907011210\xfe.csv", SoundFile(day, 12, 10));
        // The literal is split after \x9b because the digits 3 and 1 would otherwise be taken into
        // the hex escape. The byte 9b is a control character too, a one-byte beginning of an
        // escape sequence.
        members << Member("Tropolux_200907011210\x9b" "31m.csv", SoundFile(day, 12, 10));
        // The one name that the window takes; the others it names and leaves.
        members << Member("Tropolux_200907011215.csv", SoundFile(day, 12, 15));
        const QString archive = WriteArchive(folder, QStringLiteral("a.zip"), members);
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("a.nc"));
        QStringList said;
        ExportProgress progress;
        progress.skipped = [&said](const QString& message) { said << message; };
        const ExportResult result = ExportArchive(archive, {}, {}, target, progress);
        QVERIFY2(result.written, qPrintable(result.failure));
        // The two damaged members and the two whose names are refused, although the contents of
        // those two are sound.
        QCOMPARE(result.skipped, 4);
        QCOMPARE(result.intervals, 1);
        const QString all = said.join(u'\n');
        // None of these may reach the terminal: escape, bell, the one-byte sequence start, and the
        // replacement character, which would mean that invalid bytes were decoded and lost instead
        // of shown.
        for (const QChar raw : {QChar(0x1b), QChar(0x07), QChar(0x9b), QChar(QChar::ReplacementCharacter)})
            QVERIFY2(!all.contains(raw), qPrintable(PrintableName(all)));
        // The hex digits are in lower case here, unlike in the netCDF file's form of a name (\xFF
        // in memberText_data()); the two forms are separate and not interchangeable. For the last
        // two members the reason must follow the name.
        for (const char* shown : {"„Tropolux_200907011200\\x1b]0;owned\\x07.csv“", "„Tropolux_200907011205\\xff\\x1b[2J.csv“",
                                  "„Tropolux_200907011210\\xfe.csv“: ihr Name ist kein Name einer Intervalldatei",
                                  "„Tropolux_200907011210\\x9b31m.csv“: ihr Name ist kein Name einer Intervalldatei"})
            QVERIFY2(all.contains(QString::fromUtf8(shown)), qPrintable(PrintableName(all) + QStringLiteral(" lacks ") + QString::fromUtf8(shown)));
    }

    // Station files as a user writes them, INI or JSON, and the faults a
    // user makes; each fault named in German with the file.
    void stationFile_data()
    {
        // NaN stands for "not given", so it cannot be confused with any valid latitude, longitude
        // or altitude, 0 included.
        const double unset = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("altitude");
        QTest::addColumn<QString>("institution");
        QTest::addColumn<QString>("fault"); // empty when the file is sound
        const auto sound = [&](const char* row, const QByteArray& contents, const char* name, double lat, double lon,
                               double alt, const char* institution) {
            QTest::newRow(row) << contents << QString::fromUtf8(name) << lat << lon << alt << QString::fromUtf8(institution)
                               << QString();
        };
        // A faulty row needs no expected station, since stationFile() stops after the message and
        // the check that the station was left alone.
        const auto faulty = [&](const char* row, const QByteArray& contents, const char* fault) {
            QTest::newRow(row) << contents << QString() << unset << unset << unset << QString() << QString::fromUtf8(fault);
        };
        sound("INI, [station] section, comments, umlauts",
              "; Messfeld\n[station]\nname = Auenwiese\nlatitude = 47.2654\nlongitude = 11.3928\n"
              "altitude = 2071.5\ninstitution = Universit\xC3\xA4t Innsbruck\n",
              "Auenwiese", 47.2654, 11.3928, 2071.5, "Universität Innsbruck");
        // The literal is split before the d of "Süd", which is a hex digit and would otherwise
        // belong to the escape before it. The row also has a key with a capital and blanks around
        // the equals sign, which must make no difference.
        sound("INI at the top, CR LF, a byte-order mark, quotes, decimal commas",
              "\xEF\xBB\xBFname = \"Hochmoor S\xC3\xBC" "d\"\r\nLatitude = -33,25\r\nlongitude=-70.5\r\n",
              "Hochmoor Süd", -33.25, -70.5, unset, "");
        // Latitude and longitude may lie exactly on their limits, and an altitude may be below
        // zero.
        sound("INI, the ends of the ranges", "latitude = 90\nlongitude = -180\naltitude = -12\n", "", 90, -180, -12, "");
        sound("JSON", R"({"name": "Auenwiese", "latitude": 47.5, "longitude": 11, "altitude": 2071, "institution": "IMGI"})",
              "Auenwiese", 47.5, 11, 2071, "IMGI");
        // A null counts as not given, the same as a key that is left out.
        sound("JSON after blanks, with a null", "\n  {\"name\": \"A\", \"altitude\": null}", "A", unset, unset, unset, "");
        faulty("INI, latitude beyond 90", "[station]\nlatitude = 90.5\n",
               "Zeile 2: die Breite 90.5 liegt nicht zwischen -90 und 90 Grad.");
        faulty("INI, longitude beyond -180", "longitude = -180.01\n",
               "Zeile 1: die Länge -180.01 liegt nicht zwischen -180 und 180 Grad.");
        faulty("JSON, latitude beyond -90", R"({"latitude": -91})", "die Breite -91 liegt nicht zwischen -90 und 90 Grad.");
        faulty("INI, a misspelt key", "name = A\nlattitude = 47\n", "Zeile 2: unbekannter Schlüssel „lattitude“");
        faulty("INI, another section", "[stations]\nname = A\n", "Zeile 1: unbekannter Abschnitt „[stations]“");
        faulty("INI, no number", "altitude = hoch\n", "Zeile 1: „hoch“ ist keine Zahl (altitude)");
        faulty("INI, a line without =", "name Auenwiese\n", "Zeile 1: „name Auenwiese“ hat nicht die Form");
        faulty("INI, nothing in it", "; leer\n\n", "sie enthält keine Angaben zur Station");
        faulty("JSON, a trailing comma", R"({"name": "A",})", "kein gültiges JSON");
        faulty("JSON, not closed", R"({"name": "A")", "kein gültiges JSON");
        faulty("JSON, a number as text", R"({"latitude": "47.5"})", "„latitude“ muss eine Zahl sein");
        faulty("JSON, a misspelt key", R"({"lon": 11})", "unbekannter Schlüssel „lon“");
        // In Latin-1 the byte E4 is the ä. In UTF-8 it would announce two continuation bytes, and
        // the t after it is none.
        faulty("Latin-1, not UTF-8", "name = Universit\xE4t\n", "sie ist nicht in UTF-8 geschrieben");
    }
    void stationFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, name);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, altitude);
        QFETCH(QString, institution);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        // The JSON rows are written under this name as well, so the form must be recognised from
        // the contents and not from the suffix.
        const QString path = folder.filePath(QStringLiteral("station.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        StationInfo station;
        // A value that no file contains. After a fault it must still be there; after success it
        // must be gone even if the file has no name in it, so a read replaces the whole station
        // and does not merge into it.
        station.name = QStringLiteral("vorher");
        QString error;
        const bool read = ReadStationFile(path, station, &error);
        if (!fault.isEmpty()) {
            QVERIFY(!read);
            // The opening names the file and is the same for all faults; the row's own text is
            // looked for behind it.
            QVERIFY2(error.startsWith(QStringLiteral("Die Stationsdatei „%1“ ist nicht zu gebrauchen: ").arg(path)),
                     qPrintable(error));
            QVERIFY2(error.contains(fault), qPrintable(error));
            QCOMPARE(station.name, QStringLiteral("vorher")); // left as it was
            return;
        }
        QVERIFY2(read, qPrintable(error));
        StationInfo wanted;
        wanted.name = name;
        wanted.latitude = latitude;
        wanted.longitude = longitude;
        wanted.altitude = altitude;
        wanted.institution = institution;
        // Rows with values not given have NaN on both sides. They can match only because the
        // comparison of two stations takes unset values as equal, which plain == on doubles would
        // not.
        QCOMPARE(station, wanted);
    }

    // The sampling area in a station file: a fixed area in cm², or a light
    // sheet's length and width in mm, never both.
    void stationFileSamplingArea_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<int>("kind"); // SamplingArea::Kind
        QTest::addColumn<double>("a"); // cm², or the length in mm
        QTest::addColumn<double>("b"); // the width in mm
        QTest::addColumn<QString>("fault");
        const int unset = int(SamplingArea::Kind::Unset), fixed = int(SamplingArea::Kind::Fixed),
                  beam = int(SamplingArea::Kind::Beam);
        QTest::newRow("INI, none") << QByteArray("name = A\n") << unset << 0.0 << 0.0 << QString();
        // A fixed area uses only the first of the two number columns; the second stays 0 and is
        // not looked at.
        QTest::newRow("INI, fixed, decimal comma") << QByteArray("sampling_area = 54,5\n") << fixed << 54.5 << 0.0 << QString();
        QTest::newRow("INI, light sheet") << QByteArray("[station]\nbeam_length = 180\nbeam_width = 30\n") << beam << 180.0
                                          << 30.0 << QString();
        QTest::newRow("JSON, light sheet") << QByteArray(R"({"beam_width": 30, "beam_length": 180})") << beam << 180.0
                                           << 30.0 << QString();
        QTest::newRow("INI, both kinds") << QByteArray("sampling_area = 54\nbeam_length = 180\n") << unset << 0.0 << 0.0
                                         << QStringLiteral("Zeile 2: sampling_area schließt beam_length und beam_width aus");
        QTest::newRow("INI, width alone") << QByteArray("beam_width = 30\n") << unset << 0.0 << 0.0
                                          << QStringLiteral("beam_length und beam_width gehören zusammen");
        QTest::newRow("INI, no area") << QByteArray("sampling_area = 0\n") << unset << 0.0 << 0.0
                                      << QStringLiteral("die Messfläche muss eine Zahl über 0 cm² sein");
        // The bound itself is refused: a width of exactly 3 mm is too little, it has to be more.
        QTest::newRow("JSON, sheet narrower than half the largest drop")
            << QByteArray(R"({"beam_length": 180, "beam_width": 3})") << unset << 0.0 << 0.0
            << QStringLiteral("die Breite des Lichtbands muss größer als 3 mm sein");
    }
    void stationFileSamplingArea()
    {
        QFETCH(QByteArray, contents);
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(QString, fault);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("station.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
        file.close();
        StationInfo station;
        QString error;
        const bool read = ReadStationFile(path, station, &error);
        QCOMPARE(read, fault.isEmpty());
        // For a sound row the fault is empty and every text contains an empty one, so this check
        // matters for the faulty rows only.
        QVERIFY2(error.contains(fault), qPrintable(error));
        // Stays unset for a faulty row: a file that is refused must not leave half an area behind,
        // such as a length without its width.
        SamplingArea wanted;
        if (kind == int(SamplingArea::Kind::Fixed))
            wanted = SamplingArea::Fixed(a);
        else if (kind == int(SamplingArea::Kind::Beam))
            wanted = SamplingArea::Beam(a, b);
        QCOMPARE(station.samplingArea, wanted);
    }

    // --dsd: an interval without drops, or with only unmeasured cells,
    // holds the fill value; one with drops N(D) = n / (A Δt v ΔD), worked
    // by hand. Without an area the quantities are left out, said once.
    void dropSizesInTheNetcdfFile_data()
    {
        QTest::addColumn<bool>("withArea");
        QTest::newRow("area 54 cm²") << true;
        QTest::newRow("no area") << false;
    }
    void dropSizesInTheNetcdfFile()
    {
        QFETCH(bool, withArea);
        // Three cases side by side: an interval with drops, one with no drops at all, and one
        // whose only entry is an unmeasured cell.
        std::vector<DayInterval> day = {
            Interval(QStringLiteral("Tropolux_20090703063500.csv"), 6 * 60 + 35, 2.0f, 0.1f, 61, QStringLiteral("'RA'"),
                     QStringLiteral("'R'"), 2),
            Interval(QStringLiteral("Tropolux_20090703064000.csv"), 6 * 60 + 40, 0.0f, 0.0f, 0, QStringLiteral("''"),
                     QStringLiteral("''"), 0),
            Interval(QStringLiteral("Tropolux_20090703064500.csv"), 6 * 60 + 45, 0.0f, 0.0f, 0, QStringLiteral("''"),
                     QStringLiteral("''"), 0),
        };
        // Velocity class 10, diameter class 5, two drops. The class middles are 0.95 m/s and
        // 0.5625 mm, the class width is 0.125 mm; the expected values below are worked out from
        // these.
        day[0].reading->counts.set(10, 5, 2); // 0.9-1.0 m/s, 0.5-0.625 mm
        day[2].reading->counts.set(1, 1, -1);
        QTemporaryDir folder;
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Tropfen.nc"));
        target.dropSizes = true;
        if (withArea)
            target.station.samplingArea = SamplingArea::Fixed(54);
        const ExportResult result = ExportDay(QDate(2009, 7, 3), day, QStringLiteral("Tropolux.zip"), target);
        QVERIFY2(result.written, qPrintable(result.failure));
        const QString note = QStringLiteral("„Tropfen.nc“ enthält keine Tropfengrößen, Regenrate aus dem Spektrum und "
                                            "Reflektivität: die Messfläche ist nicht gesetzt.");
        // The notes are filtered because the station has no name or position here, which brings a
        // note of its own that this test does not care about.
        QCOMPARE(result.notes.filter(QStringLiteral("Tropfengrößen")),
                 withArea ? QStringList{} : QStringList{note + QStringLiteral(" Sie wird mit der Station gesetzt "
                                                                             "(sampling_area oder beam_length und "
                                                                             "beam_width) oder mit --sampling-area CM2.")});
        int ncid = -1;
        QCOMPARE(nc_open(QFile::encodeName(target.output).constData(), NC_NOWRITE, &ncid), NC_NOERR);
        int var = -1;
        const int found = nc_inq_varid(ncid, "rain_rate_from_spectrum", &var);
        if (!withArea) {
            QCOMPARE(found, NC_ENOTVAR);
            QCOMPARE(nc_inq_varid(ncid, "sampling_area", &var), NC_ENOTVAR);
            // Closed by hand because the test ends here when there is no area.
            nc_close(ncid);
            return;
        }
        QCOMPARE(found, NC_NOERR);
        float rain[3] = {};
        QCOMPARE(nc_get_var_float(ncid, var, rain), NC_NOERR);
        const double d = 0.5625;
        // Rain rate in mm/h: 6π·10⁻⁴ times the sum of n D³, divided by area and time, with D in
        // mm, the area in m² (54 cm² = 0.0054) and 300 s for five minutes. Two drops of 0.5625 mm
        // give about 0.000414 mm/h.
        QCOMPARE(rain[0], static_cast<float>(6 * M_PI * 1e-4 * 2 * d * d * d / (0.0054 * 300)));
        // No drops gives the fill value, not a rain rate of 0; the same holds for the interval
        // with nothing but an unmeasured cell.
        QCOMPARE(rain[1], NC_FILL_FLOAT);
        QCOMPARE(rain[2], NC_FILL_FLOAT);
        std::vector<float> concentration(3 * 32);
        QCOMPARE(nc_inq_varid(ncid, "number_concentration", &var), NC_NOERR);
        QCOMPARE(nc_get_var_float(ncid, var, concentration.data()), NC_NOERR);
        // Diameter class 5 of the first interval is at index 4, since the values lie interval by
        // interval with 32 classes each. 2 / (0.0054 * 300 * 0.95 * 0.125) is about 10.4.
        QCOMPARE(concentration[4], static_cast<float>(2 / (0.0054 * 300 * 0.95 * 0.125)));
        // In an interval that has drops, a class without any is a true 0 and not the fill value.
        QCOMPARE(concentration[3], 0.0f);
        QCOMPARE(concentration[21], NC_FILL_FLOAT); // class 22, beyond the shown ones
        for (int k = 0; k < 32; ++k) {
            // Index 32 begins the second interval and 64 the third; both must be filled in all
            // their classes.
            QCOMPARE(concentration[32 + k], NC_FILL_FLOAT);
            QCOMPARE(concentration[64 + k], NC_FILL_FLOAT);
        }
        double area = 0;
        QCOMPARE(nc_inq_varid(ncid, "sampling_area", &var), NC_NOERR);
        QCOMPARE(nc_get_var_double(ncid, var, &area), NC_NOERR);
        // Given in cm², stored in m²: 54 / 10000.
        QCOMPARE(area, 0.0054);
        nc_close(ncid);
    }

    void stationFileMissing()
    {
        StationInfo station;
        QString error;
        QVERIFY(!ReadStationFile(QStringLiteral("/nirgends/station.ini"), station, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Die Stationsdatei „/nirgends/station.ini“ ist nicht zu gebrauchen: "
                                                 "sie lässt sich nicht öffnen")),
                 qPrintable(error));
    }

    // weather_code's flags are the codes that the readings' table describes,
    // and 0 for no precipitation; no code is missing, none is there twice.
    void weatherCodeFlags()
    {
        QList<int> described;
        // The counter is an int on purpose: a 16-bit one could not get past 32767 and the loop
        // would not end. All values that a code can take are tried, so a code added to the
        // readings' table is found without a change here.
        for (int code = -32768; code <= 32767; ++code)
            if (!WeatherCodeText(static_cast<std::int16_t>(code), 1.0f).description.isEmpty())
                described << code;
        QList<int> flagged;
        QStringList meanings;
        for (const WeatherCodeFlag& flag : WeatherCodeFlags()) {
            flagged << flag.code;
            meanings << QString::fromLatin1(flag.meaning);
        }
        // The order is compared too: 0 first, then the described codes ascending. As 0 is put in
        // front by hand, it must have no description of its own, or it would be expected twice.
        QCOMPARE(flagged, QList<int>{0} + described);
        QCOMPARE(meanings.first(), QStringLiteral("no_precipitation"));
        // A set keeps equal texts once, so the sizes agree only when every meaning is different.
        QCOMPARE(QSet<QString>(meanings.begin(), meanings.end()).size(), meanings.size());
    }

    // Every class has bounds: the known ones ClassSpans', the rest going on
    // as worked out by hand from the table's pattern.
    void classBounds()
    {
        // 33 bounds for 32 classes, class k reaching from bound k to bound k + 1. The steps are
        // ten of 125 µm, then five each of 250, 500, 1000 and 2000, and two of 4000.
        const QList<std::int32_t> diameters = {
            0,    125,  250,  375,  500,  625,   750,   875,   1000,  1125,  1250,
            1500, 1750, 2000, 2250, 2500, 3000,  3500,  4000,  4500,  5000,  6000,
            7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000, 24000, 28000,
        };
        // In tenths of a metre per second, with the same pattern: ten steps of 1, five each of 2,
        // 4, 8 and 16, and two of 32. Class 10 runs from 9 to 10, which is 0.9 to 1.0 m/s.
        const QList<std::int32_t> velocities = {
            0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 12, 14, 16, 18,  20,  24,
            28, 32, 36, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224,
        };
        QList<std::int32_t> gotDiameters, gotVelocities;
        for (int k = 1; k <= 33; ++k) {
            gotDiameters << ClassBoundDiameterMicrometres(k);
            gotVelocities << ClassBoundVelocityTenths(k);
        }
        QCOMPARE(gotDiameters, diameters);
        QCOMPARE(gotVelocities, velocities);
        // Bounds count from 1 to 33; the numbers just outside at either end must throw and not
        // give a value.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ClassBoundDiameterMicrometres(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, ClassBoundVelocityTenths(34));
    }

    // What the station lacks is said once, for a netCDF file: the table
    // has no place for it.
    void stationNotes_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QStringList>("notes");
        const double unset = std::numeric_limits<double>::quiet_NaN();
        // All missing details stand in one note, in a fixed order; the next row shows that given
        // ones drop out of the list while the order stays.
        QTest::newRow("netCDF, no station")
            << int(ExportFormat::NetCdf) << QString() << unset
            << QStringList{QStringLiteral("In „Juli.nc“ fehlen Angaben zur Station: Stationsname, Breite, Länge, Höhe, "
                                          "Institution. An ihrer Stelle stehen Füllwerte.")};
        QTest::newRow("netCDF, a name and a latitude")
            << int(ExportFormat::NetCdf) << QStringLiteral("Auenwiese") << 47.5
            << QStringList{QStringLiteral("In „Juli.nc“ fehlen Angaben zur Station: Länge, Höhe, Institution. "
                                          "An ihrer Stelle stehen Füllwerte.")};
        QTest::newRow("CSV, no station") << int(ExportFormat::Csv) << QString() << unset << QStringList{};
    }
    void stationNotes()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(double, latitude);
        QFETCH(QStringList, notes);
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(2));
        ExportTarget target;
        // The CSV row uses the .nc name as well: the form is chosen by target.format and not by
        // the suffix.
        target.output = folder.filePath(QStringLiteral("Juli.nc"));
        target.format = ExportFormat(format);
        target.station.name = name;
        target.station.latitude = latitude;
        const ExportResult result = ExportArchive(archive, {}, {}, target);
        QVERIFY2(result.written, qPrintable(result.failure));
        // The whole list is compared, so a further note of any kind would fail the test too.
        QCOMPARE(result.notes, notes);
    }

    void stationNotesNoneWhenWhole()
    {
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), SoundDays(1));
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("Juli.nc"));
        // The last member, the sampling area, is left unset. That brings no note as long as drop
        // sizes are not asked for.
        target.station = {QStringLiteral("Auenwiese"), 47.5, 11.25, 2071, QStringLiteral("IMGI"), {}};
        const ExportResult result = ExportArchive(archive, {}, {}, target);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.notes, QStringList{});
    }

    // Days of different lengths, more of them than a chunk of single values
    // (4096) holds and with chunk ends of the counts (288) inside days:
    // every interval comes back in its place, read by the netCDF library.
    void longExportKeepsEveryInterval()
    {
        constexpr int Days = 17;
        QList<fixtures::RawZipMember> members;
        std::vector<int> times, particles;
        std::vector<std::array<int, 3>> marked; // velocity, diameter, count
        for (int d = 0; d < Days; ++d) {
            const QDate date = QDate(2009, 7, 1).addDays(d);
            // Each day is 7 slots shorter than the one before, so days do not end at multiples of
            // 288: the first two days have 288 and 281 intervals, and the multiple 576 falls into
            // the third.
            for (int slot = 0; slot < 288 - 7 * d; ++slot) {
                members << Member(fixtures::IntervalFileName(date, slot / 12, slot % 12 * 5).toUtf8(),
                                  MarkedFile(date, d, slot));
                // The file's MEZ is UTC + 1 h.
                times.push_back(int(QDateTime(date, QTime(slot / 12, slot % 12 * 5), Qt::UTC)
                                        .toSecsSinceEpoch() / 60 - 60));
                particles.push_back(d * 1000 + slot);
                // The same cell that MarkedFile() fills, but with classes counted from 0 as the
                // arrays in the netCDF file are indexed.
                marked.push_back({slot % 32, d, slot + 1});
            }
        }
        QTemporaryDir source, folder;
        const QString archive = WriteArchive(source, QStringLiteral("a.zip"), members);
        ExportTarget target;
        target.output = folder.filePath(QStringLiteral("lang.nc"));
        const ExportResult result = ExportArchive(archive, {}, {}, target);
        QVERIFY2(result.written, qPrintable(result.failure));
        QCOMPARE(result.intervals, qsizetype(times.size()));

        int ncid = -1;
        QCOMPARE(nc_open(QFile::encodeName(target.output).constData(), NC_NOWRITE, &ncid), NC_NOERR);
        int time = -1;
        std::size_t records = 0;
        QCOMPARE(nc_inq_dimid(ncid, "time", &time), NC_NOERR);
        QCOMPARE(nc_inq_dimlen(ncid, time, &records), NC_NOERR);
        // The buffers are sized by the number of records found in the file itself, so the reads
        // fit even if that number is wrong; the comparison with the expected number follows once
        // the file is closed.
        const std::vector<int> readTimes = IntVariable(ncid, "time", records);
        const std::vector<int> readParticles = IntVariable(ncid, "particle_count", records);
        const std::vector<int> readCounts = IntVariable(ncid, "number_of_particles", records * 1024);
        nc_close(ncid);
        // Must stand before the loop, which uses the same index for the records read and for
        // `marked`.
        QCOMPARE(records, times.size());
        QCOMPARE(readTimes, times);
        QCOMPARE(readParticles, particles);
        // IntVariable() gives an empty vector when it fails, and the loop below would then read
        // outside it.
        QCOMPARE(readCounts.size(), records * 1024);
        for (std::size_t i = 0; i < records; ++i) {
            const auto [velocity, diameter, count] = marked[i];
            for (int cell = 0; cell < 1024; ++cell) {
                // Velocity is the slower index: day 1, slot 40 has velocity 8 and diameter 1, so
                // cell 8 * 32 + 1 = 257 must hold 41 and every other cell of that interval 0.
                const int expected = cell == velocity * 32 + diameter ? count : 0;
                // A plain comparison, as there are 1024 cells for every interval; the message is
                // put together only for a cell that is wrong.
                if (readCounts[i * 1024 + cell] != expected)
                    QFAIL(qPrintable(QStringLiteral("interval %1, cell %2: %3 instead of %4")
                                         .arg(i).arg(cell).arg(readCounts[i * 1024 + cell]).arg(expected)));
            }
        }
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestDayTable)
#include "tst_daytable.moc"
