#pragma once

#include "data/DayIntervals.h"
#include "data/Printable.h"
#include "util/WaitMs.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/types.h>

class QTemporaryDir;

namespace tropolux {

class ArchiveIndex;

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

// An archive member that the day's pattern takes, as the directory declares it.
struct DayMember {
    QByteArray name;
    quint64 size = 0; // uncompressed, in bytes
};

struct DayMembers {
    QList<DayMember> members; // in directory order
    bool known = false;       // false: the directory could not be read
};

// Whether a member name is taken by the day's pattern "Tropolux_" + date +
// "*" as UnZip takes it with -C: letter case ignored, "*" running across "/".
bool MemberOfDay(std::string_view name, const QString& selectedDate);

// The day's members as the archive's index holds them.
DayMembers DayMembersOf(const ArchiveIndex& index, QDate day);

// The same, reading the archive's index first: safe on any thread, but
// not for the window's.
DayMembers ReadDayMembers(const QString& archivePath, const QString& selectedDate);

// What an extraction brought into the data folder.
struct ExtractionOutcome {
    QStringList moved;    // names of the interval files moved in, sorted
    // The day's interval files in the data folder that this viewer took
    // from the current archive and that are still the files it took:
    // the day as the list shows it, sorted by name whatever the letter
    // case (so by time), at most the list's 288.
    QStringList dayFiles;
    // The day's interval members that the viewer did not take (damaged,
    // too large, never extracted, not to be moved in), in name order.
    std::vector<RefusedMember> refused;
    QStringList messages; // German and printable; empty when all went well
};

// How often the extractor is started again past members that inflate to
// more than they declare, before the rest of the day is given up.
inline constexpr int MaxExtractorRestarts = 8;

// One run of the extractor, beside the viewer, in two stages. The extractor
// never writes into the data folder: it unpacks into a fresh private staging
// folder inside it (so that a move is a rename on the same file system), and
// only once it has ended are the files that it reported sound, and that are
// plain interval files of the day, moved over. Links, folders, members with
// stripped paths, odd names and damaged members stay behind and go with the
// staging folder.
//
// The archive's directory bounds the run before it starts: members larger
// than an interval file can be are left out, and a day with more members
// than the list holds has only the first interval files extracted by name.
// No file the extractor writes can grow past that bound, and the extractor
// dies with the viewer.
class Extractor {
public:
    Extractor();
    ~Extractor();
    Extractor(const Extractor&) = delete;
    Extractor& operator=(const Extractor&) = delete;

    // Makes the staging folder and starts the extractor for the members
    // "Tropolux_" + selectedDate + "*" of archiveName, which is looked for in
    // the working folder. `members` are the day's members when the caller
    // has read them already; otherwise they are read here. On failure
    // returns a German message naming what failed, and leaves nothing behind.
    QString start(const QString& archiveName, const QString& selectedDate, const QString& dataDir,
                  std::optional<DayMembers> members = std::nullopt);

    // Whether the extractor process runs just now.
    bool running() const;
    // Whether the extraction goes on. When the extractor stopped at a
    // member that inflated beyond the bound of an interval file although it
    // declared less, that member is set aside and the extractor started
    // again for the rest of the day, a bounded number of times: one member
    // that lies about its size costs only itself.
    bool working();
    // The extraction has ended by itself and waits for finish().
    bool readyToFinish() { return staging_ && !working(); }
    qint64 runningMs() const { return clock_.elapsed(); }

    // Stops a run that is still going, waits until it has gone, and deletes
    // the staging folder with all that is in it: nothing of the run reaches
    // the data folder.
    void stop();

    // After the run has ended by itself: makes the day in the data folder
    // what the archive holds now. Files of the day that this viewer did not
    // take (left by a dead run, or from another archive) go; the sound
    // interval files of the day move in, keeping those of the same name that
    // this viewer took before; the staging folder is deleted. The messages
    // name each member that was damaged, left out or missing, and why. After
    // stop(), or when the extractor did not end normally, nothing is moved.
    ExtractionOutcome finish();

    // The staging folder of the current run, or the empty text; for those
    // who look on.
    QString stagingDir() const;

    // The interval files in the data folder are gone (another archive was
    // opened): none of them counts as taken any more.
    void forgetTaken() { taken_.clear(); }

private:
    // A file this viewer moved into the data folder, as it was then.
    struct TakenFile {
        dev_t device = 0;
        ino_t inode = 0;
    };

    void dropStaging();
    void planExtraction(ExtractorCall& call);
    void leaveOut(const QList<QByteArray>& names);
    QList<QByteArray> membersCutAtTheBound() const;
    QMap<QByteArray, QString> removeStaleDayFiles(int dataFolder);
    void settleRun(ExtractionOutcome& outcome, int dataFolder);
    QStringList takenFilesOfTheDay(int dataFolder) const;

    QProcess process_;
    ExtractorCall call_;
    // What the extractor said in the runs before the current one.
    QByteArray earlierOutput_;
    int restarts_ = 0;
    QElapsedTimer clock_;
    std::unique_ptr<QTemporaryDir> staging_;
    QString archiveName_;
    QString selectedDate_;
    QString dataDir_;
    DayMembers members_;
    // Members left out before the run, with the German reason.
    QMap<QByteArray, QString> excluded_;
    // Members that inflated beyond the bound though declaring less, with
    // the size they declared.
    QMap<QByteArray, quint64> outgrew_;
    // Names asked for one by one on a day with more members than the list
    // holds; empty on other days.
    QSet<QByteArray> namedOnly_;
    qsizetype notAskedFor_ = 0;
    // Interval files that this viewer moved into the data folder.
    QHash<QByteArray, TakenFile> taken_;
};

enum class ExtractorWait { Ended, TimedOut, Abandoned };

// Waits, handling window events, until the extractor has ended; stops it
// once it has run for limitMs. `abandon` is asked at every turn: the program
// may be ending from a handler run inside the wait.
ExtractorWait WaitForExtractor(Extractor& extractor, const WaitHooks& hooks,
                               const std::function<bool()>& abandon,
                               qint64 limitMs = ExtractorTimeLimitSeconds * 1000LL);

} // namespace tropolux
