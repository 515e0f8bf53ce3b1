// Any bytes as a zip archive whose directory the date picker reads. Beyond
// not crashing or reading past the bytes, every name handed out must lie
// inside the input, and a fault must hand out no more names than a
// directory of that size can hold.

#include "archive/ZipDirectory.h"

#include <cstdint>
#include <cstdlib>

using namespace tropolux;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view archive(reinterpret_cast<const char*>(data), size);
    std::size_t names = 0;
    std::size_t nameBytes = 0;
    ForEachZipMemberIn(archive, [&](const ZipMember& member) {
        // The name must lie inside the input.
        if (member.name.data() < archive.data() || member.name.data() + member.name.size() > archive.data() + size)
            std::abort();
        ++names;
        nameBytes += member.name.size();
    });
    // Each name comes with a 46-byte directory entry of its own.
    if (names * 46 + nameBytes > size)
        std::abort();
    return 0;
}
