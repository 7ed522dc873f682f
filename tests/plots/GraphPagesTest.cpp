/*
 * Tests the graph page builders end to end. CurveCodes and AutomaticCurveName are checked on their
 * own. Normal and parametric pages are built from FakeStore data and decoded back into lines and
 * texts, whose positions follow the fixture's fixed 0..10 axis. Further tests check that blocks
 * and the whole list give identical page bytes, and that an imported store is visited in
 * proportion to each curve's own values. The last builds graph pages through the worker pool and
 * builder table. Automatic names are written into selection storage that the local verticals share
 * with the frame, so the tests read them back from the locals.
 */
#include "plots/GraphPages.h"
#include "GraphPagesFixture.h"
#include "GraphTestSupport.h"
#include "platform/Thread.h"
#include "plots/LoaderPageStore.h"
#include "tests/loader/CurveLayouts.h"
#include "tests/loader/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korva;
using korva::test::Decode;
using korva::test::PageItems;
using korva::test::PageLine;
using korva::test::PageText;
using korva::test::TestHost;
using namespace korva::test;

// Each row gives the format (colour, line style, marker, label mode, label position) and the
// expected mark, style and position. In these rows, label mode 1 keeps the given position, mode 2
// gives 2.0 and mode 0 gives -1.0. With line style -1 and a marker set, the mark comes out
// negative.
TEST(GraphPages, CurveCodes)
{
    struct Case {
        int color, lineStyle, marker, labelMode;
        double labelPosition;
        int mark, style;
        double position;
    };
    const Case cases[] = {
        {3, 2, 0, 1, 0.3, 1, 203, 0.3},
        {4, -1, 2, 0, 0.3, -3, 4, -1.0}, // no line: marker 3 alone, the colour alone
        {4, -1, -1, 2, 0.3, 0, 4, 2.0}, // neither line nor marker: a solid line
        {0, 8, -1, 2, 0.5, 0, 800, 2.0},
        {12, 0, 8, 1, 0.7, 9, 12, 0.7},
        // Numbers from a document outside the tables: the nearest valid entry.
        {-5, 0, 0, 1, 0.5, 1, 0, 0.5},
        {250, 1, 0, 1, 0.5, 1, 199, 0.5},
        {1, 12, 0, 1, 0.5, 1, 801, 0.5},
        {1, 0, -7, 1, 0.5, 0, 1, 0.5},
        {1, 0, 40, 1, 0.5, 9, 1, 0.5},
        {1, -1, 2147483647, 1, 0.5, -9, 1, 0.5},
    };
    for (const Case& c : cases) {
        SLineFormat f = Format(c.color, c.lineStyle, c.marker, c.labelMode);
        f.labelPosition = c.labelPosition;
        const SCurveCodes codes = CurveCodes(f);
        EXPECT_EQ(codes.mark, c.mark) << c.color << " " << c.lineStyle << " " << c.marker;
        EXPECT_EQ(codes.style, c.style) << c.color << " " << c.lineStyle << " " << c.marker;
        EXPECT_EQ(codes.labelPosition, c.position) << c.labelMode;
    }
}

// In these rows, parameters 1, 2 and 4 name a single coordinate in a wide E format with a sign
// column. Combinations give a pair in a shorter format: 7 shows t and x, and any value with 16 set
// shows the x, y pair.
TEST(GraphPages, AutomaticCurveNames)
{
    struct Case {
        int parameters;
        double t, x, y;
        const char* name;
    };
    const Case cases[] = {
        {1, 1.25, -1, -1, "t= 1.25000E+00"},
        {2, -1, -3, -1, "x=-3.00000E+00"},
        {4, -1, -1, 1e-7, "y= 1.00000E-07"},
        {6, -1, 1, 0.25, "( 1.000E+00, 2.500E-01)"},
        {7, 2, 1, 0.25, "( 2.000E+00, 1.000E+00)"},
        {16, -1, 1, 0.25, "( 1.000E+00, 2.500E-01)"},
        {17, 5, 1, 0.25, "( 1.000E+00, 2.500E-01)"},
    };
    for (const Case& c : cases) {
        RParam p;
        p.value[0] = c.t;
        p.value[1] = c.x;
        p.value[2] = c.y;
        EXPECT_EQ(AutomaticCurveName(c.parameters, p), c.name) << c.parameters;
    }
}

// The variable runs over t and x, so selections on t give curves over x. The two "[undef]" labels
// are replaced by automatic names, while "mine" is kept. The third selection, at 1 + 1e-13,
// matches t = 1 within the store's 1e-12 and draws the same three points. That makes three curves
// of two segments each, six lines in all.
TEST_F(PagesFixture, SelectionsOverTimeGetAutomaticNamesWrittenBack)
{
    const int v = store.AddVariable(3, 0, 1, 7); // over t and x
    for (double t : {0.0, 1.0})
        for (double x : {1.0, 2.0, 3.0})
            store.Add(v, t, x, -1, t + x * x / 2);
    SVaxisScalar u = Vertical(v, 0, Format(3, 0, -1, 2));
    u.selectionParameters = 1;
    u.selectionCount = 3;
    u.selections = Array<RSelection>({Selection(0, -1, -1, Format(-999, -999, -999, 2, "[undef]")),
        Selection(1, -1, -1, Format(-999, -999, -999, 2, "[undef]")),
        Selection(1 + 1e-13, -1, -1, Format(-999, -999, -999, 2, "mine"))});
    Frame().graph.horizontalAxis = FixedAxis();
    Frame().graph.verticals = Array<SVaxisScalar>({u});
    const PageItems items = BuildNormal();
    ExpectTitle(items);
    // u shares its selections with the frame's copy, so the names the builder writes back show up
    // here.
    EXPECT_EQ(u.selections[0].format.label, "t= 0.00000E+00");
    EXPECT_EQ(u.selections[1].format.label, "t= 1.00000E+00");
    EXPECT_EQ(u.selections[2].format.label, "mine");
    // Three curves over x (legend rows), each of three points.
    for (const char* name : {"t= 0.00000E+00", "t= 1.00000E+00", "mine"})
        EXPECT_EQ(items.TextsOf(name).size(), 1u) << name;
    EXPECT_EQ(CurveLines(items).size(), 6u);
    EXPECT_TRUE(items.TextsOf("No selection").empty());
}

// The raw x range 0..10 keeps 0, 5 and 10 and drops -0.5 and 10.0001. Factor 2 and offset 1 then
// place them at 1, 11 and 21 on the 0..30 axis. If the range came after the factor, 11 and 21
// would fall outside it.
TEST_F(PagesFixture, RangeFilterAppliesBeforeFactorAndOffset)
{
    const int v = store.AddVariable(2, -1, 0, 1); // over x
    for (double x : {-0.5, 0.0, 5.0, 10.0, 10.0001})
        store.Add(v, -1, x, -1, x == 5 ? 7 : 5);
    Frame().graph.horizontalAxis = FixedAxis(RScaleData {0, 5, 1, 6, 0}); // 0..30
    Frame().graph.rangeEnabled = 1;
    Frame().graph.rangeMin = 0;
    Frame().graph.rangeMax = 10;
    Frame().graph.factor = 2;
    Frame().graph.offset = 1;
    SVaxisScalar u = Vertical(v, 0);
    u.factor = 0.5;
    u.offset = 2; // 5 -> 4.5
    Frame().graph.verticals = Array<SVaxisScalar>({u});
    const PageItems items = BuildNormal();
    const std::vector<PageLine> lines = CurveLines(items);
    ASSERT_EQ(lines.size(), 2u);
    // Value 5 becomes 5 × 0.5 + 2 = 4.5, and the middle value 7 becomes 5.5, one unit (13 mm)
    // higher.
    const double Y = 50 + 13 * 4.5;
    EXPECT_TRUE(Near(lines[0].xa, 80 + 140.0 / 30 * 1) && Near(lines[0].ya, Y));
    EXPECT_TRUE(Near(lines[0].xb, 80 + 140.0 / 30 * 11) && Near(lines[0].yb, Y + 13));
    EXPECT_TRUE(Near(lines[1].xb, 80 + 140.0 / 30 * 21) && Near(lines[1].yb, Y));
}

// The store hands the builder its entries in small blocks, as the data loader does, or (block
// 0) as the whole list.
class BlockStore : public FakeStore {
public:
    // A block of 0 uses the base store's own visit.
    int block = 0;

    // Collects the whole list, then visits it in slices of block entries. Seven entries in blocks
    // of 3 give slices of 3, 3 and 1, each passing the variable's total value count as the bound.
    void VisitSelectionScalar(
        int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const override
    {
        if (block == 0) {
            TPageStore::VisitSelectionScalar(variable, mode, selection, visit);
            return;
        }
        DynamicArray<RParam> list;
        CollectSelectionScalar(variable, mode, selection, list);
        const int bound = static_cast<int>(
            std::count_if(values.begin(), values.end(), [&](const Value& v) { return v.variable == variable; }));
        for (int first = 0; first < list.Length(); first += block)
            visit(list.begin() + first, std::min(block, list.Length() - first), bound);
    }
};

// A fixed seed makes the random data the same on every run. More than 500 curve lines ensure that
// byte equality is compared on a busy page rather than an almost empty one.
TEST(GraphPages, BlocksAndTheWholeListDrawTheSamePage)
{
    TestHost host;
    BlockStore store;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u01(0, 1);
    const int overX = store.AddVariable(2, -1, 0, 1);
    const int overTX = store.AddVariable(3, 0, 1, 2);
    for (int i = 0; i < 1000; ++i) {
        store.Add(overX, -1, 12 * u01(random) - 1, -1, std::sin(i * 0.01) + 0.1 * u01(random));
        store.Add(overTX, i % 3, 10 * u01(random), -1, 5 * u01(random));
    }
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting.SetLength(1);
    SGraphSetting& G = context.FrameSetting[0].graph;
    G.horizontalAxis.autoScale = 1;
    G.rangeEnabled = 1;
    G.rangeMin = 0.5;
    G.rangeMax = 9.5;
    G.factor = 1.5;
    SVaxisScalar plain = Vertical(overX, 0, Format(2, 1, 3, 1));
    plain.format.labelPosition = 0.4;
    plain.axis.autoScale = 1;
    SVaxisScalar selected = Vertical(overTX, 1, Format(4, 0, -1, 2));
    selected.axis.autoScale = 1;
    selected.selectionParameters = 1;
    selected.selectionCount = 3;
    selected.selections = Array<RSelection>({Selection(0, -1, -1, Format(-999, -999, 1, 2, "[undef]")),
        Selection(2, -1, -1, Format(5, 2, -999, 2, "[undef]")), Selection(7, -1, -1, Format(-999, -999, -999, 2, "none"))});
    G.verticals = Array<SVaxisScalar>({plain, selected});

    // Each call builds a new page from the same context. Only the store's block size changes
    // between calls.
    auto build = [&](int block) {
        store.block = block;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateNormalGraph(context, 0, page), 0);
        return page;
    };
    auto bytes = [](const ROrvanePage* page) {
        return std::vector<uint8_t>(page->stream.Data(), page->stream.Data() + page->stream.Size());
    };
    const ROrvanePage* whole = build(0);
    EXPECT_GT(CurveLines(PageItems(Decode(whole->stream))).size(), 500u);
    for (int block : {1, 7, 256})
        EXPECT_EQ(bytes(build(block)), bytes(whole)) << "blocks of " << block;
}

class ImportedPages : public korva::testing::ImportFixture {
protected:
    TestHost host;
};

// A page of one curve per time point over an imported store, in both layouts of values over t
// and x: each curve costs its own values (gathered again when the graph draws it), not a pass
// over the whole variable, which made such pages cost the square of their data.
TEST_F(ImportedPages, ManyCurvesCostTheirOwnValues)
{
    // Forty curves of 25 points, 1000 values in all.
    constexpr int kTimes = 40, kPoints = 25, kValues = kTimes * kPoints;
    for (const korva::testing::CurveLayout& layout : korva::testing::CurveLayouts(kTimes, kPoints)) {
        SCOPED_TRACE(layout.name);
        auto loader = ImportOk(layout.script, layout.data);
        TLoaderPageStore store(*loader);
        TPageBuildContext context;
        context.DataLoader = &store;
        context.FrameSetting.SetLength(1);
        SGraphSetting& G = context.FrameSetting[0].graph;
        G.horizontalAxis.autoScale = 1;
        SVaxisScalar u = Vertical(0, 0);
        u.axis.autoScale = 1;
        u.selectionParameters = 1;
        u.selectionCount = kTimes;
        u.selections.SetLength(kTimes);
        for (int k = 0; k < kTimes; ++k)
            u.selections[k] = Selection(k * 0.25, -1, -1, Format(k % 10, 0, -1, 2, "[undef]"));
        G.verticals = Array<SVaxisScalar>({u});

        const int64_t before = loader->Store().SelectionValuesVisited();
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateNormalGraph(context, 0, page), 0);
        const int64_t visited = loader->Store().SelectionValuesVisited() - before;
        // Two to six visits per value on the whole page. A pass over the whole variable for each
        // curve would instead come to 40 × 1000.
        EXPECT_GE(visited, 2 * kValues);
        EXPECT_LE(visited, 6 * kValues);
        // The last selection, k = 39, sits at t = 39 × 0.25 = 9.75 and must give exactly one
        // legend row.
        EXPECT_EQ(PageItems(Decode(page->stream)).TextsOf("t= 9.75000E+00").size(), 1u);

        // The same page as the plain scans of the same values give.
        FakeStore plain;
        SScalarTable info;
        ASSERT_EQ(loader->GetScalarInfo(0, &info), 0);
        plain.AddVariable(info.parameters, info.tGrid, info.xGrid, info.number);
        for (int64_t i = 0; i < loader->StoredValueCount(); ++i) {
            const SDataValue v = loader->ValueRecord(i);
            // A value with no grid for a parameter gets -1 there, the same convention FakeStore
            // uses.
            auto at = [&](const SGridIndex& g, int p) {
                return g.grid < 0 ? -1.0 : loader->Grids()[g.grid].points.Coordinate(p, g.point);
            };
            // Values of other variables keep their places, so that indices stay the store's.
            plain.Add(v.scalar == 0 ? 0 : 1, at(v.t, 0), at(v.x, 1), at(v.y, 2), v.value);
        }
        context.DataLoader = &plain;
        ROrvanePage* reference = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateNormalGraph(context, 0, reference), 0);
        EXPECT_TRUE(std::equal(page->stream.Data(), page->stream.Data() + page->stream.Size(),
            reference->stream.Data(), reference->stream.Data() + reference->stream.Size()));
    }
}

// The one value sits at x = 20, outside the range 0..10, so filtering leaves nothing. Variable 5
// is unknown because only id 0 exists. All three cases must give the same message page.
TEST_F(PagesFixture, NoSelection)
{
    struct Case {
        const char* what;
        int verticals; // 0 none, 1 an unknown variable, 2 everything filtered out
    };
    for (const Case& c : {Case {"no vertical variable", 0}, Case {"unknown variable", 1}, Case {"range", 2}}) {
        SCOPED_TRACE(c.what);
        FakeStore local;
        const int v = local.AddVariable(2, -1, 0, 1);
        local.Add(v, -1, 20, -1, 1);
        context.DataLoader = &local;
        Frame().graph.rangeEnabled = c.verticals == 2;
        Frame().graph.rangeMin = 0;
        Frame().graph.rangeMax = 10;
        // The fixture is shared by all cases of the loop, so each case resets the verticals and
        // the range flag.
        Frame().graph.verticals = DynamicArray<SVaxisScalar>();
        if (c.verticals == 1)
            Frame().graph.verticals = Array<SVaxisScalar>({Vertical(5, 0)});
        if (c.verticals == 2)
            Frame().graph.verticals = Array<SVaxisScalar>({Vertical(v, 0)});
        const PageItems items = BuildNormal();
        ExpectTitle(items);
        ExpectMessage(items, "No selection");
    }
}

// The list texts at 60 degrees run axis by axis. The first axis holds entries 0, 1 and 3, and
// entry 2's own axis stands more than 10 mm further left. Variable 3 lies past the three user
// names.
TEST_F(PagesFixture, AxisOwnersGiveAxisIdsAndCurveLists)
{
    for (int k = 0; k < 4; ++k) {
        const int v = store.AddVariable(2, -1, 0, k);
        store.Add(v, -1, 1, -1, 1 + k);
        store.Add(v, -1, 2, -1, 2 + k);
    }
    context.ScalarName = QStringList {"alpha", "beta", "gamma"};
    Frame().graph.horizontalAxis = FixedAxis();
    // Entries 0 and 2 own axes; entry 1 is drawn on entry 0's axis; entry 3 names an entry that
    // owns no axis and goes on the first axis.
    Frame().graph.verticals = Array<SVaxisScalar>({Vertical(0, 0), Vertical(1, 0), Vertical(2, 2), Vertical(3, 1)});
    const PageItems items = BuildNormal();
    std::vector<PageText> lists;
    for (const PageText& t : items.texts)
        if (t.angle == 60)
            lists.push_back(t);
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].text, "alpha");
    EXPECT_EQ(lists[1].text, "beta");
    EXPECT_EQ(lists[2].text, "V3"); // no user name: "V" and the variable's number
    EXPECT_EQ(lists[3].text, "gamma");
    EXPECT_NEAR(lists[0].x, lists[2].x, kTol);
    EXPECT_LT(lists[3].x, lists[0].x - 10);
    EXPECT_EQ(CurveLines(items).size(), 4u);
}

// The selection gives colour -999, yet the page still sets a red free pen colour, which comes from
// the vertical's format. Line style 2 comes from the selection itself.
TEST_F(PagesFixture, SelectionFormatInheritsStylesButNotLabels)
{
    const int v = store.AddVariable(3, 0, 1, 1);
    store.Add(v, 0, 1, -1, 1);
    store.Add(v, 0, 2, -1, 2);
    SVaxisScalar u = Vertical(v, 0, Format(3, 0, -1, 2));
    u.selectionParameters = 1;
    u.selectionCount = 1;
    u.selections = Array<RSelection>({Selection(0, -1, -1, Format(-999, 2, -999, 0, "sel"))});
    Frame().graph.horizontalAxis = FixedAxis();
    Frame().graph.verticals = Array<SVaxisScalar>({u});
    const std::vector<korva::test::DecodedRecord> records = [&] {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        CreateNormalGraph(context, 0, page);
        return Decode(page->stream);
    }();
    const PageItems items(records);
    EXPECT_TRUE(items.TextsOf("sel").empty()); // labelMode 0 of the selection: no label
    bool red = false;
    for (const auto& r : records)
        if (r.code == kRecFreePenColor && r.values == std::vector<double> {1, 0, 0})
            red = true;
    EXPECT_TRUE(red);
    // Dashed: the one segment is drawn in several pieces.
    EXPECT_GT(CurveLines(items).size(), 1u);
}

// The element at x = 0.5, y = 0.25 holds values at t = 1, 2 and 3. These form one curve over t of
// two segments, named by its x, y pair.
TEST_F(PagesFixture, SelectionOnAnElement)
{
    const int v = store.AddVariable(17, 0, -1, 1);
    for (double t : {1.0, 2.0, 3.0}) {
        store.Add(v, t, 0.5, 0.25, t * t / 2);
        store.Add(v, t, 0.7, 0.25, -t);
    }
    SVaxisScalar u = Vertical(v, 0, Format(1, 0, -1, 2));
    u.selectionParameters = 16;
    u.selectionCount = 1;
    u.selections = Array<RSelection>({Selection(-1, 0.5, 0.25, Format(-999, -999, -999, 2, "[undef]"))});
    Frame().graph.horizontalAxis = FixedAxis();
    Frame().graph.verticals = Array<SVaxisScalar>({u});
    const PageItems items = BuildNormal();
    EXPECT_EQ(u.selections[0].format.label, "( 5.000E-01, 2.500E-01)");
    EXPECT_EQ(CurveLines(items).size(), 2u); // over t: 1, 2, 3
}

namespace {

// x(t) and y(t) over the t grid 0, y(t) also over x.
struct ParametricFixture : PagesFixture {
    // xv runs over t only and yv over t and x, both on t grid 0. other lies on t grid 5 and serves
    // as the mismatched side.
    int xv, yv, other;
    ParametricFixture()
    {
        xv = store.AddVariable(1, 0, -1, 1);
        yv = store.AddVariable(3, 0, 1, 2);
        other = store.AddVariable(1, 5, -1, 3);
        for (double t : {0.0, 1.0, 2.0, 3.0}) {
            store.Add(xv, t, -1, -1, t * t);
            store.Add(yv, t, 1, -1, t);
            store.Add(yv, t, 2, -1, 3 * t);
            store.Add(other, t, -1, -1, t);
        }
        Frame().plotType = 1;
        Frame().parametric.parameter = 0;
        Frame().parametric.horizontalAxis = FixedAxis();
        Frame().parametric.verticalAxis = FixedAxis();
    }
    // The fixed x selects one column of yv: fixedX 2 gives y = 3t.
    SParamCurve Curve(int h, int v, double fixedX, const QString& label)
    {
        SParamCurve c;
        c.horizontalVariable = h;
        c.verticalVariable = v;
        c.verticalSelection.param.value[1] = fixedX;
        c.format = Format(2, 0, -1, 2);
        c.label = label;
        return c;
    }
};

} // namespace

// Here x = t² and y = 3t. CurveLines drops the first of the three segments because it starts at
// the frame corner.
TEST_F(ParametricFixture, PairsValuesAlongTheRunningParameter)
{
    Frame().parametric.curves = Array<SParamCurve>({Curve(xv, yv, 2, "curve")});
    const PageItems items = BuildParametric(0);
    ExpectTitle(items);
    const std::vector<PageLine> lines = CurveLines(items);
    // Points (0,0) (1,3) (4,6) (9,9): the first lies on the frame corner.
    ASSERT_EQ(items.TextsOf("curve").size(), 1u);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Near(lines[0].xa, 80 + 14 * 1) && Near(lines[0].ya, 50 + 13 * 3));
    EXPECT_TRUE(Near(lines[1].xb, 80 + 14 * 9) && Near(lines[1].yb, 50 + 13 * 9));
}

// The range keeps t = 1 and 2, a single segment from (1, 3) to (4, 6).
TEST_F(ParametricFixture, RangeAppliesToTheRunningParameter)
{
    Frame().parametric.curves = Array<SParamCurve>({Curve(xv, yv, 2, "curve")});
    Frame().parametric.rangeEnabled = 1;
    Frame().parametric.rangeMin = 1;
    Frame().parametric.rangeMax = 2;
    const PageItems items = BuildParametric(0);
    const std::vector<PageLine> lines = CurveLines(items);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Near(lines[0].xa, 80 + 14 * 1) && Near(lines[0].ya, 50 + 13 * 3));
    EXPECT_TRUE(Near(lines[0].xb, 80 + 14 * 4) && Near(lines[0].yb, 50 + 13 * 6));
}

// One bad curve turns the whole page into a message with return 1. The valid curve's label is not
// drawn either.
TEST_F(ParametricFixture, DifferentGridsMakeAMessagePage)
{
    Frame().parametric.curves = Array<SParamCurve>({Curve(xv, yv, 2, "fine"), Curve(xv, other, 0, "bad")});
    const PageItems items = BuildParametric(1);
    ExpectTitle(items);
    ExpectMessage(items, "Parameter grid must be same grid between horizontal and vertical.");
    EXPECT_TRUE(items.TextsOf("fine").empty());
}

TEST_F(ParametricFixture, RunningOverXComparesTheXGrids)
{
    // Running over x, the two sides must share the x grid: yv has one (grid 1), xv none.
    Frame().parametric.parameter = 1;
    Frame().parametric.curves = Array<SParamCurve>({Curve(yv, xv, 0, "c")});
    const PageItems mismatch = BuildParametric(1);
    ExpectMessage(mismatch, "Parameter grid must be same grid between horizontal and vertical.");
    EXPECT_TRUE(CurveLines(mismatch).empty());
    // The same variable on both sides shares its x grid: no message.
    Frame().parametric.curves = Array<SParamCurve>({Curve(yv, yv, 0, "c")});
    const PageItems same = BuildParametric(0);
    EXPECT_TRUE(same.TextsOf("Parameter grid must be same grid between horizontal and vertical.").empty());
}

// Unlike the normal graph, an empty parametric graph shows axes and no "No selection" message.
TEST_F(ParametricFixture, NoCurvesDrawAnEmptyGraph)
{
    Frame().parametric.horizontalAxis.autoScale = 1;
    const PageItems items = BuildParametric(0);
    ExpectTitle(items);
    EXPECT_EQ(items.TextsOf("20").size(), 1u); // 0 to 2 in tenths
    EXPECT_TRUE(items.TextsOf("No selection").empty());
}

// shortV has values only at t = 0 and 1, so the curve stops after two points. The horizontal
// offset of 1 moves x = t² to 1 and 2, giving the segment from (1, 1) to (2, 2).
TEST_F(ParametricFixture, ShorterVerticalListEndsTheCurve)
{
    const int shortV = store.AddVariable(1, 0, -1, 4);
    store.Add(shortV, 0, -1, -1, 1);
    store.Add(shortV, 1, -1, -1, 2);
    SParamCurve c = Curve(xv, shortV, 0, "c");
    c.horizontalOffset = 1;
    Frame().parametric.curves = Array<SParamCurve>({c});
    const PageItems items = BuildParametric(0);
    const std::vector<PageLine> lines = CurveLines(items);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Near(lines[0].xb, 80 + 14 * 2) && Near(lines[0].yb, 50 + 13 * 2));
}

TEST_F(ParametricFixture, UnknownRunningParameterDrawsNoCurve)
{
    // No grid is known for parameter 7. The build still returns 0, but with no curve lines.
    Frame().parametric.parameter = 7;
    Frame().parametric.curves = Array<SParamCurve>({Curve(xv, yv, 2, "c")});
    const PageItems items = BuildParametric(0);
    EXPECT_TRUE(CurveLines(items).empty());
}

namespace {

// A page build through the worker pool with the graph builders plugged in.
class GraphBuildHost : public TPageBuildHost {
public:
    // Holds a reference, so the context must outlive the host and every build that uses it.
    explicit GraphBuildHost(const TPageBuildContext& context)
        : context(context)
    {
    }

    // The pool picks each frame's builder from the table by this plot type.
    int FramePlotType(int frameIndex) const override { return context.FrameSetting[frameIndex].plotType; }
    const TPageBuilderTable& PageBuilders() const override { return builders; }
    bool PageComplete(ROrvanePage* page) const override { return page->IsComplete(); }
    // The message is ignored and the page is only ended, so a message page comes out complete but
    // blank.
    void CompletePageWithMessage(ROrvanePage* page, const QString&) override { plexitEx(page); }
    void SetBuildProgress(const QString&, int) override { }
    void HideBuildProgress() override { }
    void RemovePagesFrom(int) override { }
    void PageBuildEnded() override { }

    const TPageBuildContext& context;
    TPageBuilderTable builders;
};

} // namespace

TEST_F(ParametricFixture, WorkerPoolBuildsGraphPagesThroughTheTable)
{
    Frame().parametric.curves = Array<SParamCurve>({Curve(xv, yv, 2, "curve")});
    RFrameSetting normal;
    normal.title = "Normal";
    SVaxisScalar u = Vertical(yv, 0, Format(3, 0, -1, 2));
    u.selectionParameters = 2;
    u.selectionCount = 1;
    u.selections = Array<RSelection>({Selection(-1, 2, -1, Format(-999, -999, -999, 2, "[undef]"))});
    normal.graph.verticals = Array<SVaxisScalar>({u});
    // Every page reads the store at once; only the normal frame writes, into its own selections.
    context.FrameSetting = Array<RFrameSetting>({context.FrameSetting[0], normal, context.FrameSetting[0]});

    GraphBuildHost buildHost(context);
    SetGraphPageBuilders(buildHost.builders, context);
    TPageBuild build(buildHost);
    // Two workers build the three pages at once from one shared store.
    build.ThreadCount = 2;
    ASSERT_TRUE(QueueFramePages(
        context.FrameSetting, [] { return plsizeEx(297, 210, "mm"); }, build.PageQueue));
    ASSERT_EQ(build.PageQueue.Length(), 3);
    CreatePageWorkers(build);
    NewThread<TWatchCreateAllPages>(false, build);
    // Waits until the watcher thread reports the build finished.
    WaitInEventLoop([&] { return !build.Running(); });

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(build.PageQueue[i].page->IsComplete()) << i;
    EXPECT_EQ(PageItems(Decode(build.PageQueue[0].page->stream)).TextsOf("curve").size(), 1u);
    // selectionParameters 2 names the curve by its x value, 2.
    EXPECT_EQ(PageItems(Decode(build.PageQueue[1].page->stream)).TextsOf("x= 2.00000E+00").size(), 1u);
    EXPECT_EQ(u.selections[0].format.label, "x= 2.00000E+00");
}
