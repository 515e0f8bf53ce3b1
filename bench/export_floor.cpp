// export_floor ARCHIVE
//
// The floor that the export is measured against: the least work that turns
// every interval file of an archive into the netCDF file's compressed
// chunks, on every core, without writing them anywhere. The archive is
// mapped whole; its directory is walked once; each member is inflated with
// libdeflate and its checksum taken, and the floor reader splits it. The
// records go, in the archive's order, into the same chunks as the export's
// variables along time (288 intervals of counts, 4096 of each other value),
// which are shuffled and deflated with libdeflate at the export's level.
// Nothing is checked beyond the checksum, named or written.
//
// Workers take batches of members in turn; the main thread puts their
// records into the chunks in order and hands each full chunk back to the
// workers to deflate, which they do before reading more. Prints the members
// read, the sum of their particle counts and the deflated bytes, so that no
// work can be left out.

#include "FloorReader.h"

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the export: libdeflate's level 2, the chunks of NetcdfDays.
constexpr int DeflateLevel = 2;
constexpr std::size_t CountChunk = 288;
constexpr std::size_t ValueChunk = 4096;
constexpr std::size_t BatchMembers = 128;
constexpr std::size_t BatchesAhead = 6;

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const unsigned char* p) { return U16(p) | static_cast<std::uint32_t>(U16(p + 2)) << 16; }
std::uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<std::uint64_t>(U32(p + 4)) << 32; }

struct Member {
    std::string_view name;
    std::uint64_t local;          // offset of the local header
    std::uint64_t compressed, size;
    std::uint32_t crc;
};

// The central directory, with ZIP64's end record where there is one.
std::vector<Member> Directory(const unsigned char* zip, std::size_t bytes)
{
    std::vector<Member> members;
    std::size_t end = bytes >= 22 ? bytes - 22 : 0;
    while (end > 0 && U32(zip + end) != 0x06054b50)
        --end;
    std::uint64_t offset = U32(zip + end + 16), size = U32(zip + end + 12);
    if (end >= 20 && U32(zip + end - 20) == 0x07064b50) {
        const unsigned char* record = zip + U64(zip + end - 20 + 8);
        size = U64(record + 40);
        offset = U64(record + 48);
    }
    for (std::uint64_t at = offset; at + 46 <= offset + size && U32(zip + at) == 0x02014b50;) {
        const unsigned char* entry = zip + at;
        const std::size_t nameLength = U16(entry + 28), extraLength = U16(entry + 30), comment = U16(entry + 32);
        Member member{{reinterpret_cast<const char*>(entry + 46), nameLength}, U32(entry + 42), U32(entry + 20),
                      U32(entry + 24), U32(entry + 16)};
        // ZIP64's sizes and offset, in the order of the fields that are full.
        for (const unsigned char* extra = entry + 46 + nameLength; extra + 4 <= entry + 46 + nameLength + extraLength;
             extra += 4 + U16(extra + 2)) {
            if (U16(extra) != 0x0001)
                continue;
            const unsigned char* field = extra + 4;
            for (std::uint64_t* value : {&member.size, &member.compressed, &member.local})
                if (*value == 0xffffffff) {
                    *value = U64(field);
                    field += 8;
                }
        }
        members.push_back(member);
        at += 46 + nameLength + extraLength + comment;
    }
    return members;
}

// One interval in the form of the file's variables along time.
struct Record {
    std::int32_t time;
    float intensity, amount;
    std::int32_t particles;
    std::int16_t code1;
    char code2[32], code3[32], member[128];
    std::int32_t counts[1024];
};

std::string_view Unenclosed(std::string_view code)
{
    return code.size() >= 2 && code.front() == code.back() && code.front() == '\'' ? code.substr(1, code.size() - 2)
                                                                                   : code;
}

void Pad(char* into, std::size_t width, std::string_view text)
{
    std::memset(into, 0, width);
    std::memcpy(into, text.data(), std::min(width, text.size()));
}

// Inflates, checks and splits one member; false when it cannot be read.
bool ReadMember(const unsigned char* zip, const Member& member, libdeflate_decompressor* inflater,
                std::vector<char>& text, Record& record)
{
    const unsigned char* local = zip + member.local;
    const unsigned char* data = local + 30 + U16(local + 26) + U16(local + 28);
    text.resize(member.size);
    std::size_t got = 0;
    if (libdeflate_deflate_decompress(inflater, data, member.compressed, text.data(), text.size(), &got)
            != LIBDEFLATE_SUCCESS
        || libdeflate_crc32(0, text.data(), got) != member.crc)
        return false;
    floorreader::Reading reading;
    if (!floorreader::Parse({text.data(), got}, reading))
        return false;
    // Start in minutes since 1970 from the name's YYYYMMDDhhmm, UTC = MEZ - 1 h.
    const auto digits = [&](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value * 10 + (member.name[at + i] - '0');
        return value;
    };
    const int y = digits(9, 4), m = digits(13, 2), d = digits(15, 2);
    const int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
    const long julian = d + (153 * mm + 2) / 5 + 365L * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    record.time = static_cast<std::int32_t>((julian - 2440588) * 1440 + digits(17, 2) * 60 + digits(19, 2) - 60);
    record.intensity = reading.intensity;
    record.amount = reading.amount;
    record.particles = reading.particleCount;
    record.code1 = reading.weatherCode1;
    Pad(record.code2, sizeof record.code2, Unenclosed(reading.weatherCode2));
    Pad(record.code3, sizeof record.code3, Unenclosed(reading.weatherCode3));
    Pad(record.member, sizeof record.member, member.name);
    // The file runs from the fastest class down; the variable's row 0 is
    // the slowest.
    for (int row = 0; row < 32; ++row)
        std::memcpy(record.counts + row * 32, reading.counts.data() + (31 - row) * 32, 32 * sizeof(std::int32_t));
    return true;
}

// A variable along time: its records gathered into chunks.
struct Column {
    std::size_t recordBytes, chunkRecords, elementBytes;
    std::vector<unsigned char> chunk;
    std::size_t filled = 0;
};

// Shuffles and deflates one chunk, as ChunkDeflater does.
std::size_t Deflate(libdeflate_compressor* compressor, const std::vector<unsigned char>& chunk,
                    std::size_t elementBytes)
{
    std::vector<unsigned char> shuffled(chunk.size());
    const std::size_t elements = chunk.size() / elementBytes;
    for (std::size_t b = 0; b < elementBytes; ++b)
        for (std::size_t e = 0; e < elements; ++e)
            shuffled[b * elements + e] = chunk[e * elementBytes + b];
    std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, chunk.size()));
    return libdeflate_zlib_compress(compressor, shuffled.data(), shuffled.size(), out.data(), out.size());
}

class Floor {
public:
    // `deflate` false: the members are read and parsed, and the records
    // counted, but nothing is put into chunks: the floor of a reading that
    // writes no file ("tropolux summary").
    Floor(const unsigned char* zip, std::vector<Member> members, bool deflate)
        : zip_(zip), members_(std::move(members)), deflate_(deflate)
    {
    }

    void run()
    {
        const std::size_t batches = (members_.size() + BatchMembers - 1) / BatchMembers;
        ready_.resize(BatchesAhead);
        std::vector<std::thread> workers;
        for (unsigned w = 0; w < std::max(2u, std::thread::hardware_concurrency()); ++w)
            workers.emplace_back([this, batches] { work(batches); });
        for (std::size_t b = 0; b < batches; ++b)
            append(take(b));
        for (Column& column : columns_)
            if (column.filled > 0 && deflate_)
                deflateLater(column.chunk, column.elementBytes);
        {
            std::unique_lock lock(mutex_);
            done_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
        }
        changed_.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }

    long long members = 0, particles = 0, deflated = 0;

private:
    std::vector<Record> take(std::size_t batch)
    {
        std::unique_lock lock(mutex_);
        std::optional<std::vector<Record>>& slot = ready_[batch % BatchesAhead];
        changed_.wait(lock, [&] { return slot.has_value(); });
        std::vector<Record> records = std::move(*slot);
        slot.reset();
        ++taken_;
        changed_.notify_all();
        return records;
    }

    void append(const std::vector<Record>& records)
    {
        for (const Record& r : records) {
            ++members;
            for (const std::int32_t count : r.counts)
                particles += count;
            if (!deflate_)
                continue;
            const std::int32_t bounds[2] = {r.time, r.time + 5};
            const void* values[] = {&r.time, bounds, r.counts, &r.intensity, &r.amount, &r.particles,
                                    &r.code1, r.code2, r.code3, r.member};
            for (std::size_t c = 0; c < std::size(columns_); ++c) {
                Column& column = columns_[c];
                std::memcpy(column.chunk.data() + column.filled * column.recordBytes, values[c], column.recordBytes);
                if (++column.filled == column.chunkRecords) {
                    deflateLater(column.chunk, column.elementBytes);
                    column.filled = 0;
                }
            }
        }
    }

    void deflateLater(std::vector<unsigned char> chunk, std::size_t elementBytes)
    {
        std::unique_lock lock(mutex_);
        // As the export's writer, the main thread waits when the deflating
        // falls behind, so that memory stays bounded.
        changed_.wait(lock, [this] { return jobs_.size() < 4; });
        jobs_.push_back([this, chunk = std::move(chunk), elementBytes](libdeflate_compressor* compressor) {
            const std::size_t bytes = Deflate(compressor, chunk, elementBytes);
            const std::lock_guard lock(mutex_);
            deflated += static_cast<long long>(bytes);
        });
        changed_.notify_all();
    }

    void work(std::size_t batches)
    {
        libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(DeflateLevel);
        std::vector<char> text;
        for (;;) {
            std::unique_lock lock(mutex_);
            const auto claimable = [&] { return next_ < batches && next_ < taken_ + BatchesAhead; };
            changed_.wait(lock, [&] { return !jobs_.empty() || claimable() || done_; });
            if (!jobs_.empty()) {
                auto job = std::move(jobs_.front());
                jobs_.pop_front();
                ++running_;
                lock.unlock();
                changed_.notify_all();
                job(compressor);
                lock.lock();
                --running_;
                changed_.notify_all();
                continue;
            }
            if (!claimable())
                break; // done, and nothing left to deflate
            const std::size_t batch = next_++;
            lock.unlock();
            std::vector<Record> records;
            const std::size_t first = batch * BatchMembers, end = std::min(first + BatchMembers, members_.size());
            records.reserve(end - first);
            for (std::size_t m = first; m < end; ++m) {
                records.emplace_back();
                if (!ReadMember(zip_, members_[m], inflater, text, records.back()))
                    records.pop_back();
            }
            lock.lock();
            ready_[batch % BatchesAhead] = std::move(records);
            changed_.notify_all();
        }
        libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(inflater);
    }

    const unsigned char* zip_;
    std::vector<Member> members_;
    Column columns_[10] = {
        {4, ValueChunk, 4, std::vector<unsigned char>(4 * ValueChunk)},
        {8, ValueChunk, 4, std::vector<unsigned char>(8 * ValueChunk)},
        {4096, CountChunk, 4, std::vector<unsigned char>(4096 * CountChunk)},
        {4, ValueChunk, 4, std::vector<unsigned char>(4 * ValueChunk)},
        {4, ValueChunk, 4, std::vector<unsigned char>(4 * ValueChunk)},
        {4, ValueChunk, 4, std::vector<unsigned char>(4 * ValueChunk)},
        {2, ValueChunk, 2, std::vector<unsigned char>(2 * ValueChunk)},
        {32, ValueChunk, 1, std::vector<unsigned char>(32 * ValueChunk)},
        {32, ValueChunk, 1, std::vector<unsigned char>(32 * ValueChunk)},
        {128, ValueChunk, 1, std::vector<unsigned char>(128 * ValueChunk)},
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<std::vector<Record>>> ready_;
    std::deque<std::function<void(libdeflate_compressor*)>> jobs_;
    std::size_t next_ = 0, taken_ = 0;
    int running_ = 0;
    bool done_ = false;
    const bool deflate_;
};

} // namespace

int main(int argc, char* argv[])
{
    const bool readOnly = argc == 3 && std::strcmp(argv[1], "--read-only") == 0;
    if (argc != 2 && !readOnly) {
        std::fputs("usage: export_floor [--read-only] ARCHIVE\n", stderr);
        return 2;
    }
    const char* const path = argv[argc - 1];
    const int fd = ::open(path, O_RDONLY);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        std::fprintf(stderr, "export_floor: cannot open %s\n", path);
        return 1;
    }
    const std::size_t bytes = static_cast<std::size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "export_floor: cannot map %s\n", path);
        return 1;
    }
    const auto* zip = static_cast<const unsigned char*>(mapped);
    std::vector<Member> members = Directory(zip, bytes);
    // The interval files alone, Tropolux_YYYYMMDDhhmm….csv, in the order of
    // their names, which is that of the days and their starts.
    std::erase_if(members, [](const Member& m) {
        return m.name.size() < 25 || m.name.substr(0, 9) != "Tropolux_" || m.size > (1u << 20);
    });
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    Floor floor(zip, std::move(members), !readOnly);
    floor.run();
    ::munmap(mapped, bytes);
    ::close(fd);
    std::printf("%lld members, %lld particles, %lld bytes deflated\n", floor.members, floor.particles, floor.deflated);
    return 0;
}
