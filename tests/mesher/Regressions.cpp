// Drawings and edits that once made the editor or the mesher go wrong, one test per fault, each
// named after its input.
#include "MeshTestSupport.h"
#include "mesher/MeshPredicates.h"
#include "mesher/MeshSoundness.h"
#include "support/ScriptedUiServices.h"

using namespace korva;
using korva::testing::Build;
using korva::testing::kCircleWithHole;
using korva::testing::MoveDrawing;
using korva::testing::Refine;
using korva::testing::SmallestAngle;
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

// Drawings a few editor tolerances across: a square of side 3e-9 came out of the coarse mesh
// with cells beyond it, as the mesher took nodes for lying on the enclosing triangle's side and
// on the edges it recovered. The same two drawings at every scale, built at unit size and then
// scaled (below 1e-10 the editor would take their points for one), mesh soundly and alike, or,
// smaller than the tolerance, are refused by the path check.
TEST(Regression, DrawingsScaledFrom1e12To1e6)
{
    const char* drawings[] = {
        // A square with an arc for its top side and a square hole.
        "point 0 0\npoint 3 0\npoint 3 3\npoint 0 3\npoint 1 1\npoint 2 1\npoint 2 2\npoint 1 2\n"
        "line 0 1 div=6\nline 1 2 div=6\narc 2 3 -2 div=8\nline 3 0 div=6\n"
        "line 4 5 div=3\nline 5 6 div=3\nline 6 7 div=3\nline 7 4 div=3\n",
        // The square of the report, four divisions a side.
        "point 0 0\npoint 3 0\npoint 3 3\npoint 0 3\nline 0 1 div=4\nline 1 2 div=4\nline 2 3 div=4\n"
        "line 3 0 div=4\n",
    };
    for (const char* drawing : drawings) {
        size_t coarseNodes = 0, coarseCells = 0;
        double unitArea = 0.0;
        for (const double scale : {1.0, 1e-12, 1e-9, 1e-6, 1e-3, 1e3, 1e6}) {
            for (const int variant : {0, 1, 2, 3}) {
                SCOPED_TRACE(::testing::Message() << drawing << "scale " << scale << " variant " << variant);
                ScriptedUiServices ui;
                TestEditor m(0);
                Build(m, drawing);
                MoveDrawing(m, scale, 0.0, 0.0);
                TestMesher mesher(m);
                // Paths smaller than the editor's tolerance enclose nothing to the path check: no
                // mesh is made, which the tool reports.
                if (mesher.CheckPath() != 0) {
                    EXPECT_LT(scale, 1e-10);
                    continue;
                }
                mesher.roughMesh();
                if (variant == 0) {
                    if (scale == 1.0) {
                        coarseNodes = m.mesh.gridPoint.size();
                        coarseCells = m.mesh.cell.size();
                    }
                    EXPECT_EQ(m.mesh.gridPoint.size(), coarseNodes);
                    EXPECT_EQ(m.mesh.cell.size(), coarseCells);
                } else {
                    Refine(mesher, variant);
                }
                EXPECT_EQ(mesher.meshProblems, 0);
                EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
                const TMeshSoundness soundness = CheckMeshSoundness(mesher);
                EXPECT_EQ(soundness.faults, QStringList {});
                if (scale == 1.0)
                    unitArea = soundness.domainArea;
                EXPECT_NEAR(soundness.domainArea / (scale * scale), unitArea, 1e-9 * unitArea);
                // The owner's tolerance is given back.
                EXPECT_EQ(m.mesh.tolerance, 1e-10);
            }
        }
    }
}

// Drawings a thousand and a million units from the origin, a ten-thousandth across: a square of
// eight divisions a side came out of the edge splits with a smallest angle of 16 degrees (34 at
// the origin), one of ten divisions out of variant 2 with 21 (31 at the origin), as the
// coincidence distance, a ten-billionth of the extent, had fallen below the spacing of the
// doubles there. Moved away, a drawing meshes as it does at the origin, soundly.
TEST(Regression, SmallDrawingsAwayFromTheOrigin)
{
    const char* drawings[] = {
        "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=8\nline 1 2 div=8\nline 2 3 div=8\nline 3 0 div=8\n",
        "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=10\nline 1 2 div=10\nline 2 3 div=10\n"
        "line 3 0 div=10\n",
        // A square with an arc for its top side and a square hole.
        "point 0 0\npoint 3 0\npoint 3 3\npoint 0 3\npoint 1 1\npoint 2 1\npoint 2 2\npoint 1 2\n"
        "line 0 1 div=6\nline 1 2 div=6\narc 2 3 -2 div=8\nline 3 0 div=6\n"
        "line 4 5 div=3\nline 5 6 div=3\nline 6 7 div=3\nline 7 4 div=3\n",
    };
    const double offsets[][2] = {{0.0, 0.0}, {1000.0, 1000.0}, {1e6, 1e6}, {-1e6, 3000.0}};
    for (const char* drawing : drawings)
        for (const int variant : {1, 2, 3}) {
            double atOrigin = 0.0;
            for (const auto& offset : offsets) {
                SCOPED_TRACE(::testing::Message()
                    << drawing << "variant " << variant << " at " << offset[0] << ", " << offset[1]);
                ScriptedUiServices ui;
                TestEditor m(0);
                Build(m, drawing);
                MoveDrawing(m, 1e-4, offset[0], offset[1]);
                TestMesher mesher(m);
                ASSERT_EQ(mesher.CheckPath(), 0);
                mesher.roughMesh();
                Refine(mesher, variant);
                EXPECT_EQ(CheckMeshSoundness(mesher).faults, QStringList {});
                const double angle = SmallestAngle(m.mesh);
                if (offset[0] == 0.0)
                    atOrigin = angle;
                // Rounding still decides ties between equal edges differently in different places.
                EXPECT_NEAR(angle, atOrigin, 3.0);
            }
        }
}

// A needle a unit long and a billionth wide whose side runs on, in line within a rounding, into
// the next segment: the edge splits left a sliver along that side, a cell inside the boundary
// through the nodes whose centroid lies closer to the side than its coordinates can round to.
// The check took the centroid in doubles, found it outside and called the sound mesh "cell 16
// lies beyond the outline". A cell truly outside is still named.
TEST(Regression, SliverAlongASideInLineWithTheNext)
{
    const char* needle = "point 1 -1\npoint 3e-09 1e-09\npoint 2e-09 2e-09\npoint 1e-09 2e-09\n"
                         "line 0 1 div=6\nline 1 2 div=6\narc 2 3 -2e-09 div=8\nline 3 0 div=6\n";
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "with a cell beyond" : "as meshed");
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, needle);
        TestMesher mesher(m);
        ASSERT_EQ(mesher.CheckPath(), 0);
        mesher.roughMesh();
        Refine(mesher, 3);
        ASSERT_EQ(mesher.meshProblems, 0);
        if (!damaged) {
            EXPECT_EQ(CheckMeshSoundness(mesher).faults, QStringList {});
            continue;
        }
        // A copy of a boundary cell moved a millionth of a unit off the needle's long side.
        RCellTriangle outside = m.mesh.cell.front();
        for (int& node : outside.node) {
            RGridPoint g = m.mesh.gridPoint[static_cast<size_t>(node)];
            g.x += 1e-6;
            g.y += 1e-6;
            m.mesh.gridPoint.push_back(g);
            node = static_cast<int>(m.mesh.gridPoint.size()) - 1;
        }
        for (int k = 0; k < 3; ++k)
            outside.neighbor[k] = -1;
        m.mesh.cell.push_back(outside);
        const QString expected
            = QStringLiteral("unsound: cell %1 lies beyond the outline").arg(m.mesh.cell.size() - 1);
        EXPECT_TRUE(CheckMeshSoundness(mesher).faults.contains(expected))
            << CheckMeshSoundness(mesher).faults.join('\n').toStdString();
    }
}

// A triangle 2 units wide and 5.5e15 long, with a free point inside: its three small corners
// lie within 4 units of each other, which is 4 units in the last place of its far corner, so the
// meshing distance took them for one node. The outline collapsed to a line, yet the coarse mesh
// kept a cell and reported no problem. Such a drawing now gets no mesh and a message saying
// why; 5.5e9 long, the same triangle meshes soundly.
TEST(Regression, CornersCloserThanTheMeshingDistance)
{
    for (const char* far : {"-5500000000000000", "-5500000000"}) {
        const bool collapses = QByteArray(far).size() > 12;
        SCOPED_TRACE(far);
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, QStringLiteral("point 2 %1\npoint 0 2\nline 0 1\npoint 2 0\npoint 1 -3\nline 0 2\nline 2 1\n").arg(far));
        TestMesher mesher(m);
        QStringList messages;
        mesher.messageSink = [&](const QString& text) { messages.append(text); };
        ASSERT_EQ(mesher.CheckPath(), 0);
        mesher.roughMesh();
        Refine(mesher, 3);
        if (collapses) {
            EXPECT_EQ(mesher.meshProblems, 1);
            EXPECT_TRUE(m.mesh.cell.empty());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith("Points of the drawing or of its divisions lie closer together than 4,"))
                << messages[0].toStdString();
            EXPECT_EQ(mesher.refusal, messages[0]);
            EXPECT_FALSE(CheckMeshSoundness(mesher).sound());
        } else {
            EXPECT_EQ(mesher.meshProblems, 0);
            EXPECT_EQ(CheckMeshSoundness(mesher).faults, QStringList {});
        }
    }
}

// Drawings beyond the range the mesher computes in: from a square of side about 1e104 on, the
// refinements made cells of 0 and 180 degrees (products of three coordinates overflowed), and at
// 1e200 the soundness check compared the cells with an area of NaN. Such a drawing is refused
// with a message that names the limit, and no node or cell is made; drawings just inside the
// range mesh soundly into well-shaped cells.
TEST(Regression, DrawingsBeyondTheMesherRange)
{
    const char* square = "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=8\nline 1 2 div=8\nline 2 3 "
                         "div=8\nline 3 0 div=8\n";
    const QString tooLarge
        = QStringLiteral("A coordinate of the drawing exceeds 1e100, the largest the mesher can compute with.");
    const QString tooSmall
        = QStringLiteral("The drawing is less than 1e-60 across, the smallest the mesher can compute with.");
    struct Case {
        double side, dx, dy;
        QString refusal; // empty: meshed
    };
    const Case cases[] = {
        {1.0, 0.0, 0.0, {}},
        {1e100, 0.0, 0.0, {}},
        {1e98, -99e98, 0.0, {}},
        {2e-60, 0.0, 0.0, {}},
        {1e102, 0.0, 0.0, tooLarge},
        {1e104, 0.0, 0.0, tooLarge},
        {1e200, 0.0, 0.0, tooLarge},
        {1e90, 0.0, -2e100, tooLarge},
        {1e-61, 0.0, 0.0, tooSmall},
        {1e-150, 0.0, 0.0, tooSmall},
    };
    for (const int variant : {1, 2, 3})
        for (const Case& k : cases) {
            SCOPED_TRACE(
                ::testing::Message() << "side " << k.side << " at " << k.dx << ", " << k.dy << " variant " << variant);
            ScriptedUiServices ui;
            TestEditor m(0);
            Build(m, square);
            MoveDrawing(m, k.side, k.dx, k.dy);
            // The owner of a tiny drawing narrows the editor's tolerance.
            m.mesh.tolerance = std::min(1e-10, 1e-10 * k.side);
            TestMesher mesher(m);
            ASSERT_EQ(mesher.CheckPath(), 0);
            EXPECT_EQ(mesher.RangeFault(), k.refusal);
            mesher.roughMesh();
            EXPECT_EQ(mesher.refusal, k.refusal);
            Refine(mesher, variant);
            if (!k.refusal.isEmpty()) {
                EXPECT_EQ(ui.Texts(), QStringList {k.refusal});
                EXPECT_EQ(mesher.meshProblems, 1);
                EXPECT_TRUE(m.mesh.gridPoint.empty());
                EXPECT_TRUE(m.mesh.cell.empty());
                EXPECT_EQ(CheckMeshSoundness(mesher).faults, QStringList {"unsound: " + k.refusal});
                continue;
            }
            EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
            EXPECT_EQ(CheckMeshSoundness(mesher).faults, QStringList {});
            // Smoothing stops at a squared move against a length, so its passes, and the angles,
            // differ with the size; what matters is that the cells stay well shaped.
            EXPECT_GT(SmallestAngle(m.mesh), 25.0);
        }
}

// Drawings a few meshing distances across, or with a division point that close to another
// segment, passed the check of points closer together than the meshing distance, then printed
// "This is never happened." and gave unsound meshes: a square 4 to 128 units in the last place
// across at x = 5.5e15 (the enclosing triangle's rim came within the meshing distance of its
// corners) and a needle 1e6 long and 1e-9 wide (division points within the meshing distance of
// its long side). The squares now mesh soundly; the needle is refused with a message that says
// why, and no node or cell is made; 1e-6 wide it meshes soundly.
TEST(Regression, DrawingsAFewMeshingDistancesAcross)
{
    const QString nearSegment = QStringLiteral("A point of the drawing or of its divisions lies closer than ");
    struct Case {
        QString drawing;
        QList<int> variants;
        QString refusal; // how the refusal begins; empty: meshed soundly
    };
    auto square = [](int side) {
        return QStringLiteral("point 5500000000000000 0\npoint %1 0\npoint %1 %2\npoint 5500000000000000 %2\n"
                              "line 0 1\nline 1 2\nline 2 3\nline 3 0\n")
            .arg(5500000000000000LL + side)
            .arg(side);
    };
    auto needle = [](const char* width) {
        return QStringLiteral("point 0 0\npoint 1e6 0\npoint 1e6 %1\nline 0 1 div=1000\nline 1 2\nline 2 0\n")
            .arg(QLatin1String(width));
    };
    const Case cases[] = {
        {square(4), {0, 1, 2, 3}, {}},
        {square(8), {0, 1, 2, 3}, {}},
        {square(32), {0, 3}, {}},
        {square(128), {0, 1, 2, 3}, {}},
        {needle("1e-9"), {0, 3}, nearSegment},
        {needle("1e-7"), {0}, nearSegment},
        {needle("1e-6"), {0, 3}, {}},
    };
    for (const Case& k : cases)
        for (const int variant : k.variants) {
            SCOPED_TRACE(k.drawing.toStdString() + " variant " + std::to_string(variant));
            ScriptedUiServices ui;
            TestEditor m(0);
            Build(m, k.drawing);
            TestMesher mesher(m);
            QStringList messages;
            mesher.messageSink = [&](const QString& text) { messages.append(text); };
            ASSERT_EQ(mesher.CheckPath(), 0);
            mesher.roughMesh();
            if (variant != 0)
                Refine(mesher, variant);
            if (k.refusal.isEmpty()) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
                EXPECT_TRUE(mesher.refusal.isEmpty());
                const QStringList faults = CheckMeshSoundness(mesher).faults;
                EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
            } else {
                ASSERT_EQ(messages.size(), 1);
                EXPECT_TRUE(messages[0].startsWith(k.refusal)) << messages[0].toStdString();
                EXPECT_EQ(mesher.refusal, messages[0]);
                EXPECT_TRUE(m.mesh.cell.empty());
                EXPECT_TRUE(m.mesh.gridPoint.empty());
            }
        }
}


} // namespace
