// The coarse mesh makes every node before it triangulates: checked by the properties a coarse
// mesh must have, whatever order the nodes went in, and by the node records, which must be the
// ones a node-by-node mesher makes.
#include "MeshTestSupport.h"
#include "mesher/MeshGrid.h"
#include "mesher/MeshSoundness.h"
#include "support/ScriptedUiServices.h"

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>

using namespace korva;
using korva::testing::kCircleWithHole;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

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

// The first fault of a finished coarse mesh, or empty: what the soundness check finds (a cell
// turned over or flat, cells that do not cover the domain), a domain whose area is not `area`,
// links that do not agree both ways, a segment piece that is not an edge constrained with its
// segment on both sides (or a constrained edge that is no piece), or a free edge whose far node
// lies inside the circle of the cell by more than the flips allow.
std::string CoarseMeshFault(const ROutlineMesher& d, double area)
{
    const RMeshEditor& m = d.editor;
    const TMeshSoundness soundness = CheckMeshSoundness(d);
    if (!soundness.sound())
        return soundness.faults.join("; ").toStdString();
    if (std::fabs(soundness.domainArea - area) > 1e-9 * std::max(1.0, std::fabs(area)))
        return "the domain's area is " + std::to_string(soundness.domainArea) + ", not " + std::to_string(area);
    const std::vector<RCellTriangle>& cells = m.mesh.cell;
    std::map<std::pair<int, int>, std::vector<int>> marks;
    for (size_t c = 0; c < cells.size(); ++c) {
        const RCellTriangle& t = cells[c];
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
            return "the edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second)
                + " is marked unequally";
        markedEdges += list[0] >= 0 ? 1 : 0;
    }
    if (markedEdges != pieces)
        return std::to_string(markedEdges) + " constrained edges for " + std::to_string(pieces) + " pieces";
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
        EXPECT_EQ(CoarseMeshFault(d, area), "");
        // Every node on the boundary: the cell count follows from the nodes and the holes.
        EXPECT_EQ(m.mesh.cell.size(), c.cells);
    }
}

// Appends what the editor's checks would refuse (lines that cross or touch inside): the mesher
// must still make sound nodes of it.
int AddPoint(RMeshEditor& m, double x, double y, int attribute = 0)
{
    RPoint p;
    p.x = x;
    p.y = y;
    p.attribute = attribute;
    p.group = m.groupCount++;
    m.points.push_back(p);
    return static_cast<int>(m.points.size()) - 1;
}

void AddLine(RMeshEditor& m, int a, int b, int kind, int divisions, int attribute = 0)
{
    RSegment s;
    s.start = a;
    s.end = b;
    s.kind = kind;
    s.divisions = divisions;
    s.attribute = attribute;
    s.handleX = (m.points[static_cast<size_t>(a)].x + m.points[static_cast<size_t>(b)].x) / 2;
    s.handleY = (m.points[static_cast<size_t>(a)].y + m.points[static_cast<size_t>(b)].y) / 2;
    m.segments.push_back(s);
    const int n = static_cast<int>(m.segments.size()) - 1;
    m.points[static_cast<size_t>(a)].segments.push_back(n);
    m.points[static_cast<size_t>(b)].segments.push_back(n);
}

// A line between two new points, made start first.
void AddLineAt(RMeshEditor& m, double x0, double y0, double x1, double y1, int divisions, int attribute = 0,
    int startAttribute = 0)
{
    const int a = AddPoint(m, x0, y0, startAttribute);
    const int b = AddPoint(m, x1, y1);
    AddLine(m, a, b, 0, divisions, attribute);
}

void AddUnitSquare(RMeshEditor& m)
{
    const int a = AddPoint(m, 0, 0);
    const int b = AddPoint(m, 1, 0);
    const int c = AddPoint(m, 1, 1);
    const int d = AddPoint(m, 0, 1);
    AddLine(m, a, b, 1, 1);
    AddLine(m, b, c, 1, 1);
    AddLine(m, c, d, 1, 1);
    AddLine(m, d, a, 1, 1);
}

// A position that already has a node takes that node, whichever segment made it and in whatever
// order the nodes then go into the triangulation; the node keeps the fields it was made with.
TEST(CoarseOrder, CoincidentPointsShareTheFirstNodeMadeThere)
{
    struct Expect {
        int node; // the shared node
        int segment, outline;
        double size;
    };
    struct Case {
        const char* name;
        std::function<void(RMeshEditor&)> draw;
        size_t nodes;
        Expect shared;
    };
    const std::vector<Case> cases {
        // Two lines crossing at their division points: the second line's division is the first's.
        {"shared division point",
            [](RMeshEditor& m) {
                AddLineAt(m, 0.2, 0.5, 0.8, 0.5, 2, 7);
                AddLineAt(m, 0.5, 0.2, 0.5, 0.8, 2, 8);
            },
            3 + 4 + 3 + 2, {8, -1, 7, 0.3}},
        // A line starting at another's division point, made after it: the point takes the division node.
        {"start point on an earlier division point",
            [](RMeshEditor& m) {
                AddLineAt(m, 0.2, 0.3, 0.8, 0.3, 2, 7);
                AddLineAt(m, 0.5, 0.3, 0.5, 0.1, 1, 8, 9);
            },
            3 + 4 + 3 + 1, {8, -1, 7, 0.3}},
        // The same made the other way round: the division point takes the end point's node.
        {"division point on an earlier start point",
            [](RMeshEditor& m) {
                AddLineAt(m, 0.5, 0.3, 0.5, 0.1, 1, 8, 9);
                AddLineAt(m, 0.2, 0.3, 0.8, 0.3, 2, 7);
            },
            3 + 4 + 2 + 2, {7, 4, 9, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUiServices ui;
        TestEditor m(0);
        AddUnitSquare(m);
        c.draw(m);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        EXPECT_EQ(d.meshProblems, 0);
        EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
        EXPECT_EQ(m.mesh.gridPoint.size(), c.nodes);
        const RGridPoint& g = Node(m, c.shared.node);
        EXPECT_EQ(g.segment, c.shared.segment);
        EXPECT_EQ(g.outline, c.shared.outline);
        EXPECT_NEAR(g.size, c.shared.size, 1e-12);
        EXPECT_EQ(g.inserted, 1);
        EXPECT_EQ(CoarseMeshFault(d, 1.0), "");
    }
}

// A division point inside another segment's piece makes that piece impossible as an edge (it
// would pass through the node), and one merely within the meshing distance of it is inserted as
// a node on it, where it is not. The drawing is refused with a message that says why, as one
// with points closer together than the meshing distance, and no node or cell is made.
TEST(CoarseOrder, DivisionPointOnAnotherPieceIsRefused)
{
    for (const double y : {0.7, 0.7 + 1e-11})
        for (const bool crossingFirst : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "crossing first " << crossingFirst << " at " << y);
            ScriptedUiServices ui;
            TestEditor m(0);
            AddUnitSquare(m);
            auto crossed = [&] { AddLineAt(m, 0.2, 0.7, 0.8, 0.7, 1); };
            auto crossing = [&] { AddLineAt(m, 0.5, y - 0.1, 0.5, y + 0.1, 2); };
            if (crossingFirst) {
                crossing();
                crossed();
            } else {
                crossed();
                crossing();
            }
            TestMesher d(m);
            ASSERT_EQ(d.CheckPath(), 0);
            d.roughMesh();
            EXPECT_EQ(d.meshProblems, 1);
            ASSERT_EQ(ui.Texts().size(), 1);
            EXPECT_TRUE(ui.Texts()[0].startsWith("A point of the drawing or of its divisions lies closer than 1e-10 to "
                                                 "a segment it does not end"))
                << ui.Texts()[0].toStdString();
            EXPECT_EQ(d.refusal, ui.Texts()[0]);
            EXPECT_TRUE(m.mesh.gridPoint.empty());
            EXPECT_TRUE(m.mesh.cell.empty());
        }
}

// The order is random only in appearance: the same drawing gives the same cells every time.
TEST(CoarseOrder, SameDrawingSameMesh)
{
    double area = 0.0;
    const QString script = WavyPolygon(500, area);
    auto mesh = [&](TestMesher& d) {
        d.roughMesh();
        std::vector<int> nodes;
        for (const RCellTriangle& t : d.mesh.cell)
            nodes.insert(nodes.end(), t.node, t.node + 3);
        return nodes;
    };
    TestEditor a(0), b(0);
    korva::testing::Build(a, script);
    korva::testing::Build(b, script);
    TestMesher da(a), db(b);
    ASSERT_EQ(da.CheckPath(), 0);
    ASSERT_EQ(db.CheckPath(), 0);
    const std::vector<int> first = mesh(da);
    EXPECT_EQ(mesh(db), first);
    EXPECT_EQ(mesh(da), first); // again on a triangulation that has meshed before
}

// A stop during the recovery leaves the nodes all in the mesh, every cell turning the right way
// and linked, and no progress after it.
TEST(CoarseOrder, StopDuringRecoveryLeavesAValidMesh)
{
    double area = 0.0;
    TestEditor m(0);
    korva::testing::Build(m, WavyPolygon(200, area));
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    std::vector<int> progress;
    d.progressSink = [&](int p) {
        progress.push_back(p);
        d.stopRequest = 1;
    };
    d.roughMesh();
    EXPECT_EQ(progress, std::vector<int> {0});
    EXPECT_EQ(m.mesh.gridPoint.size(), 203u);
    for (const RCellTriangle& t : m.mesh.cell) {
        EXPECT_GT(Area2(m, t), 0.0);
        for (int e = 0; e < 3; ++e)
            if (t.neighbor[e] >= 0) {
                EXPECT_GE(m.mesh.cell[static_cast<size_t>(t.neighbor[e])].corner(t.opposite[e]), 0);
            }
    }
    // The super triangle's cells are still there, and the pieces after the first segment are not marked.
    int marked = 0;
    for (const RCellTriangle& t : m.mesh.cell)
        for (const int mark : t.constraint)
            marked += mark >= 0 ? 1 : 0;
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(m.mesh.cell.size(), 2u * 200u + 1u);
}

// The editor's grid along a curve of many points (where it files finer than for a drawing that
// fills its box), also after the curve has grown beyond the extent it was filed for: the checks
// answer as the full scans do.
TEST(CoarseOrder, GridAlongACurveAnswersAsTheScans)
{
    std::mt19937 random(5);
    auto spiral = [](int i) {
        const double a = 0.05 * i, r = 0.2 + 0.004 * i;
        return std::pair {r * std::cos(a), r * std::sin(a)};
    };
    TestEditor m(0);
    QString script;
    for (int i = 0; i < 300; ++i)
        script += QStringLiteral("point %1 %2\n").arg(spiral(i).first, 0, 'g', 17).arg(spiral(i).second, 0, 'g', 17);
    for (int i = 0; i + 1 < 300; ++i)
        script += QStringLiteral("line %1 %2\n").arg(i).arg(i + 1);
    korva::testing::Build(m, script);
    RMeshGrid grid(m);
    // Grown outwards by more than half as much again, beyond the extent filed.
    for (int i = 300; i < 520; ++i) {
        RPoint p;
        std::tie(p.x, p.y) = spiral(i);
        p.group = m.points[0].group;
        m.points.push_back(p);
        grid.addPoint(i);
        RSegment s;
        s.start = i - 1;
        s.end = i;
        m.segments.push_back(s);
        m.points[static_cast<size_t>(i - 1)].segments.push_back(i - 1);
        m.points[static_cast<size_t>(i)].segments.push_back(i - 1);
        grid.addSegment(i - 1);
    }
    RMeshGrid fresh(m);
    const int n = static_cast<int>(m.points.size());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int q = 0; q < 600; ++q) {
        RSegment s;
        s.start = pick(0, n - 1);
        s.end = q % 3 == 0 ? std::min(n - 1, s.start + pick(2, 4)) : pick(0, n - 1);
        if (s.start == s.end)
            continue;
        if (q % 5 == 0) {
            s.radius = (q % 2 ? 1 : -1) * 0.5;
            s.divisions = 1 + q % 4;
        }
        // On a point, on a piece, or near the curve.
        const RPoint &a = m.points[static_cast<size_t>(s.start)], &b = m.points[static_cast<size_t>(s.end)];
        double x = a.x, y = a.y;
        if (q % 4 == 1) {
            x = (a.x + m.points[static_cast<size_t>(std::min(n - 1, s.start + 1))].x) / 2;
            y = (a.y + m.points[static_cast<size_t>(std::min(n - 1, s.start + 1))].y) / 2;
        } else if (q % 4 == 2) {
            x = (a.x + b.x) / 2;
            y = (a.y + b.y) / 2;
        }
        ScriptedUiServices ui;
        m.grid = nullptr;
        const auto plain = std::tuple {m.SegmentTotalCheck(&s, -1), m.existingPt(x, y, -1), m.isOnline(x, y)};
        for (RMeshGrid* g : {&grid, &fresh}) {
            m.grid = g;
            EXPECT_EQ((std::tuple {m.SegmentTotalCheck(&s, -1), m.existingPt(x, y, -1), m.isOnline(x, y)}), plain) << q;
        }
        m.grid = nullptr;
    }
}

} // namespace
