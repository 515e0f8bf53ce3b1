#pragma once

// "Tag exportieren …" (Ctrl+E): the picked day, from the interval files
// that the window has extracted, into a netCDF file or a CSV table, through
// the same writers as "tropolux export". "Exportieren …" (Ctrl+Shift+E):
// the picked day, a range of days or the whole archive. "Station …": where
// the archive's data come from, which every export carries. Each export ends
// with a summary of what it wrote.

#include <QDate>

class QWidget;

namespace tropolux {

class Form1;

inline constexpr const char* ExportDayCommandText = "Tag exportieren …";
// A range of days or the whole archive, read from the archive beside the
// window (Ctrl+Shift+E).
inline constexpr const char* ExportCommandText = "Exportieren …";
// Where the archive's data come from, kept per archive.
inline constexpr const char* StationCommandText = "Station …";

// "Exportieren …" with the range from `from` to `to` set and chosen: the
// overview's export of the days selected there.
void ExportDaysOf(Form1& window, QDate from, QDate to);

// Adds the commands to `window` and to `menuHost`'s actions, for the
// chart's context menu; `menuHost` may be null.
void AddExportCommand(Form1& window, QWidget* menuHost);

} // namespace tropolux
