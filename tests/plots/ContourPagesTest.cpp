/*
 * Tests of the contour page builder. GatherContourPage reads a frame's nodes, cells, values,
 * vectors and title from a contour store into SContourPageData, and CreateContourVector draws the
 * whole frame onto an ROrvanePage whose record stream the tests decode. Most tests use a
 * FakeContourStore that is filled with grids, variables and index maps, and that records the
 * queries it answers so the tests can check which points and selections were asked for. Page keeps
 * a test host alive for the page it creates and returns the page's decoded records or texts. The
 * last test runs the same builder over RKorvaDataLoader through TLoaderContourStore.
 */
#include "plots/ContourPages.h"
#include "loader/RKorvaDataLoader.h"
#include "pages/PagesTestSupport.h"
#include "support/FakeContourStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace korva;
using korva::test::Decode;
using korva::test::DecodedRecord;
using korva::test::TestHost;

namespace {

using FakeStore = FakeContourStore;

// Vertex numbers are stored as given. The element tables here count them from 1, so
// InvalidDataPages treats a vertex 0, or one past the node count, as bad data.
SPolygon Poly(std::initializer_list<int> v)
{
    SPolygon p;
    p.vertexCount = static_cast<int>(v.size());
    int k = 0;
    for (int i : v)
        p.vertices[k++] = i;
    return p;
}

// Every page's first text record starts with the title "Frame", and a selected time is appended to
// it as "(t=...)".
RFrameSetting Frame(int variable)
{
    RFrameSetting f;
    f.plotType = 2;
    f.title = "Frame";
    f.contour.variable = variable;
    return f;
}

// Each selection carries its time in param.value[0]. The builder's third argument picks one of
// them by index, so with times 0.1, 0.2 and 0.25, index 2 gives t=0.25.
void SetSelections(RFrameSetting& f, std::initializer_list<double> ts)
{
    f.contour.selectionCount = static_cast<int>(ts.size());
    f.contour.selections.SetLength(f.contour.selectionCount);
    int i = 0;
    for (double t : ts)
        f.contour.selections[i++].param.value[0] = t;
}

// Members are built in declaration order, so host exists before plsizeEx makes the page. result
// starts at -1 so that a result never stored cannot pass as 0.
struct Page {
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    int result = -1;
    std::vector<DecodedRecord> Records() const { return Decode(page->stream); }
    // Keeps every record whose code lies from kRecText through kRecTextRight, in stream order.
    std::vector<QString> Texts() const
    {
        std::vector<QString> out;
        for (const auto& r : Records())
            if (r.code >= kRecText && r.code <= kRecTextRight)
                out.push_back(r.text);
        return out;
    }
};

// A separate x grid of 3 points and y grid of 4 points.
FakeStore SeparateGrids(int& variable)
{
    // Grid 2 holds the x positions 0, 1 and 2.5, and grid 4 holds the y positions 0, 1, 2 and 4.
    // xyIndex pairs them, so the variable has 3 x 4 = 12 nodes.
    FakeStore s;
    const int xg = s.AddGrid(2, {{{-1, 0, -1}}, {{-1, 1, -1}}, {{-1, 2.5, -1}}});
    const int yg = s.AddGrid(4, {{{-1, -1, 0}}, {{-1, -1, 1}}, {{-1, -1, 2}}, {{-1, -1, 4}}});
    variable = s.AddVariable(1 | 2 | 4, 1 | 2 | 4);
    s.xyIndex[variable] = {xg, yg, SGridIndex {0, 2}};
    return s;
}

} // namespace

TEST(ContourPages, SelectedTimeInTitleAndLookups)
{
    int v = -1;
    FakeStore s = SeparateGrids(v);
    RFrameSetting f = Frame(v);
    SetSelections(f, {0.1, 0.2, 0.25});
    {
        Page p;
        // Index 2 selects the third time, 0.25.
        p.result = CreateContourVector(s, f, 2, p.page);
        EXPECT_EQ(p.result, 0);
        const auto texts = p.Texts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "Frame(t=0.25)");
        ASSERT_FALSE(s.selectionsSeen.empty());
        // The store is asked for the selected time paired with 1e-12. Without a selection it
        // receives -1 paired with 0, as checked below.
        EXPECT_EQ(s.selectionsSeen[0], (std::pair<double, double> {0.25, 1e-12}));
        EXPECT_TRUE(p.page->IsComplete());
    }

    // Without any selection the page still builds, without a selected time.
    RFrameSetting none = Frame(v);
    s.selectionsSeen.clear();
    Page q;
    EXPECT_EQ(CreateContourVector(s, none, 0, q.page), 0);
    EXPECT_EQ(q.Texts()[0], "Frame");
    EXPECT_EQ(s.selectionsSeen[0], (std::pair<double, double> {-1.0, 0.0}));
}

TEST(ContourPages, SeparateGridsGiveTwelveNodesXOuter)
{
    int v = -1;
    FakeStore s = SeparateGrids(v);
    RFrameSetting f = Frame(v);
    f.contour.aspectRatio = 2;
    SContourPageData d;
    // aspectRatio 2 scales the gathered x values. Node 5 has x = 1 and y = 1, so its x becomes 2
    // while its y stays 1.
    ASSERT_TRUE(GatherContourPage(s, f, 0, d));
    // Nodes run with x outer and y inner: node 5 = x point 1 times 4 y points plus y point 1,
    // which byIndexCalls confirms.
    ASSERT_EQ(d.x.size(), 12u);
    EXPECT_EQ(d.x[5], 2.0); // x of point 1 (1) times the ratio 2
    EXPECT_EQ(d.y[5], 1.0);
    EXPECT_EQ(d.v[5], 11.0);
    EXPECT_EQ(s.byIndexCalls[5].first.point, 1);
    EXPECT_EQ(s.byIndexCalls[5].second.point, 1);
    // Triangulated: a 3 x 4 grid gives 2 x 2 x 3 cells, corners counted from 1.
    EXPECT_EQ(d.cells.size(), 12u);
    for (const SPolygon& c : d.cells)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(c.vertices[k] >= 1 && c.vertices[k] <= 12);
}

TEST(ContourPages, NestedGridsEitherWay)
{
    FakeStore s;
    const int x1 = s.AddGrid(2, {{{-1, 0, -1}}, {{-1, 1, -1}}});
    const int x2 = s.AddGrid(2, {{{-1, 0.5, -1}}, {{-1, 1.5, -1}}, {{-1, 2, -1}}});
    const int yg = s.AddGrid(4, {{{-1, -1, 0}}, {{-1, -1, 1}}, {{-1, -1, 2}}});
    // y point 0 carries the x grid x1 and y point 2 carries x2. y point 1 has no child and gives
    // no node, so the five nodes come from points 0 and 2 only.
    s.grids[static_cast<size_t>(yg)].points[0].childCount = 1;
    s.grids[static_cast<size_t>(yg)].points[0].childGrids[0] = x1;
    s.grids[static_cast<size_t>(yg)].points[2].childCount = 1;
    s.grids[static_cast<size_t>(yg)].points[2].childGrids[0] = x2;
    const int v = s.AddVariable(2 | 4, 2 | 4);
    s.xyIndex[v] = {-1, yg, SGridIndex {-1, -1}};
    SContourPageData d;
    ASSERT_TRUE(GatherContourPage(s, Frame(v), 0, d));
    // x1's two nodes at y = 0 come first, then x2's three nodes at y = 2.
    EXPECT_EQ(d.x, (std::vector<double> {0, 1, 0.5, 1.5, 2}));
    EXPECT_EQ(d.y, (std::vector<double> {0, 0, 2, 2, 2}));
    EXPECT_EQ(d.v[3], 12.0); // x point 1 of the nested grid, y point 2
}

TEST(ContourPages, CoincidentScatteredPointIsLeftOut)
{
    FakeStore s;
    // Inputs 2 and 3 (counted from 1) both sit at (1, 0). Dropping input 3 leaves the unit
    // square's four corners, which are triangulated into two cells.
    const int g = s.AddGrid(6, {{{-1, 0, 0}}, {{-1, 1, 0}}, {{-1, 1, 0}}, {{-1, 0, 1}}, {{-1, 1, 1}}});
    const int v = s.AddVariable(2 | 4, 2);
    s.coupledIndex[v] = {g, SGridIndex {-1, -1}, {}};
    s.values[v] = {10, 11, 12, 13, 14};
    SContourPageData d;
    ASSERT_TRUE(GatherContourPage(s, Frame(v), 0, d));
    ASSERT_EQ(d.cells.size(), 2u);
    for (const SPolygon& c : d.cells)
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(c.vertices[k], 3); // the repeated point (1, 0) is input 3 counted from 1
    Page p;
    // Drawing the same data must also succeed despite the repeated point.
    EXPECT_EQ(CreateContourVector(s, Frame(v), 0, p.page), 0);
}

TEST(ContourPages, ElementsFourCornersAndAreaFilter)
{
    FakeStore s;
    const int g = s.AddGrid(6, {{{-1, 0, 0}}, {{-1, 1, 0}}, {{-1, 1, 1}}, {{-1, 0, 1}}, {{-1, 2, 0}}, {{-1, 2, 1}}});
    // Element table 0 over grid g holds a four-corner element and two triangles, with vertices
    // counted from 1. Value flag 16 ties both variables to rows of this table.
    s.tables.push_back({g, {Poly({1, 2, 3, 4}), Poly({2, 5, 6}), Poly({2, 6, 3})}});
    const int v = s.AddVariable(16, 16);
    const int area = s.AddVariable(16, 16);
    s.elementIndex[v] = {0, SGridIndex {-1, -1}};
    s.elementIndex[area] = {0, SGridIndex {-1, -1}};
    s.values[v] = {1, 2, 3};
    // The area bounds are inclusive: 0 and 10 lie in [0, 10] and stay visible, while 10.5 does
    // not.
    s.values[area] = {0, 10, 10.5};
    RFrameSetting f = Frame(v);
    f.contour.areaVariable = area;
    f.contour.areaMin = 0;
    f.contour.areaMax = 10;
    SContourPageData d;
    ASSERT_TRUE(GatherContourPage(s, f, 0, d));
    EXPECT_TRUE(d.elementMode);
    EXPECT_EQ(d.visible, (std::vector<int> {1, 1, 0}));
    EXPECT_EQ(d.cellValue, (std::vector<double> {1, 2, 3}));
    // A filter on another table is not applied.
    s.tables.push_back(s.tables[0]);
    // The area variable now indexes table 1, a copy that is not the contour variable's table 0, so
    // every element stays visible.
    s.elementIndex[area] = {1, SGridIndex {-1, -1}};
    // d is reused here, so GatherContourPage must replace visible rather than keep the earlier
    // result.
    ASSERT_TRUE(GatherContourPage(s, f, 0, d));
    EXPECT_EQ(d.visible, (std::vector<int> {1, 1, 1}));
    // Drawn with no level: the mesh of the first three corners of each element.
    f.contour.areaVariable = -1;
    // No levels are given and automatic levels are off, so no band is painted and only the mesh is
    // drawn.
    f.contour.autoLevels = 0;
    Page p;
    EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 0);
    int plots = 0;
    for (const auto& r : p.Records())
        plots += r.code == kRecPlot;
    // The four-corner element gives only its first three corners. Its node 4 therefore lies on no
    // triangle, and the outline runs through the other five nodes.
    EXPECT_EQ(plots, 3 * 6 + 6); // three triangles' edges and the five-node outline
}

TEST(ContourPages, InvalidDataPages)
{
    struct Case {
        const char* name;
        std::function<void(FakeStore&, RFrameSetting&, int)> spoil;
    } cases[] = {
        {"two vertices",
            [](FakeStore& s, RFrameSetting&, int) {
                s.tables[0].polygons[1] = Poly({1, 2});
            }},
        {"vertex beyond the nodes", [](FakeStore& s, RFrameSetting&, int) { s.tables[0].polygons[0].vertices[2] = 7; }},
        {"vertex 0", [](FakeStore& s, RFrameSetting&, int) { s.tables[0].polygons[0].vertices[0] = 0; }},
        {"too few values", [](FakeStore& s, RFrameSetting&, int v) { s.values[v].pop_back(); }},
        {"too many values", [](FakeStore& s, RFrameSetting&, int v) { s.values[v].push_back(1); }},
        {"no element table", [](FakeStore& s, RFrameSetting&, int v) { s.elementIndex.erase(v); }},
        {"empty table", [](FakeStore& s, RFrameSetting&, int) { s.tables[0].polygons.clear(); }},
        {"unreadable variable", [](FakeStore&, RFrameSetting& f, int) { f.contour.variable = 99; }},
        {"area filter not on elements",
            [](FakeStore& s, RFrameSetting& f, int) { f.contour.areaVariable = s.AddVariable(2 | 4, 2); }},
        {"vector components differ",
            [](FakeStore& s, RFrameSetting& f, int v) {
                f.contour.vector = 1;
                f.contour.vectorHorizontal = v;
                f.contour.vectorVertical = s.AddVariable(1 | 16, 1 | 16);
            }},
    };
    // Each case starts from a fresh, valid store with two triangles over a unit square, confirms
    // that it gathers, and then spoils exactly one thing.
    for (const Case& c : cases) {
        FakeStore s;
        const int g = s.AddGrid(6, {{{-1, 0, 0}}, {{-1, 1, 0}}, {{-1, 1, 1}}, {{-1, 0, 1}}});
        s.tables.push_back({g, {Poly({1, 2, 3}), Poly({1, 3, 4})}});
        const int v = s.AddVariable(16, 16);
        s.elementIndex[v] = {0, SGridIndex {-1, -1}};
        s.values[v] = {1, 2};
        RFrameSetting f = Frame(v);
        {
            SContourPageData d;
            ASSERT_TRUE(GatherContourPage(s, f, 0, d)) << c.name;
        }
        // spoil receives the store, the frame and the contour variable's index.
        c.spoil(s, f, v);
        Page p;
        // Every spoiled case makes CreateContourVector return 1, with a page that holds only the
        // title and the "Invalid data" message.
        EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 1) << c.name;
        EXPECT_EQ(p.Texts(), (std::vector<QString> {"Frame", "Invalid data"})) << c.name;
        const auto records = p.Records();
        EXPECT_EQ(records.back().code, kRecEnd);
        // The message is the record just before kRecEnd, so nothing is drawn after it, and its
        // values must match exactly in every case.
        const auto& message = records[records.size() - 2];
        EXPECT_EQ(message.code, kRecText);
        EXPECT_EQ(message.values, (std::vector<double> {20, 190, 5, 0})) << c.name;
    }
}

TEST(ContourPages, PartsLeftOutWithoutMessage)
{
    FakeStore s;
    // With flags 1 only, this variable runs over t alone and has no grid behind it.
    const int overT = s.AddVariable(1, 1);
    const int g = s.AddGrid(6, {{{-1, 0, 0}}, {{-1, 2, 0}}, {{-1, 0, 2}}});
    const int u = s.AddVariable(6, 2);
    const int w = s.AddVariable(6, 2);
    s.coupledIndex[u] = {g, SGridIndex {-1, -1}, {}};
    s.values[u] = {1, 0, 2};
    s.values[w] = {0, 1, 0};
    {
        // A contour variable over t only: no contour, no message.
        Page p;
        // The result is still 0, and the page holds only the title.
        EXPECT_EQ(CreateContourVector(s, Frame(overT), 0, p.page), 0);
        EXPECT_EQ(p.Texts(), std::vector<QString> {"Frame"});
    }
    {
        // Vectors only: the plotter gets the vectors and no node.
        RFrameSetting f = Frame(-1);
        f.contour.drawContour = 0;
        f.contour.legend = 0;
        f.contour.vector = 1;
        f.contour.vectorHorizontal = u;
        f.contour.vectorVertical = w;
        SContourPageData d;
        // With drawContour 0 and contour variable -1, no node enters d.x. The vector positions
        // come from g's nodes (x = 0, 2, 0), and u and w give the components.
        ASSERT_TRUE(GatherContourPage(s, f, 0, d));
        EXPECT_TRUE(d.x.empty());
        EXPECT_EQ(d.vx, (std::vector<double> {0, 2, 0}));
        EXPECT_EQ(d.vu, (std::vector<double> {1, 0, 2}));
        EXPECT_EQ(d.vv, (std::vector<double> {0, 1, 0}));
        Page p;
        EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 0);
        int plots = 0;
        for (const auto& r : p.Records()) {
            plots += r.code == kRecPlot;
            for (double x : r.values)
                EXPECT_TRUE(std::isfinite(x));
        }
        // Three arrows; those along the frame's bottom and top edges each lose the half of a barb
        // beyond it, and are drawn as three lines.
        EXPECT_EQ(plots, 17);
        // Vector components over t only: no vectors.
        f.contour.vectorHorizontal = f.contour.vectorVertical = overT;
        // d is reused, so the empty vx shows that gathering drops the earlier vectors.
        ASSERT_TRUE(GatherContourPage(s, f, 0, d));
        EXPECT_TRUE(d.vx.empty());
    }
}

TEST(ContourPages, LevelsRatioAndPaintCodeReachThePlotter)
{
    int v = -1;
    FakeStore s = SeparateGrids(v);
    RFrameSetting f = Frame(v);
    f.contour.autoLevels = 0;
    f.contour.levels.SetLength(4);
    // Level 2 is given twice, and the legend below shows it once.
    const double levels[] = {1, 2, 2, 3};
    for (int i = 0; i < 4; ++i)
        f.contour.levels[i] = levels[i];
    f.contour.legend = 1;
    f.contour.aspectRatio = 2;
    // xyScale 0 turns the rulers off.
    f.contour.xyScale = 0;
    {
        Page p;
        EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 0);
        // Legend numbers 1, 2, 3 only; no ruler with xyScale 0.
        std::vector<QString> legend;
        for (const auto& r : p.Records())
            if (r.code == kRecText)
                legend.push_back(r.text);
        EXPECT_EQ(legend, (std::vector<QString> {"1", "2", "3"}));
    }
    {
        // xyScale 1: rulers, the x ruler showing the data's own x values 0 .. 2.5.
        f.contour.xyScale = 1;
        f.contour.legend = 0;
        Page p;
        EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 0);
        std::vector<QString> xNumbers;
        // The x ruler's numbers are picked out as centred texts whose values[3] is 0 and whose
        // values[1] is under 30.
        for (const auto& r : p.Records())
            if (r.code == kRecTextCentre && r.values[3] == 0 && r.values[1] < 30)
                xNumbers.push_back(r.text);
        ASSERT_FALSE(xNumbers.empty());
        // The rulers show the data's own x values, not the x values doubled by aspectRatio 2.
        EXPECT_EQ(xNumbers.front(), "0");
        // 0 .. 2.5 is ruled as 0 .. 25 times 10 to the -1.
        EXPECT_EQ(xNumbers, (std::vector<QString> {"0", "5", "10", "15", "20", "25"}));
    }
    {
        // paint 1 with lines 0: grey bands, no contour lines (code -1).
        f.contour.xyScale = 0;
        f.contour.paint = 1;
        f.contour.paintMode = 1;
        f.contour.line = 0;
        f.contour.valueLabels = 1;
        Page p;
        EXPECT_EQ(CreateContourVector(s, f, 0, p.page), 0);
        int fills = 0, labels = 0;
        for (const auto& r : p.Records()) {
            fills += r.code == kRecFill;
            labels += r.code == kRecTextCentre && r.values[2] == 1.75;
        }
        // The three distinct levels give four bands, one fill each.
        EXPECT_EQ(fills, 4);
        // Labels are found by their size, 1.75, held in values[2].
        EXPECT_EQ(labels, 0);
    }
}

// The data loader's own queries behind the builder: an imported ring of elements with a value
// and a filter per element, and a coupled grid over two times that is triangulated.
TEST(ContourPages, ImportedStoreThroughTheLoader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a data file into the temporary directory and returns its path. The directory is
    // removed with dir when the test ends.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(name);
    };
    {
        // The file holds four nodes, two triangles counted from 1, and then two values per
        // element: "5 0" and "7 1".
        const QString data = write("elements.txt", "4\n0 0\n1 0\n1 1\n0 1\n2\n1 2 3\n1 3 4\n5 0\n7 1\n");
        RKorvaDataLoader loader(
            {"$2D", "n1", "repeat(grid(x,y)){x,y}:count(n1)", "n2", "repeat(element){", "  polygon(grid):count(3)",
                "  }:count(n2)", "repeat(element){", "  repeat(variable){v}:end=feed", "  }"},
            0, 100000, nullptr);
        // The description is assembled before the data is loaded, and each step returns 0 on
        // success.
        ASSERT_EQ(loader.AssembleCode(), 0);
        ASSERT_EQ(loader.LoadData(data), 0);
        // The wrapper lets the builder query the loader in the same way it queries
        // FakeContourStore.
        const TLoaderContourStore<RKorvaDataLoader> store(loader);
        RFrameSetting f = Frame(0);
        // Variable 1 holds each element's second value, 0 or 1. With bounds [0, 0.5], only the
        // first element stays visible.
        f.contour.areaVariable = 1;
        f.contour.areaMin = 0;
        f.contour.areaMax = 0.5;
        SContourPageData d;
        ASSERT_TRUE(GatherContourPage(store, f, 0, d));
        EXPECT_TRUE(d.elementMode);
        EXPECT_EQ(d.x, (std::vector<double> {0, 1, 1, 0}));
        EXPECT_EQ(d.cellValue, (std::vector<double> {5, 7}));
        EXPECT_EQ(d.visible, (std::vector<int> {1, 0}));
        Page p;
        EXPECT_EQ(CreateContourVector(store, f, 0, p.page), 0);
        EXPECT_TRUE(p.page->IsComplete());
    }
    {
        // The file holds four nodes, then two time blocks, t = 0 and t = 1, each with three values
        // per node.
        const QString data = write("grid.txt",
            "4\n0 0\n1 0\n1 1\n0 1\n0\n1 1 0\n2 1 0\n3 1 0\n4 1 0\n"
            "1\n5 0 1\n6 0 1\n7 0 1\n8 0 1\n");
        RKorvaDataLoader loader({"$2D", "n1", "repeat(grid1(x,y)){x,y}:count(n1)", "repeat(grid(t)){", "  t",
                                    "  repeat(grid1){", "    repeat(variable){v}:end=feed", "    }", "  }:end=eof"},
            0, 100000, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        ASSERT_EQ(loader.LoadData(data), 0);
        const TLoaderContourStore<RKorvaDataLoader> store(loader);
        RFrameSetting f = Frame(0);
        SetSelections(f, {0, 1});
        f.contour.vector = 1;
        f.contour.vectorHorizontal = 1;
        f.contour.vectorVertical = 2;
        SContourPageData d;
        // Selection index 1 picks t = 1, so the values come from the second block: v is 5 to 8 and
        // the vertical component is 1.
        ASSERT_TRUE(GatherContourPage(store, f, 1, d));
        EXPECT_EQ(d.v, (std::vector<double> {5, 6, 7, 8}));
        EXPECT_EQ(d.cells.size(), 2u);
        EXPECT_EQ(d.vv, (std::vector<double> {1, 1, 1, 1}));
        EXPECT_EQ(d.title, "Frame(t=1)");
    }
}
