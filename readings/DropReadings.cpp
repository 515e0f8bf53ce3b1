/*
 * Turns the drops' values into names, labels and numbers with their units, so that every caller
 * rounds and words them alike. Each function picks by DropReading and keeps no state. In the name
 * and text functions the last reading leaves the switch and is answered by the final return, which
 * gives every path a result.
 */
#include "readings/DropReadings.h"

#include <cmath>

namespace tropolux {

namespace {

// Fixed decimals without group separators: "12345,6" reads the same in
// every locale, where "12.345,6" would be a small number to some readers.
QString Fixed(double value, int decimals, QChar decimalSeparator)
{
    // QString::number writes a point whatever the locale, so the replacement below meets at most
    // that one character.
    QString text = QString::number(value, 'f', decimals);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

} // namespace

QString DropReadingName(DropReading reading)
{
    switch (reading) {
    case DropReading::RainRate: return QStringLiteral("Regenrate aus den Tropfen");
    case DropReading::RainRateRatio: return QStringLiteral("Verhältnis zur Intensität");
    case DropReading::Reflectivity: return QStringLiteral("Reflektivität");
    case DropReading::MassWeightedDiameter: return QStringLiteral("Dm");
    case DropReading::MassSpectrumDeviation: return QStringLiteral("σm");
    case DropReading::LogIntercept: return QStringLiteral("log₁₀ Nw");
    case DropReading::TotalConcentration: return QStringLiteral("Nt");
    case DropReading::LiquidWaterContent: break;
    }
    return QStringLiteral("LWC");
}

// Only two names are too long for a small table and have a label of their own; the others fall
// back to the full name, so a change there shows here as well.
QString DropReadingLabel(DropReading reading)
{
    switch (reading) {
    case DropReading::RainRate: return QStringLiteral("R aus Tropfen");
    case DropReading::RainRateRatio: return QStringLiteral("R / Intensität");
    default: break;
    }
    return DropReadingName(reading);
}

// Expects values of an interval that has drops; callers show NoAreaText or NoDropsText otherwise.
// The number of decimals is fixed for each reading: a ratio of 0.926 becomes "0,93" with a comma
// as separator.
QString DropReadingText(const DropSizeValues& values, DropReading reading, QChar decimalSeparator)
{
    const QChar d = decimalSeparator;
    switch (reading) {
    case DropReading::RainRate: return Fixed(values.rainRate, 3, d) + QStringLiteral(" mm/h");
    case DropReading::RainRateRatio:
        // The file said 0 mm/h: there is nothing to compare with.
        return std::isnan(values.rainRateRatio) ? QStringLiteral("–") : Fixed(values.rainRateRatio, 2, d);
    case DropReading::Reflectivity: return Fixed(values.reflectivityDbz, 1, d) + QStringLiteral(" dBZ");
    case DropReading::MassWeightedDiameter: return Fixed(values.massWeightedDiameter, 2, d) + QStringLiteral(" mm");
    case DropReading::MassSpectrumDeviation: return Fixed(values.massSpectrumDeviation, 2, d) + QStringLiteral(" mm");
    // The value is held as it is and only its logarithm is shown: 8000 gives about 3.903, so
    // "3,90".
    case DropReading::LogIntercept: return Fixed(std::log10(values.normalizedIntercept), 2, d);
    // Without decimals there is no separator either: 1234.4 gives "1234".
    case DropReading::TotalConcentration: return Fixed(values.totalConcentration, 0, d) + QStringLiteral(" m⁻³");
    case DropReading::LiquidWaterContent: break;
    }
    return Fixed(values.liquidWaterContent, 3, d) + QStringLiteral(" g/m³");
}

QString NoAreaText()
{
    return QStringLiteral("Messfläche nicht gesetzt");
}

QString NoDropsText()
{
    return QStringLiteral("keine Tropfen");
}

QString AreaName()
{
    return QStringLiteral("Messfläche");
}

} // namespace tropolux
