#pragma once

#include <QString>

#include <cstdint>

namespace tropolux {

// One row of the present-weather table: the German description and the
// weather picture that goes with it, 1-5 for WeatherPic(1) to WeatherPic(5),
// or 0 when no picture at all is to be shown (WeatherPic(0), the sun, is
// never a weather code's picture).
struct WeatherCodeEntry {
    QString description;
    int picture = 0;

    bool operator==(const WeatherCodeEntry&) const = default;
};

// The table entry of a present-weather code at an intensity in mm/h. Codes
// 58, 77 and 89 are split by the intensity, compared as the 32-bit float
// that the interval file gives. A code that the table does not list gives
// the empty description and picture 0.
WeatherCodeEntry WeatherCodeText(std::int16_t code, float intensity);

} // namespace tropolux
