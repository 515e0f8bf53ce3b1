#include "export/ChunkColumn.h"

#include <H5Dpublic.h>
#include <H5Ppublic.h>
#include <H5Spublic.h>
#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>

namespace tropolux {

ChunkDeflater::ChunkDeflater(int level) : level_(level)
{
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned t = 0; t < threads; ++t)
        threads_.emplace_back([this] { work(); });
}

ChunkDeflater::~ChunkDeflater()
{
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    waiting_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

std::future<std::vector<unsigned char>> ChunkDeflater::deflate(std::vector<unsigned char> chunk, std::size_t elementBytes)
{
    std::promise<std::vector<unsigned char>> deflated;
    std::future<std::vector<unsigned char>> bytes = deflated.get_future();
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(chunk), elementBytes, std::move(deflated)});
    }
    waiting_.notify_one();
    return bytes;
}

void ChunkDeflater::work()
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level_);
    std::vector<unsigned char> shuffled;
    std::vector<unsigned char> room;
    for (;;) {
        std::unique_lock lock(mutex_);
        waiting_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
        // What is left when the file is given up is not wanted any more.
        if (stopped_)
            break;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        if (!compressor) {
            job.deflated.set_exception(std::make_exception_ptr(std::bad_alloc()));
            continue;
        }
        // HDF5's shuffle: byte b of element e goes to b * elements + e, so
        // that the high bytes of small counts, all zero, lie together.
        const unsigned char* data = job.chunk.data();
        const std::size_t bytes = job.chunk.size();
        if (job.elementBytes > 1) {
            shuffled.resize(bytes);
            const std::size_t elements = bytes / job.elementBytes;
            for (std::size_t b = 0; b < job.elementBytes; ++b) {
                unsigned char* to = shuffled.data() + b * elements;
                const unsigned char* from = data + b;
                for (std::size_t e = 0; e < elements; ++e)
                    to[e] = from[e * job.elementBytes];
            }
            data = shuffled.data();
        }
        // Deflated into the thread's room for the worst case, handed on in
        // as many bytes as it takes: mostly zeros, a day of counts packs to
        // a few per cent.
        room.resize(libdeflate_zlib_compress_bound(compressor, bytes));
        const std::size_t packed = libdeflate_zlib_compress(compressor, data, bytes, room.data(), room.size());
        job.chunk = {};
        job.deflated.set_value(std::vector<unsigned char>(room.begin(), room.begin() + std::ptrdiff_t(packed)));
    }
    libdeflate_free_compressor(compressor);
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
        if (filled_ == chunkRecords_) {
            handOver(chunkRecords_);
            // The oldest is written as soon as it is ready, and waited for
            // when too many are on their way.
            while (!deflating_.empty()
                   && (deflating_.size() > MaxDeflating
                       || deflating_.front().bytes.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
                if (!writeFirst())
                    return false;
        }
    }
    return true;
}

bool ChunkColumn::finish()
{
    if (filled_ > 0)
        handOver(filled_);
    while (!deflating_.empty())
        if (!writeFirst())
            return false;
    return true;
}

void ChunkColumn::handOver(std::size_t records)
{
    // The last chunk is written whole, as HDF5 writes it: zeros past the
    // end, which no reader sees.
    if (records < chunkRecords_)
        std::memset(chunk_.data() + records * recordBytes_, 0, (chunkRecords_ - records) * recordBytes_);
    std::vector<unsigned char> full(chunk_.size());
    full.swap(chunk_);
    deflating_.push_back(Deflating{deflater_.deflate(std::move(full), elementBytes_), records});
    filled_ = 0;
}

bool ChunkColumn::writeFirst()
{
    Deflating first = std::move(deflating_.front());
    deflating_.pop_front();
    std::vector<unsigned char> deflated;
    try {
        deflated = first.bytes.get();
    } catch (const std::bad_alloc&) {
        failure_ = ENOMEM;
        return false;
    }
    // The dataset grows to hold the records first.
    const std::size_t records = first.records;
    extent_[0] = before_ + records;
    hsize_t offset[MaxRank] = {before_, 0, 0};
    errno = 0;
    if (rank_ < 1 || rank_ > MaxRank || H5Dset_extent(dataset_, extent_) < 0
        || H5Dwrite_chunk(dataset_, H5P_DEFAULT, 0, offset, deflated.size(), deflated.data()) < 0) {
        failure_ = errno;
        return false;
    }
    before_ += records;
    return true;
}

} // namespace tropolux
