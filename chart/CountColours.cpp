#include "chart/CountColours.h"

#include "chart/ControlArray.h"

namespace tropolux {

namespace {

struct CountClass {
    std::int32_t upperBound; // inclusive
    std::uint32_t colour;
};

// Classes 1-8 in order; class 8 has no upper bound.
constexpr ControlArray<CountClass, 1, 8> CountClasses{{{
    {2, 0xFFC080},
    {5, 0xFF8000},
    {10, 0x80FF80},
    {20, 0x00C000},
    {50, 0x80FFFF},
    {100, 0x0000FF},
    {200, 0xFF80FF},
    {INT32_MAX, 0xFF0000},
}}};

} // namespace

std::optional<std::uint32_t> CountColour(std::int32_t count)
{
    if (count < 0)
        return std::nullopt;
    if (count == 0)
        return White;
    for (int i = 1; i <= 8; ++i) {
        if (count <= CountClasses[i].upperBound)
            return CountClasses[i].colour;
    }
    return CountClasses[8].colour; // not reached: class 8 ends at INT32_MAX
}

std::uint32_t LegendColour(int i)
{
    return CountClasses[i].colour;
}

} // namespace tropolux
