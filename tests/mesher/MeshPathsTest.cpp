#include "MeshTestSupport.h"

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

using List = std::vector<int>;

// Outer square 0..4, a hole 1..3 inside it and an island 1.5..2.5 inside the hole.
const char* kNested = "point 0 0\npoint 4 0\npoint 4 4\npoint 0 4\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
                      "point 1 1\npoint 3 1\npoint 3 3\npoint 1 3\nline 4 5\nline 5 6\nline 6 7\nline 7 4\n"
                      "point 1.5 1.5\npoint 2.5 1.5\npoint 2.5 2.5\npoint 1.5 2.5\n"
                      "line 8 9\nline 9 10\nline 10 11\nline 11 8\n";

TEST(MeshPaths, SquareIsOnePath)
{
    TestEditor m(0);
    Build(m, korva::testing::kUnitSquare);
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    ASSERT_EQ(m.paths.size(), 1u);
    EXPECT_EQ(m.paths[0].segments, (List {0, 1, 2, 3}));
    for (const RSegment& s : m.segments)
        EXPECT_EQ(s.visited, 1);
    EXPECT_TRUE(d.freePoints.empty());
}

TEST(MeshPaths, WindingCountsHolesAndIslands)
{
    TestEditor m(0);
    Build(m, kNested);
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(m.paths.size(), 3u);
    struct Case {
        double x, y;
        int count;
    };
    const Case cases[] = {{-1, 2, 0}, {0.5, 2, 1}, {1.2, 2, 2}, {2, 2, 3}, {3.5, 3.5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(d.enclosePath(c.x, c.y), c.count) << c.x << ", " << c.y;

    // Cells keep where their centroid is inside an odd number of paths.
    std::vector<double> x, y;
    for (const RPoint& p : m.points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    d.delaunay.CreateMeshByPoint(static_cast<int>(x.size()), x.data(), y.data());
    const size_t before = m.mesh.cell.size();
    d.removeOuterTriangle();
    EXPECT_LT(m.mesh.cell.size(), before);
    EXPECT_FALSE(m.mesh.cell.empty());
    for (const RCellTriangle& c : m.mesh.cell) {
        double gx = 0, gy = 0;
        for (const int n : c.node) {
            gx += m.mesh.gridPoint[static_cast<size_t>(n)].x / 3;
            gy += m.mesh.gridPoint[static_cast<size_t>(n)].y / 3;
        }
        EXPECT_EQ(d.enclosePath(gx, gy) % 2, 1) << gx << ", " << gy;
    }
}

TEST(MeshPaths, ArcPathsWindTheirWay)
{
    TestEditor m(0);
    // A circle of two arcs, one of them walked backwards by the chain.
    Build(m, "point -1 0\npoint 1 0\narc 0 1 1 div=6 ratio=0.2\narc 0 1 -1 div=6\n");
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(d.enclosePath(0, 0.9), 1);
    EXPECT_EQ(d.enclosePath(0, -0.9), 1);
    EXPECT_EQ(d.enclosePath(0, 1.1), 0);
}

TEST(MeshPaths, Problems)
{
    struct Case {
        const char* what;
        QString script;
        int problems;
        List selectedPoints, selectedSegments;
        size_t paths;
    };
    const Case cases[] = {
        {"nothing drawn", "", 1, {}, {}, 0},
        {"points only", "point 0 0\n", 2, {0}, {}, 0},
        {"an open chain", "point 0 0\npoint 1 0\npoint 1 1\nline 0 1\nline 1 2\n", 1, {0, 2}, {}, 0},
        // Two squares sharing a side: the chain runs round one and back into itself.
        {"a shared side",
            "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\npoint 2 0\npoint 2 1\n"
            "line 1 2\nline 2 5\nline 5 4\nline 4 1\nline 0 1\nline 2 3\nline 3 0\n",
            1, {}, {0}, 2},
        {"an inner line in a hole",
            QString(kNested).replace("line 11 8\n", "line 11 8\npoint 1.2 1.2\npoint 1.3 1.2\nline 12 13 kind=0\n"), 1,
            {}, {12}, 3},
        {"a point outside, a point inside", QString(korva::testing::kUnitSquare) + "point 2 2\npoint 0.5 0.5\n", 1, {4},
            {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        Build(m, c.script);
        for (RSegment& s : m.segments)
            s.selected = true; // cleared first
        TestMesher d(m);
        EXPECT_EQ(d.CheckPath(), c.problems);
        List points, segments;
        for (size_t i = 0; i < m.points.size(); ++i)
            if (m.points[i].selected)
                points.push_back(static_cast<int>(i));
        for (size_t i = 0; i < m.segments.size(); ++i)
            if (m.segments[i].selected)
                segments.push_back(static_cast<int>(i));
        EXPECT_EQ(points, c.selectedPoints);
        EXPECT_EQ(segments, c.selectedSegments);
        EXPECT_EQ(m.paths.size(), c.paths);
    }
    {
        // A line and an arc of one division along it: closed, but enclosing nothing.
        TestEditor m(0);
        Build(m, "point 0 0\npoint 2 0\nline 0 1\n");
        RSegment arc = m.segments[0];
        arc.start = 1;
        arc.end = 0;
        arc.radius = 5;
        m.segments.push_back(arc);
        m.points[0].segments.push_back(1);
        m.points[1].segments.push_back(1);
        TestMesher d(m);
        EXPECT_EQ(d.CheckPath(), 1);
        EXPECT_TRUE(m.paths.empty());
        EXPECT_TRUE(m.segments[0].selected && m.segments[1].selected);
    }
    TestEditor m(0);
    Build(m, QString(korva::testing::kUnitSquare) + "point 0.5 0.5\npoint 0.7 0.5\n");
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 0);
    EXPECT_EQ(d.freePoints, (List {4, 5}));
}

TEST(MeshPaths, NodeLookUp)
{
    const int nodes[] = {5, 7, 5};
    EXPECT_EQ(ROutlineMesher::getSubScr(nodes, 5), 0);
    EXPECT_EQ(ROutlineMesher::getSubScr(nodes, 9), -1);
}

} // namespace
