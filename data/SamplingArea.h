#pragma once

// The area through which the sensor counts the drops. The logger's files do
// not say it, so the user tells it with the station: either a fixed area, or
// the light sheet's length and width, from which a drop of diameter D is
// counted over L · (W − D/2) only, because a drop whose edge grazes the
// sheet's border is not seen whole.

#include <QChar>
#include <QString>

namespace tropolux {

struct SamplingArea {
    enum class Kind { Unset, Fixed, Beam };
    Kind kind = Kind::Unset;
    double squareCentimetres = 0; // Fixed: the area, in cm²
    double beamLengthMm = 0;      // Beam: the sheet's length, in mm
    double beamWidthMm = 0;       // Beam: the sheet's width, in mm

    static SamplingArea Fixed(double squareCentimetres);
    static SamplingArea Beam(double lengthMm, double widthMm);

    bool isSet() const { return kind != Kind::Unset; }
    // The area that counts drops of diameter `diameterMm`, in m²: the fixed
    // area whatever the diameter, or L · (W − D/2) for a beam. 0 when unset.
    double squareMetres(double diameterMm) const;
    // The area as the export's files state it, in m²: the fixed area, or a
    // light sheet's nominal L · W.
    double nominalSquareMetres() const;
    // What the user set, e.g. "54 cm²" or "Lichtband 180 × 30 mm", with
    // `decimalSeparator`; "nicht gesetzt" when unset.
    QString text(QChar decimalSeparator) const;
    // The same in English for a file's attributes, e.g. "fixed 54 cm2" or
    // "light sheet 180 mm x 30 mm, A(D) = L (W - D/2)".
    QString description() const;

    bool operator==(const SamplingArea&) const = default;
};

// The largest diameter that the shown classes reach, in mm: a beam must be
// wider than half of it, or the largest drops would have no area at all.
double LargestShownDiameterMm();

// A German fault when the values cannot be a sampling area (not positive,
// not finite, or a beam not wider than half the largest diameter); empty
// when they can. For a Fixed area only the area is looked at.
QString SamplingAreaProblem(const SamplingArea& area);

} // namespace tropolux
