#pragma once

#include <QDate>
#include <QString>

namespace tropolux::bench {

// The day every reading benchmark reads: 288 interval files of 5 July 2009
// with busy spectra, the same bytes whoever writes them.
inline const QDate BenchDate(2009, 7, 5);

// Writes the day into `folder`; false, with *errorMessage, when a file fails.
bool WriteBenchDay(const QString& folder, QString* errorMessage = nullptr);

} // namespace tropolux::bench
