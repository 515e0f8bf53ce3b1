/*
 * Carries the export command from its arguments to its exit status. RunExportCommand first settles
 * the archive, the days and the target, and a refusal at any of these steps ends the command
 * before the export starts. ExportWithProgress then runs ExportArchive with callbacks that draw
 * the bar and name members left out, and ReportExport turns the result into messages and a status.
 * Failures, notes and skipped members go to standard error; the closing line of a successful
 * export goes to standard output.
 */
#include "export/ExportCommandLine.h"

#include "export/CommandLineParts.h"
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

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace tropolux {

namespace {

// The export's options, as its help names them.
struct ExportOptions {
    // The same option objects are registered in SetUpParser and asked for afterwards, so each name
    // is spelled only here. Options with a value name, such as DATUM, take an argument; those
    // without one are plain switches.
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Erster Tag / first day (JJJJ-MM-TT / YYYY-MM-DD)"),
                            QStringLiteral("DATUM")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Letzter Tag / last day (JJJJ-MM-TT / YYYY-MM-DD)"),
                          QStringLiteral("DATUM")};
    QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("netcdf oder csv; ohne Angabe csv für einen Namen auf .csv, sonst netcdf / "
                       "netcdf or csv; by default csv for a name ending in .csv, netcdf otherwise"),
        QStringLiteral("FORMAT")};
    // The parser itself does not enforce a required option; RunExportCommand checks for this one.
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
    // An option must be in this list to be recognized: the parser rejects one it was not given,
    // and asking it for the value of such an option yields only a warning and an empty text.
    parser.addOptions({options.from, options.to, options.format, options.output, options.force, options.dialect,
                       options.station, options.dropSizes, options.samplingArea});
    // Positional arguments are declared for the help text only. The parser does not check that
    // they are there.
    parser.addPositionalArgument(QStringLiteral("export"), QStringLiteral("Der Befehl / the command"),
                                 QStringLiteral("export"));
    parser.addPositionalArgument(QStringLiteral("ARCHIV"),
                                 QStringLiteral("Das Zip-Archiv mit den Intervalldateien / the zip archive of interval files"));
}

// Reads where and how the export writes: the output, the table's form, the
// station and the format. Empty when the options make sense, else why not.
QString ReadTarget(const QCommandLineParser& parser, const ExportOptions& options, ExportTarget& target)
{
    target.output = parser.value(options.output);
    target.replace = parser.isSet(options.force);
    // Takes the name and version from the application object, so both must be set before the
    // command runs.
    target.program = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion();
    // The table's syntax is the form's, never the locale's: the same call
    // must write the same bytes in a German and an English shell.
    const QString dialectName = parser.isSet(options.dialect) ? parser.value(options.dialect) : QStringLiteral("tools");
    // The form's name is compared exactly as typed, so "Excel-DE" is refused, while the format
    // further down is lowered first and may be written "CSV".
    if (dialectName == QStringLiteral("tools"))
        target.csvDialect = CsvDialect::Tools;
    else if (dialectName == QStringLiteral("excel-de"))
        target.csvDialect = CsvDialect::ExcelDe;
    else
        return QStringLiteral("Unbekannte CSV-Form „%1“: tools oder excel-de. / Unknown CSV form “%1”: tools or excel-de.")
            .arg(dialectName);
    // The station file is read before --sampling-area is looked at, so that an area given on the
    // command line replaces the file's and the rest of the station stays.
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
        // With the comma turned into a point, the C locale reads "54,5" and "54.5" alike. There is
        // no thousands separator: "1,234" is 1.234, and "1.234,5" ends up with two points and is
        // refused.
        const double squareCentimetres = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        // Text that is no number becomes an area of 0. The check of ok below refuses it in any
        // case, and the message shows the text as typed, made printable.
        const SamplingArea area = SamplingArea::Fixed(ok ? squareCentimetres : 0);
        if (const QString problem = SamplingAreaProblem(area); !ok || !problem.isEmpty())
            return QStringLiteral("--sampling-area „%1“: die Messfläche muss eine Zahl über 0 cm² sein. / "
                                  "--sampling-area “%1”: the sampling area must be a number above 0 cm2.")
                .arg(PrintableName(text));
        target.station.samplingArea = area;
    }
    // A given --format wins over the file's name, so "-o tage.csv --format netcdf" writes netCDF.
    // Without it, "Tage.CSV" means csv, and any other ending, or none, means netcdf.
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

// Exports the archive with a progress bar where the terminal shows one,
// and each member left out said as it is met.
ExportResult ExportWithProgress(const QString& archive, const AskedDays& days, const ExportTarget& target)
{
    // The bar is tied to standard error, the stream it is drawn on, so redirecting standard output
    // does not turn it off.
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    ExportProgress progress;
    // Receives the hidden file's name while there is one and an empty name afterwards, so the
    // latest name passed on is the one still to be removed.
    progress.hidden = KeepHiddenPath;
    progress.day = [&](qsizetype done, qsizetype total) { bar.day(done, total); };
    progress.skipped = [&](const QString& message) {
        // The bar and the messages share standard error; without clearing first, a message would
        // run into the bar's line.
        bar.clear();
        Say(stderr, message);
    };
    const ExportResult result = ExportArchive(archive, days.from, days.to, target, progress);
    // Clears the bar once more whatever the outcome, before ReportExport prints.
    bar.clear();
    return result;
}

// Says how the export ended and gives the exit status that tells it.
int ReportExport(const ExportResult& result, const QString& executable, const ExportTarget& target, bool stationGiven)
{
    // On failure only the reason is printed; notes and counts describe a written file and are
    // passed over.
    if (!result.written) {
        Say(stderr, QStringLiteral("%1 export: %2").arg(executable, result.failure));
        return ExportFailed;
    }
    // The hint about --station is added only when no station file was given and the note contains
    // these German words. They must match the wording of the note where it is made: if that
    // changes, the hint silently disappears.
    for (const QString& note : result.notes)
        Say(stderr, note
                        + (stationGiven || !note.contains(QStringLiteral("Angaben zur Station"))
                               ? QString()
                               : QStringLiteral(" (--station DATEI nennt sie.)")));
    // Each count picks its own singular or plural: 1 day, 143 intervals and 1 skipped give "1 Tag,
    // 143 Intervalle; 1 Intervalldatei übergangen."
    Say(stdout, QStringLiteral("„%1“ geschrieben: %2 %3, %4 %5; %6 %7 übergangen.")
                    .arg(PrintableName(target.output))
                    .arg(result.days)
                    .arg(result.days == 1 ? QStringLiteral("Tag") : QStringLiteral("Tage"))
                    .arg(result.intervals)
                    .arg(result.intervals == 1 ? QStringLiteral("Intervall") : QStringLiteral("Intervalle"))
                    .arg(result.skipped)
                    .arg(result.skipped == 1 ? QStringLiteral("Intervalldatei") : QStringLiteral("Intervalldateien")));
    // Members left out change the status even though the file was written, so a script can tell a
    // complete export from a partial one. The example above returns ExportWrittenSkipping.
    return result.skipped > 0 ? ExportWrittenSkipping : ExportWritten;
}

} // namespace

int RunExportCommand(const QStringList& arguments)
{
    CommandStart start(arguments, QStringLiteral("export"));
    const ExportOptions options;
    QCommandLineParser parser;
    SetUpParser(parser, options);
    // Without an archive there is nothing to export, and the status that start holds is the
    // command's result.
    const std::optional<QString> archive = start.archive(parser, arguments);
    if (!archive)
        return start.status();
    if (!parser.isSet(options.output))
        return start.refuse(QStringLiteral("Es fehlt die Ausgabedatei (-o DATEI). / The output file (-o FILE) is missing."));
    // Starts with both ends open; an end that stays an invalid date does not limit the export.
    AskedDays days;
    if (const QString problem = ReadDays(parser, options.from, options.to, days); !problem.isEmpty())
        return start.refuse(problem);
    ExportTarget target;
    if (const QString problem = ReadTarget(parser, options, target); !problem.isEmpty())
        return start.refuse(problem);

    // Comes after the last refusal and before the export, which is the first step that can report
    // a hidden file.
    PrepareProcessForCommand();
    const ExportResult result = ExportWithProgress(*archive, days, target);
    return ReportExport(result, start.executable(), target, parser.isSet(options.station));
}

} // namespace tropolux
