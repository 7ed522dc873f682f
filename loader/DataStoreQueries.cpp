// Queries over the data store. The values of a variable are walked through its index segments
// and their addresses through the address runs, point lookups search the variable's values in
// address order, and a selection's values are found through the variable's values grouped by
// grid point or element; every answer is that of a plain scan over all values (storage order,
// first match).
#include "loader/DataStore.h"
#include "loader/LoaderErrors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

namespace korva {
namespace {

// Two addresses are the same only when both the grid and the point agree, so an unset address
// (grid -1) equals only another unset one with the same point.
bool SameAddress(const SGridIndex& stored, const SGridIndex& wanted)
{
    return stored.grid == wanted.grid && stored.point == wanted.point;
}

// The first k in [first, last) for which before(k) is false; before holds on a leading part.
template <typename F> int64_t PartitionPoint(int64_t first, int64_t last, F&& before)
{
    // A binary search that halves [first, last) until it is empty. For example, with before(k)
    // being k < 3 on [0, 10): middle 5 fails so last is 5, middle 2 holds so first is 3, middle 4
    // fails so last is 4, middle 3 fails so last is 3, and 3 is returned. An empty range returns
    // first unchanged.
    while (first < last) {
        const int64_t middle = first + (last - first) / 2;
        if (before(middle))
            first = middle + 1;
        else
            last = middle;
    }
    return first;
}

} // namespace

DataStore::DataStore(int64_t capacity)
    : values_(capacity)
{
    // The member initializer has already built values_ from capacity when this check runs; a
    // capacity of zero or below throws, so no store is made.
    if (capacity < 1)
        throw std::invalid_argument("the value capacity of a data store must be at least 1");
}

int DataStore::FindVariable(int number) const
{
    // Returns -1 for a number that was never registered; otherwise returns the position the map
    // holds for it.
    const auto it = variableNumbers_.find(number);
    return it == variableNumbers_.end() ? -1 : it->second;
}

int DataStore::FindN(int number) const
{
    // Works like FindVariable over the count numbers, with -1 when the number is unknown.
    const auto it = countNumbers_.find(number);
    return it == countNumbers_.end() ? -1 : it->second;
}

// The value getters see no values after a failed import, whose variables are incomplete.
int DataStore::StoredVariableCount() const { return loaded_ == 1 ? static_cast<int>(variables_.size()) : 0; }

// Runs must be sorted by first. Run r holds index when it starts at or before index and the next
// run, if any, starts after it. For example, with runs starting at 0, 10 and 20, index 15 and hint
// 0, run 0 fails because run 1 starts at 10, and run 1 holds. Callers that walk indices upward
// keep passing the same hint, so most lookups skip the search.
SDataValue DataStore::AddressIn(const std::vector<AddressRun>& runs, int64_t index, size_t& hint)
{
    // The run holding index: the hint's, the next one, or a search.
    auto holds = [&](size_t r) {
        return r < runs.size() && runs[r].first <= index && (r + 1 == runs.size() || runs[r + 1].first > index);
    };
    size_t r = hint;
    if (!holds(r)) {
        if (holds(r + 1)) {
            ++r;
        } else {
            const auto after = std::upper_bound(
                runs.begin(), runs.end(), index, [](int64_t i, const AddressRun& run) { return i < run.first; });
            // An index before the first run, or any index when there are no runs, has no address
            // and is reported through DynamicArrayIndexFault.
            if (after == runs.begin())
                DynamicArrayIndexFault(index, runs.empty() ? 0 : runs.front().first);
            r = static_cast<size_t>(after - runs.begin()) - 1;
        }
    }
    // The hint is updated so that the next call with a nearby index starts at this run.
    hint = r;
    const AddressRun& run = runs[r];
    // k counts how many whole points into the run the index lies. For example, first 10, perPoint
    // 3 and index 17 give k = 2. A perPoint of 0 keeps every field at the run's own address.
    const int k = run.perPoint > 0 ? static_cast<int>((index - run.first) / run.perPoint) : 0;
    SGridIndex at[4];
    for (int f = 0; f < 4; ++f)
        at[f] = {run.at[f].grid, run.at[f].point + ((run.step >> f) & 1) * k};
    // The value is left at 0.0 and the scalar at -1, so callers such as ValueRecord fill them in
    // themselves.
    return SDataValue {at[0], at[1], at[2], at[3], 0.0, -1};
}

int64_t DataStore::StorageIndexAt(const VariableIndex& v, int64_t k)
{
    // before holds, for each segment in turn, how many of the variable's values come before it, in
    // ascending order starting at 0. upper_bound minus one picks the segment holding k. For
    // example, with before {0, 4}, k = 5 falls in segment 1 and k = 3 in segment 0. k must lie in
    // [0, count).
    const auto segment = std::upper_bound(v.before.begin(), v.before.end(), k) - v.before.begin() - 1;
    const IndexSegment& s = v.segments[static_cast<size_t>(segment)];
    // For example, with segment 0 being {first 100, stride 2}, k = 3 gives 100 + 2 * 3 = 106; with
    // segment 1 being {first 300, stride 1}, k = 5 gives 300 + 1 * (5 - 4) = 301.
    return s.first + static_cast<int64_t>(s.stride) * (k - v.before[static_cast<size_t>(segment)]);
}

int64_t DataStore::AddressOrderAt(const VariableIndex& v, int64_t k)
{
    // When storage order already is address order, no byAddress table is consulted and the k-th
    // value is found through the segments instead.
    return v.addressIsStorage ? StorageIndexAt(v, k) : v.byAddress[static_cast<size_t>(k)];
}

void DataStore::SortByAddress(const std::vector<AddressRun>& runs, VariableIndex& v)
{
    struct Keyed {
        AddressKey key;
        int32_t index;
    };
    std::vector<Keyed> keyed;
    // The one hint is carried across every value, so AddressIn mostly reuses the run it found for
    // the previous value.
    size_t hint = 0;
    ForEachValue(v, [&](int64_t i) {
        keyed.push_back(Keyed {KeyOf(AddressIn(runs, i, hint)), static_cast<int32_t>(i)});
    });
    // Ties between equal keys are broken by storage index, so values with one address stay in
    // storage order. GetScalarByParameterIndex relies on this to take the first match in a run.
    std::sort(keyed.begin(), keyed.end(),
        [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
    // byAddress holds storage indices as int32_t, narrowed from int64_t when each Keyed entry was
    // built.
    v.byAddress.resize(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i)
        v.byAddress[i] = keyed[i].index;
}

SDataValue DataStore::ValueRecord(int64_t index) const
{
    // Unlike GetScalar, an index out of range is reported through DynamicArrayIndexFault rather
    // than answered with 0.0.
    if (index < 0 || index >= valueCount_)
        DynamicArrayIndexFault(index, valueCount_);
    size_t hint = 0;
    SDataValue record = AddressOf(index, hint);
    record.value = values_[index];
    // The variables are tried in order, and the loop stops at the first one whose segments hit
    // index. scalar stays -1 when no variable holds the index.
    for (size_t s = 0; s < variables_.size() && record.scalar < 0; ++s) {
        const std::vector<IndexSegment>& segments = variables_[s].segments;
        // upper_bound expects each variable's segments to be sorted by first; the segment checked
        // is the last one starting at or before index.
        const auto after = std::upper_bound(segments.begin(), segments.end(), index,
            [](int64_t i, const IndexSegment& segment) { return i < segment.first; });
        if (after == segments.begin())
            continue;
        const IndexSegment& segment = *(after - 1);
        const int64_t offset = index - segment.first;
        // A single-value segment matches only its own first index, which keeps its stride out of
        // the division. Otherwise the index must lie on the stride and inside count. For example,
        // with first 100, stride 3 and count 4, index 106 gives offset 6, then 6 / 3 = 2 < 4,
        // which matches. Index 112 gives 12 / 3 = 4, which does not.
        if (segment.count == 1 ? offset == 0 : offset % segment.stride == 0 && offset / segment.stride < segment.count)
            record.scalar = static_cast<int>(s);
    }
    return record;
}

int64_t DataStore::StoreBytes() const
{
    // Vectors are measured by capacity, so their reserved but unused room is counted as well.
    // DynamicArrays are measured by length times element size.
    int64_t bytes = values_.AllocatedBytes() + static_cast<int64_t>(runs_.capacity() * sizeof(AddressRun));
    for (const VariableIndex& v : variables_) {
        bytes += static_cast<int64_t>(v.segments.capacity() * sizeof(IndexSegment)
            + v.before.capacity() * sizeof(int64_t) + v.byAddress.capacity() * sizeof(int32_t));
    }
    for (const StoreGrid& g : grids_)
        bytes += g.points.Bytes();
    for (const SElementTable& t : elementTables_)
        bytes += static_cast<int64_t>(t.polygons.Length()) * static_cast<int64_t>(sizeof(SPolygon));
    bytes += static_cast<int64_t>(grids_.capacity() * sizeof(StoreGrid))
        + static_cast<int64_t>(elementTables_.Length()) * static_cast<int64_t>(sizeof(SElementTable))
        + static_cast<int64_t>(scalarTable_.Length()) * static_cast<int64_t>(sizeof(SScalarTable))
        + static_cast<int64_t>(nTable_.Length()) * static_cast<int64_t>(sizeof(SNTable));
    return bytes;
}

int DataStore::GridSuffixToIndex(int number, SGridIndex parent) const
{
    // A linear scan returning the first match. Only parameter grids (mask 1 to 7) qualify. A grid
    // with no parent (-1) matches any parent asked for; otherwise its parent must equal the one
    // given.
    for (int g = 0; g < static_cast<int>(grids_.size()); ++g) {
        const StoreGrid& grid = Grid(g);
        if (grid.mask >= 1 && grid.mask <= 7 && grid.number == number
            && (grid.parent.grid == -1 || grid.parent == parent))
            return g;
    }
    return -1;
}

int DataStore::ElementSuffixToIndex(int number, SGridIndex parent) const
{
    // The same scan as GridSuffixToIndex, restricted to grids whose mask is kParameterElement.
    for (int g = 0; g < static_cast<int>(grids_.size()); ++g) {
        const StoreGrid& grid = Grid(g);
        if (grid.mask == kParameterElement && grid.number == number && (grid.parent.grid == -1 || grid.parent == parent))
            return g;
    }
    return -1;
}

// Every Get query below answers kQueryNoData unless loaded_ is 1.
int DataStore::GetScalarCount() const { return loaded_ == 1 ? scalarTable_.Length() : kQueryNoData; }

int DataStore::GetTotalDataCount() const { return loaded_ == 1 ? static_cast<int>(valueCount_) : kQueryNoData; }

int DataStore::GetScalarInfo(int variable, SScalarTable* out) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    // A null out counts as a bad index, so nothing is written.
    if (variable < 0 || variable >= scalarTable_.Length() || !out)
        return kQueryBadIndex;
    const SScalarTable& d = scalarTable_[variable];
    out->number = d.number;
    out->parameters = d.parameters;
    out->independentParameters = d.independentParameters;
    out->parameterCount = d.parameterCount;
    out->gridCount = d.gridCount;
    // Only the first gridCount grids are copied, and at most 3; the remaining entries of
    // out->grids are left as they were.
    for (int i = 0; i < d.gridCount && i < 3; ++i)
        out->grids[i] = d.grids[i];
    out->tGrid = d.tGrid;
    out->xGrid = d.xGrid;
    out->yGrid = d.yGrid;
    out->elementTable = d.elementTable;
    out->selectionKind = d.selectionKind;
    out->selectionMask = d.selectionMask;
    return kQueryOk;
}

int DataStore::GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (grid < 0 || grid >= static_cast<int>(grids_.size()))
        return kQueryBadIndex;
    const StoreGrid& g = Grid(grid);
    mask = g.mask;
    pointCount = g.points.Length();
    elementTable = g.elementTable;
    // parent is optional; pass null to skip it.
    if (parent)
        *parent = g.parent;
    return kQueryOk;
}

int DataStore::GetGridValues(int grid, std::vector<RParam>& out) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (grid < 0 || grid >= static_cast<int>(grids_.size()))
        return kQueryBadIndex;
    const StoreGrid& g = Grid(grid);
    // Element grids and other masks outside 1 to 7 have no point values to return, so the query
    // answers kQueryNotFound.
    if (g.mask < 1 || g.mask > 7)
        return kQueryNotFound;
    // Only the three coordinates and the child links are written into each entry; any other RParam
    // fields keep whatever value the resize left.
    out.resize(static_cast<size_t>(g.points.Length()));
    for (int i = 0; i < g.points.Length(); ++i) {
        const RParam& p = g.points[i];
        std::copy(p.value, p.value + 3, out[i].value);
        out[i].childCount = p.childCount;
        out[i].childGrids[0] = p.childGrids[0];
        out[i].childGrids[1] = p.childGrids[1];
    }
    return kQueryOk;
}

int DataStore::GetElementInfo(int table, int& vertexGrid, int& polygonCount) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (table < 0 || table >= elementTables_.Length())
        return kQueryBadIndex;
    vertexGrid = elementTables_[table].vertexGrid;
    polygonCount = elementTables_[table].polygons.Length();
    return kQueryOk;
}

int DataStore::GetElementValues(int table, std::vector<SPolygon>& out) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (table < 0 || table >= elementTables_.Length())
        return kQueryBadIndex;
    const DynamicArray<SPolygon>& polygons = elementTables_[table].polygons;
    out.resize(static_cast<size_t>(polygons.Length()));
    for (int i = 0; i < polygons.Length(); ++i) {
        const SPolygon& p = polygons[i];
        out[i].vertexCount = p.vertexCount;
        // At most four vertices are copied per polygon, however large vertexCount is.
        for (int v = 0; v < p.vertexCount && v < 4; ++v)
            out[i].vertices[v] = p.vertices[v];
    }
    return kQueryOk;
}

bool DataStore::HasElement(int grid, int& table) const
{
    table = -1;
    // The first table built on the grid wins; table stays -1 and false is returned when none is.
    for (int e = 0; e < elementTables_.Length(); ++e) {
        if (elementTables_[e].vertexGrid == grid) {
            table = e;
            break;
        }
    }
    return table >= 0;
}

int DataStore::GetGridSelectionIndex(int variable, int horizontal, int& grid1, int& grid2) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (variable < 0 || variable >= scalarTable_.Length())
        return kQueryBadIndex;
    const SScalarTable& d = scalarTable_[variable];
    // horizontal names one parameter by its bit: 1 is t, 2 is x and 4 is y, matching the grid
    // masks used below. The variable must have that parameter as an independent one.
    if ((d.independentParameters & horizontal) == 0)
        return kQueryNotFound;
    grid1 = grid2 = -1;
    switch (d.selectionKind) {
    // For kind 3 the two grids other than the fixed parameter's are returned. For example, fixing
    // x (2) gives the t grid and the y grid. grid2 is set only by this kind.
    case 3:
        if (horizontal == 1) {
            grid1 = d.xGrid;
            grid2 = d.yGrid;
        } else if (horizontal == 2) {
            grid1 = d.tGrid;
            grid2 = d.yGrid;
        } else if (horizontal == 4) {
            grid1 = d.tGrid;
            grid2 = d.xGrid;
        }
        break;
    case 1:
        // For kind 1 there is one selection grid: the element table when the parameters include an
        // element, otherwise the x grid.
        grid1 = (d.parameters & kParameterElement) ? d.elementTable : d.xGrid;
        break;
    case 2: {
        int found = -1;
        for (int i = 0; i < d.gridCount && i < 3; ++i) {
            if (d.grids[i] >= 0 && d.grids[i] < static_cast<int>(grids_.size())
                && Grid(d.grids[i]).mask == horizontal) {
                found = d.grids[i];
                break;
            }
        }
        if (found >= 0) {
            const StoreGrid& g = Grid(found);
            if (g.points.Empty() || g.points[0].childCount == 0) {
                // With no child grids, the other parameter is the one left after removing
                // horizontal's bit from parameters. For example, parameters 3 (t and x) with
                // horizontal 1 give 2, which is the x grid.
                const int other = horizontal ^ d.parameters;
                grid1 = other == 4 ? d.yGrid : other == 2 ? d.xGrid : other == 1 ? d.tGrid : -1;
            } else {
                const RParam& first = g.points[0];
                for (int c = 0; c < first.childCount && c < 2; ++c) {
                    // Otherwise the first of at most two children of the first point whose mask
                    // shares a bit with the variable's parameters is taken.
                    if (Grid(first.childGrids[c]).mask & d.parameters) {
                        grid1 = first.childGrids[c];
                        break;
                    }
                }
            }
        } else {
            // When none of the variable's grids has the fixed mask, the parent of that parameter's
            // own grid is used, and -1 when that grid index is out of range.
            const int g = horizontal == 1 ? d.tGrid : horizontal == 2 ? d.xGrid : horizontal == 4 ? d.yGrid : -1;
            grid1 = g >= 0 && g < static_cast<int>(grids_.size()) ? Grid(g).parent.grid : -1;
        }
        break;
    }
    default:
        break;
    }
    // The answer is kQueryNoSelectionGrid whenever grid1 is still -1, which also covers kinds
    // other than 1, 2 and 3.
    return grid1 == -1 ? kQueryNoSelectionGrid : kQueryOk;
}

namespace {

// The test is strict, so a tolerance of 0 never matches, and a NaN on either side never matches.
bool Matches(double stored, double wanted, double tolerance) { return std::fabs(stored - wanted) < tolerance; }

// The first point, over the t grids among the variable's grids in order, whose t matches.
bool FirstMatchingTPoint(
    const DataStore::GridTableView& grids, const SScalarTable& d, double t, double tolerance, SGridIndex& at)
{
    // Only t grids (mask 1) are searched, by coordinate 0. The first matching point of the
    // earliest such grid in d.grids is returned.
    for (int i = 0; i < d.gridCount && i < 3; ++i) {
        const StoreGrid& g = grids[d.grids[i]];
        if (g.mask != 1)
            continue;
        for (int p = 0; p < g.points.Length(); ++p) {
            if (Matches(g.points.Coordinate(0, p), t, tolerance)) {
                at = {d.grids[i], p};
                return true;
            }
        }
    }
    return false;
}

} // namespace

int DataStore::GetElementIndex(
    int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (variable < 0 || variable >= scalarTable_.Length())
        return kQueryBadIndex;
    SGridIndex local = {-1, -1};
    // When the caller passes no parameterIndex, results go to a local that is then discarded.
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = scalarTable_[variable];
    table = -1;
    pi.grid = -1;
    // The loop stops after the first t grid that yields a table.
    for (int i = 0; i < d.gridCount && i < 3 && table == -1; ++i) {
        const StoreGrid& g = Grid(d.grids[i]);
        if (g.mask != 1)
            continue;
        if (!selection) {
            // Without a selection, the table comes from a t grid whose first point has an element
            // grid as its first child.
            if (!g.points.Empty() && g.points[0].childCount > 0 && Grid(g.points[0].childGrids[0]).mask == kParameterElement)
                table = Grid(g.points[0].childGrids[0]).elementTable;
            continue;
        }
        for (int p = 0; p < g.points.Length(); ++p) {
            const RParam& point = g.points[p];
            if (!Matches(point.value[0], selection->value[0], tolerance))
                continue;
            // Within one grid the point loop goes on after a match, so a later matching point that
            // also has an element child overwrites both pi and table.
            for (int c = 0; c < point.childCount && c < 2; ++c) {
                if (Grid(point.childGrids[c]).mask == kParameterElement) {
                    pi = {d.grids[i], p};
                    table = Grid(point.childGrids[c]).elementTable;
                    break;
                }
            }
        }
    }
    if (table == -1) {
        // As a fallback, the variable's values are read in storage order, and the grid of the
        // first value that has an element address is taken as the table. Only successfully stored
        // variables can be read this way.
        if (variable < StoredVariableCount()) {
            const VariableIndex& vi = variables_[static_cast<size_t>(variable)];
            size_t hint = 0;
            for (int64_t k = 0; k < vi.count && table == -1; ++k) {
                const SDataValue v = AddressOf(StorageIndexAt(vi, k), hint);
                if (v.element.grid >= 0)
                    table = v.element.grid;
            }
        }
        if (table == -1)
            return kQueryNotFound;
    }
    if (!selection)
        return kQueryOk;
    // When a table was found but no t point came with it, the first matching t point over the
    // variable's t grids is taken.
    if (pi.grid == -1 && !FirstMatchingTPoint(Grids(), d, selection->value[0], tolerance, pi))
        return kQueryNotFound;
    return kQueryOk;
}

int DataStore::GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
    SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (variable < 0 || variable >= scalarTable_.Length())
        return kQueryBadIndex;
    SGridIndex local = {-1, -1};
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = scalarTable_[variable];
    xyGrid = -1;
    pi.grid = -1;
    for (int i = 0; i < d.gridCount && i < 3 && xyGrid == -1; ++i) {
        const StoreGrid& g = Grid(d.grids[i]);
        // A grid whose own mask is kParameterXY is taken directly. Otherwise it is reached through
        // the children of a t grid's points, in the same way GetElementIndex reaches an element
        // table.
        if (g.mask == kParameterXY) {
            xyGrid = d.grids[i];
        } else if (g.mask == 1) {
            if (!selection) {
                if (!g.points.Empty() && g.points[0].childCount > 0 && Grid(g.points[0].childGrids[0]).mask == kParameterXY)
                    xyGrid = g.points[0].childGrids[0];
                continue;
            }
            for (int p = 0; p < g.points.Length(); ++p) {
                const RParam& point = g.points[p];
                if (!Matches(point.value[0], selection->value[0], tolerance))
                    continue;
                for (int c = 0; c < point.childCount && c < 2; ++c) {
                    if (Grid(point.childGrids[c]).mask == kParameterXY) {
                        pi = {d.grids[i], p};
                        xyGrid = point.childGrids[c];
                        break;
                    }
                }
            }
        }
    }
    if (xyGrid == -1)
        return kQueryNotFound;
    // With a selection, a t point must be found, either with the xy grid or by the fallback
    // search; without one, pi stays unset.
    if (selection && pi.grid == -1 && !FirstMatchingTPoint(Grids(), d, selection->value[0], tolerance, pi))
        return kQueryNotFound;
    // Every element table whose vertices lie on the xy grid is listed, in table order. tableCount
    // is set only on this path.
    tables.clear();
    for (int e = 0; e < elementTables_.Length(); ++e) {
        if (elementTables_[e].vertexGrid == xyGrid)
            tables.push_back(e);
    }
    tableCount = static_cast<int>(tables.size());
    return kQueryOk;
}

int DataStore::GetXYIndex(
    int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid, SGridIndex* parameterIndex) const
{
    if (loaded_ != 1)
        return kQueryNoData;
    if (variable < 0 || variable >= scalarTable_.Length())
        return kQueryBadIndex;
    SGridIndex local = {-1, -1};
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = scalarTable_[variable];
    pi.grid = -1;
    xGrid = yGrid = -1;
    // A child grid is taken as the x grid or the y grid by its own mask. Later children and grids
    // overwrite earlier ones.
    auto takeChild = [&](int c) {
        const int mask = Grid(c).mask;
        if (mask == 2)
            xGrid = c;
        else if (mask == 4)
            yGrid = c;
    };
    for (int i = 0; i < d.gridCount && i < 3; ++i) {
        const int gi = d.grids[i];
        const StoreGrid& g = Grid(gi);
        if (g.mask == 1) {
            if (!selection) {
                if (!g.points.Empty()) {
                    for (int c = 0; c < g.points[0].childCount && c < 2; ++c)
                        takeChild(g.points[0].childGrids[c]);
                }
                continue;
            }
            for (int p = 0; p < g.points.Length(); ++p) {
                const RParam& point = g.points[p];
                if (!Matches(point.value[0], selection->value[0], tolerance))
                    continue;
                // pi is set at every matching point, even one without x or y children. The scan
                // stops at the first matching point after which an x or a y grid is known.
                pi = {gi, p};
                for (int c = 0; c < point.childCount && c < 2; ++c)
                    takeChild(point.childGrids[c]);
                if (xGrid != -1 || yGrid != -1)
                    break;
            }
        } else if (g.mask == 2 || g.mask == 4) {
            (g.mask == 2 ? xGrid : yGrid) = gi;
            // An x or y grid listed directly is taken as is. With a selection, the t point is then
            // sought among the t children of its first point only.
            if (!selection || g.points.Empty())
                continue;
            const RParam& first = g.points[0];
            bool found = false;
            for (int c = 0; c < first.childCount && c < 2 && !found; ++c) {
                const StoreGrid& child = Grid(first.childGrids[c]);
                if (child.mask != 1)
                    continue;
                for (int p = 0; p < child.points.Length(); ++p) {
                    if (Matches(child.points.Coordinate(0, p), selection->value[0], tolerance)) {
                        pi = {first.childGrids[c], p};
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    if (xGrid == -1 && yGrid == -1)
        return kQueryNotFound;
    // Without a selection, finding either grid is enough; otherwise a t point is still needed, and
    // FirstMatchingTPoint is tried last.
    if (!selection || pi.grid >= 0)
        return kQueryOk;
    return FirstMatchingTPoint(Grids(), d, selection->value[0], tolerance, pi) ? kQueryOk : kQueryNotFound;
}

namespace {

// The tolerance within which a stored grid coordinate lies at a selected one.
constexpr double kSelectionTolerance = 1e-12;

// The groups for which test holds, in group order. With s finite, c - s never decreases as the
// coordinate c grows, so the finite coordinates within the tolerance of s are one run, found by
// binary search; the groups whose coordinate is not finite, and every group when s is not, are
// tested one by one.
template <typename Group, typename Test>
void MatchingGroups(
    const std::vector<Group>& groups, size_t finite, double s, Test&& test, std::vector<const Group*>& out)
{
    // groups must hold their finite coordinates first, in ascending order, as GroupBy leaves them.
    // For example, with coordinates 1, 2, 2, 3 and s = 2, the run found is the second and third
    // groups.
    const auto finiteEnd = groups.begin() + static_cast<ptrdiff_t>(finite);
    auto first = groups.begin();
    auto last = finiteEnd;
    // A NaN or infinite s gives no ordered run to search, so the test is applied to every finite
    // group.
    if (std::isfinite(s)) {
        first = std::partition_point(
            first, last, [s](const Group& g) { return g.coordinate - s < -kSelectionTolerance; });
        last = std::partition_point(
            first, last, [s](const Group& g) { return g.coordinate - s <= kSelectionTolerance; });
    }
    // test is still applied inside the run, because it may check more than the coordinate, as the
    // element search does with its y.
    for (auto g = first; g != last; ++g)
        if (test(*g))
            out.push_back(&*g);
    // Groups whose coordinate is not finite are appended after the run, in their group order.
    for (auto g = finiteEnd; g != groups.end(); ++g)
        if (test(*g))
            out.push_back(&*g);
}

} // namespace

template <typename Key, typename Describe>
DataStore::ValueGroups DataStore::GroupBy(
    const VariableIndex& v, int64_t covered, size_t keyCount, Key&& key, Describe&& describe)
{
    // covered is how many of the variable's leading values, in its own order, are grouped.
    ValueGroups out;
    out.covered = covered;
    if (covered == 0)
        return out;
    // A counting sort by key, which keeps storage order among the values of one key. When every
    // value has a key and the keys never fall, as with values written point after point, the
    // sort would leave them as they are.
    std::vector<int32_t> start(keyCount + 1, 0);
    // A key of -1 marks a value that belongs to no group. Because previous starts at 0, any such
    // key also clears ownOrder.
    bool ownOrder = true;
    int64_t previous = 0;
    ForEachValueFrom(v, 0, covered, [&](int64_t i) {
        const int64_t k = key(i);
        ownOrder = ownOrder && k >= previous;
        previous = k;
        if (k >= 0)
            ++start[static_cast<size_t>(k) + 1];
    });
    // After the prefix sum, start[k] is where key k's values begin. For example, keys 2, 0, 2 with
    // keyCount 3 give counts {0, 1, 0, 2} and then starts {0, 1, 1, 3}.
    for (size_t k = 0; k < keyCount; ++k)
        start[k + 1] += start[k];
    // When ownOrder holds, order stays empty, and first and count of a group are positions in the
    // variable's own value order.
    if (!ownOrder) {
        out.order.resize(static_cast<size_t>(start[keyCount]));
        std::vector<int32_t> next(start.begin(), start.end() - 1);
        // Continuing the example, next starts as {0, 1, 1}. Value 0 (key 2) goes to order[1],
        // value 1 (key 0) to order[0], and value 2 (key 2) to order[2].
        ForEachValueFrom(v, 0, covered, [&](int64_t i) {
            const int64_t k = key(i);
            if (k >= 0)
                out.order[static_cast<size_t>(next[static_cast<size_t>(k)]++)] = static_cast<int32_t>(i);
        });
    }
    for (size_t k = 0; k < keyCount; ++k) {
        ValueGroups::Group group {0.0, 0.0, start[k], start[k + 1] - start[k]};
        // Empty keys are skipped, and describe may also reject a key by returning false, in which
        // case no group is made for it.
        if (group.count > 0 && describe(k, group.coordinate, group.other))
            out.groups.push_back(group);
    }
    // Finite coordinates come first in ascending order, which is what MatchingGroups searches.
    // Ties, and all groups that are not finite, keep the order of first.
    std::sort(out.groups.begin(), out.groups.end(), [](const ValueGroups::Group& a, const ValueGroups::Group& b) {
        const bool aFinite = std::isfinite(a.coordinate);
        if (aFinite != std::isfinite(b.coordinate))
            return aFinite;
        if (aFinite && a.coordinate != b.coordinate)
            return a.coordinate < b.coordinate;
        return a.first < b.first;
    });
    out.finiteGroups = static_cast<size_t>(std::count_if(
        out.groups.begin(), out.groups.end(), [](const ValueGroups::Group& g) { return std::isfinite(g.coordinate); }));
    out.groups.shrink_to_fit();
    return out;
}

DataStore::ValueGroups DataStore::GroupByPoint(const VariableIndex& v, int parameter) const
{
    // Every grid point of the store has a key: its grid's first key plus its index.
    std::vector<int64_t> base(grids_.size() + 1, 0);
    for (size_t g = 0; g < grids_.size(); ++g)
        base[g + 1] = base[g] + grids_[g].points.Length();
    size_t hint = 0;
    // parameter 0, 1 or 2 picks the t, x or y address of each value. The key space covers every
    // grid of the store, not just the variable's grids.
    return GroupBy(
        v, v.count, static_cast<size_t>(base.back()),
        [&](int64_t i) -> int64_t {
            const SDataValue a = AddressOf(i, hint);
            const SGridIndex& at = parameter == 0 ? a.t : parameter == 1 ? a.x : a.y;
            // Values without that parameter get key -1 and so belong to no group.
            if (at.grid < 0)
                return -1;
            const PointTable& points = Grid(at.grid).points;
            // A point outside its grid is reported through DynamicArrayIndexFault.
            if (at.point < 0 || at.point >= points.Length())
                DynamicArrayIndexFault(at.point, points.Length());
            return base[static_cast<size_t>(at.grid)] + at.point;
        },
        [&](size_t k, double& coordinate, double&) {
            // Reversing the key: upper_bound over base finds the grid, and the remainder is the
            // point. Key 5 with base {0, 3, 8} gives grid 1, point 2. Grids with no points repeat
            // a base value and are passed over.
            const auto g = static_cast<size_t>(
                std::upper_bound(base.begin(), base.end(), static_cast<int64_t>(k)) - base.begin() - 1);
            coordinate = grids_[g].points.Coordinate(parameter, static_cast<int>(static_cast<int64_t>(k) - base[g]));
            return true;
        });
}

DataStore::ValueGroups DataStore::GroupByElement(const VariableIndex& v) const
{
    // Only the values before the first one without an element count.
    size_t hint = 0;
    int64_t covered = 0;
    // Counts the leading run of values, in the variable's order, that have an element address. The
    // key lambda can then read elementTables_ without checking the grid.
    while (covered < v.count && AddressOf(StorageIndexAt(v, covered), hint).element.grid >= 0)
        ++covered;
    std::vector<int64_t> base(static_cast<size_t>(elementTables_.Length()) + 1, 0);
    for (int t = 0; t < elementTables_.Length(); ++t)
        base[static_cast<size_t>(t) + 1] = base[static_cast<size_t>(t)] + elementTables_[t].polygons.Length();
    return GroupBy(
        v, covered, static_cast<size_t>(base.back()),
        [&](int64_t i) -> int64_t {
            const SGridIndex e = AddressOf(i, hint).element;
            const DynamicArray<SPolygon>& polygons = elementTables_[e.grid].polygons;
            if (e.point < 0 || e.point >= polygons.Length())
                DynamicArrayIndexFault(e.point, polygons.Length());
            return base[static_cast<size_t>(e.grid)] + e.point;
        },
        [&](size_t k, double& x, double& y) {
            const auto t = static_cast<int>(
                std::upper_bound(base.begin(), base.end(), static_cast<int64_t>(k)) - base.begin() - 1);
            const SElementTable& table = elementTables_[t];
            // The key is turned back into its table and polygon through base, in the same way as
            // in GroupByPoint.
            const SPolygon& polygon = table.polygons[static_cast<int64_t>(k) - base[static_cast<size_t>(t)]];
            // A polygon without vertices has no centre and forms no group.
            if (polygon.vertexCount <= 0)
                return false;
            // Summed vertex by vertex, as the centre has always been taken, so that the same
            // selections lie at it.
            const PointTable& points = Grid(table.vertexGrid).points;
            x = 0.0;
            y = 0.0;
            for (int i = 0; i < polygon.vertexCount; ++i) {
                // Vertex numbers count from 1, hence the - 1. For example, a triangle whose
                // vertices have x of 0, 3 and 0 has its centre at x = 1.
                x += points.Coordinate(1, polygon.vertices[i] - 1);
                y += points.Coordinate(2, polygon.vertices[i] - 1);
            }
            x /= polygon.vertexCount;
            y /= polygon.vertexCount;
            return true;
        });
}

const DataStore::ValueGroups& DataStore::Groups(const VariableIndex& v, int kind) const
{
    // Each kind's groups are built once, on first use, under std::call_once, so concurrent callers
    // share one build. The reference returned stays valid as long as the variable's selection
    // index does.
    SelectionIndex& index = *v.selection;
    std::call_once(index.built[kind], [&] {
        index.groups[kind] = kind == kGroupsByElement ? GroupByElement(v) : GroupByPoint(v, kind);
        CountVisited(v.count);
    });
    return index.groups[kind];
}

std::vector<int32_t> DataStore::SelectedValues(const VariableIndex& v, int fixed, const RParam& selection) const
{
    std::vector<const ValueGroups::Group*> best, matched;
    const ValueGroups* bestGroups = nullptr;
    int64_t bestCount = INT64_MAX;
    // Each parameter that the selection fixes is tried, and the one whose matching groups hold the
    // fewest values is kept. For example, if t matches 500 values and x matches 40, x is used. On
    // a tie the earlier parameter stays, because the comparison is strict.
    for (int p = 0; p < 3; ++p) {
        if ((fixed & (1 << p)) == 0)
            continue;
        const ValueGroups& groups = Groups(v, p);
        const double s = selection.value[p];
        matched.clear();
        MatchingGroups(
            groups.groups, groups.finiteGroups, s,
            [s](const ValueGroups::Group& g) { return std::fabs(g.coordinate - s) <= kSelectionTolerance; }, matched);
        int64_t count = 0;
        for (const ValueGroups::Group* g : matched)
            count += g->count;
        if (count < bestCount) {
            bestCount = count;
            bestGroups = &groups;
            best.swap(matched);
        }
    }
    std::vector<int32_t> indices;
    // With no parameter bit among t, x and y, nothing is selected and the result is empty.
    if (!bestGroups)
        return indices;
    CountVisited(bestCount);
    indices.reserve(static_cast<size_t>(bestCount));
    for (const ValueGroups::Group* g : best)
        ForEachGroupValue(v, *bestGroups, *g, [&](int64_t i) { indices.push_back(static_cast<int32_t>(i)); });
    // One group already gives its values in storage order, because the counting sort keeps it.
    // Values from several groups are merged into storage order by sorting.
    if (best.size() > 1)
        std::sort(indices.begin(), indices.end());
    return indices;
}

void DataStore::VisitSelectionScalar(
    int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const
{
    if (variable < 0 || variable >= StoredVariableCount())
        return;
    // Entries go to visit in blocks of at most kBlock.
    constexpr int kBlock = 256;
    const VariableIndex& vi = variables_[static_cast<size_t>(variable)];
    // A selection's values are found through the groups of one parameter it fixes; without one
    // every value is an entry.
    const int fixed = selection ? mode & (kParameterT | kParameterX | kParameterY) : 0;
    const std::vector<int32_t> selected = fixed != 0 ? SelectedValues(vi, fixed, *selection) : std::vector<int32_t>();
    // bound is an upper limit on the entries to come: the candidate count with a fixed parameter,
    // or every value without one. CollectSelectionScalar reserves room with it.
    const int bound = static_cast<int>(fixed != 0 ? static_cast<int64_t>(selected.size()) : vi.count);
    RParam block[kBlock];
    int filled = 0;
    size_t hint = 0;
    auto take = [&](int64_t i) {
        const auto index = static_cast<int32_t>(i);
        const SDataValue v = AddressOf(i, hint);
        const SGridIndex* at[3] = {&v.t, &v.x, &v.y};
        // A missing parameter reads as -1.0.
        auto coordinate
            = [&](int p) { return at[p]->grid < 0 ? -1.0 : Grid(at[p]->grid).points.Coordinate(p, at[p]->point); };
        RParam entry;
        entry.index = index;
        if (!selection) {
            // Without a selection, only the coordinate named by mode, when mode is 0 to 2, is
            // filled; the other values keep RParam's defaults.
            if (mode >= 0 && mode <= 2)
                entry.value[mode] = coordinate(mode);
        } else {
            bool on = true;
            // With a selection, every parameter whose bit is set in mode must lie within the
            // tolerance, and a value missing one of them is dropped. Each kept entry gets all
            // three coordinates.
            for (int p = 0; p < 3 && on; ++p) {
                if ((mode & (1 << p)) == 0)
                    continue;
                on = at[p]->grid >= 0 && std::fabs(coordinate(p) - selection->value[p]) <= kSelectionTolerance;
            }
            if (!on)
                return;
            for (int p = 0; p < 3; ++p)
                entry.value[p] = coordinate(p);
        }
        block[filled++] = entry;
        // A full block is handed over at once and refilled from the start.
        if (filled == kBlock) {
            visit(block, filled, bound);
            filled = 0;
        }
    };
    CountVisited(fixed == 0 ? vi.count : static_cast<int64_t>(selected.size()));
    if (fixed == 0) {
        ForEachValue(vi, take);
    } else {
        for (const int32_t i : selected)
            take(i);
    }
    // The last, partly filled block is handed over at the end.
    if (filled > 0)
        visit(block, filled, bound);
}

int DataStore::CollectSelectionScalar(
    int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const
{
    // out is emptied first, so an unknown variable leaves it empty while kQueryOk is still
    // returned.
    out = DynamicArray<RParam>();
    std::vector<RParam> items;
    VisitSelectionScalar(variable, mode, selection, [&](const RParam* entries, int count, int bound) {
        // Room for bound entries is reserved when the first block arrives.
        if (items.empty())
            items.reserve(static_cast<size_t>(bound));
        items.insert(items.end(), entries, entries + count);
    });
    out = DynamicArray<RParam>(static_cast<int>(items.size()));
    std::copy(items.begin(), items.end(), out.begin());
    return kQueryOk;
}

int DataStore::CollectSelectionScalarOnElement(
    int variable, const RParam* selection, DynamicArray<RParam>& out) const
{
    out = DynamicArray<RParam>();
    // Both x and y of the selection are needed, so a null selection answers kQueryNotFound.
    if (variable < 0 || variable >= StoredVariableCount() || !selection)
        return kQueryNotFound;
    const VariableIndex& vi = variables_[static_cast<size_t>(variable)];
    const ValueGroups& groups = Groups(vi, kGroupsByElement);
    // The elements whose centre lies at the selected x and y, then their values in storage order.
    const double x = selection->value[1];
    const double y = selection->value[2];
    std::vector<const ValueGroups::Group*> matched;
    MatchingGroups(
        groups.groups, groups.finiteGroups, x,
        [x, y](const ValueGroups::Group& g) {
            // Written as negations, so a NaN difference in either coordinate does not count as a
            // miss.
            return !(std::fabs(g.coordinate - x) > kSelectionTolerance)
                && !(std::fabs(g.other - y) > kSelectionTolerance);
        },
        matched);
    std::vector<std::pair<int32_t, const ValueGroups::Group*>> values;
    for (const ValueGroups::Group* g : matched)
        ForEachGroupValue(vi, groups, *g, [&](int64_t i) { values.emplace_back(static_cast<int32_t>(i), g); });
    CountVisited(static_cast<int64_t>(values.size()));
    // Values from several elements are put back into storage order; one element's values already
    // are in it.
    if (matched.size() > 1)
        std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out = DynamicArray<RParam>(static_cast<int>(values.size()));
    size_t hint = 0;
    for (size_t k = 0; k < values.size(); ++k) {
        const auto [index, g] = values[k];
        const SDataValue v = AddressOf(index, hint);
        RParam& entry = out[static_cast<long long>(k)];
        // The t coordinate is -1.0 when the value has none; x and y are the element's centre.
        entry.value[0] = v.t.grid < 0 ? -1.0 : Grid(v.t.grid).points.Coordinate(0, v.t.point);
        entry.value[1] = g->coordinate;
        entry.value[2] = g->other;
        entry.index = index;
    }
    // The values' scan ends at the first value without an element.
    return groups.covered < vi.count ? kQueryNotFound : kQueryOk;
}

double DataStore::GetScalar(int index) const
{
    // Out of range gives 0.0; unlike the Get queries, loaded_ is not checked here.
    if (index < 0 || index >= valueCount_)
        return 0.0;
    return values_[index];
}

double DataStore::GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const
{
    if (variable < 0 || variable >= StoredVariableCount())
        return 0.0;
    const VariableIndex& vi = variables_[static_cast<size_t>(variable)];
    const int64_t n = vi.count;
    // The leading parameters that are given, or that no value of the variable has (then "any"
    // and "none" select the same values), narrow the search to a run of the address order.
    const SGridIndex wanted[3] = {t, x, y};
    const bool has[3] = {vi.hasT, vi.hasX, vi.hasY};
    // The key holds two slots, grid and point, for each of t, x and y in that order. Only the
    // first 2 * fixed slots are compared.
    AddressKey prefix = {};
    int fixed = 0;
    // For example, with t given, and x not given though the variable has x values, fixed is 1 and
    // the search runs over all values at that t. With t given, x absent from the variable and y
    // given, fixed is 3.
    while (fixed < 3) {
        const SGridIndex& w = wanted[fixed];
        if (w.grid >= 0) {
            prefix[static_cast<size_t>(2 * fixed)] = w.grid;
            prefix[static_cast<size_t>(2 * fixed + 1)] = w.point;
        } else if (!has[fixed]) {
            prefix[static_cast<size_t>(2 * fixed)] = -1;
            prefix[static_cast<size_t>(2 * fixed + 1)] = -1;
        } else {
            break;
        }
        ++fixed;
    }
    const auto width = static_cast<ptrdiff_t>(2 * fixed);
    auto less = [&](const AddressKey& a, const AddressKey& b) {
        // When fixed is 0 the width is 0, nothing ever compares less, and the run is the whole
        // address order.
        return std::lexicographical_compare(a.begin(), a.begin() + width, b.begin(), b.begin() + width);
    };
    size_t hint = 0;
    auto keyAt = [&](int64_t k) { return KeyOf(AddressOf(AddressOrderAt(vi, k), hint)); };
    // first is the start of the run whose key prefix equals prefix, and last is its end.
    const int64_t first = PartitionPoint(0, n, [&](int64_t k) { return less(keyAt(k), prefix); });
    const int64_t last = PartitionPoint(first, n, [&](int64_t k) { return !less(prefix, keyAt(k)); });
    int64_t best = -1;
    for (int64_t k = first; k != last; ++k) {
        const int64_t i = AddressOrderAt(vi, k);
        const SDataValue v = AddressOf(i, hint);
        const SGridIndex* stored[3] = {&v.t, &v.x, &v.y};
        bool match = true;
        // A field after the prefix must match where it was given; a field given with a grid below
        // 0 matches any address.
        for (int f = fixed; f < 3 && match; ++f)
            match = wanted[f].grid < 0 || SameAddress(*stored[f], wanted[f]);
        // The smallest storage index wins, which is the first match in storage order. With all
        // three fixed, every entry in the run matches and equal keys are in storage order, so the
        // first one is taken.
        if (match && (best < 0 || i < best)) {
            best = i;
            if (fixed == 3)
                break;
        }
    }
    // No match gives 0.0.
    return best < 0 ? 0.0 : values_[best];
}

namespace {

// Writes the values of the indices, in storage order, into out; the number of them.
int WriteValues(const DataValueArray& values, std::vector<int64_t>& indices, bool sorted, std::span<double> out)
{
    // Indices are put into storage order unless the caller says they already are.
    if (!sorted)
        std::sort(indices.begin(), indices.end());
    const size_t n = std::min(indices.size(), out.size());
    for (size_t i = 0; i < n; ++i)
        out[i] = values[indices[i]];
    // The number of all matching values is returned, even when out was too short to take them all.
    return static_cast<int>(indices.size());
}

} // namespace

// The values of one variable whose given address field names the grid or table, at one t point
// (or at every point when parameterIndex.grid is below 0), in the variable's value order.
int DataStore::CollectScalarsOn(int variable, SGridIndex SDataValue::*field, int gridOrTable,
    SGridIndex parameterIndex, std::span<double> out) const
{
    // An unknown or failed variable gives 0 values.
    if (variable < 0 || variable >= StoredVariableCount())
        return 0;
    const VariableIndex& vi = variables_[static_cast<size_t>(variable)];
    std::vector<int64_t> indices;
    size_t hint = 0;
    if (parameterIndex.grid >= 0) {
        // The values at one t point are one run of the address order.
        auto tAt = [&](int64_t k) {
            const SGridIndex t = AddressOf(AddressOrderAt(vi, k), hint).t;
            // An absent t compares as (grid, -1), so its point plays no part in the order.
            return std::pair(t.grid, t.grid < 0 ? -1 : t.point);
        };
        // The search relies on the address order having t as its leading key. The run for the
        // wanted t point starts at the first value whose t is not below it.
        int64_t k = PartitionPoint(
            0, vi.count, [&](int64_t j) { return tAt(j) < std::pair(parameterIndex.grid, parameterIndex.point); });
        for (; k != vi.count; ++k) {
            const int64_t i = AddressOrderAt(vi, k);
            const SDataValue v = AddressOf(i, hint);
            if (!SameAddress(v.t, parameterIndex))
                break;
            // The run ends at the first value with another t. Within the run, the value is kept
            // only when the chosen field names gridOrTable.
            if ((v.*field).grid == gridOrTable)
                indices.push_back(i);
        }
        // Address order within one t point need not be storage order, so the indices are sorted
        // unless the two orders coincide.
        return WriteValues(values_, indices, vi.addressIsStorage, out);
    }
    // Without a t point every value is tested, and the indices are passed on in the order
    // ForEachValue gives them, without sorting.
    ForEachValue(vi, [&](int64_t i) {
        if ((AddressOf(i, hint).*field).grid == gridOrTable)
            indices.push_back(i);
    });
    return WriteValues(values_, indices, true, out);
}

int DataStore::GetCoupledXYScalar(
    int variable, int xyGrid, SGridIndex parameterIndex, std::span<double> out) const
{
    // Coupled values are those whose x address names the xy grid.
    return CollectScalarsOn(variable, &SDataValue::x, xyGrid, parameterIndex, out);
}

int DataStore::GetElementScalar(
    int variable, int table, SGridIndex parameterIndex, std::span<double> out) const
{
    // Element values are those whose element address names the table.
    return CollectScalarsOn(variable, &SDataValue::element, table, parameterIndex, out);
}

} // namespace korva
