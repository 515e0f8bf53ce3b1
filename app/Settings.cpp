#include "app/Settings.h"

#include <QSettings>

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
