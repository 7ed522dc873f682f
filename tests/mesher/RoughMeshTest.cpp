/*
 * Exercises the coarse mesh step of the outline mesher. Each case builds a drawing from a small
 * script, runs CheckPath and then roughMesh, and inspects the grid points, cells and constraint
 * marks that result. CheckMesh walks every cell to confirm orientation and two-way neighbour
 * links, and confirms that each segment is split into its division count of edges, all marked with
 * that segment's index. Meshed bundles the editor, the mesher and that build, check, mesh order.
 * Further cases cover the drawing's box, progress reporting, holes with islands and arcs, boundary
 * tables, stop requests, the orientation sign, and random rings whose covered area must equal the
 * area of their segment pieces.
 */
#include "MeshTestSupport.h"
#include "mesher/MeshSoundness.h"
#include "support/ScriptedUiServices.h"

#include <cmath>
#include <map>
#include <random>
#include <tuple>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

// The first broken rule of a finished coarse mesh, or empty: links both ways, every cell
// counter-clockwise, every segment piece an edge constrained with its segment on both sides.
std::string CheckMesh(const RMeshEditor& m, const ROutlineMesher& d)
{
    const int nc = static_cast<int>(m.mesh.cell.size());
    std::map<std::pair<int, int>, std::vector<int>> edgeMarks;
    for (int c = 0; c < nc; ++c) {
        const RCellTriangle& t = m.mesh.cell[static_cast<size_t>(c)];
        // getDirection gives -1 for a counter-clockwise triple, as the Orientation case shows with
        // (0,0), (1,0), (0,1), and a finished cell must also have state -1.
        if (d.getDirection(t.node[0], t.node[1], t.node[2]) != -1 || t.state != -1)
            return "cell " + std::to_string(c) + " is not counter-clockwise";
        for (int e = 0; e < 3; ++e) {
            // Edge e lies opposite node e and runs between the other two nodes. The key is ordered
            // so that both cells sharing an edge add their marks to the same entry: an inner edge
            // collects two marks, a boundary edge one.
            const int a = t.node[(e + 1) % 3], b = t.node[(e + 2) % 3];
            edgeMarks[{std::min(a, b), std::max(a, b)}].push_back(t.constraint[e]);
            const int nb = t.neighbor[e];
            // A negative neighbour means no cell lies across edge e, so there is no back link to
            // check.
            if (nb < 0)
                continue;
            const RCellTriangle& u = m.mesh.cell[static_cast<size_t>(nb)];
            int back = -1;
            // If several slots point back at c, the last one found is used.
            for (int k = 0; k < 3; ++k)
                if (u.neighbor[k] == c)
                    back = k;
            // Across a shared edge, the neighbour's node in the back slot must be this cell's
            // opposite node, and the neighbour's opposite node must be this cell's node e.
            if (back < 0 || u.node[back] != t.opposite[e] || u.opposite[back] != t.node[e])
                return "cell " + std::to_string(c) + " and " + std::to_string(nb) + " are not linked both ways";
        }
    }
    // Consecutive boundary nodes of each segment, found by position.
    for (size_t s = 0; s < m.segments.size(); ++s) {
        std::vector<int> nodes;
        // Grid points 0 to 2 are skipped; the unit-square case shows they have kind 0 and segment
        // -1.
        for (size_t n = 3; n < m.mesh.gridPoint.size(); ++n)
            if (m.isOnSegment(&m.segments[s], m.mesh.gridPoint[n].x, m.mesh.gridPoint[n].y))
                nodes.push_back(static_cast<int>(n));
        int pieces = 0;
        // Every pair of the segment's nodes is tried. A pair counts as a piece only if it is a
        // cell edge and its midpoint is also on the segment, which rejects chords between two
        // nodes of an arc.
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t j = i + 1; j < nodes.size(); ++j) {
                const auto it = edgeMarks.find({std::min(nodes[i], nodes[j]), std::max(nodes[i], nodes[j])});
                const RGridPoint &p = m.mesh.gridPoint[static_cast<size_t>(nodes[i])],
                                 &q = m.mesh.gridPoint[static_cast<size_t>(nodes[j])];
                if (it == edgeMarks.end() || !m.isOnSegment(&m.segments[s], (p.x + q.x) / 2, (p.y + q.y) / 2))
                    continue;
                // Every cell on either side of the piece must carry s as that edge's constraint.
                for (const int mark : it->second)
                    if (mark != static_cast<int>(s))
                        return "an edge along segment " + std::to_string(s) + " is not marked with it";
                ++pieces;
            }
        // A segment of n divisions must give n pieces, and zero divisions counts as one. For
        // example, the div=4 triangle gives 4 pieces per side.
        if (pieces != std::max(m.segments[s].divisions, 1))
            return "segment " + std::to_string(s) + " has " + std::to_string(pieces) + " edges";
    }
    return {};
}

// The members are built in declaration order, so the mesher is made on an editor that already
// exists. The constructor builds the drawing and requires a clean path check before meshing.
struct Meshed {
    TestEditor m {0};
    TestMesher d {m};
    explicit Meshed(const QString& script)
    {
        Build(m, script);
        EXPECT_EQ(d.CheckPath(), 0);
        d.roughMesh();
    }
    // Counts constraint slots equal to segment over all cells, so an edge with cells on both sides
    // would count twice.
    int Marked(int segment) const
    {
        int count = 0;
        for (const RCellTriangle& t : m.mesh.cell)
            for (const int c : t.constraint)
                count += c == segment ? 1 : 0;
        return count;
    }
};

TEST(RoughMesh, UnitSquareOfOneDivision)
{
    ScriptedUiServices ui;
    Meshed r(korva::testing::kUnitSquare);
    // Seven points: the three leading grid points plus the four corners.
    ASSERT_EQ(r.m.mesh.gridPoint.size(), 7u);
    EXPECT_EQ(r.m.mesh.cell.size(), 2u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(r.m.mesh.gridPoint[static_cast<size_t>(n)].kind, 0);
        EXPECT_EQ(r.m.mesh.gridPoint[static_cast<size_t>(n)].segment, -1);
    }
    // Corner nodes made once each, from the points in segment order.
    for (int n = 3; n < 7; ++n) {
        EXPECT_EQ(r.m.mesh.gridPoint[static_cast<size_t>(n)].kind, 2);
        EXPECT_EQ(r.m.mesh.gridPoint[static_cast<size_t>(n)].segment, n - 3);
    }
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(r.Marked(s), 1) << s; // a boundary edge has one cell inside
    EXPECT_EQ(CheckMesh(r.m, r.d), "");
    EXPECT_EQ(r.d.meshProblems, 0);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

// The box the coarse mesh sizes its enclosing triangle and its tolerance by is the drawing's own:
// it began at +-1e30, so a drawing beyond 1e30 got a box reaching back to 1e30.
TEST(RoughMesh, TheBoxIsTheDrawings)
{
    // Each side has two divisions, so the mesh gets three corners and three midpoints, which give
    // four cells.
    const char* triangle = "point 0 0\npoint 1 0\npoint 1 1\nline 0 1 div=2\nline 1 2 div=2\nline 2 0 div=2\n";
    // Each row holds the side length and then the x and y the drawing is moved to. For {1e38,
    // 1e40, 2e40}, the box must run from 1e40 to 1e40+1e38 in x and from 2e40 to 2e40+1e38 in y.
    const double places[][3] = {{1.0, 0.0, 0.0}, {1e38, 1e40, 2e40}, {1e38, -2e40, -1e40}, {1e20, -5e31, 5e31}};
    for (const auto& place : places) {
        SCOPED_TRACE(::testing::Message() << "side " << place[0] << " at " << place[1] << ", " << place[2]);
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, triangle);
        korva::testing::MoveDrawing(m, place[0], place[1], place[2]);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        EXPECT_EQ(d.delaunay.xMin, place[1]);
        EXPECT_EQ(d.delaunay.yMin, place[2]);
        EXPECT_EQ(d.delaunay.xMax, place[1] + place[0]);
        EXPECT_EQ(d.delaunay.yMax, place[2] + place[0]);
        EXPECT_EQ(m.mesh.cell.size(), 4u);
        EXPECT_EQ(d.meshProblems, 0);
    }
}

TEST(RoughMesh, FourDivisionsAndProgress)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, "point 0 0\npoint 1 0\npoint 1 1\nline 0 1 div=4\nline 1 2 div=4\nline 2 0 div=4\n");
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    QStringList status;
    std::vector<int> progress;
    d.statusSink = [&](const QString& s) { status.append(s); };
    d.progressSink = [&](int p) { progress.push_back(p); };
    d.roughMesh();
    EXPECT_EQ(status, QStringList {"rough mesh"});
    // The status sink gets a single message and the progress sink gets exactly these values, in
    // this order.
    EXPECT_EQ(progress, (std::vector<int> {0, 1, 2, 4}));
    // The shortest piece is a unit side split four ways, 0.25; the longest is the hypotenuse split
    // four ways, sqrt(2)/4.
    EXPECT_DOUBLE_EQ(d.delaunay.minEdgeLength, 0.25);
    EXPECT_DOUBLE_EQ(d.maxEdgeLength, std::sqrt(2.0) / 4);
    // Three leading grid points plus 3 sides times 4 pieces.
    EXPECT_EQ(m.mesh.gridPoint.size(), 3u + 12u);
    EXPECT_EQ(CheckMesh(m, d), "");
    EXPECT_EQ(d.meshProblems, 0);
}

TEST(RoughMesh, HoleIslandArcsAndFreePoints)
{
    ScriptedUiServices ui;
    // An outer circle of radius 3 from four arcs of six divisions (24 pieces), a square hole from
    // -1 to 1, a triangle island inside the hole, and a free point in the ring.
    Meshed r("point 3 0\npoint 0 3\npoint -3 0\npoint 0 -3\n"
             "arc 0 1 -3 div=6\narc 1 2 -3 div=6\narc 2 3 -3 div=6\narc 3 0 -3 div=6 ratio=0.3\n"
             "point -1 -1\npoint 1 -1\npoint 1 1\npoint -1 1\n"
             "line 4 5 div=3\nline 5 6 div=3\nline 6 7 div=3\nline 7 4 div=3\n"
             "point -0.5 -0.5\npoint 0.5 -0.5\npoint 0 0.5\nline 8 9\nline 9 10\nline 10 8\n"
             "point 2 0.5\n");
    EXPECT_EQ(CheckMesh(r.m, r.d), "");
    EXPECT_EQ(r.d.meshProblems, 0);
    EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
    // Every cell's centroid lies in the ring or in the island, never in the hole, and the cells
    // cover what the paths bound.
    const TMeshSoundness soundness = CheckMeshSoundness(r.d);
    EXPECT_EQ(soundness.faults, QStringList {});
    // The 24-gon less the square hole plus the triangle island.
    const double polygon = 0.5 * 24 * 9 * std::sin(2 * M_PI / 24);
    EXPECT_GT(soundness.coveredArea, 0.0);
    EXPECT_NEAR(soundness.coveredArea, polygon - 4 + 0.5, 0.2); // the graded arc is not a regular polygon
    // The free point is a fixed interior node.
    bool freeNode = false;
    for (const RGridPoint& g : r.m.mesh.gridPoint)
        freeNode = freeNode || (g.kind == 3 && g.x == 2 && g.y == 0.5);
    EXPECT_TRUE(freeNode);
}

TEST(RoughMesh, ArcNodesTurnTheirWay)
{
    for (const double radius : {2.0, -2.0}) {
        ScriptedUiServices ui;
        TestEditor m(0);
        // Eight divisions of one arc give seven inner nodes. They have kind 2 like the corners but
        // a negative segment field, which sets them apart.
        Build(m, QString("point -1 0\npoint 1 0\narc 0 1 %1 div=8\nline 1 0\n").arg(radius));
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        // The seven inner nodes bulge up for a positive radius, down for a negative one.
        int inner = 0;
        for (const RGridPoint& g : m.mesh.gridPoint)
            if (g.kind == 2 && g.segment < 0) {
                ++inner;
                // The sign of y must match the sign of the radius.
                EXPECT_GT(g.y * radius, 0.0);
            }
        EXPECT_EQ(inner, 7);
        EXPECT_EQ(CheckMesh(m, d), "");
    }
}

TEST(RoughMesh, NamedSegmentsFillBoundaryTables)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, korva::testing::kUnitSquare);
    m.segments[0].name = "wall";
    m.segments[0].divisions = 2;
    // The two names differ only in case, and the result is one table named "wall", so names are
    // matched without regard to case.
    m.segments[1].name = "WALL";
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    d.roughMesh();
    ASSERT_EQ(d.boundaryTables.size(), 1u);
    EXPECT_EQ(d.boundaryTables[0].name, "wall");
    // Nodes 3 (0,0), 4 (0.5,0), 5 (1,0); then 5 again and 6 (1,1); a run ends negated.
    EXPECT_EQ(d.boundaryTables[0].items, (std::vector<int> {3, 4, -5, 5, 6}));
}

TEST(RoughMesh, StopRequestLeavesAPartialMesh)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, korva::testing::kUnitSquare);
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    // The stop is requested before meshing starts, and roughMesh then leaves no grid points at
    // all.
    d.stopRequest = 1;
    d.roughMesh();
    EXPECT_TRUE(m.mesh.gridPoint.empty());
}

TEST(RoughMesh, Orientation)
{
    TestEditor m(0);
    TestMesher d(m);
    for (const auto& [x, y] : std::vector<std::pair<double, double>> {{0, 0}, {1, 0}, {0, 1}, {2, 0}}) {
        RGridPoint g;
        g.x = x;
        g.y = y;
        m.mesh.gridPoint.push_back(g);
    }
    EXPECT_EQ(d.getDirection(0, 1, 2), -1);
    EXPECT_EQ(d.getDirection(0, 2, 1), 1);
    // Point 3 is collinear with points 0 and 1, and that case also gives -1.
    EXPECT_EQ(d.getDirection(0, 1, 3), -1);
}

} // namespace

namespace {

// Area of a closed path through its segments' test pieces (division points of arcs).
double PiecesArea(const RMeshEditor& m, const std::vector<int>& list)
{
    double area = 0.0;
    // v is the point where the next segment must begin, starting from the first segment's start.
    int v = m.segments[static_cast<size_t>(list[0])].start;
    for (const int s : list) {
        const RSegment& r = m.segments[static_cast<size_t>(s)];
        auto pieces = m.segmentPieces(r);
        // A segment that runs against the path direction has its pieces reversed.
        if (v != r.start)
            std::reverse(pieces.begin(), pieces.end());
        for (size_t k = 1; k < pieces.size(); ++k)
            area += (pieces[k].first - pieces[k - 1].first) * (pieces[k - 1].second + pieces[k].second) / 2.0;
        // start + end - v is the segment's other end. For example, start 2, end 5, v 2 gives 5.
        v = r.start + r.end - v;
    }
    return area;
}

TEST(RoughMesh, RandomRingsAreCoveredExactly)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        QString script;
        int points = 0;
        // A star-shaped outline with some arcs, and a star-shaped hole, each closed.
        for (const auto& [lo, hi, count] : {std::tuple {2.5, 4.0, pick(4, 10)}, std::tuple {0.5, 1.2, pick(3, 7)}}) {
            const int first = points;
            const double turn = uniform(0, 1);
            for (int k = 0; k < count; ++k) {
                const double a = 2 * M_PI * (k + turn) / count, r = uniform(lo, hi);
                // Seventeen significant digits let the written coordinates read back exactly,
                // which the 1e-9 relative area check relies on.
                script += QString("point %1 %2\n").arg(r * std::cos(a), 0, 'g', 17).arg(r * std::sin(a), 0, 'g', 17);
                ++points;
            }
            for (int k = 0; k < count; ++k) {
                const int p = first + k, q = first + (k + 1) % count;
                if (lo > 1 && pick(0, 3) == 0)
                    script += QString("arc %1 %2 %3 div=%4\n").arg(p).arg(q).arg(-uniform(4, 8)).arg(pick(2, 6));
                else
                    script += QString("line %1 %2 div=%3 ratio=%4\n")
                                  .arg(p)
                                  .arg(q)
                                  .arg(pick(1, 5))
                                  .arg(uniform(-0.5, 0.5));
            }
        }
        for (int k = 0; k < 3; ++k) {
            // Free points fall at radius 1.5 to 2.2, between the hole's largest radius and the
            // outline's smallest.
            const double a = uniform(0, 2 * M_PI), r = uniform(1.5, 2.2);
            script += QString("point %1 %2\n").arg(r * std::cos(a)).arg(r * std::sin(a));
        }
        ScriptedUiServices ui;
        TestEditor m(0);
        const TMeshScriptResult built = RunMeshScript(m, script);
        ASSERT_EQ(built.errors, 0) << built.log.join('\n').toStdString();
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0) << script.toStdString();
        d.roughMesh();
        EXPECT_EQ(CheckMesh(m, d), "") << script.toStdString();
        EXPECT_EQ(d.meshProblems, 0);
        EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('\n').toStdString();
        double covered = 0.0;
        for (const RCellTriangle& t : m.mesh.cell) {
            const RGridPoint &a = m.mesh.gridPoint[static_cast<size_t>(t.node[0])],
                             &b = m.mesh.gridPoint[static_cast<size_t>(t.node[1])],
                             &c = m.mesh.gridPoint[static_cast<size_t>(t.node[2])];
            // Half the cross product, positive for a counter-clockwise cell.
            covered += 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        }
        ASSERT_EQ(m.paths.size(), 2u);
        const double expected
            = std::fabs(PiecesArea(m, m.paths[0].segments)) - std::fabs(PiecesArea(m, m.paths[1].segments));
        EXPECT_NEAR(covered, expected, 1e-9 * expected) << script.toStdString();
    }
}

} // namespace
