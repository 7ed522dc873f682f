#include "pages/PagesTestSupport.h"
#include "plots/RContour.h"
#include "plots/RGraphCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace korva;
using korva::test::Decode;
using korva::test::DecodedRecord;
using korva::test::TestHost;

namespace {

struct Node {
    double x, y, v;
};
struct Cell {
    int a, b, c, attribute;
};

std::unique_ptr<RContour> Make(const std::vector<Node>& nodes, const std::vector<Cell>& cells, int vectors = 0)
{
    auto r = std::make_unique<RContour>(static_cast<int>(nodes.size()), static_cast<int>(cells.size()), vectors);
    for (size_t i = 0; i < cells.size(); ++i)
        r->SetTriangleData(static_cast<int>(i), cells[i].a, cells[i].b, cells[i].c, cells[i].attribute);
    for (size_t i = 0; i < nodes.size(); ++i) {
        r->SetPointLocation(static_cast<int>(i), nodes[i].x, nodes[i].y);
        r->SetScalarData(static_cast<int>(i), nodes[i].v);
    }
    return r;
}

// The worked square: values 0, 1, 2, 1 at the corners, cells (0,1,2) and (0,2,3).
std::unique_ptr<RContour> Square(int vectors = 0)
{
    return Make({{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {0, 1, 1}}, {{0, 1, 2, 1}, {0, 2, 3, 1}}, vectors);
}

struct Drawn {
    std::vector<DecodedRecord> records; // after the page's opening records
    int Count(int code) const
    {
        int n = 0;
        for (const auto& r : records)
            n += r.code == code;
        return n;
    }
    std::vector<DecodedRecord> Of(int code) const
    {
        std::vector<DecodedRecord> out;
        for (const auto& r : records)
            if (r.code == code)
                out.push_back(r);
        return out;
    }
    bool AllFinite() const
    {
        for (const auto& r : records)
            for (double v : r.values)
                if (!std::isfinite(v))
                    return false;
        return true;
    }
};

struct DrawArgs {
    int paint = 0;
    int autoLevels = 0;
    bool vectors = false;
    double vectorRatio = 1.0;
    double vectorMax = 0.0;
    int legend = 0;
    double xyUnit = 0.0;
    int scaleMode = 0;
    int labels = 0;
};

Drawn Draw(RContour& c, const DrawArgs& a)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    const size_t before = Decode(page->stream).size();
    c.DrawContour(page, 40, 30, 250, 190, 1, a.paint, a.autoLevels, a.vectors, a.vectorRatio, a.vectorMax, false,
        a.legend, a.xyUnit, a.scaleMode, a.labels);
    Drawn d;
    d.records = Decode(page->stream);
    d.records.erase(d.records.begin(), d.records.begin() + static_cast<std::ptrdiff_t>(before));
    return d;
}

} // namespace

TEST(Contour, WorkedSquareRegion)
{
    auto c = Square();
    c->SetCellAttribute();
    c->CalcScaleData(0);
    c->GetOutline(1);
    c->TraceContour(1, 1.5, false);
    ASSERT_EQ(c->region.size(), 1u);
    const auto& p = c->region[0].points;
    ASSERT_EQ(p.size(), 4u);
    const double expected[4][4] = {{1, 0.5, 1, 1}, {1, 1, 1, 1}, {0.5, 1, 0, 0}, {0.75, 0.75, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(p[i].x, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(p[i].y, expected[i][1]) << i;
        EXPECT_EQ(p[i].penUp, expected[i][2]) << i;
        EXPECT_EQ(p[i].noLabel, expected[i][3]) << i;
    }
    // One outer loop, counter-clockwise, all four corners.
    ASSERT_EQ(c->stroke.size(), 1u);
    EXPECT_EQ(c->stroke[0].points.size(), 4u);
    EXPECT_EQ(c->stroke[0].used, 1);
}

TEST(Contour, WorkedSquareLinesAndLabel)
{
    auto c = Square();
    c->AddContourLevel(1.5);
    DrawArgs a;
    a.labels = 1;
    const Drawn d = Draw(*c, a);
    // Mapping: the unit box fills the height 160, centred across: X = 65 + 160x, Y = 30 + 160y.
    auto X = [](double x) { return 65 + 160 * x; };
    auto Y = [](double y) { return 30 + 160 * y; };
    const auto plots = d.Of(kRecPlot);
    // Region: move to (1, .5), moves along the outline, draws back over the contour; then the
    // outline loop (move + 3 draws + close).
    ASSERT_GE(plots.size(), 5u);
    const double region[5][3] = {{1, 0.5, 3}, {1, 1, 3}, {0.5, 1, 3}, {0.75, 0.75, 2}, {1, 0.5, 2}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(plots[i].values[0], X(region[i][0])) << i;
        EXPECT_DOUBLE_EQ(plots[i].values[1], Y(region[i][1])) << i;
        EXPECT_EQ(plots[i].n, region[i][2]) << i;
    }
    EXPECT_EQ(plots.size(), 5u + 5u);
    const auto texts = d.Of(kRecTextCentre);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "1.5");
    // Midpoint of (0.5, 1) - (0.75, 0.75) on the page, 0.175 to its left, along the segment.
    const double len = std::sqrt(2.0) * 40;
    EXPECT_NEAR(texts[0].values[0], (X(0.5) + X(0.75)) / 2 - (-40 / len) * 0.175, 1e-9);
    EXPECT_NEAR(texts[0].values[1], (Y(1) + Y(0.75)) / 2 + (40 / len) * 0.175, 1e-9);
    EXPECT_NEAR(texts[0].values[2], 1.75, 1e-12);
    EXPECT_NEAR(texts[0].values[3], -45.0, 1e-9);
    EXPECT_EQ(d.Count(kRecFill), 0);
}

TEST(Contour, PaintModesAndLevelsEqualToValues)
{
    {
        // Every value equal to the only level: base colour only, no line.
        auto c = Make({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{0, 1, 2, 1}});
        c->AddContourLevel(1);
        DrawArgs a;
        a.paint = 2;
        const Drawn d = Draw(*c, a);
        EXPECT_EQ(d.Count(kRecFill), 2);
        EXPECT_EQ(d.Count(kRecCloseRing), 1); // the base ring; the level has none
        EXPECT_EQ(d.Count(kRecPlot), 4); // only the outline
    }
    {
        // -2: bands without lines or labels.
        auto c = Square();
        c->AddContourLevel(1.5);
        DrawArgs a;
        a.paint = -2;
        a.labels = 1;
        const Drawn d = Draw(*c, a);
        EXPECT_EQ(d.Count(kRecFill), 2);
        EXPECT_EQ(d.Count(kRecTextCentre), 0);
        EXPECT_EQ(d.Count(kRecPlot), 5); // only the outline
        const auto fills = d.Of(kRecFill);
        double r, g, b;
        FloatToColor(-2, 1.0, r, g, b);
        EXPECT_EQ(fills[1].values, (std::vector<double> {r, g, b}));
    }
    {
        // No level and automatic levels off: nothing painted, the mesh in pen 3 with legend 1.
        auto c = Square();
        DrawArgs a;
        a.paint = 2;
        a.legend = 1;
        const Drawn d = Draw(*c, a);
        EXPECT_EQ(d.Count(kRecFill), 0);
        EXPECT_EQ(d.Count(kRecPlot), 12 + 5);
        EXPECT_EQ(d.Count(kRecText), 0); // no legend without levels
    }
}

TEST(Contour, LevelsStayAscendingAndAutomaticLevels)
{
    RContour c(0, 0, 0);
    for (double v : {3.0, 1.0, 2.0, 2.0, 1.0})
        c.AddContourLevel(v);
    EXPECT_EQ(c.level, (std::vector<double> {1, 2, 3}));
    c.ClearContourLevel();
    EXPECT_TRUE(c.level.empty());

    auto s = Make({{0, 0, 0}, {1, 0, 1}, {1, 1, 0.5}}, {{0, 1, 2, 1}});
    DrawArgs a;
    a.autoLevels = 1;
    Draw(*s, a);
    ASSERT_EQ(s->level.size(), 19u);
    for (int i = 0; i < 19; ++i)
        EXPECT_NEAR(s->level[static_cast<size_t>(i)], 0.05 * (i + 1), 1e-12);
}

TEST(Contour, HoleIsClockwiseAndRegionsFollowIt)
{
    // A 4 x 4 node grid whose middle square's two cells are hidden.
    std::vector<Node> nodes;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            nodes.push_back({double(i), double(j), double(i + j)});
    std::vector<Cell> cells;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int n = j * 4 + i;
            const int shown = (i == 1 && j == 1) ? 0 : 1;
            cells.push_back({n, n + 1, n + 5, shown});
            cells.push_back({n, n + 5, n + 4, shown});
        }
    auto c = Make(nodes, cells);
    c->SetCellAttribute();
    c->CalcScaleData(0);
    c->GetOutline(1);
    ASSERT_EQ(c->stroke.size(), 2u);
    auto signedArea = [&](const ROutStroke& s) {
        double a = 0;
        for (size_t k = 0; k < s.points.size(); ++k) {
            const auto& p = c->node[static_cast<size_t>(s.points[k].node)];
            const auto& q = c->node[static_cast<size_t>(s.points[(k + 1) % s.points.size()].node)];
            a += p.x * q.y - q.x * p.y;
        }
        return a / 2;
    };
    EXPECT_DOUBLE_EQ(signedArea(c->stroke[0]), 9.0);
    EXPECT_DOUBLE_EQ(signedArea(c->stroke[1]), -1.0);
    // The base region is the outer loop and the hole; painted with non-zero winding the hole
    // stays empty.
    c->TraceContour(1, -1e300, false);
    EXPECT_EQ(c->region.size(), 2u);
    // Level 2.5 crosses the hole's corners 1+1 = 2 and 2+2 = 4: the region follows the hole.
    c->TraceContour(1, 2.5, false);
    ASSERT_EQ(c->region.size(), 1u);
    int alongOutline = 0;
    for (const auto& p : c->region[0].points)
        alongOutline += p.penUp;
    EXPECT_GT(alongOutline, 3);
    EXPECT_EQ(c->stroke[1].used, 1);
}

// Neighbour links through the edge table must equal those of the scan over later cells,
// including tables where edges are shared by three cells or run the same way twice.
TEST(Contour, EdgeTableLinksMatchScan)
{
    std::mt19937 rng(4);
    for (int round = 0; round < 6; ++round) {
        const int w = 12;
        std::vector<Node> nodes;
        const double angle = round * 0.4;
        for (int j = 0; j < w; ++j)
            for (int i = 0; i < w; ++i)
                nodes.push_back(
                    {i * std::cos(angle) - j * std::sin(angle), i * std::sin(angle) + j * std::cos(angle), 0});
        std::vector<Cell> cells;
        for (int j = 0; j + 1 < w; ++j)
            for (int i = 0; i + 1 < w; ++i) {
                const int n = j * w + i;
                cells.push_back({n, n + 1, n + w + 1, 1});
                cells.push_back({n, n + w + 1, n + w, 1});
            }
        std::shuffle(cells.begin(), cells.end(), rng);
        if (round >= 3) {
            // Malformed: random cells over the same nodes, duplicates included.
            std::uniform_int_distribution<int> pick(0, w * w - 1);
            for (int k = 0; k < 60; ++k)
                cells.push_back({pick(rng), pick(rng), pick(rng), 1});
            cells.push_back(cells[0]);
            cells.push_back(cells[5]);
        }
        auto a = Make(nodes, cells);
        auto b = Make(nodes, cells);
        a->SetCellAttribute();
        b->SetCellAttribute();
        b->LinkNeighboursByScan();
        for (size_t i = 0; i < cells.size(); ++i)
            for (int e = 0; e < 3; ++e)
                ASSERT_EQ(a->cell[i].neighbor[e], b->cell[i].neighbor[e]) << "round " << round << " cell " << i;
    }
}

// A node that hundreds of cells share (the fan over a line and one node off it) is looked up by
// bisection; its links, shared edges and repeated cells included, must still be the scan's.
TEST(Contour, FanHubLinksMatchScan)
{
    std::mt19937 rng(11);
    const int n = 300;
    std::vector<Node> nodes;
    for (int i = 0; i < n; ++i)
        nodes.push_back({i * 0.1, i * 0.2, 0});
    nodes.push_back({15, 25, 1});
    const int hub = n;
    std::vector<Cell> cells;
    for (int i = 0; i + 1 < n; ++i)
        cells.push_back({i, i + 1, hub, 1});
    // Edges of the hub shared by a third cell, run the same way twice, and cells given twice.
    std::uniform_int_distribution<int> pick(0, n - 2);
    for (int k = 0; k < 80; ++k) {
        const int i = pick(rng);
        cells.push_back(k % 2 ? Cell {i, i + 1, hub, 1} : Cell {i + 1, i, hub, 1});
    }
    std::shuffle(cells.begin(), cells.end(), rng);
    auto a = Make(nodes, cells);
    auto b = Make(nodes, cells);
    a->SetCellAttribute();
    b->SetCellAttribute();
    b->LinkNeighboursByScan();
    int linked = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        for (int e = 0; e < 3; ++e) {
            ASSERT_EQ(a->cell[i].neighbor[e], b->cell[i].neighbor[e]) << "cell " << i << " edge " << e;
            linked += a->cell[i].neighbor[e] != -1;
        }
    EXPECT_GT(linked, 2 * n);
}

// The work of linking a fan of 10,000 cells round one node, given in random order: reading the
// hub's edges one after another costs every question the cells before it, about n * n / 2
// comparisons; bisection keeps the whole link near n log n. Every inner edge is linked.
TEST(Contour, FanHubLinksInNLogN)
{
    std::mt19937 rng(12);
    const int n = 10000;
    std::vector<Node> nodes;
    for (int i = 0; i <= n; ++i)
        nodes.push_back({i * 0.1, i * 0.2, 0});
    nodes.push_back({-300, 900, 1});
    const int hub = n + 1;
    std::vector<Cell> cells;
    for (int i = 0; i < n; ++i)
        cells.push_back({i, i + 1, hub, 1});
    std::shuffle(cells.begin(), cells.end(), rng);
    auto fan = Make(nodes, cells);
    fan->SetCellAttribute();
    int linked = 0;
    for (const RContourCell& c : fan->cell)
        for (int e = 0; e < 3; ++e)
            linked += c.neighbor[e] != -1;
    EXPECT_EQ(linked, 2 * (n - 1));
    const double bound = 4.0 * n * std::log2(n);
    EXPECT_GT(fan->linkComparisons, 0);
    EXPECT_LE(fan->linkComparisons, bound) << "edges compared while linking " << n << " cells";
}

// Tables that are no mesh (three cells on one edge, pinch nodes, random corners, cells without
// area) must finish drawing with finite page coordinates.
TEST(Contour, MalformedTablesFinish)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 20; ++round) {
        const int n = 12;
        std::vector<Node> nodes;
        for (int i = 0; i < n; ++i)
            nodes.push_back({std::floor(u(rng) * 4), std::floor(u(rng) * 4), std::floor(u(rng) * 5)});
        std::uniform_int_distribution<int> pick(0, n - 1);
        std::vector<Cell> cells;
        for (int k = 0; k < 30; ++k)
            cells.push_back({pick(rng), pick(rng), pick(rng), (k % 5) ? 1 : 0});
        auto c = Make(nodes, cells);
        DrawArgs a;
        a.paint = 2;
        a.autoLevels = 1;
        a.legend = 1;
        a.xyUnit = 1;
        a.labels = 1;
        const Drawn d = Draw(*c, a);
        EXPECT_TRUE(d.AllFinite()) << round;
    }
    {
        // Two squares meeting only at node 2 (a pinch node).
        auto c = Make({{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {2, 1, 1}, {2, 2, 0}, {1, 2, 1}, {0, 1, 1}},
            {{0, 1, 2, 1}, {0, 2, 6, 1}, {2, 3, 4, 1}, {2, 4, 5, 1}});
        DrawArgs a;
        a.paint = 2;
        a.autoLevels = 1;
        const Drawn d = Draw(*c, a);
        EXPECT_TRUE(d.AllFinite());
        EXPECT_GT(d.Count(kRecFill), 2);
    }
}

TEST(Contour, ElementValuesAveragedByArea)
{
    RContour c(4, 2, 0);
    c.SetPointLocation(0, 0, 0);
    c.SetPointLocation(1, 2, 0);
    c.SetPointLocation(2, 2, 1);
    c.SetPointLocation(3, 0, 1);
    c.SetTriangleDataEx(0, 0, 1, 2, 1, 10);
    c.SetTriangleDataEx(1, 0, 2, 3, 1, 20);
    c.ElementValueToGridValue();
    EXPECT_DOUBLE_EQ(c.cell[0].area, 1.0);
    EXPECT_DOUBLE_EQ(c.value[0], 15.0);
    EXPECT_DOUBLE_EQ(c.value[1], 10.0);
    EXPECT_DOUBLE_EQ(c.value[3], 20.0);
    // Cells without area: a plain mean instead of 0 / 0.
    RContour f(3, 1, 0);
    f.SetPointLocation(0, 0, 0);
    f.SetPointLocation(1, 1, 1);
    f.SetPointLocation(2, 2, 2);
    f.SetTriangleDataEx(0, 0, 1, 2, 1, 7);
    f.ElementValueToGridValue();
    EXPECT_EQ(f.value[1], 7.0);
}

TEST(Contour, EmptyAndOnePointBoxesStayFinite)
{
    {
        RContour c(0, 0, 0);
        DrawArgs a;
        a.legend = 1;
        a.xyUnit = 1;
        a.autoLevels = 1;
        a.paint = 2;
        EXPECT_TRUE(Draw(c, a).AllFinite());
    }
    {
        auto c = Make({{3, 4, 1}, {3, 4, 2}, {3, 4, 3}}, {{0, 1, 2, 1}}, 1);
        c->SetPointLoactionVF(0, 3, 4);
        c->SetVectorData(0, 1, 1);
        DrawArgs a;
        a.legend = 1;
        a.xyUnit = 1;
        a.autoLevels = 1;
        a.paint = 2;
        a.vectors = true;
        a.labels = 1;
        EXPECT_TRUE(Draw(*c, a).AllFinite());
    }
    {
        // Vectors only: their positions give the box.
        RContour c(0, 0, 2);
        c.SetPointLoactionVF(0, 0, 0);
        c.SetPointLoactionVF(1, 10, 5);
        c.SetVectorData(0, 1, 0);
        c.SetVectorData(1, 0, 1);
        DrawArgs a;
        a.vectors = true;
        const Drawn d = Draw(c, a);
        EXPECT_TRUE(d.AllFinite());
        EXPECT_DOUBLE_EQ(c.xMax, 10);
        // Two arrows; the one on the frame's right edge loses the half of a barb beyond it, and
        // is drawn as three lines.
        EXPECT_EQ(d.Count(kRecPlot), 11);
    }
}

// An arrow whose tip lies past the frame keeps its shaft up to the frame and loses its head: the
// barbs, cut on their own, stood near the edge as stray lines joined to nothing.
TEST(Contour, ArrowCutBeforeItsTipHasNoHead)
{
    RContour c(0, 0, 2);
    c.SetPointLoactionVF(0, 0, 0);
    c.SetPointLoactionVF(1, 10, 5);
    c.SetVectorData(0, 1, 0);
    c.SetVectorData(1, 0, 0);
    DrawArgs a;
    a.vectors = true;
    // The frame is 210 wide and the data fills it: the arrow from the left edge is 231 long, its
    // head's base (at 0.8 of it) inside the frame and its tip past the right edge.
    a.vectorRatio = 22;
    const Drawn d = Draw(c, a);
    EXPECT_TRUE(d.AllFinite());
    // Its shaft (a move and a line), and the arrow of length 0 on the right edge whole.
    EXPECT_EQ(d.Count(kRecPlot), 2 + 5);
}
