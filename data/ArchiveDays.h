#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace tropolux {

// The days for which a member listing (one name a line, as `unzip -Z1`
// prints it) holds interval files, sorted, each once.
QList<QDate> DaysInListing(const QString& listing);

// The days for which the archive holds interval files, read with the same
// extractor that unpacks them. A missing or unreadable archive has none.
QList<QDate> ArchiveDays(const QString& archiveName);

} // namespace tropolux
