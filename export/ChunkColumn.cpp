#include "export/ChunkColumn.h"

#include <H5Dpublic.h>
#include <H5Ppublic.h>
#include <H5Spublic.h>
#include <libdeflate.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace tropolux {

ChunkDeflater::ChunkDeflater(int level) : compressor_(libdeflate_alloc_compressor(level))
{
    if (!compressor_)
        throw std::bad_alloc();
}

ChunkDeflater::~ChunkDeflater()
{
    libdeflate_free_compressor(compressor_);
}

const std::vector<unsigned char>& ChunkDeflater::deflate(const unsigned char* data, std::size_t bytes,
                                                         std::size_t elementBytes)
{
    // HDF5's shuffle: byte b of element e goes to b * elements + e, so that
    // the high bytes of small counts, all zero, lie together.
    if (elementBytes > 1) {
        shuffled_.resize(bytes);
        const std::size_t elements = bytes / elementBytes;
        for (std::size_t b = 0; b < elementBytes; ++b) {
            unsigned char* to = shuffled_.data() + b * elements;
            const unsigned char* from = data + b;
            for (std::size_t e = 0; e < elements; ++e)
                to[e] = from[e * elementBytes];
        }
        data = shuffled_.data();
    }
    deflated_.resize(libdeflate_zlib_compress_bound(compressor_, bytes));
    deflated_.resize(libdeflate_zlib_compress(compressor_, data, bytes, deflated_.data(), deflated_.size()));
    return deflated_;
}

ChunkColumn::ChunkColumn(hid_t dataset, std::size_t recordBytes, std::size_t chunkRecords, std::size_t elementBytes,
                         ChunkDeflater& deflater)
    : dataset_(dataset), recordBytes_(recordBytes), chunkRecords_(chunkRecords), elementBytes_(elementBytes),
      deflater_(deflater), chunk_(recordBytes * chunkRecords)
{
    // The dimensions after time stay as defined.
    if (const hid_t space = H5Dget_space(dataset_); space >= 0) {
        rank_ = H5Sget_simple_extent_ndims(space);
        if (rank_ >= 1 && rank_ <= MaxRank)
            H5Sget_simple_extent_dims(space, extent_, nullptr);
        H5Sclose(space);
    }
}

ChunkColumn::~ChunkColumn()
{
    H5Dclose(dataset_);
}

bool ChunkColumn::append(const void* records, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(records);
    while (count > 0) {
        const std::size_t taken = std::min(count, chunkRecords_ - filled_);
        std::memcpy(chunk_.data() + filled_ * recordBytes_, bytes, taken * recordBytes_);
        filled_ += taken;
        bytes += taken * recordBytes_;
        count -= taken;
        if (filled_ == chunkRecords_ && !writeChunk(chunkRecords_))
            return false;
    }
    return true;
}

bool ChunkColumn::finish()
{
    return filled_ == 0 || writeChunk(filled_);
}

bool ChunkColumn::writeChunk(std::size_t records)
{
    // The last chunk is written whole, as HDF5 writes it: zeros past the
    // end, which no reader sees. The dataset grows to hold the records
    // first.
    if (records < chunkRecords_)
        std::memset(chunk_.data() + records * recordBytes_, 0, (chunkRecords_ - records) * recordBytes_);
    const std::vector<unsigned char>& deflated = deflater_.deflate(chunk_.data(), chunk_.size(), elementBytes_);
    extent_[0] = before_ + records;
    hsize_t offset[MaxRank] = {before_, 0, 0};
    errno = 0;
    if (rank_ < 1 || rank_ > MaxRank || H5Dset_extent(dataset_, extent_) < 0
        || H5Dwrite_chunk(dataset_, H5P_DEFAULT, 0, offset, deflated.size(), deflated.data()) < 0) {
        failure_ = errno;
        return false;
    }
    before_ += records;
    filled_ = 0;
    return true;
}

} // namespace tropolux
