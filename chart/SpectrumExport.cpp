/*
 * Turns a class matrix into a CSV table and an interval's file name into the stem of a name to
 * save it under. SpectrumCsv builds the text and SpectrumCsvFile encodes it; both take their
 * separators from the caller, who can get a list separator that differs from the decimal one from
 * ListSeparatorFor.
 */
#include "chart/SpectrumExport.h"

#include "data/ClassSpans.h"

namespace tropolux {

namespace {

// Columns and rows beyond these are not drawn, and their spans are unknown.
constexpr int ShownDiameterClasses = 21;
constexpr int ShownVelocityClasses = 27;

QString ClassNumber(int n)
{
    return QStringLiteral("Klasse %1").arg(n);
}

} // namespace

QString SpectrumFileStem(const QString& intervalFileName)
{
    // Places count from 0: the date fills 9 to 16, hours and minutes 17 to 20, and the seconds are
    // dropped. A shorter name gives shorter or empty parts, as mid() does not fail.
    return QStringLiteral("Spektrum_") + intervalFileName.mid(9, 8) + QLatin1Char('_') + intervalFileName.mid(17, 4);
}

QChar ListSeparatorFor(QChar decimalSeparator)
{
    return decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
}

QString SpectrumCsv(const ClassMatrix& counts, QChar decimalSeparator, QChar listSeparator)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString csv = QStringLiteral("Fallgeschwindigkeit / Durchmesser");
    for (int k = 1; k <= ClassMatrix::Classes; ++k)
        csv += listSeparator + (k <= ShownDiameterClasses ? DiameterSpanText(k, decimalSeparator) : ClassNumber(k));
    csv += lineEnd;
    for (int j = ClassMatrix::Classes; j >= 1; --j) {
        csv += j <= ShownVelocityClasses ? VelocitySpanText(j, decimalSeparator) : ClassNumber(j);
        for (int k = 1; k <= ClassMatrix::Classes; ++k)
            csv += listSeparator + QString::number(counts.at(j, k));
        csv += lineEnd;
    }
    return csv;
}

QByteArray SpectrumCsvFile(const ClassMatrix& counts, QChar decimalSeparator, QChar listSeparator)
{
    return QByteArrayLiteral("\xEF\xBB\xBF") + SpectrumCsv(counts, decimalSeparator, listSeparator).toUtf8();
}

} // namespace tropolux
