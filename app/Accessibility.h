#pragma once
// What screen readers and other assistive tools learn of the window. The
// labels, lines and cells of a Surface have no widget of their own, so the
// surface reports its named labels as children; the chart tells which
// interval it shows and the cell under the pointer; the picker tells which
// days hold data.

#include <QString>

namespace tropolux {

class Form1;
class Label;
class Surface;

// Makes every Surface report its named labels. Before the first window is
// made: an assistive tool may ask about a widget as soon as it exists.
void InstallSurfaceAccessibility();

// Names the window's controls for assistive tools.
void DescribeForAssistiveTools(Form1& form);

// Tells assistive tools that a named label of `surface` has a new text.
void AnnounceLabelChange(Surface& surface, const Label& label);

// The chart's description: the interval shown and the cell under the
// pointer, e.g. "Intervall 30.06.2009 16:30 MEZ. Durchmesser 1,000–1,125 mm,
// Fallgeschwindigkeit 3,2–3,6 m/s: 17 Partikel".
QString ChartDescription(const QString& date, const QString& time, const QString& cell);

} // namespace tropolux
