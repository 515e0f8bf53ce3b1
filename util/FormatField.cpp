#include "util/FormatField.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace tropolux {

namespace {

// Justification never produces more than this many characters.
constexpr int WorkingField = 255;
// Descriptor numbers are clamped to this, so no field grows without bound.
constexpr int MaxDescriptorNumber = 32767;
constexpr int FloatDigits = 7;
constexpr int DoubleDigits = 15;

// A number as exact decimal digits: the value is 0.<digits> x 10^pointPos.
// Rounding works on these digits, never on the binary value behind them.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    int pointPos = 0;
};

void StripZeros(Decimal& number)
{
    const auto first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        number.digits.clear();
        number.pointPos = 0;
        return;
    }
    number.digits.erase(0, first);
    number.pointPos -= static_cast<int>(first);
    number.digits.erase(number.digits.find_last_not_of('0') + 1);
}

// A freshly read number: zero carries no sign.
void Normalize(Decimal& number)
{
    StripZeros(number);
    if (number.digits.empty())
        number.negative = false;
}

// The integer exactly.
Decimal DecimalOf(std::int64_t value)
{
    Decimal number;
    number.negative = value < 0;
    const std::uint64_t magnitude = number.negative ? 0 - static_cast<std::uint64_t>(value)
                                                    : static_cast<std::uint64_t>(value);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    number.digits.assign(buffer, end);
    number.pointPos = static_cast<int>(number.digits.size());
    Normalize(number);
    return number;
}

// A finite float rounded correctly to `significant` decimal digits.
template <class Float>
Decimal DecimalOf(Float value, int significant)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      std::chars_format::scientific, significant - 1);
    // The text reads [-]d[.ddd]e(+|-)xx.
    Decimal number;
    const char* p = buffer;
    if (*p == '-') {
        number.negative = true;
        ++p;
    }
    for (; p < result.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            number.digits += *p;
    }
    int exponent = 0;
    if (p < result.ptr) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, result.ptr, exponent);
    }
    number.pointPos = exponent + 1;
    Normalize(number);
    return number;
}

// Keeps the first `keep` digits and rounds off the rest, halves away from
// zero. Exact halves need no special case: the digits are the value itself.
void RoundToDigits(Decimal& number, int keep)
{
    if (keep >= static_cast<int>(number.digits.size()))
        return;
    if (keep < 0) {
        number.digits.clear();
        number.pointPos = 0;
        return;
    }
    const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9'; --i)
            number.digits[static_cast<std::size_t>(i)] = '0';
        if (i < 0) {
            number.digits.insert(number.digits.begin(), '1');
            ++number.pointPos;
        } else {
            ++number.digits[static_cast<std::size_t>(i)];
        }
    }
    StripZeros(number); // keeps the sign: -0.004 still shows as -0.00
}

// The longest leading number of `text`: blanks, a sign, digits with at most
// one ".". Nothing that reads as a number gives zero.
Decimal LeadingNumber(QStringView text)
{
    Decimal number;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        number.negative = text[i] == u'-';
        ++i;
    }
    bool afterPoint = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            number.digits += static_cast<char>(c.unicode());
            if (!afterPoint)
                ++number.pointPos;
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
        } else {
            break;
        }
    }
    Normalize(number);
    return number;
}

Decimal NumberFrom(const QString& descriptor, qsizetype from)
{
    if (from >= descriptor.size())
        return {};
    return LeadingNumber(QStringView(descriptor).mid(from));
}

// The integer part of a descriptor number, clamped to 0..MaxDescriptorNumber.
int IntegerPartOf(const Decimal& number)
{
    if (number.negative)
        return 0;
    if (number.pointPos > 5)
        return MaxDescriptorNumber;
    int value = 0;
    for (int i = 0; i < number.pointPos; ++i) {
        const char digit = i < static_cast<int>(number.digits.size()) ? number.digits[static_cast<std::size_t>(i)] : '0';
        value = value * 10 + (digit - '0');
    }
    return std::min(value, MaxDescriptorNumber);
}

// A descriptor number rounded to the nearest integer, halves to even,
// clamped to 0..MaxDescriptorNumber.
int RoundedHalfEvenOf(const Decimal& number)
{
    if (number.negative || number.digits.empty())
        return 0;
    if (number.pointPos > 5)
        return MaxDescriptorNumber;
    int value = IntegerPartOf(number);
    const int size = static_cast<int>(number.digits.size());
    if (number.pointPos >= 0 && number.pointPos < size) {
        const char first = number.digits[static_cast<std::size_t>(number.pointPos)];
        const bool more = number.pointPos + 1 < size; // trailing zeros are stripped
        if (first > '5' || (first == '5' && (more || value % 2 == 1)))
            ++value;
    }
    return std::min(value, MaxDescriptorNumber);
}

// The numeric value of a field, with what its general form needs.
struct Number {
    Decimal decimal;
    int significant = 0;  // 7 or 15 for floats; 0 for integers, never scientific
    QString nonFinite;    // "inf", "-inf" or "nan"; empty for every finite value
};

template <class Float>
Number NumberOfFloat(Float value, int significant)
{
    if (std::isnan(value))
        return {{}, significant, QStringLiteral("nan")};
    if (std::isinf(value))
        return {{value < 0, {}, 0}, significant, value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf")};
    return {DecimalOf(value, significant), significant, {}};
}

constexpr std::int64_t MsecsPerDay = 86400000;
const QDate OleEpoch(1899, 12, 30);

// The OLE Automation day count: whole days since the epoch and the time of
// day as a fraction whose sign does not follow the days.
double OleDaysOf(QDate date, std::int64_t msecsOfDay)
{
    const double days = static_cast<double>(OleEpoch.daysTo(date));
    const double fraction = static_cast<double>(msecsOfDay) / static_cast<double>(MsecsPerDay);
    return days < 0 ? days - fraction : days + fraction;
}

Number NumberOf(const FieldValue& value)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return {DecimalOf(*integer), 0, {}};
    if (const auto* single = std::get_if<float>(&value))
        return NumberOfFloat(*single, FloatDigits);
    if (const auto* dbl = std::get_if<double>(&value))
        return NumberOfFloat(*dbl, DoubleDigits);
    if (const auto* text = std::get_if<QString>(&value)) {
        Number number{LeadingNumber(*text), DoubleDigits, {}};
        RoundToDigits(number.decimal, DoubleDigits);
        return number;
    }
    const auto& dateTime = std::get<QDateTime>(value);
    if (!dateTime.isValid())
        return {{}, DoubleDigits, {}};
    return NumberOfFloat(OleDaysOf(dateTime.date(), dateTime.time().msecsSinceStartOfDay()), DoubleDigits);
}

QString Latin(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString ExponentText(int exponent, int minDigits)
{
    std::string digits = std::to_string(exponent < 0 ? -static_cast<long long>(exponent) : exponent);
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<std::size_t>(minDigits - static_cast<int>(digits.size())), '0');
    return (exponent < 0 ? QStringLiteral("-") : QStringLiteral("+")) + Latin(digits);
}

// The number as the regional settings write it, without rounding.
QString GeneralForm(const Number& number, const QString& decimalSeparator)
{
    if (!number.nonFinite.isEmpty())
        return number.nonFinite;
    const Decimal& d = number.decimal;
    if (d.digits.empty())
        return QStringLiteral("0");
    const QString sign = d.negative ? QStringLiteral("-") : QString();
    const int exponent = d.pointPos - 1;
    if (number.significant > 0 && (exponent < -4 || exponent >= number.significant)) {
        QString text = sign + QChar::fromLatin1(d.digits[0]);
        if (d.digits.size() > 1)
            text += decimalSeparator + Latin(d.digits.substr(1));
        return text + QStringLiteral("E") + ExponentText(exponent, 2);
    }
    std::string integerPart;
    std::string fraction;
    if (d.pointPos <= 0) {
        integerPart = "0";
        fraction = std::string(static_cast<std::size_t>(-d.pointPos), '0') + d.digits;
    } else if (d.pointPos >= static_cast<int>(d.digits.size())) {
        integerPart = d.digits + std::string(static_cast<std::size_t>(d.pointPos) - d.digits.size(), '0');
    } else {
        integerPart = d.digits.substr(0, static_cast<std::size_t>(d.pointPos));
        fraction = d.digits.substr(static_cast<std::size_t>(d.pointPos));
    }
    QString text = sign + Latin(integerPart);
    if (!fraction.empty())
        text += decimalSeparator + Latin(fraction);
    return text;
}

// The pattern of `integerZeros` zeros, then, with `point`, the separator and
// `decimals` zeros.
QString FixedForm(Decimal d, int integerZeros, bool point, int decimals, const QString& decimalSeparator)
{
    RoundToDigits(d, d.pointPos + decimals);
    std::string integerPart;
    for (int i = 0; i < d.pointPos; ++i)
        integerPart += i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0';
    if (static_cast<int>(integerPart.size()) < integerZeros)
        integerPart.insert(0, static_cast<std::size_t>(integerZeros) - integerPart.size(), '0');
    QString text = (d.negative ? QStringLiteral("-") : QString()) + Latin(integerPart);
    if (point) {
        std::string fraction;
        for (int j = 0; j < decimals; ++j) {
            const int at = d.pointPos + j;
            fraction += at >= 0 && at < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(at)] : '0';
        }
        text += decimalSeparator + Latin(fraction);
    }
    return text;
}

// The pattern "0." with `decimals` zeros, "E+" and `exponentZeros` zeros.
QString ScientificForm(Decimal d, int decimals, int exponentZeros, const QString& decimalSeparator)
{
    RoundToDigits(d, decimals + 1);
    const int exponent = d.digits.empty() ? 0 : d.pointPos - 1;
    std::string fraction;
    for (int j = 1; j <= decimals; ++j)
        fraction += j < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(j)] : '0';
    const char first = d.digits.empty() ? '0' : d.digits[0];
    return (d.negative ? QStringLiteral("-") : QString()) + QChar::fromLatin1(first) + decimalSeparator
        + Latin(fraction) + QStringLiteral("E") + ExponentText(exponent, exponentZeros);
}

QString Asterisks(int width)
{
    return QString(width, u'*');
}

// Justifies in the working field: for widths above it the field stays at its
// size, and a longer text keeps its start. The caller has made sure that the
// text fits the width.
QString Justified(const QString& text, int width, bool right)
{
    const qsizetype field = std::min(width, WorkingField);
    if (text.size() >= field)
        return text.left(field);
    const QString blanks(field - text.size(), u' ');
    return right ? blanks + text : text + blanks;
}

// For the number kinds. A number's text longer than the working field would
// lose its last digits there and read as another number, so it counts as not
// fitting even where the field is wider.
QString RightJustifiedOrAsterisks(const QString& text, int width)
{
    if (text.size() > width || text.size() > WorkingField)
        return Asterisks(width);
    return Justified(text, width, true);
}

QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

// Up to three parts "DD.", "MM.", "YYYY"; the year has at least four digits.
QString DateText(QDate date, int parts)
{
    QString text = TwoDigits(date.day()) + u'.';
    if (parts >= 2)
        text += TwoDigits(date.month()) + u'.';
    if (parts >= 3)
        text += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
    return text;
}

QString TimeText(int secondsOfDay, int parts, const QString& timeSeparator)
{
    QString text = TwoDigits(secondsOfDay / 3600);
    if (parts >= 2)
        text += timeSeparator + TwoDigits(secondsOfDay / 60 % 60);
    if (parts >= 3)
        text += timeSeparator + TwoDigits(secondsOfDay % 60);
    return text;
}

// A value as a date-time: the day, the second of the day and the day count.
struct DateTimeValue {
    QDate date;
    int secondsOfDay = 0;
    double oleDays = 0.0;
};

bool InDateRange(QDate date)
{
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

std::optional<DateTimeValue> DateTimeOfOleDays(double days)
{
    // The OLE range: 1 January 100 to 31 December 9999.
    if (!std::isfinite(days) || days <= -657435.0 || days >= 2958466.0)
        return std::nullopt;
    const double whole = std::trunc(days);
    std::int64_t dayOffset = static_cast<std::int64_t>(whole);
    std::int64_t seconds = std::llround(std::fabs(days - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++dayOffset; // the rounded time runs into the next day, whichever the sign
    }
    const QDate date = OleEpoch.addDays(dayOffset);
    if (!InDateRange(date))
        return std::nullopt;
    return DateTimeValue{date, static_cast<int>(seconds), days};
}

std::optional<DateTimeValue> DateTimeOfDate(QDate date, std::int64_t msecsOfDay)
{
    if (!InDateRange(date))
        return std::nullopt;
    return DateTimeValue{date, static_cast<int>(msecsOfDay / 1000), OleDaysOf(date, msecsOfDay)};
}

// "DD.MM.YYYY", "hh:nn[:ss]" or both, with the regional time separator.
std::optional<DateTimeValue> DateTimeOfText(const QString& text, const QString& timeSeparator)
{
    const QString sep = QRegularExpression::escape(timeSeparator.isEmpty() ? QStringLiteral(":") : timeSeparator);
    const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(?:(\d{1,2})\.(\d{1,2})\.(\d{4}))?\s*(?:(\d{1,2})%1(\d{1,2})(?:%1(\d{1,2}))?)?\s*$)")
            .arg(sep));
    const auto match = pattern.match(text);
    if (!match.hasMatch() || (!match.hasCaptured(1) && !match.hasCaptured(4)))
        return std::nullopt;
    QDate date = OleEpoch;
    if (match.hasCaptured(1))
        date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    QTime time(0, 0);
    if (match.hasCaptured(4))
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.hasCaptured(6) ? match.captured(6).toInt() : 0);
    if (!time.isValid())
        return std::nullopt;
    return DateTimeOfDate(date, time.msecsSinceStartOfDay());
}

std::optional<DateTimeValue> DateTimeOf(const FieldValue& value, const RegionalSeparators& separators)
{
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return DateTimeOfOleDays(static_cast<double>(*integer));
    if (const auto* single = std::get_if<float>(&value))
        return DateTimeOfOleDays(*single);
    if (const auto* dbl = std::get_if<double>(&value))
        return DateTimeOfOleDays(*dbl);
    if (const auto* text = std::get_if<QString>(&value))
        return DateTimeOfText(*text, separators.time);
    const auto& dateTime = std::get<QDateTime>(value);
    if (!dateTime.isValid())
        return std::nullopt;
    return DateTimeOfDate(dateTime.date(), dateTime.time().msecsSinceStartOfDay());
}

QString TextForm(const FieldValue& value, const RegionalSeparators& separators)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* dateTime = std::get_if<QDateTime>(&value)) {
        if (!dateTime->isValid())
            return {};
        // The German short form; a year beyond 9999 keeps all its digits.
        return DateText(dateTime->date(), 3) + u' '
            + TimeText(dateTime->time().msecsSinceStartOfDay() / 1000, 3, separators.time);
    }
    return GeneralForm(NumberOf(value), separators.decimal);
}

QString TextField(const FieldValue& value, const QString& descriptor, const RegionalSeparators& separators)
{
    const int width = RoundedHalfEvenOf(NumberFrom(descriptor, 1));
    const bool left = descriptor.contains(u'.');
    const QString text = TextForm(value, separators);
    if (text.size() > width)
        return left ? text.right(width) : text.left(width);
    return Justified(text, width, !left);
}

QString IntegerField(const FieldValue& value, const QString& descriptor, const RegionalSeparators& separators)
{
    const Number x = NumberOf(value);
    const bool negative = x.decimal.negative;
    const int width = IntegerPartOf(NumberFrom(descriptor, 1));
    const qsizetype point = descriptor.indexOf(u'.');
    int zeros = 1;
    if (point >= 0) {
        if (point == descriptor.size() - 1)
            return Asterisks(width);
        const int minDigits = RoundedHalfEvenOf(NumberFrom(descriptor, point + 1));
        if (minDigits > width)
            return Asterisks(width);
        // A field filled by its digits leaves room for the minus sign.
        zeros = minDigits == width && negative ? minDigits - 1 : minDigits;
    }
    if (zeros == 0)
        return RightJustifiedOrAsterisks(GeneralForm(x, separators.decimal), width);
    if (!x.nonFinite.isEmpty())
        return Asterisks(width);
    return RightJustifiedOrAsterisks(FixedForm(x.decimal, zeros, false, 0, separators.decimal), width);
}

QString FixedField(const FieldValue& value, const QString& descriptor, const RegionalSeparators& separators)
{
    const int width = IntegerPartOf(NumberFrom(descriptor, 1));
    const qsizetype point = descriptor.indexOf(u'.');
    if (point < 0)
        return Asterisks(width);
    const int decimals = RoundedHalfEvenOf(NumberFrom(descriptor, point + 1));
    const Number x = NumberOf(value);
    if (decimals > width || !x.nonFinite.isEmpty())
        return Asterisks(width);
    return RightJustifiedOrAsterisks(FixedForm(x.decimal, 1, true, decimals, separators.decimal), width);
}

QString ScientificField(const FieldValue& value, QString descriptor, const RegionalSeparators& separators)
{
    int exponentDigits = 2;
    const qsizetype secondE = descriptor.indexOf(u'E', 1);
    if (secondE >= 0) {
        exponentDigits = std::clamp(RoundedHalfEvenOf(NumberFrom(descriptor, secondE + 1)), 1, 3);
        descriptor.truncate(secondE);
    }
    const int width = IntegerPartOf(NumberFrom(descriptor, 1));
    const qsizetype point = descriptor.indexOf(u'.');
    if (point < 0)
        return Asterisks(width);
    const int decimals = RoundedHalfEvenOf(NumberFrom(descriptor, point + 1));
    const Number x = NumberOf(value);
    // Even a positive value needs d + e + 4 characters.
    if (decimals >= width - 3 - exponentDigits || !x.nonFinite.isEmpty())
        return Asterisks(width);
    return RightJustifiedOrAsterisks(ScientificForm(x.decimal, decimals, exponentDigits, separators.decimal), width);
}

int DigitAt(const QString& text, qsizetype index)
{
    if (index < 0 || index >= text.size() || !text[index].isDigit())
        return 0;
    return text[index].digitValue();
}

QString DateTimeField(const FieldValue& value, const QString& descriptor, const RegionalSeparators& separators)
{
    const qsizetype point = descriptor.indexOf(u'.');
    if (point < 0)
        return {};
    const auto t = DateTimeOf(value, separators);
    if (!t)
        return {};
    const int dateDigit = DigitAt(descriptor, point - 1);
    const int timeDigit = DigitAt(descriptor, point + 1);
    const bool hasTime = timeDigit >= 1 && timeDigit <= 3;
    if (dateDigit == 0 && !hasTime) {
        Number days = NumberOfFloat(t->oleDays, DoubleDigits);
        return GeneralForm(days, separators.decimal);
    }
    QString text;
    if (dateDigit >= 1 && dateDigit <= 3)
        text += DateText(t->date, dateDigit);
    if (dateDigit > 0)
        text += u' ';
    if (hasTime)
        text += TimeText(t->secondsOfDay, timeDigit, separators.time);
    return text;
}

} // namespace

RegionalSeparators SeparatorsOf(const QLocale& locale)
{
    RegionalSeparators separators;
    separators.decimal = locale.decimalPoint();
    // The separator is what stands between the hour and the next field.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < format.size() && format[i] != u'h' && format[i] != u'H')
        ++i;
    while (i < format.size() && (format[i] == u'h' || format[i] == u'H'))
        ++i;
    QString between;
    for (; i < format.size() && !format[i].isLetter(); ++i) {
        if (format[i] != u'\'')
            between += format[i];
    }
    if (!between.isEmpty())
        separators.time = between;
    return separators;
}

QString FormatField(const FieldValue& value, const QString& descriptor, const RegionalSeparators& separators)
{
    const QString upper = descriptor.toUpper();
    if (upper.isEmpty())
        return Asterisks(8);
    switch (upper[0].unicode()) {
    case u'A':
        return TextField(value, upper, separators);
    case u'I':
        return IntegerField(value, upper, separators);
    case u'F':
        return FixedField(value, upper, separators);
    case u'E':
        return ScientificField(value, upper, separators);
    case u'T':
        return DateTimeField(value, upper, separators);
    default:
        return Asterisks(8);
    }
}

} // namespace tropolux
