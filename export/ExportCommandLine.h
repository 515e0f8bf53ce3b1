#pragma once

// "tropolux export": a range of days of an archive into a netCDF file or a
// CSV table, without a window and without a display.

#include <QStringList>

namespace tropolux {

// Exit statuses of the export.
inline constexpr int ExportWritten = 0;        // everything in the range written
inline constexpr int ExportFailed = 1;         // nothing written: a wrong call, or the archive or output failed
inline constexpr int ExportWrittenSkipping = 2; // written, but members were left out and named

// Runs the export for `arguments` (the program's name first, then
// "export"). Call under a QCoreApplication; prints on standard output and
// standard error, and a progress bar on standard error when that is a
// terminal. Returns the exit status.
int RunExportCommand(const QStringList& arguments);

} // namespace tropolux
