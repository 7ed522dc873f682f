#pragma once
// Records of the data store: the grid tree with its points, the element tables with their
// polygons, the count variables, the variable descriptions and the imported values.
#include "platform/DynamicArray.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace korva {

// Parameter bits of a variable's description (parameters, independentParameters,
// selectionMask) and of a grid's mask: t, x and y, x and y together (a coupled grid), and
// the element bit of a variable on elements (the mask of an element grid).
enum ParameterBit : int {
    kParameterT = 1,
    kParameterX = 2,
    kParameterY = 4,
    kParameterXY = kParameterX | kParameterY,
    kParameterElement = 16,
};

// Address of one grid point (or, in SDataValue::element, of one element). Kept without
// initialisers so that value records stay trivially constructible.
struct SGridIndex {
    int grid;
    int point;
    friend bool operator==(const SGridIndex&, const SGridIndex&) = default;
};

struct RParam {
    double value[3] = {-1.0, -1.0, -1.0};
    int childCount = 0;
    int childGrids[2] = {-1, -1};
    int index = -1;
};

// A growing array of doubles. Large ones are mappings of whole large pages that grow by moving
// their page tables, so a growing column is neither copied nor touched again at each doubling.
class DoubleBuffer {
public:
    DoubleBuffer() = default;
    DoubleBuffer(DoubleBuffer&& other) noexcept;
    DoubleBuffer& operator=(DoubleBuffer&& other) noexcept;
    ~DoubleBuffer();
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    double& operator[](size_t i) { return data_[i]; }
    double operator[](size_t i) const { return data_[i]; }
    void push_back(double v);

private:
    void Release();

    double* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// The points of a grid: a column of numbers for each parameter the grid holds (a parameter it
// does not hold reads -1.0) and, once a grid hangs under one of them, the child grids of every
// point. A point reads as an RParam record built on demand.
class PointTable {
public:
    explicit PointTable(int mask = 0);

    int Length() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // The point as a record (index -1); an index outside the table aborts like a DynamicArray's.
    RParam operator[](long long point) const;
    double Coordinate(int parameter, int point) const
    {
        Check(point);
        return columns_[parameter] ? (*columns_[parameter])[static_cast<size_t>(point)] : -1.0;
    }
    int64_t Bytes() const;

    // Writing, for the interpreter.
    void Add();
    void SetCoordinate(int parameter, int point, double value);
    // Hangs grid under the point; false when it has two already.
    bool AddChild(int point, int grid);

    class Iterator {
    public:
        Iterator(const PointTable* table, int point)
            : table_(table)
            , point_(point)
        {
        }
        RParam operator*() const { return (*table_)[point_]; }
        Iterator& operator++()
        {
            ++point_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return point_ != other.point_; }

    private:
        const PointTable* table_;
        int point_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, count_); }

private:
    struct Children {
        int count = 0;
        int grids[2] = {-1, -1};
    };
    void Check(long long point) const
    {
        if (point < 0 || point >= count_)
            DynamicArrayIndexFault(point, count_);
    }

    int count_ = 0;
    std::unique_ptr<DoubleBuffer> columns_[3];
    // Empty until a grid hangs under one of the points.
    std::vector<Children> children_;
};

// One grid of the store as it is filled and kept.
struct StoreGrid {
    int number = 0;
    int mask = 0;
    int elementTable = -1;
    int assigned = 0;
    PointTable points;
    SGridIndex parent = {-1, -1};
};

struct SPolygon {
    int vertexCount = 0;
    int vertices[4] = {0, 0, 0, 0};
};

// A copy shares the polygons with its source.
struct SElementTable {
    int number = 0;
    int vertexGrid = -1;
    SGridIndex parent = {-1, -1};
    int elementGrid = -1;
    DynamicArray<SPolygon> polygons;
};

struct SNTable {
    int number = 0;
    int value = 0;
};

// One imported value as the queries' callers see it; the store keeps the numbers, addresses and
// variables apart and builds this record on demand.
struct SDataValue {
    SGridIndex t;
    SGridIndex x;
    SGridIndex y;
    SGridIndex element;
    double value;
    int scalar;
};
static_assert(std::is_trivially_default_constructible_v<SDataValue>);
static_assert(std::is_trivially_copyable_v<SDataValue>);

struct SScalarTable {
    int number = 0;
    int parameters = 0;
    int independentParameters = 0;
    int parameterCount = 0;
    int gridCount = 0;
    int grids[3] = {-1, -1, -1};
    int tGrid = -1;
    int xGrid = -1;
    int yGrid = -1;
    int elementTable = -1;
    int selectionKind = 0;
    int selectionMask = 0;
};

// The numbers of a store's values, in storage order. Its capacity is a limit: memory is taken
// in chunks as values are written, and a fresh chunk is left uninitialised, so a large capacity
// costs nothing until values arrive. An index outside the capacity, or reading a value never
// reached by a write, is a programming error and aborts like a DynamicArray index.
class DataValueArray {
public:
    explicit DataValueArray(int64_t capacity);
    ~DataValueArray();
    DataValueArray(DataValueArray&&) noexcept;
    DataValueArray& operator=(DataValueArray&&) noexcept;

    int64_t Capacity() const { return capacity_; }

    // Writable value; allocates its chunk on first use.
    double& operator[](int64_t index)
    {
        if (index < 0 || index >= capacity_)
            DynamicArrayIndexFault(index, capacity_);
        const size_t chunk = static_cast<size_t>(index / kChunkSize);
        if (chunk >= chunks_.size())
            chunks_.resize(chunk + 1);
        if (!chunks_[chunk])
            chunks_[chunk] = TakeChunk(chunk);
        return chunks_[chunk][static_cast<size_t>(index % kChunkSize)];
    }

    double operator[](int64_t index) const
    {
        const size_t chunk = index < 0 ? 0 : static_cast<size_t>(index / kChunkSize);
        if (index < 0 || index >= capacity_ || chunk >= chunks_.size() || !chunks_[chunk])
            DynamicArrayIndexFault(index, capacity_);
        return chunks_[chunk][static_cast<size_t>(index % kChunkSize)];
    }

    // Drops every chunk (the capacity stays).
    void Clear() { chunks_.clear(); }
    // While an import writes values one after the other, helper threads prepare the next
    // chunks, so that the system clears their pages beside the writer rather than in its way.
    // They start with the second chunk, so small imports cost nothing extra, or at once with
    // the first when the caller expects more values than a chunk holds. Prepared chunks never
    // used are given back when this is turned off.
    void PrepareAhead(bool on, bool fromFirstChunk = false);
    // Bytes taken by values so far.
    int64_t AllocatedBytes() const
    {
        int64_t chunks = 0;
        for (const auto& c : chunks_)
            chunks += c ? 1 : 0;
        return chunks * kChunkSize * static_cast<int64_t>(sizeof(double));
    }

    // 4 MB chunks: a whole number of 2 MB pages, which the system can map with few faults.
    static constexpr int64_t kChunkSize = 524288;

private:
    struct ChunkFree {
        void operator()(double* chunk) const;
    };
    using Chunk = std::unique_ptr<double[], ChunkFree>;
    class Preparer;
    // Uninitialised memory for kChunkSize values; touch maps its pages at once.
    static Chunk AllocateChunk(bool touch);
    Chunk TakeChunk(size_t chunk);

    int64_t capacity_;
    std::vector<Chunk> chunks_;
    bool prepareAhead_ = false;
    std::unique_ptr<Preparer> preparer_;
};

} // namespace korva
