#include "data/Extractor.h"

#include "data/DayIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tropolux {

namespace {

// Exit codes of Info-ZIP UnZip.
constexpr int UnzipFine = 0;
constexpr int UnzipWarnings = 1; // e.g. "../" stripped from a member name
constexpr int UnzipArchiveNotFound = 9;
constexpr int UnzipNoMatchingMembers = 11;

// Hidden, and named so that whoever finds one knows whose it is.
const QString StagingTemplate = QStringLiteral(".Tropolux-Entpacken-XXXXXX");

// UnZip takes wildcards in the archive's name as a pattern ("a[1].zip" reads
// "a1.zip") and tries the name with ".zip" added when it finds none, so it
// is handed a plain name of ours instead: a link in the staging folder to
// the archive the user chose. No member can take its name, since only the
// day's interval files are extracted.
const QByteArray ArchiveAlias = QByteArrayLiteral("Archiv.zip");

// An interval file as it lands in the data folder: the owner may read and
// write it, the others read it. The archive's modes mean nothing here: a
// member without read permission is still a sound file of the day.
constexpr mode_t IntervalFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

QProcessEnvironment ExtractorEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its report is read word by word, so it must speak plain English
    // whatever the user's language.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    environment.remove(QStringLiteral("LANGUAGE"));
    // UnZip takes default options from these; none may change what it does
    // or what it says.
    environment.remove(QStringLiteral("UNZIP"));
    environment.remove(QStringLiteral("UNZIPOPT"));
    return environment;
}

// A file descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

enum class EntryKind { File, Link, Folder, Other, Gone };

struct Entry {
    QByteArray name;
    EntryKind kind = EntryKind::Other;
};

EntryKind KindOf(int folder, const QByteArray& name)
{
    struct stat status{};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return EntryKind::Gone;
    if (S_ISREG(status.st_mode))
        return EntryKind::File;
    if (S_ISLNK(status.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

// The entries of an open folder, sorted by name, as bytes: names that are
// no UTF-8 must still be found again.
QList<Entry> EntriesOf(int folder)
{
    QList<Entry> entries;
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing)
        return entries;
    ::rewinddir(listing);
    while (const dirent* item = ::readdir(listing)) {
        const QByteArray name(item->d_name);
        if (name != "." && name != "..")
            entries.append({name, KindOf(folder, name)});
    }
    ::closedir(listing);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

int OpenFolder(int at, const QByteArray& name)
{
    return ::openat(at, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Opens a folder that may have been left without permissions. A link fails
// to open with ELOOP, never EACCES, so opening up follows no link.
int OpenFolderOpeningUp(int at, const QByteArray& name)
{
    const int fd = OpenFolder(at, name);
    if (fd >= 0 || errno != EACCES)
        return fd;
    ::fchmodat(at, name.constData(), S_IRWXU, 0);
    return OpenFolder(at, name);
}

// Deletes the folder `path` with all that is in it and never follows a link:
// a link goes as a link, its target stays. Folders that the archive made
// read-only or unreadable are opened up first, and names need not be UTF-8
// (Qt's own recursive removal gives up on both). It walks down and back up
// with one folder open at a time, so no depth of nesting runs out of file
// descriptors.
bool RemoveTree(const QString& path)
{
    const QByteArray root = QFile::encodeName(path);
    Descriptor folder(OpenFolderOpeningUp(AT_FDCWD, root));
    if (!folder.valid())
        return errno == ENOENT;
    QList<QByteArray> walkedInto;
    for (;;) {
        ::fchmod(folder.get(), S_IRWXU);
        QByteArray subfolder;
        for (const Entry& entry : EntriesOf(folder.get())) {
            if (entry.kind == EntryKind::Folder) {
                subfolder = entry.name;
                break;
            }
            if (::unlinkat(folder.get(), entry.name.constData(), 0) != 0 && errno != ENOENT)
                return false;
        }
        if (!subfolder.isNull()) {
            Descriptor inner(OpenFolderOpeningUp(folder.get(), subfolder));
            if (!inner.valid())
                return false;
            folder.reset(inner.release());
            walkedInto.append(subfolder);
            continue;
        }
        if (walkedInto.isEmpty()) {
            folder.reset();
            return ::rmdir(root.constData()) == 0;
        }
        // Only real folders were walked into, so ".." leads back the same way.
        folder.reset(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid() || ::unlinkat(folder.get(), walkedInto.takeLast().constData(), AT_REMOVEDIR) != 0)
            return false;
    }
}

enum class MoveResult { Moved, Kept, Failed };

// Moves `name` from one folder to the other unless the target already holds
// that name, atomically: a file that turns up there meanwhile is never
// replaced.
MoveResult MoveWithoutReplacing(int from, int to, const QByteArray& name, int& error)
{
    if (::renameat2(from, name.constData(), to, name.constData(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    error = errno;
    if (error == EEXIST)
        return MoveResult::Kept;
    if (error != EINVAL && error != ENOSYS)
        return MoveResult::Failed;
    // File systems without that rename: a new link fails where the name is
    // taken, just the same.
    if (::linkat(from, name.constData(), to, name.constData(), 0) != 0) {
        error = errno;
        return error == EEXIST ? MoveResult::Kept : MoveResult::Failed;
    }
    ::unlinkat(from, name.constData(), 0);
    return MoveResult::Moved;
}

// One member line of UnZip's report, e.g. "  inflating: DIR/NAME  ", with
// what UnZip said about that member after it.
struct ReportLine {
    QByteArray verb;            // "extracting", "inflating", "linking", "skipping", ...
    QByteArray rest;            // after "verb: ", the staging folder's name taken off, trimmed
    bool ended = false;         // the line was finished: UnZip went on past the member
    QList<QByteArray> faults;   // what UnZip reported wrong with it
};

// UnZip writes "VERBing: PATH  " before it unpacks a member and ends that
// line once the member has passed its checksum. What goes wrong with the
// member follows on the same line (" bad CRC …") or on lines of its own
// ("  error:  invalid compressed data to inflate"); a member it does not
// unpack at all gets "skipping: NAME  reason". Lines about the archive as a
// whole (unindented "error:", "checkdir error", warnings about stripped
// paths) concern no member already reported.
QList<ReportLine> ParseReport(const QByteArray& output, const QByteArray& stagingPrefix)
{
    QList<ReportLine> lines;
    const QList<QByteArray> pieces = output.split('\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray& piece = pieces[i];
        const QByteArray text = piece.trimmed();
        if (text.startsWith("finishing deferred symbolic links:"))
            break; // only the links themselves follow
        const qsizetype colon = text.indexOf(": ");
        const QByteArray verb = colon > 0 ? text.left(colon) : QByteArray();
        const bool memberLine = verb.endsWith("ing") && verb != "warning"
            && std::all_of(verb.begin(), verb.end(), [](char c) { return c >= 'a' && c <= 'z'; });
        if (memberLine) {
            ReportLine line;
            line.verb = verb;
            line.rest = text.mid(colon + 2);
            if (line.rest.startsWith(stagingPrefix))
                line.rest = line.rest.mid(stagingPrefix.size());
            line.ended = i + 1 < pieces.size();
            lines.append(line);
            continue;
        }
        if (lines.isEmpty())
            continue;
        const bool indentedError = piece.startsWith("  error") || piece.startsWith("\terror");
        if (indentedError || text.contains("is probably truncated") || text.contains("write error"))
            lines.last().faults.append(text);
    }
    return lines;
}

QString FaultReason(const QByteArray& fault)
{
    if (fault.contains("bad CRC"))
        return QStringLiteral("Prüfsumme falsch");
    if (fault.contains("method") || fault.contains("compat."))
        return QStringLiteral("Kompressionsverfahren nicht unterstützt");
    if (fault.contains("password") || fault.contains("encrypt"))
        return QStringLiteral("verschlüsselt");
    if (fault.contains("not enough memory"))
        return QStringLiteral("zu wenig Arbeitsspeicher");
    if (fault.contains("truncated") || fault.contains("write error"))
        return QStringLiteral("unvollständig geschrieben");
    return QStringLiteral("Daten beschädigt");
}

// What UnZip's report says of the staged file `name`: the empty text when
// it was unpacked and passed its checks, else the German reason.
QString VerdictOf(const QList<ReportLine>& report, const QByteArray& name)
{
    bool unpacked = false;
    QString fault;
    for (const ReportLine& line : report) {
        if (!line.rest.startsWith(name))
            continue;
        const QByteArray after = line.rest.mid(name.size());
        if (!after.isEmpty() && after.front() != ' ')
            continue; // another name that begins like this one
        if (line.verb == "linking")
            return QStringLiteral("symbolischer Verweis");
        if (line.verb == "creating")
            continue;
        if (!after.trimmed().isEmpty() || line.verb == "skipping")
            fault = FaultReason(after);
        else if (!line.faults.isEmpty())
            fault = FaultReason(line.faults.first());
        else if (!line.ended)
            fault = QStringLiteral("unvollständig entpackt");
        else
            unpacked = true;
    }
    if (!fault.isEmpty())
        return fault;
    return unpacked ? QString() : QStringLiteral("nicht als fehlerfrei gemeldet");
}

// The logger names its files with letters, digits and "_", "-", "."; anything
// else (blanks, brackets left from control sequences, bytes that are no
// ASCII) marks a name that the viewer did not expect and does not take.
bool PlainName(const QByteArray& name)
{
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
            || c == '-';
    });
}

// "„NAME“: reason" lines under a heading, sorted by name.
QString ListMessage(const QString& heading, const QMap<QByteArray, QString>& reasons)
{
    QStringList lines{heading};
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        lines << QStringLiteral("„%1“: %2").arg(PrintableName(it.key()), it.value());
    return lines.join(QLatin1Char('\n'));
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
                               const QString& targetDir)
{
    return ExtractorCall{ExtractorProgram(),
                         {QStringLiteral("-n"), QStringLiteral("-C"), archiveName,
                          QStringLiteral("Tropolux_") + selectedDate + QLatin1Char('*'),
                          QStringLiteral("-d"), targetDir}};
}

Extractor::Extractor()
{
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Without a terminal of its own UnZip cannot stop to ask for the password
    // of an encrypted member: it skips the member and says so.
    process_.setChildProcessModifier([] { ::setsid(); });
}

Extractor::~Extractor()
{
    stop();
}

QString Extractor::start(const QString& archiveName, const QString& selectedDate, const QString& dataDir)
{
    stop();
    archiveName_ = archiveName;
    selectedDate_ = selectedDate;
    dataDir_ = dataDir;

    auto staging = std::make_unique<QTemporaryDir>(QDir(dataDir).filePath(StagingTemplate));
    if (!staging->isValid())
        return QStringLiteral("Im Ordner „%1“ lässt sich kein Ordner zum Entpacken anlegen: %2.")
            .arg(PrintableName(QDir::toNativeSeparators(dataDir)), staging->errorString());
    staging->setAutoRemove(false); // RemoveTree() does it, links and odd names included
    staging_ = std::move(staging);

    // Run inside the data folder and name the staging folder by its plain
    // ASCII name, so that the report shows member paths as "NAME/MEMBER"
    // whatever characters the data folder's path holds. The archive is
    // looked for where the viewer was started.
    const QString stagingName = QFileInfo(staging_->path()).fileName();
    const QString alias = stagingName + QLatin1Char('/') + QString::fromLatin1(ArchiveAlias);
    if (!QFile::link(QFileInfo(archiveName).absoluteFilePath(), QDir(dataDir).filePath(alias))) {
        dropStaging();
        return QStringLiteral("Im Ordner „%1“ lässt sich kein Verweis auf das Archiv anlegen.")
            .arg(PrintableName(QDir::toNativeSeparators(dataDir)));
    }
    const ExtractorCall call = ExtractorCommand(alias, selectedDate, stagingName);
    process_.setWorkingDirectory(dataDir);
    process_.setProcessEnvironment(ExtractorEnvironment());
    clock_.start();
    process_.start(call.program, call.arguments);
    if (process_.waitForStarted())
        return {};
    const QString failure = QStringLiteral("Das Entpackprogramm „%1“ lässt sich nicht starten: %2.\n"
                                           "Ohne es können die Tagesdaten aus „%3“ nicht gelesen werden.")
                                .arg(call.program, process_.errorString(), archiveName);
    dropStaging();
    return failure;
}

bool Extractor::running() const
{
    return process_.state() != QProcess::NotRunning;
}

void Extractor::stop()
{
    if (running()) {
        process_.kill();
        process_.waitForFinished();
    }
    dropStaging();
}

QString Extractor::stagingDir() const
{
    return staging_ ? staging_->path() : QString();
}

void Extractor::dropStaging()
{
    if (!staging_)
        return;
    RemoveTree(staging_->path());
    staging_.reset();
}

ExtractionOutcome Extractor::finish()
{
    ExtractionOutcome outcome;
    if (!staging_)
        return outcome;
    // Never take files from a run that may still be writing them.
    if (running()) {
        stop();
        return outcome;
    }
    if (process_.exitStatus() == QProcess::CrashExit) {
        outcome.messages << QStringLiteral("Das Entpackprogramm „%1“ wurde beim Entpacken von „%2“ beendet, "
                                           "bevor es fertig war.")
                                .arg(process_.program(), archiveName_);
        dropStaging();
        return outcome;
    }

    const QString stagingPath = staging_->path();
    const QList<ReportLine> report =
        ParseReport(process_.readAll(), QFile::encodeName(QFileInfo(stagingPath).fileName()) + '/');
    const QString printableDataDir = PrintableName(QDir::toNativeSeparators(dataDir_));

    QMap<QByteArray, QString> damaged;
    QMap<QByteArray, QString> leftOut;
    QMap<QByteArray, QString> notMoved;
    // Members that UnZip did not unpack at all: "skipping: NAME  reason".
    for (const ReportLine& line : report) {
        if (line.verb != "skipping")
            continue;
        const qsizetype gap = line.rest.indexOf("  ");
        const QByteArray name = gap < 0 ? line.rest : line.rest.left(gap);
        damaged.insert(name, FaultReason(line.rest.mid(name.size())));
    }

    const Descriptor staged(OpenFolder(AT_FDCWD, QFile::encodeName(stagingPath)));
    const Descriptor data(::open(QFile::encodeName(dataDir_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!staged.valid() || !data.valid()) {
        outcome.messages << QStringLiteral("Der Ordner „%1“ lässt sich nicht öffnen: %2.")
                                .arg(printableDataDir, QString::fromLocal8Bit(std::strerror(errno)));
        dropStaging();
        return outcome;
    }
    for (const Entry& entry : EntriesOf(staged.get())) {
        if (entry.name == ArchiveAlias)
            continue;
        switch (entry.kind) {
        case EntryKind::Link:
            leftOut.insert(entry.name, QStringLiteral("symbolischer Verweis"));
            continue;
        case EntryKind::Folder:
            leftOut.insert(entry.name, QStringLiteral("Ordner"));
            continue;
        case EntryKind::Other:
        case EntryKind::Gone:
            leftOut.insert(entry.name, QStringLiteral("keine gewöhnliche Datei"));
            continue;
        case EntryKind::File:
            break;
        }
        if (!PlainName(entry.name) || !QDir::match(DayFilePattern(selectedDate_), QString::fromLatin1(entry.name))) {
            leftOut.insert(entry.name, QStringLiteral("kein Name einer Intervalldatei"));
            continue;
        }
        if (const QString fault = VerdictOf(report, entry.name); !fault.isEmpty()) {
            // A link that UnZip could not finish stays a file holding its target.
            if (fault == QLatin1String("symbolischer Verweis"))
                leftOut.insert(entry.name, fault);
            else
                damaged.insert(entry.name, fault);
            continue;
        }
        ::fchmodat(staged.get(), entry.name.constData(), IntervalFileMode, 0);
        int error = 0;
        switch (MoveWithoutReplacing(staged.get(), data.get(), entry.name, error)) {
        case MoveResult::Moved:
            outcome.moved << QString::fromLatin1(entry.name);
            break;
        case MoveResult::Kept: // -n: what is there stays
            break;
        case MoveResult::Failed:
            notMoved.insert(entry.name, QString::fromLocal8Bit(std::strerror(error)));
            break;
        }
    }

    const int exitCode = process_.exitCode();
    if (damaged.isEmpty()) {
        if (const QString message = ExtractorExitMessage(exitCode, archiveName_); !message.isEmpty())
            outcome.messages << message;
    }
    if (!damaged.isEmpty())
        outcome.messages << ListMessage(
            QStringLiteral("Diese Intervalldateien in „%1“ sind beschädigt und wurden nicht übernommen:")
                .arg(archiveName_),
            damaged);
    if (!leftOut.isEmpty())
        outcome.messages << ListMessage(
            QStringLiteral("Diese Einträge in „%1“ sind keine Intervalldateien und wurden nicht übernommen:")
                .arg(archiveName_),
            leftOut);
    if (!notMoved.isEmpty())
        outcome.messages << ListMessage(
            QStringLiteral("Diese Intervalldateien ließen sich nicht in den Ordner „%1“ übernehmen:")
                .arg(printableDataDir),
            notMoved);

    const QString stagingName = PrintableName(QDir::toNativeSeparators(stagingPath));
    dropStaging();
    if (QFileInfo::exists(stagingPath) || QFileInfo(stagingPath).isSymLink())
        outcome.messages << QStringLiteral("Der Arbeitsordner „%1“ ließ sich nicht ganz löschen.").arg(stagingName);
    return outcome;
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

QString ExtractorExitMessage(int exitCode, const QString& archiveName)
{
    switch (exitCode) {
    case UnzipFine:
    case UnzipWarnings:
    case UnzipNoMatchingMembers:
        return {};
    case UnzipArchiveNotFound:
        return QStringLiteral("Das Archiv „%1“ wurde im Ordner „%2“ nicht gefunden oder ist "
                              "kein lesbares Zip-Archiv.")
            .arg(archiveName, PrintableName(QDir::toNativeSeparators(QDir::currentPath())));
    default:
        return QStringLiteral("Das Archiv „%1“ ließ sich nicht fehlerfrei entpacken "
                              "(das Entpackprogramm meldet Fehler %2).")
            .arg(archiveName)
            .arg(exitCode);
    }
}

QString PrintableName(const QByteArray& name)
{
    QString printable;
    qsizetype i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const int length = lead < 0x80 ? 1
            : lead >= 0xc2 && lead <= 0xdf ? 2
            : lead >= 0xe0 && lead <= 0xef ? 3
            : lead >= 0xf0 && lead <= 0xf4 ? 4
                                           : 0;
        int escaped = 1; // a byte that starts no valid character
        if (length > 0 && i + length <= name.size()) {
            const QByteArray sequence = name.mid(i, length);
            const QString character = QString::fromUtf8(sequence);
            if (!character.contains(QChar::ReplacementCharacter) && character.toUtf8() == sequence) {
                if (QChar::isPrint(character.toUcs4().value(0))) {
                    printable += character;
                    i += length;
                    continue;
                }
                escaped = length; // a whole character, but one that shows nothing or moves text
            }
        }
        for (int k = 0; k < escaped; ++k)
            printable += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(name[i + k]), 2, 16, QLatin1Char('0'));
        i += escaped;
    }
    return printable;
}

QString PrintableName(const QString& name)
{
    return PrintableName(name.toUtf8());
}

} // namespace tropolux
