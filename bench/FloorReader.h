#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The floor that the viewer's reader is measured against: the least work
// that reads an interval file at all. One open(), one read() into a buffer on
// the stack, items split at commas and line ends, std::from_chars for the
// numbers, texts as views into the buffer. It checks nothing that a well
// written file cannot get wrong, names no fault and has no bounds, so it is
// no reader for the viewer, only a yardstick for one.
namespace floorreader {

struct Reading {
    std::string_view date;
    std::string_view time;
    float intensity = 0.0f;
    float amount = 0.0f;
    std::int16_t weatherCode1 = 0;
    std::string_view weatherCode2;
    std::string_view weatherCode3;
    std::int32_t particleCount = 0;
    std::array<std::int32_t, 1024> counts{}; // in file order
};

// Parses the text of a whole interval file; false when it ends early.
bool Parse(std::string_view text, Reading& reading);

// Reads and parses a file of up to 64 kB; false when it cannot be read.
bool ReadFile(const std::string& path, Reading& reading);

// The day total: item 4 of each file, summed in single precision.
float SumAmounts(const std::vector<std::string>& paths);

} // namespace floorreader
