#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

namespace tropolux {

// What one class covers on its axis, lower bound included.
struct ClassSpan {
    double Lower = 0;
    double Upper = 0;
};

// Diameter span of column k = 1-21, in mm: columns 1-10 span 0.125 mm each
// (0-1.25), 11-15 0.25 (to 2.5), 16-20 0.5 (to 5.0), 21 1 mm (to 6.0).
ClassSpan DiameterSpan(int k);

// Fall-velocity span of row j = 1-27, in m/s: rows 1-10 span 0.1 m/s each
// (0-1.0), 11-15 0.2 (to 2.0), 16-20 0.4 (to 4.0), 21-25 0.8 (to 8.0),
// 26-27 1.6 (to 11.2).
ClassSpan VelocitySpan(int j);

// The same bounds exactly, as whole numbers of the finest steps: diameters
// in µm, velocities in tenths of m/s. Index k or j = 1 .. count + 1, the
// last being the upper end of the axis (6000 µm, 112 tenths).
std::int32_t DiameterBoundMicrometres(int k);
std::int32_t VelocityBoundTenths(int j);

// A shown column's or row's span as the user reads it, e.g. "1,000–1,125 mm"
// for column 9 and "3,2–3,6 m/s" for row 19.
QString DiameterSpanText(int k, QChar decimalSeparator);
QString VelocitySpanText(int j, QChar decimalSeparator);

// Tool-tip text of shown cell n, e.g.
// "Durchmesser 1,000–1,125 mm, Fallgeschwindigkeit 3,2–3,6 m/s: 17 Partikel";
// without a count (before any interval is shown) it ends after "m/s".
// Diameters carry 3 decimals, velocities 1, with `decimalSeparator`.
// Throws std::out_of_range for a hidden cell or an n outside 1-1024.
QString CellToolTip(int n, std::optional<std::int32_t> count, QChar decimalSeparator);

} // namespace tropolux
