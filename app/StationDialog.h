#pragma once

// "Station …": where the archive's data come from (name, place, height,
// institution), asked once per archive and kept in the settings; every
// export and the day's course carry it.

#include "data/Station.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace tropolux {

class StationDialog : public QDialog {
    Q_OBJECT

public:
    StationDialog(const StationInfo& station, const QString& archiveName, QWidget* parent);

    // What the user entered; nothing while a number is not one or out of
    // its range, which the dialog then names.
    std::optional<StationInfo> station() const;

    void accept() override;

private:
    QLineEdit* name_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* altitude_;
    QLineEdit* institution_;
    QLineEdit* samplingArea_;
    QLineEdit* beamLength_;
    QLineEdit* beamWidth_;
};

// A coordinate or height as the user typed it, with a decimal comma or
// point; empty text is "not set" (NaN); nothing when it is no number or lies
// outside [low, high].
std::optional<double> StationNumber(const QString& text, double low, double high);

// The sampling area from the dialog's three fields (cm²; the beam's length
// and width in mm): all empty is "not set", an area alone is fixed, length
// and width together a light sheet. Nothing for any other mix or for
// values that SamplingAreaProblem refuses.
std::optional<SamplingArea> StationSamplingArea(const QString& squareCentimetres, const QString& beamLength,
                                                const QString& beamWidth);

} // namespace tropolux
