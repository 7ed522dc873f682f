#include "MeshTestSupport.h"
#include "support/ScriptedUiServices.h"

#include <algorithm>
#include <array>

using namespace korva;
using korva::testing::Build;
using korva::testing::CheckEditorRules;
using korva::testing::kUnitSquare;
using korva::testing::TestEditor;

namespace {

using List = std::vector<int>;
using Ring = std::array<int, 4>; // first, current, count, redo

Ring State(const RMeshEditor& m) { return {m.undoFirst, m.undoCurrent, m.undoCount, m.redoCount}; }

void AddPoint(RMeshEditor& m, double x)
{
    RPoint p;
    p.x = x;
    p.group = m.groupCount++;
    m.points.push_back(p);
}

TEST(MeshUndo, NewMesh)
{
    TestEditor m(3);
    EXPECT_TRUE(m.points.empty() && m.segments.empty() && m.outlines.empty() && m.paths.empty());
    EXPECT_TRUE(m.mesh.gridPoint.empty() && m.mesh.cell.empty());
    EXPECT_EQ(m.groupCount, 0);
    EXPECT_EQ(m.mesh.tolerance, 1e-10);
    EXPECT_EQ(State(m), (Ring {0, 0, 0, 0}));
    EXPECT_EQ(m.undoRing.size(), 3u);
    EXPECT_FALSE(m.canUndo());
    EXPECT_FALSE(m.canRedo());
    // With nothing to go back or forward to, and on a mesh without a ring, they do nothing.
    AddPoint(m, 1);
    m.UndoFU();
    m.RedoFU();
    EXPECT_EQ(State(m), (Ring {0, 0, 0, 0}));
    EXPECT_EQ(m.points.size(), 1u);
    TestEditor noRing(0);
    AddPoint(noRing, 1);
    noRing.PushFU();
    noRing.UndoFU();
    EXPECT_EQ(noRing.points.size(), 1u);
    EXPECT_TRUE(noRing.undoRing.empty());
}

TEST(MeshUndo, RingOfThree)
{
    TestEditor m(3);
    // The geometry of each state is told by its number of points.
    struct Step {
        char op; // p push (then a point is added), u undo, r redo
        Ring ring;
        size_t points;
    };
    const Step steps[] = {
        {'p', {0, 1, 1, 0}, 1}, {'p', {0, 2, 2, 0}, 2},
        {'u', {0, 1, 3, 1}, 1}, // the present (2 points) is stored in slot 2 first
        {'u', {0, 0, 3, 2}, 0}, {'r', {0, 1, 3, 1}, 1}, {'p', {0, 2, 2, 0}, 2}, // slot 1 stored anew, slot 2 dropped
        {'p', {0, 0, 3, 0}, 3}, {'p', {1, 1, 3, 0}, 4}, // the oldest snapshot goes
    };
    for (const Step& s : steps) {
        if (s.op == 'p') {
            m.PushFU();
            AddPoint(m, static_cast<double>(m.points.size()));
        } else if (s.op == 'u') {
            ASSERT_TRUE(m.canUndo());
            m.UndoFU();
        } else {
            ASSERT_TRUE(m.canRedo());
            m.RedoFU();
        }
        EXPECT_EQ(State(m), s.ring) << "after " << s.op << " to " << s.points << " points";
        EXPECT_EQ(m.points.size(), s.points);
    }
    // Two undos reach the oldest stored state; nothing is older.
    m.UndoFU();
    m.UndoFU();
    EXPECT_EQ(m.points.size(), 2u);
    EXPECT_FALSE(m.canUndo());
    // Redo comes back to the present.
    m.RedoFU();
    m.RedoFU();
    EXPECT_EQ(m.points.size(), 4u);
    EXPECT_FALSE(m.canRedo());
}

TEST(MeshUndo, UndoRestoresEverythingOfTheGeometryOnly)
{
    for (const int depth : {1, 2, 5}) {
        SCOPED_TRACE(depth);
        TestEditor m(depth);
        EXPECT_GE(m.undoDepth, 2); // one slot could not hold both the snapshot and the present
        Build(m, kUnitSquare);
        m.segments[0].name = "wall";
        m.segmentList = {1};
        m.mesh.gridPoint.resize(5);
        const auto before = m.outlines;
        m.PushFU();
        m.deleteSegment(0);
        m.points[1].x = 7;
        ASSERT_TRUE(m.canUndo());
        m.UndoFU();
        EXPECT_EQ(m.outlines.size(), 1u);
        EXPECT_EQ(m.outlines[0].segments, before[0].segments);
        EXPECT_EQ(m.segments.size(), 4u);
        EXPECT_EQ(m.segments[0].name, "wall");
        EXPECT_EQ(m.points[1].x, 1);
        EXPECT_EQ(m.groupCount, 4 - 3);
        EXPECT_EQ(m.mesh.gridPoint.size(), 5u); // nodes are not part of a snapshot
        EXPECT_EQ(CheckEditorRules(m), "");
        ASSERT_TRUE(m.canRedo());
        m.RedoFU();
        EXPECT_EQ(m.segments.size(), 3u);
        EXPECT_EQ(m.points[1].x, 7);
        EXPECT_TRUE(m.outlines.empty());
    }
}

TEST(MeshUndo, DeletingRenumbersTheLastItem)
{
    TestEditor m(0);
    Build(m, QString(kUnitSquare) + "line 0 2 kind=0\n"); // segment 4: the diagonal
    m.segmentList = {4, 1, 2};
    m.deleteSegment(2); // a side of the left triangle: its outline goes
    ASSERT_EQ(m.outlines.size(), 1u);
    EXPECT_EQ(m.outlines[0].segments, (List {2, 1, 0}));
    EXPECT_EQ(m.segmentList, (List {2, 1}));
    EXPECT_EQ(m.segments[2].start, 0);
    EXPECT_EQ(m.segments[2].end, 2);
    EXPECT_NE(std::find(m.points[0].segments.begin(), m.points[0].segments.end(), 2), m.points[0].segments.end());
    EXPECT_NE(std::find(m.points[2].segments.begin(), m.points[2].segments.end(), 2), m.points[2].segments.end());
    EXPECT_EQ(CheckEditorRules(m), "");

    // The last point and the last segment move nothing.
    m.deleteSegment(3);
    EXPECT_EQ(m.outlines[0].segments, (List {2, 1, 0}));
    AddPoint(m, 9);
    m.pointList = {1, 3};
    m.deletePoint(4);
    EXPECT_EQ(m.pointList, (List {1, 3}));
    // A point in the middle takes the last one's number everywhere.
    m.deleteSegment(1);
    m.deleteSegment(1); // the diagonal, moved into number 1
    ASSERT_EQ(m.segments.size(), 1u); // 0 -> 1 is left; 2 and 3 are free
    RSegment s;
    s.start = 3;
    s.end = 0;
    m.segments.push_back(s);
    m.points[3].segments.push_back(1);
    m.points[0].segments.push_back(1);
    m.NewConnection(3, 0, 0);
    m.deletePoint(2);
    EXPECT_EQ(m.pointList, (List {1, 2}));
    EXPECT_EQ(m.points[2].x, 0);
    EXPECT_EQ(m.points[2].y, 1);
    EXPECT_EQ(m.segments[1].start, 2);
    EXPECT_EQ(m.points[2].segments, List {1});
    EXPECT_EQ(CheckEditorRules(m), "");
}

TEST(MeshUndo, DeletingTheDiagonalMergesTheTriangles)
{
    TestEditor m(0);
    Build(m, QString(kUnitSquare).replace("line 3 0", "line 3 0 region=5") + "line 0 2 kind=0\n");
    m.outlines[0].attribute = 7;
    m.outlines[1].selected = false;
    m.deleteSegment(4);
    ASSERT_EQ(m.outlines.size(), 1u);
    // Traced from the right triangle's first segment that the other lacks, with its turn rule.
    EXPECT_EQ(m.outlines[0].segments, (List {1, 0, 3, 2}));
    EXPECT_EQ(m.outlines[0].area, 1.0);
    EXPECT_EQ(m.outlines[0].attribute, 5);
    EXPECT_TRUE(m.outlines[0].selected);
    EXPECT_DOUBLE_EQ(m.outlines[0].handleX, 0.5);
    EXPECT_EQ(CheckEditorRules(m), "");
}

TEST(MeshUndo, DeletingAndGroups)
{
    struct Case {
        const char* what;
        QString script;
        int segment;
        List groups; // of the points afterwards
        int groupCount;
    };
    const Case cases[] = {
        {"a side of a square outline", kUnitSquare, 1, {0, 0, 0, 0}, 1},
        {"a free segment in a chain", "point 0 0\npoint 1 0\npoint 2 0\nline 0 1\nline 1 2\n", 0, {0, 1, 1}, 2},
        {"the only segment", "point 0 0\npoint 1 0\nline 0 1\n", 0, {0, 1}, 2},
        // An island's bridge that the outline walks both ways: the island gets a group again.
        {"a bridge listed twice",
            "point 1 1\npoint 2 1\npoint 1 2\nline 0 1\nline 1 2\nline 2 0\n"
            "point 0 0\npoint 4 0\npoint 4 4\npoint 0 4\nline 3 4\nline 4 5\nline 5 6\nline 3 0 kind=0\nline 6 3\n",
            6, {1, 1, 1, 0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        Build(m, c.script);
        m.deleteSegment(c.segment);
        List groups;
        for (const RPoint& p : m.points)
            groups.push_back(p.group);
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(m.groupCount, c.groupCount);
        EXPECT_EQ(CheckEditorRules(m), "");
    }
}

TEST(MeshUndo, RenumberingReachesEveryEntry)
{
    TestEditor m(0);
    Build(m,
        "point 1 1\npoint 2 1\npoint 1 2\nline 0 1\nline 1 2\nline 2 0\n"
        "point 0 0\npoint 4 0\npoint 4 4\npoint 0 4\nline 3 4\nline 4 5\nline 5 6\nline 3 0 kind=0\nline 6 3\n");
    // The bridge (6) stands twice in the outer outline.
    m.renumberSegment(9, 6);
    const List& outer = m.outlines[1].segments;
    EXPECT_EQ(std::count(outer.begin(), outer.end(), 9), 2);
    EXPECT_EQ(std::count(outer.begin(), outer.end(), 6), 0);

    // Group renumbering floods through the segments without nesting a call per point.
    TestEditor chain(0);
    const int n = 200000;
    for (int i = 0; i < n; ++i)
        AddPoint(chain, i);
    for (int i = 0; i + 1 < n; ++i) {
        RSegment s;
        s.start = i;
        s.end = i + 1;
        chain.segments.push_back(s);
        chain.points[static_cast<size_t>(i)].segments.push_back(i);
        chain.points[static_cast<size_t>(i) + 1].segments.push_back(i);
    }
    chain.renumberGroup(n + 5, n / 2);
    EXPECT_EQ(
        std::count_if(chain.points.begin(), chain.points.end(), [&](const RPoint& p) { return p.group == n + 5; }), n);
}

} // namespace
