/*
 * Formats one interval's record into the texts of the readings panel. Intensity, amount and
 * weather have functions of their own, so that other views, such as the day course's table, can
 * write the same values alike.
 */
#include "readings/ReadingsPanel.h"

#include "data/IntervalReader.h"
#include "readings/WeatherCode.h"

namespace tropolux {

namespace {

// Sets the three weather lines in from the left.
const QString Indent = QStringLiteral("  ");

// An item written with enclosing characters, such as 'RA', without them,
// as the export writes it too.
QString WithoutEnclosing(const QString& item)
{
    return Indent + WeatherCodeWithoutEnclosing(item);
}

} // namespace

// The format pads the number to a fixed width, so the blanks are trimmed before the unit follows:
// 2.5 gives "2,500 mm/h" with a decimal comma.
QString IntensityText(float mmPerHour, const RegionalSeparators& separators)
{
    return FormatField(mmPerHour, QStringLiteral("F8.3"), separators).trimmed() + QStringLiteral(" mm/h");
}

QString AmountText(float mm, const RegionalSeparators& separators)
{
    return FormatField(mm, QStringLiteral("F8.2"), separators).trimmed() + QStringLiteral(" mm");
}

// The intensity goes along with the code because WeatherCodeText takes both to find the
// description; the number in brackets is the code unchanged.
QString WeatherCodeCaption(std::int16_t code, float intensity)
{
    return WeatherCodeText(code, intensity).description + QStringLiteral(" (") + QString::number(code)
        + QStringLiteral(")");
}

// The index is the label's place in the panel, so the order here must match the one in which the
// labels are shown.
ReadingsPanelTexts ReadingsPanelTextsOf(const IntervalRecord& record, const RegionalSeparators& separators)
{
    ReadingsPanelTexts texts;
    texts.labels[0] = record.date;
    // Keeps hours and minutes only: "06:00:00" becomes "06:00 MEZ".
    texts.labels[1] = record.time.left(5) + QStringLiteral(" MEZ");
    texts.labels[2] = IntensityText(record.intensity, separators);
    texts.labels[3] = AmountText(record.amount, separators);
    texts.labels[4] = Indent + WeatherCodeCaption(record.weatherCode1, record.intensity);
    texts.labels[5] = WithoutEnclosing(record.weatherCode2);
    texts.labels[6] = WithoutEnclosing(record.weatherCode3);
    texts.labels[7] = QString::number(record.particleCount);
    texts.picture = WeatherCodeText(record.weatherCode1, record.intensity).picture;
    return texts;
}

QString DatePickLabelText(QDate date)
{
    // An invalid date gives an empty label; 1 July 2009 gives "01.07.2009".
    if (!date.isValid())
        return {};
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.year(), 4, 10, QChar(u'0'));
}

} // namespace tropolux
