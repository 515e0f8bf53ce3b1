#pragma once

// Days of intervals in one CF-1.10 netCDF-4 file, laid out through the
// netCDF C library: the time dimension is unlimited, so that an export of
// years appends one day after the other and holds no more than a chunk of
// each variable. The variables along time are written a whole deflated
// chunk at a time past the library's pipeline (ChunkColumn).
//
// Layout (ncdump -h of a written file in the README):
//   time(time)                 interval start, minutes since 1970-01-01 UTC
//   time_bnds(time, nv)        start and end of the five minutes
//   velocity_class, diameter_class (32 each)   class numbers 1-32
//   fall_velocity, diameter    class centres in m s-1 and mm, with bounds
//                              (fall_velocity_bnds, diameter_bnds); the
//                              classes without a known span continue the
//                              table (ClassBound…), so that every class has
//                              a centre and xarray can select by them
//   velocity_class_known, diameter_class_known   byte flags: 1 = the span
//                              is the sensor's, 0 = continued
//   number_of_particles(time, velocity_class, diameter_class)   int32, −1 = fill
//   intensity, amount, particle_count   one value per interval
//   weather_code               short, a flag variable of the codes known
//                              (WeatherCodeFlags), without units
//   weather_code_2, weather_code_3 (time, code_length), member (time,
//   member_length)             texts in UTF-8, padded with zero bytes; the
//                              member's name in the form NetcdfMemberText gives
//   with the drops' quantities (DropSizes, the export's --dsd) also
//   number_concentration(time, diameter_class), total_number_concentration,
//   rain_rate_from_spectrum, liquid_water_content, reflectivity (dBZ),
//   mass_weighted_mean_diameter, mass_spectrum_standard_deviation,
//   normalized_intercept   float, fill value where an interval has no drops;
//   sampling_area              the area they were worked out with, m²
//   station_name(name_strlen), lat, lon, alt   the station, a single time
//                              series (featureType timeSeries); fill values
//                              for what is not known. Every variable along
//                              time names them in its coordinates.

#include "data/DayIntervals.h"
#include "data/Station.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace tropolux {

// The conversion of the files' MEZ into UTC: MEZ is UTC+1 all year, the
// logger knows no summer time.
inline constexpr int MezMinutesAheadOfUtc = 60;

// The widths of the texts in bytes of UTF-8. A present-weather code has a
// handful of letters and an interval file's name some 30 characters; an
// interval whose texts do not fit is left out and named
// (NetcdfFieldProblem), in either format, so that both hold the same.
inline constexpr int MaxWeatherCodeBytes = 32;
inline constexpr int MaxMemberNameBytes = 128;

// Why an interval cannot go into the file, in German, e.g. "Wettercode 2
// („…“) ist länger als 32 Bytes"; empty when it fits.
QString NetcdfFieldProblem(const DayInterval& interval);

// A member's name as the file keeps it: its bytes as they are where they
// are valid UTF-8 (control characters too), each other byte as \xHH with
// upper-case digits, and a backslash as \\, so that a reader can tell
// the archive's bytes back without doubt. The variable's comment says so.
QByteArray NetcdfMemberText(const QByteArray& name);

// The classes' bounds on all 32 classes, index 1 .. 33 (33 the upper end
// of class 32): diameters in µm, velocities in tenths of m/s. Up to the
// known end (class 21's 6 mm, class 27's 11.2 m/s) they are ClassSpans'
// bounds; beyond it they continue its pattern, the width doubling after
// each group of five classes, the unfinished group filled up first:
// diameter classes 22-25 1 mm wide, 26-30 2 mm, 31-32 4 mm (to 28 mm);
// velocity classes 28-30 1.6 m/s, 31-32 3.2 m/s (to 22.4 m/s). No particle
// is counted there by a sound sensor; the bounds only give every class a
// place on the axis. Throws std::out_of_range outside 1 .. 33.
inline constexpr int KnownDiameterClasses = 21;
inline constexpr int KnownVelocityClasses = 27;
std::int32_t ClassBoundDiameterMicrometres(int k);
std::int32_t ClassBoundVelocityTenths(int j);

// The present-weather codes as weather_code's flag_values and
// flag_meanings: 0 for no precipitation and every code that the readings'
// table describes (WeatherCodeText), each with one English word.
struct WeatherCodeFlag {
    std::int16_t code;
    const char* meaning;
};
std::span<const WeatherCodeFlag> WeatherCodeFlags();

// What the file says about itself.
struct NetcdfHeader {
    QString source;    // the archive's file name, without folder
    QString history;   // e.g. "2026-12-16T10:00:00Z tropolux 0.1 export"
    QDate firstDay;
    QDate lastDay;
    StationInfo station; // what is not set is written as fill values
    // Whether the file holds the drops' quantities, worked out with the
    // station's sampling area (which must then be usable).
    bool dropSizes = false;
};

// One day's intervals in the form the file keeps them, one entry per
// interval with a reading (cell counts as number_of_particles orders them,
// texts padded with zero bytes to their width). Made apart from the file,
// on any thread, so that the work of a day can be done beside the writing
// of the one before.
struct NetcdfRecords {
    std::size_t count = 0;
    std::vector<std::int32_t> times, bounds, counts, particles;
    std::vector<float> intensity, amount;
    std::vector<std::int16_t> code1;
    std::vector<char> code2, code3, member;
    // The drops' quantities, only when asked for: N(D) on all 32 diameter
    // classes per interval, then one value each; NC_FILL_FLOAT where there
    // is none.
    std::vector<float> concentration, totalConcentration, rainRate, liquidWater, reflectivity, meanDiameter,
        spectrumDeviation, intercept;
};

// The intervals that have a reading, in the given order, which must be that
// of their start times; with the drops' quantities when `area` is given.
NetcdfRecords MakeNetcdfRecords(QDate day, const std::vector<DayInterval>& intervals,
                                const SamplingArea* area = nullptr);

class ChunkColumn;
class ChunkDeflater;

class NetcdfDays {
public:
    NetcdfDays();
    ~NetcdfDays();
    NetcdfDays(const NetcdfDays&) = delete;
    NetcdfDays& operator=(const NetcdfDays&) = delete;

    // Creates `path`, replacing a file there, and defines the layout. On
    // false, error() says why, naming the file `shownAs` (the output that
    // the file at `path` is to become).
    bool create(const QString& path, const NetcdfHeader& header, const QString& shownAs);
    // Appends the intervals that have a reading, in the given order, which
    // must be that of their start times.
    bool appendDay(QDate day, const std::vector<DayInterval>& intervals);
    bool appendRecords(const NetcdfRecords& records);
    // Writes the rest and closes the file; without it the file is incomplete.
    bool close();

    qsizetype intervalsWritten() const { return written_; }
    const QString& error() const { return error_; }

private:
    struct Dimensions {
        int time, nv, velocity, diameter, codeLength, memberLength, nameLength;
    };
    struct ClassAxes {
        int velocityClass, diameterClass, velocity, velocityBounds, diameter, diameterBounds, velocityKnown,
            diameterKnown;
    };
    struct StationVariables {
        int name, latitude, longitude, altitude;
    };

    // The steps of create(), in order. Each does nothing once one before
    // has failed, so that error() names the first fault.
    Dimensions defineDimensions(const QByteArray& stationName);
    void describeFile(const NetcdfHeader& header, const QByteArray& stationName);
    void defineTime(const Dimensions& dims);
    ClassAxes defineClassAxes(const Dimensions& dims);
    void defineCounts(const Dimensions& dims);
    void defineReadings(const Dimensions& dims);
    void defineTexts(const Dimensions& dims);
    void defineDropSizes(const Dimensions& dims, const SamplingArea& area);
    StationVariables defineStation(const Dimensions& dims);
    void chooseStorage();
    void writeClassAxes(const ClassAxes& axes);
    void writeStation(const StationVariables& vars, const QByteArray& stationName, const StationInfo& station);
    void openColumns(const QString& path);

    // The netCDF calls of those steps, skipped after a failure.
    bool failed() const { return !error_.isEmpty(); }
    void putText(int var, const char* name, const QString& value);
    void putNumber(int var, const char* name, double value);
    void defineVariable(const char* name, int type, std::initializer_list<int> dims, int* var);

    bool check(int status, const char* what);
    bool columnFailed(const ChunkColumn& column, const char* what);

    int ncid_ = -1;
    QString shownAs_;
    QString error_;
    qsizetype written_ = 0;
    struct Variables {
        int time, timeBounds, counts, intensity, amount, particleCount, weatherCode1, weatherCode2,
            weatherCode3, member;
        int concentration, totalConcentration, rainRate, liquidWater, reflectivity, meanDiameter,
            spectrumDeviation, intercept, samplingArea;
    } var_{};
    bool dropSizes_ = false;
    SamplingArea area_;
    // The variables along time, in the order of Variables (those of the
    // drops last, where there are), written chunk by chunk past the netCDF
    // library.
    std::unique_ptr<ChunkDeflater> deflater_;
    std::vector<std::unique_ptr<ChunkColumn>> columns_;
};

} // namespace tropolux
