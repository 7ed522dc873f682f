#include "MeshTestSupport.h"

#include <cmath>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;

namespace {

constexpr double kHalfTurn = 3.14159265358979;
const double kSqrt3 = std::sqrt(3.0);

TEST(SegmentGeometry, ArcCentreHandleAndLength)
{
    struct Case {
        double x1, y1, x2, y2, radius;
        double cx, cy, hx, hy, length;
    };
    const Case cases[] = {
        // Centre on the right of P1->P2 for a positive radius; the handle bulges the other way.
        {-1, 0, 1, 0, 2, 0, -kSqrt3, 0, 2 - kSqrt3, 4 * std::asin(0.5)},
        {-1, 0, 1, 0, -2, 0, kSqrt3, 0, kSqrt3 - 2, 4 * std::asin(0.5)},
        // A half circle: its length is taken as the chord.
        {-1, 0, 1, 0, 1, 0, 0, 0, 1, 2},
        // Straight, and an arc too short for its chord: both give the chord midpoint.
        {0, 0, 2, 4, 0, 1, 2, 1, 2, std::sqrt(20.0)},
        {-1, 0, 1, 0, 0.5, 0, 0, 0, 0, 2},
        // Coincident end points.
        {3, 4, 3, 4, 1.5, 3, 4, 3, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radius " << c.radius << " from (" << c.x1 << ", " << c.y1 << ")");
        double cx, cy, hx, hy, length;
        RMeshEditor::segmentCenter(c.x1, c.y1, c.x2, c.y2, c.radius, cx, cy);
        RMeshEditor::segmentHandle(c.x1, c.y1, c.x2, c.y2, c.radius, hx, hy);
        RMeshEditor::segmentLength(c.x1, c.y1, c.x2, c.y2, c.radius, length);
        EXPECT_NEAR(cx, c.cx, 1e-12);
        EXPECT_NEAR(cy, c.cy, 1e-12);
        EXPECT_NEAR(hx, c.hx, 1e-12);
        EXPECT_NEAR(hy, c.hy, 1e-12);
        EXPECT_NEAR(length, c.length, 1e-12);
    }
}

TEST(SegmentGeometry, ArcCosineAndSignedAngle)
{
    EXPECT_EQ(RMeshEditor::arccos(1.0000001), 0.0);
    EXPECT_EQ(RMeshEditor::arccos(-2), kHalfTurn);
    EXPECT_EQ(RMeshEditor::arccos(-1), kHalfTurn);
    EXPECT_DOUBLE_EQ(RMeshEditor::arccos(0.5), std::acos(0.5));
    // u = (1, 0), w = (0, 1), from different origins.
    EXPECT_DOUBLE_EQ(RMeshEditor::getAngle(0, 0, 1, 0, 5, 5, 5, 6), M_PI / 2);
    EXPECT_DOUBLE_EQ(RMeshEditor::getAngle(5, 5, 5, 6, 0, 0, 1, 0), -M_PI / 2);
    EXPECT_EQ(RMeshEditor::getAngle(0, 0, 1, 0, 0, 0, -3, 0), kHalfTurn);
}

TEST(SegmentGeometry, GradedDivisionParameter)
{
    EXPECT_DOUBLE_EQ(RMeshEditor::calcGridPoint(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(RMeshEditor::calcGridPoint(0.5, 0.5), 0.75);
    for (const double g : {-0.9, -0.3, 0.0, 0.4, 0.95}) {
        EXPECT_DOUBLE_EQ(RMeshEditor::calcGridPoint(0, g), 0.0) << g;
        EXPECT_DOUBLE_EQ(RMeshEditor::calcGridPoint(1, g), 1.0) << g;
        // Reversing a segment is negating its ratio.
        for (const double t : {0.1, 0.35, 0.8})
            EXPECT_NEAR(RMeshEditor::calcGridPoint(t, -g), 1 - RMeshEditor::calcGridPoint(1 - t, g), 1e-14);
    }
}

TEST(SegmentGeometry, SubIntervalLengthsAddUpToTheArc)
{
    TestEditor m(0);
    Build(m, "point -1 0\npoint 1 0\npoint -1 -5\npoint 2 -5\narc 0 1 1 div=200 ratio=0.3\n");
    // An arc whose radius is below half its chord: the editor's checks refuse it, so it is
    // entered directly.
    RSegment clampedArc;
    clampedArc.radius = 0.5;
    clampedArc.start = 2;
    clampedArc.end = 3;
    clampedArc.divisions = 100;
    m.segments.push_back(clampedArc);
    m.points[2].segments.push_back(1);
    m.points[3].segments.push_back(1);
    Build(m, "line 2 0 div=4 ratio=0.5\n");
    double half = 0.0, clamped = 0.0, straight = 0.0;
    for (int k = 1; k <= 200; ++k)
        half += m.calcDeltaLength(k, 0);
    for (int k = 1; k <= 100; ++k)
        clamped += m.calcDeltaLength(k, 1);
    for (int k = 1; k <= 4; ++k)
        straight += m.calcDeltaLength(k, 2);
    EXPECT_NEAR(half, M_PI, 1e-3);
    // Radius 0.5 on a chord of 3: a half circle of radius 0.5 about the midpoint.
    EXPECT_NEAR(clamped, M_PI / 2, 1e-3);
    EXPECT_DOUBLE_EQ(straight, 5.0);
    // The first of four graded sub-intervals of ratio 0.5: f(1/4) = 0.5.
    EXPECT_DOUBLE_EQ(m.calcDeltaLength(1, 2), 5 * 0.5);
}

TEST(SegmentGeometry, PointInOutline)
{
    struct Case {
        const char* what;
        QString script;
        double x, y;
        bool inside;
    };
    const QString clockwise = "point 0 0\npoint 0 1\npoint 1 1\npoint 1 0\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n";
    // Two half circles between the same points, with graded divisions.
    const QString circle = "point -1 0\npoint 1 0\narc 0 1 1 div=3 ratio=0.2\narc 1 0 1 div=2\n";
    // A crescent: the inner arc takes a bite out of the outer one.
    const QString bite = "point -1 0\npoint 1 0\narc 0 1 1 div=8\narc 1 0 -1.2 div=8\n";
    const Case cases[] = {
        {"counter-clockwise square, centre", korva::testing::kUnitSquare, 0.5, 0.5, true},
        {"counter-clockwise square, outside", korva::testing::kUnitSquare, 1.5, 0.5, false},
        {"clockwise square, centre", clockwise, 0.5, 0.5, true},
        {"clockwise square, outside", clockwise, 1.5, 0.5, false},
        {"circle of two arcs, centre", circle, 0.0, 0.0, true},
        {"circle of two arcs, outside", circle, 0.0, 1.2, false},
        {"crescent, in the bite", bite, 0.0, 0.2, false},
        {"crescent, in the body", bite, 0.0, 0.8, true},
        {"crescent, below the chord", bite, 0.0, -0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        Build(m, c.script);
        ASSERT_EQ(m.outlines.size(), 1u);
        EXPECT_EQ(m.isInbound(c.x, c.y, 0), c.inside);
    }
}

TEST(SegmentGeometry, FirstPositionOfAValue)
{
    const int a[] = {4, 7, 4};
    const int b[] = {4, 7, 9};
    EXPECT_EQ(ROutlineMesher::getSubScr(a, 4), 0);
    EXPECT_EQ(ROutlineMesher::getSubScr(a, 7), 1);
    EXPECT_EQ(ROutlineMesher::getSubScr(b, 9), 2);
    EXPECT_EQ(ROutlineMesher::getSubScr(b, 5), -1);
}

} // namespace
