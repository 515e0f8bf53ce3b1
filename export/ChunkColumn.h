#pragma once

// A variable along the unlimited time dimension of a netCDF-4 file, written
// one whole chunk at a time past the netCDF library: the records are
// gathered here, each full chunk is byte-shuffled and deflated as HDF5's
// shuffle and deflate filters would do it (with libdeflate, which is faster
// than zlib and packs these counts tighter), and handed to HDF5 as it will
// lie in the file (H5Dwrite_chunk). Any reader inflates it with the filters
// the variable names. HDF5's own pipeline deflated with zlib on the writing
// thread and, where a chunk outgrew its cache, read and deflated it again
// for every day appended.

#include <H5Ipublic.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tropolux {

// Shuffles and deflates chunks on threads of its own, so that the writing
// thread only gathers records and hands HDF5 what is ready, while the
// cores deflate beside the members' reading. One serves every column of a
// file.
class ChunkDeflater {
public:
    explicit ChunkDeflater(int level);
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    // `chunk`, of elements `elementBytes` wide, byte-shuffled first unless
    // they are single bytes, then deflated in the zlib format that HDF5's
    // deflate filter reads: as it goes into the file.
    std::future<std::vector<unsigned char>> deflate(std::vector<unsigned char> chunk, std::size_t elementBytes);

private:
    struct Job {
        std::vector<unsigned char> chunk;
        std::size_t elementBytes;
        std::promise<std::vector<unsigned char>> deflated;
    };
    void work();

    const int level_;
    std::mutex mutex_;
    std::condition_variable waiting_;
    std::deque<Job> jobs_;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

class ChunkColumn {
public:
    // `dataset` (taken over, closed at the end) is chunked by `chunkRecords`
    // along time and whole along its other dimensions, and filtered by
    // shuffle (unless `elementBytes` is 1) and deflate, nothing else. A
    // record is `recordBytes`, of elements `elementBytes` wide.
    ChunkColumn(hid_t dataset, std::size_t recordBytes, std::size_t chunkRecords, std::size_t elementBytes,
                ChunkDeflater& deflater);
    ~ChunkColumn();
    ChunkColumn(const ChunkColumn&) = delete;
    ChunkColumn& operator=(const ChunkColumn&) = delete;

    // Appends `count` records; a chunk that fills goes to be deflated, and
    // is written, in its order, once it is.
    bool append(const void* records, std::size_t count);
    // Writes what the last chunk holds, and every chunk still deflating,
    // and gives the variable its length: every record appended.
    bool finish();

    // The system's errno when the last write failed, 0 when HDF5 alone
    // failed.
    int failure() const { return failure_; }

private:
    // A few chunks deflate at once; more would only hold memory.
    static constexpr std::size_t MaxDeflating = 2;
    struct Deflating {
        std::future<std::vector<unsigned char>> bytes;
        std::size_t records;
    };
    void handOver(std::size_t records);
    bool writeFirst();

    static constexpr int MaxRank = 3;
    hid_t dataset_;
    int rank_ = 0;
    hsize_t extent_[MaxRank] = {};
    std::size_t recordBytes_;
    std::size_t chunkRecords_;
    std::size_t elementBytes_;
    ChunkDeflater& deflater_;
    std::vector<unsigned char> chunk_; // one chunk, filled_ records of it
    std::size_t filled_ = 0;
    std::deque<Deflating> deflating_;  // in the order of the records
    hsize_t before_ = 0;               // records in the chunks written before
    int failure_ = 0;
};

} // namespace tropolux
