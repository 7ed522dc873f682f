#include "TriangulationAudit.h"
#include "TriangulationCheck.h"
#include "TriangulationPoints.h"
#include "plots/ExactPredicates.h"
#include "plots/RDelaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

using namespace korva;
using korva::testing::CheckTriangulation;
using korva::testing::Points;
using korva::testing::Tolerance;
using korva::testing::Triangulate;

namespace {

// A cell's nodes rotated so that the smallest comes first (the orientation is kept).
std::array<int, 3> Canonical(const RCellTriangle& t)
{
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (t.node[i] < t.node[k])
            k = i;
    return {t.node[k], t.node[(k + 1) % 3], t.node[(k + 2) % 3]};
}

Points RandomPoints(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-3.0, 5.0);
    Points p;
    for (int i = 0; i < n; ++i)
        p.Add(u(rng), u(rng) * 0.5);
    return p;
}

Points Grid(int w, double angle, double step = 1.0)
{
    Points p;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
            p.Add((i * c - j * s) * step, (i * s + j * c) * step);
    return p;
}

} // namespace

TEST(Triangulation, SquareGivesTwoCellsWithoutFlip)
{
    Points p;
    p.Add(0, 0);
    p.Add(1, 0);
    p.Add(1, 1);
    p.Add(0, 1);
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    Triangulate(mesh, p);
    ASSERT_EQ(mesh.cell.size(), 2u);
    std::vector<std::array<int, 3>> cells = {Canonical(mesh.cell[0]), Canonical(mesh.cell[1])};
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells[0], (std::array<int, 3> {3, 4, 5}));
    EXPECT_EQ(cells[1], (std::array<int, 3> {3, 5, 6}));
    EXPECT_EQ(CheckTriangulation(mesh, true), "");
}

TEST(Triangulation, RegularGridCellCount)
{
    for (int w : {2, 3, 5, 12}) {
        RTriangleMesh mesh;
        const Points p = Grid(w, 0.0);
        mesh.tolerance = Tolerance(p);
        Triangulate(mesh, p);
        EXPECT_EQ(mesh.cell.size(), static_cast<size_t>(2 * (w - 1) * (w - 1))) << "W = " << w;
        EXPECT_EQ(CheckTriangulation(mesh, true), "");
    }
}

TEST(Triangulation, RepeatedPointIsRejected)
{
    Points p;
    p.Add(0, 0);
    p.Add(1, 0);
    p.Add(0, 1);
    p.Add(1, 0);
    p.Add(1, 1);
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    Triangulate(mesh, p);
    ASSERT_EQ(mesh.gridPoint.size(), 7u);
    const int input[] = {0, 1, 2, 4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(mesh.gridPoint[3 + k].x, p.x[input[k]]);
        EXPECT_EQ(mesh.gridPoint[3 + k].y, p.y[input[k]]);
        EXPECT_EQ(mesh.gridPoint[3 + k].inserted, 1);
        EXPECT_EQ(mesh.gridPoint[3 + k].kind, 2);
    }
    EXPECT_EQ(mesh.gridPoint[0].kind, 0);
    EXPECT_EQ(mesh.gridPoint[0].outline, -1);
    EXPECT_EQ(mesh.cell.size(), 2u);
}

TEST(Triangulation, DegenerateSetsGiveNoCells)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> points;
    } cases[] = {
        {"empty", {}},
        {"one point", {{{2, 3}}}},
        {"two points", {{{0, 0}}, {{1, 2}}}},
        {"slanted line", {{{0, 0}}, {{1, 1}}, {{2, 2}}, {{3, 3}}, {{0.5, 0.5}}}},
        {"horizontal line", {{{0, 1}}, {{1, 1}}, {{2, 1}}, {{0.5, 1}}}},
        {"vertical line (x : y ratio 0)", {{{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}}}},
        {"coincident", {{{4, 4}}, {{4, 4}}, {{4, 4}}}},
        {"non-finite only", {{{nan, 0}}, {{inf, 1}}, {{0, -inf}}}},
        {"beyond the location arithmetic", {{{0, 0}}, {{1e70, 0}}, {{0, 1e70}}, {{1e69, 1e69}}}},
        {"below the location arithmetic", {{{0, 0}}, {{1e-70, 0}}, {{0, 1e-70}}, {{1e-71, 1e-71}}}},
    };
    for (const Case& c : cases) {
        Points p;
        for (const auto& q : c.points)
            p.Add(q[0], q[1]);
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8;
        Triangulate(mesh, p);
        EXPECT_EQ(mesh.cell.size(), 0u) << c.name;
        for (const RGridPoint& g : mesh.gridPoint)
            EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << c.name;
    }
}

TEST(Triangulation, FlatBoxWithinToleranceOfTheSuperTriangle)
{
    // The super triangle's base lay within the tolerance of the lowest points, which fell on an
    // edge without a second cell and were refused. Every point is a node now; the points lie
    // within the tolerance of one line, so, like points exactly in line, they give no cell. A
    // strip a hundred times the tolerance high is covered.
    for (const double height : {1e-12, 1e-6}) {
        SCOPED_TRACE(height);
        Points p;
        for (int i = 0; i < 20; ++i)
            p.Add(i * 0.05, (i % 2) * height);
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8;
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
        EXPECT_EQ(mesh.gridPoint.size(), 23u);
        EXPECT_EQ(mesh.cell.size(), height < 1e-8 ? 0u : 18u);
        EXPECT_EQ(korva::testing::AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "");
    }
}

// Points within the tolerance of an earlier one, placed before and after it in input order
// among points that go in as the insertion order has them: the insertion refuses some of the
// earlier ones, and input order's choice is made again at once, not after the whole set. The
// audit checks the nodes taken against input order and that the cells are Delaunay.
TEST(Triangulation, InputOrderDecidesAmongNearPointsOfALargeSet)
{
    for (const double offFactor : {0.0, 0.25}) {
        SCOPED_TRACE(offFactor);
        Points base = RandomPoints(1050, 5);
        const double tol = Tolerance(base);
        std::mt19937 rng(9);
        std::uniform_int_distribution<int> pick(0, base.Size() - 1);
        Points p = base;
        for (int i = 0; i < 80; ++i) {
            const int k = pick(rng);
            const double x = base.x[static_cast<size_t>(k)] + offFactor * tol, y = base.y[static_cast<size_t>(k)];
            // Before or after the original in input order.
            const size_t at = static_cast<size_t>(i % 2 ? pick(rng) % (k + 1) : k + 1 + pick(rng) % (base.Size() - k));
            p.x.insert(p.x.begin() + static_cast<long>(std::min(at, p.x.size())), x);
            p.y.insert(p.y.begin() + static_cast<long>(std::min(at, p.y.size())), y);
        }
        RTriangleMesh mesh;
        mesh.tolerance = tol;
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
        EXPECT_EQ(korva::testing::AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "");
        EXPECT_EQ(CheckTriangulation(mesh, true), "");
        EXPECT_EQ(mesh.gridPoint.size(), 3u + 1050u);
        EXPECT_EQ(delaunay.remakes, 1);
        EXPECT_LT(delaunay.nodesBeforeRemake, p.Size() / 2);
    }
}

// Sets whose every test is a close call: a row of nodes up to 4e-9 off one line (within the
// tolerance, so no cell), and a line whose coordinates carry rounding, k * 0.1 and k * 0.2, with
// one node 1e-3 off it. The slow exact sums are kept for what the cheaper stages cannot tell:
// the row's cells were each tested the exact way edge after edge (2110 times) where an edge's
// filter already says no, and the line's orientations all went to the long expansion.
TEST(Triangulation, CloseCallsStayOffTheSlowExactSums)
{
    const int n = 2000;
    {
        Points p;
        std::mt19937_64 random(12345);
        std::uniform_real_distribution<double> off(-4e-9, 4e-9);
        for (int i = 0; i < n; ++i)
            p.Add(static_cast<double>(i) / (n - 1), 0.5 + off(random));
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8;
        const long long before = korva::exact_detail::ExactInCircleCount();
        Triangulate(mesh, p);
        EXPECT_EQ(mesh.cell.size(), 0u);
        EXPECT_LT(korva::exact_detail::ExactInCircleCount() - before, 100);
    }
    {
        Points p;
        for (int k = 0; k < n - 1; ++k)
            p.Add(k * 0.1, k * 0.2);
        p.Add((n / 2) * 0.1, (n / 2) * 0.2 + 1e-3);
        RTriangleMesh mesh;
        mesh.tolerance = Tolerance(p);
        const long long before = korva::exact_detail::OrientExpansionCount();
        Triangulate(mesh, p);
        EXPECT_EQ(CheckTriangulation(mesh, true), "");
        EXPECT_EQ(mesh.cell.size(), static_cast<size_t>(n - 2));
        EXPECT_LT(korva::exact_detail::OrientExpansionCount() - before, 100);
    }
}

TEST(Triangulation, NonFinitePointsAreSkipped)
{
    Points p;
    p.Add(0, 0);
    p.Add(std::nan(""), 0.5);
    p.Add(1, 0);
    p.Add(0, INFINITY);
    p.Add(0, 1);
    RTriangleMesh mesh;
    mesh.tolerance = 1e-8;
    Triangulate(mesh, p);
    EXPECT_EQ(mesh.gridPoint.size(), 6u);
    EXPECT_EQ(mesh.cell.size(), 1u);
    for (const RGridPoint& g : mesh.gridPoint)
        EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y));
}

TEST(Triangulation, PointNearAnEdgeSplitsBothCells)
{
    // (0.5, 0.5 + 1e-10) lies within the tolerance of the square's diagonal but of no node.
    Points p;
    p.Add(0, 0);
    p.Add(1, 0);
    p.Add(1, 1);
    p.Add(0, 1);
    p.Add(0.5, 0.5 + 1e-10);
    RTriangleMesh mesh;
    mesh.tolerance = 1e-8;
    Triangulate(mesh, p);
    EXPECT_EQ(mesh.cell.size(), 4u);
    EXPECT_EQ(mesh.gridPoint[7].y, 0.5 + 1e-10);
    EXPECT_EQ(CheckTriangulation(mesh, false), "");
    for (const RCellTriangle& t : mesh.cell)
        EXPECT_TRUE(t.node[0] == 7 || t.node[1] == 7 || t.node[2] == 7);
}

TEST(Triangulation, RandomPointsKeepInvariants)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const Points p = RandomPoints(3000, seed);
        RTriangleMesh mesh;
        mesh.tolerance = Tolerance(p);
        Triangulate(mesh, p);
        EXPECT_EQ(korva::testing::AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "") << "seed " << seed;
        EXPECT_EQ(mesh.gridPoint.size(), 3003u);
        for (const RCellTriangle& t : mesh.cell) {
            EXPECT_EQ(t.region, -1);
            EXPECT_EQ(t.state, 0);
            EXPECT_EQ(t.refineEdge, -1);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(t.constraint[i], -1);
        }
    }
}

// The indexed point location must give exactly the scan's answer, so whole meshes built both
// ways must be identical cell by cell, including cell numbers and links.
TEST(Triangulation, IndexedSearchMatchesScan)
{
    struct Case {
        const char* name;
        Points points;
    };
    std::vector<Case> cases;
    cases.push_back({"random", RandomPoints(1500, 7)});
    cases.push_back({"grid", Grid(30, 0.0)});
    cases.push_back({"rotated grid", Grid(30, 0.3)});
    cases.push_back({"rotated 45", Grid(25, std::atan(1.0), 0.1)});
    {
        // Co-circular points in angular order, then the centre: slivers along the whole hull.
        Points p;
        for (int i = 0; i < 800; ++i)
            p.Add(std::cos(2 * M_PI * i / 800), std::sin(2 * M_PI * i / 800));
        p.Add(0.001, 0.0005);
        cases.push_back({"circle", p});
    }
    {
        // Clusters with exact and near duplicates and points on grid edges.
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> cell(0, 20);
        std::uniform_int_distribution<int> half(0, 1);
        Points p;
        for (int i = 0; i < 1500; ++i) {
            const double x = cell(rng) * 0.5 + half(rng) * 0.25;
            const double y = cell(rng) * 0.5 + (half(rng) ? 1e-9 : 0.0);
            p.Add(x, y);
        }
        cases.push_back({"duplicates and edge points", p});
    }
    for (const Case& c : cases) {
        RTriangleMesh a, b;
        a.tolerance = b.tolerance = Tolerance(c.points);
        Triangulate(a, c.points, false);
        Triangulate(b, c.points, true);
        ASSERT_EQ(a.gridPoint.size(), b.gridPoint.size()) << c.name;
        ASSERT_EQ(a.cell.size(), b.cell.size()) << c.name;
        for (size_t i = 0; i < a.gridPoint.size(); ++i) {
            EXPECT_EQ(a.gridPoint[i].x, b.gridPoint[i].x);
            EXPECT_EQ(a.gridPoint[i].y, b.gridPoint[i].y);
        }
        size_t differing = 0;
        for (size_t i = 0; i < a.cell.size(); ++i) {
            const RCellTriangle &s = a.cell[i], &t = b.cell[i];
            for (int k = 0; k < 3; ++k)
                if (s.node[k] != t.node[k] || s.neighbor[k] != t.neighbor[k] || s.opposite[k] != t.opposite[k])
                    ++differing;
        }
        EXPECT_EQ(differing, 0u) << c.name;
        EXPECT_EQ(CheckTriangulation(a, false), "") << c.name;
    }
}

// Single located points: each query is appended as the last point of a fixed set, so the two
// builds differ only if that point is located differently. Queries hit nodes, points within the
// tolerance of nodes and of edges, edge midpoints and random places.
TEST(Triangulation, IndexedQueriesMatchScan)
{
    Points base = RandomPoints(300, 5);
    for (const Points& extra : {Grid(6, 0.0, 0.5), Grid(6, 0.7, 0.5)})
        for (int i = 0; i < extra.Size(); ++i)
            base.Add(extra.x[i], extra.y[i]);
    RTriangleMesh mesh;
    mesh.tolerance = 1e-6;
    Triangulate(mesh, base);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-3.0, 5.0);
    std::vector<std::array<double, 2>> queries;
    for (int i = 0; i < 10; ++i)
        queries.push_back({u(rng), u(rng) * 0.5});
    for (size_t c = 0; c < mesh.cell.size(); c += 41) {
        const RCellTriangle& t = mesh.cell[c];
        const RGridPoint& a = mesh.gridPoint[static_cast<size_t>(t.node[0])];
        const RGridPoint& b = mesh.gridPoint[static_cast<size_t>(t.node[1])];
        queries.push_back({a.x, a.y});
        queries.push_back({a.x + 3e-7, a.y});
        queries.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2});
        queries.push_back({(a.x + b.x) / 2 + 4e-7, (a.y + b.y) / 2 - 3e-7});
    }
    for (const auto& q : queries) {
        Points with = base;
        with.Add(q[0], q[1]);
        RTriangleMesh a, b;
        a.tolerance = b.tolerance = 1e-6;
        Triangulate(a, with, false);
        Triangulate(b, with, true);
        ASSERT_EQ(a.gridPoint.size(), b.gridPoint.size()) << q[0] << " " << q[1];
        ASSERT_EQ(a.cell.size(), b.cell.size()) << q[0] << " " << q[1];
        for (size_t i = 0; i < a.cell.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(a.cell[i].node[k] == b.cell[i].node[k] && a.cell[i].neighbor[k] == b.cell[i].neighbor[k])
                    << q[0] << " " << q[1] << " cell " << i;
    }
}

// A tolerance of a tenth of the spacing: many points land within reach of an edge or a node,
// where the indexed location must not answer from the walk's cell alone.
TEST(Triangulation, IndexedSearchMatchesScanWithCoarseTolerance)
{
    for (const double tolerance : {4e-3, 1.6e-2}) {
        Points p = RandomPoints(1200, 21);
        // Points just inside and just beyond the tolerance and twice it from earlier points.
        for (int i = 0; i < 300; ++i) {
            const double k = 0.6 + 0.3 * (i % 6);
            p.Add(p.x[static_cast<size_t>(i)] + k * tolerance, p.y[static_cast<size_t>(i)] - 0.5 * k * tolerance);
        }
        RTriangleMesh a, b;
        a.tolerance = b.tolerance = tolerance;
        Triangulate(a, p, false);
        Triangulate(b, p, true);
        ASSERT_EQ(a.gridPoint.size(), b.gridPoint.size()) << tolerance;
        ASSERT_EQ(a.cell.size(), b.cell.size()) << tolerance;
        size_t differing = 0;
        for (size_t i = 0; i < a.cell.size(); ++i)
            for (int k = 0; k < 3; ++k)
                if (a.cell[i].node[k] != b.cell[i].node[k] || a.cell[i].neighbor[k] != b.cell[i].neighbor[k]
                    || a.cell[i].opposite[k] != b.cell[i].opposite[k])
                    ++differing;
        EXPECT_EQ(differing, 0u) << tolerance;
    }
}

TEST(Triangulation, SwapStackHoldsMoreThanOldLimit)
{
    // Every cell of a finished mesh waiting at once, far beyond the old fixed 1001 entries;
    // the stack must take them and the pushes of any flips.
    const Points p = RandomPoints(2000, 9);
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    RDelaunay delaunay(&mesh);
    delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
    const int cells = static_cast<int>(mesh.cell.size());
    ASSERT_GT(cells, 3000);
    delaunay.swapStack.assign(static_cast<size_t>(cells), 0);
    for (int c = 0; c < cells; ++c)
        delaunay.swapStack[static_cast<size_t>(c)] = c;
    delaunay.swapCount = cells;
    delaunay.swapTriangle();
    EXPECT_EQ(delaunay.swapCount, 0);
    EXPECT_EQ(mesh.cell.size(), static_cast<size_t>(cells));
    EXPECT_EQ(CheckTriangulation(mesh, true), "");
}

TEST(Triangulation, RefinementListKeepsKeyOrder)
{
    RTriangleMesh mesh;
    RDelaunay d(&mesh);
    mesh.cell.resize(5);
    const double keys[] = {0.5, 0.1, 0.5, 0.3, 0.9};
    for (int i = 0; i < 5; ++i) {
        mesh.cell[static_cast<size_t>(i)].refineKey = keys[i];
        d.addTriangleSeq(i);
    }
    EXPECT_EQ(d.refineList.cells(), (std::vector<int> {1, 3, 0, 2, 4}));
    d.delTriangleSeq(2);
    EXPECT_EQ(d.refineList.cells(), (std::vector<int> {1, 3, 0, 4}));
    d.changeTriangleSeq(4, 2);
    EXPECT_EQ(d.refineList.cells(), (std::vector<int> {1, 3, 0, 2}));
}

// The list against a plain sorted vector (insert after equal keys; remove, rekey and rename the
// entry found by the cell's key, else the first entry of the cell) under random listing, removal,
// rekeying and renaming with many equal keys, cells listed twice and a key other than the listed one.
TEST(Triangulation, RefinementListMatchesASortedVector)
{
    std::mt19937 random(7);
    RRefineList list;
    std::vector<std::pair<double, int>> model; // (key, cell)
    auto find = [&](int cell, double key) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].second == cell && model[i].first == key)
                return static_cast<int>(i);
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].second == cell)
                return static_cast<int>(i);
        return -1;
    };
    for (int step = 0; step < 4000; ++step) {
        const int cell = static_cast<int>(random() % 40);
        const double key = static_cast<double>(random() % 6) * 0.25;
        switch (random() % 4) {
        case 0: {
            list.add(cell, key);
            auto at = std::upper_bound(
                model.begin(), model.end(), key, [](double k, const std::pair<double, int>& e) { return k < e.first; });
            model.insert(at, {key, cell});
            break;
        }
        case 1: {
            list.remove(cell, key);
            const int i = find(cell, key);
            if (i >= 0)
                model.erase(model.begin() + i);
            break;
        }
        case 2: {
            const double newKey = static_cast<double>(random() % 6) * 0.25;
            list.rekey(cell, key, newKey);
            const int i = find(cell, key);
            if (i >= 0)
                model.erase(model.begin() + i);
            auto at = std::upper_bound(model.begin(), model.end(), newKey,
                [](double k, const std::pair<double, int>& e) { return k < e.first; });
            model.insert(at, {newKey, cell});
            break;
        }
        default: {
            const int to = static_cast<int>(random() % 40);
            list.rename(cell, to, key);
            const int i = find(cell, key);
            if (i >= 0)
                model[static_cast<size_t>(i)].second = to;
        }
        }
        std::vector<int> expected;
        for (const auto& e : model)
            expected.push_back(e.second);
        ASSERT_EQ(list.cells(), expected) << "step " << step;
        ASSERT_EQ(list.size(), model.size());
        if (!model.empty()) {
            ASSERT_EQ(list.front(), model.front().second);
        }
    }
}

TEST(Triangulation, ToleranceTests)
{
    RTriangleMesh mesh;
    EXPECT_EQ(mesh.tolerance, 1e-10);
    mesh.tolerance = 0.1;
    EXPECT_TRUE(mesh.isSamePt(0, 0, 0.05, 0.05));
    EXPECT_FALSE(mesh.isSamePt(0, 0, 0.1, 0));
    EXPECT_TRUE(mesh.isOnSimpleLine(0.5, 0.09, 0, 0, 1, 0));
    EXPECT_FALSE(mesh.isOnSimpleLine(0.5, 0.1, 0, 0, 1, 0));
    EXPECT_FALSE(mesh.isOnSimpleLine(0.0, 0.0, 0, 0, 1, 0));
    EXPECT_FALSE(mesh.isOnSimpleLine(1.0, 0.0, 0, 0, 1, 0));
    EXPECT_FALSE(mesh.isOnSimpleLine(0.0, 0.0, 0, 0, 0, 0));
}

namespace korva {
namespace {

TEST(ExactPredicates, InCircleSignsWhereRoundingMisleads)
{
    using namespace korva::testing;
    const auto sign = [](const Expansion& e) { return (Estimate(e) > 0) - (Estimate(e) < 0); };
    // The unit circle through (1,0), (0,1), (-1,0): centre inside, far point outside, a point on it.
    EXPECT_EQ(sign(InCircle(1, 0, 0, 1, -1, 0, 0, 0)), 1);
    EXPECT_EQ(sign(InCircle(1, 0, 0, 1, -1, 0, 3, 3)), -1);
    EXPECT_EQ(sign(InCircle(1, 0, 0, 1, -1, 0, 0, -1)), 0);
    // The same four points moved far from the origin: plain double arithmetic loses the answer,
    // the expansions keep it.
    const double o = 1e9;
    EXPECT_EQ(sign(InCircle(o + 1, o, o, o + 1, o - 1, o, o, o - 1)), 0);
    EXPECT_EQ(sign(InCircle(o + 1, o, o, o + 1, o - 1, o, o, o - 1 + 1e-6)), 1);
    EXPECT_EQ(sign(Orient(o, o, o + 1, o + 1e-7, o + 2, o + 2e-7)), 0);
    EXPECT_EQ(sign(Orient(0, 0, 1, 0, 0, 1)), 1);
}

} // namespace
} // namespace korva

// A flat cell (three nodes on one line, as a flip may leave) between cells below and above: a
// walk through it finds the points around it without the full scan, and gives the scan's
// answers, also for points on its line.
TEST(Triangulation, WalkCrossesAFlatCell)
{
    RTriangleMesh mesh;
    RDelaunay d(&mesh);
    const double xy[][2] = {{0, 0}, {2, 0}, {1, 0}, {1, 1}, {1, -1}}; // A B C D E
    for (const auto& p : xy) {
        RGridPoint g;
        g.x = p[0];
        g.y = p[1];
        mesh.gridPoint.push_back(g);
    }
    enum { A, B, C, D, E };
    auto cell = [&](std::array<int, 3> n, std::array<int, 3> neighbor, std::array<int, 3> opposite) {
        RCellTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.node[k] = n[static_cast<size_t>(k)];
            t.neighbor[k] = neighbor[static_cast<size_t>(k)];
            t.opposite[k] = opposite[static_cast<size_t>(k)];
        }
        mesh.cell.push_back(t);
    };
    cell({A, E, C}, {1, 3, -1}, {B, B, -1}); // 0
    cell({C, E, B}, {-1, 3, 0}, {-1, A, A}); // 1
    cell({A, B, D}, {-1, -1, 3}, {-1, -1, C}); // 2
    cell({A, C, B}, {1, 2, 0}, {E, D, E}); // 3: flat
    d.xMin = d.yMin = -1;
    d.xMax = d.yMax = 2;
    const double queries[][2] = {{1, 0.5}, {0.5, 0.2}, {1.5, -0.3}, {1.5, 0}, {0.5, 0}, {1, 0}, {1.2, 0.7}};
    for (const auto& q : queries) {
        for (int start = 0; start < 4; ++start) {
            SCOPED_TRACE(::testing::Message() << q[0] << ' ' << q[1] << " from " << start);
            d.StartSearchAt(start);
            int c = 0, oc = 0, n = 0, on = 0, sc = 0, soc = 0, sn = 0, son = 0;
            const long long scans = d.fullScans;
            const int r = d.WhereIsThisPt(q[0], q[1], c, oc, n, on);
            EXPECT_EQ(d.fullScans, scans);
            const int s = d.WhereIsThisPtScan(q[0], q[1], sc, soc, sn, son);
            ASSERT_EQ(r, s);
            if (r == 1) {
                EXPECT_EQ(n, sn);
            } else {
                EXPECT_EQ(c, sc);
                EXPECT_EQ(oc, soc);
            }
            if (r == 2 || r == -2) {
                EXPECT_EQ(n, sn);
                EXPECT_EQ(on, son);
            }
        }
    }
}

// A row of nodes and one node off it: the hull edge from the row's end to that node crossed an
// edge from each row node to a super node, and those edges turned convex one at a time from the
// far end, so going round all of them for each flip looked at about n^2 / 2 edges (5,001 nodes
// took 8 s and 156 MB). Each flip now looks again only at the edges it changed.
TEST(Triangulation, HullEdgeAcrossARowCostsItsLength)
{
    constexpr int kRow = 2000;
    struct Case {
        const char* name;
        double stepX, stepY, offX, offY; // the row (k stepX, k stepY) and the node off it
    };
    const Case cases[] = {
        {"unit row, node above its start", 1.0 / (kRow - 1), 0.0, 0.0, 1.0},
        {"unit row, node above its middle", 1.0 / (kRow - 1), 0.0, 0.5, 1e-3},
        {"decimal row (k 0.1, k 0.2), node 1e-3 off its middle", 0.1, 0.2, 0.1 * kRow / 2 + 1e-3, 0.2 * kRow / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points p;
        for (int k = 0; k < kRow; ++k)
            p.Add(k * c.stepX, k * c.stepY);
        p.Add(c.offX, c.offY);
        RTriangleMesh mesh;
        mesh.tolerance = Tolerance(p);
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
        EXPECT_EQ(mesh.cell.size(), static_cast<size_t>(kRow - 1));
        EXPECT_LE(delaunay.hullEdgeLooks, 4LL * p.Size());
        EXPECT_EQ(korva::testing::AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "");
    }
}
