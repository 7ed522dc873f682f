#include "loader/DataStoreRecords.h"

#include "loader/StartThreads.h"
#include "platform/LargePages.h"
#include "platform/UsableCores.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace korva {

namespace {
constexpr size_t kChunkBytes = DataValueArray::kChunkSize * sizeof(double);
static_assert(kChunkBytes % kLargePage == 0);
// Chunks kept ready ahead of the writer: enough to ride out a slow clear, little memory. Until
// the writer has taken a few, one is enough: a file of a chunk or two would leave the others
// cleared for nothing, which on a busy machine takes time from the import's own threads.
constexpr size_t kChunksAhead = 2;
constexpr size_t kChunksAheadAtFirst = 1;
constexpr size_t kChunksTakenBeforeMore = 2;
constexpr unsigned kMaxPreparers = 2;
} // namespace

// Helper threads that keep a few touched chunks ready.
class DataValueArray::Preparer {
public:
    Preparer()
    {
        const unsigned cores = UsableCores();
        const unsigned count = std::clamp(cores > 2 ? cores - 2 : 1u, 1u, kMaxPreparers);
        StartThreads(
            threads_, count, [this] { Run(); }, [this] { Stop(); });
        // Without a helper the writer allocates every chunk itself.
        if (threads_.empty())
            failed_ = true;
    }

    ~Preparer()
    {
        Stop();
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
        ++taken_;
        // Only helpers wait here besides the writer; one of them may prepare the next chunk.
        changed_.notify_one();
        return chunk;
    }

private:
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] {
                const size_t ahead = taken_ >= kChunksTakenBeforeMore ? kChunksAhead : kChunksAheadAtFirst;
                return stop_ || ready_.size() + busy_ < ahead;
            });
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
            try {
                ready_.push_back(std::move(chunk));
            } catch (const std::bad_alloc&) {
                failed_ = true;
                changed_.notify_all();
                return;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> ready_;
    size_t busy_ = 0;
    size_t taken_ = 0;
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

void DataValueArray::PrepareAhead(bool on, bool fromFirstChunk)
{
    prepareAhead_ = on;
    if (!on)
        preparer_.reset();
    else if (fromFirstChunk && !preparer_ && chunks_.empty())
        preparer_ = std::make_unique<Preparer>();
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
    AdviseLargePages(memory, kChunkBytes);
    if (touch) {
        // One write per small page maps every page, large or small.
        volatile char* bytes = static_cast<char*>(memory);
        for (size_t i = 0; i < kChunkBytes; i += 4096)
            bytes[i] = 0;
    }
    return Chunk(static_cast<double*>(memory));
}

namespace {

// Large buffers are mappings of whole large pages (mremap moves their page tables when they
// grow); smaller ones live on the heap. The capacity alone tells which: a mapping holds at
// least a large page less one element, a heap buffer at most half a large page.
bool IsMapped(size_t capacity) { return capacity * sizeof(double) + sizeof(double) > kLargePage; }

size_t MappedBytes(size_t capacity) { return WholeLargePages(capacity * sizeof(double)); }

} // namespace

DoubleBuffer::DoubleBuffer(DoubleBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , capacity_(std::exchange(other.capacity_, 0))
{
}

DoubleBuffer& DoubleBuffer::operator=(DoubleBuffer&& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

DoubleBuffer::~DoubleBuffer() { Release(); }

void DoubleBuffer::push_back(double v)
{
    if (size_ == capacity_) {
        size_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
        void* grown = nullptr;
        if (!IsMapped(capacity)) {
            grown = std::realloc(static_cast<void*>(data_), capacity * sizeof(double));
        } else {
            const size_t bytes = MappedBytes(capacity);
            capacity = bytes / sizeof(double);
            grown = GrowIntoMapping(
                data_, size_ * sizeof(double), IsMapped(capacity_) ? MappedBytes(capacity_) : 0, bytes);
        }
        if (!grown)
            throw std::bad_alloc();
        data_ = static_cast<double*>(grown);
        capacity_ = capacity;
    }
    data_[size_++] = v;
}

void DoubleBuffer::Release()
{
    if (data_ && IsMapped(capacity_))
        ReleaseMapping(data_, MappedBytes(capacity_));
    else
        std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

PointTable::PointTable(int mask)
{
    for (int k = 0; k < 3; ++k) {
        if (mask >= 1 && mask <= 7 && (mask & (1 << k)) != 0)
            columns_[k] = std::make_unique<DoubleBuffer>();
    }
}

RParam PointTable::operator[](long long point) const
{
    Check(point);
    RParam p;
    for (int k = 0; k < 3; ++k) {
        if (columns_[k])
            p.value[k] = (*columns_[k])[static_cast<size_t>(point)];
    }
    if (!children_.empty()) {
        const Children& c = children_[static_cast<size_t>(point)];
        p.childCount = c.count;
        p.childGrids[0] = c.grids[0];
        p.childGrids[1] = c.grids[1];
    }
    return p;
}

int64_t PointTable::Bytes() const
{
    int64_t bytes = static_cast<int64_t>(children_.capacity() * sizeof(Children));
    for (const auto& column : columns_)
        bytes += column ? static_cast<int64_t>(column->capacity() * sizeof(double)) : 0;
    return bytes;
}

void PointTable::Add()
{
    if (count_ == INT_MAX)
        throw std::bad_alloc();
    for (auto& column : columns_) {
        if (column)
            column->push_back(-1.0);
    }
    if (!children_.empty())
        children_.emplace_back();
    ++count_;
}

void PointTable::SetCoordinate(int parameter, int point, double value)
{
    Check(point);
    if (parameter < 0 || parameter > 2 || !columns_[parameter])
        DynamicArrayIndexFault(parameter, 3);
    (*columns_[parameter])[static_cast<size_t>(point)] = value;
}

bool PointTable::AddChild(int point, int grid)
{
    Check(point);
    if (children_.empty())
        children_.resize(static_cast<size_t>(count_));
    Children& c = children_[static_cast<size_t>(point)];
    if (c.count >= 2)
        return false;
    c.grids[c.count++] = grid;
    return true;
}

} // namespace korva
