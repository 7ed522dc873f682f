/*
 * Builds the default curve selections of a variable from its parameter grids. SetDefaultSelection
 * asks the store which one or two grids span the variable for the horizontal bit, then branches on
 * them. Two grids give a cross product of up to three representatives each. An element grid gives
 * one point at its first element's centre. A coupled x,y grid gives every point or about ten. A
 * one-parameter grid gives all its values, or one per scale tick. Helpers collect into a vector
 * that Publish copies into the caller's array only when something was made.
 * TLoaderSelectionGridStore forwards every query unchanged to the loader.
 */
#include "dialogs/DefaultSelection.h"

#include "loader/RKorvaDataLoader.h"
#include "pages/IndexSort.h"
#include "plots/RGraphCommon.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korva {

int TLoaderSelectionGridStore::GetGridSelectionIndex(int variable, int horizontalBit, int& grid1, int& grid2) const
{
    return loader_.GetGridSelectionIndex(variable, horizontalBit, grid1, grid2);
}
int TLoaderSelectionGridStore::GetGridInfo(
    int grid, int& mask, int& valueCount, int& elementTable, SGridIndex* parent) const
{
    return loader_.GetGridInfo(grid, mask, valueCount, elementTable, parent);
}
int TLoaderSelectionGridStore::GetGridValues(int grid, std::vector<RParam>& out) const { return loader_.GetGridValues(grid, out); }
int TLoaderSelectionGridStore::GetElementInfo(int table, int& pointGrid, int& polygonCount) const
{
    return loader_.GetElementInfo(table, pointGrid, polygonCount);
}
int TLoaderSelectionGridStore::GetElementValues(int table, std::vector<SPolygon>& out) const
{
    return loader_.GetElementValues(table, out);
}

namespace {

// One grid as read from the store: its mask, its element table for element grids, and its points.
struct TGrid {
    int mask = 0;
    int elementTable = -1;
    std::vector<RParam> values;
};

constexpr int kElementGridMask = kParameterElement;
constexpr int kCoupledGridMask = kParameterXY;

// The grid's description; false on a failed answer.
bool ReadGridInfo(const TSelectionGridStore& store, int grid, TGrid& out, int& count)
{
    int mask = 0, table = -1;
    count = 0;
    SGridIndex parent {-1, -1};
    if (store.GetGridInfo(grid, mask, count, table, &parent) != 0)
        return false;
    out.mask = mask;
    out.elementTable = table;
    return true;
}

// The grid's values; false on a failed answer or an empty grid.
bool ReadGridValues(const TSelectionGridStore& store, int grid, TGrid& out, int count)
{
    if (count < 1)
        return false;
    // The vector is sized to the count the store reported before it is filled.
    out.values.assign(static_cast<size_t>(count), RParam {});
    return store.GetGridValues(grid, out.values) == 0;
}

bool ReadGrid(const TSelectionGridStore& store, int grid, TGrid& out)
{
    int count = 0;
    return ReadGridInfo(store, grid, out, count) && ReadGridValues(store, grid, out, count);
}

// Mask 4 (y) reads value[2], mask 2 (x) reads value[1], and any other mask reads value[0].
int Component(int mask) { return mask == 4 ? 2 : mask == 2 ? 1 : 0; }

// Pick `pick` of `picks` representatives of n values: first, last, and the middle between.
int PickIndex(int pick, int picks, int n)
{
    // With three picks of n = 7 values, picks 0, 1 and 2 give indexes 0, 3 and 6. Two picks give 0
    // and n - 1, and a single pick gives 0.
    if (pick == 0)
        return 0;
    if (pick == picks - 1)
        return n - 1;
    return n / 2;
}

RSelection MakeSelection(int k, int index, const QString& label)
{
    RSelection selection;
    selection.param.index = index;
    // Line styles cycle through eight, so the ninth selection reuses the first style.
    selection.format.lineStyle = k % 8;
    selection.format.label = label;
    return selection;
}

QString Pair(double a, double b)
{
    return QStringLiteral("(") + GeneralFormat(a) + QStringLiteral(",") + GeneralFormat(b) + QStringLiteral(")");
}

void Publish(std::vector<RSelection>& made, int& count, DynamicArray<RSelection>& selections)
{
    DynamicArray<RSelection> array(static_cast<int>(made.size()));
    for (size_t i = 0; i < made.size(); ++i)
        array[static_cast<long long>(i)] = made[i];
    // The whole array is replaced, so selections left over from an earlier call do not survive a
    // successful one.
    selections = array;
    count = static_cast<int>(made.size());
}

void TwoGrids(const TSelectionGridStore& store, int grid1, int grid2, std::vector<RSelection>& made, int& parameters)
{
    TGrid first, second;
    if (!ReadGrid(store, grid1, first) || !ReadGrid(store, grid2, second))
        return;
    const int c1 = Component(first.mask);
    const int c2 = Component(second.mask);
    // The parameters are the union of both masks; t (1) with x (2) gives 3.
    parameters = first.mask | second.mask;
    const int p = static_cast<int>(first.values.size());
    const int q = static_cast<int>(second.values.size());
    const int a = std::min(p, 3);
    const int b = std::min(q, 3);
    for (int i = 0; i < a; ++i) {
        const double u = first.values[static_cast<size_t>(PickIndex(i, a, p))].value[c1];
        for (int j = 0; j < b; ++j) {
            const double v = second.values[static_cast<size_t>(PickIndex(j, b, q))].value[c2];
            // Each pair's style follows its place i * b + j. For 3 by 3 representatives, the nine
            // selections use styles 0 to 7 and then 0 again.
            RSelection selection = MakeSelection(i * b + j, -1, Pair(u, v));
            selection.param.value[c1] = u;
            selection.param.value[c2] = v;
            made.push_back(selection);
        }
    }
}

void ElementGrid(const TSelectionGridStore& store, const TGrid& grid, std::vector<RSelection>& made)
{
    int pointGrid = -1, polygons = 0;
    // A table that does not answer, or has no polygons, yields no selection.
    if (store.GetElementInfo(grid.elementTable, pointGrid, polygons) != 0 || polygons < 1)
        return;
    std::vector<SPolygon> elements(static_cast<size_t>(polygons));
    if (store.GetElementValues(grid.elementTable, elements) != 0)
        return;
    TGrid points;
    if (!ReadGrid(store, pointGrid, points))
        return;
    // Only the first element is used. Its point is the mean x and y of at most four vertices, read
    // from value[1] and value[2] of the point grid.
    const SPolygon& element = elements[0];
    const int vertices = std::clamp(element.vertexCount, 0, 4);
    double x = 0.0, y = 0.0;
    for (int v = 0; v < vertices; ++v) {
        // Vertex numbers count from 1; one the point grid does not have adds nothing.
        const int point = element.vertices[v] - 1;
        if (point < 0 || point >= static_cast<int>(points.values.size()))
            continue;
        x += points.values[static_cast<size_t>(point)].value[1] / vertices;
        y += points.values[static_cast<size_t>(point)].value[2] / vertices;
    }
    RSelection selection = MakeSelection(0, 0, Pair(x, y));
    selection.param.value[1] = x;
    selection.param.value[2] = y;
    made.push_back(selection);
}

void CoupledGrid(const TGrid& grid, std::vector<RSelection>& made)
{
    const int n = static_cast<int>(grid.values.size());
    // Up to 20 points, every point is taken; beyond that, every (n / 10)-th. For example, n = 35
    // gives step 3 and points 0, 3, ..., 33, twelve selections.
    const int step = n <= 20 ? 1 : n / 10;
    for (int point = 0; point < n; point += step) {
        const RParam& value = grid.values[static_cast<size_t>(point)];
        RSelection selection
            = MakeSelection(static_cast<int>(made.size()), point, Pair(value.value[1], value.value[2]));
        selection.param.value[1] = value.value[1];
        selection.param.value[2] = value.value[2];
        made.push_back(selection);
    }
}

void OneParameterGrid(const TGrid& grid, std::vector<RSelection>& made)
{
    int component = 0;
    QString prefix;
    switch (grid.mask) {
    case 1:
        prefix = QStringLiteral("t=");
        break;
    case 2:
        component = 1;
        prefix = QStringLiteral("x=");
        break;
    case 4:
        component = 2;
        prefix = QStringLiteral("y=");
        break;
    default:
        break;
    }
    // Values that are not finite cannot be ordered or labelled: they are left out.
    std::vector<double> values;
    values.reserve(grid.values.size());
    for (const RParam& point : grid.values)
        if (std::isfinite(point.value[component]))
            values.push_back(point.value[component]);
    const int n = static_cast<int>(values.size());
    // A grid whose values are all non-finite yields no selection.
    if (n < 1)
        return;
    const auto add = [&](int k, int index, double value) {
        RSelection selection = MakeSelection(k, index, prefix + GeneralFormat(value));
        selection.param.value[component] = value;
        made.push_back(selection);
    };

    if (n <= 20) {
        DynamicArray<int> order(n);
        for (int i = 0; i < n; ++i)
            order[i] = i;
        // Up to 20 values, all are taken in the order hsort gives the index array, and selection k
        // gets index k.
        hsort(order, values.data(), 1.0);
        for (int k = 0; k < n; ++k)
            add(k, k, values[static_cast<size_t>(order[k])]);
        return;
    }

    // Many values: one per tick of a ten-division scale, the smallest value at or above each
    // tick (less a hair), with its place in ascending order. The places come from counting
    // the values below each tick, which gives what walking the sorted list would, without
    // sorting a large grid.
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    RScaleData scale;
    // The smallest value always comes first, as tick 0, even if the scaling below fails.
    add(0, 0, *lowest);
    // A failed scaling, or a tick count outside 1 to 1000, leaves only that first selection.
    if (!AutoScaling(*lowest, *highest, 0, 10, &scale) || scale.majorCount < 1 || scale.majorCount > 1000)
        return;
    // Scale numbers are in units of 10^exponent. With min 0, interval 2 and exponent 0, threshold
    // 3 is 6 - 0.00002 = 5.99998, so a value of exactly 6 counts as reaching tick 3.
    const double unit = std::pow(10.0, scale.exponent);
    const int ticks = scale.majorCount; // ticks 1 .. majorCount; tick 0 is the smallest value
    std::vector<double> threshold(static_cast<size_t>(ticks) + 1);
    for (int k = 1; k <= ticks; ++k)
        threshold[static_cast<size_t>(k)]
            = (scale.min + k * scale.interval) * unit - scale.interval * std::pow(10.0, scale.exponent - 5);
    // Bucket b holds the values at or above threshold b and below threshold b + 1.
    std::vector<int> bucketCount(static_cast<size_t>(ticks) + 1, 0);
    std::vector<double> bucketMin(static_cast<size_t>(ticks) + 1, std::numeric_limits<double>::infinity());
    const auto first = threshold.begin() + 1;
    for (double v : values) {
        // upper_bound over thresholds 1 .. ticks counts those at or below v. A value between
        // thresholds 2 and 3 lands in bucket 2, and one below threshold 1 lands in bucket 0.
        const size_t b = static_cast<size_t>(std::upper_bound(first, threshold.end(), v) - first);
        ++bucketCount[b];
        bucketMin[b] = std::min(bucketMin[b], v);
    }
    // below counts the values under threshold k, which is the smallest qualifying value's place in
    // ascending order.
    int below = bucketCount[0];
    for (int k = 1; k <= ticks; ++k) {
        // The smallest value at or above threshold k lies in the first non-empty bucket from k.
        int b = k;
        while (b <= ticks && bucketCount[static_cast<size_t>(b)] == 0)
            ++b;
        // No value reaches this tick, so no later tick can find one either.
        if (b > ticks)
            return;
        add(k, below, bucketMin[static_cast<size_t>(b)]);
        // Adding bucket k makes below count the values under threshold k + 1 for the next tick.
        below += bucketCount[static_cast<size_t>(k)];
    }
}

} // namespace

void SetDefaultSelection(const TSelectionGridStore& store, int variable, int horizontalBit, int& count,
    DynamicArray<RSelection>& selections, int& parameters)
{
    // count is cleared first, so every early return reports no selections while selections keeps
    // its old contents.
    count = 0;
    int grid1 = -1, grid2 = -1;
    if (store.GetGridSelectionIndex(variable, horizontalBit, grid1, grid2) != 0)
        return;
    std::vector<RSelection> made;
    // A non-negative grid2 takes the two-grid path; otherwise grid1 alone decides the kind.
    if (grid2 >= 0) {
        TwoGrids(store, grid1, grid2, made, parameters);
    } else {
        TGrid grid;
        int n = 0;
        if (!ReadGridInfo(store, grid1, grid, n))
            return;
        parameters = grid.mask;
        // An element grid's values are not read; its point comes from its table's point grid
        // instead.
        if (grid.mask == kElementGridMask) {
            ElementGrid(store, grid, made);
        } else {
            if (!ReadGridValues(store, grid1, grid, n))
                return;
            if (grid.mask == kCoupledGridMask)
                CoupledGrid(grid, made);
            else
                OneParameterGrid(grid, made);
        }
    }
    if (!made.empty())
        Publish(made, count, selections);
}

} // namespace korva
