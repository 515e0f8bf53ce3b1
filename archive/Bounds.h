#pragma once

#include <QtGlobal>

namespace tropolux {

// An interval file is about 5 kB, and a day has 288 five-minute intervals.
// These bounds keep a damaged or hostile archive or file from holding the
// window's thread or its memory: a larger file or member is refused before
// it is read, and a day's list keeps no more names than that.
inline constexpr qint64 MaxIntervalFileBytes = 1024 * 1024;
inline constexpr int MaxIntervalFiles = 288;

} // namespace tropolux
