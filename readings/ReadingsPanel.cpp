#include "readings/ReadingsPanel.h"

#include "readings/WeatherCode.h"

namespace tropolux {

namespace {

const QString Indent = QStringLiteral("  ");

// An item written with enclosing characters, such as 'RA', without them.
QString WithoutEnclosing(const QString& item)
{
    if (item.size() < 2)
        return Indent;
    return Indent + item.mid(1, item.size() - 2);
}

} // namespace

ReadingsPanelTexts ReadingsPanelTextsOf(const IntervalRecord& record, const RegionalSeparators& separators)
{
    const WeatherCodeEntry weather = WeatherCodeText(record.weatherCode1, record.intensity);
    ReadingsPanelTexts texts;
    texts.labels[0] = record.date;
    texts.labels[1] = record.time.left(5) + QStringLiteral(" MEZ");
    texts.labels[2] = FormatField(record.intensity, QStringLiteral("F8.3"), separators).trimmed()
        + QStringLiteral(" mm/h");
    texts.labels[3] = FormatField(record.amount, QStringLiteral("F8.2"), separators).trimmed()
        + QStringLiteral(" mm");
    texts.labels[4] = Indent + weather.description + QStringLiteral(" (")
        + QString::number(record.weatherCode1) + QStringLiteral(")");
    texts.labels[5] = WithoutEnclosing(record.weatherCode2);
    texts.labels[6] = WithoutEnclosing(record.weatherCode3);
    texts.labels[7] = QString::number(record.particleCount);
    texts.picture = weather.picture;
    return texts;
}

QString DatePickLabelText(QDate date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

} // namespace tropolux
