#pragma once

// "tropolux summary": an archive's days summed by day, month, year or rain
// event into a CSV table (SummaryCsv), without a window and without a
// display. Its exit statuses are the export's (ExportCommandLine.h).

#include <QStringList>

namespace tropolux {

// Runs the summary for `arguments` (the program's name first, then
// "summary"). Call under a QCoreApplication; writes the table to the file
// of -o or else to standard output, messages on standard error. Returns the
// exit status.
int RunSummaryCommand(const QStringList& arguments);

} // namespace tropolux
