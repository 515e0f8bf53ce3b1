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

#include <cstddef>
#include <vector>

struct libdeflate_compressor;

namespace tropolux {

// Shuffles and deflates chunks; one serves every column of a file.
class ChunkDeflater {
public:
    explicit ChunkDeflater(int level);
    ~ChunkDeflater();
    ChunkDeflater(const ChunkDeflater&) = delete;
    ChunkDeflater& operator=(const ChunkDeflater&) = delete;

    // `bytes` of elements `elementBytes` wide, byte-shuffled first unless
    // they are single bytes, then deflated in the zlib format that HDF5's
    // deflate filter reads. The result lives until the next call.
    const std::vector<unsigned char>& deflate(const unsigned char* data, std::size_t bytes, std::size_t elementBytes);

private:
    libdeflate_compressor* compressor_;
    std::vector<unsigned char> shuffled_;
    std::vector<unsigned char> deflated_;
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

    // Appends `count` records; a chunk that fills is written at once.
    bool append(const void* records, std::size_t count);
    // Writes what the last chunk holds and gives the variable its length:
    // every record appended.
    bool finish();

    // The system's errno when the last write failed, 0 when HDF5 alone
    // failed.
    int failure() const { return failure_; }

private:
    bool writeChunk(std::size_t records);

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
    hsize_t before_ = 0;               // records in the chunks written before
    int failure_ = 0;
};

} // namespace tropolux
