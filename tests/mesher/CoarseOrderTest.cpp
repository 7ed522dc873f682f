// The coarse mesh makes every node before it triangulates: checked by the properties a coarse
// mesh must have, whatever order the nodes went in, and by the node records, which must be the
// ones a node-by-node mesher makes.
#include "MeshTestSupport.h"
#include "plots/ExactPredicates.h"
#include "support/ScriptedUiServices.h"

#include <cmath>
#include <map>
#include <string>

using namespace korva;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

const char* const kCircleWithHole = "point 3 0\npoint 0 3\npoint -3 0\npoint 0 -3\n"
                                    "arc 0 1 -3 div=40\narc 1 2 -3 div=40\narc 2 3 -3 div=40\narc 3 0 -3 div=40\n"
                                    "point 1 0\npoint -1 0\narc 4 5 -1 div=30\narc 5 4 -1 div=30\n";

const RGridPoint& Node(const RMeshEditor& m, int n) { return m.mesh.gridPoint[static_cast<size_t>(n)]; }

// The point of division k of a segment, worked out afresh.
std::pair<double, double> Division(const RMeshEditor& m, const RSegment& s, int k)
{
    const RPoint &p = m.points[static_cast<size_t>(s.start)], &q = m.points[static_cast<size_t>(s.end)];
    const int n = std::max(s.divisions, 1);
    const double t = RMeshEditor::calcGridPoint(static_cast<double>(k) / n, s.ratio);
    if (s.radius == 0.0)
        return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
    double cx, cy;
    RMeshEditor::segmentCenter(p.x, p.y, q.x, q.y, s.radius, cx, cy);
    const double r2 = s.radius * s.radius;
    const double theta = RMeshEditor::arccos(((q.x - cx) * (p.x - cx) + (q.y - cy) * (p.y - cy)) / r2);
    const double a = (s.radius > 0 ? -1.0 : 1.0) * t * theta;
    return {cx + (p.x - cx) * std::cos(a) - (p.y - cy) * std::sin(a),
        cy + (p.x - cx) * std::sin(a) + (p.y - cy) * std::cos(a)};
}

// Twice the signed area of a cell.
double Area2(const RMeshEditor& m, const RCellTriangle& t)
{
    const RGridPoint &a = Node(m, t.node[0]), &b = Node(m, t.node[1]), &c = Node(m, t.node[2]);
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The first fault of a finished coarse mesh, or empty: a cell turned over or flat, links that do
// not agree both ways, a segment piece that is not an edge constrained with its segment on both
// sides (or a constrained edge that is no piece), a free edge whose far node lies inside the
// circle of the cell by more than the flips allow, or cells that do not cover `area`.
std::string CoarseMeshFault(const RMeshEditor& m, double area)
{
    const std::vector<RCellTriangle>& cells = m.mesh.cell;
    std::map<std::pair<int, int>, std::vector<int>> marks;
    double covered = 0.0;
    for (size_t c = 0; c < cells.size(); ++c) {
        const RCellTriangle& t = cells[c];
        const RGridPoint &p0 = Node(m, t.node[0]), &p1 = Node(m, t.node[1]), &p2 = Node(m, t.node[2]);
        if (!(Orient2d(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y) > 0.0))
            return "cell " + std::to_string(c) + " is turned over or flat";
        covered += Area2(m, t) / 2;
        for (int e = 0; e < 3; ++e) {
            const int a = t.node[(e + 1) % 3], b = t.node[(e + 2) % 3];
            marks[{std::min(a, b), std::max(a, b)}].push_back(t.constraint[e]);
            const int nb = t.neighbor[e];
            if (nb < 0)
                continue;
            const RCellTriangle& u = cells[static_cast<size_t>(nb)];
            const int back = u.corner(t.opposite[e]);
            if (back < 0 || u.neighbor[back] != static_cast<int>(c) || u.opposite[back] != t.node[e])
                return "cells " + std::to_string(c) + " and " + std::to_string(nb) + " are not linked both ways";
            if (t.constraint[e] >= 0)
                continue;
            // The flips' test leaves the far node outside 0.99999 of the circle of the cell it
            // was made from; seen from the other cell, a node that close to the circle may
            // lie a little further in.
            const RGridPoint& A = Node(m, a);
            const double bx = Node(m, b).x - A.x, by = Node(m, b).y - A.y;
            const double qx = Node(m, t.node[e]).x - A.x, qy = Node(m, t.node[e]).y - A.y;
            const double D = bx * qy - by * qx;
            const double ux = ((bx * bx + by * by) * qy - by * (qx * qx + qy * qy)) * (0.5 / D);
            const double uy = ((qx * qx + qy * qy) * bx - (bx * bx + by * by) * qx) * (0.5 / D);
            const RGridPoint& far = Node(m, t.opposite[e]);
            const double fx = far.x - A.x - ux, fy = far.y - A.y - uy;
            if (fx * fx + fy * fy <= 0.9999 * (ux * ux + uy * uy))
                return "the edge " + std::to_string(a) + "-" + std::to_string(b) + " is not Delaunay";
        }
    }
    int pieces = 0;
    for (size_t s = 0; s < m.segments.size(); ++s) {
        const RSegment& seg = m.segments[s];
        // The segment's nodes, found by the positions of its division points.
        std::vector<int> chain;
        for (int k = 0; k <= std::max(seg.divisions, 1); ++k) {
            const auto [x, y] = Division(m, seg, k);
            int found = -1;
            for (size_t n = 3; n < m.mesh.gridPoint.size() && found < 0; ++n)
                if (std::hypot(Node(m, static_cast<int>(n)).x - x, Node(m, static_cast<int>(n)).y - y) < 1e-9)
                    found = static_cast<int>(n);
            if (found < 0)
                return "segment " + std::to_string(s) + " has no node at division " + std::to_string(k);
            chain.push_back(found);
        }
        for (size_t k = 1; k < chain.size(); ++k) {
            const auto it = marks.find({std::min(chain[k - 1], chain[k]), std::max(chain[k - 1], chain[k])});
            if (it == marks.end())
                return "piece " + std::to_string(k) + " of segment " + std::to_string(s) + " is no edge";
            for (const int mark : it->second)
                if (mark != static_cast<int>(s))
                    return "piece " + std::to_string(k) + " of segment " + std::to_string(s) + " is not marked with it";
            ++pieces;
        }
    }
    int markedEdges = 0;
    for (const auto& [edge, list] : marks) {
        if (list.size() == 2 && list[0] != list[1])
            return "the edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " is marked unequally";
        markedEdges += list[0] >= 0 ? 1 : 0;
    }
    if (markedEdges != pieces)
        return std::to_string(markedEdges) + " constrained edges for " + std::to_string(pieces) + " pieces";
    if (std::fabs(covered - area) > 1e-9 * std::max(1.0, std::fabs(area)))
        return "the cells cover " + std::to_string(covered) + ", not " + std::to_string(area);
    return {};
}

// A polygon of n points on a wavy circle joined by n lines, and its area.
QString WavyPolygon(int n, double& area)
{
    QString script;
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n, r = 1.0 + 0.05 * std::sin(17.0 * a);
        p.emplace_back(r * std::cos(a), r * std::sin(a));
        script += QStringLiteral("point %1 %2\n").arg(p.back().first, 0, 'g', 17).arg(p.back().second, 0, 'g', 17);
    }
    area = 0.0;
    for (int i = 0; i < n; ++i) {
        const auto [x0, y0] = p[static_cast<size_t>(i)];
        const auto [x1, y1] = p[static_cast<size_t>((i + 1) % n)];
        area += (x0 * y1 - x1 * y0) / 2;
        script += QStringLiteral("line %1 %2\n").arg(i).arg((i + 1) % n);
    }
    return script;
}

// Area of the polygon through the division points of the listed segments, walked as a chain.
double ChainArea(const RMeshEditor& m, const std::vector<int>& list)
{
    double area = 0.0;
    int v = m.segments[static_cast<size_t>(list[0])].start;
    for (const int s : list) {
        const RSegment& r = m.segments[static_cast<size_t>(s)];
        const int n = std::max(r.divisions, 1);
        for (int k = 0; k < n; ++k) {
            auto a = Division(m, r, v == r.start ? k : n - k), b = Division(m, r, v == r.start ? k + 1 : n - k - 1);
            area += (a.first * b.second - b.first * a.second) / 2;
        }
        v = r.start + r.end - v;
    }
    return area;
}

TEST(CoarseOrder, MeshesAreValidWhateverTheInsertionOrder)
{
    double wavy = 0.0;
    const QString polygon = WavyPolygon(3000, wavy);
    struct Case {
        const char* name;
        QString script;
        // Signs of the paths' areas in the covered area: +1 an outline, -1 a hole.
        std::vector<double> signs;
        size_t cells;
    };
    const std::vector<Case> cases {
        {"circle with a hole", kCircleWithHole, {1, -1}, 220},
        {"wavy polygon", polygon, {1}, 2998},
        {"square of 100 divisions a side",
            "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n"
            "line 0 1 div=100\nline 1 2 div=100\nline 2 3 div=100\nline 3 0 div=100\n",
            {1}, 398},
        {"square, hole and island",
            "point 0 0\npoint 9 0\npoint 9 9\npoint 0 9\n"
            "line 0 1 div=9\nline 1 2 div=9 ratio=0.4\nline 2 3 div=9\nline 3 0 div=9 ratio=-0.3\n"
            "point 2 2\npoint 7 2\npoint 7 7\npoint 2 7\n"
            "line 4 5 div=5\nline 5 6 div=5\nline 6 7 div=5\nline 7 4 div=5\n"
            "point 4 4\npoint 5 4\npoint 5 5\npoint 4 5\n"
            "line 8 9 div=2\nline 9 10 div=2\nline 10 11 div=2\nline 11 8 div=2\n",
            {1, -1, 1}, 56 + 6},
        {"comb",
            "point 0 0\npoint 10 0\npoint 10 1\npoint 9 1\npoint 9 6\npoint 7 6\npoint 7 1\npoint 6 1\n"
            "point 6 6\npoint 4 6\npoint 4 1\npoint 3 1\npoint 3 6\npoint 1 6\npoint 1 1\npoint 0 1\n"
            "line 0 1 div=30\nline 1 2 div=3\nline 2 3 div=3\nline 3 4 div=15\nline 4 5 div=6\n"
            "line 5 6 div=15\nline 6 7 div=3\nline 7 8 div=15\nline 8 9 div=6\nline 9 10 div=15\n"
            "line 10 11 div=3\nline 11 12 div=15\nline 12 13 div=6\nline 13 14 div=15\nline 14 15 div=3\n"
            "line 15 0 div=3\n",
            {1}, 30 + 3 + 3 + 15 + 6 + 15 + 3 + 15 + 6 + 15 + 3 + 15 + 6 + 15 + 3 + 3 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUiServices ui;
        TestEditor m(0);
        korva::testing::Build(m, c.script);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        EXPECT_EQ(d.meshProblems, 0);
        EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
        ASSERT_EQ(m.paths.size(), c.signs.size());
        double area = 0.0;
        for (size_t p = 0; p < m.paths.size(); ++p)
            area += c.signs[p] * std::fabs(ChainArea(m, m.paths[p].segments));
        EXPECT_EQ(CoarseMeshFault(m, area), "");
        // Every node on the boundary: the cell count follows from the nodes and the holes.
        EXPECT_EQ(m.mesh.cell.size(), c.cells);
    }
}

// A path of arcs ends a rounding away from where it began. Points level with that gap, beside
// it, were counted out of the path by the indexed test while the full test counts them in, and
// the coarse mesh kept a cell inside the hole.
TEST(CoarseOrder, PathIndexCountsTheClosingGap)
{
    TestEditor m(0);
    korva::testing::Build(m, kCircleWithHole);
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    const RPathIndex index(m);
    int differ = 0;
    for (const double x : {0.9, 0.99, 0.9963, 0.999, 2.9, 2.99})
        for (int k = -40; k <= 40; ++k)
            differ += index.enclosePath(x, k * 1e-16) != d.enclosePath(x, k * 1e-16) ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

} // namespace
