#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace tropolux {

// The day of an archive member that is an interval file at the archive's
// top level, as the day index would find it after extraction: "Tropolux_"
// in any letter case, eight digits of a real date, then anything without a
// folder separator, then ".csv" in any letter case.
std::optional<QDate> DayOfMemberName(std::string_view name);

// The days for which the archive holds interval files, sorted, each once.
// Read in-process from the archive's central directory, which is quick even
// for years of members; no member is extracted. A missing, unreadable or
// damaged archive has none. Safe to call from any thread.
QList<QDate> ArchiveDays(const QString& archivePath);

// A German message when `archivePath` is missing, no ordinary file, or no
// readable zip archive; the empty text when its directory reads well. Only
// the directory is read, so this is quick for any size.
QString ArchiveProblem(const QString& archivePath);

} // namespace tropolux
