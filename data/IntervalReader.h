#pragma once

#include "data/IntervalRecord.h"

#include <QString>

#include <optional>

namespace tropolux {

// Why an interval file could not be read, in German for the message box:
// it names the file, the item and the fault.
struct ReadFailure {
    QString path;
    int item = 0; // 1-based item number, 0 when the file could not be opened
    QString fault;

    QString message() const;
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

// Reads the readings and all class counts. The whole file is read before
// anything is returned, so a bad file never shows half a record.
ReadOutcome<IntervalReading> ReadIntervalFile(const QString& path);

// Reads only the first four items and returns item 4, the amount in mm: the
// day total opens every file of a day and needs nothing else.
ReadOutcome<float> ReadIntervalAmount(const QString& path);

} // namespace tropolux
