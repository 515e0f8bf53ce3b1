/*
 * Finds the days for which a zip archive holds interval files by reading its directory through
 * libzip, and words in German why an archive cannot be read. DayOfMemberName judges one member by
 * its name alone, and ArchiveDays gathers the distinct dates it returns. ArchiveProblem only opens
 * the archive and reports, whereas ArchiveDays answers a failure with an empty list. Each of the
 * two opens and discards a handle of its own.
 */
#include "data/ArchiveDays.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>
#include <set>

namespace tropolux {

namespace {

// Folds only A to Z of text, whatever the locale, so lowerCase must already be in lower case.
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
    // The caller makes sure that text reaches as far as at + digits; DayOfMemberName does so by
    // its length test.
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
    // Comes first because the steps below read fixed places. At least 9 + 8 + 4 = 21 characters
    // also keep the extension from overlapping the date.
    if (name.size() < Prefix.size() + DateDigits + Extension.size())
        return std::nullopt;
    if (!SameLetters(name.substr(0, Prefix.size()), Prefix)
        || !SameLetters(name.substr(name.size() - Extension.size()), Extension)
        || name.find('/') != std::string_view::npos)
        return std::nullopt;
    const int year = Digits(name, Prefix.size(), 4);
    const int month = Digits(name, Prefix.size() + 4, 2);
    const int day = Digits(name, Prefix.size() + 6, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    // Eight digits need not be a date: 20230230 gets this far and is turned down as invalid.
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
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (archive) {
        zip_discard(archive);
        return {};
    }
    switch (error) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("„%1“ ist kein Zip-Archiv.").arg(archivePath);
    case ZIP_ER_INCONS:
        return QStringLiteral("Das Zip-Archiv „%1“ ist beschädigt: sein Inhaltsverzeichnis widerspricht sich.")
            .arg(archivePath);
    default:
        return QStringLiteral("Das Zip-Archiv „%1“ lässt sich nicht lesen (libzip-Fehler %2).")
            .arg(archivePath)
            .arg(error);
    }
}

QList<QDate> ArchiveDays(const QString& archivePath)
{
    int error = 0;
    // The deleter closes the archive on every return, and is not called for a null handle.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error), zip_discard);
    if (!archive)
        return {};
    std::set<QDate> days;
    // Spares the set an insertion for each further member of the same day; a day that comes back
    // later is still kept only once by the set.
    QDate last;
    const zip_int64_t members = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < members; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name)
            continue;
        const std::optional<QDate> day = DayOfMemberName(name);
        // A logger writes a day's members one after the other.
        if (day && *day != last)
            days.insert(last = *day);
    }
    // The set runs in date order, which is what sorts the list.
    return QList<QDate>(days.begin(), days.end());
}

} // namespace tropolux
