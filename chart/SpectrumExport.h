#pragma once

// What the user keeps of a shown spectrum: a file name made of the
// interval's date and time, and the class matrix as a table for a
// spreadsheet.

#include "data/IntervalRecord.h"

#include <QByteArray>
#include <QChar>
#include <QString>

namespace tropolux {

// "Spektrum_20090703_0630" for the interval file "Tropolux_20090703063000.csv":
// date and time taken from the same character places as the list entry.
QString SpectrumFileStem(const QString& intervalFileName);

// The list separator that spreadsheets expect beside a decimal separator:
// ";" where the decimal separator is a comma, "," otherwise.
QChar ListSeparatorFor(QChar decimalSeparator);

// The class matrix as CSV: a header line naming each column's diameter span,
// then 32 lines from the fastest class down, as the interval file holds them,
// each starting with its velocity span. Classes beyond the chart have no
// known span and are named by number ("Klasse 25"). Lines end in CR LF.
QString SpectrumCsv(const ClassMatrix& counts, QChar decimalSeparator, QChar listSeparator);

// The same table as the bytes of a .csv file: UTF-8 after a byte-order mark.
// Without the mark spreadsheets take the file for the local 8-bit code and
// show the spans' "–" as "â€“".
QByteArray SpectrumCsvFile(const ClassMatrix& counts, QChar decimalSeparator, QChar listSeparator);

} // namespace tropolux
