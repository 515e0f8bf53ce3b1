/*
 * Keeps the last archive, the recent ones, the station of each archive, the day course's UTC
 * choice and the window position in one QSettings store. The remembering functions queue a change
 * and return at once; a single thread applies the changes in order. The reading functions first
 * wait for that queue to empty, so a read may block its caller behind pending writes.
 */
#include "app/Settings.h"

#include <QSettings>
#include <QThreadPool>

#include <cmath>
#include <functional>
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

// QSettings makes its file durable with a disk sync when it writes, which
// can hold a thread for tens of milliseconds: writes run on a thread of
// their own, one after the other in the order asked for.
QThreadPool& Writer()
{
    // Never deleted, so nothing in this pool's lifetime waits for writes still queued when the
    // process ends; WaitForSettingsWrites() does.
    static QThreadPool* const writer = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *writer;
}

// The change runs later on the writer's thread, so it must hold copies of what it needs. The store
// is opened there for this one change, and its destructor writes out what was set.
void Write(std::function<void(QSettings&)> change)
{
    Writer().start([change = std::move(change)] {
        QSettings store = Store();
        change(store);
    });
}

// What is read back is what was remembered, writes still queued included.
QSettings ReadStore()
{
    WaitForSettingsWrites();
    return Store();
}

} // namespace

void WaitForSettingsWrites()
{
    // Must not be reached from within a change given to Write(): the writer's thread would wait
    // for itself to finish.
    Writer().waitForDone();
}

QString RememberedArchive()
{
    return ReadStore().value(ArchiveKey).toString();
}

void RememberArchive(const QString& archivePath)
{
    Write([archivePath](QSettings& store) {
        store.setValue(ArchiveKey, archivePath);
        QStringList recent = store.value(RecentKey).toStringList();
        // An archive opened again moves to the front instead of appearing twice: A, B, C becomes
        // C, A, B when C is opened.
        recent.removeAll(archivePath);
        recent.prepend(archivePath);
        store.setValue(RecentKey, recent.mid(0, RecentArchiveCount));
    });
}

QStringList RecentArchives()
{
    return ReadStore().value(RecentKey).toStringList().mid(0, RecentArchiveCount);
}

namespace {

// One group per archive, named by its path in a form that QSettings keeps
// as it is whatever characters the path holds.
QString StationGroup(const QString& archivePath)
{
    // A slash in the path would otherwise open a subgroup; as hex digits, "/a" becomes "2f61".
    return QStringLiteral("station/") + QString::fromLatin1(archivePath.toUtf8().toHex());
}

// A missing or unreadable number becomes NaN, so that a stored 0 remains a real value.
double NumberOrUnset(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

StationInfo RememberedStation(const QString& archivePath)
{
    QSettings store = ReadStore();
    store.beginGroup(StationGroup(archivePath));
    StationInfo station;
    station.name = store.value(QStringLiteral("name")).toString();
    station.latitude = NumberOrUnset(store.value(QStringLiteral("latitude")));
    station.longitude = NumberOrUnset(store.value(QStringLiteral("longitude")));
    station.altitude = NumberOrUnset(store.value(QStringLiteral("altitude")));
    station.institution = store.value(QStringLiteral("institution")).toString();
    // An area kept by an older or edited store that does not hold is
    // dropped rather than used.
    const double area = NumberOrUnset(store.value(QStringLiteral("sampling_area")));
    const double length = NumberOrUnset(store.value(QStringLiteral("beam_length")));
    const double width = NumberOrUnset(store.value(QStringLiteral("beam_width")));
    // A fixed area wins over a beam, and a beam needs both its sides: a length without a width
    // gives the default area.
    const SamplingArea sampling = !std::isnan(area) ? SamplingArea::Fixed(area)
        : !std::isnan(length) && !std::isnan(width) ? SamplingArea::Beam(length, width)
                                                    : SamplingArea{};
    if (SamplingAreaProblem(sampling).isEmpty())
        station.samplingArea = sampling;
    return station;
}

void RememberStation(const QString& archivePath, const StationInfo& station)
{
    Write([archivePath, station](QSettings& store) {
        // Keys not written below must go. After a change from a fixed area to a beam, a leftover
        // sampling_area would win when the station is read.
        store.remove(StationGroup(archivePath));
        store.beginGroup(StationGroup(archivePath));
        store.setValue(QStringLiteral("path"), archivePath);
        store.setValue(QStringLiteral("name"), station.name);
        for (const auto& [key, value] : {std::pair{QStringLiteral("latitude"), station.latitude},
                                         std::pair{QStringLiteral("longitude"), station.longitude},
                                         std::pair{QStringLiteral("altitude"), station.altitude}}) {
            // An unset number is kept as an absent key, which NumberOrUnset() reads back as NaN.
            if (!std::isnan(value))
                store.setValue(key, value);
        }
        store.setValue(QStringLiteral("institution"), station.institution);
        const SamplingArea& area = station.samplingArea;
        if (area.kind == SamplingArea::Kind::Fixed) {
            store.setValue(QStringLiteral("sampling_area"), area.squareCentimetres);
        } else if (area.kind == SamplingArea::Kind::Beam) {
            store.setValue(QStringLiteral("beam_length"), area.beamLengthMm);
            store.setValue(QStringLiteral("beam_width"), area.beamWidthMm);
        }
    });
}

bool DayCourseInUtc()
{
    return ReadStore().value(QStringLiteral("daycourse/utc"), false).toBool();
}

void RememberDayCourseInUtc(bool utc)
{
    Write([utc](QSettings& store) { store.setValue(QStringLiteral("daycourse/utc"), utc); });
}

std::optional<QPoint> RememberedWindowPosition()
{
    const QVariant position = ReadStore().value(PositionKey);
    // Without a stored position the value is invalid and toPoint() would give (0, 0), which could
    // not be told from a real position.
    if (!position.canConvert<QPoint>())
        return std::nullopt;
    return position.toPoint();
}

void RememberWindowPosition(QPoint position)
{
    Write([position](QSettings& store) { store.setValue(PositionKey, position); });
}

} // namespace tropolux
