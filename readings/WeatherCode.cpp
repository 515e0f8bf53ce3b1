#include "readings/WeatherCode.h"

namespace tropolux {

WeatherCodeEntry WeatherCodeText(std::int16_t code, float intensity)
{
    // The comparisons are written as the table states them: a NaN intensity
    // fails every one of them and so lands in the last band of its code.
    switch (code) {
    case 51: return {QStringLiteral("Leichter Niesel"), 1};
    case 52: return {QStringLiteral("Mäßiger Niesel"), 1};
    case 53: return {QStringLiteral("Starker Niesel"), 1};
    case 57: return {QStringLiteral("Leichter Nieselregen"), 1};
    case 58:
        if (intensity < 0.5f)
            return {QStringLiteral("Mäßiger Nieselregen"), 1};
        return {QStringLiteral("Starker Nieselregen"), 1};
    // Light rain takes the drizzle picture; only 62 and 63 take the rain one.
    case 61: return {QStringLiteral("Leichter Regen"), 1};
    case 62: return {QStringLiteral("Mäßiger Regen"), 2};
    case 63: return {QStringLiteral("Starker Regen"), 2};
    case 67: return {QStringLiteral("Leichter Regen/Niesel mit Schnee"), 3};
    case 68: return {QStringLiteral("Mäßiger Regen/Niesel mit Schnee"), 3};
    case 71: return {QStringLiteral("Leichter Schnee"), 4};
    case 72: return {QStringLiteral("Mäßiger Schnee"), 4};
    case 73: return {QStringLiteral("Starker Schnee"), 4};
    case 77:
        // Unlike code 58, exactly 0.5 mm/h still counts as the lowest band.
        if (intensity <= 0.5f)
            return {QStringLiteral("Leichter Schneegriesel"), 4};
        if (intensity < 4.0f)
            return {QStringLiteral("Mäßiger Schneegriesel"), 4};
        return {QStringLiteral("Starker Schneegriesel"), 4};
    case 87: return {QStringLiteral("Leichter Graupel"), 5};
    case 88: return {QStringLiteral("Mäßiger Graupel"), 5};
    case 89:
        if (intensity < 7.5f)
            return {QStringLiteral("Leichter Hagel"), 5};
        return {QStringLiteral("Mäßiger Hagel"), 5};
    default: return {};
    }
}

} // namespace tropolux
