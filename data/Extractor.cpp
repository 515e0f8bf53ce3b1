#include "data/Extractor.h"

#include <QDir>

namespace tropolux {

namespace {

// Exit codes of Info-ZIP UnZip.
constexpr int UnzipFine = 0;
constexpr int UnzipWarnings = 1; // e.g. "../" stripped from a member name
constexpr int UnzipArchiveNotFound = 9;
constexpr int UnzipNoMatchingMembers = 11;

QString OutputTail(const QString& output)
{
    constexpr int Lines = 3;
    const QStringList lines = output.trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(qMax(0, lines.size() - Lines)).join(QLatin1Char('\n')).trimmed();
}

} // namespace

QString ExtractorProgram()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Unzip.exe");
#else
    return QStringLiteral("unzip");
#endif
}

ExtractorCall ExtractorCommand(const QString& archiveName, const QString& selectedDate,
                               const QString& dataDir)
{
    return ExtractorCall{ExtractorProgram(),
                         {QStringLiteral("-n"), QStringLiteral("-C"), archiveName,
                          QStringLiteral("Tropolux_") + selectedDate + QLatin1Char('*'),
                          QStringLiteral("-d"), dataDir}};
}

Extractor::Extractor()
{
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

Extractor::~Extractor()
{
    stop();
}

QString Extractor::start(const ExtractorCall& call, const QString& archiveName)
{
    stop();
    archiveName_ = archiveName;
    programName_ = call.program;
    clock_.start();
    process_.start(call.program, call.arguments);
    if (process_.waitForStarted())
        return {};
    return QStringLiteral("Das Entpackprogramm „%1“ lässt sich nicht starten: %2.\n"
                          "Ohne es können die Tagesdaten aus „%3“ nicht gelesen werden.")
        .arg(call.program, process_.errorString(), archiveName);
}

bool Extractor::running() const
{
    return process_.state() != QProcess::NotRunning;
}

void Extractor::stop()
{
    if (!running())
        return;
    process_.kill();
    process_.waitForFinished();
}

QString Extractor::outcomeMessage()
{
    if (process_.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("Das Entpackprogramm „%1“ wurde beim Entpacken von „%2“ beendet, "
                              "bevor es fertig war.")
            .arg(programName_, archiveName_);
    return ExtractorExitMessage(process_.exitCode(), archiveName_,
                                QString::fromLocal8Bit(process_.readAll()));
}

ExtractorWait WaitForExtractor(Extractor& extractor, const WaitHooks& hooks,
                               const std::function<bool()>& abandon, qint64 limitMs)
{
    constexpr std::int32_t PollMs = 50;
    while (extractor.running()) {
        if (abandon && abandon())
            return ExtractorWait::Abandoned;
        const qint64 left = limitMs - extractor.runningMs();
        if (left <= 0) {
            extractor.stop();
            return ExtractorWait::TimedOut;
        }
        hooks.pumpEvents(static_cast<std::int32_t>(qMin<qint64>(left, PollMs)));
    }
    return abandon && abandon() ? ExtractorWait::Abandoned : ExtractorWait::Ended;
}

QString ExtractorExitMessage(int exitCode, const QString& archiveName, const QString& output)
{
    switch (exitCode) {
    case UnzipFine:
    case UnzipWarnings:
    case UnzipNoMatchingMembers:
        return {};
    case UnzipArchiveNotFound:
        return QStringLiteral("Das Archiv „%1“ wurde im Ordner „%2“ nicht gefunden oder ist "
                              "kein lesbares Zip-Archiv.")
            .arg(archiveName, QDir::currentPath());
    default:
        break;
    }
    QString message = QStringLiteral("Das Archiv „%1“ konnte nicht entpackt werden "
                                     "(das Entpackprogramm meldet Fehler %2).")
                          .arg(archiveName)
                          .arg(exitCode);
    const QString tail = OutputTail(output);
    if (!tail.isEmpty())
        message += QLatin1Char('\n') + tail;
    return message;
}

} // namespace tropolux
