#pragma once

// A summary's rows (SummaryRows) as a CSV table in the export's form for
// tools: UTF-8, commas, decimal points, LF, ISO 8601 dates, a header of
// plain names with units in brackets, the same bytes in every language.
//
// By day, month or year, each row starts with the period's first day:
//   start,intervals,rain_duration [min],total [mm],peak_intensity [mm/h],left_out
//   2009-07-01,30,150,23.398003,35.784,0
// By event, with the start of its first interval and the end of its last,
// in MEZ:
//   start,end,intervals,…
//   2009-07-01T17:05:00+01:00,2009-07-01T19:35:00+01:00,30,150,23.398003,35.784,0
// The total is the float that the sum gives, in its shortest form: it is
// rounded only where it is shown. A period without any interval read
// (every member left out) has an empty peak intensity.

#include "data/RainPeriods.h"

#include <QByteArray>

#include <vector>

namespace tropolux {

QByteArray SummaryCsv(const std::vector<SummaryRow>& rows, SummaryPeriod period);

} // namespace tropolux
