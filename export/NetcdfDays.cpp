/*
 * Writes days of interval readings into one netCDF-4 file, first through the netCDF library and
 * then past it. create() defines dimensions, variables and attributes, leaves define mode, writes
 * the class axes and the station, and opens the HDF5 datasets of the variables along time.
 * appendDay() turns a day into flat arrays with MakeNetcdfRecords(), and appendRecords() hands
 * each array to the ChunkColumn of its variable; close() writes the last chunks and closes the
 * file. The first failure is kept in error_, and the defining and writing steps test failed()
 * before they work. Names, data pointers and chunk shapes of the columns stand in parallel tables
 * that must keep one order.
 */
#include "export/NetcdfDays.h"

#include "data/ClassSpans.h"
#include "data/DropSizes.h"
#include "export/DayTableCsv.h"
#include "data/IntervalRecord.h"
#include "data/Printable.h"

#include <QFile>

#include "export/ChunkColumn.h"

#include <H5Dpublic.h>
#include <H5Fpublic.h>
#include <H5Ppublic.h>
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

// Each meaning must be a single word without blanks: defineReadings() joins them with blanks into
// flag_meanings, where a blank would split one meaning into two and shift all that follow against
// flag_values.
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
    // Asked only for classes past the sensor's table. From 6 mm on, classes 22 to 25 add 4 · 1 mm,
    // 26 to 30 add 5 · 2 mm and 31 and 32 add 2 · 4 mm, which ends the axis at 28 mm.
    return k <= 25 ? 1000 : k <= 30 ? 2000 : 4000;
}

// The same continuation for the fall velocity, in tenths of a metre per second: from 11.2 m/s,
// classes 28 to 30 add 3 · 1.6 and classes 31 and 32 add 2 · 3.2, which ends the axis at 22.4 m/s.
std::int32_t ContinuedVelocityStepTenths(int j)
{
    return j <= 30 ? 16 : 32;
}

// Chunks of a day of 288 intervals: a whole day of counts is 1.2 MB before
// compression and mostly zeros; single values come in chunks of two weeks.
// Deflate after the byte shuffle takes the counts' zeros at little cost.
// libdeflate's level 2 is its fastest here (its level 1 searches
// differently and took twice as long) and packs the counts a quarter
// tighter than zlib's level 1; higher levels save a few per cent more for
// more time.
constexpr std::size_t CountChunkIntervals = 288;
// The chunk sizes are used twice, in chooseStorage() for the file's layout and in openColumns()
// for the chunks that are written. 4096 intervals are a little over 14 days of 288.
constexpr std::size_t ValueChunkIntervals = 4096;
constexpr int DeflateLevel = 2;

// The variables along time as HDF5 names them, in the order of
// NetcdfDays::Variables.
constexpr const char* ColumnNames[] = {"time",   "time_bnds",      "number_of_particles", "intensity",
                                       "amount", "particle_count", "weather_code",        "weather_code_2",
                                       "weather_code_3", "member"};
// Those of the drops' quantities, after them where the file holds them.
constexpr const char* DropSizeColumnNames[] = {
    "number_concentration",        "total_number_concentration",       "rain_rate_from_spectrum",
    "liquid_water_content",        "reflectivity",                     "mass_weighted_mean_diameter",
    "mass_spectrum_standard_deviation", "normalized_intercept"};
// Declared as _FillValue in defineDropSizes() and written by AddDropSizes(). Both must use this
// constant, or readers would take missing values for measured ones.
constexpr float DropSizeFill = NC_FILL_FLOAT;

// Columns are numbered through both tables: with ten names in the first, column 10 is
// number_concentration, the first of the drops' quantities.
const char* ColumnName(std::size_t c)
{
    return c < std::size(ColumnNames) ? ColumnNames[c] : DropSizeColumnNames[c - std::size(ColumnNames)];
}

// The length of the well-formed UTF-8 character at `at` (Unicode's table
// of well-formed byte sequences: no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0 when none starts there.
int Utf8CharacterLength(const QByteArray& bytes, qsizetype at)
{
    // The cast matters where char is signed: byte 0xC3 would otherwise compare as a negative
    // number and pass for ASCII in the test below 0x80.
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xbf;
    // The leads 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
    // characters. Bytes 0x80 to 0xBF are continuations and start nothing; they fall through to the
    // last branch.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one above
        // 0x9F would be a surrogate: ED A0 80 would give U+D800.
        low = lead == 0xe0 ? 0xa0 : low;
        high = lead == 0xed ? 0x9f : high;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would be overlong, and after 0xF4 one above 0x8F
        // would pass U+10FFFF.
        low = lead == 0xf0 ? 0x90 : low;
        high = lead == 0xf4 ? 0x8f : high;
    } else {
        return 0;
    }
    // The length is tested first, so that a character cut off at the end of the bytes is refused
    // before its second byte is read. The pair E2 82 at the end gives 0, since three bytes are
    // needed.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    // Only the second byte has a range that depends on the lead; the third and fourth need just
    // the continuation pattern 10xxxxxx.
    for (int k = 2; k < length; ++k)
        if ((byte(at + k) & 0xc0) != 0x80)
            return 0;
    return length;
}

// Counts whole days from the epoch in minutes, adds the start within the MEZ day and takes off the
// MEZ offset. Midnight MEZ of 2 January 1970 gives 1440 + 0 − 60 = 1380, which is 23:00 UTC of the
// day before: the first hour of each day's file times lies on the previous UTC date.
std::int64_t MinutesSinceEpochUtc(QDate day, int startMinute)
{
    static const qint64 Epoch = QDate(1970, 1, 1).toJulianDay();
    return (day.toJulianDay() - Epoch) * 1440 + startMinute - MezMinutesAheadOfUtc;
}

} // namespace

// Bound k is the lower edge of class k and the upper edge of class k − 1, which is why 33 is
// accepted for 32 classes. Within the sensor's table the bound is looked up; beyond it the
// continued widths are added to the table's last bound. For k = 27 that is 6000 + 4 · 1000 + 2000
// = 12000 µm.
std::int32_t ClassBoundDiameterMicrometres(int k)
{
    if (k < 1 || k > Classes + 1)
        throw std::out_of_range("Durchmesserklasse außerhalb von 1 bis 33");
    if (k <= KnownDiameterClasses + 1)
        return DiameterBoundMicrometres(k);
    std::int32_t bound = DiameterBoundMicrometres(KnownDiameterClasses + 1);
    // Starts with the first class past the table and stops before k, since the width of class k
    // itself belongs to bound k + 1.
    for (int column = KnownDiameterClasses + 1; column < k; ++column)
        bound += ContinuedDiameterStepMicrometres(column);
    return bound;
}

// Works as ClassBoundDiameterMicrometres() does, with the same numbering of edges. For j = 31 it
// adds classes 28, 29 and 30 to the table's end: 112 + 3 · 16 = 160 tenths, or 16.0 m/s.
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

// The span looks at a constant table with static storage, so callers may keep it as long as the
// program runs.
std::span<const WeatherCodeFlag> WeatherCodeFlags()
{
    return WeatherCodes;
}

NetcdfDays::NetcdfDays() = default;

// For an object that is dropped without close(). The columns go first because their datasets
// belong to the open file. Nothing calls finish() here and the result of nc_close() is dropped, so
// only close() can tell whether the file is complete. After close() ncid_ is −1 and nothing is
// left to do.
NetcdfDays::~NetcdfDays()
{
    columns_.clear();
    if (ncid_ >= 0)
        nc_close(ncid_);
}

// Turns a library status into true or false and, on failure, into the message for the user. `what`
// names the call, variable or attribute, so the message tells where it went wrong.
bool NetcdfDays::check(int status, const char* what)
{
    if (status == NC_NOERR)
        return true;
    // Only the first failure is kept: those after it are often its consequences and would hide the
    // cause.
    if (error_.isEmpty())
        error_ = QStringLiteral("Die netCDF-Datei „%1“ ließ sich nicht schreiben (%2): %3.")
                     .arg(PrintableName(shownAs_), QString::fromLatin1(what), QString::fromLocal8Bit(nc_strerror(status)));
    return false;
}

// The length is given in bytes of UTF-8, not in characters, and no closing zero is written: "ü" is
// an attribute of length 2. The status goes into error_ only, so a run of these calls goes on
// after a failure and the next step that tests failed() stops.
void NetcdfDays::putText(int var, const char* name, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    check(nc_put_att_text(ncid_, var, name, static_cast<size_t>(bytes.size()), bytes.constData()), name);
}

void NetcdfDays::putNumber(int var, const char* name, double value)
{
    check(nc_put_att_double(ncid_, var, name, NC_DOUBLE, 1, &value), name);
}

// The dimensions are listed from the slowest to the fastest varying, as the data are laid out in
// memory. An empty list defines a scalar, as for lat, lon, alt and sampling_area.
void NetcdfDays::defineVariable(const char* name, int type, std::initializer_list<int> dims, int* var)
{
    const std::vector<int> ids(dims);
    check(nc_def_var(ncid_, name, type, static_cast<int>(ids.size()), ids.data(), var), name);
}

// The order is fixed by the library: dimensions before the variables that use them, storage
// settings before nc_enddef(), data after it. openColumns() comes last because it looks for
// datasets that exist in the HDF5 file only once define mode has ended. The helpers do nothing
// after a failure, so the result is taken once at the end.
bool NetcdfDays::create(const QString& path, const NetcdfHeader& header, const QString& shownAs)
{
    // A file that failed to be written (a full disk) cannot be closed: the
    // netCDF library gives up on it, HDF5 keeps it, and at the program's
    // end HDF5's own clean-up closes it again and crashes (Debian 12's
    // netCDF 4.9.0 and HDF5 1.10.8). Every file that is written is closed
    // on the way; the clean-up at the end is left out. It takes effect only
    // before HDF5 starts, which the first nc_create() does.
    static const bool noCleanUpAtExit = H5dont_atexit() >= 0;
    // The value has no use of its own; the static is there so that its initialiser makes the call
    // once per process, ahead of the first nc_create().
    Q_UNUSED(noCleanUpAtExit);
    shownAs_ = shownAs;
    // NC_CLOBBER replaces a file that already exists at the path. NC_NETCDF4 makes it an HDF5
    // file, on which chunking, deflate and openColumns() depend.
    if (!check(nc_create(QFile::encodeName(path).constData(), NC_NETCDF4 | NC_CLOBBER, &ncid_), "nc_create"))
        return false;
    // Trimmed and encoded once: the same bytes set the length of name_strlen and are later written
    // as station_name, so the two cannot differ.
    const QByteArray stationName = header.station.name.trimmed().toUtf8();
    const Dimensions dims = defineDimensions(stationName);
    describeFile(header, stationName);
    defineTime(dims);
    const ClassAxes axes = defineClassAxes(dims);
    defineCounts(dims);
    defineReadings(dims);
    defineTexts(dims);
    // Both members must be set before chooseStorage() and openColumns(), which take from
    // dropSizes_ whether the drops' variables exist. area_ is kept for appendDay(), which works
    // out each day's quantities with it.
    dropSizes_ = header.dropSizes;
    area_ = header.station.samplingArea;
    if (dropSizes_)
        defineDropSizes(dims, header.station.samplingArea);
    const StationVariables station = defineStation(dims);
    chooseStorage();
    if (!failed())
        check(nc_enddef(ncid_), "nc_enddef");
    writeClassAxes(axes);
    writeStation(station, stationName, header.station);
    if (dropSizes_ && !failed()) {
        // For a light sheet the nominal L · W; the attributes say how each
        // class's area follows from it.
        const double squareMetres = header.station.samplingArea.nominalSquareMetres();
        check(nc_put_var_double(ncid_, var_.samplingArea, &squareMetres), "sampling_area");
    }
    openColumns(path);
    return !failed();
}

// After an earlier failure all ids are zero. They are never used then, since the steps that take
// them return at once as well.
NetcdfDays::Dimensions NetcdfDays::defineDimensions(const QByteArray& stationName)
{
    Dimensions dims{};
    if (failed())
        return dims;
    const int id = ncid_;
    // The only dimension that grows. The variables along it are extended by the chunks that the
    // columns write.
    check(nc_def_dim(id, "time", NC_UNLIMITED, &dims.time), "time");
    check(nc_def_dim(id, "velocity_class", Classes, &dims.velocity), "velocity_class");
    check(nc_def_dim(id, "diameter_class", Classes, &dims.diameter), "diameter_class");
    check(nc_def_dim(id, "nv", 2, &dims.nv), "nv");
    check(nc_def_dim(id, "code_length", MaxWeatherCodeBytes, &dims.codeLength), "code_length");
    check(nc_def_dim(id, "member_length", MaxMemberNameBytes, &dims.memberLength), "member_length");
    // A length of 0 would mean NC_UNLIMITED to the library and make a second growing dimension, so
    // an empty name still gets one byte. "Köln" gets 5, as its ö takes two.
    check(nc_def_dim(id, "name_strlen", std::max<size_t>(1, stationName.size()), &dims.nameLength), "name_strlen");
    return dims;
}

// Writes the attributes that hold for the whole file. An institution that is blank is left out
// instead of written empty, and each coordinate that is NaN leaves out its geospatial attributes
// without affecting the others.
void NetcdfDays::describeFile(const NetcdfHeader& header, const QByteArray& stationName)
{
    if (failed())
        return;
    const StationInfo& station = header.station;
    putText(NC_GLOBAL, "Conventions", QStringLiteral("CF-1.10"));
    putText(NC_GLOBAL, "featureType", QStringLiteral("timeSeries"));
    putText(NC_GLOBAL, "title",
         stationName.isEmpty()
             ? QStringLiteral("Tropolux Wettersensor: Niederschlag in Fünf-Minuten-Intervallen")
             : QStringLiteral("Tropolux Wettersensor, Station %1: Niederschlag in Fünf-Minuten-Intervallen")
                   .arg(station.name.trimmed()));
    if (!station.institution.trimmed().isEmpty())
        putText(NC_GLOBAL, "institution", station.institution.trimmed());
    putText(NC_GLOBAL, "source", header.source);
    putText(NC_GLOBAL, "history", header.history);
    putText(NC_GLOBAL, "first_day", header.firstDay.toString(Qt::ISODate));
    putText(NC_GLOBAL, "last_day", header.lastDay.toString(Qt::ISODate));
    putText(NC_GLOBAL, "comment",
         QStringLiteral("One record per five-minute interval file of the archive named in source; the variable "
                        "member names the file. The files give their times in MEZ (UTC+1 all year, no summer "
                        "time); times here are UTC = MEZ - 1 h."));
    // Where the station is known, catalogues find it by these without
    // reading the data.
    if (!std::isnan(station.latitude)) {
        // The file covers a single point, so the smallest and the largest value are the same.
        putNumber(NC_GLOBAL, "geospatial_lat_min", station.latitude);
        putNumber(NC_GLOBAL, "geospatial_lat_max", station.latitude);
    }
    if (!std::isnan(station.longitude)) {
        putNumber(NC_GLOBAL, "geospatial_lon_min", station.longitude);
        putNumber(NC_GLOBAL, "geospatial_lon_max", station.longitude);
    }
    if (!std::isnan(station.altitude)) {
        putNumber(NC_GLOBAL, "geospatial_vertical_min", station.altitude);
        putNumber(NC_GLOBAL, "geospatial_vertical_max", station.altitude);
        putText(NC_GLOBAL, "geospatial_vertical_units", QStringLiteral("m"));
        putText(NC_GLOBAL, "geospatial_vertical_positive", QStringLiteral("up"));
    }
}

// Times are whole minutes in a 32-bit integer, which MakeNetcdfRecords() fills by narrowing. The
// unit text, the epoch in MinutesSinceEpochUtc() and the shift from MEZ must stay in step, or
// every time in the file would be read wrongly.
void NetcdfDays::defineTime(const Dimensions& dims)
{
    if (failed())
        return;
    const int time = dims.time, nv = dims.nv;
    defineVariable("time", NC_INT, {time}, &var_.time);
    putText(var_.time, "standard_name", QStringLiteral("time"));
    putText(var_.time, "long_name", QStringLiteral("start of the interval"));
    putText(var_.time, "units", QStringLiteral("minutes since 1970-01-01 00:00:00"));
    putText(var_.time, "calendar", QStringLiteral("standard"));
    putText(var_.time, "axis", QStringLiteral("T"));
    putText(var_.time, "bounds", QStringLiteral("time_bnds"));
    putText(var_.time, "comment",
         QStringLiteral("UTC. The interval file's name gives the start in MEZ, which is UTC+1 all year "
                        "(no summer time): UTC = MEZ - 60 minutes."));
    // Needs no units or calendar of its own: by the CF conventions a bounds variable takes them
    // from the variable that names it in its bounds attribute.
    defineVariable("time_bnds", NC_INT, {time, nv}, &var_.timeBounds);
}

// Each axis has a class number, which is the coordinate variable because it bears the dimension's
// name, and beside it the physical centre, its bounds and a known flag. The ids are returned
// instead of kept in var_, since only writeClassAxes() needs them and the axes are written once.
NetcdfDays::ClassAxes NetcdfDays::defineClassAxes(const Dimensions& dims)
{
    if (failed())
        return {};
    const int nv = dims.nv, velocityDim = dims.velocity, diameterDim = dims.diameter;
    int velocityClass = 0, diameterClass = 0, velocity = 0, velocityBounds = 0, diameter = 0, diameterBounds = 0;
    int velocityKnown = 0, diameterKnown = 0;
    defineVariable("velocity_class", NC_INT, {velocityDim}, &velocityClass);
    putText(velocityClass, "long_name", QStringLiteral("fall-velocity class number, 1 = slowest"));
    putText(velocityClass, "units", QStringLiteral("1"));
    defineVariable("diameter_class", NC_INT, {diameterDim}, &diameterClass);
    putText(diameterClass, "long_name", QStringLiteral("diameter class number, 1 = smallest"));
    putText(diameterClass, "units", QStringLiteral("1"));
    // Bounds carry no fill value: every class has its span, the classes
    // beyond the sensor's table one that continues it.
    defineVariable("fall_velocity", NC_DOUBLE, {velocityDim}, &velocity);
    putText(velocity, "long_name", QStringLiteral("particle fall velocity at the class centre"));
    putText(velocity, "units", QStringLiteral("m s-1"));
    putText(velocity, "bounds", QStringLiteral("fall_velocity_bnds"));
    putText(velocity, "comment",
         QStringLiteral("Classes 1-27 are the sensor's (0 to 11.2 m s-1). Classes 28-32 have no known span; "
                        "their bounds continue the table, whose class width doubles after each group of five: "
                        "28-30 are 1.6 m s-1 wide, 31-32 3.2 m s-1 (to 22.4 m s-1). velocity_class_known "
                        "tells them apart."));
    defineVariable("fall_velocity_bnds", NC_DOUBLE, {velocityDim, nv}, &velocityBounds);
    defineVariable("velocity_class_known", NC_BYTE, {velocityDim}, &velocityKnown);
    defineVariable("diameter", NC_DOUBLE, {diameterDim}, &diameter);
    putText(diameter, "long_name", QStringLiteral("particle diameter at the class centre"));
    putText(diameter, "units", QStringLiteral("mm"));
    putText(diameter, "bounds", QStringLiteral("diameter_bnds"));
    putText(diameter, "comment",
         QStringLiteral("Classes 1-21 are the sensor's (0 to 6 mm). Classes 22-32 have no known span; their "
                        "bounds continue the table, whose class width doubles after each group of five: 22-25 "
                        "are 1 mm wide, 26-30 2 mm, 31-32 4 mm (to 28 mm). diameter_class_known tells them "
                        "apart."));
    defineVariable("diameter_bnds", NC_DOUBLE, {diameterDim, nv}, &diameterBounds);
    defineVariable("diameter_class_known", NC_BYTE, {diameterDim}, &diameterKnown);
    // The order must match flag_meanings below: 0 stands for span_continued and 1 for span_known.
    // writeClassAxes() writes the same two values.
    const signed char knownFlags[2] = {0, 1};
    for (const int var : {velocityKnown, diameterKnown}) {
        putText(var, "long_name",
             var == velocityKnown ? QStringLiteral("whether the fall-velocity class has the sensor's span")
                                  : QStringLiteral("whether the diameter class has the sensor's span"));
        check(nc_put_att_schar(ncid_, var, "flag_values", NC_BYTE, 2, knownFlags), "flag_values");
        putText(var, "flag_meanings", QStringLiteral("span_continued span_known"));
    }
    // writeClassAxes() takes these apart by position, and all of them are int: two that changed
    // places would compile and put values into the wrong variable.
    return {velocityClass, diameterClass, velocity, velocityBounds, diameter, diameterBounds, velocityKnown,
            diameterKnown};
}

void NetcdfDays::defineCounts(const Dimensions& dims)
{
    if (failed())
        return;
    const int time = dims.time, velocityDim = dims.velocity, diameterDim = dims.diameter;
    // Time, then velocity, then diameter: MakeNetcdfRecords() lays the cells of an interval out in
    // this order. With 32 classes on both axes, a swap would go unnoticed by the library.
    defineVariable("number_of_particles", NC_INT, {time, velocityDim, diameterDim}, &var_.counts);
    putText(var_.counts, "long_name", QStringLiteral("number of particles by fall-velocity and diameter class"));
    putText(var_.counts, "units", QStringLiteral("1"));
    // fall_velocity and diameter have to be named here because their names differ from those of
    // the dimensions, so readers would not link them to the counts by themselves.
    putText(var_.counts, "coordinates", QStringLiteral("fall_velocity diameter ") + QLatin1String(StationCoordinates));
    putText(var_.counts, "cell_methods", QStringLiteral("time: sum"));
    putText(var_.counts, "comment",
         QStringLiteral("The interval file's -1 (class not counted) is the fill value. The file lists the "
                        "counts from the fastest class down; here velocity_class 1 is the slowest. Counts in "
                        "classes whose span is continued (velocity_class_known, diameter_class_known = 0) "
                        "are the sensor's, at a place on the axis that it does not state."));
    // The library demands that the fill value has the variable's own type, NC_INT here. With it,
    // cells of −1 read as missing and stay distinct from a counted 0.
    check(nc_put_att_int(ncid_, var_.counts, "_FillValue", NC_INT, 1, &CountFill), "_FillValue");
}

void NetcdfDays::defineReadings(const Dimensions& dims)
{
    if (failed())
        return;
    const int time = dims.time;
    defineVariable("intensity", NC_FLOAT, {time}, &var_.intensity);
    putText(var_.intensity, "standard_name", QStringLiteral("lwe_precipitation_rate"));
    putText(var_.intensity, "long_name", QStringLiteral("precipitation intensity"));
    putText(var_.intensity, "units", QStringLiteral("mm h-1"));
    putText(var_.intensity, "cell_methods", QStringLiteral("time: mean"));
    defineVariable("amount", NC_FLOAT, {time}, &var_.amount);
    putText(var_.amount, "standard_name", QStringLiteral("lwe_thickness_of_precipitation_amount"));
    putText(var_.amount, "long_name", QStringLiteral("precipitation amount in the interval"));
    putText(var_.amount, "units", QStringLiteral("mm"));
    putText(var_.amount, "cell_methods", QStringLiteral("time: sum"));
    defineVariable("particle_count", NC_INT, {time}, &var_.particleCount);
    putText(var_.particleCount, "long_name", QStringLiteral("number of particles in the interval"));
    putText(var_.particleCount, "units", QStringLiteral("1"));
    defineVariable("weather_code", NC_SHORT, {time}, &var_.weatherCode1);
    putText(var_.weatherCode1, "long_name", QStringLiteral("present-weather code, numeric (weather code 1)"));
    // A category, not a quantity: flags and no units.
    {
        // Codes and meanings are gathered in one pass over the same table, so that the n-th value
        // belongs to the n-th word. The codes are short because flag_values must have the type of
        // the variable.
        std::vector<short> codes;
        QStringList meanings;
        for (const WeatherCodeFlag& flag : WeatherCodeFlags()) {
            codes.push_back(flag.code);
            meanings << QString::fromLatin1(flag.meaning);
        }
        check(nc_put_att_short(ncid_, var_.weatherCode1, "flag_values", NC_SHORT, codes.size(), codes.data()),
                         "flag_values");
        putText(var_.weatherCode1, "flag_meanings", meanings.join(QLatin1Char(' ')));
        putText(var_.weatherCode1, "comment",
             QStringLiteral("As the interval file gives it. The flags are the codes that Tropolux describes; "
                            "58 is moderate below 0.5 mm h-1 of intensity and heavy above. A code not among "
                            "them is written as it is."));
    }
}

// Each text has a fixed width and is filled up with zero bytes. Longer texts would be cut when the
// records are made, which is why NetcdfFieldProblem() measures them against the same widths.
void NetcdfDays::defineTexts(const Dimensions& dims)
{
    if (failed())
        return;
    const int time = dims.time, codeLength = dims.codeLength, memberLength = dims.memberLength;
    // Texts as character arrays, which every netCDF reader knows; strings
    // of variable length go through HDF5's global heap, which took a third
    // of the export's time and grew its cache with the range.
    defineVariable("weather_code_2", NC_CHAR, {time, codeLength}, &var_.weatherCode2);
    putText(var_.weatherCode2, "_Encoding", QStringLiteral("utf-8"));
    putText(var_.weatherCode2, "long_name", QStringLiteral("present-weather code, letters (weather code 2)"));
    putText(var_.weatherCode2, "comment",
         QStringLiteral("As the interval file writes it, without its enclosing characters: 'RA' is RA."));
    defineVariable("weather_code_3", NC_CHAR, {time, codeLength}, &var_.weatherCode3);
    putText(var_.weatherCode3, "_Encoding", QStringLiteral("utf-8"));
    putText(var_.weatherCode3, "long_name", QStringLiteral("present-weather code, letters (weather code 3)"));
    putText(var_.weatherCode3, "comment",
         QStringLiteral("As the interval file writes it, without its enclosing characters: 'R' is R."));
    defineVariable("member", NC_CHAR, {time, memberLength}, &var_.member);
    putText(var_.member, "_Encoding", QStringLiteral("utf-8"));
    putText(var_.member, "long_name", QStringLiteral("interval file in the archive"));
    putText(var_.member, "comment",
         QStringLiteral("The member's name as the archive holds it, byte for byte where it is valid UTF-8. "
                        "Each byte that is not part of valid UTF-8 is written as \\xHH (two upper-case "
                        "hexadecimal digits) and each backslash as \\\\, so that the name's bytes can be "
                        "told back."));
    // The counts name their coordinates in defineCounts(), as they have two more, and the drops'
    // quantities do so in defineDropSizes(). time and time_bnds name none.
    for (const int var : {var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1, var_.weatherCode2,
                          var_.weatherCode3, var_.member})
        putText(var, "coordinates", QLatin1String(StationCoordinates));
}

// Called only when the header asks for the drops' quantities. The names given here must be those
// in DropSizeColumnNames, because openColumns() finds the datasets by name.
void NetcdfDays::defineDropSizes(const Dimensions& dims, const SamplingArea& area)
{
    if (failed())
        return;
    const int time = dims.time, diameterDim = dims.diameter;
    defineVariable("sampling_area", NC_DOUBLE, {}, &var_.samplingArea);
    putText(var_.samplingArea, "long_name", QStringLiteral("sampling area of the sensor"));
    putText(var_.samplingArea, "units", QStringLiteral("m2"));
    putText(var_.samplingArea, "comment",
            QStringLiteral("The area the drops' quantities were worked out with: ") + area.description()
                + (area.kind == SamplingArea::Kind::Beam
                       ? QStringLiteral(". The value is L W; diameter class i counts over L (W - D_i/2).")
                       : QStringLiteral(".")));
    // Length and width exist as attributes only for a light sheet, where the area of a class
    // depends on the drop's diameter and cannot be worked out from the one value of sampling_area.
    if (area.kind == SamplingArea::Kind::Beam) {
        putNumber(var_.samplingArea, "beam_length_mm", area.beamLengthMm);
        putNumber(var_.samplingArea, "beam_width_mm", area.beamWidthMm);
    }
    // Defines one quantity with its attributes, so that all of them get the same fill value and
    // coordinates. A null standardName leaves the attribute out; an empty one would be a wrong
    // statement to readers that look it up.
    const auto quantity = [&](const char* name, std::initializer_list<int> shape, int* var, const char* standardName,
                              const char* longName, const char* units, const char* comment) {
        defineVariable(name, NC_FLOAT, shape, var);
        if (standardName)
            putText(*var, "standard_name", QString::fromLatin1(standardName));
        putText(*var, "long_name", QString::fromUtf8(longName));
        putText(*var, "units", QString::fromLatin1(units));
        putText(*var, "comment", QString::fromUtf8(comment));
        check(nc_put_att_float(ncid_, *var, "_FillValue", NC_FLOAT, 1, &DropSizeFill), "_FillValue");
        // A shape of two dimensions means one value per diameter class, so the class centres join
        // the coordinates. Those with one value per interval have only the station's.
        putText(*var, "coordinates",
                (shape.size() == 2 ? QStringLiteral("diameter ") : QString()) + QLatin1String(StationCoordinates));
    };
    const char* const fromCounts = "From the counts of diameter classes 1-21 and velocity classes 1-27 (cells "
                                   "holding -1 left out) over the interval's 300 s and sampling_area. The fill "
                                   "value marks an interval without drops there.";
    quantity("number_concentration", {time, diameterDim}, &var_.concentration, nullptr,
             "drop size distribution N(D) = sum_j n_ij / (A dt v_j dD_i)", "m-3 mm-1",
             "From the counts over the interval's 300 s and sampling_area; velocity classes 1-27. Diameter "
             "classes 22-32 are always the fill value, as is every class of an interval without drops.");
    quantity("total_number_concentration", {time}, &var_.totalConcentration, nullptr,
             "total number concentration of drops, Nt = sum_i N(D_i) dD_i", "m-3", fromCounts);
    quantity("rain_rate_from_spectrum", {time}, &var_.rainRate, "rainfall_rate",
             "rain rate from the drops, R = 6 pi 1e-4 sum_ij n_ij D_i^3 / (A dt)", "mm h-1", fromCounts);
    quantity("liquid_water_content", {time}, &var_.liquidWater, nullptr,
             "liquid water content, LWC = (pi/6) 1e-3 sum_i N(D_i) D_i^3 dD_i", "g m-3", fromCounts);
    quantity("reflectivity", {time}, &var_.reflectivity, "equivalent_reflectivity_factor",
             "radar reflectivity factor, 10 log10 Z with Z = sum_i N(D_i) D_i^6 dD_i in mm6 m-3", "dBZ",
             fromCounts);
    quantity("mass_weighted_mean_diameter", {time}, &var_.meanDiameter, nullptr,
             "mass-weighted mean diameter, Dm = sum N D^4 dD / sum N D^3 dD", "mm", fromCounts);
    quantity("mass_spectrum_standard_deviation", {time}, &var_.spectrumDeviation, nullptr,
             "standard deviation of the mass spectrum about Dm, sigma_m", "mm", fromCounts);
    quantity("normalized_intercept", {time}, &var_.intercept, nullptr,
             "normalized intercept parameter, Nw = (4^4 / pi) 1e3 LWC / Dm^4 (water density 1 g cm-3)",
             "mm-1 m-3", fromCounts);
    for (const int var : {var_.totalConcentration, var_.rainRate, var_.liquidWater, var_.reflectivity,
                          var_.meanDiameter, var_.spectrumDeviation, var_.intercept})
        putText(var, "cell_methods", QStringLiteral("time: mean"));
}

// Scalars and one text, written once by writeStation(), so their ids are returned and not kept in
// var_.
NetcdfDays::StationVariables NetcdfDays::defineStation(const Dimensions& dims)
{
    if (failed())
        return {};
    const int nameLength = dims.nameLength;
    // The station: one time series at one place (CF's featureType
    // timeSeries). What is not known is a fill value, which lat, lon and
    // alt may have as auxiliary coordinates; bounds may not.
    int stationNameVar = 0, latitude = 0, longitude = 0, altitude = 0;
    defineVariable("station_name", NC_CHAR, {nameLength}, &stationNameVar);
    putText(stationNameVar, "_Encoding", QStringLiteral("utf-8"));
    putText(stationNameVar, "long_name", QStringLiteral("station name"));
    putText(stationNameVar, "cf_role", QStringLiteral("timeseries_id"));
    const auto coordinate = [&](const char* name, int* var, const char* standardName, const char* longName,
                                const char* units) {
        defineVariable(name, NC_DOUBLE, {}, var);
        putText(*var, "standard_name", QString::fromLatin1(standardName));
        putText(*var, "long_name", QString::fromLatin1(longName));
        putText(*var, "units", QString::fromLatin1(units));
        // Gives writeStation() a value to write for a coordinate that is not known. It is the same
        // constant in both places.
        check(nc_put_att_double(ncid_, *var, "_FillValue", NC_DOUBLE, 1, &StationFill), "_FillValue");
    };
    coordinate("lat", &latitude, "latitude", "station latitude", "degrees_north");
    coordinate("lon", &longitude, "longitude", "station longitude", "degrees_east");
    coordinate("alt", &altitude, "height_above_mean_sea_level", "station altitude above mean sea level", "m");
    putText(altitude, "positive", QStringLiteral("up"));
    return {stationNameVar, latitude, longitude, altitude};
}

// Has to run before nc_enddef(), after which chunking and filters can no longer be chosen. Chunk
// lengths and element sizes here must agree with `shapes` in openColumns(): the columns write
// finished chunks directly, and readers unpack them by what is declared here.
void NetcdfDays::chooseStorage()
{
    if (failed())
        return;
    const size_t countChunks[3] = {CountChunkIntervals, Classes, Classes};
    check(nc_def_var_chunking(ncid_, var_.counts, NC_CHUNKED, countChunks), "chunking");
    // The arguments before the level switch on the shuffle and deflate. Counts are four-byte
    // numbers, and the shuffle brings their mostly zero upper bytes together into long runs.
    check(nc_def_var_deflate(ncid_, var_.counts, 1, 1, DeflateLevel), "deflate");
    for (int var : {var_.time, var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1}) {
        check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, &ValueChunkIntervals), "chunking");
        check(nc_def_var_deflate(ncid_, var, 1, 1, DeflateLevel), "deflate");
    }
    const size_t boundChunks[2] = {ValueChunkIntervals, 2};
    check(nc_def_var_chunking(ncid_, var_.timeBounds, NC_CHUNKED, boundChunks), "chunking");
    check(nc_def_var_deflate(ncid_, var_.timeBounds, 1, 1, DeflateLevel), "deflate");
    const size_t codeChunks[2] = {ValueChunkIntervals, MaxWeatherCodeBytes};
    const size_t memberChunks[2] = {ValueChunkIntervals, MaxMemberNameBytes};
    check(nc_def_var_chunking(ncid_, var_.weatherCode2, NC_CHUNKED, codeChunks), "chunking");
    check(nc_def_var_chunking(ncid_, var_.weatherCode3, NC_CHUNKED, codeChunks), "chunking");
    check(nc_def_var_chunking(ncid_, var_.member, NC_CHUNKED, memberChunks), "chunking");
    // Without the shuffle: it groups the bytes of multi-byte elements, and for single characters
    // it would change nothing.
    for (int var : {var_.weatherCode2, var_.weatherCode3, var_.member})
        check(nc_def_var_deflate(ncid_, var, 0, 1, DeflateLevel), "deflate");
    // Every record of these is written: a fill value first would only be
    // written over.
    for (int var : {var_.time, var_.timeBounds, var_.intensity, var_.amount, var_.particleCount, var_.weatherCode1,
                    var_.weatherCode2, var_.weatherCode3, var_.member})
        check(nc_def_var_fill(ncid_, var, NC_NOFILL, nullptr), "fill");
    // Their chunks go to the file whole and deflated (ChunkColumn), past
    // HDF5's chunk cache: the library's default of 16 MB for each variable
    // would only hold memory.
    for (int var : {var_.time, var_.timeBounds, var_.counts, var_.intensity, var_.amount, var_.particleCount,
                    var_.weatherCode1, var_.weatherCode2, var_.weatherCode3, var_.member})
        check(nc_set_var_chunk_cache(ncid_, var, 0, 0, 1.0f), "chunk cache");
    if (!dropSizes_)
        return;
    // One chunk holds 4096 intervals of 32 classes, that is 4096 · 32 · 4 = 524,288 bytes before
    // compression.
    const size_t concentrationChunks[2] = {ValueChunkIntervals, Classes};
    check(nc_def_var_chunking(ncid_, var_.concentration, NC_CHUNKED, concentrationChunks), "chunking");
    for (int var : {var_.totalConcentration, var_.rainRate, var_.liquidWater, var_.reflectivity, var_.meanDiameter,
                    var_.spectrumDeviation, var_.intercept})
        check(nc_def_var_chunking(ncid_, var, NC_CHUNKED, &ValueChunkIntervals), "chunking");
    for (int var : {var_.concentration, var_.totalConcentration, var_.rainRate, var_.liquidWater, var_.reflectivity,
                    var_.meanDiameter, var_.spectrumDeviation, var_.intercept}) {
        check(nc_def_var_deflate(ncid_, var, 1, 1, DeflateLevel), "deflate");
        check(nc_set_var_chunk_cache(ncid_, var, 0, 0, 1.0f), "chunk cache");
    }
}

// Fills all class variables from the two bound functions. These go through the netCDF library,
// unlike the variables along time, as they are short and written once.
void NetcdfDays::writeClassAxes(const ClassAxes& axes)
{
    if (failed())
        return;
    const auto& [velocityClass, diameterClass, velocity, velocityBounds, diameter, diameterBounds, velocityKnown,
                 diameterKnown] = axes;
    int numbers[Classes];
    for (int n = 0; n < Classes; ++n)
        numbers[n] = n + 1;
    check(nc_put_var_int(ncid_, velocityClass, numbers), "velocity_class");
    check(nc_put_var_int(ncid_, diameterClass, numbers), "diameter_class");
    double velocities[Classes], velocityBound[Classes][2], diameters[Classes], diameterBound[Classes][2];
    signed char velocityFlags[Classes], diameterFlags[Classes];
    for (int n = 1; n <= Classes; ++n) {
        // The bounds stay whole numbers until this division, so the upper edge of a class and the
        // lower edge of the next come out as exactly the same double and no rounding adds up.
        // Class 28 gets 11.2 and 12.8, with its centre at 12.0 m/s.
        velocityBound[n - 1][0] = ClassBoundVelocityTenths(n) / 10.0;
        velocityBound[n - 1][1] = ClassBoundVelocityTenths(n + 1) / 10.0;
        velocities[n - 1] = (velocityBound[n - 1][0] + velocityBound[n - 1][1]) / 2;
        velocityFlags[n - 1] = n <= KnownVelocityClasses ? 1 : 0;
        // Class 22, the first beyond the sensor's table, gets 6.0 and 7.0 mm, its centre 6.5 mm
        // and the flag 0.
        diameterBound[n - 1][0] = ClassBoundDiameterMicrometres(n) / 1000.0;
        diameterBound[n - 1][1] = ClassBoundDiameterMicrometres(n + 1) / 1000.0;
        diameters[n - 1] = (diameterBound[n - 1][0] + diameterBound[n - 1][1]) / 2;
        diameterFlags[n - 1] = n <= KnownDiameterClasses ? 1 : 0;
    }
    check(nc_put_var_double(ncid_, velocity, velocities), "fall_velocity");
    // The pairs lie one after another in memory, lower edge before upper, as the dimensions
    // (class, nv) ask for.
    check(nc_put_var_double(ncid_, velocityBounds, &velocityBound[0][0]), "fall_velocity_bnds");
    check(nc_put_var_schar(ncid_, velocityKnown, velocityFlags), "velocity_class_known");
    check(nc_put_var_double(ncid_, diameter, diameters), "diameter");
    check(nc_put_var_double(ncid_, diameterBounds, &diameterBound[0][0]), "diameter_bnds");
    check(nc_put_var_schar(ncid_, diameterKnown, diameterFlags), "diameter_class_known");
}

void NetcdfDays::writeStation(const StationVariables& vars, const QByteArray& stationName, const StationInfo& station)
{
    if (failed())
        return;
    const auto& [stationNameVar, latitude, longitude, altitude] = vars;
    // An unknown name is all zero bytes, the text's fill.
    const QByteArray nameBytes = stationName.isEmpty() ? QByteArray(1, '\0') : stationName;
    // The call has no length: it reads as many bytes as name_strlen has. stationName must
    // therefore be the very bytes that defineDimensions() was given; an empty one is replaced by
    // one zero byte to match the length of 1.
    check(nc_put_var_text(ncid_, stationNameVar, nameBytes.constData()), "station_name");
    const auto put = [&](int var, double value, const char* name) {
        // StationInfo marks an unknown coordinate with NaN, the file with its fill value. Each
        // coordinate is decided alone.
        const double written = std::isnan(value) ? StationFill : value;
        check(nc_put_var_double(ncid_, var, &written), name);
    };
    put(latitude, station.latitude, "lat");
    put(longitude, station.longitude, "lon");
    put(altitude, station.altitude, "alt");
}

namespace {

// The drops' quantities of each interval, as the file keeps them.
void AddDropSizes(NetcdfRecords& records, const std::vector<const DayInterval*>& read, const SamplingArea& area)
{
    // `read` holds only intervals with a reading, which the dereference in the loop depends on.
    // Row i here is record i of the other columns.
    const std::size_t n = read.size();
    // Everything starts as the fill value, so that intervals without a result and classes past
    // ShownDiameterClasses need no further step.
    records.concentration.assign(n * Classes, DropSizeFill);
    for (auto* column : {&records.totalConcentration, &records.rainRate, &records.liquidWater, &records.reflectivity,
                         &records.meanDiameter, &records.spectrumDeviation, &records.intercept})
        column->assign(n, DropSizeFill);
    for (std::size_t i = 0; i < n; ++i) {
        const IntervalReading& reading = *read[i]->reading;
        const DropSizeOutcome outcome = ComputeDropSizes(reading.counts, reading.record.intensity, area);
        // No values means that no quantities came out for this interval. Its row stays at the fill
        // value but is still there, which keeps the columns equally long.
        if (!outcome.values)
            continue;
        const DropSizeValues& v = *outcome.values;
        // k counts from 0. For the third interval (i = 2) and diameter class 5 (k = 4) the place
        // is 2 · 32 + 4 = 68.
        for (int k = 0; k < ShownDiameterClasses; ++k)
            records.concentration[i * Classes + k] = static_cast<float>(v.numberConcentration[k]);
        records.totalConcentration[i] = static_cast<float>(v.totalConcentration);
        records.rainRate[i] = static_cast<float>(v.rainRate);
        records.liquidWater[i] = static_cast<float>(v.liquidWaterContent);
        records.reflectivity[i] = static_cast<float>(v.reflectivityDbz);
        records.meanDiameter[i] = static_cast<float>(v.massWeightedDiameter);
        records.spectrumDeviation[i] = static_cast<float>(v.massSpectrumDeviation);
        records.intercept[i] = static_cast<float>(v.normalizedIntercept);
    }
}

} // namespace

// Turns a day into one flat array per variable, in the file's types and layout, ready for
// appendRecords(). It touches no file and no NetcdfDays object. Without an area the arrays of the
// drops' quantities stay empty, and such records fit only a file that was created without them.
NetcdfRecords MakeNetcdfRecords(QDate day, const std::vector<DayInterval>& intervals, const SamplingArea* area)
{
    // Intervals without a reading get no record at all, not one of fill values. Of three intervals
    // whose second has no reading, two records are made, so the index i below is not the position
    // in `intervals`.
    std::vector<const DayInterval*> read;
    read.reserve(intervals.size());
    for (const DayInterval& interval : intervals)
        if (interval.reading)
            read.push_back(&interval);
    const std::size_t n = read.size();
    NetcdfRecords records;
    records.count = n;
    records.times.resize(n);
    records.bounds.resize(2 * n);
    records.particles.resize(n);
    records.intensity.resize(n);
    records.amount.resize(n);
    records.code1.resize(n);
    // Zeros after each text fill its width.
    records.code2.resize(n * MaxWeatherCodeBytes);
    records.code3.resize(n * MaxWeatherCodeBytes);
    records.member.resize(n * MaxMemberNameBytes);
    records.counts.resize(n * ClassMatrix::Cells);
    // Copies at most `width` bytes into the slot of record i, so a long text cannot run into its
    // neighbour's slot. A text that fills the slot has no zero after it. What is cut is not
    // reported here; NetcdfFieldProblem() finds such texts beforehand.
    const auto put = [](std::vector<char>& texts, std::size_t i, std::size_t width, const QByteArray& bytes) {
        std::memcpy(texts.data() + i * width, bytes.constData(), std::min<std::size_t>(bytes.size(), width));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const DayInterval& interval = *read[i];
        const IntervalRecord& record = interval.reading->record;
        const std::int64_t start = MinutesSinceEpochUtc(day, interval.startMinute);
        // The narrowing loses nothing for real dates: 2^31 minutes are more than 4000 years from
        // 1970.
        records.times[i] = static_cast<std::int32_t>(start);
        records.bounds[2 * i] = static_cast<std::int32_t>(start);
        // An interval lasts five minutes, so one that starts at 1380 has the bounds 1380 and 1385.
        records.bounds[2 * i + 1] = static_cast<std::int32_t>(start + 5);
        records.intensity[i] = record.intensity;
        records.amount[i] = record.amount;
        records.particles[i] = record.particleCount;
        records.code1[i] = record.weatherCode1;
        put(records.code2, i, MaxWeatherCodeBytes, WeatherCodeWithoutEnclosing(record.weatherCode2).toUtf8());
        put(records.code3, i, MaxWeatherCodeBytes, WeatherCodeWithoutEnclosing(record.weatherCode3).toUtf8());
        put(records.member, i, MaxMemberNameBytes, NetcdfMemberText(interval.fileName));
        // Cell numbers run (j - 1) * 32 + k: velocity rows, diameter
        // columns, as the variable's dimensions.
        const ClassMatrix& counts = interval.reading->counts;
        // Cells are numbered from 1, the array from 0. Velocity class 2 with diameter class 1 is
        // cell 33 and goes to row[32], the first place of the second velocity row.
        std::int32_t* row = records.counts.data() + i * ClassMatrix::Cells;
        for (int cell = 1; cell <= ClassMatrix::Cells; ++cell)
            row[cell - 1] = counts.cell(cell);
    }
    if (area)
        AddDropSizes(records, read, *area);
    return records;
}

// The area is passed exactly when the file holds the drops' variables, so that the records have
// the arrays which appendRecords() expects. Days are stored in the order of the calls; nothing
// here sorts them.
bool NetcdfDays::appendDay(QDate day, const std::vector<DayInterval>& intervals)
{
    return appendRecords(MakeNetcdfRecords(day, intervals, dropSizes_ ? &area_ : nullptr));
}

bool NetcdfDays::appendRecords(const NetcdfRecords& records)
{
    // A day without readings adds nothing and counts as success. This comes before the test for
    // failure, so true here does not say that the file is in good order.
    if (records.count == 0)
        return true;
    // Fewer columns than expected means that create() has not run, did not open them all, or that
    // close() has already cleared them. Writing only some would leave variables of different
    // lengths.
    const std::size_t expected = std::size(ColumnNames) + (dropSizes_ ? std::size(DropSizeColumnNames) : 0);
    if (failed() || columns_.size() != expected)
        return false;
    // Records made without an area have an empty array here, and the columns would read past its
    // end. Checking this one is enough for records from MakeNetcdfRecords(), which sizes all the
    // drops' arrays together.
    if (dropSizes_ && records.concentration.size() != records.count * Classes)
        return check(NC_EINVAL, "number_concentration");
    // The order is that of ColumnNames followed by DropSizeColumnNames, and `shapes` in
    // openColumns() has it too. As the pointers are void, a swap would compile and write one
    // variable's bytes into another. The drops' pointers are listed even for files without them;
    // the loop ends at columns_.size() and leaves them alone.
    const void* data[] = {records.times.data(),        records.bounds.data(),          records.counts.data(),
                          records.intensity.data(),    records.amount.data(),          records.particles.data(),
                          records.code1.data(),        records.code2.data(),           records.code3.data(),
                          records.member.data(),       records.concentration.data(),   records.totalConcentration.data(),
                          records.rainRate.data(),     records.liquidWater.data(),     records.reflectivity.data(),
                          records.meanDiameter.data(), records.spectrumDeviation.data(), records.intercept.data()};
    // A failure in the middle leaves the earlier columns with more records than the later ones. It
    // is kept in error_ and not undone.
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (!columns_[c]->append(data[c], records.count))
            return columnFailed(*columns_[c], ColumnName(c));
    // Raised only after every column has taken the records, so a day that failed part of the way
    // is not counted.
    written_ += static_cast<qsizetype>(records.count);
    return true;
}

// Finds the HDF5 file behind the netCDF one and opens a dataset for each variable along time. From
// here on those variables are written only through the columns, never with nc_put calls.
void NetcdfDays::openColumns(const QString& path)
{
    if (failed())
        return;
    // The netCDF library keeps the HDF5 file open under the name it was
    // given, and offers no way to its datasets: HDF5 finds the file among
    // those the process holds open.
    const QByteArray name = QFile::encodeName(path);
    hid_t file = H5I_INVALID_HID;
    const ssize_t files = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    // A negative count is HDF5's way to report an error; it gives an empty list and ends in the
    // message below.
    std::vector<hid_t> ids(files > 0 ? static_cast<std::size_t>(files) : 0);
    if (!ids.empty())
        H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, ids.size(), ids.data());
    for (const hid_t id : ids) {
        std::vector<char> opened(name.size() + 2);
        // H5Fget_name() returns the full length of the name even when the buffer holds only part
        // of it. Comparing the length as well keeps a longer path with the same beginning from
        // matching.
        if (H5Fget_name(id, opened.data(), opened.size()) == name.size() && name == opened.data())
            file = id;
    }
    if (file == H5I_INVALID_HID) {
        check(NC_EHDFERR, "H5Fget_obj_ids");
        return;
    }
    // One deflater serves all columns, which get it by reference. It must therefore live at least
    // as long as they do.
    deflater_ = std::make_unique<ChunkDeflater>(DeflateLevel);
    // What each column needs to cut its data into chunks: bytes per record, records per chunk and
    // bytes per element. For the counts a record is 1024 · 4 = 4096 bytes, and 288 of them make a
    // chunk of 1,179,648 bytes. Sizes and types must follow the define functions and
    // chooseStorage().
    const struct {
        std::size_t recordBytes, chunkRecords, elementBytes;
    } shapes[] = {
        {sizeof(std::int32_t), ValueChunkIntervals, sizeof(std::int32_t)},
        {2 * sizeof(std::int32_t), ValueChunkIntervals, sizeof(std::int32_t)},
        {ClassMatrix::Cells * sizeof(std::int32_t), CountChunkIntervals, sizeof(std::int32_t)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(std::int32_t), ValueChunkIntervals, sizeof(std::int32_t)},
        {sizeof(std::int16_t), ValueChunkIntervals, sizeof(std::int16_t)},
        {MaxWeatherCodeBytes, ValueChunkIntervals, 1},
        {MaxWeatherCodeBytes, ValueChunkIntervals, 1},
        {MaxMemberNameBytes, ValueChunkIntervals, 1},
        {Classes * sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
        {sizeof(float), ValueChunkIntervals, sizeof(float)},
    };
    // Stops the build when a variable is added to the names but not here. It checks the number of
    // rows only; their order is left to whoever changes the tables.
    static_assert(std::size(shapes) == std::size(ColumnNames) + std::size(DropSizeColumnNames));
    const std::size_t columns = std::size(ColumnNames) + (dropSizes_ ? std::size(DropSizeColumnNames) : 0);
    for (std::size_t c = 0; c < columns; ++c) {
        // Opened by name, so ColumnNames must hold exactly the names that were given to
        // defineVariable(). A dataset that does not open leaves columns_ short, and
        // appendRecords() then refuses to write.
        const hid_t dataset = H5Dopen2(file, ColumnName(c), H5P_DEFAULT);
        if (dataset < 0) {
            check(NC_EHDFERR, ColumnName(c));
            return;
        }
        // The dataset's handle passes to the column; nothing in this class closes it by itself.
        // Clearing columns_ is what lets the datasets go before nc_close().
        columns_.push_back(std::make_unique<ChunkColumn>(dataset, shapes[c].recordBytes, shapes[c].chunkRecords,
                                                         shapes[c].elementBytes, *deflater_));
    }
}

// The counterpart of check() for writes that go past the netCDF library: the first message is kept
// and the result is false, so callers can return it directly. A failure number other than 0 is a
// system error, such as a full disk, and gives the system's text; 0 stands for an error from HDF5.
bool NetcdfDays::columnFailed(const ChunkColumn& column, const char* what)
{
    if (error_.isEmpty())
        error_ = QStringLiteral("Die netCDF-Datei „%1“ ließ sich nicht schreiben (%2): %3.")
                     .arg(PrintableName(shownAs_), QString::fromLatin1(what),
                          column.failure() != 0 ? qt_error_string(column.failure())
                                                : QString::fromLocal8Bit(nc_strerror(NC_EHDFERR)));
    return false;
}

// Tells whether an interval's texts fit the file's fixed widths and returns an empty string if
// they do. It is meant to be asked before the records are made, because MakeNetcdfRecords() cuts
// long texts silently. An interval without a reading gets no record and so has no problem.
QString NetcdfFieldProblem(const DayInterval& interval)
{
    if (!interval.reading)
        return {};
    // Quotes only the first 40 characters, so that an overlong text does not swamp the message.
    const auto tooLong = [](const char* what, const QString& text, qsizetype most) {
        return QStringLiteral("%1 („%2“) ist länger als %3 Bytes")
            .arg(QString::fromLatin1(what), PrintableName(text.left(40)))
            .arg(most);
    };
    const IntervalRecord& record = interval.reading->record;
    // Measured as it will be written: without the enclosing characters and in bytes of UTF-8,
    // where one letter may take several.
    if (const QString code = WeatherCodeWithoutEnclosing(record.weatherCode2); code.toUtf8().size() > MaxWeatherCodeBytes)
        return tooLong("Wettercode 2", code, MaxWeatherCodeBytes);
    if (const QString code = WeatherCodeWithoutEnclosing(record.weatherCode3); code.toUtf8().size() > MaxWeatherCodeBytes)
        return tooLong("Wettercode 3", code, MaxWeatherCodeBytes);
    // Measured after escaping, which can lengthen a name: a byte that is not valid UTF-8 takes
    // four bytes and a backslash two. A name within the limit in the archive may thus be too long
    // here.
    if (NetcdfMemberText(interval.fileName).size() > MaxMemberNameBytes)
        return QStringLiteral("der Name ist in der netCDF-Datei länger als %1 Bytes").arg(MaxMemberNameBytes);
    return {};
}

// Copies valid characters whole and escapes the rest, so that the result is valid UTF-8 and can be
// turned back into the original bytes. The bytes 41 FF 5C become A, then \xFF, then two
// backslashes.
QByteArray NetcdfMemberText(const QByteArray& name)
{
    QByteArray text;
    text.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const int length = Utf8CharacterLength(name, i);
        if (length == 0) {
            // Only one byte is passed over, and the search starts again at the next. In E2 82 41
            // the first two bytes are escaped one by one and the A after them is kept. The upper
            // case applies to the digits alone; the x stays small.
            text += "\\x" + QByteArray::number(static_cast<unsigned char>(name[i]), 16).rightJustified(2, '0').toUpper();
            ++i;
        } else if (name[i] == '\\') {
            // Doubled so that a name which really contains the four characters \xFF differs from
            // one with an escaped byte FF.
            text += "\\\\";
            ++i;
        } else {
            text += name.mid(i, length);
            i += length;
        }
    }
    return text;
}

// Completes the file and tells whether all of it was written. After an earlier failure the
// remaining chunks are not written, but the columns are still released and the file is still
// closed.
bool NetcdfDays::close()
{
    // The last chunks first: the datasets they write to must be closed
    // before the file is.
    bool finished = !failed();
    for (std::size_t c = 0; finished && c < columns_.size(); ++c)
        if (!columns_[c]->finish())
            finished = columnFailed(*columns_[c], ColumnName(c));
    columns_.clear();
    const int id = ncid_;
    // Reset before the attempt, so that the destructor does not close the same id again even when
    // nc_close() fails. A second call to close() hands over −1, which the library refuses, and
    // returns false.
    ncid_ = -1;
    // nc_close() stands first so that it runs in every case; the other way round, a failed column
    // would skip it and leave the file open.
    return check(nc_close(id), "nc_close") && finished;
}

} // namespace tropolux
