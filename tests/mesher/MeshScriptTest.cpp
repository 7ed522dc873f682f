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
