#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>

namespace tropolux {

// A fixed table addressed by the indices the window's control arrays use
// (Klasse 1-1024, Line1 1-13, WeatherPic 0-5 ...), so that code reads
// `layout.Klasse[n]` with the same n as the control. An index outside
// First..Last throws std::out_of_range: a wrong index is a programming
// fault that must end the program, never a silent neighbour's value.
template <typename T, int First, int Last>
struct ControlArray {
    static_assert(First <= Last);
    static constexpr int first = First;
    static constexpr int last = Last;

    std::array<T, Last - First + 1> items{};

    T& operator[](int index) { return items[offset(index)]; }
    const T& operator[](int index) const { return items[offset(index)]; }

    static std::size_t offset(int index)
    {
        if (index < First || index > Last)
            throw std::out_of_range("Index außerhalb des gültigen Bereichs");
        return static_cast<std::size_t>(index - First);
    }
};

} // namespace tropolux
