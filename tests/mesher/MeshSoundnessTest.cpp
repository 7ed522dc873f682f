// The soundness check of a finished mesh: silent on sound meshes, and one line for each kind of
// damage done to one.
#include "mesher/MeshSoundness.h"
#include "MeshTestSupport.h"
#include "mesher/MeshNodeFinder.h"
#include "support/ScriptedUiServices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

// A square of side 3 with an arc for its top side and a square hole.
const char* kSquareWithHoleAndArc = "point 0 0\npoint 3 0\npoint 3 3\npoint 0 3\npoint 1 1\npoint 2 1\npoint 2 2\n"
                                    "point 1 2\nline 0 1 div=6\nline 1 2 div=6\narc 2 3 -2 div=8\nline 3 0 div=6\n"
                                    "line 4 5 div=3\nline 5 6 div=3\nline 6 7 div=3\nline 7 4 div=3\n";

int AddNode(RTriangleMesh& mesh, double x, double y)
{
    RGridPoint g;
    g.x = x;
    g.y = y;
    g.kind = 1;
    mesh.gridPoint.push_back(g);
    return static_cast<int>(mesh.gridPoint.size()) - 1;
}

// A counter-clockwise cell of three new nodes around (x, y).
void AddCellAt(RTriangleMesh& mesh, double x, double y)
{
    RCellTriangle t;
    t.node[0] = AddNode(mesh, x - 0.1, y - 0.1);
    t.node[1] = AddNode(mesh, x + 0.1, y - 0.1);
    t.node[2] = AddNode(mesh, x, y + 0.1);
    mesh.cell.push_back(t);
}

TEST(MeshSoundness, EachKindOfDamageIsNamed)
{
    struct Case {
        const char* name;
        std::function<void(ROutlineMesher&)> damage;
        QString fault; // the start of a line the check must give; empty: sound
        bool alone; // the only line
    };
    const std::vector<Case> cases {
        {"untouched", [](ROutlineMesher&) {}, {}, true},
        {"problems reported", [](ROutlineMesher& d) { d.meshProblems = 2; }, "unsound: the mesher reported 2 problems",
            true},
        {"a cell removed", [](ROutlineMesher& d) { d.mesh.cell.pop_back(); }, "unsound: covered area ", true},
        {"a cell turned over", [](ROutlineMesher& d) { std::swap(d.mesh.cell[4].node[1], d.mesh.cell[4].node[2]); },
            "unsound: cell 4 is turned over", false},
        {"a flat cell", [](ROutlineMesher& d) { d.mesh.cell[7].node[2] = d.mesh.cell[7].node[1]; },
            "unsound: cell 7 is flat", false},
        {"a cell in the hole", [](ROutlineMesher& d) { AddCellAt(d.mesh, 1.5, 1.5); },
            QStringLiteral("unsound: cell %1 lies in a hole"), false},
        {"a cell beyond the outline", [](ROutlineMesher& d) { AddCellAt(d.mesh, 10, 10); },
            QStringLiteral("unsound: cell %1 lies beyond the outline"), false},
        {"a node pulled across the bottom side",
            [](ROutlineMesher& d) {
                // The refinement node nearest the bottom side goes just below it.
                RGridPoint* lowest = nullptr;
                for (RGridPoint& g : d.mesh.gridPoint)
                    if (g.kind == 1 && (!lowest || g.y < lowest->y))
                        lowest = &g;
                lowest->y = -0.05;
            },
            "unsound: the edge ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, kSquareWithHoleAndArc);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        d.smallMesh_type3();
        ASSERT_EQ(d.meshProblems, 0);
        const size_t cells = m.mesh.cell.size();
        c.damage(d);
        const TMeshSoundness s = CheckMeshSoundness(d);
        if (c.fault.isEmpty()) {
            EXPECT_EQ(s.faults, QStringList {});
            EXPECT_NEAR(s.coveredArea, s.domainArea, 1e-12);
            continue;
        }
        const QString fault = c.fault.contains("%1") ? c.fault.arg(cells) : c.fault;
        bool named = false;
        for (const QString& line : s.faults)
            named = named || line.startsWith(fault);
        EXPECT_TRUE(named) << s.faults.join('\n').toStdString();
        if (c.alone) {
            EXPECT_EQ(s.faults.size(), 1) << s.faults.join('\n').toStdString();
        }
        if (c.fault.startsWith("unsound: the edge ")) {
            EXPECT_TRUE(s.faults.join('\n').contains("crosses segment 0")) << s.faults.join('\n').toStdString();
        }
    }
}

// Regions that share arcs (the cap between the upper arc and the chord, the lens between the
// chord and the lower arc, the rest of the triangle below the lower arc) are all domain: one path
// round the outside bounds them, and the cells cover the cap and the whole triangle.
TEST(MeshSoundness, DomainOfRegionsSharingArcs)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m,
        "point 0 0\npoint 2 0\npoint 1 -3\narc 0 1 1.5 div=4\narc 1 0 1.2 div=8\n"
        "line 0 2\nline 2 1\nline 0 1\n");
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    ASSERT_EQ(m.paths.size(), 1u);
    d.roughMesh();
    // Polygon areas through the arcs' division points, each arc closed by the chord.
    auto segmentArea = [&](int s) {
        const RSegment& seg = m.segments[static_cast<size_t>(s)];
        double area = 0.0, px = m.points[static_cast<size_t>(seg.start)].x,
               py = m.points[static_cast<size_t>(seg.start)].y;
        for (int k = 1; k <= seg.divisions; ++k) {
            double x = m.points[static_cast<size_t>(seg.end)].x, y = m.points[static_cast<size_t>(seg.end)].y;
            if (k < seg.divisions)
                ROutlineMesher::DivisionPoint(m, seg, k, x, y);
            area += (px * y - x * py) / 2;
            px = x;
            py = y;
        }
        return std::fabs(area); // the chord runs through the origin's line y = 0
    };
    const double cap = segmentArea(0), triangle = 3.0;
    const TMeshSoundness s = CheckMeshSoundness(d);
    EXPECT_EQ(s.faults, QStringList {});
    EXPECT_NEAR(s.domainArea, cap + triangle, 1e-12);
    EXPECT_NEAR(s.coveredArea, s.domainArea, 1e-12);
}

// The statistics count a cell as inverted by its exact turn: in doubles the area of a nearly flat
// cell can come out 0 or negative, and korva-mesh once failed a sound mesh for it.
TEST(MeshSoundness, StatisticsCountInvertedCellsExactly)
{
    RTriangleMesh mesh;
    for (int n = 0; n < 3; ++n)
        AddNode(mesh, -100.0 * n, -100.0);
    // Nearly on one line: the area in doubles is 0, the exact one positive.
    const int a = AddNode(mesh, 0.500000000000021, 0.5000000000000269);
    const int b = AddNode(mesh, 12.0, 12.0);
    const int c = AddNode(mesh, 24.0, 24.0);
    const RGridPoint &p = mesh.gridPoint[static_cast<size_t>(a)], &q = mesh.gridPoint[static_cast<size_t>(b)],
                     &r = mesh.gridPoint[static_cast<size_t>(c)];
    ASSERT_EQ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0.0);
    RCellTriangle t;
    t.node[0] = a;
    t.node[1] = b;
    t.node[2] = c;
    mesh.cell.push_back(t);
    EXPECT_TRUE(MeshStatistics(mesh).contains(QStringLiteral(" inverted 0 "))) << MeshStatistics(mesh).toStdString();
    std::swap(mesh.cell[0].node[1], mesh.cell[0].node[2]);
    EXPECT_TRUE(MeshStatistics(mesh).contains(QStringLiteral(" inverted 1 "))) << MeshStatistics(mesh).toStdString();
    // The three nodes that enclose the drawing are not the mesh's.
    EXPECT_TRUE(MeshStatistics(mesh).startsWith(QStringLiteral("mesh nodes 3 cells 1 ")));
}

// The node that stands for a position is the lowest-numbered one closer than the tolerance, not
// the nearest: the node the coarse mesh gave a division point, which the soundness check must
// find again. Exactly at the tolerance is not closer; a node off the plane is never found.
TEST(MeshSoundness, NodeFinderTakesTheLowestNumberedNode)
{
    for (const double at : {0.0, 1e6, -3e12, 1e100}) {
        SCOPED_TRACE(at);
        const double tol = std::max(1e-10, 8.0 * (std::nextafter(std::fabs(at), 1e300) - std::fabs(at)));
        RTriangleMesh mesh;
        const int low = AddNode(mesh, at, at);
        const int high = AddNode(mesh, at + 1.5 * tol, at);
        const int far = AddNode(mesh, at + 100.0 * tol, at);
        AddNode(mesh, std::nan(""), at);
        RNodeFinder finder(mesh, tol, std::fabs(at) + 100.0 * tol);
        for (int n = 0; n < static_cast<int>(mesh.gridPoint.size()); ++n)
            finder.Add(n);
        EXPECT_EQ(finder.Find(at + 0.9 * tol, at), low); // the high node is nearer
        EXPECT_EQ(finder.Find(at + 1.2 * tol, at), high);
        EXPECT_EQ(finder.Find(at + 100.0 * tol, at + 0.5 * tol), far);
        EXPECT_EQ(finder.Find(at + 50.0 * tol, at), -1);
        EXPECT_EQ(finder.Find(std::nan(""), at), -1);
    }
    // Exactly the tolerance apart.
    RTriangleMesh mesh;
    AddNode(mesh, 0.0, 0.0);
    RNodeFinder finder(mesh, 0.5, 1.0);
    finder.Add(0);
    EXPECT_EQ(finder.Find(0.5, 0.0), -1);
    EXPECT_EQ(finder.Find(0.0, 0.4999), 0);
}

} // namespace
