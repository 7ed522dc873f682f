// Queries over the data store. Lookups that would scan every value go through the per-variable
// index built once after a successful import; their answers are those of the plain scan
// (storage order, first match).
#include "loader/RKorvaDataLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace korva {
namespace {

// Address of a value as (t, x, y) grid points; a missing parameter reads (-1, -1) whatever
// point the record holds.
using AddressKey = std::array<int, 6>;

AddressKey KeyOf(const SDataValue& v)
{
    return {v.t.grid, v.t.grid < 0 ? -1 : v.t.point, v.x.grid, v.x.grid < 0 ? -1 : v.x.point, v.y.grid,
        v.y.grid < 0 ? -1 : v.y.point};
}

bool SameAddress(const SGridIndex& stored, const SGridIndex& wanted)
{
    return stored.grid == wanted.grid && stored.point == wanted.point;
}

} // namespace

int RKorvaDataLoader::StoredVariableCount() const { return static_cast<int>(index_.variables.size()); }

const int32_t* RKorvaDataLoader::AddressOrder(const VariableIndex& v) const
{
    return (v.addressIsStorage ? index_.byStorage.data() : index_.byAddress.data()) + v.begin;
}

void RKorvaDataLoader::BuildStoreIndex(const std::vector<int64_t>& valuesPerVariable)
{
    StoreIndex index;
    const size_t variables = static_cast<size_t>(ScalarTable.Length());
    index.variables.resize(variables);
    std::vector<int64_t> fill(variables, 0);
    int64_t offset = 0;
    for (size_t s = 0; s < variables; ++s) {
        index.variables[s].begin = fill[s] = offset;
        offset += s < valuesPerVariable.size() ? valuesPerVariable[s] : 0;
        index.variables[s].end = offset;
    }
    // One pass fills the storage order and notices the variables whose values do not come in
    // address order (a grid is usually read point by point, so most do).
    const DataValueArray& values = Values;
    index.byStorage.resize(static_cast<size_t>(ValueCount));
    std::vector<AddressKey> lastKey(variables);
    for (int64_t i = 0; i < ValueCount; ++i) {
        const SDataValue& v = values[i];
        const auto s = static_cast<size_t>(v.scalar);
        VariableIndex& vi = index.variables[s];
        vi.hasT |= v.t.grid >= 0;
        vi.hasX |= v.x.grid >= 0;
        vi.hasY |= v.y.grid >= 0;
        const AddressKey key = KeyOf(v);
        if (fill[s] > vi.begin && key < lastKey[s])
            vi.addressIsStorage = false;
        lastKey[s] = key;
        index.byStorage[static_cast<size_t>(fill[s]++)] = static_cast<int32_t>(i);
    }
    auto before = [&values](int32_t a, int32_t b) {
        const AddressKey ka = KeyOf(values[a]);
        const AddressKey kb = KeyOf(values[b]);
        return ka != kb ? ka < kb : a < b;
    };
    for (VariableIndex& vi : index.variables) {
        if (vi.addressIsStorage)
            continue;
        if (index.byAddress.empty())
            index.byAddress.resize(index.byStorage.size());
        const auto out = index.byAddress.begin() + vi.begin;
        std::copy(index.byStorage.begin() + vi.begin, index.byStorage.begin() + vi.end, out);
        std::sort(out, out + (vi.end - vi.begin), before);
    }
    index_ = std::move(index);
}

int RKorvaDataLoader::GridSuffixToIndex(int number, SGridIndex parent) const
{
    for (int g = 0; g < Grids.Length(); ++g) {
        const RGrid& grid = Grids[g];
        if (grid.mask >= 1 && grid.mask <= 7 && grid.number == number
            && (grid.parent.grid == -1 || grid.parent == parent))
            return g;
    }
    return -1;
}

int RKorvaDataLoader::ElementSuffixToIndex(int number, SGridIndex parent) const
{
    for (int g = 0; g < Grids.Length(); ++g) {
        const RGrid& grid = Grids[g];
        if (grid.mask == 16 && grid.number == number && (grid.parent.grid == -1 || grid.parent == parent))
            return g;
    }
    return -1;
}

int RKorvaDataLoader::GetScalarCount() const { return Loaded == 1 ? ScalarTable.Length() : -2; }

int RKorvaDataLoader::GetTotalDataCount() const { return Loaded == 1 ? static_cast<int>(ValueCount) : -2; }

int RKorvaDataLoader::GetScalarInfo(int variable, SScalarTable* out) const
{
    if (Loaded != 1)
        return -2;
    if (variable < 0 || variable >= ScalarTable.Length() || !out)
        return -1;
    const SScalarTable& d = ScalarTable[variable];
    out->number = d.number;
    out->parameters = d.parameters;
    out->independentParameters = d.independentParameters;
    out->parameterCount = d.parameterCount;
    out->gridCount = d.gridCount;
    for (int i = 0; i < d.gridCount && i < 3; ++i)
        out->grids[i] = d.grids[i];
    out->tGrid = d.tGrid;
    out->xGrid = d.xGrid;
    out->yGrid = d.yGrid;
    out->elementTable = d.elementTable;
    out->selectionKind = d.selectionKind;
    out->selectionMask = d.selectionMask;
    return 0;
}

int RKorvaDataLoader::GetGridInfo(int grid, int& mask, int& pointCount, int& elementTable, SGridIndex* parent) const
{
    if (Loaded != 1)
        return -2;
    if (grid < 0 || grid >= Grids.Length())
        return -1;
    const RGrid& g = Grids[grid];
    mask = g.mask;
    pointCount = g.points.Length();
    elementTable = g.elementTable;
    if (parent)
        *parent = g.parent;
    return 0;
}

int RKorvaDataLoader::GetGridValues(int grid, RParam* out) const
{
    if (Loaded != 1)
        return -2;
    if (grid < 0 || grid >= Grids.Length())
        return -1;
    const RGrid& g = Grids[grid];
    if (g.mask < 1 || g.mask > 7)
        return 1;
    for (int i = 0; i < g.points.Length(); ++i) {
        const RParam& p = g.points[i];
        std::copy(p.value, p.value + 3, out[i].value);
        out[i].childCount = p.childCount;
        out[i].childGrids[0] = p.childGrids[0];
        out[i].childGrids[1] = p.childGrids[1];
    }
    return 0;
}

int RKorvaDataLoader::GetElementInfo(int table, int& vertexGrid, int& polygonCount) const
{
    if (Loaded != 1)
        return -2;
    if (table < 0 || table >= ElementTable.Length())
        return -1;
    vertexGrid = ElementTable[table].vertexGrid;
    polygonCount = ElementTable[table].polygons.Length();
    return 0;
}

int RKorvaDataLoader::GetElementValues(int table, SPolygon* out) const
{
    if (Loaded != 1)
        return -2;
    if (table < 0 || table >= ElementTable.Length())
        return -1;
    const DynamicArray<SPolygon>& polygons = ElementTable[table].polygons;
    for (int i = 0; i < polygons.Length(); ++i) {
        const SPolygon& p = polygons[i];
        out[i].vertexCount = p.vertexCount;
        for (int v = 0; v < p.vertexCount && v < 4; ++v)
            out[i].vertices[v] = p.vertices[v];
    }
    return 0;
}

bool RKorvaDataLoader::HasElement(int grid, int& table) const
{
    table = -1;
    for (int e = 0; e < ElementTable.Length(); ++e) {
        if (ElementTable[e].vertexGrid == grid) {
            table = e;
            break;
        }
    }
    return table >= 0;
}

int RKorvaDataLoader::GetGridSelectionIndex(int variable, int horizontal, int& grid1, int& grid2) const
{
    if (Loaded != 1)
        return -2;
    if (variable < 0 || variable >= ScalarTable.Length())
        return -1;
    const SScalarTable& d = ScalarTable[variable];
    if ((d.independentParameters & horizontal) == 0)
        return 1;
    grid1 = grid2 = -1;
    switch (d.selectionKind) {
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
        grid1 = (d.parameters & 16) ? d.elementTable : d.xGrid;
        break;
    case 2: {
        int found = -1;
        for (int i = 0; i < d.gridCount && i < 3; ++i) {
            if (d.grids[i] >= 0 && d.grids[i] < Grids.Length() && Grids[d.grids[i]].mask == horizontal) {
                found = d.grids[i];
                break;
            }
        }
        if (found >= 0) {
            const RGrid& g = Grids[found];
            if (g.points.Empty() || g.points[0].childCount == 0) {
                const int other = horizontal ^ d.parameters;
                grid1 = other == 4 ? d.yGrid : other == 2 ? d.xGrid : other == 1 ? d.tGrid : -1;
            } else {
                const RParam& first = g.points[0];
                for (int c = 0; c < first.childCount && c < 2; ++c) {
                    if (Grids[first.childGrids[c]].mask & d.parameters) {
                        grid1 = first.childGrids[c];
                        break;
                    }
                }
            }
        } else {
            const int g = horizontal == 1 ? d.tGrid : horizontal == 2 ? d.xGrid : horizontal == 4 ? d.yGrid : -1;
            grid1 = g >= 0 && g < Grids.Length() ? Grids[g].parent.grid : -1;
        }
        break;
    }
    default:
        break;
    }
    return grid1 == -1 ? 2 : 0;
}

namespace {

bool Matches(double stored, double wanted, double tolerance) { return std::fabs(stored - wanted) < tolerance; }

// The first point, over the t grids among the variable's grids in order, whose t matches.
bool FirstMatchingTPoint(
    const DynamicArray<RGrid>& grids, const SScalarTable& d, double t, double tolerance, SGridIndex& at)
{
    for (int i = 0; i < d.gridCount && i < 3; ++i) {
        const RGrid& g = grids[d.grids[i]];
        if (g.mask != 1)
            continue;
        for (int p = 0; p < g.points.Length(); ++p) {
            if (Matches(g.points[p].value[0], t, tolerance)) {
                at = {d.grids[i], p};
                return true;
            }
        }
    }
    return false;
}

} // namespace

int RKorvaDataLoader::GetElementIndex(
    int variable, const RParam* selection, double tolerance, int& table, SGridIndex* parameterIndex) const
{
    if (Loaded != 1)
        return -2;
    if (variable < 0 || variable >= ScalarTable.Length())
        return -1;
    SGridIndex local = {-1, -1};
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = ScalarTable[variable];
    table = -1;
    pi.grid = -1;
    for (int i = 0; i < d.gridCount && i < 3 && table == -1; ++i) {
        const RGrid& g = Grids[d.grids[i]];
        if (g.mask != 1)
            continue;
        if (!selection) {
            if (!g.points.Empty() && g.points[0].childCount > 0 && Grids[g.points[0].childGrids[0]].mask == 16)
                table = Grids[g.points[0].childGrids[0]].elementTable;
            continue;
        }
        for (int p = 0; p < g.points.Length(); ++p) {
            const RParam& point = g.points[p];
            if (!Matches(point.value[0], selection->value[0], tolerance))
                continue;
            for (int c = 0; c < point.childCount && c < 2; ++c) {
                if (Grids[point.childGrids[c]].mask == 16) {
                    pi = {d.grids[i], p};
                    table = Grids[point.childGrids[c]].elementTable;
                    break;
                }
            }
        }
    }
    if (table == -1) {
        if (variable < StoredVariableCount()) {
            const VariableIndex& vi = index_.variables[static_cast<size_t>(variable)];
            for (int64_t k = vi.begin; k < vi.end; ++k) {
                const SDataValue& v = Values[index_.byStorage[static_cast<size_t>(k)]];
                if (v.element.grid >= 0) {
                    table = v.element.grid;
                    break;
                }
            }
        }
        if (table == -1)
            return 1;
    }
    if (!selection)
        return 0;
    if (pi.grid == -1 && !FirstMatchingTPoint(Grids, d, selection->value[0], tolerance, pi))
        return 1;
    return 0;
}

int RKorvaDataLoader::GetCoupledXYIndex(int variable, const RParam* selection, double tolerance, int& xyGrid,
    SGridIndex* parameterIndex, int& tableCount, std::vector<int>& tables) const
{
    if (Loaded != 1)
        return -2;
    if (variable < 0 || variable >= ScalarTable.Length())
        return -1;
    SGridIndex local = {-1, -1};
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = ScalarTable[variable];
    xyGrid = -1;
    pi.grid = -1;
    for (int i = 0; i < d.gridCount && i < 3 && xyGrid == -1; ++i) {
        const RGrid& g = Grids[d.grids[i]];
        if (g.mask == 6) {
            xyGrid = d.grids[i];
        } else if (g.mask == 1) {
            if (!selection) {
                if (!g.points.Empty() && g.points[0].childCount > 0 && Grids[g.points[0].childGrids[0]].mask == 6)
                    xyGrid = g.points[0].childGrids[0];
                continue;
            }
            for (int p = 0; p < g.points.Length(); ++p) {
                const RParam& point = g.points[p];
                if (!Matches(point.value[0], selection->value[0], tolerance))
                    continue;
                for (int c = 0; c < point.childCount && c < 2; ++c) {
                    if (Grids[point.childGrids[c]].mask == 6) {
                        pi = {d.grids[i], p};
                        xyGrid = point.childGrids[c];
                        break;
                    }
                }
            }
        }
    }
    if (xyGrid == -1)
        return 1;
    if (selection && pi.grid == -1 && !FirstMatchingTPoint(Grids, d, selection->value[0], tolerance, pi))
        return 1;
    tables.clear();
    for (int e = 0; e < ElementTable.Length(); ++e) {
        if (ElementTable[e].vertexGrid == xyGrid)
            tables.push_back(e);
    }
    tableCount = static_cast<int>(tables.size());
    return 0;
}

int RKorvaDataLoader::GetXYIndex(
    int variable, const RParam* selection, double tolerance, int& xGrid, int& yGrid, SGridIndex* parameterIndex) const
{
    if (Loaded != 1)
        return -2;
    if (variable < 0 || variable >= ScalarTable.Length())
        return -1;
    SGridIndex local = {-1, -1};
    SGridIndex& pi = parameterIndex ? *parameterIndex : local;
    const SScalarTable& d = ScalarTable[variable];
    pi.grid = -1;
    xGrid = yGrid = -1;
    auto takeChild = [&](int c) {
        const int mask = Grids[c].mask;
        if (mask == 2)
            xGrid = c;
        else if (mask == 4)
            yGrid = c;
    };
    for (int i = 0; i < d.gridCount && i < 3; ++i) {
        const int gi = d.grids[i];
        const RGrid& g = Grids[gi];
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
                pi = {gi, p};
                for (int c = 0; c < point.childCount && c < 2; ++c)
                    takeChild(point.childGrids[c]);
                if (xGrid != -1 || yGrid != -1)
                    break;
            }
        } else if (g.mask == 2 || g.mask == 4) {
            (g.mask == 2 ? xGrid : yGrid) = gi;
            if (!selection || g.points.Empty())
                continue;
            const RParam& first = g.points[0];
            bool found = false;
            for (int c = 0; c < first.childCount && c < 2 && !found; ++c) {
                const RGrid& child = Grids[first.childGrids[c]];
                if (child.mask != 1)
                    continue;
                for (int p = 0; p < child.points.Length(); ++p) {
                    if (Matches(child.points[p].value[0], selection->value[0], tolerance)) {
                        pi = {first.childGrids[c], p};
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    if (xGrid == -1 && yGrid == -1)
        return 1;
    if (!selection || pi.grid >= 0)
        return 0;
    return FirstMatchingTPoint(Grids, d, selection->value[0], tolerance, pi) ? 0 : 1;
}

int RKorvaDataLoader::CollectSelectionScalar(
    int variable, int mode, const RParam* selection, DynamicArray<RParam>& out) const
{
    out = DynamicArray<RParam>();
    if (variable < 0 || variable >= StoredVariableCount())
        return 0;
    constexpr double kTolerance = 1e-12;
    const VariableIndex& vi = index_.variables[static_cast<size_t>(variable)];
    std::vector<RParam> items;
    for (int64_t k = vi.begin; k < vi.end; ++k) {
        const int32_t index = index_.byStorage[static_cast<size_t>(k)];
        const SDataValue& v = Values[index];
        const SGridIndex* at[3] = {&v.t, &v.x, &v.y};
        auto coordinate
            = [&](int p) { return at[p]->grid < 0 ? -1.0 : Grids[at[p]->grid].points[at[p]->point].value[p]; };
        RParam entry;
        entry.index = index;
        if (!selection) {
            if (mode >= 0 && mode <= 2)
                entry.value[mode] = coordinate(mode);
        } else {
            bool on = true;
            for (int p = 0; p < 3 && on; ++p) {
                if ((mode & (1 << p)) == 0)
                    continue;
                on = at[p]->grid >= 0 && std::fabs(coordinate(p) - selection->value[p]) <= kTolerance;
            }
            if (!on)
                continue;
            for (int p = 0; p < 3; ++p)
                entry.value[p] = coordinate(p);
        }
        items.push_back(entry);
    }
    out = DynamicArray<RParam>(static_cast<int>(items.size()));
    std::copy(items.begin(), items.end(), out.begin());
    return 0;
}

int RKorvaDataLoader::CollectSelectionScalarOnElement(
    int variable, const RParam* selection, DynamicArray<RParam>& out) const
{
    out = DynamicArray<RParam>();
    if (variable < 0 || variable >= StoredVariableCount() || !selection)
        return 1;
    constexpr double kTolerance = 1e-12;
    const VariableIndex& vi = index_.variables[static_cast<size_t>(variable)];
    std::vector<RParam> items;
    int result = 0;
    for (int64_t k = vi.begin; k < vi.end; ++k) {
        const int32_t index = index_.byStorage[static_cast<size_t>(k)];
        const SDataValue& v = Values[index];
        if (v.element.grid < 0) {
            result = 1;
            break;
        }
        const SElementTable& table = ElementTable[v.element.grid];
        const SPolygon& polygon = table.polygons[v.element.point];
        if (polygon.vertexCount <= 0)
            continue;
        const DynamicArray<RParam>& points = Grids[table.vertexGrid].points;
        double x = 0.0, y = 0.0;
        for (int i = 0; i < polygon.vertexCount; ++i) {
            x += points[polygon.vertices[i] - 1].value[1];
            y += points[polygon.vertices[i] - 1].value[2];
        }
        x /= polygon.vertexCount;
        y /= polygon.vertexCount;
        if (std::fabs(x - selection->value[1]) > kTolerance || std::fabs(y - selection->value[2]) > kTolerance)
            continue;
        RParam entry;
        entry.value[0] = v.t.grid < 0 ? -1.0 : Grids[v.t.grid].points[v.t.point].value[0];
        entry.value[1] = x;
        entry.value[2] = y;
        entry.index = index;
        items.push_back(entry);
    }
    out = DynamicArray<RParam>(static_cast<int>(items.size()));
    std::copy(items.begin(), items.end(), out.begin());
    return result;
}

double RKorvaDataLoader::GetScalar(int index) const
{
    if (index < 0 || index >= ValueCount)
        return 0.0;
    return Values[index].value;
}

double RKorvaDataLoader::GetScalarByParameterIndex(int variable, SGridIndex t, SGridIndex x, SGridIndex y) const
{
    if (variable < 0 || variable >= StoredVariableCount())
        return 0.0;
    const VariableIndex& vi = index_.variables[static_cast<size_t>(variable)];
    const int32_t* order = AddressOrder(vi);
    const int64_t n = vi.end - vi.begin;
    // The leading parameters that are given, or that no value of the variable has (then "any"
    // and "none" select the same values), narrow the search to a run of the address order.
    const SGridIndex wanted[3] = {t, x, y};
    const bool has[3] = {vi.hasT, vi.hasX, vi.hasY};
    AddressKey prefix = {};
    int fixed = 0;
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
        return std::lexicographical_compare(a.begin(), a.begin() + width, b.begin(), b.begin() + width);
    };
    const int32_t* first
        = std::partition_point(order, order + n, [&](int32_t i) { return less(KeyOf(Values[i]), prefix); });
    const int32_t* last
        = std::partition_point(first, order + n, [&](int32_t i) { return !less(prefix, KeyOf(Values[i])); });
    int64_t best = -1;
    for (const int32_t* p = first; p != last; ++p) {
        const SDataValue& v = Values[*p];
        const SGridIndex* stored[3] = {&v.t, &v.x, &v.y};
        bool match = true;
        for (int k = fixed; k < 3 && match; ++k)
            match = wanted[k].grid < 0 || SameAddress(*stored[k], wanted[k]);
        if (match && (best < 0 || *p < best)) {
            best = *p;
            if (fixed == 3)
                break;
        }
    }
    return best < 0 ? 0.0 : Values[best].value;
}

namespace {

// Writes the values of the indices, in storage order, into out; the number of them.
int WriteValues(const DataValueArray& values, std::vector<int32_t>& indices, bool sorted, double* out, int capacity)
{
    if (!sorted)
        std::sort(indices.begin(), indices.end());
    const size_t n = std::min(indices.size(), static_cast<size_t>(std::max(capacity, 0)));
    for (size_t i = 0; i < n; ++i)
        out[i] = values[indices[i]].value;
    return static_cast<int>(indices.size());
}

} // namespace

// The values of one variable whose given address field names the grid or table, at one t point
// (or at every point when parameterIndex.grid is below 0), in the variable's value order.
int RKorvaDataLoader::CollectScalarsOn(int variable, SGridIndex SDataValue::*field, int gridOrTable,
    SGridIndex parameterIndex, double* out, int capacity) const
{
    if (variable < 0 || variable >= StoredVariableCount())
        return 0;
    const VariableIndex& vi = index_.variables[static_cast<size_t>(variable)];
    std::vector<int32_t> indices;
    if (parameterIndex.grid >= 0) {
        // The values at one t point are one run of the address order.
        const int32_t* order = AddressOrder(vi);
        const int32_t* end = order + (vi.end - vi.begin);
        const int32_t* p = std::partition_point(order, end, [&](int32_t i) {
            const SGridIndex& t = Values[i].t;
            return std::pair(t.grid, t.grid < 0 ? -1 : t.point) < std::pair(parameterIndex.grid, parameterIndex.point);
        });
        for (; p != end && SameAddress(Values[*p].t, parameterIndex); ++p) {
            if ((Values[*p].*field).grid == gridOrTable)
                indices.push_back(*p);
        }
        return WriteValues(Values, indices, vi.addressIsStorage, out, capacity);
    }
    for (int64_t k = vi.begin; k < vi.end; ++k) {
        const int32_t i = index_.byStorage[static_cast<size_t>(k)];
        if ((Values[i].*field).grid == gridOrTable)
            indices.push_back(i);
    }
    return WriteValues(Values, indices, true, out, capacity);
}

int RKorvaDataLoader::GetCoupledXYScalar(
    int variable, int xyGrid, SGridIndex parameterIndex, double* out, int capacity) const
{
    return CollectScalarsOn(variable, &SDataValue::x, xyGrid, parameterIndex, out, capacity);
}

int RKorvaDataLoader::GetElementScalar(
    int variable, int table, SGridIndex parameterIndex, double* out, int capacity) const
{
    return CollectScalarsOn(variable, &SDataValue::element, table, parameterIndex, out, capacity);
}

} // namespace korva
