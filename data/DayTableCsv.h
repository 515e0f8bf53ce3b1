#pragma once

// The day's intervals as a table for a spreadsheet: one line per interval
// with its date, start time (MEZ), intensity (mm/h), amount (mm), the three
// weather codes and the particle count, under a German header line. The
// class counts are the netCDF file's; a table of 1024 columns helps nobody.

#include "data/DayIntervals.h"

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>

#include <vector>

namespace tropolux {

// The header line, after a UTF-8 byte-order mark (without it spreadsheets
// take the file for the local 8-bit code and garble "Intensität"):
// "Datum;Anfang (MEZ);Intensität (mm/h);Menge (mm);Wettercode 1;
// Wettercode 2;Wettercode 3;Partikelzahl", with `listSeparator`. Ends in CR LF.
QByteArray DayTableCsvHeader(QChar listSeparator);

// One line for each interval that has a reading, in the given order, each
// ending in CR LF: the date "DD.MM.YYYY" and start "hh:mm" from the file's
// name, intensity and amount in the shortest form that reads back as the
// file's value, with `decimalSeparator`; weather codes 2 and 3 without
// their enclosing characters (WeatherCodeWithoutEnclosing). An interval without a
// reading has no line: the export names it instead. A field that holds the
// list separator, a double quote or a line end is quoted as CSV does it.
QByteArray DayTableCsvRows(QDate day, const std::vector<DayInterval>& intervals, QChar decimalSeparator,
                           QChar listSeparator);

// A weather code of item 6 or 7 as the file holds it, e.g. "'RA'", without
// its pair of enclosing characters: "RA". A code whose first and last
// characters are not one and the same mark (no letter, digit or blank)
// stays as it is.
QString WeatherCodeWithoutEnclosing(const QString& item);

} // namespace tropolux
