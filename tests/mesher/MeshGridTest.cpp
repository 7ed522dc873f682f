// The checks with the bucket grid give what the full scans give: the same answers and the same
// first refusal, on random drawings with touching, collinear and crossing pieces.
#include "MeshTestSupport.h"
#include "mesher/MeshGrid.h"
#include "support/ScriptedUiServices.h"

#include <random>

using namespace korva;
using korva::testing::TestEditor;

namespace {

struct Answers {
    bool segmentFits;
    QStringList texts;
    bool pointThere;
    bool pointOnLine;
};

Answers Ask(RMeshEditor& m, const RSegment& s, double x, double y)
{
    ScriptedUiServices ui;
    Answers a;
    a.segmentFits = m.SegmentTotalCheck(&s, -1);
    a.pointThere = m.existingPt(x, y, -1);
    a.pointOnLine = m.isOnline(x, y);
    a.texts = ui.Texts();
    return a;
}

TEST(MeshGrid, ChecksAnswerAsTheFullScans)
{
    std::mt19937 random(20261213);
    for (int drawing = 0; drawing < 40; ++drawing) {
        // A coarse lattice, so that points fall on segments and pieces touch and overlap; some
        // drawings far from the origin.
        const double offset = drawing % 4 == 3 ? 5.5e15 : 0.0;
        const double step = drawing % 4 == 3 ? 1e3 : 0.5;
        auto coordinate = [&] { return offset + step * std::uniform_int_distribution<int>(0, 12)(random); };
        QString script;
        for (int p = 0; p < 40; ++p)
            script += QStringLiteral("point %1 %2\n").arg(coordinate(), 0, 'g', 17).arg(coordinate(), 0, 'g', 17);
        for (int k = 0; k < 60; ++k) {
            const int a = std::uniform_int_distribution<int>(0, 39)(random);
            const int b = std::uniform_int_distribution<int>(0, 39)(random);
            if (k % 3 == 0)
                script += QStringLiteral("arc %1 %2 %3 div=%4\n")
                              .arg(a)
                              .arg(b)
                              .arg(step * (k % 2 == 0 ? 4 : -7))
                              .arg(1 + k % 5);
            else
                script += QStringLiteral("line %1 %2\n").arg(a).arg(b);
        }
        TestEditor m(0);
        const TMeshScriptResult built = RunMeshScript(m, script);
        ASSERT_EQ(m.grid, nullptr);
        RMeshGrid grid(m);
        for (int q = 0; q < 200; ++q) {
            RSegment s;
            s.start = std::uniform_int_distribution<int>(0, static_cast<int>(m.points.size()) - 1)(random);
            s.end = std::uniform_int_distribution<int>(0, static_cast<int>(m.points.size()) - 1)(random);
            if (s.start == s.end)
                continue;
            if (q % 4 == 0) {
                s.radius = step * (q % 8 == 0 ? 5 : -3);
                s.divisions = q % 5;
            }
            const double x = coordinate() + (q % 2) * step / 2, y = coordinate();
            m.grid = nullptr;
            const Answers plain = Ask(m, s, x, y);
            m.grid = &grid;
            const Answers indexed = Ask(m, s, x, y);
            m.grid = nullptr;
            ASSERT_EQ(indexed.segmentFits, plain.segmentFits) << script.toStdString();
            ASSERT_EQ(indexed.texts, plain.texts) << script.toStdString();
            ASSERT_EQ(indexed.pointThere, plain.pointThere) << script.toStdString();
            ASSERT_EQ(indexed.pointOnLine, plain.pointOnLine) << script.toStdString();
        }
        (void)built;
    }
}

// Built through the script (which files every change in its grid) or with the full scans, a
// drawing comes out the same, refusals included.
TEST(MeshGrid, ScriptBuildsTheSameDrawingAsTheScans)
{
    std::mt19937 random(7);
    for (int drawing = 0; drawing < 20; ++drawing) {
        QString script;
        for (int k = 0; k < 150; ++k) {
            const int r = std::uniform_int_distribution<int>(0, 9)(random);
            const int n = 1 + k / 2;
            const int a = std::uniform_int_distribution<int>(0, n)(random);
            const int b = std::uniform_int_distribution<int>(0, n)(random);
            if (r < 4)
                script += QStringLiteral("point %1 %2\n")
                              .arg(std::uniform_int_distribution<int>(0, 9)(random))
                              .arg(std::uniform_int_distribution<int>(0, 9)(random));
            else if (r < 8)
                script += QStringLiteral("line %1 %2\n").arg(a).arg(b);
            else if (r < 9)
                script += QStringLiteral("delete-segment %1\n").arg(a);
            else
                script += k % 2 ? QStringLiteral("undo\n") : QStringLiteral("arc %1 %2 3 div=3\n").arg(a).arg(b);
        }
        TestEditor indexed(1000);
        const TMeshScriptResult a = RunMeshScript(indexed, script);
        // The reference: each line through the checks with no grid, one line a run.
        TestEditor plain(1000);
        QStringList log;
        int line = 0;
        for (const QString& text : script.split('\n')) {
            ++line;
            const RMeshGrid* none = nullptr;
            ASSERT_EQ(plain.grid, none);
            // A script of one line files a fresh grid of the present tables, so it must agree
            // with the long run only if filing as changes come is right.
            const TMeshScriptResult r = RunMeshScript(plain, text);
            for (const QString& entry : r.log)
                log.append(entry.startsWith("line 1: ") ? QStringLiteral("line %1: ").arg(line) + entry.mid(8) : entry);
        }
        EXPECT_EQ(a.log, log) << script.toStdString();
        EXPECT_EQ(korva::DescribeMesh(indexed), korva::DescribeMesh(plain)) << script.toStdString();
    }
}

} // namespace
