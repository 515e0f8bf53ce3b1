#include "export/NetcdfDays.h"

#include "data/ClassSpans.h"
#include "export/DayTableCsv.h"
#include "data/IntervalRecord.h"
#include "data/Printable.h"

#include <QFile>

#include <H5public.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tropolux {

namespace {

constexpr int Classes = ClassMatrix::Classes;

// The interval file's −1: a class that was not measured.
constexpr int CountFill = -1;
// The station's coordinates where they are not known.
constexpr double StationFill = NC_FILL_DOUBLE;

// What every variable along time names as its coordinates: where the
// series was measured, so that files of several stations can be told
// apart and put side by side.
const char* const StationCoordinates = "lat lon alt station_name";

constexpr WeatherCodeFlag WeatherCodes[] = {
    {0, "no_precipitation"},
    {51, "light_drizzle"},
    {52, "moderate_drizzle"},
    {53, "heavy_drizzle"},
    {57, "light_drizzle_and_rain"},
    {58, "moderate_or_heavy_drizzle_and_rain"},
    {61, "light_rain"},
    {62, "moderate_rain"},
    {63, "heavy_rain"},
    {67, "light_rain_or_drizzle_with_snow"},
    {68, "moderate_rain_or_drizzle_with_snow"},
    {71, "light_snow"},
    {72, "moderate_snow"},
    {73, "heavy_snow"},
    {77, "snow_grains"},
    {87, "light_graupel"},
    {88, "moderate_graupel"},
    {89, "hail"},
};

// The width of class k beyond the known end: the width doubles after
// each group of five classes, as it does within the table.
std::int32_t ContinuedDiameterStepMicrometres(int k)
{
    return k <= 25 ? 1000 : k <= 30 ? 2000 : 4000;
}

std::int32_t ContinuedVelocityStepTenths(int j)
{
    return j <= 30 ? 16 : 32;
}

// Chunks of a day of 288 intervals: a whole day of counts is 1.2 MB before
// compression, one write and mostly zeros; single values come in chunks
// of two weeks. Deflate at level 1 after the byte shuffle takes the counts'
// zeros at little cost; higher levels save a few per cent for twice the time.
constexpr std::size_t CountChunkIntervals = 288;
constexpr std::size_t ValueChunkIntervals = 4096;
constexpr int DeflateLevel = 1;
constexpr std::size_t CachedCountChunks = 2;
constexpr std::size_t CachedValueBytes = 256 * 1024;

// The length of the well-formed UTF-8 character at `at` (Unicode's table
// of well-formed byte sequences: no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when none starts there.
int Utf8CharacterLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    } else {
        return 0;
    }
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if ((byte(at + k) & 0xc0) != 0x80)
            return 0;
    return length;
}

std::int64_t MinutesSinceEpochUtc(QDate day, int startMinute)
{
    static const qint64 Epoch = QDate(1970, 1, 1).toJulianDay();
    return (day.toJulianDay() - Epoch) * 1440 + startMinute - MezMinutesAheadOfUtc;
}

} // namespace

std::int32_t ClassBoundDiameterMicrometres(int k)
{
    if (k < 1 || k > Classes + 1)
        throw std::out_of_range("Durchmesserklasse außerhalb von 1 bis 33");
    if (k <= KnownDiameterClasses + 1)
        return DiameterBoundMicrometres(k);
    std::int32_t bound = DiameterBoundMicrometres(KnownDiameterClasses + 1);
    for (int column = KnownDiameterClasses + 1; column < k; ++column)
        bound += ContinuedDiameterStepMicrometres(column);
    return bound;
}

std::int32_t ClassBoundVelocityTenths(int j)
{
    if (j < 1 || j > Classes + 1)
        throw std::out_of_range("Geschwindigkeitsklasse außerhalb von 1 bis 33");
    if (j <= KnownVelocityClasses + 1)
        return VelocityBoundTenths(j);
    std::int32_t bound = VelocityBoundTenths(KnownVelocityClasses + 1);
    for (int row = KnownVelocityClasses + 1; row < j; ++row)
        bound += ContinuedVelocityStepTenths(row);
    return bound;
}

std::span<const WeatherCodeFlag> WeatherCodeFlags()
{
    return WeatherCodes;
}

NetcdfDays::~NetcdfDays()
{
    if (ncid_ >= 0)
        nc_close(ncid_);
}

bool NetcdfDays::check(int status, const char* what)
{
    if (status == NC_NOERR)
        return true;
    if (error_.isEmpty())
        error_ = QStringLiteral("Die netCDF-Datei „%1“ ließ sich nicht schreiben (%2): %3.")
                     .arg(PrintableName(shownAs_), QString::fromLatin1(what), QString::fromLocal8Bit(nc_strerror(status)));
    return false;
}

bool NetcdfDays::create(const QString& path, const NetcdfHeader& header, const QString& shownAs)
{
    // A file that failed to be written (a full disk) cannot be closed: the
    // netCDF library gives up on it, HDF5 keeps it, and at the program's
    // end HDF5's own clean-up closes it again and crashes (Debian 12's
    // netCDF 4.9.0 and HDF5 1.10.8). Every file that is written is closed
    // on the way; the clean-up at the end is left out. It takes effect only
    // before HDF5 starts, which the first nc_create() does.
    static const bool noCleanUpAtExit = H5dont_atexit() >= 0;
    Q_UNUSED(noCleanUpAtExit);
    shownAs_ = shownAs;
    if (!check(nc_create(QFile::encodeName(path).constData(), NC_NETCDF4 | NC_CLOBBER, &ncid_), "nc_create"))
        return false;
    const int id = ncid_;
    bool ok = true;
    const auto text = [&](int var, const char* name, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        ok = ok && check(nc_put_att_text(id, var, name, static_cast<size_t>(bytes.size()), bytes.constData()), name);
    };
    const auto define = [&](const char* name, nc_type type, std::initializer_list<int> dims, int* var) {
        const std::vector<int> ids(dims);
        ok = ok && check(nc_def_var(id, name, type, static_cast<int>(ids.size()), ids.data(), var), name);
    };

    int time = 0, nv = 0, velocityDim = 0, diameterDim = 0, codeLength = 0, memberLength = 0;
    ok = ok && check(nc_def_dim(id, "time", NC_UNLIMITED, &time), "time");
    ok = ok && check(nc_def_dim(id, "velocity_class", Classes, &velocityDim), "velocity_class");
    ok = ok && check(nc_def_dim(id, "diameter_class", Classes, &diameterDim), "diameter_class");
    ok = ok && check(nc_def_dim(id, "nv", 2, &nv), "nv");
    ok = ok && check(nc_def_dim(id, "code_length", MaxWeatherCodeBytes, &codeLength), "code_length");
    ok = ok && check(nc_def_dim(id, "member_length", MaxMemberNameBytes, &memberLength), "member_length");
    const StationInfo& station = header.station;
    const QByteArray stationName = station.name.trimmed().toUtf8();
    int nameLength = 0;
    ok = ok && check(nc_def_dim(id, "name_strlen", std::max<size_t>(1, stationName.size()), &nameLength), "name_strlen");

    text(NC_GLOBAL, "Conventions", QStringLiteral("CF-1.10"));
    text(NC_GLOBAL, "featureType", QStringLiteral("timeSeries"));
    text(NC_GLOBAL, "title",
         stationName.isEmpty()
             ? QStringLiteral("Tropolux Wettersensor: Niederschlag in Fünf-Minuten-Intervallen")
             : QStringLiteral("Tropolux Wettersensor, Station %1: Niederschlag in Fünf-Minuten-Intervallen")
                   .arg(station.name.trimmed()));
    if (!station.institution.trimmed().isEmpty())
        text(NC_GLOBAL, "institution", station.institution.trimmed());
    text(NC_GLOBAL, "source", header.source);
    text(NC_GLOBAL, "history", header.history);
    text(NC_GLOBAL, "first_day", header.firstDay.toString(Qt::ISODate));
    text(NC_GLOBAL, "last_day", header.lastDay.toString(Qt::ISODate));
    text(NC_GLOBAL, "comment",
         QStringLiteral("One record per five-minute interval file of the archive named in source; the variable "
                        "member names the file. The files give their times in MEZ (UTC+1 all year, no summer "
                        "time); times here are UTC = MEZ - 1 h."));
    // Where the station is known, catalogues find it by these without
    // reading the data.
    const auto number = [&](const char* name, double value) {
        ok = ok && check(nc_put_att_double(id, NC_GLOBAL, name, NC_DOUBLE, 1, &value), name);
    };
    if (!std::isnan(station.latitude)) {
        number("geospatial_lat_min", station.latitude);
        number("geospatial_lat_max", station.latitude);
    }
    if (!std::isnan(station.longitude)) {
        number("geospatial_lon_min", station.longitude);
        number("geospatial_lon_max", station.longitude);
    }
    if (!std::isnan(station.altitude)) {
        number("geospatial_vertical_min", station.altitude);
        number("geospatial_vertical_max", station.altitude);
        text(NC_GLOBAL, "geospatial_vertical_units", QStringLiteral("m"));
        text(NC_GLOBAL, "geospatial_vertical_positive", QStringLiteral("up"));
    }

    const auto defineTime = [&] {
        define("time", NC_INT, {time}, &var_.time);
        text(var_.time, "standard_name", QStringLiteral("time"));
        text(var_.time, "long_name", QStringLiteral("start of the interval"));
        text(var_.time, "units", QStringLiteral("minutes since 1970-01-01 00:00:00"));
        text(var_.time, "calendar", QStringLiteral("standard"));
        text(var_.time, "axis", QStringLiteral("T"));
        text(var_.time, "bounds", QStringLiteral("time_bnds"));
        text(var_.time, "comment",
             QStringLiteral("UTC. The interval file's name gives the start in MEZ, which is UTC+1 all year "
                            "(no summer time): UTC = MEZ - 60 minutes."));
        define("time_bnds", NC_INT, {time, nv}, &var_.timeBounds);
    };
    defineTime();

    int velocityClass = 0, diameterClass = 0, velocity = 0, velocityBounds = 0, diameter = 0, diameterBounds = 0;
    int velocityKnown = 0, diameterKnown = 0;
    define("velocity_class", NC_INT, {velocityDim}, &velocityClass);
    text(velocityClass, "long_name", QStringLiteral("fall-velocity class number, 1 = slowest"));
    text(velocityClass, "units", QStringLiteral("1"));
    define("diameter_class", NC_INT, {diameterDim}, &diameterClass);
    text(diameterClass, "long_name", QStringLiteral("diameter class number, 1 = smallest"));
    text(diameterClass, "units", QStringLiteral("1"));
    // Bounds carry no fill value: every class has its span, the classes
    // beyond the sensor's table one that continues it.
    define("fall_velocity", NC_DOUBLE, {velocityDim}, &velocity);
    text(velocity, "long_name", QStringLiteral("particle fall velocity at the class centre"));
    text(velocity, "units", QStringLiteral("m s-1"));
    text(velocity, "bounds", QStringLiteral("fall_velocity_bnds"));
    text(velocity, "comment",
         QStringLiteral("Classes 1-27 are the sensor's (0 to 11.2 m s-1). Classes 28-32 have no known span; "
                        "their bounds continue the table, whose class width doubles after each group of five: "
                        "28-30 are 1.6 m s-1 wide, 31-32 3.2 m s-1 (to 22.4 m s-1). velocity_class_known "
                        "tells them apart."));
    define("fall_velocity_bnds", NC_DOUBLE, {velocityDim, nv}, &velocityBounds);
    define("velocity_class_known", NC_BYTE, {velocityDim}, &velocityKnown);
    define("diameter", NC_DOUBLE, {diameterDim}, &diameter);
    text(diameter, "long_name", QStringLiteral("particle diameter at the class centre"));
    text(diameter, "units", QStringLiteral("mm"));
    text(diameter, "bounds", QStringLiteral("diameter_bnds"));
    text(diameter, "comment",
         QStringLiteral("Classes 1-21 are the sensor's (0 to 6 mm). Classes 22-32 have no known span; their "
                        "bounds continue the table, whose class width doubles after each group of five: 22-25 "
                        "are 1 mm wide, 26-30 2 mm, 31-32 4 mm (to 28 mm). diameter_class_known tells them "
                        "apart."));
    define("diameter_bnds", NC_DOUBLE, {diameterDim, nv}, &diameterBounds);
    define("diameter_class_known", NC_BYTE, {diameterDim}, &diameterKnown);
    const signed char knownFlags[2] = {0, 1};
    for (const int var : {velocityKnown, diameterKnown}) {
        text(var, "long_name",
             var == velocityKnown ? QStringLiteral("whether the fall-velocity class has the sensor's span")
                                  : QStringLiteral("whether the diameter class has the sensor's span"));
        ok = ok && check(nc_put_att_schar(id, var, "flag_values", NC_BYTE, 2, knownFlags), "flag_values");
        text(var, "flag_meanings", QStringLiteral("span_continued span_known"));
    }

    define("number_of_particles", NC_INT, {time, velocityDim, diameterDim}, &var_.counts);
    text(var_.counts, "long_name", QStringLiteral("number of particles by fall-velocity and diameter class"));
    text(var_.counts, "units", QStringLiteral("1"));
    text(var_.counts, "coordinates", QStringLiteral("fall_velocity diameter ") + QLatin1String(StationCoordinates));
    text(var_.counts, "cell_methods", QStringLiteral("time: sum"));
    text(var_.counts, "comment",
         QStringLiteral("The interval file's -1 (class not counted) is the fill value. The file lists the "
                        "counts from the fastest class down; here velocity_class 1 is the slowest. Counts in "
                        "classes whose span is continued (velocity_class_known, diameter_class_known = 0) "
                        "are the sensor's, at a place on the axis that it does not state."));
    ok = ok && check(nc_put_att_int(id, var_.counts, "_FillValue", NC_INT, 1, &CountFill), "_FillValue");

    define("intensity", NC_FLOAT, {time}, &var_.intensity);
    text(var_.intensity, "standard_name", QStringLiteral("lwe_precipitation_rate"));
    text(var_.intensity, "long_name", QStringLiteral("precipitation intensity"));
    text(var_.intensity, "units", QStringLiteral("mm h-1"));
    text(var_.intensity, "cell_methods", QStringLiteral("time: mean"));
    define("amount", NC_FLOAT, {time}, &var_.amount);
    text(var_.amount, "standard_name", QStringLiteral("lwe_thickness_of_precipitation_amount"));
    text(var_.amount, "long_name", QStringLiteral("precipitation amount in the interval"));
    text(var_.amount, "units", QStringLiteral("mm"));
    text(var_.amount, "cell_methods", QStringLiteral("time: sum"));
    define("particle_count", NC_INT, {time}, &var_.particleCount);
    text(var_.particleCount, "long_name", QStringLiteral("number of particles in the interval"));
    text(var_.particleCount, "units", QStringLiteral("1"));
    define("weather_code", NC_SHORT, {time}, &var_.weatherCode1);
    text(var_.weatherCode1, "long_name", QStringLiteral("present-weather code, numeric (weather code 1)"));
    // A category, not a quantity: flags and no units.
    {
        std::vector<short> codes;
        QStringList meanings;
        for (const WeatherCodeFlag& flag : WeatherCodeFlags()) {
            codes.push_back(flag.code);
            meanings << QString::fromLatin1(flag.meaning);
        }
        ok = ok && check(nc_put_att_short(id, var_.weatherCode1, "flag_values", NC_SHORT, codes.size(), codes.data()),
                         "flag_values");
        text(var_.weatherCode1, "flag_meanings", meanings.join(QLatin1Char(' ')));
        text(var_.weatherCode1, "comment",
             QStringLiteral("As the interval file gives it. The flags are the codes that Tropolux describes; "
                            "58 is moderate below 0.5 mm h-1 of intensity and heavy above. A code not among "
                            "them is written as it is."));
    }
    // Texts as character arrays, which every netCDF reader knows; strings
    // of variable length go through HDF5's global heap, which took a third
    // of the export's time and grew its cache with the range.
    define("weather_code_2", NC_CHAR, {time, codeLength}, &var_.weatherCode2);
    text(var_.weatherCode2, "_Encoding", QStringLiteral("utf-8"));
    text(var_.weatherCode2, "long_name", QStringLiteral("present-weather code, letters (weather code 2)"));
    text(var_.weatherCode2, "comment",
         QStringLiteral("As the interval file writes it, without its enclosing characters: 'RA' is RA."));
    define("weather_code_3", NC_CHAR, {time, codeLength}, &var_.weatherCode3);
    text(var_.weatherCode3, "_Encoding", QStringLiteral("utf-8"));
    text(var_.weatherCode3, "long_name", QStringLiteral("present-weather code, letters (weather code 3)"));
    text(var_.weatherCode3, "comment",
         QStringLiteral("As the interval file writes it, without its enclosing characters: 'R' is R."));
    define("member", NC_CHAR, {time, memberLength}, &var_.member);
    text(var_.member, "_Encoding", QStringLiteral("utf-8"));
    text(var_.member, "long_name", QStringLiteral("interval file in the archive"));
    text(var_.member, "comment",
         QStringLiteral("The member's name as the archive holds it, byte for byte where it is valid UTF-8. "
                        "Each byte that is not part of valid UTF-8 is written as \\xHH (two upper-case "
                        "hexadecimal digits) and each backslash as \\\\, so that the name's bytes can be "
                        "told back."));
    for (const int var : {var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1, var_.weatherCode2,
                          var_.weatherCode3, var_.member})
        text(var, "coordinates", QLatin1String(StationCoordinates));

    // The station: one time series at one place (CF's featureType
    // timeSeries). What is not known is a fill value, which lat, lon and
    // alt may have as auxiliary coordinates; bounds may not.
    int stationNameVar = 0, latitude = 0, longitude = 0, altitude = 0;
    define("station_name", NC_CHAR, {nameLength}, &stationNameVar);
    text(stationNameVar, "_Encoding", QStringLiteral("utf-8"));
    text(stationNameVar, "long_name", QStringLiteral("station name"));
    text(stationNameVar, "cf_role", QStringLiteral("timeseries_id"));
    const auto coordinate = [&](const char* name, int* var, const char* standardName, const char* longName,
                                const char* units) {
        define(name, NC_DOUBLE, {}, var);
        text(*var, "standard_name", QString::fromLatin1(standardName));
        text(*var, "long_name", QString::fromLatin1(longName));
        text(*var, "units", QString::fromLatin1(units));
        ok = ok && check(nc_put_att_double(id, *var, "_FillValue", NC_DOUBLE, 1, &StationFill), "_FillValue");
    };
    coordinate("lat", &latitude, "latitude", "station latitude", "degrees_north");
    coordinate("lon", &longitude, "longitude", "station longitude", "degrees_east");
    coordinate("alt", &altitude, "height_above_mean_sea_level", "station altitude above mean sea level", "m");
    text(altitude, "positive", QStringLiteral("up"));

    if (!ok)
        return false;
    const size_t countChunks[3] = {CountChunkIntervals, Classes, Classes};
    ok = ok && check(nc_def_var_chunking(id, var_.counts, NC_CHUNKED, countChunks), "chunking");
    ok = ok && check(nc_def_var_deflate(id, var_.counts, 1, 1, DeflateLevel), "deflate");
    for (int var : {var_.time, var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1}) {
        ok = ok && check(nc_def_var_chunking(id, var, NC_CHUNKED, &ValueChunkIntervals), "chunking");
        ok = ok && check(nc_def_var_deflate(id, var, 1, 1, DeflateLevel), "deflate");
    }
    const size_t boundChunks[2] = {ValueChunkIntervals, 2};
    ok = ok && check(nc_def_var_chunking(id, var_.timeBounds, NC_CHUNKED, boundChunks), "chunking");
    ok = ok && check(nc_def_var_deflate(id, var_.timeBounds, 1, 1, DeflateLevel), "deflate");
    const size_t codeChunks[2] = {ValueChunkIntervals, MaxWeatherCodeBytes};
    const size_t memberChunks[2] = {ValueChunkIntervals, MaxMemberNameBytes};
    ok = ok && check(nc_def_var_chunking(id, var_.weatherCode2, NC_CHUNKED, codeChunks), "chunking");
    ok = ok && check(nc_def_var_chunking(id, var_.weatherCode3, NC_CHUNKED, codeChunks), "chunking");
    ok = ok && check(nc_def_var_chunking(id, var_.member, NC_CHUNKED, memberChunks), "chunking");
    for (int var : {var_.weatherCode2, var_.weatherCode3, var_.member})
        ok = ok && check(nc_def_var_deflate(id, var, 0, 1, DeflateLevel), "deflate");
    // Every record of these is written: a fill value first would only be
    // written over.
    for (int var : {var_.time, var_.timeBounds, var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1,
                    var_.weatherCode2, var_.weatherCode3, var_.member})
        ok = ok && check(nc_def_var_fill(id, var, NC_NOFILL, nullptr), "fill");
    // Days are appended in order: a chunk once left is never written
    // again, and a day of up to 288 intervals straddles two chunks at most
    // (a hostile one of more costs time, not memory), so a cache of two is
    // all it takes. The library's default of 16 MB for each
    // variable would grow with the range until full.
    ok = ok && check(nc_set_var_chunk_cache(id, var_.counts, CachedCountChunks * CountChunkIntervals * ClassMatrix::Cells * sizeof(int),
                                            31, 1.0f),
                     "chunk cache");
    for (int var : {var_.time, var_.timeBounds, var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1,
                    var_.weatherCode2, var_.weatherCode3, var_.member})
        ok = ok && check(nc_set_var_chunk_cache(id, var, CachedValueBytes, 31, 1.0f), "chunk cache");
    ok = ok && check(nc_enddef(id), "nc_enddef");
    if (!ok)
        return false;

    int numbers[Classes];
    for (int n = 0; n < Classes; ++n)
        numbers[n] = n + 1;
    ok = ok && check(nc_put_var_int(id, velocityClass, numbers), "velocity_class");
    ok = ok && check(nc_put_var_int(id, diameterClass, numbers), "diameter_class");
    double velocities[Classes], velocityBound[Classes][2], diameters[Classes], diameterBound[Classes][2];
    signed char velocityFlags[Classes], diameterFlags[Classes];
    for (int n = 1; n <= Classes; ++n) {
        velocityBound[n - 1][0] = ClassBoundVelocityTenths(n) / 10.0;
        velocityBound[n - 1][1] = ClassBoundVelocityTenths(n + 1) / 10.0;
        velocities[n - 1] = (velocityBound[n - 1][0] + velocityBound[n - 1][1]) / 2;
        velocityFlags[n - 1] = n <= KnownVelocityClasses ? 1 : 0;
        diameterBound[n - 1][0] = ClassBoundDiameterMicrometres(n) / 1000.0;
        diameterBound[n - 1][1] = ClassBoundDiameterMicrometres(n + 1) / 1000.0;
        diameters[n - 1] = (diameterBound[n - 1][0] + diameterBound[n - 1][1]) / 2;
        diameterFlags[n - 1] = n <= KnownDiameterClasses ? 1 : 0;
    }
    ok = ok && check(nc_put_var_double(id, velocity, velocities), "fall_velocity");
    ok = ok && check(nc_put_var_double(id, velocityBounds, &velocityBound[0][0]), "fall_velocity_bnds");
    ok = ok && check(nc_put_var_schar(id, velocityKnown, velocityFlags), "velocity_class_known");
    ok = ok && check(nc_put_var_double(id, diameter, diameters), "diameter");
    ok = ok && check(nc_put_var_double(id, diameterBounds, &diameterBound[0][0]), "diameter_bnds");
    ok = ok && check(nc_put_var_schar(id, diameterKnown, diameterFlags), "diameter_class_known");

    // An unknown name is all zero bytes, the text's fill.
    const QByteArray nameBytes = stationName.isEmpty() ? QByteArray(1, '\0') : stationName;
    ok = ok && check(nc_put_var_text(id, stationNameVar, nameBytes.constData()), "station_name");
    const auto put = [&](int var, double value, const char* name) {
        const double written = std::isnan(value) ? StationFill : value;
        ok = ok && check(nc_put_var_double(id, var, &written), name);
    };
    put(latitude, station.latitude, "lat");
    put(longitude, station.longitude, "lon");
    put(altitude, station.altitude, "alt");
    return ok;
}

bool NetcdfDays::appendDay(QDate day, const std::vector<DayInterval>& intervals)
{
    std::vector<const DayInterval*> read;
    read.reserve(intervals.size());
    for (const DayInterval& interval : intervals)
        if (interval.reading)
            read.push_back(&interval);
    const std::size_t n = read.size();
    if (n == 0)
        return true;

    std::vector<int> times(n), bounds(2 * n), particles(n);
    std::vector<float> intensity(n), amount(n);
    std::vector<short> code1(n);
    // Zeros after each text fill its width.
    std::vector<char> code2(n * MaxWeatherCodeBytes), code3(n * MaxWeatherCodeBytes), member(n * MaxMemberNameBytes);
    const auto put = [](std::vector<char>& texts, std::size_t i, std::size_t width, const QByteArray& bytes) {
        std::memcpy(texts.data() + i * width, bytes.constData(), std::min<std::size_t>(bytes.size(), width));
    };
    counts_.resize(n * ClassMatrix::Cells);
    for (std::size_t i = 0; i < n; ++i) {
        const DayInterval& interval = *read[i];
        const IntervalRecord& record = interval.reading->record;
        const std::int64_t start = MinutesSinceEpochUtc(day, interval.startMinute);
        times[i] = static_cast<int>(start);
        bounds[2 * i] = static_cast<int>(start);
        bounds[2 * i + 1] = static_cast<int>(start + 5);
        intensity[i] = record.intensity;
        amount[i] = record.amount;
        particles[i] = record.particleCount;
        code1[i] = record.weatherCode1;
        put(code2, i, MaxWeatherCodeBytes, WeatherCodeWithoutEnclosing(record.weatherCode2).toUtf8());
        put(code3, i, MaxWeatherCodeBytes, WeatherCodeWithoutEnclosing(record.weatherCode3).toUtf8());
        put(member, i, MaxMemberNameBytes, NetcdfMemberText(interval.fileName));
        // Cell numbers run (j - 1) * 32 + k: velocity rows, diameter
        // columns, as the variable's dimensions.
        const ClassMatrix& counts = interval.reading->counts;
        int* row = counts_.data() + i * ClassMatrix::Cells;
        for (int cell = 1; cell <= ClassMatrix::Cells; ++cell)
            row[cell - 1] = counts.cell(cell);
    }

    const int id = ncid_;
    const size_t start[3] = {static_cast<size_t>(written_), 0, 0};
    const size_t count[3] = {n, Classes, Classes};
    const size_t boundCount[2] = {n, 2};
    bool ok = check(nc_put_vara_int(id, var_.time, start, count, times.data()), "time");
    ok = ok && check(nc_put_vara_int(id, var_.timeBounds, start, boundCount, bounds.data()), "time_bnds");
    ok = ok && check(nc_put_vara_int(id, var_.counts, start, count, counts_.data()), "number_of_particles");
    ok = ok && check(nc_put_vara_float(id, var_.intensity, start, count, intensity.data()), "intensity");
    ok = ok && check(nc_put_vara_float(id, var_.amount, start, count, amount.data()), "amount");
    ok = ok && check(nc_put_vara_int(id, var_.particleCount, start, count, particles.data()), "particle_count");
    ok = ok && check(nc_put_vara_short(id, var_.weatherCode1, start, count, code1.data()), "weather_code");
    const size_t codeCount[2] = {n, MaxWeatherCodeBytes};
    const size_t memberCount[2] = {n, MaxMemberNameBytes};
    ok = ok && check(nc_put_vara_text(id, var_.weatherCode2, start, codeCount, code2.data()), "weather_code_2");
    ok = ok && check(nc_put_vara_text(id, var_.weatherCode3, start, codeCount, code3.data()), "weather_code_3");
    ok = ok && check(nc_put_vara_text(id, var_.member, start, memberCount, member.data()), "member");
    if (ok)
        written_ += static_cast<qsizetype>(n);
    return ok;
}

QString NetcdfFieldProblem(const DayInterval& interval)
{
    if (!interval.reading)
        return {};
    const auto tooLong = [](const char* what, const QString& text, qsizetype most) {
        return QStringLiteral("%1 („%2“) ist länger als %3 Bytes")
            .arg(QString::fromLatin1(what), PrintableName(text.left(40)))
            .arg(most);
    };
    const IntervalRecord& record = interval.reading->record;
    if (const QString code = WeatherCodeWithoutEnclosing(record.weatherCode2); code.toUtf8().size() > MaxWeatherCodeBytes)
        return tooLong("Wettercode 2", code, MaxWeatherCodeBytes);
    if (const QString code = WeatherCodeWithoutEnclosing(record.weatherCode3); code.toUtf8().size() > MaxWeatherCodeBytes)
        return tooLong("Wettercode 3", code, MaxWeatherCodeBytes);
    if (NetcdfMemberText(interval.fileName).size() > MaxMemberNameBytes)
        return QStringLiteral("der Name ist in der netCDF-Datei länger als %1 Bytes").arg(MaxMemberNameBytes);
    return {};
}

QByteArray NetcdfMemberText(const QByteArray& name)
{
    QByteArray text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const int length = Utf8CharacterLength(name, i);
        if (length == 0) {
            text += "\\x" + QByteArray::number(static_cast<unsigned char>(name[i]), 16).rightJustified(2, '0').toUpper();
            ++i;
        } else if (name[i] == '\\') {
            text += "\\\\";
            ++i;
        } else {
            text += name.mid(i, length);
            i += length;
        }
    }
    return text;
}

bool NetcdfDays::close()
{
    const int id = ncid_;
    ncid_ = -1;
    return check(nc_close(id), "nc_close");
}

} // namespace tropolux
