#pragma once

#include "util/WaitMs.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tropolux {

// The extractor, named without a folder so that the usual program search
// finds it: Info-ZIP UnZip.
QString ExtractorProgram();

struct ExtractorCall {
    QString program;
    QStringList arguments;
};

// The call that extracts one day's interval files from the archive into
// dataDir. Info-ZIP UnZip reads only -d and -x after the archive name and
// takes anything else there for a member name, so -n (never overwrite) and
// -C (ignore letter case) stand in front of the archive. The arguments go
// to the program as a list, never through a shell.
ExtractorCall ExtractorCommand(const QString& archiveName, const QString& selectedDate,
                               const QString& dataDir);

// How long an extraction may take before it is stopped, in seconds.
inline constexpr int ExtractorTimeLimitSeconds = 60;

// One run of the extractor, beside the viewer, with its standard input closed.
class Extractor {
public:
    Extractor();
    ~Extractor();
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // Starts the run; on failure returns a German message naming the program.
    QString start(const ExtractorCall& call, const QString& archiveName);

    bool running() const;
    qint64 runningMs() const { return clock_.elapsed(); }

    // Stops a run that is still going and waits until it has gone, so that
    // it leaves no further files behind.
    void stop();

    // After the run has ended: a German message for an outcome that the user
    // must know of, or the empty text. No members for the day is no failure:
    // it is a day without rain.
    QString outcomeMessage();

private:
    QProcess process_;
    QElapsedTimer clock_;
    QString archiveName_;
    QString programName_;
};

enum class ExtractorWait { Ended, TimedOut, Abandoned };

// Waits, handling window events, until the extractor has ended; stops it
// once it has run for limitMs. `abandon` is asked at every turn: the program
// may be ending from a handler run inside the wait.
ExtractorWait WaitForExtractor(Extractor& extractor, const WaitHooks& hooks,
                               const std::function<bool()>& abandon,
                               qint64 limitMs = ExtractorTimeLimitSeconds * 1000LL);

// The German message for an exit code of Info-ZIP UnZip, or the empty text
// when the code means the day's files are there or the day had none.
QString ExtractorExitMessage(int exitCode, const QString& archiveName, const QString& output);

} // namespace tropolux
