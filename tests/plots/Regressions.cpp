// Inputs that went wrong in use or under fuzzing: a document's out-of-range selection bits,
// point sets the triangulation turned cells over on or located differently through its index,
// and contour nodes that give no cell.
#include "GraphPagesFixture.h"
#include "TriangulationCheck.h"
#include "TriangulationPoints.h"
#include "pages/PagesTestSupport.h"
#include "plots/ContourPages.h"
#include "support/FakeContourStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace korva;
using namespace korva::test;
using korva::testing::CheckTriangulation;
using korva::testing::Points;
using korva::testing::Tolerance;
using korva::testing::Triangulate;

namespace {

class Regression : public PagesFixture { };

Points PointsOf(const std::vector<std::array<double, 2>>& xy)
{
    Points p;
    for (const auto& q : xy)
        p.Add(q[0], q[1]);
    return p;
}

// A contour frame over a coupled x-y grid of the given nodes, without element tables, so that
// the page triangulates them; every node has the value 1.
struct ScatteredContour {
    FakeContourStore store;
    RFrameSetting frame;
    explicit ScatteredContour(const std::vector<std::array<double, 2>>& nodes)
    {
        std::vector<std::array<double, 3>> points;
        for (const auto& q : nodes)
            points.push_back({-1.0, q[0], q[1]});
        const int grid = store.AddGrid(6, points);
        const int v = store.AddVariable(2 | 4, 2);
        store.coupledIndex[v] = {grid, SGridIndex {-1, -1}, {}};
        store.values[v] = std::vector<double>(nodes.size(), 1.0);
        frame.plotType = 2;
        frame.title = "Frame";
        frame.contour.variable = v;
    }
};

// A contour frame with vectors over a coupled x-y grid of the given nodes, without element
// tables: the value x + y and the vector (1, 0.5) at every node, so that every arrow is as long
// as the longest.
struct VectorsOverScattered : ScatteredContour {
    explicit VectorsOverScattered(const std::vector<std::array<double, 2>>& nodes)
        : ScatteredContour(nodes)
    {
        const int v = frame.contour.variable;
        const int u = store.AddVariable(2 | 4, 2);
        const int w = store.AddVariable(2 | 4, 2);
        for (int k : {u, w})
            store.coupledIndex[k] = store.coupledIndex[v];
        store.values[v].clear();
        for (const auto& q : nodes) {
            store.values[v].push_back(q[0] + q[1]);
            store.values[u].push_back(1.0);
            store.values[w].push_back(0.5);
        }
        frame.contour.vector = 1;
        frame.contour.vectorHorizontal = u;
        frame.contour.vectorVertical = w;
    }
};

// The longest arrow of a page in page millimetres: the longest line the arrows' pen draws from a
// move (a shaft; the heads' barbs are a fifth as long, and arrows cut at the frame's edge are
// shorter than they would be).
double LongestArrow(const ROrvanePage* page)
{
    const std::vector<DecodedRecord> records = Decode(page->stream);
    double longest = 0.0;
    int pen = 0;
    for (size_t i = 0; i + 1 < records.size(); ++i) {
        const DecodedRecord& r = records[i];
        if (r.code == kRecPen)
            pen = r.n;
        if (pen == 4 && r.code == kRecPlot && r.n == 3 && records[i + 1].code == kRecPlot && records[i + 1].n == 2)
            longest = std::max(
                longest, std::hypot(records[i + 1].values[0] - r.values[0], records[i + 1].values[1] - r.values[1]));
    }
    return longest;
}

// The arrows' size on a page without cells: 5 % of the frame side (210 wide, 160 high) that the
// nodes' box fills.
double NoCellSize(const std::vector<std::array<double, 2>>& nodes)
{
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (const auto& q : nodes) {
        xmin = std::min(xmin, q[0]);
        xmax = std::max(xmax, q[0]);
        ymin = std::min(ymin, q[1]);
        ymax = std::max(ymax, q[1]);
    }
    return 0.05 * ((xmax - xmin) / (ymax - ymin) > 210.0 / 160.0 ? 210.0 : 160.0);
}

// The points of every line the arrows' pen draws.
std::vector<std::array<double, 2>> ArrowPoints(const ROrvanePage* page)
{
    std::vector<std::array<double, 2>> points;
    int pen = 0;
    for (const DecodedRecord& r : Decode(page->stream)) {
        if (r.code == kRecPen)
            pen = r.n;
        if (pen == 4 && r.code == kRecPlot)
            points.push_back({r.values[0], r.values[1]});
    }
    return points;
}

} // namespace

// A vertical-axis variable whose selectionParameters is -2147483648 overflowed a subtraction in the graph builder.
TEST_F(Regression, SelectionParametersMinus2147483648)
{
    const int v = store.AddVariable(3, 0, 1, 7); // over t and x
    for (double x : {1.0, 2.0})
        store.Add(v, 0, x, -1, x);
    for (int bits : {std::numeric_limits<int>::min(), -1, 8, 32, 1 | 64}) {
        SCOPED_TRACE(bits);
        SVaxisScalar u = Vertical(v, 0);
        u.selectionParameters = bits;
        u.selectionCount = 1;
        u.selections = Array<RSelection>({Selection(0, -1, -1, Format(-999, -999, -999, 2, "mine"))});
        Frame().graph.horizontalAxis = FixedAxis();
        Frame().graph.verticals = Array<SVaxisScalar>({u});
        const PageItems items = BuildNormal();
        ExpectMessage(items, "No selection");
        EXPECT_TRUE(CurveLines(items).empty());
    }
}

// A box of points 1 wide and 256512 high: a flip in its flat cells left two cells over one triangle.
TEST_F(Regression, PointsOfABoxOneWideAnd256512High)
{
    // A box 256512 high and 1 wide: the in-circle test of the flat cells asks for a flip whose
    // quadrilateral is not convex, which would leave two cells covering the same triangle.
    Points p;
    p.Add(0, 0);
    p.Add(1, 0);
    p.Add(0, 1);
    p.Add(0, 256512);
    p.Add(0, 2);
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    Triangulate(mesh, p);
    EXPECT_EQ(CheckTriangulation(mesh, false), "");
    EXPECT_EQ(mesh.cell.size(), 3u);
}

// Nodes within the tolerance of an edge (as eight significant digits leave the nodes of a straight
// grid line) were split onto it and left cells turned over; on clouds far thinner than high, and on
// nodes along a line, the indexed location answered otherwise than the plain scan. Each set must
// give sound cells, the same both ways.
TEST_F(Regression, EightDigitGridLinesThinCloudsAndNeedles)
{
    const struct Case {
        const char* name;
        std::vector<std::array<double, 2>> points;
    } cases[] = {
        {"five nodes of a slanted grid line and one beside",
            {{-0.91093757, -1.550216}, {-3.4946309, -0.0319867}, {-1.4276762, -1.2465701}, {-2.9778922, -0.33563256},
                {-1.9444149, -0.94292427}, {-2.5836933, 1.5182293}}},
        {"six nodes of a grid line through the origin and one beside",
            {{0, 0}, {-0.33799996, 0.1435706}, {-0.28166663, 0.11964217}, {-0.11266665, 0.047856866},
                {-0.16899998, 0.0717853}, {0.047856866, 0.11266665}, {-0.22533331, 0.095713733}}},
        {"cloud 1e-7 wide and 1 high",
            {{5e-08, 0.85}, {5e-08, 0.87}, {0.0, 0.42}, {1.14e-08, 0.48}, {2.3e-08, 0.5}, {8.1e-09, 1.0},
                {8.1e-08, 0.0}}},
        {"cloud 5e-8 wide and 1 high beside the axis",
            {{5e-08, 0.072}, {7.87e-08, 0.66}, {5.1e-08, 0.277}, {1e-07, 0.49}, {8.8e-08, 0.46}, {6.1e-08, 0.28},
                {5.8e-08, 1.0}}},
        {"cloud 1 wide and 1e-7 high",
            {{0.021, 1.4e-08}, {0.489, 0.0}, {0.19, 5e-08}, {0.18, 7.4e-09}, {1.0, 1e-07}, {0.492, 1.3e-08}}},
        // The last node lies out on the line of a needle cell, where doubles find it inside.
        {"nodes along a line of slope 3.7e-7",
            {{0.36056823722614806, 1.3341024777367476e-07}, {0.0010679709870487, 3.951492652080103e-10},
                {0.3565386734789026, 1.3191930918719395e-07}, {0.9, 3e-07}, {0.88, 3.2e-07},
                {0.7622490118551976, 2.820321343864231e-07}}},
        // The fifth node lies in line with two edges of a needle cell it touches.
        {"nodes along a line of slope 2.7e6",
            {{5.391905128452929e-06, 19.950048975275834}, {1.93998050570548e-06, 7.1779278711103}, {5e-07, 90.0},
                {5.142641919843435e-06, 19.02777510342071}, {5.099402717545588e-06, 18.86779005491867}, {3e-06, 110.0},
                {8e-06, 40.0}}},
        // The flips after the split of an edge cycle until their budget runs out, before the flat
        // cell the split leaves is flipped.
        {"box 0.01 by 0.01 at -1e11",
            {{-100000000000.0, 0.01000000013}, {-99999999999.99, 0.0}, {-100000000000.0, 0.0},
                {-100000000000.0, 0.01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points p = PointsOf(c.points);
        RTriangleMesh indexed, scanned;
        indexed.tolerance = scanned.tolerance = Tolerance(p);
        Triangulate(indexed, p, false);
        Triangulate(scanned, p, true);
        EXPECT_EQ(CheckTriangulation(indexed, false), "");
        EXPECT_EQ(CheckTriangulation(scanned, false), "");
        EXPECT_EQ(indexed.gridPoint.size(), scanned.gridPoint.size());
        if (indexed.cell.size() != scanned.cell.size()) {
            ADD_FAILURE() << indexed.cell.size() << " cells indexed, " << scanned.cell.size() << " scanned";
            continue;
        }
        for (size_t i = 0; i < indexed.cell.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(indexed.cell[i].node[k], scanned.cell[i].node[k]) << "cell " << i;
                EXPECT_EQ(indexed.cell[i].neighbor[k], scanned.cell[i].neighbor[k]) << "cell " << i;
                EXPECT_EQ(indexed.cell[i].opposite[k], scanned.cell[i].opposite[k]) << "cell " << i;
            }
    }
}

// The box of the points started from -1e30 and 1e30, so points on one line beyond 1e30 spanned a
// box with area and were inserted, where the same line at unit scale is not.
TEST_F(Regression, FourPointsOnTheLineYMinus2e30)
{
    const struct Case {
        const char* name;
        std::vector<std::array<double, 2>> points;
        double xMin, xMax, yMin, yMax;
    } cases[] = {
        {"y = -2e30", {{0, -2e30}, {1, -2e30}, {2, -2e30}, {3, -2e30}}, 0, 3, -2e30, -2e30},
        {"y = -2", {{0, -2}, {1, -2}, {2, -2}, {3, -2}}, 0, 3, -2, -2},
        {"x = 5e30", {{5e30, 0}, {5e30, 1}, {5e30, 2}, {5e30, 3}}, 5e30, 5e30, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points p = PointsOf(c.points);
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8;
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
        EXPECT_EQ(delaunay.xMin, c.xMin);
        EXPECT_EQ(delaunay.xMax, c.xMax);
        EXPECT_EQ(delaunay.yMin, c.yMin);
        EXPECT_EQ(delaunay.yMax, c.yMax);
        EXPECT_EQ(mesh.gridPoint.size(), 3u);
        EXPECT_TRUE(mesh.cell.empty());
    }
}

// Scattered contour nodes whose triangulation has no cell drew an empty frame with only its
// legend; such a page says "Invalid data" like any other frame without data to draw.
TEST_F(Regression, ContourNodesThatGiveNoCell)
{
    const struct Case {
        const char* name;
        std::vector<std::array<double, 2>> nodes;
    } cases[] = {
        {"near 1e300", {{1e300, 1e300}, {2e300, 1e300}, {1e300, 2e300}, {2e300, 2e300}}},
        {"near 1e-300", {{1e-300, 1e-300}, {2e-300, 1e-300}, {1e-300, 2e-300}, {2e-300, 2e-300}}},
        {"denormals", {{0, 0}, {4e-320, 0}, {0, 4e-320}, {4e-320, 4e-320}}},
        {"one slanted line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"two nodes", {{0, 0}, {1, 2}}},
        {"one node", {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScatteredContour s(c.nodes);
        SContourPageData d;
        EXPECT_FALSE(GatherContourPage(s.store, s.frame, 0, d));
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateContourVector(s.store, s.frame, 0, page), 1);
        std::vector<QString> texts;
        for (const auto& r : Decode(page->stream))
            if (r.code >= kRecText && r.code <= kRecTextRight)
                texts.push_back(r.text);
        EXPECT_EQ(texts, (std::vector<QString> {"Frame", "Invalid data"}));
    }
}

// The contour page's tolerance came from ranges that started from -1e35 and 1e35, so nodes all
// beyond 1e35 got one as wide as their distance from it and merged into one; a node at infinity
// made it infinite. Both sets keep their cells.
TEST_F(Regression, ContourNodesBeyond1e35AndOneAtInfinity)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        const char* name;
        std::vector<std::array<double, 2>> nodes;
    } cases[] = {
        {"below -2e35",
            {{0, -2e35}, {1e25, -2e35}, {2e25, -2e35}, {0, -2e35 - 1e25}, {1e25, -2e35 - 1e25}, {2e25, -2e35 - 1e25}}},
        {"one node at infinity", {{0, 0}, {1, 0}, {2, 0}, {inf, 1}, {0, 1}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScatteredContour s(c.nodes);
        SContourPageData d;
        ASSERT_TRUE(GatherContourPage(s.store, s.frame, 0, d));
        EXPECT_EQ(d.cells.size(), 4u);
    }
}

// Vectors over probes along a line: the contour nodes give no cell, and the page said "Invalid
// data" instead of drawing the legend, the rulers and the arrows. Only a frame with neither a
// cell nor a vector has nothing to draw. The legend's levels, taken over the values of no cell,
// ran from -0.9 to 0.9; they span the nodes' values.
TEST_F(Regression, VectorsOverNodesThatGiveNoCell)
{
    const struct Case {
        const char* name;
        double dx, dy; // the line's direction
    } cases[] = {{"along x", 0.25, 0}, {"slanted", 0.25, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeContourStore store;
        std::vector<std::array<double, 3>> probes;
        for (int i = 0; i < 40; ++i)
            probes.push_back({-1.0, 1 + i * c.dx, 2 + i * c.dy});
        const int grid = store.AddGrid(6, probes);
        const int pressure = store.AddVariable(2 | 4, 2);
        const int u = store.AddVariable(2 | 4, 2);
        const int w = store.AddVariable(2 | 4, 2);
        for (int v : {pressure, u, w})
            store.coupledIndex[v] = {grid, SGridIndex {-1, -1}, {}};
        for (int i = 0; i < 40; ++i) {
            store.values[pressure].push_back(0.30 + 0.0105 * i);
            store.values[u].push_back(1.0 + 0.05 * i);
            store.values[w].push_back(0.5);
        }
        RFrameSetting frame;
        frame.plotType = 2;
        frame.title = "Probes";
        frame.contour.variable = pressure;
        frame.contour.xyScale = 1;
        frame.contour.vector = 1;
        frame.contour.vectorHorizontal = u;
        frame.contour.vectorVertical = w;

        SContourPageData d;
        ASSERT_TRUE(GatherContourPage(store, frame, 0, d));
        EXPECT_TRUE(d.cells.empty());
        EXPECT_EQ(d.vx.size(), 40u);
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        ASSERT_EQ(CreateContourVector(store, frame, 0, page), 0);

        int legendNumbers = 0, centred = 0, arrows = 0, pen = 0, shortest = 0;
        std::vector<DecodedRecord> records = Decode(page->stream);
        for (size_t i = 0; i < records.size(); ++i) {
            const DecodedRecord& r = records[i];
            legendNumbers += r.code == kRecText;
            // The legend's levels lie within the values 0.30 .. 0.71 (the rulers' factors are
            // written smaller).
            if (r.code == kRecText && r.values[2] > 3) {
                EXPECT_GE(r.text.toDouble(), 0.30) << r.text.toStdString();
                EXPECT_LE(r.text.toDouble(), 0.71) << r.text.toStdString();
            }
            centred += r.code == kRecTextCentre;
            EXPECT_NE(r.text, "Invalid data");
            if (r.code == kRecPen)
                pen = r.n;
            // An arrow: the shaft's move and draw, then the head's three points.
            if (pen == 4 && r.code == kRecPlot && r.n == 3 && i + 1 < records.size()
                && records[i + 1].code == kRecPlot && records[i + 1].n == 2) {
                ++arrows;
                const double length = std::hypot(
                    records[i + 1].values[0] - r.values[0], records[i + 1].values[1] - r.values[1]);
                shortest += length < 1.0; // page millimetres
                i += 4;
            }
        }
        EXPECT_GT(legendNumbers, 0); // the legend's level values
        EXPECT_GT(centred, 2); // the title and the rulers' numbers
        EXPECT_EQ(arrows, 40);
        EXPECT_EQ(shortest, 0) << "arrows that show as points";

        // Without the vectors the frame has nothing to draw.
        frame.contour.vector = 0;
        ROrvanePage* bare = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateContourVector(store, frame, 0, bare), 1);
    }
}

// The arrow of the largest vector is the longest cell edge long. Since the triangulation keeps
// the whole hull, a grid written with rounding or turned gets thin cells along its sides whose
// long edge spans the side, and its arrows came out 10 to 20 times those of the exact grid. On
// every grid the arrow stays within a quarter of the cell's diagonal; nodes near one line, with
// only thin cells or none, get the arrows of a page without cells: the legend bar's width.
TEST_F(Regression, ArrowsOfGridsWithRoundingKeepTheCellsScale)
{
    const int n = 20;
    auto grid = [&](double turn, double noise, bool rounded) {
        std::vector<std::array<double, 2>> nodes;
        const double c = std::cos(turn), s = std::sin(turn);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) / (n - 1), y = static_cast<double>(j) / (n - 1);
                // A fixed spread of +-noise over the nodes.
                const double ex = noise * (((i * 7 + j * 13) % 11) / 5.0 - 1.0);
                const double ey = noise * (((i * 5 + j * 3) % 7) / 3.0 - 1.0);
                double p[2] = {x * c - y * s + ex, x * s + y * c + ey};
                if (rounded)
                    for (double& q : p)
                        q = QString::number(q, 'g', 6).toDouble();
                nodes.push_back({p[0], p[1]});
            }
        return nodes;
    };
    // 1,000 nodes at random along the line, within 4e-9 of it.
    auto line = [](bool alongY) {
        std::vector<std::array<double, 2>> nodes;
        std::mt19937 random(5);
        for (int k = 0; k < 1000; ++k) {
            const double along = random() / 4294967296.0;
            const double off = 0.5 + 4e-9 * (2.0 * (random() / 4294967296.0) - 1.0);
            nodes.push_back(alongY ? std::array<double, 2> {off, along} : std::array<double, 2> {along, off});
        }
        return nodes;
    };
    const double turn = M_PI / 6;
    const struct Case {
        const char* name;
        std::vector<std::array<double, 2>> nodes;
        double expected; // the arrow's length on the page, in millimetres
    } cases[] = {
        // The frame is 160 high; a square box fills it, the turned grid's box is cos + sin wide.
        {"exact", grid(0, 0, false), std::sqrt(2.0) / (n - 1) * 160},
        {"noise of 1e-9", grid(0, 1e-9, false), std::sqrt(2.0) / (n - 1) * 160},
        {"turned, 6 digits", grid(turn, 0, true), std::sqrt(2.0) / (n - 1) * 160 / (std::cos(turn) + std::sin(turn))},
        {"noise and turned", grid(turn, 1e-9, true),
            std::sqrt(2.0) / (n - 1) * 160 / (std::cos(turn) + std::sin(turn))},
        {"near a line along x", line(false), 0.05 * 210},
        {"near a line along y", line(true), 0.05 * 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorsOverScattered s(c.nodes);
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        ASSERT_EQ(CreateContourVector(s.store, s.frame, 0, page), 0);
        const double longest = LongestArrow(page);
        EXPECT_NEAR(longest / c.expected, 1.0, 0.25) << longest << " mm";
    }
}

// Nodes that the page shows as one line. A row within the tolerance of a line gives no cell and
// the arrows of a page without cells; a row a few 1e-9 wider, or a line with a node a little off
// it, gave a few short cells that made the arrows a fraction of a millimetre long (25 times
// shorter for a few 1e-9 more width), and unlike along x and along y. Such nodes take the no-cell
// size in every direction, at 1,000 nodes as at 100,000.
TEST_F(Regression, ArrowsOverNodesNearOneLineTakeTheNoCellSize)
{
    // n nodes at random along a unit line at the angle, spread across it over +-share of the
    // page's tolerance (1e-8 of the box's larger side).
    auto row = [](int n, double degrees, double share) {
        const double c = std::cos(degrees * M_PI / 180), s = std::sin(degrees * M_PI / 180);
        const double tolerance = 1e-8 * std::max(std::fabs(c), std::fabs(s));
        std::mt19937 random(5);
        std::vector<std::array<double, 2>> nodes;
        for (int k = 0; k < n; ++k) {
            const double along = random() / 4294967296.0;
            const double off = share * tolerance * (2.0 * (random() / 4294967296.0) - 1.0);
            nodes.push_back({0.5 + along * c - off * s, 0.5 + along * s + off * c});
        }
        return nodes;
    };
    // n - 1 nodes on the line (k step, 2 k step) and one 1e-3 off its middle.
    auto lineAndOneNode = [](int n, double step) {
        std::vector<std::array<double, 2>> nodes;
        for (int k = 0; k < n - 1; ++k)
            nodes.push_back({k * step, 2 * k * step});
        nodes.push_back({(n - 1) / 2 * step, 2 * ((n - 1) / 2) * step + 1e-3});
        return nodes;
    };
    for (const int n : {1000, 100000}) {
        struct Case {
            std::string name;
            std::vector<std::array<double, 2>> nodes;
        };
        std::vector<Case> cases;
        const std::pair<const char*, double> directions[]
            = {{"along x", 0.0}, {"along y", 90.0}, {"along the diagonal", 45.0}, {"along the other diagonal", -45.0}};
        for (const auto& [direction, degrees] : directions)
            for (const double share : {0.4, 0.55})
                cases.push_back({std::string(direction) + (share < 0.5 ? ", within the tolerance" : ", just wider"),
                    row(n, degrees, share)});
        cases.push_back({"a line (k, 2k) and one node", lineAndOneNode(n, 1.0)});
        cases.push_back({"a decimal line (k 0.1, k 0.2) and one node", lineAndOneNode(n, 0.1)});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + ", " + std::to_string(n) + " nodes");
            VectorsOverScattered s(c.nodes);
            ROrvanePage* page = plsizeEx(297, 210, "mm");
            ASSERT_EQ(CreateContourVector(s.store, s.frame, 0, page), 0);
            EXPECT_NEAR(LongestArrow(page), NoCellSize(c.nodes), 1e-9);
        }
    }
}

// A row of 1,000 nodes and one node moving off its middle, 0.105 mm on the page a step: the
// arrows dropped from the no-cell size, 10.5 mm, to half a millimetre at the first step that
// gave cells. They go over to the size of the cells as the node moves off, a step at a time, and
// stay longer than a millimetre.
TEST_F(Regression, ArrowsFollowANodeMovingOffARow)
{
    double before = -1.0;
    for (int step = 0; step <= 40; ++step) {
        const double off = step * 0.0005;
        SCOPED_TRACE(off);
        std::vector<std::array<double, 2>> nodes;
        for (int k = 0; k < 999; ++k)
            nodes.push_back({k / 998.0, 0.0});
        nodes.push_back({0.5, off});
        VectorsOverScattered s(nodes);
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        ASSERT_EQ(CreateContourVector(s.store, s.frame, 0, page), 0);
        const double longest = LongestArrow(page);
        EXPECT_GT(longest, 1.0);
        if (before >= 0.0) {
            EXPECT_LT(std::fabs(longest - before), 0.15 * 10.5) << before << " mm, then " << longest << " mm";
        }
        before = longest;
    }
}

// The pass that finds which cells size the arrows measures every cell, and then tests the
// longest ones against the enclosing triangle only until the first that counts. A page without
// arrows has nothing to size and pays nothing for it; with arrows, the cells the pass tests
// beyond measuring them are the few thin ones along the rim.
TEST_F(Regression, TheArrowsScalePassWorksOnlyForArrows)
{
    std::mt19937 random(3);
    std::vector<std::array<double, 2>> cloud, turned;
    for (int k = 0; k < 2000; ++k)
        cloud.push_back({random() / 4294967296.0, random() / 4294967296.0});
    const double turn = 30 * M_PI / 180;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 40; ++i) {
            const double x = i / 39.0, y = j / 39.0;
            turned.push_back({std::stod(QString::number(x * std::cos(turn) - y * std::sin(turn), 'g', 6).toStdString()),
                std::stod(QString::number(x * std::sin(turn) + y * std::cos(turn), 'g', 6).toStdString())});
        }
    const struct Case {
        const char* name;
        const std::vector<std::array<double, 2>>& nodes;
    } cases[] = {{"a random cloud", cloud}, {"a grid turned and written with 6 digits", turned}};
    for (const Case& c : cases)
        for (const bool arrows : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (arrows ? ", arrows" : ", no arrows"));
            VectorsOverScattered s(c.nodes);
            s.frame.contour.vector = arrows ? 1 : 0;
            SContourPageData d;
            ASSERT_TRUE(GatherContourPage(s.store, s.frame, 0, d));
            ASSERT_GT(d.cells.size(), c.nodes.size());
            if (!arrows) {
                EXPECT_EQ(d.arrowScaleLooks, 0);
                continue;
            }
            const long long cells = static_cast<long long>(d.cells.size());
            EXPECT_GT(d.arrowScaleLooks, cells);
            // The rim of either set holds fewer than 200 cells.
            EXPECT_LE(d.arrowScaleLooks, cells + 200) << cells << " cells";
        }
}

// A uniform flow on an 11 x 11 grid at "Ratio" 1 or 0.5: the arrows of the right column reached
// past the frame and struck through the legend's numbers, those of the top row ran into the
// title. The arrows stop at the legend bar, at the rulers' lines and at the frame's edges where
// neither stands; the arrows within keep their length. On a grid wider than the frame, which
// fills its width and stands in its middle, the top row's arrows stood above the grid's top
// line and the y ruler's end: they stop there too. A row of nodes has no height to stop at: its
// arrows upwards are drawn whole.
TEST_F(Regression, ArrowsStayOffTheLegendAndTheRulers)
{
    auto grid = [](int columns, int rows) {
        std::vector<std::array<double, 2>> nodes;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
                nodes.push_back({static_cast<double>(i), static_cast<double>(j)});
        return nodes;
    };
    const struct Grid {
        const char* name;
        std::vector<std::array<double, 2>> nodes;
        // The nodes' box on the page, and the arrows' length at "Ratio" 1.
        double left, bottom, right, top, arrow;
        double side; // the frame side the box fills, which sizes the legend and the rulers
    } grids[] = {
        // The square box fills the frame's height, 160: its x runs from 65 to 225. The longest
        // arrow is a cell's diagonal, 16 mm each way.
        {"11 x 11", grid(11, 11), 65, 30, 225, 190, std::sqrt(2.0) * 16, 160},
        // Twice as wide as high, the box fills the frame's width, 210, and is 105 high.
        {"11 x 6", grid(11, 6), 40, 57.5, 250, 162.5, std::sqrt(2.0) * 21, 210},
        // No cell: the arrows are as long as the legend bar is wide, 5 % of 210.
        {"a row of 11", grid(11, 1), 40, 110, 250, 110, 0.05 * 210, 210},
    };
    const struct Flow {
        const char* name;
        double u, v;
    } flows[] = {{"right", 1, 0}, {"left", -1, 0}, {"down", 0, -1}, {"up", 0, 1}, {"up and right", 1, 1}};
    for (const Grid& g : grids)
        for (const int rulers : {0, 1})
            for (const double ratio : {1.0, 0.5})
                for (const Flow& flow : flows) {
                    // Below a row, the x ruler stands closer than an arrow's length.
                    if (g.top == g.bottom && flow.v < 0)
                        continue;
                    SCOPED_TRACE(std::string(g.name) + ", " + flow.name + (rulers ? ", rulers" : "") + ", ratio "
                        + std::to_string(ratio));
                    VectorsOverScattered s(g.nodes);
                    s.store.values[s.frame.contour.vectorHorizontal].assign(g.nodes.size(), flow.u);
                    s.store.values[s.frame.contour.vectorVertical].assign(g.nodes.size(), flow.v);
                    s.frame.contour.vectorRatio = ratio;
                    s.frame.contour.xyScale = rulers;
                    ROrvanePage* page = plsizeEx(297, 210, "mm");
                    ASSERT_EQ(CreateContourVector(s.store, s.frame, 0, page), 0);
                    // The legend bar starts 5 % of the side right of the box, the rulers stand 3 %
                    // off it; above, the box's top, or the arrows' reach above a row.
                    const double left = rulers ? g.left - 0.03 * g.side : 40, right = g.right + 0.05 * g.side;
                    const double bottom = rulers ? g.bottom - 0.03 * g.side : 30;
                    const double top = std::max(g.top, g.bottom + ratio * g.arrow);
                    const std::vector<std::array<double, 2>> points = ArrowPoints(page);
                    ASSERT_FALSE(points.empty());
                    int outside = 0;
                    for (const auto& p : points)
                        outside
                            += p[0] < left - 1e-9 || p[0] > right + 1e-9 || p[1] < bottom - 1e-9 || p[1] > top + 1e-9;
                    EXPECT_EQ(outside, 0);
                    EXPECT_NEAR(LongestArrow(page), ratio * g.arrow, 1e-9);
                }
}

// Cells given by an element table keep the longest edge of them all, the rim's included.
TEST_F(Regression, ElementCellsAlongTheRimSizeTheArrows)
{
    FakeContourStore store;
    // A unit square split into two cells, and a thin cell three long along its bottom side.
    const int grid
        = store.AddGrid(6, {{-1, 0, 0}, {-1, 1, 0}, {-1, 1, 1}, {-1, 0, 1}, {-1, 1.5, -1e-9}, {-1, 3, 0}});
    SPolygon a, b, thin;
    a.vertexCount = b.vertexCount = thin.vertexCount = 3;
    const int corners[3][3] = {{1, 2, 3}, {1, 3, 4}, {1, 5, 6}};
    for (int k = 0; k < 3; ++k) {
        a.vertices[k] = corners[0][k];
        b.vertices[k] = corners[1][k];
        thin.vertices[k] = corners[2][k];
    }
    store.tables.push_back({grid, {a, b, thin}});
    const int v = store.AddVariable(16, 16);
    const int u = store.AddVariable(16, 16);
    const int w = store.AddVariable(16, 16);
    for (int k : {v, u, w})
        store.elementIndex[k] = {0, SGridIndex {-1, -1}};
    store.values[v] = {1, 2, 3};
    store.values[u] = {1, 1, 1};
    store.values[w] = {0, 0, 0};
    RFrameSetting frame;
    frame.plotType = 2;
    frame.title = "Frame";
    frame.contour.variable = v;
    frame.contour.vector = 1;
    frame.contour.vectorHorizontal = u;
    frame.contour.vectorVertical = w;
    // A quarter, so that the arrows stay within the frame.
    frame.contour.vectorRatio = 0.25;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    ASSERT_EQ(CreateContourVector(store, frame, 0, page), 0);
    // The thin cell's long edge, the box's whole width, which fills the frame's 210.
    EXPECT_NEAR(LongestArrow(page), 0.25 * 210, 1e-6);
}

// Nodes a whole double range apart cannot be placed on the page: it showed only its title and
// reported success when it had vectors (and "Invalid data" without them). A node at infinity
// among others is left off the page as the triangulation leaves it out.
TEST_F(Regression, NodesThatCannotBePlacedSaySo)
{
    const double big = 1.7e308;
    const std::vector<std::array<double, 2>> apart = {{-big, -big}, {big, -big}, {big, big}, {-big, big}, {0, 0}};
    for (const bool vectors : {false, true}) {
        SCOPED_TRACE(vectors ? "with vectors" : "without vectors");
        VectorsOverScattered s(apart);
        s.frame.contour.vector = vectors ? 1 : 0;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateContourVector(s.store, s.frame, 0, page), 1);
        std::vector<QString> texts;
        for (const auto& r : Decode(page->stream))
            if (r.code >= kRecText && r.code <= kRecTextRight)
                texts.push_back(r.text);
        EXPECT_EQ(texts, (std::vector<QString> {"Frame", "Invalid data"}));
    }
    {
        SCOPED_TRACE("element cells");
        FakeContourStore store;
        std::vector<std::array<double, 3>> points;
        for (const auto& q : apart)
            points.push_back({-1.0, q[0], q[1]});
        const int grid = store.AddGrid(6, points);
        SPolygon a, b;
        a.vertexCount = b.vertexCount = 3;
        const int corners[2][3] = {{1, 2, 3}, {1, 3, 4}};
        for (int k = 0; k < 3; ++k) {
            a.vertices[k] = corners[0][k];
            b.vertices[k] = corners[1][k];
        }
        store.tables.push_back({grid, {a, b}});
        const int v = store.AddVariable(16, 16);
        store.elementIndex[v] = {0, SGridIndex {-1, -1}};
        store.values[v] = {1, 2};
        RFrameSetting frame;
        frame.plotType = 2;
        frame.title = "Frame";
        frame.contour.variable = v;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateContourVector(store, frame, 0, page), 1);
    }
    {
        SCOPED_TRACE("one node at infinity");
        VectorsOverScattered s({{0, 0}, {1, 0}, {2, 0}, {std::numeric_limits<double>::infinity(), 1}, {0, 1}, {1, 1},
            {2, 1}});
        s.frame.contour.vector = 0;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        EXPECT_EQ(CreateContourVector(s.store, s.frame, 0, page), 0);
        int plots = 0;
        for (const auto& r : Decode(page->stream)) {
            plots += r.code == kRecPlot;
            for (size_t k = 0; k < r.values.size(); ++k)
                EXPECT_TRUE(std::isfinite(r.values[k])) << "record " << r.code;
        }
        EXPECT_GT(plots, 6); // the outline and the contour lines
    }
}
