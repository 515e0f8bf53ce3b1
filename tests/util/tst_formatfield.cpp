#include "util/FormatField.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tropolux;

Q_DECLARE_METATYPE(tropolux::FieldValue)

namespace {

// As a day count this is 39997 days after 30.12.1899 plus 52205 / 86400 of a day, or
// 39997.604224537, which T0.0 shows in full and F12.4 rounds to 39997.6042.
const QDateTime July3 = QDateTime(QDate(2009, 7, 3), QTime(14, 30, 5));

FieldValue Int(std::int64_t value)
{
    return value;
}

FieldValue Text(const char* text)
{
    return QString::fromUtf8(text);
}

// A text whose every position is told apart by its neighbours.
QString Sample(int length)
{
    // The letters run from a to z and start over, so a cut at the wrong end shows: of Sample(280)
    // the first 250 characters begin with "a", the last 250 with "e" (position 30, 30 % 26 = 4).
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

QString Blanks(int count)
{
    return QString(count, u' ');
}

// Has to come first in each _data slot that uses the row helpers: they stream their values in this
// column order, and CompareRow fetches them by these names.
void AddColumns()
{
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<FieldValue>("value");
    QTest::addColumn<QString>("descriptor");
    QTest::addColumn<QString>("expected");
}

// A case whose every "." in the expected field is the regional decimal
// separator: it runs with "." and again with ",".
void AddNumberRow(const char* name, const FieldValue& value, const char* descriptor, const QString& expected)
{
    // Each "." is replaced, so a date such as "03.07.2009" must go through AddPlainRow. The
    // descriptor keeps its "." in both runs: "F8.3" is written the same under either separator.
    QString withComma = expected;
    withComma.replace(u'.', u',');
    QTest::addRow("%s [.]", name) << QStringLiteral(".") << value << QString::fromLatin1(descriptor) << expected;
    QTest::addRow("%s [,]", name) << QStringLiteral(",") << value << QString::fromLatin1(descriptor) << withComma;
}

// A case that the decimal separator does not touch, run under both.
void AddPlainRow(const char* name, const FieldValue& value, const char* descriptor, const QString& expected)
{
    QTest::addRow("%s [.]", name) << QStringLiteral(".") << value << QString::fromLatin1(descriptor) << expected;
    QTest::addRow("%s [,]", name) << QStringLiteral(",") << value << QString::fromLatin1(descriptor) << expected;
}

// QCOMPARE leaves just this function when it fails, not the slot that called it, so the slots call
// CompareRow as their sole statement.
void CompareRow()
{
    QFETCH(QString, decimal);
    QFETCH(FieldValue, value);
    QFETCH(QString, descriptor);
    QFETCH(QString, expected);
    const RegionalSeparators separators{decimal, QStringLiteral(":")};
    // Bars make leading and trailing blanks visible in a failure message.
    const QString bar = QStringLiteral("|");
    QCOMPARE(bar + FormatField(value, descriptor, separators) + bar, bar + expected + bar);
}

} // namespace

class TestFormatField : public QObject {
    Q_OBJECT

private slots:
    void fixedPoint_data()
    {
        AddColumns();
        AddNumberRow("3.14159 F8.3", 3.14159, "F8.3", "   3.142");
        AddNumberRow("-12.5 F6.2 fills the field", -12.5, "F6.2", "-12.50");
        // Halves round away from zero: 0.125 gives 0.13, and further down -2.5 gives -3.
        AddNumberRow("0.125 F8.2 half rounds up", 0.125, "F8.2", "    0.13");
        AddNumberRow("123456.789 F8.2 one too wide", 123456.789, "F8.2", "********");
        AddNumberRow("123456.789 F9.2 just fits", 123456.789, "F9.2", "123456.79");
        AddNumberRow("2.5 F8.0 separator ends the text", 2.5, "F8.0", "      3.");
        // A digit, the separator and d decimals need a width of at least d + 2: "5.000" fills
        // F5.3, and the next rows run out of room.
        AddNumberRow("5 F5.3 d = w-2 fits", Int(5), "F5.3", "5.000");
        AddNumberRow("5 F4.3 d = w-1", Int(5), "F4.3", "****");
        AddNumberRow("5 F3.3 d = w", Int(5), "F3.3", "***");
        AddNumberRow("5 F2.3 d > w", Int(5), "F2.3", "**");
        // F needs its point: "F8" gives asterisks, while "F8." means no decimals.
        AddNumberRow("5 F8 without point", Int(5), "F8", "********");
        AddNumberRow("5 F8. no decimals", Int(5), "F8.", "      5.");
        // The value's decimal digits decide, not its binary neighbour.
        AddNumberRow("float 1.005 F8.2", 1.005f, "F8.2", "    1.01");
        // 1.005 and 2.675 are stored slightly below their written values, so rounding the binary
        // number would give 1.00 and 2.67.
        AddNumberRow("double 1.005 F8.2", 1.005, "F8.2", "    1.01");
        AddNumberRow("double 2.675 F8.2", 2.675, "F8.2", "    2.68");
        AddNumberRow("float 0.125 F8.2 exact binary half", 0.125f, "F8.2", "    0.13");
        AddNumberRow("float 1.5 F8.3", 1.5f, "F8.3", "   1.500");
        AddNumberRow("float 12345.6 F8.3 too wide", 12345.6f, "F8.3", "********");
        AddNumberRow("float 1234.56 F8.3 fits", 1234.56f, "F8.3", "1234.560");
        // The width is checked after rounding. 9.995 becomes 10.00, which fits in five places but
        // not in four, although 9.99 would.
        AddNumberRow("carry 9.995 F5.2 into new digit", 9.995, "F5.2", "10.00");
        AddNumberRow("carry 9.995 F4.2 then too wide", 9.995, "F4.2", "****");
        AddNumberRow("carry 99.96 F8.1", 99.96, "F8.1", "   100.0");
        AddNumberRow("-2.5 F4.0 away from zero", -2.5, "F4.0", " -3.");
        AddNumberRow("0.5 F3.0 first digit rounds up", 0.5, "F3.0", " 1.");
        AddNumberRow("0.4 F3.0", 0.4, "F3.0", " 0.");
        AddNumberRow("0.05 F3.0 below the last digit", 0.05, "F3.0", " 0.");
        // The sign of a small negative value survives rounding to zero, but negative zero itself
        // is written without one.
        AddNumberRow("-0.004 F6.2 keeps its sign", -0.004, "F6.2", " -0.00");
        AddNumberRow("negative zero F5.1", -0.0, "F5.1", "  0.0");
        AddNumberRow("1e-20 F6.2", 1e-20, "F6.2", "  0.00");
        AddNumberRow("1e20 F25.2 all integer digits", 1e20, "F25.2", " 100000000000000000000.00");
        // Integers must not pass through double on their way: it would turn 9223372036854775807
        // into 9223372036854775808.
        AddNumberRow("int64 max F23.1", Int(std::numeric_limits<std::int64_t>::max()), "F23.1",
                     "  9223372036854775807.0");
        AddNumberRow("int64 min F21.0", Int(std::numeric_limits<std::int64_t>::min()), "F21.0",
                     "-9223372036854775808.");
        // A text is read up to the first character that does not belong to a number, so
        // "12.345abc" counts as 12.345; a text without a number counts as 0.
        AddNumberRow("text 12.345abc F8.2", Text("12.345abc"), "F8.2", "   12.35");
        AddNumberRow("text -0.5 F5.0", Text("-0.5"), "F5.0", "  -1.");
        AddNumberRow("text without number F6.2", Text("abc"), "F6.2", "  0.00");
        // The comma ends the number under both separators: numbers in a text are read with "."
        // whatever the region.
        AddNumberRow("text 1,5 reads 1", Text("1,5"), "F6.2", "  1.00");
        AddNumberRow("date-time F12.4 day count", July3, "F12.4", "  39997.6042");
        AddNumberRow("lower case f8.3", 3.14159, "f8.3", "   3.142");
    }
    void fixedPoint() { CompareRow(); }

    void integer_data()
    {
        AddColumns();
        AddNumberRow("42 I5", Int(42), "I5", "   42");
        AddNumberRow("42.5 I5 away from zero", 42.5, "I5", "   43");
        AddNumberRow("-42.5 I5 away from zero", -42.5, "I5", "  -43");
        AddNumberRow("2.5 I3 not to even", 2.5, "I3", "  3");
        AddNumberRow("0.5 I3", 0.5, "I3", "  1");
        AddNumberRow("-0.4 I3 keeps its sign", -0.4, "I3", " -0");
        // The number after the point sets a minimum of digits, made up with leading zeros.
        AddNumberRow("7 I5.3 leading zeros", Int(7), "I5.3", "  007");
        AddNumberRow("7 I3.3 m = w", Int(7), "I3.3", "007");
        // When the minimum equals the width, a minus sign takes the place of one zero: "-07". With
        // I4.3 there is room for "-007".
        AddNumberRow("-7 I3.3 m = w leaves room for sign", Int(-7), "I3.3", "-07");
        AddNumberRow("-7 I4.3 m = w-1", Int(-7), "I4.3", "-007");
        AddNumberRow("7 I3.2 m = w-1", Int(7), "I3.2", " 07");
        AddNumberRow("7 I3.4 m = w+1", Int(7), "I3.4", "***");
        AddNumberRow("7 I3. point last", Int(7), "I3.", "***");
        AddNumberRow("123456 I4 too wide", Int(123456), "I4", "****");
        AddNumberRow("1234 I4 fits", Int(1234), "I4", "1234");
        AddNumberRow("999.5 I4 carry", 999.5, "I4", "1000");
        AddNumberRow("999.5 I3 carry too wide", 999.5, "I3", "***");
        // With .0 the number is not rounded but written in its general form, as A would show it:
        // 7.6 stays 7.6.
        AddNumberRow("7.6 I5.0 empty pattern", 7.6, "I5.0", "  7.6");
        AddNumberRow("-7 I1.1 empty pattern too wide", Int(-7), "I1.1", "*");
        AddNumberRow("5 I1.1", Int(5), "I1.1", "5");
        AddNumberRow("int64 beyond double I17", Int(9007199254740993), "I17", " 9007199254740993");
        AddNumberRow("float 2.5 I3", 2.5f, "I3", "  3");
        AddNumberRow("text 42.5 with blanks I5", Text("  42.5"), "I5", "   43");
        AddNumberRow("i5.3 lower case", Int(7), "i5.3", "  007");
    }
    void integer() { CompareRow(); }

    void scientific_data()
    {
        AddColumns();
        AddNumberRow("12345.678 E12.4", 12345.678, "E12.4", "  1.2346E+04");
        // 99999.5 is 9.99995E+04; three decimals round it to 10.000, so the mantissa goes back to
        // 1.000 and the exponent rises to 05.
        AddNumberRow("99999.5 E10.3 carry into exponent", 99999.5, "E10.3", " 1.000E+05");
        AddNumberRow("9.96 E8.1E1 carry", 9.96, "E8.1E1", "  1.0E+1");
        AddNumberRow("1 E8.2 exact fit", Int(1), "E8.2", "1.00E+00");
        AddNumberRow("-1 E8.2 sign overflows", Int(-1), "E8.2", "********");
        AddNumberRow("-1 E9.2", Int(-1), "E9.2", "-1.00E+00");
        AddNumberRow("1 E8.3 d = w-3-e", Int(1), "E8.3", "********");
        AddNumberRow("12345 E7.0", Int(12345), "E7.0", " 1.E+04");
        AddNumberRow("-0.000123 E12.3E1", -0.000123, "E12.3E1", "   -1.230E-4");
        // The second number sets the exponent's digits, held between 1 and 3: 5 becomes 3, and 0
        // or a missing number becomes 1. Without a second E there are 2.
        AddNumberRow("1 E10.2E5 clamps to 3", Int(1), "E10.2E5", " 1.00E+000");
        AddNumberRow("1 E10.2E0 clamps to 1", Int(1), "E10.2E0", "   1.00E+0");
        // 2.5 rounds to the even 2, unlike the value, whose halves go away from zero.
        AddNumberRow("1 E10.2E2.5 rounds to 2", Int(1), "E10.2E2.5", "  1.00E+00");
        AddNumberRow("1 E10.2E ends, reads 0", Int(1), "E10.2E", "   1.00E+0");
        AddNumberRow("0 E9.2", Int(0), "E9.2", " 0.00E+00");
        AddNumberRow("1e-5 E9.1E1", 1e-5, "E9.1E1", "   1.0E-5");
        // The exponent may grow past its two digits, taking "1.00E+100" to nine places; where that
        // no longer fits, asterisks follow, not a cut exponent.
        AddNumberRow("1e100 E9.2 three exponent digits", 1e100, "E9.2", "1.00E+100");
        AddNumberRow("1e100 E8.2 exponent too long", 1e100, "E8.2", "********");
        AddNumberRow("float 1.005 E10.2", 1.005f, "E10.2", "  1.01E+00");
        AddNumberRow("E12 without point", Int(1), "E12", "************");
        AddNumberRow("lower case e12.4", 12345.678, "e12.4", "  1.2346E+04");
        AddNumberRow("lower case second e", Int(1), "e10.2e1", "   1.00E+0");
    }
    void scientific() { CompareRow(); }

    void text_data()
    {
        AddColumns();
        // Without a point the text is set to the right, with one to the left. If it is too long,
        // A5 keeps the start and A5. keeps the end.
        AddPlainRow("Abc A5", Text("Abc"), "A5", "  Abc");
        AddPlainRow("Abc A5.", Text("Abc"), "A5.", "Abc  ");
        AddPlainRow("Abcdefg A5 keeps the start", Text("Abcdefg"), "A5", "Abcde");
        AddPlainRow("Abcdefg A5. keeps the end", Text("Abcdefg"), "A5.", "cdefg");
        AddPlainRow("Abc A3 exact", Text("Abc"), "A3", "Abc");
        AddPlainRow("Abc A10", Text("Abc"), "A10", "       Abc");
        AddPlainRow("Abc A10.", Text("Abc"), "A10.", "Abc       ");
        // "7.5" is read as one number and rounded, halves to even, to give the width: 7.5 gives 8
        // and 6.5 gives 6. The point still sets the text to the left.
        AddPlainRow("A7.5 rounds to 8", Text("Abc"), "A7.5", "Abc     ");
        AddPlainRow("A6.5 rounds to even 6", Text("Abc"), "A6.5", "Abc   ");
        AddPlainRow("A6.51 rounds to 7", Text("Abc"), "A6.51", "Abc    ");
        AddPlainRow("a5 lower case", Text("Abc"), "a5", "  Abc");
        AddPlainRow("empty text A3", Text(""), "A3", "   ");
        AddPlainRow("umlauts count as one", Text("Mäßig"), "A6", " Mäßig");
        AddNumberRow("double 1.5 A5", 1.5, "A5", "  1.5");
        AddNumberRow("double -2.5 A4", -2.5, "A4", "-2.5");
        AddNumberRow("float 1.005 A6", 1.005f, "A6", " 1.005");
        // A float shows up to 7 significant digits, a double up to 15.
        AddNumberRow("float third 7 digits", 1.0f / 3.0f, "A10", " 0.3333333");
        AddNumberRow("double third 15 digits", 1.0 / 3.0, "A18", " 0.333333333333333");
        // The plain form holds while the whole digits stay within those limits: 1234567 is written
        // out, 1E+07 would need eight. For a double the change comes at 1E+15. Small values change
        // between 0.0001 and 0.00001.
        AddNumberRow("float 1234567 A7", 1234567.0f, "A7", "1234567");
        AddNumberRow("float 1e7 A6 scientific", 1e7f, "A6", " 1E+07");
        AddNumberRow("double 999999999999999 A15", 999999999999999.0, "A15", "999999999999999");
        AddNumberRow("double 1e15 A8 scientific", 1e15, "A8", "   1E+15");
        AddNumberRow("double 0.0001 A6", 0.0001, "A6", "0.0001");
        AddNumberRow("double 0.00001 A6 scientific", 0.00001, "A6", " 1E-05");
        AddNumberRow("double 1.5e-7 A8", 1.5e-7, "A8", " 1.5E-07");
        AddNumberRow("double 1.25e20 A8", 1.25e20, "A8", "1.25E+20");
        AddNumberRow("int64 all digits A20", Int(123456789012345678), "A20", "  123456789012345678");
        AddNumberRow("int 0 A2", Int(0), "A2", " 0");
        AddPlainRow("date-time A19", July3, "A19", "03.07.2009 14:30:05");
        AddPlainRow("date-time A10 keeps the date", July3, "A10", "03.07.2009");
        AddPlainRow("date-time A8. keeps the time", July3, "A8.", "14:30:05");
        AddPlainRow("invalid date-time A3", QDateTime(), "A3", "   ");
    }
    void text() { CompareRow(); }

    void dateTime_data()
    {
        AddColumns();
        // The digit before the point adds day, month and year in turn, the one after it hour,
        // minute and second. A blank parts the two halves.
        AddPlainRow("T3.2", July3, "T3.2", "03.07.2009 14:30");
        AddPlainRow("T2.3", July3, "T2.3", "03.07. 14:30:05");
        AddPlainRow("T3.3", July3, "T3.3", "03.07.2009 14:30:05");
        AddPlainRow("T1.1", July3, "T1.1", "03. 14");
        AddPlainRow("T0.1 hour only", July3, "T0.1", "14");
        AddPlainRow("T0.3 time only", July3, "T0.3", "14:30:05");
        AddPlainRow("T1.0 blank after date", July3, "T1.0", "03. ");
        AddPlainRow("T3. no time digit", July3, "T3.", "03.07.2009 ");
        AddPlainRow("T4.2 blank without date", July3, "T4.2", " 14:30");
        AddPlainRow("T9.0 only the blank", July3, "T9.0", " ");
        AddPlainRow("T.2 letter before point", July3, "T.2", "14:30");
        // Only the characters beside the point count, never a whole number.
        AddPlainRow("T12.3 date digit is the 2", July3, "T12.3", "03.07. 14:30:05");
        AddPlainRow("T3.21 time digit is the 2", July3, "T3.21", "03.07.2009 14:30");
        AddPlainRow("T3.45 time digit 4 gives no time", July3, "T3.45", "03.07.2009 ");
        AddPlainRow("T03.02 leading zeros do not matter", July3, "T03.02", "03.07.2009 ");
        AddPlainRow("T3 without point", July3, "T3", "");
        AddPlainRow("T alone", July3, "T", "");
        AddPlainRow("t3.2 lower case", July3, "t3.2", "03.07.2009 14:30");
        // T0.0 and T0.7 name neither a date part nor a time part and give the day count, with the
        // regional decimal separator.
        AddNumberRow("T0.0 day count", July3, "T0.0", "39997.604224537");
        AddNumberRow("T0.7 day count", July3, "T0.7", "39997.604224537");
        AddPlainRow("double day count rounds to second", 39997.0 + 52205.0 / 86400.0, "T3.3",
                    "03.07.2009 14:30:05");
        AddPlainRow("double 40000.5", 40000.5, "T3.3", "06.07.2009 12:00:00");
        AddPlainRow("float 40000.25", 40000.25f, "T3.2", "06.07.2009 06:00");
        AddPlainRow("int64 0 is the epoch", Int(0), "T3.3", "30.12.1899 00:00:00");
        // The whole part counts back one day from 30.12.1899, the fraction forward from midnight:
        // 0.25 is 06:00. Plain subtraction would end on 28.12. at 18:00.
        AddPlainRow("-1.25 time counts forward", -1.25, "T3.2", "29.12.1899 06:00");
        // 0.9999999 of 86400 seconds is about 86399.99, which rounds to a full day and moves the
        // date on.
        AddPlainRow("0.9999999 carries into next day", 0.9999999, "T3.3", "31.12.1899 00:00:00");
        AddPlainRow("text date and time", Text("03.07.2009 14:30:05"), "T3.3", "03.07.2009 14:30:05");
        AddPlainRow("text date only", Text("3.7.2009"), "T3.2", "03.07.2009 00:00");
        AddPlainRow("text time only", Text("14:30"), "T3.2", "30.12.1899 14:30");
        // No date-time: an empty field rather than a failure.
        AddPlainRow("text no date-time", Text("kein Datum"), "T3.2", "");
        AddPlainRow("text impossible day", Text("31.02.2009"), "T3.2", "");
        AddPlainRow("text impossible hour", Text("25:00"), "T0.2", "");
        AddPlainRow("invalid date-time", QDateTime(), "T3.2", "");
        // The range runs from 01.01.0100, day -657434, to the end of 31.12.9999, day 2958465. The
        // fraction counts forward here too, so -657434.5 is noon of the first day.
        AddPlainRow("first day of year 100, noon", -657434.5, "T3.2", "01.01.0100 12:00");
        AddPlainRow("day count before year 100", -657435.0, "T3.2", "");
        AddPlainRow("last second of year 9999", 2958465.0 + 86399.0 / 86400.0, "T3.3", "31.12.9999 23:59:59");
        AddPlainRow("day count beyond year 9999", 3e6, "T3.2", "");
        AddPlainRow("huge day count", 1e300, "T3.2", "");
        AddPlainRow("NaN day count", std::nan(""), "T3.2", "");
        AddPlainRow("date-time before year 100", QDateTime(QDate(99, 12, 31), QTime(0, 0)), "T3.2", "");
    }
    void dateTime() { CompareRow(); }

    void workingField_data()
    {
        AddColumns();
        const QString long280 = Sample(280);
        const QString long400 = Sample(400);
        // 252 blanks and 3 letters make 255, the size of the working field; wider descriptors do
        // not lengthen it.
        AddPlainRow("Abc A255 fills the field", Text("Abc"), "A255", Blanks(252) + "Abc");
        AddPlainRow("Abc A256 stays at 255", Text("Abc"), "A256", Blanks(252) + "Abc");
        AddPlainRow("Abc A300 stays at 255", Text("Abc"), "A300", Blanks(252) + "Abc");
        AddPlainRow("Abc A300. stays at 255", Text("Abc"), "A300.", "Abc" + Blanks(252));
        AddPlainRow("255 characters A300", Sample(255), "A300", Sample(255));
        AddPlainRow("280 characters A300 keep first 255", long280, "A300", long280.left(255));
        // A text shorter than the width loses what lies past 255, even with the point that
        // otherwise keeps the end.
        AddPlainRow("280 characters A300. keep first 255", long280, "A300.", long280.left(255));
        AddPlainRow("280 characters A280", long280, "A280", long280.left(255));
        AddPlainRow("280 characters A250 too long", long280, "A250", long280.left(250));
        AddPlainRow("280 characters A250. too long", long280, "A250.", long280.right(250));
        // A text longer than the width is cut to the width alone, here 300 characters, more than
        // the 255 of padded fields.
        AddPlainRow("400 characters A300 too long", long400, "A300", long400.left(300));
        AddNumberRow("3.14 F300.2", 3.14, "F300.2", Blanks(251) + "3.14");
        AddNumberRow("42 I256", Int(42), "I256", Blanks(253) + "42");
        AddNumberRow("1 E300.2", Int(1), "E300.2", Blanks(247) + "1.00E+00");
        // Asterisks are not held to 255 but fill the whole width.
        AddPlainRow("F300 asterisks not cut", Int(1), "F300", QString(300, u'*'));
        // A number never shows as another number: text beyond the working
        // field is no cut-off number but asterisks, however wide the field.
        AddNumberRow("1e253 F300.0 fills the working field", 1e253, "F300.0", "1" + QString(253, u'0') + ".");
        // 1e253 with its separator takes 254 + 1 = 255 places and fits; 1e254 needs 256, as does
        // -1e253 with its sign.
        AddPlainRow("1e254 F300.0 one beyond it", 1e254, "F300.0", QString(300, u'*'));
        AddPlainRow("-1e253 F300.0 sign beyond it", -1e253, "F300.0", QString(300, u'*'));
        AddPlainRow("1e300 F350.0", 1e300, "F350.0", QString(350, u'*'));
        AddNumberRow("1.5 F300.253 fills it", 1.5, "F300.253", "1.5" + QString(252, u'0'));
        AddPlainRow("1.5 F300.254 one beyond it", 1.5, "F300.254", QString(300, u'*'));
        AddPlainRow("123456789 I300.260", Int(123456789), "I300.260", QString(300, u'*'));
        AddPlainRow("123456789 I300.255 fills it", Int(123456789), "I300.255", QString(246, u'0') + "123456789");
        AddPlainRow("-7 I300.255 sign beyond it", Int(-7), "I300.255", QString(300, u'*'));
        AddPlainRow("-7 I256.255 sign beyond it", Int(-7), "I256.255", QString(256, u'*'));
        AddNumberRow("1 E300.249 fills it", Int(1), "E300.249", "1." + QString(249, u'0') + "E+00");
        AddPlainRow("1 E300.250 one beyond it", Int(1), "E300.250", QString(300, u'*'));
        AddPlainRow("1e200 E400.250E3", 1e200, "E400.250E3", QString(400, u'*'));
    }
    void workingField() { CompareRow(); }

    void descriptorGrammar_data()
    {
        AddColumns();
        // An unknown or missing letter gives eight asterisks, whatever width is written: X5 gets
        // eight, not five.
        AddPlainRow("X5 unknown kind", Int(5), "X5", "********");
        AddPlainRow("B8.2 unknown kind", 1.5, "B8.2", "********");
        AddPlainRow("8.2 digit first", 1.5, "8.2", "********");
        AddPlainRow("empty descriptor", Text("Abc"), "", "********");
        // A missing width counts as 0 and leaves the field empty; there is no room even for
        // asterisks.
        AddPlainRow("F.2 width 0", 1.5, "F.2", "");
        AddPlainRow("I width 0", Int(42), "I", "");
        AddPlainRow("A width 0", Text("Abc"), "A", "");
        AddPlainRow("E width 0", Int(1), "E", "");
        AddNumberRow("F8..3 reads d from .3 as 0", 2.5, "F8..3", "      3.");
        // Outside the grammar: some field, never a failure.
        AddPlainRow("F-8.2 negative width", 1.5, "F-8.2", "");
        AddPlainRow("A-5 negative width", Text("Abc"), "A-5", "");
        AddPlainRow("I5.-3 negative digits", Int(42), "I5.-3", "   42");
        AddNumberRow("F8.-2 negative decimals", 2.5, "F8.-2", "      3.");
        AddNumberRow("E10.2E-5 negative exponent digits", Int(1), "E10.2E-5", "   1.00E+0");
        AddNumberRow("F99999999999.2 huge width", 3.14, "F99999999999.2", Blanks(251) + "3.14");
        AddPlainRow("F8.99999999 huge decimals", 3.14, "F8.99999999", "********");
        AddPlainRow("I8.99999999 huge digits", Int(3), "I8.99999999", "********");
        // The asterisks stop at 32767, however wide the field.
        AddPlainRow("F40000 huge width asterisks", 3.14, "F40000", QString(32767, u'*'));
        AddPlainRow("NaN F8.2", std::nan(""), "F8.2", "********");
        AddPlainRow("infinity E10.2", std::numeric_limits<double>::infinity(), "E10.2", "**********");
        AddPlainRow("minus infinity I5", -std::numeric_limits<double>::infinity(), "I5", "*****");
        // .0 leads to the general form, which writes "nan" just as A writes "inf", so no asterisks
        // appear here.
        AddPlainRow("NaN I5.0 general form", std::nan(""), "I5.0", "  nan");
        AddPlainRow("infinity A8", std::numeric_limits<float>::infinity(), "A8", "     inf");
    }
    void descriptorGrammar() { CompareRow(); }

    void timeSeparatorFromCaller()
    {
        const RegionalSeparators finnish{QStringLiteral(","), QStringLiteral(".")};
        QCOMPARE(FormatField(July3, QStringLiteral("T3.3"), finnish), QStringLiteral("03.07.2009 14.30.05"));
        QCOMPARE(FormatField(July3, QStringLiteral("A19"), finnish), QStringLiteral("03.07.2009 14.30.05"));
        // With "." as the time separator, date and time in a text share one character: "03.07.2009
        // 14.30" still reads as a date and a time.
        QCOMPARE(FormatField(QStringLiteral("03.07.2009 14.30"), QStringLiteral("T3.3"), finnish),
                 QStringLiteral("03.07.2009 14.30.00"));
        // Under "." a colon is no time separator.
        QCOMPARE(FormatField(QStringLiteral("14:30"), QStringLiteral("T0.2"), finnish), QString());
    }

    void separatorsOfLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("time");
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral(",") << QStringLiteral(":");
        QTest::newRow("C") << QLocale::c() << QStringLiteral(".") << QStringLiteral(":");
        QTest::newRow("US English, h:mm AP") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral(".") << QStringLiteral(":");
        QTest::newRow("Finnish, H.mm") << QLocale(QLocale::Finnish, QLocale::Finland) << QStringLiteral(",") << QStringLiteral(".");
    }
    void separatorsOfLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, decimal);
        QFETCH(QString, time);
        const RegionalSeparators separators = SeparatorsOf(locale);
        QCOMPARE(separators.decimal, decimal);
        QCOMPARE(separators.time, time);
    }
};

QTEST_GUILESS_MAIN(TestFormatField)
#include "tst_formatfield.moc"
