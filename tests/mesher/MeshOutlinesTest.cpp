/*
 * Checks how the mesh editor traces outlines: drawings built by script, or written straight into
 * the point and segment tables, must give the expected closed paths, outline segment lists, signed
 * areas, handles and attributes. The cases cover a square in both windings, a square split by a
 * diagonal, a dangling segment, an island joined by a bridge, a loop of two arcs, turn angles, and
 * a comb that forces a long walk past branching points. Several cases also require
 * CheckEditorRules to report nothing.
 */
#include "MeshTestSupport.h"
#include "support/ScriptedUiServices.h"

#include <algorithm>

using namespace korva;
using korva::testing::Build;
using korva::testing::CheckEditorRules;
using korva::testing::kUnitSquare;
using korva::testing::TestEditor;

namespace {

using List = std::vector<int>;

TEST(MeshOutlines, SquareTracedAsOneOutline)
{
    struct Case {
        const char* what;
        QString script;
        double area;
    };
    // The area is signed by winding: the counter-clockwise square expects -1 and the clockwise one
    // +1, while paths, handle and attribute are the same for both.
    const Case cases[] = {
        {"counter-clockwise", QString(kUnitSquare).replace("line 3 0", "line 3 0 region=5"), -1.0},
        {"clockwise", "point 0 0\npoint 0 1\npoint 1 1\npoint 1 0\nline 0 1\nline 1 2\nline 2 3\nline 3 0 region=5\n",
            1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        EXPECT_TRUE(Build(m, c.script).isEmpty());
        // Both closed paths begin with segment 3, the closing line that carries region=5.
        EXPECT_EQ(m.closedPathPlus, (List {3, 0, 1, 2}));
        EXPECT_EQ(m.closedPathMinus, (List {3, 0, 1, 2}));
        EXPECT_EQ(m.closedAreaPlus, c.area);
        EXPECT_EQ(m.closedAreaMinus, c.area);
        ASSERT_EQ(m.outlines.size(), 1u);
        const ROutline& o = m.outlines[0];
        EXPECT_EQ(o.segments, (List {3, 0, 1, 2}));
        EXPECT_EQ(o.area, c.area);
        EXPECT_DOUBLE_EQ(o.handleX, 0.5);
        EXPECT_DOUBLE_EQ(o.handleY, 0.5);
        EXPECT_EQ(o.attribute, 5);
        EXPECT_TRUE(o.selected);
        EXPECT_EQ(CheckEditorRules(m), "");
    }
}

TEST(MeshOutlines, DiagonalSplitsTheSquare)
{
    TestEditor m(0);
    // The diagonal becomes segment 4 and carries region=9, yet both halves below keep attribute 5.
    Build(m, QString(kUnitSquare).replace("line 3 0", "line 3 0 region=5") + "line 0 2 kind=0 region=9\n");
    EXPECT_EQ(m.closedPathPlus, (List {4, 1, 0}));
    EXPECT_EQ(m.closedAreaPlus, 0.5);
    EXPECT_EQ(m.closedPathMinus, (List {4, 2, 3}));
    EXPECT_EQ(m.closedAreaMinus, -0.5);
    ASSERT_EQ(m.outlines.size(), 2u);
    // The square keeps its number and attribute as the right triangle.
    EXPECT_EQ(m.outlines[0].segments, (List {4, 1, 0}));
    EXPECT_EQ(m.outlines[0].area, 0.5);
    EXPECT_EQ(m.outlines[1].segments, (List {4, 2, 3}));
    EXPECT_EQ(m.outlines[1].area, -0.5);
    for (const ROutline& o : m.outlines) {
        EXPECT_EQ(o.attribute, 5);
        EXPECT_TRUE(o.selected);
    }
    // Chord-weighted handle of the right triangle.
    const double d = std::sqrt(2.0);
    // Worked number: the lengths sqrt(2), 1 and 1 weight the chord midpoints' x values 0.5, 1 and
    // 0.5 of segments 4, 1 and 0, giving (0.707 + 1 + 0.5) / 3.414, about 0.646.
    EXPECT_DOUBLE_EQ(m.outlines[0].handleX, (d * 0.5 + 1 * 1 + 1 * 0.5) / (d + 2));
    EXPECT_EQ(CheckEditorRules(m), "");
}

TEST(MeshOutlines, DanglingSegmentIsWalkedOutAndBack)
{
    TestEditor m(0);
    Build(m,
        "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\npoint 0.3 0.2\n"
        "line 0 1\nline 1 2\nline 2 3\nline 0 4 kind=0\nline 3 0\n");
    ASSERT_EQ(m.outlines.size(), 1u);
    // The dangling segment 3 is left out of the list, and the area stays that of the unit square.
    EXPECT_EQ(m.outlines[0].segments, (List {4, 0, 1, 2}));
    EXPECT_EQ(m.outlines[0].area, -1.0);
}

TEST(MeshOutlines, IslandJoinedByABridgeBeforeTheOuterLoopCloses)
{
    TestEditor m(0);
    Build(m,
        "point 1 1\npoint 2 1\npoint 1 2\nline 0 1\nline 1 2\nline 2 0\n" // island: outline 0
        "point 0 0\npoint 4 0\npoint 4 4\npoint 0 4\nline 3 4\nline 4 5\nline 5 6\n"
        "line 3 0 kind=0\n" // the bridge, segment 6
        "line 6 3\n");
    ASSERT_EQ(m.outlines.size(), 2u);
    const List& outer = m.outlines[1].segments;
    // The bridge is walked once in each direction, so it appears twice; every other segment
    // appears once, and the area is the 4 by 4 square less the island's 0.5.
    EXPECT_EQ(std::count(outer.begin(), outer.end(), 6), 2);
    for (const int s : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_EQ(std::count(outer.begin(), outer.end(), s), 1) << s;
    EXPECT_DOUBLE_EQ(std::fabs(m.outlines[1].area), 16 - 0.5);
    EXPECT_EQ(CheckEditorRules(m), "");
}

TEST(MeshOutlines, LoopOfTwoArcsIsAnOutline)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    EXPECT_TRUE(Build(m, "point -1 0\npoint 1 0\narc 0 1 1 div=4\narc 1 0 1 div=4\n").isEmpty());
    ASSERT_EQ(m.outlines.size(), 1u);
    EXPECT_NEAR(std::fabs(m.outlines[0].area), M_PI, 0.01);
    EXPECT_TRUE(m.isInbound(0, 0, 0));
}

TEST(MeshOutlines, TurnAnglesAndClosedPointTest)
{
    TestEditor m(0);
    Build(m, "point 0 0\npoint 1 0\npoint 0 1\npoint -1 0\n");
    EXPECT_DOUBLE_EQ(m.getAngleByIP(0, 1, 0, 2), M_PI / 2);
    EXPECT_DOUBLE_EQ(m.getAngleByIP(0, 2, 0, 1), -M_PI / 2);
    // Compared exactly with EXPECT_EQ to the truncated constant, not to M_PI, so the half turn
    // must return that literal.
    EXPECT_EQ(m.getAngleByIP(0, 1, 0, 3), 3.14159265358979);
    EXPECT_EQ(RMeshEditor::checkClosedPt(4, 4, 9), 4);
    EXPECT_EQ(RMeshEditor::checkClosedPt(4, 5, 4), -1);
}

// A comb: a long bottom edge with a tooth at every point makes the walk pass one branching
// point per tooth; the walk must not need stack for each of them.
TEST(MeshOutlines, WalkPastManyBranchingPoints)
{
    const int n = 100000;
    TestEditor m(0);
    auto point = [&](double x, double y) {
        RPoint p;
        p.x = x;
        p.y = y;
        m.points.push_back(p);
        return static_cast<int>(m.points.size()) - 1;
    };
    auto segment = [&](int a, int b) {
        RSegment s;
        s.start = a;
        s.end = b;
        const RPoint& pa = m.points[static_cast<size_t>(a)];
        const RPoint& pb = m.points[static_cast<size_t>(b)];
        // Radius 0 asks for the handle of a straight segment.
        RMeshEditor::segmentHandle(pa.x, pa.y, pb.x, pb.y, 0, s.handleX, s.handleY);
        m.segments.push_back(s);
        const int number = static_cast<int>(m.segments.size()) - 1;
        m.points[static_cast<size_t>(a)].segments.push_back(number);
        m.points[static_cast<size_t>(b)].segments.push_back(number);
        return number;
    };
    for (int i = 0; i <= n; ++i)
        point(i, 0);
    const int topRight = point(n, 1);
    const int topLeft = point(0, 1);
    for (int i = 0; i < n; ++i)
        segment(i, i + 1);
    // Each tooth is a short vertical segment to a new point at height 0.5, branching off bottom
    // point i.
    for (int i = 1; i < n; ++i)
        segment(i, point(i, 0.5));
    segment(n, topRight);
    segment(topRight, topLeft);
    const int closing = segment(topLeft, 0);
    // The tables are filled directly rather than through Build, so groupCount is set by hand
    // before the walk starts from the closing segment.
    m.groupCount = 1;
    m.createOutline(closing, 0);
    ASSERT_EQ(m.outlines.size(), 1u);
    // n bottom pieces plus the right, top and left sides give n + 3; the teeth are left out, and
    // the area is that of the n by 1 rectangle.
    EXPECT_EQ(m.outlines[0].segments.size(), static_cast<size_t>(n + 3));
    EXPECT_DOUBLE_EQ(m.outlines[0].area, -n);
    EXPECT_EQ(CheckEditorRules(m), "");
}

} // namespace
