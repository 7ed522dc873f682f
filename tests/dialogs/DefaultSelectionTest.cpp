// Default selections of a variable added to a normal plot's vertical axis, against a store
// double whose grids and answers each test sets.
#include "dialogs/DefaultSelection.h"
#include "plots/RGraphCommon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

namespace korva {
namespace {

// A grid held by the store double: its parameter mask, its points, and the element table used when
// the mask is 16.
struct FakeGrid {
    int mask = 0;
    std::vector<RParam> values;
    int elementTable = -1;
};

// Each *Answer field forces the matching query's return code; at zero the query answers from
// grids, polygons and pointGrid.
class FakeGridStore final : public TSelectionGridStore {
public:
    // Answer 0 reports first and second, answer 2 reports -1 for both, and any other answer leaves
    // grid1 and grid2 untouched.
    int GetGridSelectionIndex(int, int, int& grid1, int& grid2) const override
    {
        if (selectionAnswer == 0 || selectionAnswer == 2) {
            grid1 = selectionAnswer == 0 ? first : -1;
            grid2 = selectionAnswer == 0 ? second : -1;
        }
        return selectionAnswer;
    }
    // A grid index outside grids returns -1 and writes nothing.
    int GetGridInfo(int grid, int& mask, int& count, int& table, SGridIndex*) const override
    {
        if (infoAnswer != 0)
            return infoAnswer;
        if (grid < 0 || grid >= static_cast<int>(grids.size()))
            return -1;
        mask = grids[grid].mask;
        count = static_cast<int>(grids[grid].values.size());
        table = grids[grid].elementTable;
        return 0;
    }
    // Values are given only for masks 1 to 7, so element grids (mask 16) return 1. Each point's
    // index keeps what the caller set, because it is saved and restored around the copy.
    int GetGridValues(int grid, std::vector<RParam>& out) const override
    {
        if (valuesAnswer != 0)
            return valuesAnswer;
        if (grids[grid].mask < 1 || grids[grid].mask > 7)
            return 1;
        out.resize(grids[grid].values.size());
        for (size_t i = 0; i < grids[grid].values.size(); ++i) {
            const int index = out[i].index; // stays as the caller set it
            out[i] = grids[grid].values[i];
            out[i].index = index;
        }
        return 0;
    }
    // Table 0 is the only element table; any other returns -1.
    int GetElementInfo(int table, int& grid, int& count) const override
    {
        if (elementInfoAnswer != 0)
            return elementInfoAnswer;
        if (table != 0)
            return -1;
        grid = pointGrid;
        count = static_cast<int>(polygons.size());
        return 0;
    }
    // Hands back every polygon, whatever table is asked for.
    int GetElementValues(int, std::vector<SPolygon>& out) const override
    {
        if (elementValuesAnswer != 0)
            return elementValuesAnswer;
        out.assign(polygons.begin(), polygons.end());
        return 0;
    }

    // Puts each value into the given component of a default RParam and returns the new grid's
    // index; AddGrid(2, {...}, 1) fills value[1], which is x.
    int AddGrid(int mask, const std::vector<double>& values, int component)
    {
        FakeGrid grid;
        grid.mask = mask;
        for (double v : values) {
            RParam p;
            p.value[component] = v;
            grid.values.push_back(p);
        }
        grids.push_back(grid);
        return static_cast<int>(grids.size()) - 1;
    }

    std::vector<FakeGrid> grids;
    std::vector<SPolygon> polygons;
    int pointGrid = -1;
    // The defaults select grid 0 with no second grid.
    int first = 0;
    int second = -1;
    int selectionAnswer = 0;
    int infoAnswer = 0;
    int valuesAnswer = 0;
    int elementInfoAnswer = 0;
    int elementValuesAnswer = 0;
};

// A count of -1 and parameters of -99 let a test see whether SetDefaultSelection wrote them.
struct Result {
    int count = -1;
    DynamicArray<RSelection> selections;
    int parameters = -99;
};

// Asks for variable 0. The array length is checked against the count only when something was
// chosen.
Result Pick(const FakeGridStore& store, int horizontalBit = 1)
{
    Result r;
    SetDefaultSelection(store, 0, horizontalBit, r.count, r.selections, r.parameters);
    if (r.count > 0) {
        EXPECT_EQ(r.selections.Length(), r.count);
    }
    return r;
}

// Steps(12, 11.0, -1.0) gives 11, 10, ..., 0.
std::vector<double> Steps(int n, double first, double step)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(first + i * step);
    return v;
}

TEST(DefaultSelection, OneParameterGridOfFewValuesTakesEveryValueInAscendingOrder)
{
    FakeGridStore store;
    // Mask 2 with its values in component 1 is the x grid, which gives "x=" labels.
    store.AddGrid(2, {0, 0.25, 0.5, 0.75, 1}, 1);
    const Result r = Pick(store);
    ASSERT_EQ(r.count, 5);
    EXPECT_EQ(r.parameters, 2);
    const char* labels[] = {"x=0", "x=0.25", "x=0.5", "x=0.75", "x=1"};
    for (int k = 0; k < 5; ++k) {
        const RSelection& s = r.selections[k];
        EXPECT_EQ(s.format.label, QString::fromLatin1(labels[k]));
        EXPECT_EQ(s.format.lineStyle, k);
        EXPECT_EQ(s.param.index, k);
        // Components the grid does not hold are -1.
        EXPECT_EQ(s.param.value[0], -1.0);
        EXPECT_EQ(s.param.value[1], k * 0.25);
        EXPECT_EQ(s.param.value[2], -1.0);
        EXPECT_EQ(s.format.color, kNotOverridden);
        EXPECT_EQ(s.format.marker, kNotOverridden);
        EXPECT_EQ(s.format.labelMode, 2);
    }

    // Twelve values listed in descending order come out ascending.
    FakeGridStore descending;
    descending.AddGrid(1, Steps(12, 11.0, -1.0), 0);
    const Result d = Pick(descending);
    ASSERT_EQ(d.count, 12);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(d.selections[k].param.value[0], k);
        EXPECT_EQ(d.selections[k].param.index, k);
        EXPECT_EQ(d.selections[k].format.label, QStringLiteral("t=%1").arg(k));
        EXPECT_EQ(d.selections[k].format.lineStyle, k % 8); // the ninth is solid again
    }
}

TEST(DefaultSelection, ManyValuesAreThinnedToTheTicksOfATenDivisionScale)
{
    FakeGridStore store;
    // Twenty-one values from 0 to 1 in steps of 0.05 thin to eleven ticks, 0 to 1 by 0.1. Each
    // tick is at grid index 2k.
    store.AddGrid(2, Steps(21, 0.0, 0.05), 1);
    const Result r = Pick(store);
    ASSERT_EQ(r.count, 11);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_NEAR(r.selections[k].param.value[1], 0.1 * k, 1e-12) << k;
        EXPECT_EQ(r.selections[k].param.index, 2 * k);
        EXPECT_EQ(r.selections[k].format.lineStyle, k % 8);
    }
    // Steps computes 0.0 + 6 * 0.05, which need not be exactly 0.3, so the label is compared with
    // that same product formatted.
    EXPECT_EQ(r.selections[3].format.label, "x=" + GeneralFormat(0.05 * 6));
}

// The places and values that sorting the grid and walking up the ticks gives.
std::vector<std::pair<double, int>> ReferenceThinning(std::vector<double> values)
{
    // Works on a sorted copy and scales from its smallest to its largest value with ten divisions.
    std::sort(values.begin(), values.end());
    RScaleData scale;
    AutoScaling(values.front(), values.back(), 0, 10, &scale);
    std::vector<std::pair<double, int>> picks {{values.front(), 0}};
    size_t j = 0;
    for (int k = 1; k <= scale.majorCount; ++k) {
        // Each tick, lowered by interval × 10^(exponent−5), is the threshold. The first sorted
        // value not below it is picked, and the walk stops once the values run out.
        const double threshold = (scale.min + k * scale.interval) * std::pow(10.0, scale.exponent)
            - scale.interval * std::pow(10.0, scale.exponent - 5);
        while (j < values.size() && values[j] < threshold)
            ++j;
        if (j == values.size())
            break;
        picks.emplace_back(values[j], static_cast<int>(j));
    }
    return picks;
}

TEST(DefaultSelection, ThinningMatchesSortingAndWalkingOnIrregularData)
{
    // A fixed seed makes the 500 drawn values the same on every run.
    std::mt19937 random(7);
    const std::vector<std::function<double()>> draws = {
        [&] { return std::uniform_real_distribution<double>(-3.0, 250.0)(random); },
        [&] { return std::exponential_distribution<double>(0.01)(random); },
        [&] { return static_cast<double>(std::uniform_int_distribution<int>(0, 4)(random)); }, // heavy ties
    };
    for (size_t d = 0; d < draws.size(); ++d) {
        std::vector<double> values(500);
        for (double& v : values)
            v = draws[d]();
        FakeGridStore store;
        store.AddGrid(1, values, 0);
        const Result r = Pick(store);
        const auto expected = ReferenceThinning(values);
        ASSERT_EQ(r.count, static_cast<int>(expected.size())) << d;
        for (int k = 0; k < r.count; ++k) {
            // Exact equality holds because both sides pick actual grid values.
            EXPECT_EQ(r.selections[k].param.value[0], expected[static_cast<size_t>(k)].first) << d << " " << k;
            EXPECT_EQ(r.selections[k].param.index, expected[static_cast<size_t>(k)].second) << d << " " << k;
        }
    }
}

TEST(DefaultSelection, CoupledGridTakesEveryPointOrAboutTen)
{
    struct Case {
        int points;
        int count;
        int step;
    };
    // Up to 20 points all are taken. Otherwise a step is used: 21 points at step 2 give indexes 0
    // to 20, which is 11, and 1000003 at step 100000 give 0 to 1000000, also 11.
    for (const Case c : {Case {7, 7, 1}, Case {20, 20, 1}, Case {21, 11, 2}, Case {25, 13, 2}, Case {29, 15, 2},
             Case {100, 10, 10}, Case {1000003, 11, 100000}}) {
        FakeGridStore store;
        FakeGrid grid;
        // Mask 6 is the coupled x-y grid, with x in value[1] and y in value[2].
        grid.mask = 6;
        for (int i = 0; i < c.points; ++i) {
            RParam p;
            p.value[1] = i;
            p.value[2] = 0.5 * i;
            grid.values.push_back(p);
        }
        store.grids.push_back(grid);
        const Result r = Pick(store);
        ASSERT_EQ(r.count, c.count) << c.points;
        EXPECT_LE(r.count, 20);
        EXPECT_EQ(r.parameters, 6);
        for (int k = 0; k < r.count; ++k) {
            const int point = k * c.step;
            EXPECT_EQ(r.selections[k].param.index, point);
            EXPECT_EQ(r.selections[k].param.value[1], point);
            EXPECT_EQ(r.selections[k].param.value[2], 0.5 * point);
            EXPECT_EQ(r.selections[k].param.value[0], -1.0);
        }
        // The second pick lies at point index step, labelled "(x,y)".
        EXPECT_EQ(r.selections[1].format.label, "(" + GeneralFormat(c.step) + "," + GeneralFormat(0.5 * c.step) + ")");
    }
}

TEST(DefaultSelection, TwoGridsGiveAtMostAThreeByThreeSample)
{
    FakeGridStore store;
    // x has five values and y two. x is sampled at 10, 12 and 14 and paired with both y values,
    // which gives 6.
    store.first = store.AddGrid(2, {10, 11, 12, 13, 14}, 1);
    store.second = store.AddGrid(4, {-1.5, 7}, 2);
    const Result r = Pick(store);
    ASSERT_EQ(r.count, 6);
    EXPECT_EQ(r.parameters, 6);
    const double xs[] = {10, 10, 12, 12, 14, 14};
    const double ys[] = {-1.5, 7, -1.5, 7, -1.5, 7};
    for (int k = 0; k < 6; ++k) {
        const RSelection& s = r.selections[k];
        EXPECT_EQ(s.param.value[1], xs[k]);
        EXPECT_EQ(s.param.value[2], ys[k]);
        EXPECT_EQ(s.param.value[0], -1.0);
        // Cross-product picks carry index -1.
        EXPECT_EQ(s.param.index, -1);
        EXPECT_EQ(s.format.lineStyle, k);
        EXPECT_EQ(s.format.label, "(" + GeneralFormat(xs[k]) + "," + GeneralFormat(ys[k]) + ")");
    }

    FakeGridStore big;
    big.first = big.AddGrid(1, Steps(1000, 0, 1), 0);
    big.second = big.AddGrid(2, Steps(1000, 0, 1), 1);
    // Two 1000-value grids are capped at three by three, which gives 9.
    EXPECT_EQ(Pick(big, 4).count, 9);
}

TEST(DefaultSelection, ElementVariableGetsElementZeroAtTheMeanOfItsVertices)
{
    FakeGridStore store;
    FakeGrid elements;
    elements.mask = 16;
    // An element grid of three placeholder values, linked to element table 0.
    elements.values.resize(3);
    elements.elementTable = 0;
    store.grids.push_back(elements);
    FakeGrid points;
    points.mask = 6;
    for (auto [x, y] : {std::pair {0.0, 0.0}, {4.0, 0.0}, {4.0, 2.0}, {0.0, 2.0}}) {
        RParam p;
        p.value[1] = x;
        p.value[2] = y;
        points.values.push_back(p);
    }
    store.grids.push_back(points);
    store.pointGrid = 1;
    // Vertex numbers start at 1, so the first polygon uses all four corners, whose mean is (2,1).
    // Only element zero is used.
    store.polygons = {SPolygon {4, {1, 2, 3, 4}}, SPolygon {3, {1, 2, 3, 0}}};
    Result r = Pick(store);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.parameters, 16);
    EXPECT_EQ(r.selections[0].param.value[1], 2.0);
    EXPECT_EQ(r.selections[0].param.value[2], 1.0);
    EXPECT_EQ(r.selections[0].param.index, 0);
    EXPECT_EQ(r.selections[0].format.label, QStringLiteral("(2,1)"));

    // Vertex numbers the point grid does not have add nothing instead of reading past it.
    store.polygons = {SPolygon {4, {1, 2, 99, -5}}};
    r = Pick(store);
    ASSERT_EQ(r.count, 1);
    // Only vertices 1 and 2 exist. Their x values sum to 0 + 4, the divisor stays the polygon's
    // count of four, and that gives 1.
    EXPECT_EQ(r.selections[0].param.value[1], 1.0);
}

TEST(DefaultSelection, EveryFailedQueryOrEmptyGridGivesNoSelection)
{
    // The factories build a fresh store for every case, so one case's damage never carries into
    // the next.
    const auto oneGrid = [] {
        FakeGridStore s;
        s.AddGrid(1, {1, 2, 3}, 0);
        return s;
    };
    const auto element = [] {
        FakeGridStore s;
        FakeGrid e;
        e.mask = 16;
        e.values.resize(1);
        e.elementTable = 0;
        s.grids.push_back(e);
        s.AddGrid(6, {0}, 1);
        s.pointGrid = 1;
        s.polygons = {SPolygon {3, {1, 1, 1, 0}}};
        return s;
    };
    struct Case {
        const char* name;
        std::function<FakeGridStore()> make;
        std::function<void(FakeGridStore&)> spoil;
    };
    const std::vector<Case> cases = {
        {"only the horizontal parameter", oneGrid, [](FakeGridStore& s) { s.selectionAnswer = 1; }},
        {"no selection grid", oneGrid, [](FakeGridStore& s) { s.selectionAnswer = 2; }},
        {"bad variable", oneGrid, [](FakeGridStore& s) { s.selectionAnswer = -1; }},
        {"no data", oneGrid, [](FakeGridStore& s) { s.selectionAnswer = -2; }},
        {"grid info -1", oneGrid, [](FakeGridStore& s) { s.infoAnswer = -1; }},
        {"grid info -2", oneGrid, [](FakeGridStore& s) { s.infoAnswer = -2; }},
        {"grid values -2", oneGrid, [](FakeGridStore& s) { s.valuesAnswer = -2; }},
        {"empty grid", oneGrid, [](FakeGridStore& s) { s.grids[0].values.clear(); }},
        {"second grid empty", oneGrid,
            [](FakeGridStore& s) {
                // A second grid with no values.
                s.second = 1;
                s.grids.push_back(FakeGrid {2, {}, -1});
            }},
        {"element info -1", element, [](FakeGridStore& s) { s.elementInfoAnswer = -1; }},
        {"element values -2", element, [](FakeGridStore& s) { s.elementValuesAnswer = -2; }},
        {"no elements", element, [](FakeGridStore& s) { s.polygons.clear(); }},
        {"empty point grid", element, [](FakeGridStore& s) { s.grids[1].values.clear(); }},
        {"no finite value", oneGrid,
            [](FakeGridStore& s) {
                for (RParam& p : s.grids[0].values)
                    p.value[0] = std::numeric_limits<double>::quiet_NaN();
            }},
    };
    for (const Case& c : cases) {
        FakeGridStore store = c.make();
        // The unspoiled store must succeed, so the failure below comes from the spoil alone.
        ASSERT_GT(Pick(store).count, 0) << c.name;
        c.spoil(store);
        // SharesWith shows that a failed call leaves the caller's array in place and does not
        // replace it.
        DynamicArray<RSelection> untouched(2);
        Result r;
        r.selections = untouched;
        SetDefaultSelection(store, 0, 1, r.count, r.selections, r.parameters);
        EXPECT_EQ(r.count, 0) << c.name;
        EXPECT_TRUE(r.selections.SharesWith(untouched)) << c.name;
    }
}

TEST(DefaultSelection, OddGridsGiveBoundedValidResults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> values;
        int count;
    };
    // All-equal values, NaN and infinities among ordinary values, magnitudes near the smallest
    // doubles, and a million sine values.
    std::vector<double> equal(50, 3.0);
    std::vector<double> mixed = Steps(30, 0, 1);
    mixed[4] = nan;
    mixed[9] = inf;
    mixed[17] = -inf;
    std::vector<double> huge(1000000);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = std::sin(static_cast<double>(i)) * 1e6;
    const std::vector<Case> cases = {
        {"all equal", equal, -1},
        {"not finite left out", mixed, -1},
        {"tiny magnitudes", Steps(40, 1e-300, 1e-301), -1},
        {"a million values", huge, -1},
    };
    for (const Case& c : cases) {
        FakeGridStore store;
        store.AddGrid(1, c.values, 0);
        const Result r = Pick(store);
        EXPECT_GE(r.count, 1) << c.name;
        // Every result must hold between 1 and 22 finite, ascending picks with valid indexes.
        EXPECT_LE(r.count, 22) << c.name;
        for (int k = 0; k < r.count; ++k) {
            EXPECT_TRUE(std::isfinite(r.selections[k].param.value[0])) << c.name;
            EXPECT_GE(r.selections[k].param.index, 0) << c.name;
            if (k > 0) {
                EXPECT_GE(r.selections[k].param.value[0], r.selections[k - 1].param.value[0]) << c.name;
            }
        }
    }
}

} // namespace
} // namespace korva
