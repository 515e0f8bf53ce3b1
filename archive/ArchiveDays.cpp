#include "archive/ArchiveDays.h"

#include "archive/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>

#include <set>

namespace tropolux {

namespace {

bool SameLetters(std::string_view text, std::string_view lowerCase)
{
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
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

QString ProblemText(const QString& archivePath, ZipFault fault, const QString& why)
{
    switch (fault) {
    case ZipFault::None:
        return {};
    case ZipFault::CannotOpen:
        return QStringLiteral("Das Archiv „%1“ lässt sich nicht lesen: %2.").arg(archivePath, why);
    case ZipFault::NoZip:
        return QStringLiteral("„%1“ ist kein Zip-Archiv.").arg(archivePath);
    case ZipFault::Damaged:
        break;
    }
    return QStringLiteral("Das Zip-Archiv „%1“ ist beschädigt: sein Inhaltsverzeichnis passt nicht zur Datei.")
        .arg(archivePath);
}

} // namespace

std::optional<QDate> DayOfMemberName(std::string_view name)
{
    constexpr std::string_view Prefix = "tropolux_";
    constexpr std::string_view Extension = ".csv";
    constexpr std::size_t DateDigits = 8;
    if (name.size() < Prefix.size() + DateDigits + Extension.size())
        return std::nullopt;
    if (!SameLetters(name.substr(0, Prefix.size()), Prefix)
        || !SameLetters(name.substr(name.size() - Extension.size()), Extension)
        || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    const int year = Digits(name, Prefix.size(), 4);
    const int month = Digits(name, Prefix.size() + 4, 2);
    const int day = Digits(name, Prefix.size() + 6, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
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
    return ProblemText(archivePath, fault, why);
}

ArchiveDayList ArchiveDays(const QString& archivePath)
{
    std::set<QDate> days;
    QDate last;
    QString why;
    ArchiveDayList list;
    list.fault = ForEachZipMember(
        archivePath,
        [&](const ZipMember& member) {
            const std::optional<QDate> day = DayOfMemberName(member.name);
            // A logger writes a day's members one after the other.
            if (day && *day != last)
                days.insert(last = *day);
        },
        &why);
    // Days from half a directory would be a guess.
    if (list.fault != ZipFault::None) {
        list.problem = ProblemText(archivePath, list.fault, why);
        list.problemAtTheEnd = CheckZipEnd(archivePath) != ZipFault::None;
        return list;
    }
    list.days = QList<QDate>(days.begin(), days.end());
    return list;
}

} // namespace tropolux
