#include "MeshTestSupport.h"
#include "support/ScriptedUiServices.h"

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;

namespace {

RSegment Straight(int start, int end)
{
    RSegment s;
    s.start = start;
    s.end = end;
    return s;
}

TEST(MeshChecks, StraightCrossTest)
{
    struct Case {
        double c[8];
        bool cross;
    };
    const Case cases[] = {
        {{0, 0, 2, 0, 1, -1, 1, 1}, true},
        {{0, 0, 2, 0, 1, 0, 1, 1}, false}, // a T
        {{0, 0, 2, 0, 2, 0, 3, 1}, false}, // shared end point
        {{0, 0, 2, 0, 1, 0, 3, 0}, false}, // collinear overlap
        {{0, 0, 2, 2, 0, 2, 2, 0}, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(RMeshEditor::crossCheck(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], k.c[6], k.c[7]), k.cross)
            << k.c[4] << " " << k.c[5] << " " << k.c[6] << " " << k.c[7];
}

TEST(MeshChecks, SegmentCrossings)
{
    TestEditor m(0);
    // 0..3 a square's corners; 4 the mid of the bottom; 5 above it; 6 a second point at corner 1.
    Build(m, "point 0 0\npoint 2 0\npoint 2 2\npoint 0 2\npoint 1 0\npoint 1 1\npoint 3 0\n");
    m.points.push_back(m.points[1]);
    m.points.back().segments.clear();
    struct Case {
        const char* what;
        RSegment a, b;
        bool cross;
    };
    const Case cases[] = {
        {"diagonals (every span test 0)", Straight(0, 2), Straight(1, 3), true},
        {"T: one ends inside the other", Straight(0, 1), Straight(4, 5), true},
        {"shared end point by number", Straight(0, 1), Straight(1, 2), false},
        {"collinear overlap", Straight(0, 1), Straight(4, 6), true},
        {"same spot, other numbers", Straight(0, 7), Straight(1, 2), false},
        {"apart", Straight(0, 3), Straight(1, 2), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.isCrossingSegment(&c.a, &c.b), c.cross) << c.what;
        EXPECT_EQ(m.isCrossingSegment(&c.b, &c.a), c.cross) << c.what << " (swapped)";
    }
    // An arc crosses only along its chords; one with no division never crosses.
    m.points.push_back(RPoint {0.5, 0.6, {}, 0, 0, 0, false});
    m.points.push_back(RPoint {0.5, 2.0, {}, 0, 0, 0, false});
    RSegment arc = Straight(0, 1);
    arc.radius = 1.0; // a half circle over (1, 1)
    arc.divisions = 2;
    const RSegment post = Straight(8, 9); // crosses the arc, not its two chords
    EXPECT_FALSE(m.isCrossingSegment(&arc, &post));
    arc.divisions = 16;
    EXPECT_TRUE(m.isCrossingSegment(&arc, &post));
    arc.divisions = 0;
    EXPECT_FALSE(m.isCrossingSegment(&arc, &post));
}

TEST(MeshChecks, PointTests)
{
    TestEditor m(0);
    Build(m, "point 0 0\npoint 2 0\npoint 0 4\nline 0 1 kind=0\narc 1 0 -1 div=4 kind=1\n");
    // The first joining segment decides, in either direction.
    EXPECT_EQ(m.isConnect(0, 1), 0);
    EXPECT_EQ(m.isConnect(1, 0), 0);
    EXPECT_EQ(m.isConnect(0, 2), -1);
    int total = 0, kindOne = 0;
    m.countConnection(1, total, kindOne);
    EXPECT_EQ(total, 2);
    EXPECT_EQ(kindOne, 1);

    EXPECT_TRUE(m.existingPt(0, 4 + 0.5e-10, -1));
    EXPECT_FALSE(m.existingPt(0, 4 + 0.5e-10, 2));
    EXPECT_FALSE(m.existingPt(0, 4 + 0.25, -1));
    m.mesh.tolerance = 0.25;
    EXPECT_FALSE(m.existingPt(0, 4.25, -1)); // exactly at the tolerance
    m.mesh.tolerance = 1e-10;

    EXPECT_TRUE(m.isOnlineBySeg(0, 0, 0));
    EXPECT_TRUE(m.isOnlineBySeg(0, 1, 0.5e-10));
    EXPECT_FALSE(m.isOnlineBySeg(0, 2.001, 0)); // the extension beyond an end
    // The arc (radius -1 from 1 to 0 bulges to its right, upwards) is tested along the chords of
    // its four pieces: the true arc midway between two division points is off.
    EXPECT_TRUE(m.isOnlineBySeg(1, 1, 1));
    const double a = M_PI / 8;
    EXPECT_FALSE(m.isOnlineBySeg(1, 1 + std::cos(a), std::sin(a)));
    EXPECT_TRUE(m.isOnline(1, 1));
    EXPECT_FALSE(m.isOnline(1, 0.5));
}

TEST(MeshChecks, RefusalTexts)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, "point 0 0\npoint 4 0\npoint 2 -1\npoint 2 1\npoint 2 3\nline 2 3\n");

    // Through a point and across a segment: the point is named first.
    RSegment s = Straight(0, 1);
    m.points[4].y = 0;
    EXPECT_FALSE(m.SegmentTotalCheck(&s, -1));
    m.points[4].y = 3;
    EXPECT_FALSE(m.SegmentTotalCheck(&s, -1));
    // A point moving with the selection, and the segments at it, are passed over.
    for (const int p : {2, 3}) {
        m.points[static_cast<size_t>(p)].selected = true;
        m.points[static_cast<size_t>(p)].mark = -2;
    }
    EXPECT_TRUE(m.SegmentTotalCheck(&s, -1));
    EXPECT_EQ(ui.Texts(), (QStringList {"There is a POINT on the Segment.", "Crossing!"}));
}

TEST(MeshChecks, MovingAPoint)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, "point 0 0\npoint 2 0\npoint 1 1\npoint 5 5\npoint 0 -1\npoint 2 -1\nline 0 1\nline 1 2\nline 4 5\n");

    // Onto another point, onto a segment, or staying put on its own segments: refused.
    EXPECT_FALSE(m.PointTotalCheck(5, 5, 2, 0));
    EXPECT_FALSE(m.PointTotalCheck(1, 0, 3, 0));
    EXPECT_FALSE(m.PointTotalCheck(1, 1, 2, 0));
    EXPECT_EQ(ui.Texts(),
        (QStringList {
            "There is a POINT at the coordinates.", "The Point is on the Segment.", "The Point is on the Segment."}));
    ui.ClearShown();

    // A move that makes its segment cross another is undone, with the crossing message.
    EXPECT_FALSE(m.PointTotalCheck(1, -2, 2, 0));
    EXPECT_EQ(ui.Texts(), QStringList {"Crossing!"});
    EXPECT_EQ(m.points[2].x, 1);
    EXPECT_EQ(m.points[2].y, 1);

    // A selected point is free of its own segments in the position test; flip inverts the radius
    // of its selected segments.
    m.points[2].selected = true;
    m.segments[1].radius = 5;
    m.segments[1].selected = true;
    EXPECT_TRUE(m.PointTotalCheck(3, 1, 2, 1));
    EXPECT_EQ(m.points[2].x, 3);
    EXPECT_EQ(m.points[2].mark, -1);
    EXPECT_EQ(m.segments[1].radius, -5);
}

TEST(MeshChecks, JoiningGroupsKeepsNumbersDense)
{
    TestEditor m(0);
    Build(m, "point 0 0\npoint 1 0\npoint 2 0\npoint 3 0\n");
    m.points[2].group = 1;
    m.points[3].group = 2;
    m.groupCount = 3;
    m.points[1].group = 1;
    // Join group 0 with group 1 (appended by hand, as an owner does).
    RSegment s = Straight(0, 1);
    m.segments.push_back(s);
    m.points[0].segments.push_back(0);
    m.points[1].segments.push_back(0);
    m.NewConnection(0, 1, 0);
    EXPECT_EQ(m.groupCount, 2);
    EXPECT_EQ(m.points[0].group, 0);
    EXPECT_EQ(m.points[1].group, 0);
    EXPECT_EQ(m.points[2].group, 0);
    EXPECT_EQ(m.points[3].group, 1);
}

TEST(MeshChecks, Deselect)
{
    struct Case {
        int mask;
        bool point, segment, outline;
    };
    const Case cases[] = {{7, false, false, false}, {2, true, false, true}, {0, true, true, true},
        {8, true, true, true}, {5, false, true, false}};
    for (const Case& c : cases) {
        TestEditor m(0);
        Build(m, korva::testing::kUnitSquare);
        for (RPoint& p : m.points)
            p.selected = true;
        for (RSegment& s : m.segments)
            s.selected = true;
        m.deselect(c.mask);
        EXPECT_EQ(m.points[0].selected, c.point) << c.mask;
        EXPECT_EQ(m.segments[3].selected, c.segment) << c.mask;
        EXPECT_EQ(m.outlines[0].selected, c.outline) << c.mask;
    }
}

} // namespace
