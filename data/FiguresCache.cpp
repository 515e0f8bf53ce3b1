/*
 * Keeps an archive's day figures between runs in one binary file per archive path: a key for the
 * path and state of the archive, the totals, then the days in ascending order, each followed by
 * its raw intervals. Storing and loading build the key with the same function, so a load compares
 * bytes and gives up at the first difference. Both check the folder before they touch a file in
 * it. The reader takes the fields in the order and widths the writer uses, so the two must change
 * together.
 */
#include "data/FiguresCache.h"

#include "archive/Bounds.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace tropolux {

namespace {

constexpr char Magic[] = "Tropolux figures";
// A day's intervals are kept as they lie in memory, read back in one
// piece: the cache is this machine's own, and a year of them loads in a
// few milliseconds.
constexpr qint32 FormatVersion = 3;
// Copying intervals as raw bytes needs both conditions. Reordering fields within the 16 bytes
// passes this check, so it calls for a new FormatVersion.
static_assert(std::is_trivially_copyable_v<IntervalFigure> && sizeof(IntervalFigure) == 16);
// Far beyond any logger's years, so that a broken file cannot make us
// allocate without end.
constexpr qint64 MostDays = 200 * 366;

// A folder that is ours alone: made by us, or found as a real folder (no
// link) that this user owns and only this user may write.
bool OwnFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat status {};
    // lstat() reports a link as a link, so one that points to a folder fails S_ISDIR below.
    if (::lstat(path.constData(), &status) != 0) {
        // Only a missing folder is made. Its last level goes through mkdir(), which sets mode 0700
        // from the start and fails if something else has taken the name meanwhile.
        if (errno != ENOENT || !QDir().mkpath(QFileInfo(folder).absolutePath()))
            return false;
        if (::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &status) != 0)
            return false;
    }
    // Mode 0755 passes; 0775 does not, as the group could write.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString CacheFile(const QString& cacheFolder, const QString& archivePath)
{
    // The hash turns a path of any length into a fixed file name without slashes. The key inside
    // the file holds the full path, so a shared name could not pass off another archive's figures.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(archivePath).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha256);
    return QDir(cacheFolder).filePath(QString::fromLatin1(key.toHex().left(32)) + QStringLiteral(".figures"));
}

void WriteKey(QDataStream& out, const QString& archivePath, const FileIdentity& identity)
{
    out << QByteArray(Magic) << FormatVersion << QFileInfo(archivePath).absoluteFilePath()
        << quint64(identity.device) << quint64(identity.inode) << qint64(identity.size) << qint64(identity.modifiedNs);
}

} // namespace

QString FiguresCacheFolder()
{
    // The generic location leaves out the application's name, which is why the folder is appended
    // here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tropolux");
}

std::optional<CachedFigures> LoadCachedFigures(const QString& cacheFolder, const QString& archivePath,
                                               const FileIdentity& identity)
{
    if (!OwnFolder(cacheFolder))
        return std::nullopt;
    QFile file(CacheFile(cacheFolder, archivePath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray expectedKey;
    {
        QDataStream key(&expectedKey, QIODevice::WriteOnly);
        WriteKey(key, archivePath, identity);
    }
    // A file shorter than the key yields fewer bytes and so differs too. The stream below starts
    // right behind the key.
    if (file.read(expectedKey.size()) != expectedKey)
        return std::nullopt;
    QDataStream in(&file);
    CachedFigures figures;
    qint64 leftOut = 0, days = 0;
    in >> leftOut >> days;
    // Checked before reserve(), which would otherwise act on a damaged count.
    if (in.status() != QDataStream::Ok || leftOut < 0 || days < 0 || days > MostDays)
        return std::nullopt;
    figures.leftOut = qsizetype(leftOut);
    figures.days.reserve(std::size_t(days));
    for (qint64 d = 0; d < days; ++d) {
        qint64 julianDay = 0, dayLeftOut = 0;
        qint32 intervals = 0;
        in >> julianDay >> dayLeftOut >> intervals;
        DayFigures day;
        day.day = QDate::fromJulianDay(julianDay);
        // Days must strictly ascend, so a repeated day rejects the whole file. The interval count
        // is bounded before the resize below.
        if (in.status() != QDataStream::Ok || !day.day.isValid() || dayLeftOut < 0 || intervals < 0
            || intervals > MaxIntervalFiles || (!figures.days.empty() && figures.days.back().day >= day.day))
            return std::nullopt;
        day.leftOut = qsizetype(dayLeftOut);
        day.intervals.resize(std::size_t(intervals));
        const int bytes = intervals * int(sizeof(IntervalFigure));
        if (in.readRawData(reinterpret_cast<char*>(day.intervals.data()), bytes) != bytes)
            return std::nullopt;
        for (const IntervalFigure& interval : day.intervals) {
            // A bool of any other byte than 0 or 1 is none.
            unsigned char read = 0;
            // Copied out as a byte, since reading the field as a bool would be undefined for such
            // a value.
            std::memcpy(&read, reinterpret_cast<const char*>(&interval) + offsetof(IntervalFigure, read), 1);
            if (read > 1 || interval.startMinute < 0 || interval.startMinute >= 24 * 60)
                return std::nullopt;
        }
        figures.days.push_back(std::move(day));
    }
    // Bytes left over after the last day also reject the file.
    if (in.status() != QDataStream::Ok || !file.atEnd())
        return std::nullopt;
    return figures;
}

bool StoreCachedFigures(const QString& cacheFolder, const QString& archivePath, const FileIdentity& identity,
                        const CachedFigures& figures)
{
    if (!OwnFolder(cacheFolder))
        return false;
    // QSaveFile writes to a temporary file and replaces the old cache only on commit().
    QSaveFile file(CacheFile(cacheFolder, archivePath));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&file);
    WriteKey(out, archivePath, identity);
    out << qint64(figures.leftOut) << qint64(figures.days.size());
    for (const DayFigures& day : figures.days) {
        out << qint64(day.day.toJulianDay()) << qint64(day.leftOut) << qint32(day.intervals.size());
        // These bytes stay in the machine's order, unlike the numbers sent through <<; three
        // intervals take 48 bytes.
        out.writeRawData(reinterpret_cast<const char*>(day.intervals.data()),
                         int(day.intervals.size() * sizeof(IntervalFigure)));
    }
    // After a stream error commit() is not reached, and the previous cache stays in place.
    return out.status() == QDataStream::Ok && file.commit();
}

} // namespace tropolux
