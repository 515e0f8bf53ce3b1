#pragma once

// The day's intervals as a table, one line per interval, in one of two
// forms (CsvDialect):
//
// For tools, the default: the same bytes whatever the user's language.
// UTF-8 without a byte-order mark, commas, decimal points, lines ending in
// LF, and a header of plain names with units in brackets:
//   start_utc,start_mez,intensity [mm/h],amount [mm],weather_code_1,
//   weather_code_2,weather_code_3,particle_count,member
// Times in ISO 8601, the start in UTC ("2009-07-01T05:00:00Z") and as the
// file's name gives it, in MEZ ("2009-07-01T06:00:00+01:00"): a reader that
// guesses at "01.07.2009" takes it for 7 January where it can.
//
// For a German spreadsheet, only when asked for: a byte-order mark (without
// it spreadsheets take the file for the local 8-bit code and garble
// "Intensität"), semicolons, decimal commas, CR LF, and the German header
//   Datum;Anfang (MEZ);Intensität (mm/h);Menge (mm);Wettercode 1;
//   Wettercode 2;Wettercode 3;Partikelzahl;Anfang (UTC)
// with the start in UTC last ("2009-07-01 05:00"), so that a sheet built on
// the columns before keeps working.
//
// The class counts are the netCDF file's; a table of 1024 columns helps
// nobody.
//
// With the drops' quantities (the export's --dsd) the netCDF file's
// variables follow as columns, in its units: N(D) of diameter classes 1-21
// (number_concentration_01 [m-3 mm-1] … _21), total_number_concentration
// [m-3], rain_rate_from_spectrum [mm/h], liquid_water_content [g/m3],
// reflectivity [dBZ], mass_weighted_mean_diameter [mm],
// mass_spectrum_standard_deviation [mm], normalized_intercept [mm-1 m-3]
// and sampling_area [m2]; empty fields for an interval without drops.

#include "export/DayExport.h"
#include "data/DayIntervals.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace tropolux {

// The shortest text that reads back as the same float: what the file
// most likely held, not 0.19499999 for 0.195.
QString CsvFloatText(float value, QChar decimalSeparator);

// The header line, for the spreadsheet after its byte-order mark.
QByteArray DayTableCsvHeader(CsvDialect dialect, bool dropSizes = false);

// One line for each interval that has a reading, in the given order: its
// start from the file's name (`day`, startMinute in MEZ), intensity and
// amount in the shortest form that reads back as the file's value, weather
// codes 2 and 3 without their enclosing characters
// (WeatherCodeWithoutEnclosing), the particle count, and for tools the
// member's name as the netCDF file keeps it (NetcdfMemberText). An interval
// without a reading has no line: the export names it instead. A field that
// holds the list separator, a double quote or a line end is quoted as CSV
// does it.
// With the drops' quantities when `area` is given.
QByteArray DayTableCsvRows(QDate day, const std::vector<DayInterval>& intervals, CsvDialect dialect,
                           const SamplingArea* area = nullptr);

} // namespace tropolux
