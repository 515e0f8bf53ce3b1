#pragma once

#include <stdexcept>

namespace tropolux {

// The chart has one cell per pair of classes of the 32 x 32 class matrix:
// fall-velocity class j (row, 1 = slowest, the bottom row) and diameter
// class k (column, 1 = smallest, the leftmost), cell number
// (j - 1) * 32 + k. Only the first 21 diameter and 27 velocity classes are
// drawn; the other cells stay hidden for the whole run.
inline constexpr int ClassesPerAxis = 32;
inline constexpr int CellCount = ClassesPerAxis * ClassesPerAxis;
inline constexpr int ShownDiameterClasses = 21;
inline constexpr int ShownVelocityClasses = 27;
inline constexpr int ShownCellCount = ShownDiameterClasses * ShownVelocityClasses; // 567

// Cell number of row j and column k, both 1-32.
constexpr int KlasseNumber(int j, int k)
{
    if (j < 1 || j > ClassesPerAxis || k < 1 || k > ClassesPerAxis)
        throw std::out_of_range("Index außerhalb des gültigen Bereichs");
    return (j - 1) * ClassesPerAxis + k;
}

// Row j (fall-velocity class) and column k (diameter class) of cell n, 1-1024.
constexpr int VelocityClassOf(int n)
{
    if (n < 1 || n > CellCount)
        throw std::out_of_range("Index außerhalb des gültigen Bereichs");
    return (n - 1) / ClassesPerAxis + 1;
}

constexpr int DiameterClassOf(int n)
{
    if (n < 1 || n > CellCount)
        throw std::out_of_range("Index außerhalb des gültigen Bereichs");
    return (n - 1) % ClassesPerAxis + 1;
}

constexpr bool IsShownCell(int n)
{
    return DiameterClassOf(n) <= ShownDiameterClasses && VelocityClassOf(n) <= ShownVelocityClasses;
}

} // namespace tropolux
