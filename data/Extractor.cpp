#include "data/Extractor.h"

#include "archive/ArchiveDays.h"
#include "archive/ArchiveIndex.h"
#include "data/DataFolder.h"
#include "data/DayIndex.h"
#include "data/IntervalReader.h"
#include "data/SafeFolder.h"
#include "data/UnzipReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tropolux {

namespace {

// Hidden, and named so that whoever finds one knows whose it is.
const QString StagingTemplate = QLatin1String(StagingFolderPrefix) + QStringLiteral("XXXXXX");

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

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArray LowerCase(const QByteArray& name)
{
    QByteArray lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

bool EndsWithCsv(const QByteArray& name)
{
    return LowerCase(name.right(4)) == ".csv";
}

bool PlainName(const QByteArray& name)
{
    return PlainMemberName(std::string_view(name.constData(), std::size_t(name.size())));
}

// A plain name of the day that is an interval file by its name: what the
// day index lists once it is in the data folder.
bool IntervalName(const QByteArray& name, const QString& selectedDate)
{
    return PlainName(name) && EndsWithCsv(name) && MemberOfDay(std::string_view(name.constData(), name.size()), selectedDate);
}

// The logger's pattern also takes files of the day with other extensions
// ("….txt"). They were never interval files and nothing is wrong with them:
// they are left where they are without a word. A name whose extension runs
// on past "csv" ("….csvPK") is an interval file's name that damage has
// lengthened, and is reported.
bool OtherFileOfTheDay(const QByteArray& name, const QString& selectedDate)
{
    const qsizetype dot = name.lastIndexOf('.');
    return PlainName(name) && dot >= 0 && !LowerCase(name.mid(dot + 1)).startsWith("csv")
        && MemberOfDay(std::string_view(name.constData(), name.size()), selectedDate);
}

// A member name as an UnZip pattern that takes that name alone.
QString LiteralPattern(const QString& name)
{
    QString pattern;
    for (const QChar c : name) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            pattern += QLatin1Char('[') + c + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}

// Bytes that make a name as the process arguments carry them, or nothing.
std::optional<QString> AsArgument(const QByteArray& name)
{
    const QString text = QString::fromUtf8(name);
    if (name.contains('\0') || text.toUtf8() != name)
        return std::nullopt;
    return text;
}

QList<std::pair<QByteArray, QString>> Sorted(const QMap<QByteArray, QString>& reasons)
{
    QList<std::pair<QByteArray, QString>> list;
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

QString SizeText(quint64 bytes)
{
    return QStringLiteral("%1 Bytes").arg(bytes);
}

// Whether the folder's file system has no room left for one more interval
// file: only then is a write failure a full disk.
bool DiskFull(int folder)
{
    struct statvfs space{};
    return ::fstatvfs(folder, &space) == 0 && quint64(space.f_bavail) * space.f_frsize < quint64(MaxIntervalFileBytes);
}

} // namespace

bool MemberOfDay(std::string_view name, const QString& selectedDate)
{
    const std::optional<QDate> day = DayOfPattern(name);
    return day && SelectedDateText(*day) == selectedDate;
}

DayMembers DayMembersOf(const ArchiveIndex& index, QDate day)
{
    DayMembers members;
    // Where the directory could not be read in full, nothing bounds the
    // run but the file size limit.
    members.known = index.fault() == ZipFault::None;
    if (!members.known)
        return members;
    const IndexedDay found = index.membersOf(day);
    members.known = found.problem().isEmpty();
    for (const IndexedMember& member : found)
        members.members.append({found.name(member), member.size});
    return members;
}

DayMembers ReadDayMembers(const QString& archivePath, const QString& selectedDate)
{
    return DayMembersOf(*ArchiveIndex::Read(archivePath), QDate::fromString(selectedDate, QStringLiteral("yyyyMMdd")));
}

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
    const pid_t viewer = ::getpid();
    process_.setChildProcessModifier([viewer] {
        // Without a terminal of its own UnZip cannot stop to ask for the
        // password of an encrypted member: it skips the member and says so.
        ::setsid();
        // It dies with the viewer, however the viewer ends, even when that
        // happened before this line.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != viewer)
            ::_exit(127);
        // No file it writes grows past what an interval file may be,
        // whatever the archive declares. A write beyond fails like a full
        // disk, which UnZip reports for that member.
        const rlimit bound{rlim_t(MaxIntervalFileBytes), rlim_t(MaxIntervalFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &bound);
        ::signal(SIGXFSZ, SIG_IGN);
    });
}

Extractor::~Extractor()
{
    stop();
}

QString Extractor::start(const QString& archiveName, const QString& selectedDate, const QString& dataDir,
                         std::optional<DayMembers> members)
{
    stop();
    archiveName_ = archiveName;
    selectedDate_ = selectedDate;
    dataDir_ = dataDir;
    excluded_.clear();
    outgrew_.clear();
    namedOnly_.clear();
    notAskedFor_ = 0;
    earlierOutput_.clear();
    restarts_ = 0;

    // A FIFO or device in the archive's place would hold the extractor (and
    // the viewer's wait) for as long as nobody writes to it.
    const QString archivePath = QFileInfo(archiveName).absoluteFilePath();
    {
        const Descriptor archive(::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat status{};
        if (archive.valid() && (::fstat(archive.get(), &status) != 0 || !S_ISREG(status.st_mode)))
            return QStringLiteral("„%1“ ist keine gewöhnliche Datei und damit kein lesbares Zip-Archiv.")
                .arg(PrintableName(archiveName));
    }
    members_ = members ? std::move(*members) : ReadDayMembers(archivePath, selectedDate);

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
    if (!QFile::link(archivePath, QDir(dataDir).filePath(alias))) {
        dropStaging();
        return QStringLiteral("Im Ordner „%1“ lässt sich kein Verweis auf das Archiv anlegen.")
            .arg(PrintableName(QDir::toNativeSeparators(dataDir)));
    }
    call_ = ExtractorCommand(alias, selectedDate, stagingName);
    planExtraction(call_);
    process_.setWorkingDirectory(dataDir);
    process_.setProcessEnvironment(ExtractorEnvironment());
    clock_.start();
    process_.start(call_.program, call_.arguments);
    if (process_.waitForStarted())
        return {};
    const QString failure = QStringLiteral("Das Entpackprogramm „%1“ lässt sich nicht starten: %2.\n"
                                           "Ohne es können die Tagesdaten aus „%3“ nicht gelesen werden.")
                                .arg(call_.program, process_.errorString(), archiveName);
    dropStaging();
    return failure;
}

// Bounds the run by what the directory declares: members too large for an
// interval file are left out by name (-x), and a day with more members than
// the list holds has its first interval files asked for by name instead of
// the day's pattern, so that a flood of members never reaches the disk.
void Extractor::planExtraction(ExtractorCall& call)
{
    QStringList exclusions;
    for (const DayMember& member : std::as_const(members_.members)) {
        if (member.size <= quint64(MaxIntervalFileBytes))
            continue;
        if (const std::optional<QString> name = AsArgument(member.name)) {
            exclusions << LiteralPattern(*name);
            if (!OtherFileOfTheDay(member.name, selectedDate_))
                excluded_.insert(member.name, QStringLiteral("zu groß für eine Intervalldatei (%1)").arg(SizeText(member.size)));
        }
    }

    const qsizetype patternAt = call.arguments.indexOf(QStringLiteral("-d")) - 1;
    const bool flooded = members_.members.size() > MaxIntervalFiles;
    if (flooded) {
        // In the order of the day index, one of each name whatever its case:
        // the names that the export takes of the day too.
        QList<QByteArray> names;
        for (const DayMember& member : std::as_const(members_.members)) {
            if (IntervalName(member.name, selectedDate_) && !excluded_.contains(member.name))
                names << member.name;
        }
        const ListedNames listed = FirstNamesOfTheDay(names);
        notAskedFor_ += listed.beyond;
        QStringList patterns;
        for (const QByteArray& name : listed.taken) {
            namedOnly_.insert(name);
            patterns << QString::fromLatin1(name); // plain names hold no wildcard
        }
        // Without a name to ask for, a name of the day that no member has
        // keeps the call's form and extracts nothing.
        if (patterns.isEmpty())
            patterns << QStringLiteral("Tropolux_") + selectedDate_ + QStringLiteral(".csv");
        call.arguments.remove(patternAt);
        for (qsizetype i = 0; i < patterns.size(); ++i)
            call.arguments.insert(patternAt + i, patterns[i]);
    }
    // Named members leave the rest out anyway; and a flood of oversized
    // members would not fit on a command line.
    if (!exclusions.isEmpty() && !flooded) {
        const qsizetype dAt = call.arguments.indexOf(QStringLiteral("-d"));
        call.arguments.insert(dAt, QStringLiteral("-x"));
        for (qsizetype i = 0; i < exclusions.size(); ++i)
            call.arguments.insert(dAt + 1 + i, exclusions[i]);
    }
}

bool Extractor::running() const
{
    return process_.state() != QProcess::NotRunning;
}

bool Extractor::working()
{
    if (running())
        return true;
    // UnZip stops the whole run at the first file it cannot write, and a
    // file that reaches the bound is one it cannot write.
    if (!staging_ || process_.exitStatus() != QProcess::NormalExit || process_.exitCode() != UnzipWriteFailure
        || restarts_ >= MaxExtractorRestarts)
        return false;
    const QList<QByteArray> cut = membersCutAtTheBound();
    if (cut.isEmpty())
        return false;
    earlierOutput_ += process_.readAll() + '\n';
    const Descriptor staged(OpenFolder(AT_FDCWD, QFile::encodeName(staging_->path())));
    for (const QByteArray& name : cut) {
        quint64 declared = 0;
        for (const DayMember& member : std::as_const(members_.members)) {
            if (member.name == name)
                declared = member.size;
        }
        outgrew_.insert(name, declared);
        if (staged.valid())
            ::unlinkat(staged.get(), name.constData(), 0);
    }
    leaveOut(cut);
    ++restarts_;
    // -n keeps what the runs before have written; only the rest comes.
    process_.start(call_.program, call_.arguments);
    return process_.waitForStarted();
}

// The staged files that reached the bound of an interval file: a member
// declared larger was never asked for, so these inflated to more than they
// declared.
QList<QByteArray> Extractor::membersCutAtTheBound() const
{
    QList<QByteArray> cut;
    const Descriptor staged(OpenFolder(AT_FDCWD, QFile::encodeName(staging_->path())));
    if (!staged.valid())
        return cut;
    for (const FolderEntry& entry : EntriesOf(staged.get())) {
        struct stat status{};
        if (entry.kind == EntryKind::File && !outgrew_.contains(entry.name)
            && ::fstatat(staged.get(), entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && status.st_size >= MaxIntervalFileBytes)
            cut << entry.name;
    }
    return cut;
}

// Takes members out of the next run: out of the names asked for on a
// flooded day, else onto the -x list.
void Extractor::leaveOut(const QList<QByteArray>& names)
{
    QStringList& arguments = call_.arguments;
    const qsizetype target = arguments.indexOf(QStringLiteral("-d"));
    if (!namedOnly_.isEmpty()) {
        for (const QByteArray& name : names) {
            namedOnly_.remove(name);
            // Asked for by its plain name, which holds no wildcard.
            const qsizetype at = arguments.indexOf(QString::fromLatin1(name));
            if (at > 0 && at < arguments.indexOf(QStringLiteral("-d")))
                arguments.remove(at);
        }
        // Without any name UnZip would take every member of the archive: a
        // name of the day that no member has keeps the call's form.
        const qsizetype archiveAt = arguments.indexOf(QStringLiteral("-C")) + 1;
        if (arguments.indexOf(QStringLiteral("-d")) == archiveAt + 1)
            arguments.insert(archiveAt + 1, QStringLiteral("Tropolux_") + selectedDate_ + QStringLiteral(".csv"));
        return;
    }
    qsizetype at = arguments.indexOf(QStringLiteral("-x"));
    if (at < 0) {
        arguments.insert(target, QStringLiteral("-x"));
        at = target;
    }
    for (const QByteArray& name : names) {
        if (const std::optional<QString> text = AsArgument(name))
            arguments.insert(at + 1, LiteralPattern(*text));
    }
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

QMap<QByteArray, QString> Extractor::removeStaleDayFiles(int dataFolder)
{
    QMap<QByteArray, QString> kept;
    for (const FolderEntry& entry : EntriesOf(dataFolder)) {
        if (entry.kind != EntryKind::File && entry.kind != EntryKind::Link)
            continue;
        const std::string_view name(entry.name.constData(), std::size_t(entry.name.size()));
        if (!EndsWithCsv(entry.name) || !MemberOfDay(name, selectedDate_))
            continue;
        struct stat status{};
        const auto taken = taken_.constFind(entry.name);
        if (taken != taken_.cend() && ::fstatat(dataFolder, entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(status.st_mode) && status.st_dev == taken->device && status.st_ino == taken->inode)
            continue;
        taken_.remove(entry.name);
        if (::unlinkat(dataFolder, entry.name.constData(), 0) != 0 && errno != ENOENT)
            kept.insert(entry.name, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return kept;
}

QStringList Extractor::takenFilesOfTheDay(int dataFolder) const
{
    QStringList files;
    for (auto it = taken_.cbegin(); it != taken_.cend(); ++it) {
        const QByteArray& name = it.key();
        struct stat status{};
        if (!MemberOfDay(std::string_view(name.constData(), std::size_t(name.size())), selectedDate_)
            || ::fstatat(dataFolder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)
            || status.st_dev != it->device || status.st_ino != it->inode)
            continue;
        files << QString::fromLatin1(name);
    }
    // By name whatever the letter case, which within one day is by time.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return files.mid(0, MaxIntervalFiles);
}

// What became of the members of one finished run, by name, each with the
// German reason.
struct Extractor::RunVerdicts {
    QMap<QByteArray, QString> damaged;  // interval files that are not sound
    QMap<QByteArray, QString> leftOut;  // entries that are no interval files
    QMap<QByteArray, QString> missing;  // promised by the directory, never written
    QMap<QByteArray, QString> notMoved; // sound, but not brought into the data folder
    QSet<QByteArray> staged;            // every name the run wrote
    qsizetype beyondList = 0;           // sound, but past what the list holds
};

ExtractionOutcome Extractor::finish()
{
    ExtractionOutcome outcome;
    if (selectedDate_.isEmpty())
        return outcome;
    const Descriptor data(::open(QFile::encodeName(dataDir_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!data.valid()) {
        outcome.messages << QStringLiteral("Der Ordner „%1“ lässt sich nicht öffnen: %2.")
                                .arg(PrintableName(QDir::toNativeSeparators(dataDir_)),
                                     QString::fromLocal8Bit(std::strerror(errno)));
        stop();
        return outcome;
    }
    clearTheDay(outcome, data.get());
    settleRun(outcome, data.get());
    outcome.moved.sort();
    outcome.dayFiles = takenFilesOfTheDay(data.get());
    return outcome;
}

// Whatever this pick brings, no file of the day that this viewer did not
// take may be shown as the archive's; one that cannot be removed is named,
// and neither listed nor summed.
void Extractor::clearTheDay(ExtractionOutcome& outcome, int dataFolder)
{
    const QMap<QByteArray, QString> foreign = removeStaleDayFiles(dataFolder);
    if (foreign.isEmpty())
        return;
    outcome.messages << NameListMessage(
        QStringLiteral("Diese Dateien des Tages im Ordner „%1“ stammen nicht aus „%2“ und ließen sich nicht "
                       "entfernen; sie werden weder angezeigt noch gezählt:")
            .arg(PrintableName(QDir::toNativeSeparators(dataDir_)), archiveName_),
        Sorted(foreign));
}

// Moves the sound interval files of the finished run into the data folder
// and says what happened to the others.
void Extractor::settleRun(ExtractionOutcome& outcome, int dataFolder)
{
    if (!staging_ || !runEndedWhole(outcome))
        return;
    const QString stagingPath = staging_->path();
    const UnzipReport report(earlierOutput_ + process_.readAll(),
                             QFile::encodeName(QFileInfo(stagingPath).fileName()) + '/');
    RunVerdicts verdicts = verdictsOfTheReport(report);
    const Descriptor staged(OpenFolder(AT_FDCWD, QFile::encodeName(stagingPath)));
    if (!staged.valid()) {
        outcome.messages << QStringLiteral("Der Ordner „%1“ lässt sich nicht öffnen: %2.")
                                .arg(PrintableName(QDir::toNativeSeparators(stagingPath)),
                                     QString::fromLocal8Bit(std::strerror(errno)));
        dropStaging();
        return;
    }
    takeStagedFiles(report, staged.get(), dataFolder, verdicts, outcome);
    const int exitCode = process_.exitCode();
    const bool diskFull = exitCode == UnzipWriteFailure && DiskFull(dataFolder);
    noteMissingMembers(UnzipStopReason(exitCode, diskFull), verdicts);
    sayWhatHappened(verdicts, exitCode, diskFull, outcome);
    listRefused(verdicts, outcome);

    const QString stagingName = PrintableName(QDir::toNativeSeparators(stagingPath));
    dropStaging();
    if (QFileInfo::exists(stagingPath) || QFileInfo(stagingPath).isSymLink())
        outcome.messages << QStringLiteral("Der Arbeitsordner „%1“ ließ sich nicht ganz löschen.").arg(stagingName);
}

// Whether the run ended by itself and whole, so that its files may be
// taken. Never from a run that may still be writing them; a run that was
// killed leaves nothing and says so.
bool Extractor::runEndedWhole(ExtractionOutcome& outcome)
{
    if (running()) {
        stop();
        return false;
    }
    if (process_.exitStatus() == QProcess::CrashExit) {
        outcome.messages << QStringLiteral("Das Entpackprogramm „%1“ wurde beim Entpacken von „%2“ beendet, "
                                           "bevor es fertig war.")
                                .arg(process_.program(), archiveName_);
        dropStaging();
        return false;
    }
    return true;
}

// What is known before the staged files are looked at: the members left
// out before the run, those UnZip did not unpack, and those that grew past
// the bound. Other files of the day pass without a word.
Extractor::RunVerdicts Extractor::verdictsOfTheReport(const UnzipReport& report) const
{
    RunVerdicts verdicts;
    verdicts.leftOut = excluded_;
    for (auto it = report.notUnpacked().cbegin(); it != report.notUnpacked().cend(); ++it) {
        if (!OtherFileOfTheDay(it.key(), selectedDate_))
            verdicts.damaged.insert(it.key(), it.value());
    }
    for (auto it = outgrew_.cbegin(); it != outgrew_.cend(); ++it) {
        if (!OtherFileOfTheDay(it.key(), selectedDate_))
            verdicts.damaged.insert(it.key(), QStringLiteral("größer als angegeben (angegeben %1, entpackt mehr als %2)")
                                                  .arg(SizeText(it.value()), SizeText(quint64(MaxIntervalFileBytes))));
    }
    return verdicts;
}

// The day's files already in the data folder are this viewer's own: each
// name counts once whatever its letter case.
QHash<QByteArray, QByteArray> Extractor::takenNamesOfTheDay() const
{
    QHash<QByteArray, QByteArray> dayFiles; // lower case -> the name taken
    for (auto it = taken_.cbegin(); it != taken_.cend(); ++it) {
        if (MemberOfDay(std::string_view(it.key().constData(), std::size_t(it.key().size())), selectedDate_))
            dayFiles.insert(LowerCase(it.key()), it.key());
    }
    return dayFiles;
}

// Decides each staged entry and moves the sound interval files in: each
// name once whatever its letter case, and all of the day's together never
// more than the list holds.
void Extractor::takeStagedFiles(const UnzipReport& report, int staged, int dataFolder, RunVerdicts& verdicts,
                                ExtractionOutcome& outcome)
{
    QHash<QByteArray, QByteArray> dayFiles = takenNamesOfTheDay();
    for (const FolderEntry& entry : EntriesOf(staged)) {
        if (entry.name == ArchiveAlias)
            continue;
        verdicts.staged.insert(entry.name);
        if (soundIntervalFile(entry, report, dayFiles, verdicts))
            moveIn(entry.name, staged, dataFolder, dayFiles, verdicts, outcome);
    }
}

// Whether a staged entry is a sound interval file of the day that the list
// has room for; otherwise notes why not, where there is something to say.
bool Extractor::soundIntervalFile(const FolderEntry& entry, const UnzipReport& report,
                                  const QHash<QByteArray, QByteArray>& dayFiles, RunVerdicts& verdicts) const
{
    switch (entry.kind) {
    case EntryKind::Link:
        verdicts.leftOut.insert(entry.name, QStringLiteral("symbolischer Verweis"));
        return false;
    case EntryKind::Folder:
        verdicts.leftOut.insert(entry.name, QStringLiteral("Ordner"));
        return false;
    case EntryKind::Other:
    case EntryKind::Gone:
        verdicts.leftOut.insert(entry.name, QStringLiteral("keine gewöhnliche Datei"));
        return false;
    case EntryKind::File:
        break;
    }
    if (OtherFileOfTheDay(entry.name, selectedDate_))
        return false;
    if (!IntervalName(entry.name, selectedDate_)) {
        verdicts.leftOut.insert(entry.name, QStringLiteral("kein Name einer Intervalldatei"));
        return false;
    }
    if (const QString fault = report.verdictOf(entry.name); !fault.isEmpty()) {
        // A link that UnZip could not finish stays a file holding its target.
        if (fault == QLatin1String("symbolischer Verweis"))
            verdicts.leftOut.insert(entry.name, fault);
        else
            verdicts.damaged.insert(entry.name, fault);
        return false;
    }
    if (const QByteArray other = dayFiles.value(LowerCase(entry.name)); !other.isNull() && other != entry.name) {
        verdicts.leftOut.insert(entry.name, QStringLiteral("derselbe Name wie „%1“ bis auf Groß- und Kleinschreibung")
                                                .arg(QString::fromLatin1(other)));
        return false;
    }
    if (!taken_.contains(entry.name) && dayFiles.size() >= MaxIntervalFiles) {
        ++verdicts.beyondList;
        return false;
    }
    return true;
}

// Moves one sound interval file into the data folder, never over another
// file, and notes it as taken as it lies there.
void Extractor::moveIn(const QByteArray& name, int staged, int dataFolder, QHash<QByteArray, QByteArray>& dayFiles,
                       RunVerdicts& verdicts, ExtractionOutcome& outcome)
{
    ::fchmodat(staged, name.constData(), IntervalFileMode, 0);
    int error = 0;
    switch (MoveWithoutReplacing(staged, dataFolder, name, error)) {
    case MoveResult::Moved: {
        struct stat status{};
        if (::fstatat(dataFolder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            verdicts.notMoved.insert(name, QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        outcome.moved << QString::fromLatin1(name);
        taken_.insert(name, TakenFile{status.st_dev, status.st_ino});
        dayFiles.insert(LowerCase(name), name);
        break;
    }
    case MoveResult::Kept:
        // -n: what this viewer took before stays. Any other file of that
        // name is one that could not be removed before.
        if (!taken_.contains(name))
            verdicts.notMoved.insert(name, QStringLiteral("dort liegt eine fremde Datei dieses Namens"));
        break;
    case MoveResult::Failed:
        verdicts.notMoved.insert(name, QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
}

// Members the directory promised that never arrived: UnZip stopped before
// them (a full disk) or said nothing of them.
void Extractor::noteMissingMembers(const QString& reason, RunVerdicts& verdicts) const
{
    for (const DayMember& member : std::as_const(members_.members)) {
        if (!IntervalName(member.name, selectedDate_) || verdicts.staged.contains(member.name)
            || excluded_.contains(member.name) || verdicts.damaged.contains(member.name)
            || (!namedOnly_.isEmpty() && !namedOnly_.contains(member.name)))
            continue;
        verdicts.missing.insert(member.name, reason);
    }
}

// The run's messages: how UnZip ended where no member says it, then each
// kind of member not taken, by name.
void Extractor::sayWhatHappened(const RunVerdicts& verdicts, int exitCode, bool diskFull,
                                ExtractionOutcome& outcome) const
{
    if (verdicts.damaged.isEmpty() && verdicts.missing.isEmpty()) {
        if (const QString message = UnzipExitMessage(exitCode, archiveName_, diskFull); !message.isEmpty())
            outcome.messages << message;
    }
    if (!verdicts.damaged.isEmpty())
        outcome.messages << NameListMessage(
            QStringLiteral("Diese Intervalldateien in „%1“ sind beschädigt und wurden nicht übernommen:")
                .arg(archiveName_),
            Sorted(verdicts.damaged));
    if (!verdicts.missing.isEmpty())
        outcome.messages << NameListMessage(
            QStringLiteral("Diese Intervalldateien in „%1“ fehlen, weil das Entpacken vor ihnen endete:")
                .arg(archiveName_),
            Sorted(verdicts.missing));
    if (!verdicts.leftOut.isEmpty())
        outcome.messages << NameListMessage(
            QStringLiteral("Diese Einträge in „%1“ sind keine Intervalldateien und wurden nicht übernommen:")
                .arg(archiveName_),
            Sorted(verdicts.leftOut));
    if (!verdicts.notMoved.isEmpty())
        outcome.messages << NameListMessage(
            QStringLiteral("Diese Intervalldateien ließen sich nicht in den Ordner „%1“ übernehmen:")
                .arg(PrintableName(QDir::toNativeSeparators(dataDir_))),
            Sorted(verdicts.notMoved));
    if (notAskedFor_ > 0 || verdicts.beyondList > 0)
        outcome.messages << QStringLiteral("„%1“ hält für diesen Tag mehr Einträge, als die Liste mit %2 "
                                           "Intervallen fassen kann; %3 weitere wurden nicht übernommen.")
                                .arg(archiveName_)
                                .arg(MaxIntervalFiles)
                                .arg(notAskedFor_ + verdicts.beyondList);
}

// The day's course shows each refused interval at its time.
void Extractor::listRefused(const RunVerdicts& verdicts, ExtractionOutcome& outcome) const
{
    QMap<QByteArray, QString> refused = verdicts.damaged;
    for (const auto* reasons : {&verdicts.missing, &excluded_, &verdicts.notMoved}) {
        for (auto it = reasons->cbegin(); it != reasons->cend(); ++it)
            refused.insert(it.key(), it.value());
    }
    for (auto it = refused.cbegin(); it != refused.cend(); ++it) {
        if (MemberOfDay(std::string_view(it.key().constData(), std::size_t(it.key().size())), selectedDate_)
            && EndsWithCsv(it.key()))
            outcome.refused.push_back({PrintableName(it.key()), it.value()});
    }
}

ExtractorWait WaitForExtractor(Extractor& extractor, const WaitHooks& hooks,
                               const std::function<bool()>& abandon, qint64 limitMs)
{
    constexpr std::int32_t PollMs = 50;
    while (extractor.working()) {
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

} // namespace tropolux
