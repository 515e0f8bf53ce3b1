#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

class QLocale;

namespace tropolux {

// What FormatField can show: an integer, a 32-bit or 64-bit float, a text or
// a date-time. The float's width matters: a float counts with its 7
// significant decimal digits and a double with 15, so a 32-bit 1.005 is
// 1.005 and not the 1.00499999523 that it holds in binary.
//
// How each kind of field takes the value:
// - A (text): a text as it is; a number in general form (integers with all
//   their digits, floats with up to 7 or 15 significant digits, scientific
//   "1E+20" / "1E-05" outside 1e-4 <= |x| < 10^digits, the regional decimal
//   separator); a date-time as "DD.MM.YYYY hh:nn:ss" with the regional time
//   separator, an invalid one as the empty text.
// - I, F, E (numbers): a number at the precision above; a text as its
//   leading number ([sign] digits [. digits], "." as point, no exponent,
//   up to 15 significant digits, 0 without one); a date-time as its OLE
//   Automation day count (0 when invalid).
// - T (date and time): a date-time as it is, down to the second; a number as
//   an OLE Automation date (days since 30 December 1899, the fraction being
//   the time of day, rounded to the second); a text written "DD.MM.YYYY",
//   "hh:nn[:ss]" or both, with the regional time separator. Anything that is
//   no date-time between the years 100 and 9999 gives the empty text.
using FieldValue = std::variant<std::int64_t, float, double, QString, QDateTime>;

// The separators that the user's regional settings put into numbers and
// times. Descriptors and the numbers inside text values always use ".".
struct RegionalSeparators {
    QString decimal = QStringLiteral(".");
    QString time = QStringLiteral(":");
};

// The decimal separator of `locale` and the separator between hour and
// minute of its short time format (":" when the format shows none).
RegionalSeparators SeparatorsOf(const QLocale& locale);

// Renders `value` in a field after `descriptor` (letter case ignored):
//   Aw / Aw.      text right-justified / left-justified in w characters
//   Iw / Iw.m     integer, at least m digits
//   Fw.d          fixed point, d decimals
//   Ew.d / Ew.dEe scientific, d decimals, at least e exponent digits (1-3)
//   Tx.y          date part x (1 "DD.", 2 "DD.MM.", 3 "DD.MM.YYYY") and
//                 time part y (1 "hh", 2 "hh:nn", 3 "hh:nn:ss"); no width
// Number patterns round halves away from zero on the decimal digits of the
// value. A value that does not fit shows as w asterisks, and so does a number
// whose text is longer than the 255-character working field, even in a wider
// field, since cutting it would show another number; any other kind gives
// eight asterisks. Blanks never make a result longer than 255 characters.
//
// The numbers w, m, d and e of kinds A, I, F and E count as 0 when negative
// and as 32767 when larger, so every such descriptor gives some field. T
// reads no number: x and y are the single characters just before and just
// after the first point, each a digit or else 0, so T12.3 has the date part
// 2 and T3.45 the time part 4.
QString FormatField(const FieldValue& value, const QString& descriptor,
                    const RegionalSeparators& separators);

} // namespace tropolux
