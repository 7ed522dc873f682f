// The point-set triangulation on the node sets simulation results are made of (rings, polar
// grids, lines, grids), each checked by an audit that shares no code with it.
#include "TriangulationAudit.h"
#include "TriangulationCheck.h"
#include "TriangulationPoints.h"
#include "plots/InsertionOrder.h"
#include "plots/RDelaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace korva;
using korva::testing::AuditTriangulation;
using korva::testing::Points;
using korva::testing::Tolerance;

namespace {

Points Circle(int n, double radius = 1.0, double turn = 0.0)
{
    Points p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n + turn;
        p.Add(radius * std::cos(a), radius * std::sin(a));
    }
    return p;
}

// Rings of nodes from radius `inner` to `outer`; each ring turned by `twist` of a node's angle
// more than the one inside it (0: the nodes line up along rays).
Points Polar(int rings, int perRing, double inner, double outer, bool centre, double twist = 0.0)
{
    Points p;
    if (centre)
        p.Add(0.0, 0.0);
    for (int r = 0; r < rings; ++r) {
        const double radius = rings > 1 ? inner + (outer - inner) * r / (rings - 1) : inner;
        const Points ring = Circle(perRing, radius, twist * r * 2.0 * M_PI / perRing);
        for (int i = 0; i < ring.Size(); ++i)
            p.Add(ring.x[static_cast<size_t>(i)], ring.y[static_cast<size_t>(i)]);
    }
    return p;
}

Points TwoLines(int perLine)
{
    Points p;
    for (int line = 0; line < 2; ++line)
        for (int i = 0; i < perLine; ++i)
            p.Add(static_cast<double>(i) / perLine, line);
    return p;
}

Points Grid(int w, double jitter, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-jitter, jitter);
    Points p;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
            p.Add(i + u(rng), j + u(rng));
    return p;
}

Points Random(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Points p;
    for (int i = 0; i < n; ++i)
        p.Add(u(rng), u(rng));
    return p;
}

// n nodes along a unit row from (x0, y0) in direction (dx, dy), each moved across it by up to
// `spread` (a uniform draw): probes along a line whose coordinates carry noise.
Points Row(int n, double x0, double y0, double dx, double dy, double spread, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-spread, spread);
    const double length = std::hypot(dx, dy);
    Points p;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1), e = u(rng);
        p.Add(x0 + t * dx - e * dy / length, y0 + t * dy + e * dx / length);
    }
    return p;
}

// v as written with 6 significant digits, as a solver's result file may hold it.
double Six(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return std::strtod(text, nullptr);
}

struct NodeSet {
    std::string name;
    std::function<Points()> make;
};

class NodeSets : public ::testing::TestWithParam<NodeSet> {};

TEST_P(NodeSets, CellsCoverTheHullOfEveryNodeAndAreDelaunay)
{
    const Points p = GetParam().make();
    RTriangleMesh mesh;
    mesh.tolerance = Tolerance(p);
    RDelaunay delaunay(&mesh);
    delaunay.CreateMeshByPoint(p.Size(), p.x.data(), p.y.data());
    EXPECT_EQ(delaunay.swapCount, 0);
    EXPECT_EQ(AuditTriangulation(mesh, p.x.data(), p.y.data(), p.Size()), "");
    EXPECT_EQ(korva::testing::CheckTriangulation(mesh, false), "");
    for (const RCellTriangle& t : mesh.cell) {
        ASSERT_EQ(t.constraint[0] + t.constraint[1] + t.constraint[2], -3);
        ASSERT_EQ(t.refineEdge, -1);
    }
}

std::vector<NodeSet> Sets()
{
    std::vector<NodeSet> sets;
    for (const int n : {100, 1500, 2000, 10000, 100000})
        sets.push_back({"circle_" + std::to_string(n), [n] { return Circle(n); }});
    sets.push_back({"polar_50x2000", [] { return Polar(50, 2000, 1.0, 2.0, false); }});
    sets.push_back({"polar_50x2000_with_centre", [] { return Polar(50, 2000, 0.02, 2.0, true); }});
    sets.push_back({"polar_11x2000_radii_1_to_2", [] { return Polar(11, 2000, 1.0, 2.0, false); }});
    sets.push_back({"rings_in_line_along_rays", [] { return Polar(20, 300, 0.5, 3.0, false); }});
    sets.push_back({"cocircular_spiral", [] { return Polar(40, 64, 1.0, 5.0, true, 0.37); }});
    sets.push_back({"two_lines_100000", [] { return TwoLines(100000); }});
    sets.push_back({"line_and_one_node", [] {
                        Points p;
                        for (int i = 0; i < 500; ++i)
                            p.Add(i * 0.01, i * 0.02);
                        p.Add(3.0, 1.0);
                        return p;
                    }});
    sets.push_back({"line_3000_and_one_node_off_its_middle", [] {
                        Points p;
                        for (int i = 0; i < 3000; ++i)
                            p.Add(i * 0.1, i * 0.2);
                        p.Add(150.0, 300.001);
                        return p;
                    }});
    sets.push_back({"grid_60_turned_30_degrees_in_6_digits", [] {
                        const Points g = Grid(60, 0.0);
                        const double c = std::cos(M_PI / 6.0), s = std::sin(M_PI / 6.0);
                        Points p;
                        for (int i = 0; i < g.Size(); ++i) {
                            const double x = g.x[static_cast<size_t>(i)], y = g.y[static_cast<size_t>(i)];
                            p.Add(Six(x * c - y * s), Six(x * s + y * c));
                        }
                        return p;
                    }});
    sets.push_back({"grid_60_a_quarter_apart_at_1e15", [] {
                        Points p;
                        for (int j = 0; j < 60; ++j)
                            for (int i = 0; i < 60; ++i)
                                p.Add(1e15 + i * 0.25, -1e15 + j * 0.25);
                        return p;
                    }});
    sets.push_back({"grid_200", [] { return Grid(200, 0.0); }});
    sets.push_back({"grid_200_jitter_1e-9", [] { return Grid(200, 1e-9); }});
    for (const unsigned seed : {1u, 2u, 3u})
        sets.push_back({"random_20000_seed_" + std::to_string(seed), [seed] { return Random(20000, seed); }});
    sets.push_back({"duplicates_and_near_duplicates", [] {
                        // Exact copies of grid nodes in random order, copies within the tolerance
                        // (which merge) and just beyond it (which do not), and the centre of a
                        // polar grid given once per ray.
                        std::mt19937 rng(5);
                        std::uniform_int_distribution<int> pick(0, 39);
                        Points p;
                        for (int i = 0; i < 6000; ++i) {
                            const double x = pick(rng), y = pick(rng);
                            switch (i % 4) {
                            case 0: p.Add(x, y); break;
                            case 1: p.Add(x + 1e-7, y); break; // tolerance 3.9e-7: merges
                            case 2: p.Add(x, y + 5e-7); break; // beyond it
                            default: p.Add(x + 0.5, y + 0.5);
                            }
                        }
                        const Points polar = Polar(10, 400, 41.0, 45.0, false);
                        for (int i = 0; i < polar.Size(); ++i) {
                            p.Add(polar.x[static_cast<size_t>(i)], polar.y[static_cast<size_t>(i)]);
                            p.Add(0.0, 0.0);
                        }
                        return p;
                    }});
    sets.push_back({"flat_box_1_by_1e-8", [] {
                        Points p;
                        for (const double y : {0.0, 1e-8})
                            for (const double x : {0.0, 0.5, 1.0})
                                p.Add(x, y);
                        return p;
                    }});
    sets.push_back({"flat_box_within_tolerance_of_the_old_super_triangle", [] {
                        Points p;
                        for (int i = 0; i < 20; ++i)
                            p.Add(i * 0.05, (i % 2) * 1e-12);
                        return p;
                    }});
    // Rows within the tolerance of one line (1e-8 of the unit range) and beyond it, in every
    // direction: whether they get cells must not depend on which way they run.
    struct Direction {
        const char* name;
        double x0, y0, dx, dy;
    };
    for (const Direction& d : {Direction{"x", 0.0, 0.5, 1.0, 0.0}, Direction{"y", 0.5, 0.0, 0.0, 1.0},
             Direction{"diagonal", 0.0, 0.0, 1.0, 1.0}, Direction{"antidiagonal", 0.0, 1.0, 1.0, -1.0}}) {
        // 3,000 nodes go in the spatial order.
        for (const int n : {1000, 3000}) {
            if (n > 1000 && d.dx != 0.0 && d.dy != 0.0)
                continue;
            sets.push_back({std::string("row_along_") + d.name + "_" + std::to_string(n) + "_within_4e-9",
                [d, n] { return Row(n, d.x0, d.y0, d.dx, d.dy, 4e-9); }});
        }
        sets.push_back({std::string("row_along_") + d.name + "_1000_within_3e-8",
            [d] { return Row(1000, d.x0, d.y0, d.dx, d.dy, 3e-8); }});
    }
    return sets;
}

INSTANTIATE_TEST_SUITE_P(Triangulation, NodeSets, ::testing::ValuesIn(Sets()),
    [](const ::testing::TestParamInfo<NodeSet>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

} // namespace

// The curve the insertion order follows: at any scale, cells one step apart along it are
// neighbours, and it passes every cell once.
TEST(InsertionOrder, HilbertCurveVisitsNeighbouringCellsInTurn)
{
    std::vector<std::pair<int, int>> at(256 * 256, {-1, -1});
    for (unsigned x = 0; x < 256; ++x)
        for (unsigned y = 0; y < 256; ++y) {
            const unsigned d = korva::HilbertIndex(x << 8, y << 8);
            ASSERT_EQ(at[d >> 16].first, -1) << "visited twice";
            at[d >> 16] = {static_cast<int>(x), static_cast<int>(y)};
        }
    for (size_t d = 1; d < at.size(); ++d)
        ASSERT_EQ(std::abs(at[d].first - at[d - 1].first) + std::abs(at[d].second - at[d - 1].second), 1) << d;
}

// Up to kInputOrderUpTo nodes go in as given; above, every node once, the same on every call.
TEST(InsertionOrder, SmallSetsAsGivenLargeSetsOnceEachAndRepeatable)
{
    for (const int n : {5, korva::kInputOrderUpTo, korva::kInputOrderUpTo + 1, 50000}) {
        std::vector<korva::NodeXY> p;
        for (int i = 0; i < n; ++i)
            p.push_back({static_cast<double>(i % 300), static_cast<double>(i / 300)});
        const std::vector<int> order = korva::InsertionOrder(p.data(), n, 0.0, 0.0, 299.0, 1.0 + n / 300);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
        EXPECT_EQ(order == sorted, n <= korva::kInputOrderUpTo) << n;
        EXPECT_EQ(korva::InsertionOrder(p.data(), n, 0.0, 0.0, 299.0, 1.0 + n / 300), order);
    }
}
