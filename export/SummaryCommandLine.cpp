/*
 * Carries one summary from the command line to its exit status: the options are read into an
 * Asked, the archive's figures are read for the days asked for, grouped into rows, turned into CSV
 * and written to a file or standard output. The steps that read options or write report by a
 * string that is empty on success and otherwise holds the message for the user. Problems with the
 * options are refused before the figures are read; what fails after that ends in ExportFailed.
 * Asked is filled once and only read afterwards.
 */
#include "export/SummaryCommandLine.h"

#include "export/ArchiveFigures.h"
#include "export/CommandLineParts.h"
#include "export/DayExport.h"
#include "export/ExportCommandLine.h"
#include "export/OutputFile.h"
#include "export/SummaryCsv.h"
#include "data/Printable.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace tropolux {

namespace {

// The options are kept as members because the same objects are registered with the parser and
// later used to ask it for their values. None has a default in the parser: ReadPeriod supplies
// "day" and Asked supplies the gap, so the defaults that these help texts name are plain words, to
// be changed together with those.
struct SummaryOptions {
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Erster Tag / first day (JJJJ-MM-TT / YYYY-MM-DD)"),
                            QStringLiteral("DATUM")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Letzter Tag / last day (JJJJ-MM-TT / YYYY-MM-DD)"),
                          QStringLiteral("DATUM")};
    QCommandLineOption by{QStringLiteral("by"),
                          QStringLiteral("Eine Zeile je day (Tag, die Vorgabe), month, year oder event (Regenereignis) / "
                                         "a row per day (the default), month, year or event (rain event)"),
                          QStringLiteral("ZEITRAUM")};
    QCommandLineOption gap{QStringLiteral("gap"),
                           QStringLiteral("Trockene Minuten, die zwei Ereignisse trennen (Vorgabe 60) / "
                                          "dry minutes that part two events (default 60)"),
                           QStringLiteral("MINUTEN")};
    QCommandLineOption output{QStringList{QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("Die Ausgabedatei; ohne Angabe die Standardausgabe / "
                                             "the output file; standard output without one"),
                              QStringLiteral("DATEI")};
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("Eine vorhandene Ausgabedatei ersetzen / replace an existing output file")};
};

void SetUpParser(QCommandLineParser& parser, const SummaryOptions& options)
{
    parser.setApplicationDescription(QStringLiteral(
        "Summiert die Tage eines Archivs (alle oder die von --from bis --to) je Tag, Monat, Jahr oder "
        "Regenereignis zu einer CSV-Tabelle: Intervalle, Regendauer, Summe, höchste Intensität, übergangene "
        "Dateien. Zeiten in MEZ.\n"
        "Sums an archive's days (all, or those from --from to --to) by day, month, year or rain event into a CSV "
        "table: intervals, rain duration, total, peak intensity, files left out. Times in MEZ (UTC+1)."));
    parser.addHelpOption();
    parser.addOptions({options.from, options.to, options.by, options.gap, options.output, options.force});
    // Positional arguments only shape the help text: QCommandLineParser checks neither their
    // number nor their order.
    parser.addPositionalArgument(QStringLiteral("summary"), QStringLiteral("Der Befehl / the command"),
                                 QStringLiteral("summary"));
    parser.addPositionalArgument(QStringLiteral("ARCHIV"),
                                 QStringLiteral("Das Zip-Archiv mit den Intervalldateien / the zip archive of interval files"));
}

// What the summary is asked for, beside the days.
struct Asked {
    AskedDays days;
    SummaryPeriod period = SummaryPeriod::Day;
    // Keeps this default without --gap. It is handed to SummaryRows for every period, and ReadGap
    // checks a given value whatever --by says.
    int gapMinutes = DefaultEventGapMinutes;
    QString output; // empty for standard output
    bool replace = false;
};

// Sets the period, or returns a message that names the four words. The comparison is exact, so
// "Day" or a shortened "mon" is refused.
QString ReadPeriod(const QCommandLineParser& parser, const SummaryOptions& options, Asked& asked)
{
    // Asks whether the option was given, not whether its value is empty: an empty --by is then
    // refused as unknown instead of passing for the default.
    const QString by = parser.isSet(options.by) ? parser.value(options.by) : QStringLiteral("day");
    const QList<std::pair<QString, SummaryPeriod>> periods = {
        {QStringLiteral("day"), SummaryPeriod::Day},
        {QStringLiteral("month"), SummaryPeriod::Month},
        {QStringLiteral("year"), SummaryPeriod::Year},
        {QStringLiteral("event"), SummaryPeriod::Event},
    };
    for (const auto& [name, period] : periods)
        if (by == name) {
            asked.period = period;
            return {};
        }
    return QStringLiteral("Unbekannter Zeitraum „%1“: day, month, year oder event. / "
                          "Unknown period “%1”: day, month, year or event.")
        .arg(by);
}

// Takes whole minutes from 1 to 10080, which is 7 * 24 * 60, a week. The field is overwritten
// before the check, so after a message it may hold a refused value and must not be used.
QString ReadGap(const QCommandLineParser& parser, const SummaryOptions& options, Asked& asked)
{
    if (!parser.isSet(options.gap))
        return {};
    bool number = false;
    asked.gapMinutes = parser.value(options.gap).toInt(&number);
    // toInt clears the flag for text such as "abc" or "1.5" and for numbers beyond an int; 0 and
    // negative numbers do parse and are caught by the lower bound.
    if (!number || asked.gapMinutes < 1 || asked.gapMinutes > 7 * 24 * 60)
        return QStringLiteral("„%1“ ist keine Zahl von Minuten zwischen 1 und 10080 (--gap). / "
                              "“%1” is no number of minutes from 1 to 10080 (--gap).")
            .arg(parser.value(options.gap));
    return {};
}

// Reads the days, then the period, then the gap, and stops at the first problem, so the user is
// told of one at a time. Output and replace are set even then, but the caller drops them.
QString ReadAsked(const QCommandLineParser& parser, const SummaryOptions& options, Asked& asked)
{
    QString problem = ReadDays(parser, options.from, options.to, asked.days);
    if (problem.isEmpty())
        problem = ReadPeriod(parser, options, asked);
    if (problem.isEmpty())
        problem = ReadGap(parser, options, asked);
    asked.output = parser.value(options.output);
    asked.replace = parser.isSet(options.force);
    // An empty output stands for standard output from here on. An empty name given with -o must
    // therefore be refused here, while isSet can still tell it from no option at all.
    if (problem.isEmpty() && parser.isSet(options.output) && asked.output.isEmpty())
        problem = QStringLiteral("Es fehlt der Name der Ausgabedatei. / The output file's name is missing.");
    return problem;
}

// Reads the figures while the bar on standard error follows the days. The callbacks hold the bar
// by reference, which works because it is declared before them and outlives the call that uses
// them.
ArchiveFigures ReadWithProgress(const QString& archive, const AskedDays& days)
{
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    FiguresProgress progress;
    progress.day = [&](qsizetype done, qsizetype total) { bar.day(done, total); };
    // The bar is cleared before a message so that the two do not share a line; the next day
    // reported goes to the bar again.
    progress.skipped = [&](const QString& message) {
        bar.clear();
        Say(stderr, message);
    };
    ArchiveFigures figures = ReadArchiveFigures(archive, days.from, days.to, progress);
    // Cleared once more at the end, since the caller's next message may go to the same terminal.
    bar.clear();
    return figures;
}

// write() may take fewer bytes than it is offered: of 10000 bytes it may take 4096, and the next
// round then offers the 5904 from there on. An empty array succeeds without a call. On failure,
// part of the bytes may already have been written.
bool WriteAll(int fd, const QByteArray& bytes, QString& reason)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        // A signal came before any byte was written: nothing is lost, and the same bytes are
        // offered again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            // errno is read at once, before another call can change it.
            reason = qt_error_string(errno);
            return false;
        }
        done += written;
    }
    return true;
}

// Writes the table whole to the output, or to standard output; empty when
// done, else why not.
QString WriteTable(const QByteArray& table, const Asked& asked)
{
    QString reason;
    // Standard output gets the bytes directly, so a failure can leave part of the table there;
    // only a named file appears whole or not at all.
    if (asked.output.isEmpty())
        return WriteAll(STDOUT_FILENO, table, reason)
            ? QString()
            : QStringLiteral("Die Tabelle ließ sich nicht ausgeben: %1.").arg(reason);
    // Each early return below relies on the destructor, which removes the file as long as it has
    // not been placed.
    OutputFile file(asked.output, KeepHiddenPath);
    QString failure;
    if (!file.create(OutputFile::Writer::Descriptor, failure))
        return failure;
    if (!WriteAll(file.descriptor(), table, reason))
        return QStringLiteral("Die Tabelle „%1“ ließ sich nicht schreiben: %2.").arg(PrintableName(asked.output), reason);
    // Comes last, after every byte is written: from here on the table is visible under its name.
    if (!file.place(asked.replace, failure))
        return failure;
    return {};
}

// The count with its German noun: 1 gives "1 Tag", while 0 and 31 take the plural, "31 Tage".
QString RowsText(qsizetype rows, SummaryPeriod period)
{
    const bool one = rows == 1;
    switch (period) {
    case SummaryPeriod::Day: return QStringLiteral("%1 %2").arg(rows).arg(one ? QStringLiteral("Tag") : QStringLiteral("Tage"));
    case SummaryPeriod::Month: return QStringLiteral("%1 %2").arg(rows).arg(one ? QStringLiteral("Monat") : QStringLiteral("Monate"));
    case SummaryPeriod::Year: return QStringLiteral("%1 %2").arg(rows).arg(one ? QStringLiteral("Jahr") : QStringLiteral("Jahre"));
    case SummaryPeriod::Event: return QStringLiteral("%1 %2").arg(rows).arg(one ? QStringLiteral("Ereignis") : QStringLiteral("Ereignisse"));
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new period lacks its noun.
    return {};
}

// A German message when the output named must not be written, as the
// export's rules say (ExportTargetProblem); empty for standard output.
QString OutputProblem(const Asked& asked, const QString& archive)
{
    if (asked.output.isEmpty())
        return {};
    ExportTarget target;
    target.output = asked.output;
    target.replace = asked.replace;
    return ExportTargetProblem(target, archive);
}

int Summarise(const QString& archive, const Asked& asked, const QString& executable)
{
    // Prints the message with the command's name before it and gives the status, so that each
    // check below ends in one return.
    const auto fail = [&](const QString& why) {
        Say(stderr, QStringLiteral("%1 summary: %2").arg(executable, why));
        return ExportFailed;
    };
    // Checked before the archive's figures are read, so that a refused name costs no long wait.
    // place() looks again at the end, as the folder may have changed by then.
    if (const QString problem = OutputProblem(asked, archive); !problem.isEmpty())
        return fail(problem);
    const ArchiveFigures figures = ReadWithProgress(archive, asked.days);
    if (!figures.read)
        return fail(figures.failure);
    // The archive was read but holds nothing for these days. Returning before WriteTable means
    // that no file with a bare header is made and an existing output stays as it is, even with
    // --force.
    if (figures.days.empty())
        return fail(QStringLiteral("Das Archiv „%1“ enthält im Zeitraum keine Intervalldateien "
                                   "(Tropolux_JJJJMMTThhmm….csv); es wird nichts geschrieben.")
                        .arg(PrintableName(QFileInfo(archive).fileName())));
    const std::vector<SummaryRow> rows = SummaryRows(figures.days, asked.period, asked.gapMinutes);
    if (const QString failure = WriteTable(SummaryCsv(rows, asked.period), asked); !failure.isEmpty())
        return fail(failure);
    const QString written = asked.output.isEmpty() ? QStringLiteral("Zusammenfassung ausgegeben")
                                                   : QStringLiteral("„%1“ geschrieben").arg(PrintableName(asked.output));
    // The table may go to standard output: the closing line goes beside it.
    Say(asked.output.isEmpty() ? stderr : stdout,
        QStringLiteral("%1: %2; %3 %4 übergangen.")
            .arg(written, RowsText(qsizetype(rows.size()), asked.period))
            .arg(figures.leftOut)
            .arg(figures.leftOut == 1 ? QStringLiteral("Intervalldatei") : QStringLiteral("Intervalldateien")));
    // Files left out do not undo the table: it is written, and the status of its own lets a script
    // notice the gaps.
    return figures.leftOut > 0 ? ExportWrittenSkipping : ExportWritten;
}

} // namespace

int RunSummaryCommand(const QStringList& arguments)
{
    CommandStart start(arguments, QStringLiteral("summary"));
    const SummaryOptions options;
    QCommandLineParser parser;
    SetUpParser(parser, options);
    const std::optional<QString> archive = start.archive(parser, arguments);
    if (!archive)
        return start.status();
    Asked asked;
    // Comes after start.archive, for the parser has values to give only once the arguments are
    // parsed.
    if (const QString problem = ReadAsked(parser, options, asked); !problem.isEmpty())
        return start.refuse(problem);
    // Runs only for accepted arguments, and before Summarise reads figures or creates an output.
    PrepareProcessForCommand();
    return Summarise(*archive, asked, start.executable());
}

} // namespace tropolux
