/*
 * Decides from a member's name alone which day it belongs to, and words an archive's faults for
 * the user. DayOfPattern is the wide test and DayOfMemberName the narrow one built on it;
 * ArchiveIndex applies both as it walks the directory, and DayListOf hands on the days and the
 * fault it gathered. ArchiveProblem is the quick check, which looks at the file's kind and the
 * zip's end without an index. Nothing here keeps state between calls.
 */
#include "archive/ArchiveDays.h"

#include "archive/ArchiveIndex.h"
#include "archive/Bounds.h"
#include "archive/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>


namespace tropolux {

namespace {

bool SameLetters(std::string_view text, std::string_view lowerCase)
{
    // `lowerCase` must already be in lower case, as only `text` is folded. Folding covers A to Z
    // alone, whatever the locale.
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        if (lower != lowerCase[i])
            return false;
    }
    return true;
}

// The number written by `digits` decimal digits at `at`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t digits)
{
    int value = 0;
    // The caller makes sure that `text` reaches to `at + digits`. Signs and blanks count as no
    // digits, so -1 can only mean a failure.
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

bool PlainMemberName(std::string_view name)
{
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'
            || c == '-';
    });
}

ListedNames FirstNamesOfTheDay(QList<QByteArray> names)
{
    const auto lower = [](QByteArray name) {
        for (char& c : name)
            c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
        return name;
    };
    // Names that differ only in case end up side by side, which the loop below relies on. The
    // tie-break by raw bytes puts capitals first, so the same spelling is taken whatever order the
    // names came in.
    std::sort(names.begin(), names.end(), [&](const QByteArray& a, const QByteArray& b) {
        const QByteArray lowerA = lower(a), lowerB = lower(b);
        return lowerA != lowerB ? lowerA < lowerB : a < b;
    });
    ListedNames listed;
    QByteArray previous;
    for (const QByteArray& name : std::as_const(names)) {
        const QByteArray lowerName = lower(name);
        // A repeated name is dropped without counting as `beyond`. `previous` moves on even when
        // the list is full, so a name beyond the limit also counts once.
        if (!listed.taken.isEmpty() && lowerName == previous)
            continue;
        previous = lowerName;
        if (listed.taken.size() == MaxIntervalFiles)
            ++listed.beyond;
        else
            listed.taken << name;
    }
    return listed;
}

std::optional<QDate> DayOfPattern(std::string_view name)
{
    constexpr std::string_view Prefix = "tropolux_";
    constexpr std::size_t DateDigits = 8;
    if (name.size() < Prefix.size() + DateDigits || !SameLetters(name.substr(0, Prefix.size()), Prefix))
        return std::nullopt;
    // In "Tropolux_20240229" the year starts at 9, the month at 13 and the day at 15. QDate then
    // refuses days that do not exist, such as 20230229.
    const int year = Digits(name, Prefix.size(), 4);
    const int month = Digits(name, Prefix.size() + 4, 2);
    const int day = Digits(name, Prefix.size() + 6, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDate> DayOfMemberName(std::string_view name)
{
    constexpr std::string_view Extension = ".csv";
    constexpr std::size_t ShortestName = 9 + 8 + Extension.size(); // "tropolux_", the date, ".csv"
    // The length test comes first: for a name shorter than the extension, the position given to
    // substr would wrap around and throw.
    if (name.size() < ShortestName || !SameLetters(name.substr(name.size() - Extension.size()), Extension)
        || !PlainMemberName(name))
        return std::nullopt;
    return DayOfPattern(name);
}

QString ArchiveFaultText(const QString& archivePath, ZipFault fault, const QString& why)
{
    switch (fault) {
    case ZipFault::None:
        return {};
    case ZipFault::CannotOpen:
        // Both texts go in with one arg call, so a "%2" within the path is not taken for a
        // placeholder.
        return QStringLiteral("Das Archiv „%1“ lässt sich nicht lesen: %2.").arg(archivePath, why);
    case ZipFault::NoZip:
        return QStringLiteral("„%1“ ist kein Zip-Archiv.").arg(archivePath);
    case ZipFault::Damaged:
        break;
    }
    return QStringLiteral("Das Zip-Archiv „%1“ ist beschädigt: sein Inhaltsverzeichnis passt nicht zur Datei.")
        .arg(archivePath);
}

QString ArchiveProblem(const QString& archivePath)
{
    const QFileInfo file(archivePath);
    if (!file.exists())
        return QStringLiteral("Das Archiv „%1“ gibt es nicht.").arg(archivePath);
    if (!file.isFile())
        return QStringLiteral("„%1“ ist keine Datei und damit kein Zip-Archiv.").arg(archivePath);
    QString why;
    const ZipFault fault = CheckZipEnd(archivePath, &why);
    return ArchiveFaultText(archivePath, fault, why);
}

ArchiveDayList DayListOf(const ArchiveIndex& index)
{
    ArchiveDayList list;
    list.days = index.days();
    list.fault = index.fault();
    list.problem = index.problem();
    list.problemAtTheEnd = index.problemAtTheEnd();
    return list;
}

ArchiveDayList ArchiveDays(const QString& archivePath)
{
    // The index lives until the end of this statement, by which time the list has been filled.
    return DayListOf(*ArchiveIndex::Read(archivePath));
}

} // namespace tropolux
