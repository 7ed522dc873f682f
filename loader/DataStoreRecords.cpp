#include "loader/DataStoreRecords.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace korva {

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
constexpr size_t kChunkBytes = DataValueArray::kChunkSize * sizeof(double);
static_assert(kChunkBytes % kLargePage == 0);
// Chunks kept ready ahead of the writer: enough to ride out a slow clear, little memory.
constexpr size_t kChunksAhead = 2;
constexpr unsigned kMaxPreparers = 2;
} // namespace

// Helper threads that keep a few touched chunks ready.
class DataValueArray::Preparer {
public:
    Preparer()
    {
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned count = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, kMaxPreparers);
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] { Run(); });
    }

    ~Preparer()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    Chunk Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || failed_; });
        if (ready_.empty())
            return AllocateChunk(false);
        Chunk chunk = std::move(ready_.front());
        ready_.pop_front();
        // Only helpers wait here besides the writer; one of them may prepare the next chunk.
        changed_.notify_one();
        return chunk;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || ready_.size() + busy_ < kChunksAhead; });
            if (stop_)
                return;
            ++busy_;
            lock.unlock();
            Chunk chunk;
            try {
                chunk = AllocateChunk(true);
            } catch (const std::bad_alloc&) {
            }
            lock.lock();
            --busy_;
            if (!chunk) {
                // Out of memory: the writer allocates for itself and reports the failure.
                failed_ = true;
                changed_.notify_all();
                return;
            }
            ready_.push_back(std::move(chunk));
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    size_t busy_ = 0;
    bool stop_ = false;
    bool failed_ = false;
    std::vector<std::thread> threads_;
};

DataValueArray::DataValueArray(int64_t capacity)
    : capacity_(capacity < 0 ? 0 : capacity)
{
}

DataValueArray::~DataValueArray() = default;
DataValueArray::DataValueArray(DataValueArray&&) noexcept = default;
DataValueArray& DataValueArray::operator=(DataValueArray&&) noexcept = default;

void DataValueArray::ChunkFree::operator()(double* chunk) const { std::free(chunk); }

void DataValueArray::PrepareAhead(bool on)
{
    prepareAhead_ = on;
    if (!on)
        preparer_.reset();
}

DataValueArray::Chunk DataValueArray::TakeChunk(size_t chunk)
{
    if (prepareAhead_ && !preparer_ && chunk > 0)
        preparer_ = std::make_unique<Preparer>();
    return preparer_ ? preparer_->Take() : AllocateChunk(false);
}

DataValueArray::Chunk DataValueArray::AllocateChunk(bool touch)
{
    // Values are written once, in bulk: large pages spare the import most of its page
    // faults. Where the system offers none, the advice is simply ignored.
    void* memory = std::aligned_alloc(kLargePage, kChunkBytes);
    if (!memory)
        throw std::bad_alloc();
    madvise(memory, kChunkBytes, MADV_HUGEPAGE);
    if (touch) {
        // One write per small page maps every page, large or small.
        volatile char* bytes = static_cast<char*>(memory);
        for (size_t i = 0; i < kChunkBytes; i += 4096)
            bytes[i] = 0;
    }
    return Chunk(static_cast<double*>(memory));
}

} // namespace korva
