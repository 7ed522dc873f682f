// Window-free logic of the settings dialogs: the contour value generator, the selected t
// values, the element filter and the data view's texts and tree.
#include "dialogs/ContourArea.h"
#include "dialogs/ContourLevels.h"
#include "dialogs/DataView.h"
#include "dialogs/ParameterValues.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <random>

namespace korva {
namespace {

// Generates the levels for a division count and a range, then merges them into a copy of the list
// through InsertContourLevels, with StoredLevel as each inserted value's conversion. The merged
// copy is returned, and every call first expects the generation to succeed.
std::vector<double> Add(std::vector<double> lines, int divisions, double max, double min)
{
    std::vector<double> values;
    // The maximum comes before the minimum in the argument order, both here and in every other
    // call of GenerateContourLevels.
    EXPECT_EQ(GenerateContourLevels(divisions, max, min, values), TLevelGeneration::Ok);
    InsertContourLevels(lines, values, &StoredLevel);
    return lines;
}

TEST(ContourLevelsTest, GeneratedValuesRunFromLargestToSmallestWithoutExactDuplicates)
{
    // Four divisions of 0..1 give five values with a step of 0.25. They are generated from the
    // minimum up, yet the merged list runs from the largest value down.
    std::vector<double> lines = Add({}, 4, 1.0, 0.0);
    EXPECT_EQ(lines, (std::vector<double> {1.0, 0.75, 0.5, 0.25, 0.0}));
    // Division count 0 adds the maximum alone; an exact duplicate is dropped.
    lines = Add(lines, 0, 0.5, 0.5);
    // 0.5 is already listed, so the size stays at five.
    EXPECT_EQ(lines.size(), 5u);
    lines = Add(lines, 0, 0.6, 0.6);
    // 0.6 lands between 0.75 and 0.5, the first entry smaller than it.
    EXPECT_EQ(lines, (std::vector<double> {1.0, 0.75, 0.6, 0.5, 0.25, 0.0}));
    // Values above and below everything go to the top and the bottom.
    lines = Add(lines, 1, 2.0, -1.0);
    // One division of -1..2 yields just the two ends, 2.0 and -1.0, and they become the new first
    // and last entries.
    EXPECT_EQ(lines, (std::vector<double> {2.0, 1.0, 0.75, 0.6, 0.5, 0.25, 0.0, -1.0}));
}

TEST(ContourLevelsTest, ValuesAreComputedInTheStatedOrder)
{
    std::vector<double> values;
    // Three divisions of 0.1..1.0 give four values.
    ASSERT_EQ(GenerateContourLevels(3, 1.0, 0.1, values), TLevelGeneration::Ok);
    ASSERT_EQ(values.size(), 4u);
    // EXPECT_EQ compares the doubles exactly, so the generator must evaluate k times the span,
    // then divide by the count, then add the minimum, in that order. For k = 3 that is 3 * 0.9 / 3
    // + 0.1.
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(values[static_cast<size_t>(k)], k * (1.0 - 0.1) / 3 + 0.1);
}

TEST(ContourLevelsTest, RefusesHugeCountsAndOverflowingRanges)
{
    const double big = std::numeric_limits<double>::max();
    // The case table puts the count limit between 999 and 1000. A negative count reports
    // NoDivision, and a zero span with zero divisions is accepted.
    const struct {
        int divisions;
        double max, min;
        TLevelGeneration expected;
    } cases[] = {
        {999, 1.0, 0.0, TLevelGeneration::Ok},
        {1000, 1.0, 0.0, TLevelGeneration::TooManyDivisions},
        {std::numeric_limits<int>::max(), 1.0, 0.0, TLevelGeneration::TooManyDivisions},
        {-1, 1.0, 0.0, TLevelGeneration::NoDivision},
        {2, big, -big, TLevelGeneration::RangeTooLarge},
        {10, big, big / 2, TLevelGeneration::RangeTooLarge}, // the span fits, span times count does not
        {0, big, big, TLevelGeneration::Ok},
    };
    // Each call starts from an empty vector, so the check below shows that a refusal leaves
    // nothing in it.
    for (const auto& c : cases) {
        std::vector<double> values;
        EXPECT_EQ(GenerateContourLevels(c.divisions, c.max, c.min, values), c.expected) << c.divisions << " " << c.max;
        if (c.expected != TLevelGeneration::Ok) {
            EXPECT_TRUE(values.empty());
        }
    }
}

// The walk the list is defined by: one value at a time from the top.
std::vector<double> Walk(std::vector<double> lines, const std::vector<double>& values)
{
    // Each value is walked separately, so values inserted earlier in the call take part in the
    // checks for later ones.
    for (double v : values) {
        size_t i = 0;
        bool dropped = false;
        // The scan stops at the first equal entry, which drops the value, or at the first smaller
        // entry, which inserts before it. If neither is found, i reaches the end and the value is
        // appended. In a list out of order, the first smaller entry decides the place, not a
        // sorted position. Equality is tested against the value as generated, while what gets
        // inserted is its StoredLevel.
        for (; i < lines.size(); ++i) {
            if (lines[i] == v) {
                dropped = true;
                break;
            }
            if (lines[i] < v)
                break;
        }
        if (!dropped)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), StoredLevel(v));
    }
    return lines;
}

TEST(ContourLevelsTest, MergeMatchesTheLineByLineWalk)
{
    // The fixed seed makes all 300 rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<double> lines;
        // Coarse values so that duplicates are common; some lists out of order, as documents can hold them.
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            lines.push_back(static_cast<int>(random() % 9) * 0.25);
        // Every third round, counting from round 0, keeps its list unsorted.
        if (round % 3 != 0)
            std::sort(lines.begin(), lines.end(), std::greater<double>());
        const int divisions = static_cast<int>(random() % 6);
        const double min = static_cast<int>(random() % 5) * 0.25;
        // The maximum never falls below the minimum, the span stays within 0..1, and the count
        // stays within 0..5, so generation must succeed.
        const double max = min + static_cast<int>(random() % 5) * 0.25;
        std::vector<double> values;
        ASSERT_EQ(GenerateContourLevels(divisions, max, min, values), TLevelGeneration::Ok);
        // The merge runs on a copy, so Walk receives the original list.
        std::vector<double> merged = lines;
        InsertContourLevels(merged, values, &StoredLevel);
        EXPECT_EQ(merged, Walk(lines, values)) << "round " << round;
    }
}

TEST(ContourLevelsTest, StoredLevelIsTheValueOfItsText)
{
    EXPECT_EQ(StoredLevel(0.75), 0.75);
    // 1/3 is stored as the number written with fifteen digits, while 0.75 comes back unchanged.
    EXPECT_EQ(StoredLevel(1.0 / 3.0), 0.333333333333333);
}

// Only t (value[0]) is set, and the entries keep the given order.
std::vector<RSelection> Selections(std::initializer_list<double> ts)
{
    std::vector<RSelection> list;
    for (double t : ts) {
        RSelection s;
        s.param.value[0] = t;
        list.push_back(s);
    }
    return list;
}

TEST(ParameterValuesTest, BisectionAgreesWithAPlainScanAtTheTolerance)
{
    const std::vector<RSelection> list = Selections({-2.0, 0.0, 0.1, 0.2, 0.3, 1.0, 5.5});
    // Reference search: the first entry within the tolerance returns 1 and its index. Otherwise it
    // returns 0 and the index of the first larger entry, or the list size when there is none; that
    // index is the insertion point.
    const auto scan = [&](double v, int& position) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (std::fabs(v - list[i].param.value[0]) < kParameterTolerance) {
                position = static_cast<int>(i);
                return 1;
            }
        }
        position = static_cast<int>(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].param.value[0] > v) {
                position = static_cast<int>(i);
                break;
            }
        }
        return 0;
    };
    // The probes lie below all entries, above all entries, and between entries.
    std::vector<double> probes = {-3.0, 6.0, 0.05, 0.25, 2.0};
    for (const RSelection& s : list) {
        const double t = s.param.value[0];
        // Small offsets on both sides of each entry, at several distances, compare matches and
        // near misses against the scan.
        for (double offset : {0.0, 0.9e-10, -0.9e-10, 1.1e-10, -1.1e-10, 1e-9, -1e-9})
            probes.push_back(t + offset);
    }
    for (double v : probes) {
        int expected = -1;
        int position = -1;
        const int found = scan(v, expected);
        EXPECT_EQ(FindValueInSelParam(list, v, kParameterTolerance, position), found) << v;
        EXPECT_EQ(position, expected) << v;
    }
    int position = -1;
    // An empty list finds nothing and points at position 0.
    EXPECT_EQ(FindValueInSelParam({}, 1.0, kParameterTolerance, position), 0);
    EXPECT_EQ(position, 0);
}

TEST(ParameterValuesTest, InsertKeepsAscendingOrderAndRefusesListedValues)
{
    std::vector<RSelection> list;
    // The values are inserted out of order, and each insertion reports 0 because the value was
    // new.
    for (double t : {0.3, 0.1, 0.2}) {
        const double values[3] = {t, 1.5, -1.0};
        EXPECT_EQ(InsertSelectedParameter(list, values), 0);
    }
    // This value sits 5e-11 away from a listed one, counts as already listed, reports 1 and leaves
    // the list at three entries.
    const double again[3] = {0.2 + 5e-11, 0.0, 0.0};
    EXPECT_EQ(InsertSelectedParameter(list, again), 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].param.value[0], 0.1);
    EXPECT_EQ(list[1].param.value[0], 0.2);
    EXPECT_EQ(list[2].param.value[0], 0.3);
    // A new entry carries the default style overrides and the point's three values.
    EXPECT_EQ(list[1].format.color, kNotOverridden);
    EXPECT_EQ(list[1].param.value[1], 1.5);
    EXPECT_EQ(list[1].param.index, -1);

    // The duplicate 0.1 is kept, so after the ascending sort the largest value lands at index 3.
    std::vector<RSelection> unordered = Selections({0.5, 0.1, 0.3, 0.1});
    SortSelectionsByT(unordered);
    EXPECT_EQ(unordered[0].param.value[0], 0.1);
    EXPECT_EQ(unordered[3].param.value[0], 0.5);
    // The text keeps eight significant digits and rounds the last one: 0.123456789 gives
    // 0.12345679.
    EXPECT_EQ(ParameterValueText(0.123456789), QStringLiteral("0.12345679"));
}

TEST(ContourAreaTest, OkStoresTheFilterWithItsFallbacks)
{
    // The input fields are the "All elements" flag, the chosen entry, the minimum and maximum
    // texts, and the scale-only flag. The entry indexes this list: entry 0 gives variable 3 and
    // entry 1 gives variable 5. The "All elements" flag stores -1 but still keeps the bounds. Text
    // that does not parse gives the open bounds. Bounds of 1 and 0 are stored as typed, without
    // swapping. An out-of-range entry 9, with a stored 3, leaves 3.
    const std::vector<int> elements = {3, 5};
    const struct {
        SContourAreaInput input;
        int storedBefore;
        int variable;
        double min, max;
        int scaleOnly;
    } cases[] = {
        {{false, 1, "0.5", "2", true}, -1, 5, 0.5, 2.0, 1},
        {{true, 1, "0.5", "2", true}, 5, -1, 0.5, 2.0, 1}, // bounds kept with "All elements"
        {{false, 0, "abc", "", false}, 5, 3, kOpenRangeMin, kOpenRangeMax, 0},
        {{false, -1, "1", "0", false}, 7, 7, 1.0, 0.0, 0}, // no entry chosen: the stored variable stays
        {{false, 9, "1", "2", false}, 3, 3, 1.0, 2.0, 0},
    };
    for (const auto& c : cases) {
        SContourSetting frame;
        frame.areaVariable = c.storedBefore;
        StoreContourArea(c.input, elements, frame);
        EXPECT_EQ(frame.areaVariable, c.variable);
        EXPECT_EQ(frame.areaMin, c.min);
        EXPECT_EQ(frame.areaMax, c.max);
        EXPECT_EQ(frame.areaScaleOnly, c.scaleOnly);
    }
    // ContourAreaEntry maps a variable back to its entry: -1 gives 0, 5 gives 1 (its index in the
    // list), and 4, which is not listed, gives -1.
    EXPECT_EQ(ContourAreaEntry(-1, elements), 0);
    EXPECT_EQ(ContourAreaEntry(5, elements), 1);
    EXPECT_EQ(ContourAreaEntry(4, elements), -1);
}

TEST(DataViewTest, VariableLinesNameTheirParameters)
{
    // The line number is index + 1, right-aligned in four places; 10000 overflows the width. The
    // parameter mask names t for 1, x for 2, y for 4 and element for 16, so 7 gives t,x,y, 6|16
    // gives x,y,element, and 0 gives empty brackets. Every line ends with a space.
    const struct {
        int index, number, parameters;
        const char* text;
    } cases[] = {
        {0, 1, 1, "No.   1 : V1(t) "},
        {1, 12, 7, "No.   2 : V12(t,x,y) "},
        {9999, 3, 6 | 16, "No.10000 : V3(x,y,element) "},
        {2, 4, 0, "No.   3 : V4() "},
    };
    for (const auto& c : cases) {
        SScalarTable info;
        info.number = c.number;
        info.parameters = c.parameters;
        EXPECT_EQ(ScalarLineText(c.index, info), QString::fromLatin1(c.text));
    }
    // The list line adds the user's name, not the variable's own "V" and number.
    const struct {
        int number;
        const char* name;
        const char* text;
    } named[] = {
        {12, "V12", "No.   1 : V12(t) "},
        {12, "V1", "No.   1 : V12(t) V1"},
        {12, "", "No.   1 : V12(t) "},
        {12, "Pressure at t", "No.   1 : V12(t) Pressure at t"},
        {12, "v12", "No.   1 : V12(t) v12"},
    };
    for (const auto& c : named) {
        SScalarTable info;
        info.number = c.number;
        info.parameters = 1;
        EXPECT_EQ(ScalarListLine(0, info, QString::fromLatin1(c.name)), QString::fromLatin1(c.text)) << c.name;
    }
    // Mask 6 names the coupled x,y grid, while mask 3 (t with x) gives an empty text.
    EXPECT_EQ(GridNodeText(6), QStringLiteral("(x,y)"));
    EXPECT_EQ(GridNodeText(3), QString());
}

// Grids in memory; links between them as the test sets them, damaged ones included.
struct FakeGrids : TGridSource {
    // One stored grid holds its parameter mask, its element table (-1 when it has none) and its
    // points. Element grids keep an empty point list.
    struct Grid {
        int mask = 0;
        int table = -1;
        std::vector<RParam> points;
    };
    std::map<int, Grid> grids;
    std::map<int, int> polygons;
    // An unknown grid reports -1. No grid here ever has a parent.
    int GetGridInfo(int g, int& mask, int& count, int& table, SGridIndex* parent) const override
    {
        const auto it = grids.find(g);
        if (it == grids.end())
            return -1;
        mask = it->second.mask;
        count = static_cast<int>(it->second.points.size());
        table = it->second.table;
        *parent = {-1, -1};
        return 0;
    }
    int GetGridValues(int g, std::vector<RParam>& out) const override
    {
        const Grid& grid = grids.at(g);
        out.assign(grid.points.begin(), grid.points.end());
        return 0;
    }
    // polygons maps an element table to its polygon count, and the vertex grid is always 0.
    int GetElementInfo(int t, int& vertexGrid, int& count) const override
    {
        const auto it = polygons.find(t);
        if (it == polygons.end())
            return -1;
        vertexGrid = 0;
        count = it->second;
        return 0;
    }
};

// -1 fills the coordinates a grid does not use. childCount is the full number of links, but only
// the first two are stored.
RParam Point(double t, double x, double y, std::vector<int> children = {})
{
    RParam p;
    p.value[0] = t;
    p.value[1] = x;
    p.value[2] = y;
    p.childCount = static_cast<int>(children.size());
    for (size_t c = 0; c < children.size() && c < 2; ++c)
        p.childGrids[c] = children[c];
    return p;
}

// The tree as indented lines, one per node.
QStringList Shape(const TDataViewTree& tree)
{
    QStringList lines;
    // The recursive lambda goes through std::function so it can call itself. Grid lines are
    // indented by two spaces per depth and point lines by two more. Each grid child is also
    // checked against Parent and Row, so the back links must agree with the forward walk.
    std::function<void(int, int)> grid = [&](int node, int depth) {
        lines << QString(depth * 2, u' ') + tree.GridText(node);
        for (int r = 0; r < tree.ChildCount(node); ++r) {
            const TDataViewTree::Node child = tree.Child(node, r);
            if (child.kind == TDataViewTree::Kind::Grid) {
                EXPECT_EQ(tree.Parent(child.index), node);
                EXPECT_EQ(tree.Row(child.index), r);
                grid(child.index, depth + 1);
            } else {
                lines << QString(depth * 2 + 2, u' ') + tree.Text(node, child);
            }
        }
    };
    for (int r = 0; r < tree.TopCount(); ++r)
        grid(tree.Top(r).index, 0);
    return lines;
}

TEST(DataViewTest, TreeShapesOfCoupledNestedAndElementGrids)
{
    FakeGrids source;
    // A coupled x-y grid whose second point carries a nested t grid.
    source.grids[0] = {6, -1, {Point(-1, 0.5, 1.0), Point(-1, 1.5, -2.0, {1})}};
    source.grids[1] = {1, -1, {Point(0.0, -1, -1), Point(0.25, -1, -1)}};
    // Table 4 holds 120 polygons, which shows as "element1-120". Grid 3 (mask 2) has no points, so
    // only its "(x)" header appears.
    source.grids[2] = {16, 4, {}}; // element grids have no points
    source.polygons[4] = 120;
    source.grids[3] = {2, -1, {}};
    const int grids[] = {0, 2, 3};
    TDataViewTree tree;
    tree.Build(source, grids, 3);
    // A point text reserves a sign place, so depth-0 points show "  " of indent plus "
    // 5.00000E-01", and a negative value fills the place: "-2.00000E+00".
    EXPECT_EQ(Shape(tree),
        (QStringList {
            "(x,y)",
            "   5.00000E-01, 1.00000E+00",
            "   1.50000E+00,-2.00000E+00",
            "  (t)",
            "     0.00000E+00",
            "     2.50000E-01",
            "(element)",
            "  element1-120",
            "(x)",
        }));
    EXPECT_FALSE(tree.Truncated());
    // The nine nodes match the nine lines: four grids and five points or element ranges.
    EXPECT_EQ(tree.NodeCount(), 9);

    // A variable with no grid: an empty tree.
    TDataViewTree empty;
    // A count of 0 reads no grid numbers and builds no top node.
    empty.Build(source, grids, 0);
    EXPECT_EQ(empty.TopCount(), 0);
}

TEST(DataViewTest, CyclicAndOverDeepLinksStopWithWhatIsThere)
{
    FakeGrids source;
    // Grid 0 -> grid 1 -> back to grid 0, and grid 1 also links to itself.
    source.grids[0] = {1, -1, {Point(1.0, -1, -1, {1})}};
    source.grids[1] = {2, -1, {Point(-1, 2.0, -1, {0, 1})}};
    const int top[] = {0};
    TDataViewTree tree;
    tree.Build(source, top, 1);
    EXPECT_EQ(Shape(tree), (QStringList {"(t)", "   1.00000E+00", "  (x)", "     2.00000E+00"}));
    EXPECT_TRUE(tree.Truncated());

    // A chain deeper than the limit is cut at the limit.
    FakeGrids chain;
    // Each grid of the chain links to the next, and the last link points past the store.
    const int length = TDataViewTree::kMaxDepth + 10;
    for (int g = 0; g < length; ++g)
        chain.grids[g] = {1, -1, {Point(g, -1, -1, {g + 1})}};
    TDataViewTree deep;
    deep.Build(chain, top, 1);
    EXPECT_EQ(deep.GridNodeCount(), TDataViewTree::kMaxDepth);
    EXPECT_TRUE(deep.Truncated());

    // A link to a grid the store does not have shows an empty node.
    FakeGrids dangling;
    // Grid 42 is absent, so its node shows an empty header indented at depth 1.
    dangling.grids[0] = {1, -1, {Point(1.0, -1, -1, {42})}};
    TDataViewTree missing;
    missing.Build(dangling, top, 1);
    EXPECT_EQ(Shape(missing), (QStringList {"(t)", "   1.00000E+00", "  "}));
}

} // namespace
} // namespace korva
