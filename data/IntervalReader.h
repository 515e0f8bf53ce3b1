#pragma once

#include "archive/Bounds.h"
#include "data/IntervalRecord.h"

#include <QString>

#include <optional>
#include <string_view>

namespace tropolux {

// Why an interval file could not be read, in German for the message box:
// it names the file, and the item and the fault where one item is to blame.
struct ReadFailure {
    enum class Kind {
        Unopenable, // the file could not be opened; `fault` is the system's reason
        TooLarge,   // larger than MaxIntervalFileBytes; `fault` gives its size
        BadItem,    // item `item` is missing or does not fit its field
    };

    QString path;
    int item = 0; // 1-based item number for a bad item, 0 otherwise
    QString fault;
    Kind kind = Kind::BadItem;

    QString message() const;
    // The same message with the file called `shownName`, e.g. the archive's
    // member "Tropolux.zip: Tropolux_200907011805.csv" instead of a path in
    // the data folder.
    QString messageNaming(const QString& shownName) const;
};

template <class T>
struct ReadOutcome {
    std::optional<T> value;
    ReadFailure failure; // meaningful only without a value

    bool ok() const { return value.has_value(); }
};

struct IntervalReading {
    IntervalRecord record;
    ClassMatrix counts;
};

// Items of an interval file: 8 readings followed by 1024 class counts.
inline constexpr int RecordItems = 8;
inline constexpr int IntervalItems = RecordItems + ClassMatrix::Cells;

// Beside MaxIntervalFileBytes (archive/Bounds.h), reading stops at an item
// longer than this.
inline constexpr int MaxItemCharacters = 256;

// A weather code of item 6 or 7 as the file holds it, e.g. "'RA'", as
// the viewer shows it and the export writes it: without its first and its
// last character, "RA", which the logger writes as a pair around the code.
// An item of fewer than two characters has no such pair and gives the
// empty text.
QString WeatherCodeWithoutEnclosing(const QString& item);

// Reads the readings and all class counts. The whole file is read before
// anything is returned, so a bad file never shows half a record.
ReadOutcome<IntervalReading> ReadIntervalFile(const QString& path);

// Reads only the first four items and returns item 4, the amount in mm: the
// day total opens every file of a day and needs nothing else.
ReadOutcome<float> ReadIntervalAmount(const QString& path);

// The same readings from a file's contents already in memory, under the same
// rules and bounds; `path` only names the file in the failure.
ReadOutcome<IntervalReading> ParseIntervalFile(const QString& path, std::string_view contents);
ReadOutcome<float> ParseIntervalAmount(const QString& path, std::string_view contents);

// Items 3 and 4, under the rules of ParseIntervalAmount: what the day total
// and the rain figures of a day (the overview, the summary) read of a file.
struct IntervalHead {
    float intensityMmH = 0.0f;
    float amountMm = 0.0f;
};
ReadOutcome<IntervalHead> ParseIntervalHead(const QString& path, std::string_view contents);

} // namespace tropolux
