#pragma once

#include "util/WaitMs.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace tropolux {

// The extractor, named without a folder so that the usual program search
// finds it: Info-ZIP UnZip.
QString ExtractorProgram();

struct ExtractorCall {
    QString program;
    QStringList arguments;
};

// The call that extracts one day's members of the archive into targetDir.
// Info-ZIP UnZip reads only -d and -x after the archive name and takes
// anything else there for a member name, so -n (never overwrite) and -C
// (ignore letter case) stand in front of the archive. The arguments go to
// the program as a list, never through a shell.
ExtractorCall ExtractorCommand(const QString& archiveName, const QString& selectedDate,
                               const QString& targetDir);

// How long an extraction may take before it is stopped, in seconds.
inline constexpr int ExtractorTimeLimitSeconds = 60;

// What an extraction brought into the data folder.
struct ExtractionOutcome {
    QStringList moved;    // names of the interval files moved in, sorted
    QStringList messages; // German and printable; empty when all went well
};

// One run of the extractor, beside the viewer, in two stages. The extractor
// never writes into the data folder: it unpacks into a fresh private staging
// folder inside it (so that a move is a rename on the same file system), and
// only once it has ended are the files that it reported sound, and that are
// plain interval files of the day, moved over. Links, folders, members with
// stripped paths, odd names and damaged members stay behind and go with the
// staging folder.
class Extractor {
public:
    Extractor();
    ~Extractor();
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // Makes the staging folder and starts the extractor for the members
    // "Tropolux_" + selectedDate + "*" of archiveName, which is looked for in
    // the working folder. On failure returns a German message naming what
    // failed, and leaves nothing behind.
    QString start(const QString& archiveName, const QString& selectedDate, const QString& dataDir);

    bool running() const;
    qint64 runningMs() const { return clock_.elapsed(); }

    // Stops a run that is still going, waits until it has gone, and deletes
    // the staging folder with all that is in it: nothing of the run reaches
    // the data folder.
    void stop();

    // After the run has ended by itself: moves the sound interval files of
    // the day into the data folder, keeping any file of that name already
    // there, and deletes the staging folder. The messages name each member
    // that was damaged or left out, and why. After stop(), or when the
    // extractor did not end normally, nothing is moved.
    ExtractionOutcome finish();

    // The staging folder of the current run, or the empty text; for those
    // who look on.
    QString stagingDir() const;

private:
    void dropStaging();

    QProcess process_;
    QElapsedTimer clock_;
    std::unique_ptr<QTemporaryDir> staging_;
    QString archiveName_;
    QString selectedDate_;
    QString dataDir_;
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
QString ExtractorExitMessage(int exitCode, const QString& archiveName);

// A name or path as the user may see it: valid UTF-8 stays as it is; control
// and other unprintable characters and bytes that are no UTF-8 show as \xNN.
QString PrintableName(const QByteArray& name);
QString PrintableName(const QString& name);

} // namespace tropolux
