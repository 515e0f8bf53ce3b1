#pragma once

// Days of intervals in one CF-1.10 netCDF-4 file, written through the
// netCDF C library: the time dimension is unlimited, so that an export of
// years appends one day after the other and holds no more than one.
//
// Layout (ncdump -h of a written file in the README):
//   time(time)                 interval start, minutes since 1970-01-01 UTC
//   time_bnds(time, nv)        start and end of the five minutes
//   velocity_class, diameter_class (32 each)   class numbers 1-32
//   fall_velocity, diameter    class centres in m s-1 and mm, with bounds;
//                              fill values for the classes without a known span
//   number_of_particles(time, velocity_class, diameter_class)   int32, −1 = fill
//   intensity, amount, particle_count, weather_code   one value per interval
//   weather_code_2, weather_code_3 (time, code_length), member (time,
//   member_length)             texts in UTF-8, padded with zero bytes; the
//                              member's name in the form NetcdfMemberText gives

#include "data/DayIntervals.h"

#include <QByteArray>
#include <QDate>
#include <QString>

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

// What the file says about itself.
struct NetcdfHeader {
    QString source;    // the archive's file name, without folder
    QString history;   // e.g. "2026-12-16T10:00:00Z tropolux 0.1 export"
    QDate firstDay;
    QDate lastDay;
};

class NetcdfDays {
public:
    NetcdfDays() = default;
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
    // Writes the rest and closes the file; without it the file is incomplete.
    bool close();

    qsizetype intervalsWritten() const { return written_; }
    const QString& error() const { return error_; }

private:
    bool check(int status, const char* what);

    int ncid_ = -1;
    QString shownAs_;
    QString error_;
    qsizetype written_ = 0;
    struct Variables {
        int time, timeBounds, counts, intensity, amount, particleCount, weatherCode1, weatherCode2,
            weatherCode3, member;
    } var_{};
    std::vector<int> counts_; // one day's class counts, reused
};

} // namespace tropolux
