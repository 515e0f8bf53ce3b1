// FormatField with any descriptor and any value. The input is split as
//   byte 0        value kind (mod 5: integer, float, double, text, date-time)
//                 and separators (bit 3: decimal ",", bit 4: time ".")
//   byte 1        descriptor length n
//   next n bytes  the descriptor, as Latin-1
//   the rest      the value: its raw bytes for numbers, UTF-8 for a text,
//                 Julian day and millisecond of the day for a date-time
// Beyond not crashing, a number field is asterisks or at most 255
// characters: a number is never cut into another one.

#include "util/FormatField.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tropolux;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T>
T Raw(const std::uint8_t* data, std::size_t size)
{
    T value{};
    std::memcpy(&value, data, std::min(size, sizeof value));
    return value;
}

FieldValue ValueOf(int kind, const std::uint8_t* data, std::size_t size)
{
    switch (kind) {
    case 0:
        return Raw<std::int64_t>(data, size);
    case 1:
        return Raw<float>(data, size);
    case 2:
        return Raw<double>(data, size);
    case 3:
        return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    default: {
        const auto day = Raw<std::int32_t>(data, size);
        const auto msecs = size > 4 ? Raw<std::uint32_t>(data + 4, size - 4) : 0u;
        return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs % 86400000)));
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t control = data[0];
    const std::size_t descriptorLength = std::min<std::size_t>(data[1], size - 2);
    const QString descriptor = QString::fromLatin1(reinterpret_cast<const char*>(data + 2),
                                                   static_cast<qsizetype>(descriptorLength));
    const std::size_t valueAt = 2 + descriptorLength;
    const FieldValue value = ValueOf(control % 5, data + valueAt, size - valueAt);
    const RegionalSeparators separators{control & 8 ? QStringLiteral(",") : QStringLiteral("."),
                                        control & 16 ? QStringLiteral(".") : QStringLiteral(":")};

    const QString field = FormatField(value, descriptor, separators);

    const QString upper = descriptor.toUpper();
    if (!upper.isEmpty() && (upper[0] == u'I' || upper[0] == u'F' || upper[0] == u'E')) {
        const bool asterisks = field.count(u'*') == field.size();
        Require(asterisks || field.size() <= 255);
    }
    return 0;
}
