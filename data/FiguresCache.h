#pragma once

// The overview's figures of an archive, kept in the user's cache folder so
// that the second opening of an archive shows them at once. A cache is
// keyed by the archive's path and identity (device, inode, size, time), and
// one that does not match its archive is never used. The folder must be
// this user's own and no one else's to write; otherwise nothing is read
// from it or written to it.

#include "archive/ArchiveIndex.h"
#include "data/RainPeriods.h"

#include <QString>

#include <optional>
#include <vector>

namespace tropolux {

struct CachedFigures {
    std::vector<DayFigures> days; // sorted
    qsizetype leftOut = 0;
};

// $XDG_CACHE_HOME/Tropolux.
QString FiguresCacheFolder();

// The figures kept for the archive at `archivePath` as it is `identity`;
// nothing when there are none, they are of another state of the file, or
// the cache cannot be trusted.
std::optional<CachedFigures> LoadCachedFigures(const QString& cacheFolder, const QString& archivePath,
                                               const FileIdentity& identity);
// Keeps them, replacing what was kept for that path. False when the folder
// cannot be trusted or the file not written.
bool StoreCachedFigures(const QString& cacheFolder, const QString& archivePath, const FileIdentity& identity,
                        const CachedFigures& figures);

} // namespace tropolux
