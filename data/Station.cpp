#include "data/Station.h"

namespace tropolux {

namespace {

bool SameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

bool StationInfo::operator==(const StationInfo& other) const
{
    return name == other.name && SameNumber(latitude, other.latitude) && SameNumber(longitude, other.longitude)
        && SameNumber(altitude, other.altitude) && institution == other.institution;
}

QStringList StationInfo::missing() const
{
    QStringList names;
    if (name.trimmed().isEmpty())
        names << QStringLiteral("Stationsname");
    if (std::isnan(latitude))
        names << QStringLiteral("Breite");
    if (std::isnan(longitude))
        names << QStringLiteral("Länge");
    if (std::isnan(altitude))
        names << QStringLiteral("Höhe");
    if (institution.trimmed().isEmpty())
        names << QStringLiteral("Institution");
    return names;
}

} // namespace tropolux
