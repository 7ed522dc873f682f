#include "MeshTestSupport.h"

using namespace korva;
using korva::testing::CheckEditorRules;
using korva::testing::TestEditor;

namespace {

const char* kTriangle = "point 0 0\npoint 2 0\npoint 0 2\nline 0 1\nline 1 2\n";

TEST(MeshScript, BadLinesAreErrorsAndChangeNothing)
{
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"line 0 7", "no point \"7\""},
        {"line -1 0", "no point \"-1\""},
        {"line 0 x", "no point \"x\""},
        {"line 0 99999999999", "no point \"99999999999\""},
        {"line 1 1", "a segment needs two different points"},
        {"line 0 1", "the points are already joined along that line"},
        {"arc 0 1 0", "bad radius \"0\""},
        {"arc 0 1 nan", "bad radius \"nan\""},
        {"arc 0 1 3e6", "radius 3e6 too large for its chord"},
        {"line 0 2 div=0", "bad option \"div=0\""},
        {"line 0 2 div=1001", "bad option \"div=1001\""},
        {"line 0 2 ratio=1", "bad option \"ratio=1\""},
        {"line 0 2 kind=2", "bad option \"kind=2\""},
        {"line 0 2 colour=1", "bad option \"colour=1\""},
        {"point 1 inf", "usage: point X Y [attr=N]"},
        {"point 1", "usage: point X Y [attr=N]"},
        {"delete-segment 2", "no segment \"2\""},
        {"delete-point 3", "no point \"3\""},
        {"delete-point 0", "point 0 still has segments"},
        {"redo", "nothing to redo"},
        {"frobnicate 1", "unknown command \"frobnicate 1\""},
    };
    for (const Case& c : cases) {
        TestEditor m(4);
        ASSERT_EQ(RunMeshScript(m, kTriangle).errors, 0);
        const QStringList before = DescribeMesh(m);
        const TMeshScriptResult r = RunMeshScript(m, QString("# comment\n") + c.line + "\n");
        EXPECT_EQ(r.errors, 1) << c.line;
        EXPECT_EQ(r.log, QStringList {QString("line 2: ") + c.error}) << c.line;
        EXPECT_EQ(DescribeMesh(m), before) << c.line;
    }
}

// A drawing past the caps on points and segments: each cap is said once, at the first line past
// it, with how many lines it refused (a segment naming a point number the cap keeps out among
// them); every other error is still said on its own line, and every refused line counts.
TEST(MeshScript, CapsAreSaidOnceWithTheLinesTheyRefused)
{
    const QString square = "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n";
    struct Case {
        const char* what;
        QString script;
        QStringList log;
        int errors;
    };
    const Case cases[] = {
        {"one point past", square + "point 5 5\nline 0 1\n",
            {"line 5: too many points: a drawing holds at most 4 points; this line was refused"}, 1},
        {"points past, and segments naming them",
            square + "point 5 5\npoint 6 6\nline 0 1\nline 3 4\nline 0 x\npoint 7 7\nline 5 6\nline 0 1\n",
            {"line 5: too many points: a drawing holds at most 4 points; 3 point lines were refused from this one on, "
             "and 2 segment lines that name points refused",
                "line 9: no point \"x\"", "line 12: the points are already joined along that line"},
            7},
        {"segments past",
            square + "line 0 1\nline 1 2\nline 2 3\nline 3 0\nline 0 2 kind=0\nline 9 2\nline 1 3 kind=0\n",
            {"line 9: too many segments: a drawing holds at most 4 segments; 2 segment lines were refused from this "
             "one on",
                "line 10: no point \"9\""},
            3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(4);
        TMeshScriptLimits limits;
        limits.maxItems = 4;
        const TMeshScriptResult r = RunMeshScript(m, c.script, limits);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.errors, c.errors);
        EXPECT_EQ(m.points.size(), 4u);
        EXPECT_LE(m.segments.size(), 4u);
    }
}

TEST(MeshScript, RefusalsAreReportedAndSkipped)
{
    TestEditor m(4);
    const TMeshScriptResult r = RunMeshScript(m,
        QString(kTriangle) + "point 0 0\n" // on a point
            + "point 1 0\n" // on a segment
            + "point 1 -1\npoint 1 1.5\nline 3 4\n" // across the first segment
            + "point 1 0.5\nline 3 4\n" // through a point
            + "line 2 0 region=4\n");
    EXPECT_EQ(r.errors, 0);
    EXPECT_EQ(r.log,
        (QStringList {"There is a POINT at the coordinates.", "The Point is on the Segment.", "Crossing!",
            "There is a POINT on the Segment."}));
    ASSERT_EQ(m.outlines.size(), 1u);
    EXPECT_EQ(m.outlines[0].attribute, 4);
    EXPECT_EQ(CheckEditorRules(m), "");
}

TEST(MeshScript, UndoAndRedoStepThroughChanges)
{
    TestEditor m(10);
    const TMeshScriptResult r = RunMeshScript(m, QString(kTriangle) + "line 2 0\ndelete-segment 1\nundo\nundo\nredo\n");
    EXPECT_EQ(r.errors, 0) << r.log.join('\n').toStdString();
    // Back to the closed triangle after the deletion was undone; redo closes it again.
    EXPECT_EQ(m.segments.size(), 3u);
    EXPECT_EQ(m.outlines.size(), 1u);
    EXPECT_EQ(RunMeshScript(m, "undo\nundo\nundo\nundo\nundo\nundo\nundo\n").errors, 1);
    EXPECT_TRUE(m.points.empty());
}

// A script run for its result alone snapshots only what its own undo lines can reach: none
// without one, and with one the undo goes where it goes with every change snapshotted.
TEST(MeshScript, SnapshotsOnlyWhereTheScriptUndoes)
{
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    TestEditor none(10);
    EXPECT_EQ(RunMeshScript(none, QString(kTriangle) + "line 2 0\n", limits).errors, 0);
    EXPECT_FALSE(none.canUndo());
    EXPECT_EQ(none.outlines.size(), 1u);

    const QString script = QString(kTriangle) + "line 2 0\ndelete-segment 1\nundo\nundo\nredo\npoint 9 9\nundo\n";
    TestEditor some(10), every(10);
    const TMeshScriptResult a = RunMeshScript(some, script, limits);
    const TMeshScriptResult b = RunMeshScript(every, script);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(DescribeMesh(some), DescribeMesh(every));
}

} // namespace

namespace {

// The areas the description gives the outlines, in outline order.
std::vector<double> DescribedAreas(const RMeshEditor& m)
{
    std::vector<double> areas;
    for (const QString& line : DescribeMesh(m)) {
        if (!line.startsWith("outline "))
            continue;
        const QStringList words = line.split(' ');
        const qsizetype at = words.indexOf("area");
        areas.push_back(at > 0 ? words.value(at + 1).toDouble() : std::nan(""));
    }
    return areas;
}

} // namespace

// Outlines with arcs: each outline's area is the one its mesh covers, the arcs by their
// divisions, whatever the editor measured the outline by when it traced it (the chords, or
// finely followed arcs where the chords enclose nothing).
TEST(MeshScript, OutlineAreasAreTheAreasMeshed)
{
    struct Case {
        const char* what;
        const char* script;
        double outer, hole; // the areas by the division points, worked out by hand
    };
    const double pi = 3.14159265358979323846;
    const Case cases[] = {
        {"a bracket with a fillet of six divisions at its inner corner",
            "point 0 0\npoint 60 0\npoint 60 10\npoint 20 10\npoint 10 20\npoint 10 60\npoint 0 60\n"
            "line 0 1\nline 1 2\nline 2 3\narc 3 4 10 div=6\nline 4 5\nline 5 6\nline 6 0\n",
            1100.0 + 100.0 - 300.0 * std::sin(pi / 12.0), 0.0},
        {"a square with a semicircular dent of eight divisions",
            "point 0 0\npoint 2 0\npoint 2 2\npoint 0 2\nline 0 1\nline 1 2\narc 2 3 1 div=8\nline 3 0\n",
            4.0 - 4.0 * std::sin(pi / 8.0), 0.0},
        {"a hole of two semicircles of sixteen divisions each",
            "point -10 -10\npoint 10 -10\npoint 10 10\npoint -10 10\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
            "point 5 0\npoint -5 0\narc 4 5 5 div=16\narc 5 4 5 div=16\n",
            400.0, 16.0 * 25.0 * std::sin(pi / 16.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEditor m(0);
        korva::testing::Build(m, c.script);
        const std::vector<double> areas = DescribedAreas(m);
        ASSERT_EQ(areas.size(), c.hole > 0.0 ? 2u : 1u);
        EXPECT_NEAR(std::fabs(areas[0]), c.outer, 1e-9 * c.outer);
        if (c.hole > 0.0) {
            EXPECT_NEAR(std::fabs(areas[1]), c.hole, 1e-9 * c.hole);
        }
        // The mesh covers the outline less its hole.
        korva::testing::TestMesher mesher(m);
        ASSERT_EQ(mesher.CheckPath(), 0);
        mesher.roughMesh();
        ASSERT_EQ(mesher.meshProblems, 0);
        double covered = 0.0;
        for (const RCellTriangle& t : m.mesh.cell) {
            const RGridPoint& a = m.mesh.gridPoint[static_cast<size_t>(t.node[0])];
            const RGridPoint& b = m.mesh.gridPoint[static_cast<size_t>(t.node[1])];
            const RGridPoint& q = m.mesh.gridPoint[static_cast<size_t>(t.node[2])];
            covered += 0.5 * ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x));
        }
        EXPECT_NEAR(covered, std::fabs(areas[0]) - (c.hole > 0.0 ? std::fabs(areas[1]) : 0.0), 1e-9 * c.outer);
    }
}
