#pragma once

// Where an archive's data come from: the sensor's station. The logger's
// files do not say it, so the user tells it once per archive (in the window,
// kept in the settings) or on the command line (--station FILE), and every
// export and view carries it.

#include "data/SamplingArea.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

namespace tropolux {

struct StationInfo {
    QString name;        // e.g. "Auenwiese"
    double latitude = std::numeric_limits<double>::quiet_NaN();  // degrees north, WGS 84
    double longitude = std::numeric_limits<double>::quiet_NaN(); // degrees east, WGS 84
    double altitude = std::numeric_limits<double>::quiet_NaN();  // metres above mean sea level
    QString institution; // who runs it
    // Through what the sensor counts: without it the drops' quantities
    // (DropSizes) are not worked out.
    SamplingArea samplingArea;

    bool operator==(const StationInfo& other) const;

    // The German names of what is not set ("Stationsname", "Breite",
    // "Länge", "Höhe", "Institution"), in that order; empty when all is.
    QStringList missing() const;
};

// Reads a station file: a small INI file with the keys name, latitude,
// longitude, altitude and institution (in a [station] section or at its
// top), or a JSON object with the same keys. The sampling area is either
// sampling_area (in cm²) or beam_length and beam_width together (in mm).
// False with a German message in *error (naming the file and the fault)
// when it cannot be read or a value is out of range (latitude -90 to 90,
// longitude -180 to 180, an area that SamplingAreaProblem refuses).
bool ReadStationFile(const QString& path, StationInfo& station, QString* error);

} // namespace tropolux
