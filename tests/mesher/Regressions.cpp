// Drawings and edits that once made the editor or the mesher go wrong, one test per fault, each
// named after its input.
#include "MeshTestSupport.h"
#include "mesher/MeshPredicates.h"
#include "support/ScriptedUiServices.h"

using namespace korva;
using korva::testing::Build;
using korva::testing::kCircleWithHole;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

// An arc whose radius is below half its chord: the editor accepted it as if it could reach its ends.
TEST(Regression, ArcWhoseRadiusIsBelowHalfItsChord)
{
    TestEditor m(10);
    const QStringList log = Build(m,
        "point 0 0\npoint 4 0\npoint 4 4\n"
        "arc 0 1 1.9 div=4\n" // half the chord is 2
        "arc 0 1 -1.999999 div=4\n"
        "arc 0 1 2 div=4\n" // a half circle fits
        "line 1 2\n");
    EXPECT_EQ(
        log, (QStringList {"The Radius is too small for the Segment.", "The Radius is too small for the Segment."}));
    ASSERT_EQ(m.segments.size(), 2u);
    EXPECT_EQ(m.segments[0].radius, 2.0);

    // Moving an end point away stretches the chord past the diameter: refused the same way.
    ScriptedUiServices ui;
    EXPECT_FALSE(m.PointTotalCheck(-1, 0, 0, 0));
    EXPECT_EQ(ui.Texts(), (QStringList {"The Radius is too small for the Segment."}));
    EXPECT_EQ(m.points[0].x, 0.0);
    EXPECT_TRUE(m.PointTotalCheck(0.5, 0, 0, 0));
}

// Segments reaching y = 5.5e15: cross products rounded to the wrong sign and a crossing passed the checks.
TEST(Regression, SegmentsCrossingShallowlyFarFromTheOrigin)
{
    // Pieces reaching 5.5e15, where the plain products round to the wrong sign.
    struct Case {
        const char* what;
        double c[8];
        bool cross;
    };
    const Case cases[] = {
        {"shallow crossing", {0, 0, 5, 5.5e15, -3, -2999999999999999.0, 7, 6999999999999998.0}, true},
        {"apart, left of the long one", {0, 0, 5, 5.5e15, -2, -3999999999999998.0, 3, 5999999999999999.0}, false},
        {"apart, right of the long one", {0, 0, 3, 5.5e15, -3, -3000000000000001.0, 2, 2000000000000000.0}, false},
    };
    for (const Case& k : cases) {
        TestEditor m(0);
        Build(m,
            QStringLiteral("point %1 %2\npoint %3 %4\npoint %5 %6\npoint %7 %8\nline 0 1\n")
                .arg(k.c[0], 0, 'g', 17)
                .arg(k.c[1], 0, 'g', 17)
                .arg(k.c[2], 0, 'g', 17)
                .arg(k.c[3], 0, 'g', 17)
                .arg(k.c[4], 0, 'g', 17)
                .arg(k.c[5], 0, 'g', 17)
                .arg(k.c[6], 0, 'g', 17)
                .arg(k.c[7], 0, 'g', 17));
        RSegment s;
        s.start = 2;
        s.end = 3;
        EXPECT_EQ(m.isCrossingSegment(&s, &m.segments[0]), k.cross) << k.what;
        EXPECT_EQ(m.isCrossingSegment(&m.segments[0], &s), k.cross) << k.what;
        EXPECT_EQ(RMeshEditor::crossCheck(k.c[0], k.c[1], k.c[2], k.c[3], k.c[4], k.c[5], k.c[6], k.c[7]), k.cross)
            << k.what;
    }
}

// Drawings with a far point, meshed by variant 3: cells came out turned over with "problems 0".
TEST(Regression, DrawingsWithAFarPointMeshedByVariantThree)
{
    const char* drawings[] = {
        "point 4 5\npoint 3 6\npoint 4 3000000000000000.0\npoint 5 1\narc 0 1 -0.7071067811865476 div=6\n"
        "line 1 2 div=4\nline 2 3 div=2\narc 3 0 10.307764064044152 div=2\n",
        "point 0 1000000000000.0\npoint 6 1\npoint 1 1\npoint 4 5\npoint 1 5\npoint 0 5\nline 0 1 div=1\n"
        "line 1 2 div=1\narc 2 3 5.0 div=1\nline 3 4 div=2\nline 4 5 div=6\nline 5 0 div=4\n",
        "point 2 1\npoint 3 0\npoint 5 3\npoint 4 -5500000000000000.0\narc 0 1 0.7071067811865476 div=4\n"
        "line 1 2 div=5\nline 2 3 div=2\nline 3 0 div=5\n",
    };
    for (const char* drawing : drawings) {
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, drawing);
        TestMesher mesher(m);
        ASSERT_EQ(mesher.CheckPath(), 0) << drawing;
        mesher.roughMesh();
        const int afterRough = mesher.meshProblems;
        mesher.smallMesh_type3();
        int turned = 0;
        for (const RCellTriangle& c : m.mesh.cell) {
            const RGridPoint& a = m.mesh.gridPoint[static_cast<size_t>(c.node[0])];
            const RGridPoint& b = m.mesh.gridPoint[static_cast<size_t>(c.node[1])];
            const RGridPoint& q = m.mesh.gridPoint[static_cast<size_t>(c.node[2])];
            turned += meshpredicates::Orient(a.x, a.y, b.x, b.y, q.x, q.y) < 0 ? 1 : 0;
        }
        EXPECT_GE(mesher.meshProblems - afterRough, turned) << drawing;
        if (turned > 0) {
            EXPECT_TRUE(ui.Texts().contains(QStringLiteral("%1 cells are turned over.").arg(turned))) << drawing;
        }
    }
}

// Points level with the gap by which a path of arcs misses its start (a circle of four arcs with
// a hole): the indexed test counted them out of the path, the full test in, and the coarse mesh
// kept a cell inside the hole.
TEST(Regression, PointsLevelWithTheClosingGapOfACircleOfArcs)
{
    TestEditor m(0);
    Build(m, kCircleWithHole);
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
