#include "archive/ArchiveDays.h"

#include "archive/ArchiveIndex.h"
#include "archive/ZipDirectory.h"

#include <QFile>
#include <QFileInfo>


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

QString ArchiveFaultText(const QString& archivePath, ZipFault fault, const QString& why)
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
    return DayListOf(*ArchiveIndex::Read(archivePath));
}

} // namespace tropolux
