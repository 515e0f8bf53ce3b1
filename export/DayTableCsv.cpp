/*
 * Turns a day's intervals into UTF-8 CSV bytes, the header and the rows in separate calls, so that
 * one header can be followed by the rows of day after day. SyntaxOf gives both the separator,
 * decimal sign and line end, while each function sets the order of its columns itself. The two
 * must therefore be changed together, and be called with the same dialect and with drop sizes in
 * both or in neither, or the columns no longer line up. Nothing is kept between calls.
 */
#include "export/DayTableCsv.h"

#include "data/DropSizes.h"
#include "export/NetcdfDays.h"

#include <array>
#include <charconv>

namespace tropolux {

namespace {

// The punctuation of a form. The list and decimal signs must differ, since numbers go into a line
// unquoted: "0,195" is one field only because that form separates by semicolons.
struct Syntax {
    QChar list;
    QChar decimal;
    QString lineEnd;
};

Syntax SyntaxOf(CsvDialect dialect)
{
    if (dialect == CsvDialect::ExcelDe)
        return {QLatin1Char(';'), QLatin1Char(','), QStringLiteral("\r\n")};
    return {QLatin1Char(','), QLatin1Char('.'), QStringLiteral("\n")};
}

// Quotes only where the given separator makes it necessary: with semicolons a;b becomes "a;b",
// while a,b stays as it is.
QString Field(const QString& text, QChar listSeparator)
{
    if (!text.contains(listSeparator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on; the other way round the outer pair
    // would be doubled too.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TwoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// A day and minute of it as "YYYY-MM-DD", "hh:mm".
struct DayAndTime {
    QString date;
    QString time;
};

// Expects a minute within the day, 0 to 1439, as nothing carries over into the next day: 605 gives
// "10:05", but 1440 would give "24:00".
DayAndTime At(QDate day, int minute)
{
    return {day.toString(Qt::ISODate), TwoDigits(minute / 60) + QLatin1Char(':') + TwoDigits(minute % 60)};
}

// The start in UTC: MEZ is an hour ahead all year, so the first hour of a
// day in MEZ is the last of the day before in UTC.
DayAndTime UtcStart(QDate day, int startMinute)
{
    int minute = startMinute - MezMinutesAheadOfUtc;
    // A start at 00:30 on 1 July gives 30 - 60 = -30, so the day becomes 30 June and the minute
    // 1410, which is 23:30.
    if (minute < 0) {
        day = day.addDays(-1);
        minute += 24 * 60;
    }
    return At(day, minute);
}

// The columns of the drops' quantities, as the form names them.
QStringList DropSizeNames(CsvDialect dialect)
{
    // The order here is the one in which DropSizeFields appends its values: the classes, seven
    // quantities, then the sampling area. A name added or moved here needs the same change there.
    QStringList names;
    const bool tools = dialect == CsvDialect::Tools;
    for (int k = 1; k <= ShownDiameterClasses; ++k)
        names << (tools ? QStringLiteral("number_concentration_%1 [m-3 mm-1]").arg(k, 2, 10, QLatin1Char('0'))
                        : QStringLiteral("N(D) Klasse %1 (m⁻³ mm⁻¹)").arg(k));
    if (tools)
        names << QStringLiteral("total_number_concentration [m-3]") << QStringLiteral("rain_rate_from_spectrum [mm/h]")
              << QStringLiteral("liquid_water_content [g/m3]") << QStringLiteral("reflectivity [dBZ]")
              << QStringLiteral("mass_weighted_mean_diameter [mm]")
              << QStringLiteral("mass_spectrum_standard_deviation [mm]")
              << QStringLiteral("normalized_intercept [mm-1 m-3]") << QStringLiteral("sampling_area [m2]");
    else
        names << QStringLiteral("Nt (m⁻³)") << QStringLiteral("R aus Spektrum (mm/h)") << QStringLiteral("LWC (g/m³)")
              << QStringLiteral("Reflektivität (dBZ)") << QStringLiteral("Dm (mm)") << QStringLiteral("σm (mm)")
              << QStringLiteral("Nw (mm⁻¹ m⁻³)") << QStringLiteral("Messfläche (m²)");
    return names;
}

// The fields of the drops' quantities, as floats like the netCDF file's,
// so that both hold the same numbers; empty without drops.
QStringList DropSizeFields(const IntervalReading& reading, const SamplingArea& area, QChar decimal)
{
    const DropSizeOutcome outcome = ComputeDropSizes(reading.counts, reading.record.intensity, area);
    // Made before the outcome is looked at, because the area belongs to the line even when the
    // interval yields no values.
    const QString areaText = CsvFloatText(static_cast<float>(area.nominalSquareMetres()), decimal);
    QStringList fields;
    if (!outcome.values) {
        // The 7 stands for the quantities between the spectrum and the area, from the total
        // concentration to the normalized intercept. With 21 classes that makes 28 empty fields
        // and then the area, as many as a line with values has.
        for (int f = 0; f < ShownDiameterClasses + 7; ++f)
            fields << QString();
        return fields << areaText;
    }
    const DropSizeValues& v = *outcome.values;
    const auto number = [&](double value) { return CsvFloatText(static_cast<float>(value), decimal); };
    for (const double n : v.numberConcentration)
        fields << number(n);
    return fields << number(v.totalConcentration) << number(v.rainRate) << number(v.liquidWaterContent)
                  << number(v.reflectivityDbz) << number(v.massWeightedDiameter) << number(v.massSpectrumDeviation)
                  << number(v.normalizedIntercept) << areaText;
}

} // namespace

QString CsvFloatText(float value, QChar decimalSeparator)
{
    std::array<char, 64> buffer{};
    // Without a format or precision, to_chars picks the shortest text that reads back as the same
    // float, whatever the locale. Very large or small values may come out with an exponent, such
    // as 1e+10. It writes no terminating zero, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

QByteArray DayTableCsvHeader(CsvDialect dialect, bool dropSizes)
{
    const Syntax syntax = SyntaxOf(dialect);
    const QStringList more = dropSizes ? DropSizeNames(dialect) : QStringList();
    if (dialect == CsvDialect::Tools) {
        const QStringList names = {
            QStringLiteral("start_utc"),      QStringLiteral("start_mez"),      QStringLiteral("intensity [mm/h]"),
            QStringLiteral("amount [mm]"),    QStringLiteral("weather_code_1"), QStringLiteral("weather_code_2"),
            QStringLiteral("weather_code_3"), QStringLiteral("particle_count"), QStringLiteral("member"),
        };
        return ((names + more).join(syntax.list) + syntax.lineEnd).toUtf8();
    }
    const QStringList names = {
        QStringLiteral("Datum"),        QStringLiteral("Anfang (MEZ)"), QStringLiteral("Intensität (mm/h)"),
        QStringLiteral("Menge (mm)"),   QStringLiteral("Wettercode 1"), QStringLiteral("Wettercode 2"),
        QStringLiteral("Wettercode 3"), QStringLiteral("Partikelzahl"), QStringLiteral("Anfang (UTC)"),
    };
    // The mark is put before the encoded text as raw bytes. It belongs to the header alone, so
    // rows appended later do not repeat it inside the file.
    return QByteArrayLiteral("\xEF\xBB\xBF") + ((names + more).join(syntax.list) + syntax.lineEnd).toUtf8();
}

QByteArray DayTableCsvRows(QDate day, const std::vector<DayInterval>& intervals, CsvDialect dialect,
                           const SamplingArea* area)
{
    const Syntax syntax = SyntaxOf(dialect);
    const QString germanDate = day.toString(QStringLiteral("dd.MM.yyyy"));
    QString rows;
    for (const DayInterval& interval : intervals) {
        // A day whose intervals all lack a reading gives an empty array, not an error.
        if (!interval.reading)
            continue;
        const IntervalRecord& record = interval.reading->record;
        const DayAndTime mez = At(day, interval.startMinute);
        const DayAndTime utc = UtcStart(day, interval.startMinute);
        // Only the two weather codes that are text pass through Field; numbers cannot hold the
        // separator of their own form.
        const QStringList readings = {
            CsvFloatText(record.intensity, syntax.decimal),
            CsvFloatText(record.amount, syntax.decimal),
            QString::number(record.weatherCode1),
            Field(WeatherCodeWithoutEnclosing(record.weatherCode2), syntax.list),
            Field(WeatherCodeWithoutEnclosing(record.weatherCode3), syntax.list),
            QString::number(record.particleCount),
        };
        QStringList fields;
        // Seconds are fixed at 00 because a start is known to the minute, and the offset at +01:00
        // because MEZ here has no summer time.
        if (dialect == CsvDialect::Tools)
            fields << utc.date + QLatin1Char('T') + utc.time + QStringLiteral(":00Z")
                   << mez.date + QLatin1Char('T') + mez.time + QStringLiteral(":00+01:00") << readings
                   << Field(QString::fromUtf8(NetcdfMemberText(interval.fileName)), syntax.list);
        else
            fields << germanDate << mez.time << readings << utc.date + QLatin1Char(' ') + utc.time;
        // The pointer alone decides whether the extra columns follow, so it must be given exactly
        // when the header was made with dropSizes.
        if (area)
            fields << DropSizeFields(*interval.reading, *area, syntax.decimal);
        rows += fields.join(syntax.list) + syntax.lineEnd;
    }
    return rows.toUtf8();
}

} // namespace tropolux
