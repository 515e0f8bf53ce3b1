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
//   intensity, amount, particle_count, weather_code, weather_code_2,
//   weather_code_3, member     one value per interval

#include "data/DayIntervals.h"

#include <QDate>
#include <QString>

#include <string>
#include <vector>

namespace tropolux {

// The conversion of the files' MEZ into UTC: MEZ is UTC+1 all year, the
// logger knows no summer time.
inline constexpr int MezMinutesAheadOfUtc = 60;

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
    // false, error() says why.
    bool create(const QString& path, const NetcdfHeader& header);
    // Appends the intervals that have a reading, in the given order, which
    // must be that of their start times.
    bool appendDay(QDate day, const std::vector<DayInterval>& intervals);
    // Writes the rest and closes the file; without it the file is incomplete.
    bool close();

    qsizetype intervalsWritten() const { return written_; }
    const QString& error() const { return error_; }

private:
    bool check(int status, const char* what);
    // Writes the first `count` strings held back, from pendingStart_ on.
    bool writePendingStrings(std::size_t count);

    int ncid_ = -1;
    QString path_;
    QString error_;
    qsizetype written_ = 0;
    struct Variables {
        int time, timeBounds, counts, intensity, amount, particleCount, weatherCode1, weatherCode2,
            weatherCode3, member;
    } var_{};
    std::vector<int> counts_; // one day's class counts, reused
    // Weather codes 2 and 3 and member names not yet written, from record
    // pendingStart_ on: fewer than a chunk of strings.
    std::vector<std::string> pending_[3];
    std::size_t pendingStart_ = 0;
};

} // namespace tropolux
