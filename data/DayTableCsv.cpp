/*
 * Builds the table as UTF-8 bytes in two parts, so that one header can stand above the rows of
 * several days. Both parts must be given the same list separator, or the columns no longer match.
 * Numbers are written without quoting, so the decimal separator must differ from the list
 * separator.
 */
#include "data/DayTableCsv.h"

#include <array>
#include <charconv>

namespace tropolux {

namespace {

// The shortest text that reads back as the same float: what the file
// most likely held, not 0.19499999 for 0.195.
QString FloatText(float value, QChar decimalSeparator)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // to_chars() writes no terminating null, so the length comes from the returned end pointer. It
    // ignores the locale and writes a point, which is then replaced.
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QString Field(const QString& text, QChar listSeparator)
{
    if (!text.contains(listSeparator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, which must stay single: a"b becomes
    // "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString WeatherCodeWithoutEnclosing(const QString& item)
{
    // A lone mark would otherwise match itself as both first and last character and be lost.
    if (item.size() < 2)
        return item;
    const QChar first = item.front();
    if (first != item.back() || first.isLetterOrNumber() || first.isSpace())
        return item;
    return item.mid(1, item.size() - 2);
}

QByteArray DayTableCsvHeader(QChar listSeparator)
{
    const QStringList names = {
        QStringLiteral("Datum"),        QStringLiteral("Anfang (MEZ)"), QStringLiteral("Intensität (mm/h)"),
        QStringLiteral("Menge (mm)"),   QStringLiteral("Wettercode 1"), QStringLiteral("Wettercode 2"),
        QStringLiteral("Wettercode 3"), QStringLiteral("Partikelzahl"),
    };
    // The mark belongs at the very start of a file, so the header must be written first and only
    // once.
    return QByteArrayLiteral("\xEF\xBB\xBF") + (names.join(listSeparator) + QStringLiteral("\r\n")).toUtf8();
}

QByteArray DayTableCsvRows(QDate day, const std::vector<DayInterval>& intervals, QChar decimalSeparator,
                           QChar listSeparator)
{
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    QString rows;
    for (const DayInterval& interval : intervals) {
        if (!interval.reading)
            continue;
        const IntervalRecord& record = interval.reading->record;
        // Enclosing characters come off before Field() looks at the code, so a pair of double
        // quotes around it does not cause quoting. A start minute of 65 gives "01:05".
        const QStringList fields = {
            date,
            QStringLiteral("%1:%2")
                .arg(interval.startMinute / 60, 2, 10, QLatin1Char('0'))
                .arg(interval.startMinute % 60, 2, 10, QLatin1Char('0')),
            FloatText(record.intensity, decimalSeparator),
            FloatText(record.amount, decimalSeparator),
            QString::number(record.weatherCode1),
            Field(WeatherCodeWithoutEnclosing(record.weatherCode2), listSeparator),
            Field(WeatherCodeWithoutEnclosing(record.weatherCode3), listSeparator),
            QString::number(record.particleCount),
        };
        rows += fields.join(listSeparator) + QStringLiteral("\r\n");
    }
    return rows.toUtf8();
}

} // namespace tropolux
