#pragma once

// What the viewer keeps from one run to the next, in the user's settings
// (QSettings: ~/.config/Tropolux/Tropolux.conf on Linux): the archives last
// opened, the station of each archive and where the window stood. Nothing
// else is kept.

#include "data/Station.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

namespace tropolux {

// The archive last opened by the user, or the empty text.
QString RememberedArchive();
// Also puts it first among the recent archives.
void RememberArchive(const QString& archivePath);
// The archives opened last, newest first, at most RecentArchiveCount.
inline constexpr int RecentArchiveCount = 5;
QStringList RecentArchives();

// The station that an archive's data come from, as the user gave it for
// that archive (by its absolute path); nothing set when never given.
StationInfo RememberedStation(const QString& archivePath);
void RememberStation(const QString& archivePath, const StationInfo& station);

// Whether the day's course shows its times in UTC rather than MEZ.
bool DayCourseInUtc();
void RememberDayCourseInUtc(bool utc);

// Writes run beside the window, in order; every read waits for those before
// it. The program waits for them all before it ends.
void WaitForSettingsWrites();

// Where the window's top-left corner stood when it was last closed.
std::optional<QPoint> RememberedWindowPosition();
void RememberWindowPosition(QPoint position);

} // namespace tropolux
