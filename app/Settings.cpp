#include "app/Settings.h"

#include <QSettings>

#include <cmath>
#include <limits>
#include <utility>

namespace tropolux {

namespace {

const QString ArchiveKey = QStringLiteral("archive/last");
const QString RecentKey = QStringLiteral("archive/recent");
const QString PositionKey = QStringLiteral("window/position");

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tropolux"),
                     QStringLiteral("Tropolux"));
}

} // namespace

QString RememberedArchive()
{
    return Store().value(ArchiveKey).toString();
}

void RememberArchive(const QString& archivePath)
{
    QSettings store = Store();
    store.setValue(ArchiveKey, archivePath);
    QStringList recent = store.value(RecentKey).toStringList();
    recent.removeAll(archivePath);
    recent.prepend(archivePath);
    store.setValue(RecentKey, recent.mid(0, RecentArchiveCount));
}

QStringList RecentArchives()
{
    return Store().value(RecentKey).toStringList().mid(0, RecentArchiveCount);
}

namespace {

// One group per archive, named by its path in a form that QSettings keeps
// as it is whatever characters the path holds.
QString StationGroup(const QString& archivePath)
{
    return QStringLiteral("station/") + QString::fromLatin1(archivePath.toUtf8().toHex());
}

double NumberOrUnset(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

StationInfo RememberedStation(const QString& archivePath)
{
    QSettings store = Store();
    store.beginGroup(StationGroup(archivePath));
    StationInfo station;
    station.name = store.value(QStringLiteral("name")).toString();
    station.latitude = NumberOrUnset(store.value(QStringLiteral("latitude")));
    station.longitude = NumberOrUnset(store.value(QStringLiteral("longitude")));
    station.altitude = NumberOrUnset(store.value(QStringLiteral("altitude")));
    station.institution = store.value(QStringLiteral("institution")).toString();
    return station;
}

void RememberStation(const QString& archivePath, const StationInfo& station)
{
    QSettings store = Store();
    store.remove(StationGroup(archivePath));
    store.beginGroup(StationGroup(archivePath));
    store.setValue(QStringLiteral("path"), archivePath);
    store.setValue(QStringLiteral("name"), station.name);
    for (const auto& [key, value] : {std::pair{QStringLiteral("latitude"), station.latitude},
                                     std::pair{QStringLiteral("longitude"), station.longitude},
                                     std::pair{QStringLiteral("altitude"), station.altitude}}) {
        if (!std::isnan(value))
            store.setValue(key, value);
    }
    store.setValue(QStringLiteral("institution"), station.institution);
}

bool DayCourseInUtc()
{
    return Store().value(QStringLiteral("daycourse/utc"), false).toBool();
}

void RememberDayCourseInUtc(bool utc)
{
    Store().setValue(QStringLiteral("daycourse/utc"), utc);
}

std::optional<QPoint> RememberedWindowPosition()
{
    const QVariant position = Store().value(PositionKey);
    if (!position.canConvert<QPoint>())
        return std::nullopt;
    return position.toPoint();
}

void RememberWindowPosition(QPoint position)
{
    Store().setValue(PositionKey, position);
}

} // namespace tropolux
