#pragma once
// The data store: the grids, element tables, count variables, variable descriptions and values
// an import produced, and the queries over them. Only the import run writes it; everyone else
// reads, and any number of threads may do so at once while no import runs.
#include "loader/DataStoreRecords.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

namespace korva {

class ImportRun;

class DataStore {
public:
    // Room for capacity values (at least 1), taken as they arrive.
    explicit DataStore(int64_t capacity);
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // 1 while the store holds a complete import; the queries answer -2 otherwise.
    int Loaded() const { return loaded_; }
    int64_t Capacity() const { return values_.Capacity(); }

    // Store lookups by number (after an import, or while it runs).
    int FindVariable(int number) const;
    int FindN(int number) const;
    int GridSuffixToIndex(int number, SGridIndex parent) const;
    int ElementSuffixToIndex(int number, SGridIndex parent) const;

    // Store queries. They only read, so any number of threads may call them at once while no
    // import runs. Results: -2 no data loaded, -1 an index outside its table, 0 success.
    int GetScalarCount() const;
    int GetTotalDataCount() const;
    int GetScalarInfo(int variable, SScalarTable* out) const;
    int GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const;
    // out is sized to the grid's points; the index of a record already there stays as it was.
    int GetGridValues(int grid, std::vector<RParam>& out) const;
    int GetElementInfo(int table, int& vertexGrid, int& polygonCount) const;
    // out is sized to the table's polygons.
    int GetElementValues(int table, std::vector<SPolygon>& out) const;
    bool HasElement(int grid, int& table) const;
    int GetGridSelectionIndex(int variable, int horizontal, int& grid1, int& grid2) const;
    int GetElementIndex(
        int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const;
    // tables receives the element tables whose polygons use the grid; tableCount is its size.
    int GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
        SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const;
    int GetXYIndex(int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid,
        SGridIndex* parameterIndex) const;
    int CollectSelectionScalar(int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const;
    // The entries CollectSelectionScalar gives, handed to visit in order a block at a time, so
    // that a curve of millions of points needs no list of them all. No result exceeds bound:
    // the variable's number of values, or with a selection the number of values at its point
    // of one fixed parameter.
    using ParamBlockVisitor = std::function<void(const RParam* entries, int count, int bound)>;
    void VisitSelectionScalar(int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const;
    int CollectSelectionScalarOnElement(int variable, const RParam* selection, DynamicArray<RParam>& out) const;
    // 0.0 for an index outside the stored values.
    double GetScalar(int index) const;
    // Both write the matching values in storage order, as many as out holds, and return how
    // many records match (more than out's size when it was too small).
    int GetCoupledXYScalar(int variable, int xyGrid, SGridIndex parameterIndex, std::span<double> out) const;
    double GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const;
    int GetElementScalar(int variable, int table, SGridIndex parameterIndex, std::span<double> out) const;

    // Read-only views of the store's tables for tools and tests, whatever the import's outcome
    // (after a failed import, what was read so far). Only the interpreter writes the store.
    class GridTableView {
    public:
        explicit GridTableView(const std::vector<StoreGrid>& grids)
            : grids_(grids)
        {
        }
        int Length() const { return static_cast<int>(grids_.size()); }
        const StoreGrid& operator[](long long g) const
        {
            if (g < 0 || g >= Length())
                DynamicArrayIndexFault(g, Length());
            return grids_[static_cast<size_t>(g)];
        }
        auto begin() const { return grids_.begin(); }
        auto end() const { return grids_.end(); }

    private:
        const std::vector<StoreGrid>& grids_;
    };
    GridTableView Grids() const { return GridTableView(grids_); }
    const DynamicArray<SElementTable>& ElementTable() const { return elementTables_; }
    const DynamicArray<SScalarTable>& ScalarTable() const { return scalarTable_; }
    const DynamicArray<SNTable>& NTable() const { return nTable_; }
    int64_t StoredValueCount() const { return valueCount_; }
    // The stored value with that index as one record, built from the store's columns.
    SDataValue ValueRecord(int64_t index) const;
    // Bytes the store holds for the imported data.
    int64_t StoreBytes() const;
    // How many stored values the selection queries have looked at since the store was made,
    // grouping them for the index included; tests check with it that a curve costs its own
    // values rather than all of its variable's.
    int64_t SelectionValuesVisited() const { return selectionValuesVisited_.load(std::memory_order_relaxed); }

private:
    friend class ImportRun;
    // The loader takes the answers away when it compiles a new program.
    friend class RKorvaDataLoader;
    void Unload() { loaded_ = 0; }
    // The grid points (t, x, y) and element of the values, one record per run of values:
    // the values of one run lie at `perPoint` values per point, and from one point to the
    // next the points of the fields in `step` (bits 0 t, 1 x, 2 y, 3 element) advance by one.
    // Values read in one iteration of a grid repeat thus share one address, and a whole repeat
    // usually one run.
    struct AddressRun {
        int64_t first = 0; // storage index of the run's first value
        SGridIndex at[4] = {}; // t, x, y and element of that value
        int perPoint = 0; // 0 while the run has not left its first point
        int step = 0;
    };
    // Storage indices first, first + stride, ... (count of them) of one variable.
    struct IndexSegment {
        int32_t first = 0;
        int32_t stride = 0;
        int32_t count = 0;
    };
    // The values of one variable grouped by where they lie (one grid point of a parameter, or one
    // element), the groups ordered by a coordinate of that place, so that a selection finds its
    // groups by binary search and walks only their values.
    struct ValueGroups {
        struct Group {
            double coordinate; // the grid point's coordinate, or the x of the element's centre
            double other; // the y of the element's centre
            int32_t first; // the group's first entry of order
            int32_t count;
        };
        // The groups by coordinate (those whose coordinate is not finite last), then in the order
        // of their first values.
        std::vector<Group> groups;
        size_t finiteGroups = 0;
        // Storage indices of the grouped values, group by group, in storage order within a
        // group; empty when that is the variable's own order of values (entry k then stands
        // for the variable's k-th value).
        std::vector<int32_t> order;
        // How many of the variable's values, from the first, are looked at: all, or for
        // elements those before the first value without one.
        int64_t covered = 0;
    };
    // The groups of a variable's values by its t, x and y points and by its elements, each built
    // by the first query that needs it, whichever thread that is, and kept with the variable.
    struct SelectionIndex {
        std::once_flag built[4];
        ValueGroups groups[4];
    };
    // Holds a variable's selection index; a copy starts with an empty one of its own.
    class SelectionIndexHolder {
    public:
        SelectionIndexHolder() = default;
        SelectionIndexHolder(const SelectionIndexHolder&) { }
        SelectionIndexHolder& operator=(const SelectionIndexHolder&)
        {
            index_ = std::make_unique<SelectionIndex>();
            return *this;
        }
        SelectionIndexHolder(SelectionIndexHolder&&) noexcept = default;
        SelectionIndexHolder& operator=(SelectionIndexHolder&&) noexcept = default;
        SelectionIndex& operator*() const { return *index_; }

    private:
        std::unique_ptr<SelectionIndex> index_ = std::make_unique<SelectionIndex>();
    };
    static constexpr int kGroupsByElement = 3;

    // The values of one variable, in storage order, as segments filled while the import runs;
    // after a successful import also what the lookups need.
    struct VariableIndex {
        std::vector<IndexSegment> segments;
        // Values of the variable in the segments before each segment.
        std::vector<int64_t> before;
        int64_t count = 0;
        bool hasT = false;
        bool hasX = false;
        bool hasY = false;
        // The address order equals storage order, so byAddress is not kept.
        bool addressIsStorage = true;
        // The variable's storage indices sorted by (t, x, y) address.
        std::vector<int32_t> byAddress;
        // Filled on demand by readers, which share the store; see Groups.
        SelectionIndexHolder selection;
    };

    int StoredVariableCount() const;
    const StoreGrid& Grid(int g) const { return Grids()[g]; }
    int CollectScalarsOn(int variable, SGridIndex SDataValue::*field, int gridOrTable, SGridIndex parameterIndex,
        std::span<double> out) const;
    // The address of a stored value (its value and variable left out); hint is the run of the
    // previous call, which makes a walk through increasing indices cheap.
    SDataValue AddressOf(int64_t index, size_t& hint) const { return AddressIn(runs_, index, hint); }
    static SDataValue AddressIn(const std::vector<AddressRun>& runs, int64_t index, size_t& hint);
    // A value's (t, x, y) address for ordering; a missing parameter reads (-1, -1) whatever
    // point the record holds.
    using AddressKey = std::array<int, 6>;
    static AddressKey KeyOf(const SDataValue& v)
    {
        return {v.t.grid, v.t.grid < 0 ? -1 : v.t.point, v.x.grid, v.x.grid < 0 ? -1 : v.x.point, v.y.grid,
            v.y.grid < 0 ? -1 : v.y.point};
    }
    // Fills v.byAddress: the variable's indices by address, storage order among equals.
    static void SortByAddress(const std::vector<AddressRun>& runs, VariableIndex& v);
    // The storage index of a variable's k-th value, in storage or in address order.
    static int64_t StorageIndexAt(const VariableIndex& v, int64_t k);
    static int64_t AddressOrderAt(const VariableIndex& v, int64_t k);
    // Calls f(storage index) for every value of a variable, in storage order.
    template <typename F> static void ForEachValue(const VariableIndex& v, F&& f)
    {
        for (const IndexSegment& s : v.segments) {
            int64_t i = s.first;
            for (int32_t n = 0; n < s.count; ++n, i += s.stride)
                f(i);
        }
    }
    // Calls f(storage index) for `count` of a variable's values from its `first`-th on.
    template <typename F> static void ForEachValueFrom(const VariableIndex& v, int64_t first, int64_t count, F&& f)
    {
        auto segment
            = static_cast<size_t>(std::upper_bound(v.before.begin(), v.before.end(), first) - v.before.begin()) - 1;
        int64_t n = first - v.before[segment];
        for (; count > 0 && segment < v.segments.size(); ++segment, n = 0) {
            const IndexSegment& s = v.segments[segment];
            for (; n < s.count && count > 0; ++n, --count)
                f(s.first + static_cast<int64_t>(s.stride) * n);
        }
    }
    // The variable's values grouped by their t, x or y point (kind 0, 1, 2) or by their element
    // (kGroupsByElement), built on first use.
    const ValueGroups& Groups(const VariableIndex& v, int kind) const;
    ValueGroups GroupByPoint(const VariableIndex& v, int parameter) const;
    ValueGroups GroupByElement(const VariableIndex& v) const;
    // Groups the first `covered` values by key(storage index), a number below keyCount or -1 for
    // none; describe(key, coordinate, other) places a group that has values, or leaves it out.
    template <typename Key, typename Describe>
    static ValueGroups GroupBy(
        const VariableIndex& v, int64_t covered, size_t keyCount, Key&& key, Describe&& describe);
    // Calls f(storage index) for the values of one group, in storage order.
    template <typename F>
    static void ForEachGroupValue(
        const VariableIndex& v, const ValueGroups& groups, const ValueGroups::Group& group, F&& f)
    {
        if (groups.order.empty()) {
            ForEachValueFrom(v, group.first, group.count, f);
            return;
        }
        for (int32_t k = 0; k < group.count; ++k)
            f(static_cast<int64_t>(groups.order[static_cast<size_t>(group.first + k)]));
    }
    // Storage indices, in storage order, of the values that lie within the tolerance of the
    // selection for one of the parameters in `fixed` (bits 1 t, 2 x, 4 y): of the parameter
    // that leaves the fewest. The others still have to be tested.
    std::vector<int32_t> SelectedValues(const VariableIndex& v, int fixed, const RParam& selection) const;
    // Tests damage a loaded store through it to show that its readers survive bad links.
    friend struct StoreDamage;

    // The tables; only the import run writes them.
    std::vector<StoreGrid> grids_;
    DynamicArray<SElementTable> elementTables_;
    DynamicArray<SScalarTable> scalarTable_;
    DynamicArray<SNTable> nTable_;
    DataValueArray values_;
    int64_t valueCount_ = 0;
    std::vector<AddressRun> runs_;
    std::vector<VariableIndex> variables_;
    std::unordered_map<int, int> variableNumbers_;
    std::unordered_map<int, int> countNumbers_;
    int loaded_ = 0;
    mutable std::atomic<int64_t> selectionValuesVisited_ {0};
    void CountVisited(int64_t values) const { selectionValuesVisited_.fetch_add(values, std::memory_order_relaxed); }
};

} // namespace korva
