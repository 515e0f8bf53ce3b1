#include "export/CommandLineParts.h"

#include "data/Printable.h"
#include "export/ExportCommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <csignal>
#include <cstring>
#include <utility>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

namespace tropolux {

namespace {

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

} // namespace

void KeepHiddenPath(const QString& path)
{
    HiddenPathSet = 0;
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.size() >= static_cast<qsizetype>(sizeof HiddenPath))
        return;
    std::memcpy(HiddenPath, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    HiddenPathSet = 1;
}

void PrepareProcessForCommand()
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

QString CommandHelpText(const QCommandLineParser& parser, const QString& executable)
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

CommandStart::CommandStart(const QStringList& arguments, QString command)
    : executable_(QFileInfo(arguments.value(0, QStringLiteral("tropolux"))).fileName()), command_(std::move(command))
{
}

int CommandStart::refuse(const QString& why)
{
    Say(stderr, QStringLiteral("%1 %2: %3").arg(executable_, command_, why));
    Print(stderr, QStringLiteral("„%1 %2 --help“ nennt die Optionen. / “%1 %2 --help” lists the options.\n")
                      .arg(PrintableName(executable_), command_));
    return status_ = ExportFailed;
}

std::optional<QString> CommandStart::archive(QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.parse(arguments)) {
        refuse(parser.errorText());
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, CommandHelpText(parser, executable_));
        status_ = ExportWritten;
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments().mid(1); // without the command's name
    if (positional.isEmpty()) {
        refuse(QStringLiteral("Es fehlt das Archiv. / The archive is missing."));
        return std::nullopt;
    }
    if (positional.size() > 1) {
        refuse(QStringLiteral("nur ein Archiv auf einmal / one archive at a time"));
        return std::nullopt;
    }
    return positional.first();
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void Say(std::FILE* stream, const QString& message)
{
    QStringList lines = message.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = PrintableName(line);
    Print(stream, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void ProgressBar::day(qsizetype done, qsizetype total)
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

void ProgressBar::clear()
{
    if (drawn_)
        Print(stderr, QStringLiteral("\r\x1b[K"));
    drawn_ = false;
    permille_ = -1;
}

QString ReadDays(const QCommandLineParser& parser, const QCommandLineOption& from, const QCommandLineOption& to,
                 AskedDays& days)
{
    const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    for (const auto& [option, day] : {std::pair{&from, &days.from}, std::pair{&to, &days.to}}) {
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

} // namespace tropolux
