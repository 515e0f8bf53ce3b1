// export_floor ARCHIVE
//
// The floor that the export is measured against: the least work that
// reads every member of an archive in the process at all. libzip opens the
// archive and unpacks each member into one buffer, and the floor reader
// splits and converts its items; nothing is checked, named or written.
// Prints the members read and the sum of their particle counts, so that the
// work cannot be left out.

#include "FloorReader.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: export_floor ARCHIVE\n", stderr);
        return 2;
    }
    // As the export: libzip asks for local time once per member, and
    // without TZ glibc looks at /etc/localtime each time.
    setenv("TZ", ":/etc/localtime", 0);
    int error = 0;
    zip_t* zip = zip_open(argv[1], ZIP_RDONLY, &error);
    if (!zip) {
        std::fprintf(stderr, "export_floor: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<char> buffer(1 << 20);
    floorreader::Reading reading;
    long long members = 0, particles = 0;
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file)
            continue;
        zip_int64_t size = 0;
        for (zip_int64_t got; (got = zip_fread(file, buffer.data() + size, buffer.size() - size)) > 0;)
            size += got;
        zip_fclose(file);
        if (floorreader::Parse({buffer.data(), static_cast<std::size_t>(size)}, reading)) {
            ++members;
            for (const std::int32_t count : reading.counts)
                particles += count;
        }
    }
    zip_discard(zip);
    std::printf("%lld members, %lld particles\n", members, particles);
    return 0;
}
