// Drawings where more than two boundary segments meet at a point: every region they make is
// meshed whole, with its own attribute, whatever the order of the lines; the soundness check
// holds the cells against those regions; and every drawing of the tool's cases gets one answer
// in every order of its lines.
#include "MeshTestSupport.h"
#include "mesher/MeshSoundness.h"
#include "support/ScriptedUiServices.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace korva;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

double CellArea(const RTriangleMesh& m, const RCellTriangle& t, double& cx, double& cy)
{
    const RGridPoint &a = m.gridPoint[static_cast<size_t>(t.node[0])], &b = m.gridPoint[static_cast<size_t>(t.node[1])],
                     &c = m.gridPoint[static_cast<size_t>(t.node[2])];
    cx = (a.x + b.x + c.x) / 3.0;
    cy = (a.y + b.y + c.y) / 3.0;
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// What korva-mesh prints for each problem of the path check, less the lines of the file.
QStringList ProblemLines(const ROutlineMesher& d)
{
    using Kind = ROutlineMesher::PathProblem::Kind;
    QStringList lines;
    for (const ROutlineMesher::PathProblem& p : d.pathProblems) {
        switch (p.kind) {
        case Kind::OpenChain:
            lines.append(QStringLiteral("path from point %1 ends at point %2").arg(p.points[1]).arg(p.points[0]));
            break;
        case Kind::ChainMeetsItself:
            lines.append(QStringLiteral("path from point %1 runs into itself").arg(p.points[0]));
            break;
        case Kind::EnclosesNothing:
            lines.append(QStringLiteral("closed path from point %1 through %2 segments encloses no area")
                             .arg(p.points[0])
                             .arg(p.segments.size()));
            break;
        case Kind::InnerLineOutside:
            lines.append(QStringLiteral("inner line segment %1 lies outside").arg(p.segments[0]));
            break;
        case Kind::PointOutside:
            lines.append(QStringLiteral("free point %1 lies outside").arg(p.points[0]));
            break;
        case Kind::NoSegment:
            lines.append(QStringLiteral("no segment"));
            break;
        }
    }
    return lines;
}

const char* kTwoSquares = "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\npoint 2 0\npoint 2 1\n";
const char* kSplitSquare = "point 0 0\npoint 0.5 0\npoint 1 0\npoint 1 1\npoint 0.5 1\npoint 0 1\n";

// A unit square split by its diagonal, split by an upright line drawn last and drawn first, and
// two squares sharing a side drawn three ways (the shared side first, the outline first, the
// right square first): each part is meshed whole and keeps the attribute of its outline (a side
// that splits an outline leaves both parts the attribute the outline had), the tool would end
// with status 0 and no problem line. Every line has 4 divisions, so that the refinement (variant
// 3) adds nodes inside each part.
TEST(MeshRegions, PartsSharingSidesAreMeshedWholeInEveryOrder)
{
    struct Case {
        const char* what;
        QString lines;
        std::function<int(double, double)> part; // 0 or 1, of a point inside
        double areas[2];
        int attributes[2];
    };
    const auto square = "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n";
    const auto belowDiagonal = [](double x, double y) { return y < x ? 0 : 1; };
    const auto leftOf = [](double at) { return [at](double x, double) { return x < at ? 0 : 1; }; };
    const Case cases[] = {
        {"the diagonal", QString(square) + "line 0 1\nline 1 2\nline 2 3\nline 3 0 region=1\nline 0 2 region=2\n",
            belowDiagonal, {0.5, 0.5}, {1, 1}},
        {"the upright line last",
            QString(kSplitSquare) + "line 0 1\nline 1 2\nline 2 3\nline 3 4\nline 4 5\nline 5 0 region=1\n"
                                    "line 1 4 region=2\n",
            leftOf(0.5), {0.5, 0.5}, {1, 1}},
        {"the upright line first",
            QString(kSplitSquare) + "line 1 4 region=2\nline 0 1\nline 1 2\nline 2 3\nline 3 4 region=3\n"
                                    "line 4 5\nline 5 0 region=1\n",
            leftOf(0.5), {0.5, 0.5}, {1, 3}},
        {"the shared side first",
            QString(kTwoSquares) + "line 1 2\nline 0 1\nline 2 3\nline 3 0 region=1\nline 1 4\nline 4 5\n"
                                   "line 5 2 region=2\n",
            leftOf(1.0), {1.0, 1.0}, {1, 2}},
        {"the outline first, the shared side last",
            QString(kTwoSquares) + "line 0 1\nline 1 4\nline 4 5\nline 5 2\nline 2 3\nline 3 0 region=1\n"
                                   "line 1 2 region=2\n",
            leftOf(1.0), {1.0, 1.0}, {1, 1}},
        {"the right square first",
            QString(kTwoSquares) + "line 1 4\nline 4 5\nline 5 2\nline 1 2 region=2\nline 0 1\nline 2 3\n"
                                   "line 3 0 region=1\n",
            leftOf(1.0), {1.0, 1.0}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUiServices ui;
        TestEditor m(0);
        QStringList lines = c.lines.split('\n', Qt::SkipEmptyParts);
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("line ")))
                line += QStringLiteral(" div=4");
        korva::testing::Build(m, lines.join('\n'));
        TestMesher d(m);
        const int problems = d.CheckPath();
        EXPECT_EQ(ProblemLines(d), QStringList {});
        ASSERT_EQ(problems, 0);
        d.roughMesh();
        const size_t coarse = m.mesh.gridPoint.size();
        d.smallMesh_type3();
        const TMeshSoundness soundness = CheckMeshSoundness(d);
        // The tool's status: 0 for a mesh made, finished and sound.
        const int status = d.meshProblems == 0 && d.unfinishedCells == 0 && soundness.sound() ? 0 : 3;
        EXPECT_EQ(status, 0) << soundness.faults.join('\n').toStdString();
        double covered[2] = {0.0, 0.0};
        for (const RCellTriangle& t : m.mesh.cell) {
            double x, y;
            const double area = CellArea(m.mesh, t, x, y);
            covered[c.part(x, y)] += area;
        }
        std::set<int> attributes[2];
        for (size_t n = coarse; n < m.mesh.gridPoint.size(); ++n) {
            const RGridPoint& g = m.mesh.gridPoint[n];
            attributes[c.part(g.x, g.y)].insert(g.outline);
        }
        for (int part = 0; part < 2; ++part) {
            EXPECT_NEAR(covered[part], c.areas[part], 1e-12) << "part " << part;
            EXPECT_EQ(attributes[part], std::set<int> {c.attributes[part]}) << "part " << part;
        }
    }
}

// The paths a walk through the first other boundary segment at each point makes, as the path check
// once made them: which of them the drawing gets depends on the order of its lines.
std::vector<RPath> FirstOtherChains(const RMeshEditor& m)
{
    std::vector<RPath> chains;
    std::vector<char> visited(m.segments.size(), 0);
    for (size_t i = 0; i < m.segments.size(); ++i) {
        if (visited[i])
            continue;
        RPath path;
        const int first = m.segments[i].start;
        int end = m.segments[i].end, current = static_cast<int>(i);
        for (;;) {
            path.segments.push_back(current);
            visited[static_cast<size_t>(current)] = 1;
            if (end == first)
                break;
            for (const int t : m.points[static_cast<size_t>(end)].segments)
                if (t != current) {
                    current = t;
                    break;
                }
            end = m.segments[static_cast<size_t>(current)].start + m.segments[static_cast<size_t>(current)].end - end;
        }
        chains.push_back(std::move(path));
    }
    return chains;
}

// A mesh made along such chains covers part of the drawing only (the diagonal's upper half, the
// left half, one square): the soundness check, which finds the regions from the drawing again,
// says so, where checking the cells against the same chains found nothing wrong.
TEST(MeshRegions, SoundnessHoldsTheCellsAgainstTheRegions)
{
    const struct {
        const char* what;
        QString lines;
        double covered;
    } cases[] = {
        {"the diagonal", "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1\nline 1 2\nline 2 3\nline 3 0\nline 0 2\n",
            0.5},
        {"the upright line last",
            QString(kSplitSquare) + "line 0 1\nline 1 2\nline 2 3\nline 3 4\nline 4 5\nline 5 0\nline 1 4\n", 0.5},
        {"two squares, the shared side last",
            QString(kTwoSquares) + "line 0 1\nline 1 4\nline 4 5\nline 5 2\nline 2 3\nline 3 0\nline 1 2\n", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUiServices ui;
        TestEditor m(0);
        korva::testing::Build(m, c.lines);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        m.paths = FirstOtherChains(m);
        d.roughMesh();
        ASSERT_EQ(d.meshProblems, 0);
        const TMeshSoundness s = CheckMeshSoundness(d);
        EXPECT_NEAR(s.coveredArea, c.covered, 1e-12);
        EXPECT_EQ(s.faults, QStringList {QStringLiteral("unsound: covered area %1, outlines less holes %2")
                                .arg(c.covered)
                                .arg(2 * c.covered)});
    }
}

// A line and a half circle of one division between the same two points: the mesh follows the arc
// along its chord, the line, so the loop they close encloses nothing. The path check says so
// (following the arc's turn it missed its end by about 1e-8 and took the loop for one with area),
// and a mesh made of it anyway, without a cell, is not sound.
TEST(MeshRegions, HalfCircleOfOneDivisionAlongALineEnclosesNothing)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    korva::testing::Build(m, "point 0 0\npoint 1 1\nline 0 1\narc 0 1 0.7071067811865476 div=1\n");
    ASSERT_EQ(m.segments.size(), 2u);
    TestMesher d(m);
    EXPECT_EQ(d.CheckPath(), 1);
    EXPECT_EQ(ProblemLines(d), QStringList {"closed path from point 0 through 2 segments encloses no area"});
    m.paths = {RPath {{0, 1}}};
    d.roughMesh();
    EXPECT_TRUE(m.mesh.cell.empty());
    const TMeshSoundness s = CheckMeshSoundness(d);
    EXPECT_EQ(s.faults,
        (QStringList {"unsound: the mesh has no cell", "unsound: the closed path from point 0 through 2 segments encloses no area"}));
}

// The drawing a script builds, as what the order of its lines cannot change: its points, and its
// segments by their ends and shape.
QStringList Drawing(const RMeshEditor& m)
{
    QStringList items;
    for (const RSegment& s : m.segments)
        items.append(QStringLiteral("%1 %2 %3 %4 %5 %6").arg(s.start).arg(s.end).arg(s.radius).arg(s.kind).arg(s.divisions).arg(s.ratio));
    items.sort();
    return items;
}

// The answer a drawing gets: the problems, or the coarse mesh's size and area and whether it is
// sound.
QString Answer(const QString& script)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    RunMeshScript(m, script, limits);
    TestMesher d(m);
    const QString drawing = Drawing(m).join('|');
    const int problems = d.CheckPath();
    if (!d.RangeFault().isEmpty())
        return drawing + " / " + d.RangeFault();
    if (problems != 0) {
        // Segments by their ends: their numbers follow the order.
        QStringList lines = ProblemLines(d);
        for (const ROutlineMesher::PathProblem& p : d.pathProblems)
            for (const int s : p.segments)
                lines.append(QStringLiteral("segment %1-%2")
                                 .arg(m.segments[static_cast<size_t>(s)].start)
                                 .arg(m.segments[static_cast<size_t>(s)].end));
        lines.replaceInStrings(QRegularExpression(QStringLiteral("inner line segment [0-9]+")), QStringLiteral("inner line"));
        lines.sort();
        return drawing + " / " + lines.join("; ");
    }
    d.roughMesh();
    if (!d.refusal.isEmpty())
        return drawing + " / " + d.refusal;
    double covered = 0.0;
    for (const RCellTriangle& t : m.mesh.cell) {
        double x, y;
        covered += CellArea(m.mesh, t, x, y);
    }
    const TMeshSoundness s = CheckMeshSoundness(d);
    return drawing + QStringLiteral(" / nodes %1 cells %2 area %3 %4")
                         .arg(m.mesh.gridPoint.size())
                         .arg(m.mesh.cell.size())
                         .arg(covered, 0, 'g', 12)
                         .arg(s.sound() ? QStringLiteral("sound") : s.faults.join("; "));
}

// Every drawing of the tool's cases, its segment lines in every rotation and in shuffled orders:
// the same drawing (the editor may refuse another line of a crossing pair) gets the same answer.
// Among them two squares sharing a side that met the path check as a path running into itself,
// or meshed one square; a drawing whose arc of one division runs along a line that meshed a part
// of it; a chain that was counted as two open chains when a middle segment came first; and a
// point 1e12 away whose long side could be recovered only when it came after another.
TEST(MeshRegions, ToolDrawingsGetOneAnswerInEveryOrder)
{
    const QDir folder(QStringLiteral(KORVA_SOURCE_DIR "/tools/testdata/mesh"));
    const QStringList names = folder.entryList({QStringLiteral("*.mesh")}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 20);
    std::mt19937 random(68);
    int compared = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QStringList head, segments;
        bool plain = true;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            const QString command = line.section('#', 0, 0).simplified().section(' ', 0, 0);
            if (command == QLatin1String("line") || command == QLatin1String("arc"))
                segments.append(line);
            else if (command.isEmpty() || command == QLatin1String("point"))
                head.append(line);
            else
                plain = false;
        }
        // Edits refer to segments by number, which the order changes.
        if (!plain || segments.size() < 2)
            continue;
        std::vector<QStringList> orders;
        for (qsizetype r = 0; r < segments.size(); ++r)
            orders.push_back(segments.mid(r) + segments.mid(0, r));
        for (int k = 0; k < 6; ++k) {
            QStringList shuffled = segments;
            for (qsizetype i = shuffled.size() - 1; i > 0; --i)
                shuffled.swapItemsAt(i, static_cast<qsizetype>(random() % static_cast<unsigned>(i + 1)));
            orders.push_back(shuffled);
        }
        std::map<QString, QString> answers; // by drawing
        for (const QStringList& order : orders) {
            const QString answer = Answer((head + order).join('\n'));
            const QString drawing = answer.section(" / ", 0, 0);
            const auto [known, added] = answers.emplace(drawing, answer);
            if (!added) {
                ++compared;
                EXPECT_EQ(answer.toStdString(), known->second.toStdString()) << (head + order).join('\n').toStdString();
            }
        }
    }
    EXPECT_GT(compared, 200);
}

} // namespace
