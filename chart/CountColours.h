#pragma once

#include <cstdint>
#include <optional>

namespace tropolux {

// Colours are 0xRRGGBB.
inline constexpr std::uint32_t White = 0xFFFFFF;

// Fill colour of a cell holding `count` particles, by count class (bounds
// inclusive): 0 white; 1-2 #FFC080; 3-5 #FF8000; 6-10 #80FF80; 11-20 #00C000;
// 21-50 #80FFFF; 51-100 #0000FF; 101-200 #FF80FF; 201 and more #FF0000.
// A negative count has no class: nullopt, and the cell keeps its colour.
std::optional<std::uint32_t> CountColour(std::int32_t count);

// Back colour of legend box `ColorScale`(i), i = 1-8: the colour of count
// class i, so the boxes run #FFC080 ... #FF0000 from left to right. Throws
// std::out_of_range for any other i.
std::uint32_t LegendColour(int i);

} // namespace tropolux
