#pragma once

// "Tag exportieren …" (Ctrl+E): the picked day, from the interval files
// that the window has extracted, into a netCDF file or a CSV table, through
// the same writers as "tropolux export".

class QWidget;

namespace tropolux {

class Form1;

inline constexpr const char* ExportDayCommandText = "Tag exportieren …";

// Adds the command to `window` (Ctrl+E) and to `menuHost`'s actions, for
// the chart's context menu; `menuHost` may be null.
void AddExportCommand(Form1& window, QWidget* menuHost);

} // namespace tropolux
