// Any bytes as the contents of an interval file. Beyond not crashing, the
// reader must fail with a message that names the file, and the day total's
// short reading must agree with the full reading on the items both read.

#include "data/IntervalReader.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString path = QStringLiteral("Tropolux_200907031235.csv");
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    const auto reading = ParseIntervalFile(path, contents);
    const auto amount = ParseIntervalAmount(path, contents);

    // The day total reads items 1-3 as texts, item 4 as the full reading
    // does: where it fails, the full reading fails alike, unless item 3 as a
    // number stopped the full reading first.
    if (!amount.ok()) {
        Require(!reading.ok());
        const bool stoppedAtIntensity = reading.failure.item == 3 && amount.failure.item == 4;
        Require(stoppedAtIntensity || amount.failure.message() == reading.failure.message());
    }
    if (reading.ok()) {
        // Bit for bit: -0 and 0 are told apart.
        Require(amount.ok());
        Require(std::memcmp(&*amount.value, &reading.value->record.amount, sizeof(float)) == 0);
        return 0;
    }
    const ReadFailure& failure = reading.failure;
    Require(failure.message().contains(path));
    Require(failure.item >= 0 && failure.item <= IntervalItems);
    Require((failure.item == 0) == (failure.kind != ReadFailure::Kind::BadItem));
    // Item 3 is a number to the full reading only.
    if (failure.item != 3)
        Require(amount.ok() == (failure.item > 4));
    return 0;
}
