/*
 * Checks a reading's intensity, amount and particle count and puts what is wrong with them into
 * words; each of the three adds at most one reason, and the reading itself stays unchanged.
 */
#include "data/Plausibility.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace tropolux {

namespace {

// German grouping applies too: 2280 with no decimals reads "2.280".
QString Number(double value, int decimals)
{
    return QLocale(QLocale::German).toString(value, 'f', decimals);
}

} // namespace

QString ImplausibleReasons(const IntervalReading& reading)
{
    const IntervalRecord& record = reading.record;
    QStringList reasons;
    // Finiteness is tested first because NaN compares false with both bounds and would pass as
    // plausible. The bounds themselves are allowed: 2280 mm/h gives no reason, nor does 0.
    if (!std::isfinite(record.intensity))
        reasons << QStringLiteral("Intensität keine Zahl");
    else if (record.intensity < 0)
        reasons << QStringLiteral("negative Intensität (%1 mm/h)").arg(Number(record.intensity, 2));
    else if (record.intensity > MaxPlausibleIntensityMmPerHour)
        reasons << QStringLiteral("Intensität %1 mm/h über dem Höchstwert %2 mm/h")
                       .arg(Number(record.intensity, 1), Number(MaxPlausibleIntensityMmPerHour, 0));
    if (!std::isfinite(record.amount))
        reasons << QStringLiteral("Menge keine Zahl");
    else if (record.amount < 0)
        reasons << QStringLiteral("negative Menge (%1 mm)").arg(Number(record.amount, 2));
    else if (record.amount > MaxPlausibleAmountMm)
        reasons << QStringLiteral("Menge %1 mm über dem Höchstwert %2 mm")
                       .arg(Number(record.amount, 2), Number(MaxPlausibleAmountMm, 0));
    if (record.particleCount < 0)
        reasons << QStringLiteral("negative Partikelzahl (%1)").arg(record.particleCount);
    return reasons.join(QStringLiteral("; "));
}

} // namespace tropolux
