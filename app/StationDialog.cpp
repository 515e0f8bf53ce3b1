/*
 * Turns a station's record into text fields and back, and refuses input that makes no valid
 * record. The constructor fills the fields from the given StationInfo; station() reads them all
 * afresh through StationNumber and StationSamplingArea, so the fields' text is the only state
 * while the dialog is open. A number comes back in one of three forms: NaN for an empty field, a
 * finite value in range, or an empty optional for a refused text. OK leads to accept(), which
 * closes the dialog only when station() yields a record.
 */
#include "app/StationDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace tropolux {

namespace {

QString NumberText(double value)
{
    // NaN marks a value that was never given. It must show as an empty field, which StationNumber
    // reads back as NaN; printed as text it would be refused on OK.
    return std::isnan(value) ? QString() : QLocale().toString(value, 'g', 10);
}

QLineEdit* Field(const QString& objectName, const QString& text, QWidget* parent)
{
    // The parent deletes the field, so the dialog's pointers to its fields own nothing.
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

std::optional<double> StationNumber(const QString& text, double low, double high)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    // Either separator: a German user types a comma, a copied value has a point.
    bool ok = false;
    const double value = QString(trimmed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<SamplingArea> StationSamplingArea(const QString& squareCentimetres, const QString& beamLength,
                                                const QString& beamWidth)
{
    const double most = std::numeric_limits<double>::max();
    const std::optional<double> area = StationNumber(squareCentimetres, 0, most);
    const std::optional<double> length = StationNumber(beamLength, 0, most);
    const std::optional<double> width = StationNumber(beamWidth, 0, most);
    if (!area || !length || !width)
        return std::nullopt;
    // Refused texts have returned above, so NaN here means an empty field and nothing else. A
    // typed 0 counts as filled in.
    const bool hasArea = !std::isnan(*area), hasLength = !std::isnan(*length), hasWidth = !std::isnan(*width);
    SamplingArea sampling;
    // "50" as the area alone gives Fixed(50), and a length of 200 with a width of 20 gives
    // Beam(200, 20). An area beside either beam field, or one beam field alone, is refused, since
    // it would not say which kind is meant.
    if (hasArea && !hasLength && !hasWidth)
        sampling = SamplingArea::Fixed(*area);
    else if (!hasArea && hasLength && hasWidth)
        sampling = SamplingArea::Beam(*length, *width);
    else if (hasArea || hasLength || hasWidth)
        return std::nullopt;
    if (sampling.isSet() && !SamplingAreaProblem(sampling).isEmpty())
        return std::nullopt;
    return sampling;
}

StationDialog::StationDialog(const StationInfo& station, const QString& archiveName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("StationDialog"));
    setWindowTitle(QStringLiteral("Station"));
    auto* form = new QFormLayout(this);
    auto* intro = new QLabel(QStringLiteral("Woher die Daten aus „%1“ stammen; jeder Export trägt es. "
                                            "Leere Felder gelten als nicht angegeben.")
                                 .arg(archiveName),
                             this);
    intro->setWordWrap(true);
    form->addRow(intro);
    name_ = Field(QStringLiteral("StationName"), station.name, this);
    latitude_ = Field(QStringLiteral("StationLatitude"), NumberText(station.latitude), this);
    longitude_ = Field(QStringLiteral("StationLongitude"), NumberText(station.longitude), this);
    altitude_ = Field(QStringLiteral("StationAltitude"), NumberText(station.altitude), this);
    institution_ = Field(QStringLiteral("StationInstitution"), station.institution, this);
    form->addRow(QStringLiteral("&Name:"), name_);
    form->addRow(QStringLiteral("&Breite (° Nord):"), latitude_);
    form->addRow(QStringLiteral("&Länge (° Ost):"), longitude_);
    form->addRow(QStringLiteral("&Höhe (m über NN):"), altitude_);
    form->addRow(QStringLiteral("&Institution:"), institution_);
    const SamplingArea& area = station.samplingArea;
    // Only the fields of the station's own kind are filled. Text in all three would be a mix that
    // StationSamplingArea refuses, and OK would then fail on input the user never touched.
    const bool fixed = area.kind == SamplingArea::Kind::Fixed, beam = area.kind == SamplingArea::Kind::Beam;
    samplingArea_ = Field(QStringLiteral("StationSamplingArea"), fixed ? NumberText(area.squareCentimetres) : QString(), this);
    beamLength_ = Field(QStringLiteral("StationBeamLength"), beam ? NumberText(area.beamLengthMm) : QString(), this);
    beamWidth_ = Field(QStringLiteral("StationBeamWidth"), beam ? NumberText(area.beamWidthMm) : QString(), this);
    auto* areaIntro = new QLabel(QStringLiteral("Die Messfläche braucht es für Tropfengrößen, Regenrate und "
                                                "Reflektivität: eine feste Fläche, oder Länge und Breite des "
                                                "Lichtbands (wirksam L · (B − D/2))."),
                                 this);
    areaIntro->setWordWrap(true);
    form->addRow(areaIntro);
    form->addRow(QStringLiteral("&Messfläche (cm²):"), samplingArea_);
    // "L" and "B" already lead to the coordinates, so the beam's fields take "g" and "t" as their
    // shortcut letters.
    form->addRow(QStringLiteral("Lichtband Län&ge (mm):"), beamLength_);
    form->addRow(QStringLiteral("Lichtband Brei&te (mm):"), beamWidth_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    // accept is virtual, so this reaches StationDialog::accept and its check although it names the
    // base class.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

std::optional<StationInfo> StationDialog::station() const
{
    StationInfo station;
    station.name = name_->text().trimmed();
    station.institution = institution_->text().trimmed();
    const std::optional<double> latitude = StationNumber(latitude_->text(), -90, 90);
    const std::optional<double> longitude = StationNumber(longitude_->text(), -180, 180);
    const std::optional<double> altitude = StationNumber(altitude_->text(), -500, 9000);
    const std::optional<SamplingArea> area =
        StationSamplingArea(samplingArea_->text(), beamLength_->text(), beamWidth_->text());
    // One refused field refuses the whole record, so no caller gets a half-read station. The
    // values may be dereferenced only after this test, and may still be NaN for fields left empty.
    if (!latitude || !longitude || !altitude || !area)
        return std::nullopt;
    station.samplingArea = *area;
    station.latitude = *latitude;
    station.longitude = *longitude;
    station.altitude = *altitude;
    return station;
}

void StationDialog::accept()
{
    if (!station()) {
        // The beam's effective width is B − D/2, which must stay above zero up to the largest
        // diameter shown: for D = 8 mm, a width of 4 mm would leave 4 − 8/2 = 0. Returning without
        // QDialog::accept keeps the dialog open with the text as typed.
        QMessageBox::warning(this, QStringLiteral("Station"),
                             QStringLiteral("Breite (−90 bis 90), Länge (−180 bis 180) und Höhe (−500 bis 9000 m) "
                                            "müssen Zahlen sein, oder leer bleiben. Die Messfläche ist entweder "
                                            "eine Fläche über 0 cm² oder Länge und Breite des Lichtbands (die "
                                            "Breite über %1 mm), oder sie bleibt leer.")
                                 .arg(QLocale().toString(LargestShownDiameterMm() / 2)));
        return;
    }
    QDialog::accept();
}

} // namespace tropolux
