/*
 * Builds the whole table in memory as text, a header and then a line per row, and converts it to
 * UTF-8 once at the end. Header and Fields each choose their columns by the same period, so they
 * must change together. No field is quoted, which holds as long as none contains a comma.
 */
#include "export/SummaryCsv.h"

#include "export/DayTableCsv.h"

#include <QStringList>

namespace tropolux {

namespace {

// Splits the minute of the day: 1025 gives 17 and 5, so "17:05". The offset is fixed, as MEZ has
// no summer time.
QString MezText(const MezTime& time)
{
    return QStringLiteral("%1T%2:%3:00+01:00")
        .arg(time.day.toString(Qt::ISODate))
        .arg(time.minute / 60, 2, 10, QLatin1Char('0'))
        .arg(time.minute % 60, 2, 10, QLatin1Char('0'));
}

QStringList Header(SummaryPeriod period)
{
    QStringList names{QStringLiteral("start")};
    // Events have seven columns, the other periods six; Fields makes the same distinction.
    if (period == SummaryPeriod::Event)
        names << QStringLiteral("end");
    return names << QStringLiteral("intervals") << QStringLiteral("rain_duration [min]") << QStringLiteral("total [mm]")
                 << QStringLiteral("peak_intensity [mm/h]") << QStringLiteral("left_out");
}

QStringList Fields(const SummaryRow& row, SummaryPeriod period)
{
    QStringList fields;
    if (period == SummaryPeriod::Event)
        fields << MezText(row.start) << MezText(row.end);
    else
        fields << row.start.day.toString(Qt::ISODate);
    const RainFigures& figures = row.figures;
    return fields << QString::number(figures.intervals()) << QString::number(figures.rainMinutes())
                  << CsvFloatText(figures.totalMm(), QLatin1Char('.'))
                  << (figures.intervals() > 0 ? CsvFloatText(figures.peakIntensity(), QLatin1Char('.')) : QString())
                  << QString::number(row.leftOut);
}

} // namespace

QByteArray SummaryCsv(const std::vector<SummaryRow>& rows, SummaryPeriod period)
{
    QString table = Header(period).join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const SummaryRow& row : rows)
        table += Fields(row, period).join(QLatin1Char(',')) + QLatin1Char('\n');
    return table.toUtf8();
}

} // namespace tropolux
