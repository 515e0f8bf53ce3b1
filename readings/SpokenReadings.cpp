#include "readings/SpokenReadings.h"

#include "readings/ReadingsPanel.h"
#include "readings/WeatherCode.h"

namespace tropolux {

QString SpokenReadings(const IntervalRecord& record, const RegionalSeparators& separators)
{
    return QStringLiteral("%1 MEZ, Intensität %2, Menge %3, %4, %5 Partikel")
        .arg(record.time.left(5), IntensityText(record.intensity, separators), AmountText(record.amount, separators),
             SpokenWeather(record.weatherCode1, record.intensity))
        .arg(record.particleCount);
}

QString SpokenUnreadable(const QString& start)
{
    return start + QStringLiteral(" MEZ: nicht lesbar");
}

QString SpokenWeather(std::int16_t code, float intensity)
{
    // The panel shows an unknown code as "(99)" beside nothing; heard alone,
    // the bare number would say nothing.
    if (WeatherCodeText(code, intensity).description.isEmpty())
        return QStringLiteral("Wettercode %1 (unbekannt)").arg(code);
    return WeatherCodeCaption(code, intensity);
}

} // namespace tropolux
