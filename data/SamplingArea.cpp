/*
 * Holds the sensor's counting area and turns it into square metres and into texts for the window
 * and for files. The kind set by a factory decides which of the fields count, and the methods
 * switch on it. For a beam the area shrinks with the drop's diameter, so the nominal area has its
 * own formula there. The factories store what they are given; SamplingAreaProblem judges the
 * values afterwards, and a caller that needs a positive area asks it first.
 */
#include "data/SamplingArea.h"

#include "data/CellNumbering.h"
#include "data/ClassSpans.h"

#include <QLocale>

#include <cmath>

namespace tropolux {

namespace {

// Formats in the C locale, so the separator to replace is a point whatever the system's language.
// Twelve significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString Number(double value, QChar decimalSeparator)
{
    QString text = QLocale::c().toString(value, 'g', 12);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

} // namespace

SamplingArea SamplingArea::Fixed(double squareCentimetres)
{
    SamplingArea area;
    area.kind = Kind::Fixed;
    area.squareCentimetres = squareCentimetres;
    return area;
}

SamplingArea SamplingArea::Beam(double lengthMm, double widthMm)
{
    SamplingArea area;
    area.kind = Kind::Beam;
    area.beamLengthMm = lengthMm;
    area.beamWidthMm = widthMm;
    return area;
}

double SamplingArea::squareMetres(double diameterMm) const
{
    switch (kind) {
    case Kind::Fixed:
        return squareCentimetres * 1e-4;
    case Kind::Beam:
        // Lengths are in mm, hence 1e-6. A sheet of 180 × 30 mm gives 180 · (30 − 2.5) · 1e-6 =
        // 0.00495 m² for a drop of 5 mm, against 0.0054 m² nominal.
        return beamLengthMm * (beamWidthMm - diameterMm / 2) * 1e-6;
    case Kind::Unset:
        break;
    }
    return 0;
}

double SamplingArea::nominalSquareMetres() const
{
    return kind == Kind::Beam ? beamLengthMm * beamWidthMm * 1e-6 : squareMetres(0);
}

QString SamplingArea::text(QChar decimalSeparator) const
{
    switch (kind) {
    case Kind::Fixed:
        return Number(squareCentimetres, decimalSeparator) + QStringLiteral(" cm²");
    case Kind::Beam:
        return QStringLiteral("Lichtband %1 × %2 mm, A(D) = L · (B − D/2)")
            .arg(Number(beamLengthMm, decimalSeparator), Number(beamWidthMm, decimalSeparator));
    case Kind::Unset:
        break;
    }
    return QStringLiteral("nicht gesetzt");
}

QString SamplingArea::description() const
{
    switch (kind) {
    case Kind::Fixed:
        return QStringLiteral("fixed %1 cm2").arg(Number(squareCentimetres, QLatin1Char('.')));
    case Kind::Beam:
        return QStringLiteral("light sheet %1 mm long, %2 mm wide; a drop of diameter D is counted over "
                              "A(D) = L (W - D/2)")
            .arg(Number(beamLengthMm, QLatin1Char('.')), Number(beamWidthMm, QLatin1Char('.')));
    case Kind::Unset:
        break;
    }
    return QStringLiteral("not set");
}

double LargestShownDiameterMm()
{
    return DiameterSpan(ShownDiameterClasses).Upper;
}

QString SamplingAreaProblem(const SamplingArea& area)
{
    const auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    switch (area.kind) {
    case SamplingArea::Kind::Unset:
        return QStringLiteral("die Messfläche ist nicht gesetzt");
    case SamplingArea::Kind::Fixed:
        if (!positive(area.squareCentimetres))
            return QStringLiteral("die Messfläche muss eine Zahl über 0 cm² sein");
        return {};
    case SamplingArea::Kind::Beam:
        if (!positive(area.beamLengthMm))
            return QStringLiteral("die Länge des Lichtbands muss eine Zahl über 0 mm sein");
        // Equality is refused too: with W = D/2 the area of the largest drop would be exactly 0.
        if (!positive(area.beamWidthMm) || area.beamWidthMm <= LargestShownDiameterMm() / 2)
            return QStringLiteral("die Breite des Lichtbands muss größer als %1 mm sein (die Hälfte des größten "
                                  "Tropfens)")
                .arg(Number(LargestShownDiameterMm() / 2, QLatin1Char(',')));
        return {};
    }
    return {};
}

} // namespace tropolux
