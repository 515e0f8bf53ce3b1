#include "export/ExportCommandLine.h"

#include "export/DayExport.h"
#include "data/Printable.h"
#include "data/Station.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

namespace tropolux {

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// A message for the terminal, line by line in printable form: names come
// from the archive, the command line and the file system, and an escape
// sequence among them must not reach the terminal as one. The library
// shows names printable already (from their bytes, which only it has);
// this holds for whatever else a message quotes.
void Say(std::FILE* stream, const QString& message)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = PrintableName(line);
    Print(stream, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

// A bar on one terminal line, redrawn only when its tenth of a per cent
// changes: years of days would otherwise write more to the terminal than
// the export writes to its file.
class ProgressBar {
public:
    explicit ProgressBar(bool shown) : shown_(shown) {}

    void day(qsizetype done, qsizetype total)
    {
        if (!shown_ || total <= 0)
            return;
        const int permille = static_cast<int>(done * 1000 / total);
        if (permille == permille_)
            return;
        permille_ = permille;
        constexpr int Width = 40;
        const int filled = permille * Width / 1000;
        Print(stderr, QStringLiteral("\r[%1%2] %3 %  Tag %4 von %5")
                          .arg(QString(filled, QLatin1Char('#')), QString(Width - filled, QLatin1Char('.')))
                          .arg(permille / 10, 3)
                          .arg(done)
                          .arg(total));
        drawn_ = true;
    }

    // Clears the bar's line for a message or the end.
    void clear()
    {
        if (drawn_)
            Print(stderr, QStringLiteral("\r\x1b[K"));
        drawn_ = false;
        permille_ = -1;
    }

private:
    bool shown_;
    bool drawn_ = false;
    int permille_ = -1;
};

QString HelpText(const QCommandLineParser& parser, const QString& executable)
{
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), executable);
    return text + QStringLiteral(
        "\nExit-Status / exit status:\n"
        "  0  alles geschrieben / all written\n"
        "  1  nichts geschrieben: falscher Aufruf, Archiv oder Ausgabe fehlerhaft /\n"
        "     nothing written: a wrong call, or the archive or output failed\n"
        "  2  geschrieben, aber beschädigte Intervalldateien übergangen /\n"
        "     written, but damaged interval files left out\n");
}

// A hidden file of the output's, for a signal that ends the export: it
// removes the file, so that no half file is left. Where the output is
// written without a name there is none, or one for milliseconds; on a file
// system without unnamed files it is the output itself until its end. Set
// and cleared on the export's thread, read by the handler alone.
char HiddenPath[4096];
volatile std::sig_atomic_t HiddenPathSet = 0;

void RemoveHiddenAndEnd(int signal)
{
    if (HiddenPathSet)
        ::unlink(HiddenPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void KeepHiddenPath(const QString& path)
{
    HiddenPathSet = 0;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.size() >= static_cast<qsizetype>(sizeof HiddenPath))
        return;
    std::memcpy(HiddenPath, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    HiddenPathSet = 1;
}

// The export's options, as its help names them.
struct ExportOptions {
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Erster Tag / first day (JJJJ-MM-TT / YYYY-MM-DD)"),
                            QStringLiteral("DATUM")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Letzter Tag / last day (JJJJ-MM-TT / YYYY-MM-DD)"),
                          QStringLiteral("DATUM")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("netcdf oder csv; ohne Angabe csv für einen Namen auf .csv, sonst netcdf / "
                       "netcdf or csv; by default csv for a name ending in .csv, netcdf otherwise"),
        QStringLiteral("FORMAT")};
    QCommandLineOption output{QStringList{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Die Ausgabedatei (nötig) / the output file (required)"),
                              QStringLiteral("DATEI")};
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("Eine vorhandene Ausgabedatei ersetzen / replace an existing output file")};
    QCommandLineOption dialect{
        QStringLiteral("csv-dialect"),
        QStringLiteral("Form der CSV-Tabelle: tools (Vorgabe: Kommas, Dezimalpunkt, ISO-8601-Zeiten in UTC und "
                       "MEZ, gleich in jeder Sprache) oder excel-de (Semikolons, Dezimalkomma, BOM, deutsche "
                       "Spalten) / the CSV table's form: tools (the default: commas, decimal point, ISO 8601 "
                       "times in UTC and MEZ, the same in every language) or excel-de (semicolons, decimal "
                       "comma, BOM, German columns)"),
        QStringLiteral("FORM")};
    QCommandLineOption station{
        QStringLiteral("station"),
        QStringLiteral("Stationsdatei (INI oder JSON: name, latitude, longitude, altitude, institution) für die "
                       "netCDF-Datei / station file (INI or JSON: name, latitude, longitude, altitude, "
                       "institution) for the netCDF file"),
        QStringLiteral("DATEI")};
    QCommandLineOption dropSizes{
        QStringLiteral("dsd"),
        QStringLiteral("Tropfengrößenverteilung N(D), Nt, Regenrate aus dem Spektrum, LWC, Reflektivität (dBZ), Dm, "
                       "σm und Nw jedes Intervalls mit ausgeben; braucht die Messfläche / add each interval's drop "
                       "size distribution N(D), Nt, rain rate from the spectrum, LWC, reflectivity (dBZ), Dm, "
                       "sigma_m and Nw; needs the sampling area")};
    QCommandLineOption samplingArea{
        QStringLiteral("sampling-area"),
        QStringLiteral("Messfläche des Sensors in cm², statt der aus --station / the sensor's sampling area in cm², "
                       "instead of the one from --station"),
        QStringLiteral("CM2")};
};

void SetUpParser(QCommandLineParser& parser, const ExportOptions& options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Exportiert die Intervalle eines Archivs (alle Tage oder die von --from bis --to) in eine netCDF-Datei "
        "nach CF-1.10 oder eine CSV-Tabelle. Beschädigte Intervalldateien werden genannt und übergangen.\n"
        "Exports an archive's intervals (every day, or those from --from to --to) to a CF-1.10 netCDF file or "
        "a CSV table. Damaged interval files are named and left out."));
    parser.addHelpOption();
    parser.addOptions({options.from, options.to, options.format, options.output, options.force, options.dialect,
                       options.station, options.dropSizes, options.samplingArea});
    parser.addPositionalArgument(QStringLiteral("export"), QStringLiteral("Der Befehl / the command"),
                                 QStringLiteral("export"));
    parser.addPositionalArgument(QStringLiteral("ARCHIV"),
                                 QStringLiteral("Das Zip-Archiv mit den Intervalldateien / the zip archive of interval files"));
}

// The days asked for; an end not asked for stays invalid.
struct AskedDays {
    QDate from;
    QDate to;
};

// Reads --from and --to; empty when they name days in order, else why not.
QString ReadDays(const QCommandLineParser& parser, const ExportOptions& options, AskedDays& days)
{
    const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    for (const auto& [option, day] : {std::pair{&options.from, &days.from}, std::pair{&options.to, &days.to}}) {
        if (!parser.isSet(*option))
            continue;
        const QString text = parser.value(*option);
        *day = isoDate.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (!day->isValid())
            return QStringLiteral("„%1“ ist kein Datum der Form JJJJ-MM-TT (--%2). / "
                                  "“%1” is no date YYYY-MM-DD (--%2).")
                .arg(text, option->names().first());
    }
    if (days.from.isValid() && days.to.isValid() && days.from > days.to)
        return QStringLiteral("--from %1 liegt nach --to %2. / --from %1 is after --to %2.")
            .arg(days.from.toString(Qt::ISODate), days.to.toString(Qt::ISODate));
    return {};
}

// Reads where and how the export writes: the output, the table's form, the
// station and the format. Empty when the options make sense, else why not.
QString ReadTarget(const QCommandLineParser& parser, const ExportOptions& options, ExportTarget& target)
{
    target.output = parser.value(options.output);
    target.replace = parser.isSet(options.force);
    target.program = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
    // The table's syntax is the form's, never the locale's: the same call
    // must write the same bytes in a German and an English shell.
    const QString dialectName = parser.isSet(options.dialect) ? parser.value(options.dialect) : QStringLiteral("tools");
    if (dialectName == QStringLiteral("tools"))
        target.csvDialect = CsvDialect::Tools;
    else if (dialectName == QStringLiteral("excel-de"))
        target.csvDialect = CsvDialect::ExcelDe;
    else
        return QStringLiteral("Unbekannte CSV-Form „%1“: tools oder excel-de. / Unknown CSV form “%1”: tools or excel-de.")
            .arg(dialectName);
    if (parser.isSet(options.station)) {
        QString problem;
        if (!ReadStationFile(parser.value(options.station), target.station, &problem))
            return problem;
    }
    target.dropSizes = parser.isSet(options.dropSizes);
    if (parser.isSet(options.samplingArea)) {
        // A decimal comma as a German user types it, or a point.
        const QString text = parser.value(options.samplingArea).trimmed();
        bool ok = false;
        const double squareCentimetres = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        const SamplingArea area = SamplingArea::Fixed(ok ? squareCentimetres : 0);
        if (const QString problem = SamplingAreaProblem(area); !ok || !problem.isEmpty())
            return QStringLiteral("--sampling-area „%1“: die Messfläche muss eine Zahl über 0 cm² sein. / "
                                  "--sampling-area “%1”: the sampling area must be a number above 0 cm2.")
                .arg(PrintableName(text));
        target.station.samplingArea = area;
    }
    const QString formatName = parser.isSet(options.format) ? parser.value(options.format).toLower()
        : target.output.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? QStringLiteral("csv")
                                                                               : QStringLiteral("netcdf");
    if (formatName == QStringLiteral("csv"))
        target.format = ExportFormat::Csv;
    else if (formatName == QStringLiteral("netcdf"))
        target.format = ExportFormat::NetCdf;
    else
        return QStringLiteral("Unbekanntes Format „%1“: netcdf oder csv. / Unknown format “%1”: netcdf or csv.")
            .arg(parser.value(options.format));
    return {};
}

// The process as a long export wants it, set once before it starts.
void PrepareProcessForExport()
{
    // Large buffers taken and given back day after day (a chunk's megabyte,
    // the days made ready ahead): kept in the heap, they are not mapped and
    // faulted in again each time, which once cost a fifth of the export's
    // time.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Without TZ, glibc looks at /etc/localtime again whenever local time
    // is asked for; the same zone, named once, spares those reads.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    // A signal that ends the export takes its hidden file along.
    struct sigaction ending {};
    ending.sa_handler = RemoveHiddenAndEnd;
    sigemptyset(&ending.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &ending, nullptr);
}

// Exports the archive with a progress bar where the terminal shows one,
// and each member left out said as it is met.
ExportResult ExportWithProgress(const QString& archive, const AskedDays& days, const ExportTarget& target)
{
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    ExportProgress progress;
    progress.hidden = KeepHiddenPath;
    progress.day = [&](qsizetype done, qsizetype total) { bar.day(done, total); };
    progress.skipped = [&](const QString& message) {
        bar.clear();
        Say(stderr, message);
    };
    const ExportResult result = ExportArchive(archive, days.from, days.to, target, progress);
    bar.clear();
    return result;
}

// Says how the export ended and gives the exit status that tells it.
int ReportExport(const ExportResult& result, const QString& executable, const ExportTarget& target, bool stationGiven)
{
    if (!result.written) {
        Say(stderr, QStringLiteral("%1 export: %2").arg(executable, result.failure));
        return ExportFailed;
    }
    for (const QString& note : result.notes)
        Say(stderr, note
                        + (stationGiven || !note.contains(QStringLiteral("Angaben zur Station"))
                               ? QString()
                               : QStringLiteral(" (--station DATEI nennt sie.)")));
    Say(stdout, QStringLiteral("„%1“ geschrieben: %2 %3, %4 %5; %6 %7 übergangen.")
                    .arg(PrintableName(target.output))
                    .arg(result.days)
                    .arg(result.days == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"))
                    .arg(result.intervals)
                    .arg(result.intervals == 1 ? QStringLiteral("Intervall") : QStringLiteral("Intervalle"))
                    .arg(result.skipped)
                    .arg(result.skipped == 1 ? QStringLiteral("Intervalldatei") : QStringLiteral("Intervalldateien")));
    return result.skipped > 0 ? ExportWrittenSkipping : ExportWritten;
}

} // namespace

int RunExportCommand(const QStringList& arguments)
{
    const QString executable = QFileInfo(arguments.value(0, QStringLiteral("tropolux"))).fileName();
    const ExportOptions options;
    QCommandLineParser parser;
    SetUpParser(parser, options);
    const auto refuse = [&](const QString& why) {
        Say(stderr, QStringLiteral("%1 export: %2").arg(executable, why));
        Print(stderr, QStringLiteral("„%1 export --help“ nennt die Optionen. / “%1 export --help” lists the options.\n")
                          .arg(PrintableName(executable)));
        return ExportFailed;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, HelpText(parser, executable));
        return ExportWritten;
    }
    const QStringList positional = parser.positionalArguments().mid(1); // without "export"
    if (positional.isEmpty())
        return refuse(QStringLiteral("Es fehlt das Archiv. / The archive is missing."));
    if (positional.size() > 1)
        return refuse(QStringLiteral("nur ein Archiv auf einmal / one archive at a time"));
    if (!parser.isSet(options.output))
        return refuse(QStringLiteral("Es fehlt die Ausgabedatei (-o DATEI). / The output file (-o FILE) is missing."));
    AskedDays days;
    if (const QString problem = ReadDays(parser, options, days); !problem.isEmpty())
        return refuse(problem);
    ExportTarget target;
    if (const QString problem = ReadTarget(parser, options, target); !problem.isEmpty())
        return refuse(problem);

    PrepareProcessForExport();
    const ExportResult result = ExportWithProgress(positional.first(), days, target);
    return ReportExport(result, executable, target, parser.isSet(options.station));
}

} // namespace tropolux
