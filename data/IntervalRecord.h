#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace tropolux {

// Particle counts of one interval by fall-velocity class j (row, 1 = slowest)
// and diameter class k (column, 1 = smallest), both 1-32. Cell (j, k) is the
// chart's cell number (j - 1) * 32 + k.
class ClassMatrix {
public:
    static constexpr int Classes = 32;
    static constexpr int Cells = Classes * Classes;

    std::int32_t at(int j, int k) const { return counts_[index(j, k)]; }
    void set(int j, int k, std::int32_t count) { counts_[index(j, k)] = count; }
    // By cell number, 1-1024.
    std::int32_t cell(int number) const { return counts_[number - 1]; }
    void setCell(int number, std::int32_t count) { counts_[number - 1] = count; }

    // The cell number of a count's position in an interval file (1-1024):
    // the file runs from the top row (j = 32) down, columns left to right.
    static int CellOfFileCount(int n)
    {
        const int j = Classes - (n - 1) / Classes;
        const int k = (n - 1) % Classes + 1;
        return (j - 1) * Classes + k;
    }

    bool operator==(const ClassMatrix&) const = default;

private:
    static int index(int j, int k) { return (j - 1) * Classes + (k - 1); }
    std::array<std::int32_t, Cells> counts_{};
};

// The first eight items of an interval file.
struct IntervalRecord {
    QString date;               // item 1, as read
    QString time;               // item 2, as read (hh:mm:ss)
    float intensity = 0.0f;     // item 3, mm/h
    float amount = 0.0f;        // item 4, mm
    std::int16_t weatherCode1 = 0;  // item 5, present-weather code
    QString weatherCode2;       // item 6, with its enclosing characters
    QString weatherCode3;       // item 7, with its enclosing characters
    std::int32_t particleCount = 0; // item 8

    bool operator==(const IntervalRecord&) const = default;
};

} // namespace tropolux
