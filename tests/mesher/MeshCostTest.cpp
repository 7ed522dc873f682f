// The mesher's work follows its nodes, not the size of the box around the drawing: the check for
// nodes near a segment piece, the lattice of the first refinement and the point location between
// parts far apart, each against the plain loops that they stand for.
#include "MeshTestSupport.h"
#include "mesher/MeshLattice.h"
#include "mesher/MeshNodeFinder.h"

#include <random>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

// The plain check: every node against every piece, with the same box cut.
bool ScanNodeOnPiece(
    const RTriangleMesh& mesh, size_t first, const std::vector<std::pair<int, int>>& pieces, double tol)
{
    for (size_t n = first; n < mesh.gridPoint.size(); ++n) {
        const RGridPoint& g = mesh.gridPoint[n];
        for (const auto& [a, b] : pieces) {
            const RGridPoint &p = mesh.gridPoint[static_cast<size_t>(a)], &q = mesh.gridPoint[static_cast<size_t>(b)];
            if (g.x < std::min(p.x, q.x) - tol || g.x > std::max(p.x, q.x) + tol || g.y < std::min(p.y, q.y) - tol
                || g.y > std::max(p.y, q.y) + tol || a == static_cast<int>(n) || b == static_cast<int>(n))
                continue;
            if (RTriangleMesh::isOnSimpleLine(g.x, g.y, p.x, p.y, q.x, q.y, tol))
                return true;
        }
    }
    return false;
}

int AddNode(RTriangleMesh& mesh, double x, double y)
{
    RGridPoint g;
    g.x = x;
    g.y = y;
    mesh.gridPoint.push_back(g);
    return static_cast<int>(mesh.gridPoint.size()) - 1;
}

// Drawings of a few polylines of pieces from short to long, in parts far apart, with one more
// node put within about the tolerance of a piece (on either side of it, or beyond its ends): the
// squares find a node near a piece exactly when the plain check does.
TEST(MeshCost, NodesNearPiecesAreFoundAsByThePlainCheck)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int near = 0, clear = 0;
    for (const double scale : {1e-6, 1.0, 1e9})
        for (const double offset : {0.0, -3e3, 1e12})
            for (int round = 0; round < 150; ++round) {
                RTriangleMesh mesh;
                for (int k = 0; k < 3; ++k)
                    AddNode(mesh, 0.0, 0.0); // the enclosing nodes, never tested
                std::vector<std::pair<int, int>> pieces;
                const double magnitude = std::fabs(offset) + 1e4 * scale;
                const double tol = std::max(1e-10 * scale, 4.0 * (std::nextafter(magnitude, 1e300) - magnitude));
                for (int line = 0; line < 4; ++line) {
                    // Part two lies far away in a corner of its own.
                    const double away = line >= 2 ? 1e4 * scale : 0.0;
                    double x = offset + away + scale * unit(rng), y = offset + away + scale * unit(rng);
                    int previous = AddNode(mesh, x, y);
                    for (int k = 0; k < 12; ++k) {
                        // Pieces from a thousandth of the part to its size.
                        const double length = scale * std::pow(10.0, -3.0 * unit(rng));
                        const double angle = 6.283185307179586 * unit(rng);
                        x += length * std::cos(angle);
                        y += length * std::sin(angle);
                        const int node = AddNode(mesh, x, y);
                        pieces.emplace_back(previous, node);
                        previous = node;
                    }
                }
                const auto [a, b] = pieces[static_cast<size_t>(round) % pieces.size()];
                const RGridPoint p = mesh.gridPoint[static_cast<size_t>(a)], q = mesh.gridPoint[static_cast<size_t>(b)];
                const double t = -0.05 + 1.1 * unit(rng), side = (unit(rng) - 0.5) * 4.0 * tol;
                const double length = std::hypot(q.x - p.x, q.y - p.y);
                AddNode(mesh, p.x + t * (q.x - p.x) - side * (q.y - p.y) / length,
                    p.y + t * (q.y - p.y) + side * (q.x - p.x) / length);
                const bool expected = ScanNodeOnPiece(mesh, 3, pieces, tol);
                ASSERT_EQ(AnyNodeOnPiece(mesh, 3, pieces, tol), expected)
                    << "scale " << scale << " offset " << offset << " round " << round;
                (expected ? near : clear) += 1;
            }
    // Both answers were met often.
    EXPECT_GT(near, 300);
    EXPECT_GT(clear, 300);
}

QString DividedPolygon(int sides, int divisions)
{
    QString script;
    for (int i = 0; i < sides; ++i) {
        const double a = 6.283185307179586 * i / sides;
        script += QStringLiteral("point %1 %2\n").arg(std::cos(a), 0, 'g', 17).arg(std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < sides; ++i)
        script += QStringLiteral("line %1 %2 div=%3\n").arg(i).arg((i + 1) % sides).arg(divisions);
    return script;
}

// A polygon of many divided sides: each node is tested against the few pieces filed near it,
// where every node used to be tested against every piece.
TEST(MeshCost, TheCheckForNodesNearPiecesTestsAFewPiecesANode)
{
    TestEditor m(0);
    Build(m, DividedPolygon(64, 100));
    TestMesher mesher(m);
    ASSERT_EQ(mesher.CheckPath(), 0);
    mesher.roughMesh();
    ASSERT_EQ(mesher.meshProblems, 0);
    ASSERT_EQ(mesher.mesh.gridPoint.size(), 3u + 6400u);
    EXPECT_LE(mesher.pieceTests, 8 * 6400) << "node-piece pairs tested";
}

// A circle of 40000 points and as many lines, as a user types it: cells of the coarse mesh
// beside the circle lie within a rounding of it, and each such cell used to be placed by an
// angle sum over the whole circle (some 270 million pieces in all). Placing the cells, and the
// path check before, look at a few path pieces a point.
TEST(MeshCost, PlacingCellsBesideALongPathLooksAtAFewPiecesACell)
{
    constexpr int kPoints = 40000;
    QString script;
    for (int i = 0; i < kPoints; ++i) {
        const double a = 6.283185307179586 * i / kPoints;
        script += QStringLiteral("point %1 %2\n").arg(std::cos(a), 0, 'g', 17).arg(std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < kPoints; ++i)
        script += QStringLiteral("line %1 %2\n").arg(i).arg((i + 1) % kPoints);
    TestEditor m(0);
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    ASSERT_EQ(RunMeshScript(m, script, limits).errors, 0);
    TestMesher mesher(m);
    ASSERT_EQ(mesher.CheckPath(), 0);
    mesher.roughMesh();
    ASSERT_EQ(mesher.meshProblems, 0);
    EXPECT_EQ(m.mesh.cell.size(), static_cast<size_t>(kPoints - 2));
    EXPECT_LE(mesher.pathPieceTests, 20LL * kPoints) << "path pieces looked at";
}

// A circle of points joined by as many lines, refined by edge splits and by a lattice: each new
// node's outline used to be found by an angle sum over every piece of the outline (as many as the
// points, for each node). The outline filed in rows places a node by the few pieces of its row.
TEST(MeshCost, RefinementPlacesEachNodeByAFewOutlinePieces)
{
    struct Case {
        int variant, points;
    };
    for (const Case c : {Case {3, 200}, Case {1, 150}}) {
        SCOPED_TRACE(c.variant);
        QString script;
        for (int i = 0; i < c.points; ++i) {
            const double a = 6.283185307179586 * i / c.points;
            script += QStringLiteral("point %1 %2\n").arg(std::cos(a), 0, 'g', 17).arg(std::sin(a), 0, 'g', 17);
        }
        for (int i = 0; i < c.points; ++i)
            script += QStringLiteral("line %1 %2 region=3\n").arg(i).arg((i + 1) % c.points);
        TestEditor m(0);
        TMeshScriptLimits limits;
        limits.keepUndo = false;
        ASSERT_EQ(RunMeshScript(m, script, limits).errors, 0);
        TestMesher mesher(m);
        // The edge splits stop at their bound on so fine a circle, and say so: not looked at here.
        mesher.messageSink = nullptr;
        ASSERT_EQ(mesher.CheckPath(), 0);
        mesher.roughMesh();
        const size_t coarse = m.mesh.gridPoint.size();
        korva::testing::Refine(mesher, c.variant);
        ASSERT_EQ(mesher.meshProblems, 0);
        const long long added = static_cast<long long>(m.mesh.gridPoint.size() - coarse);
        ASSERT_GT(added, 2 * c.points);
        // Every node the refinement kept lies in the circle's one outline.
        for (size_t n = coarse; n < m.mesh.gridPoint.size(); ++n)
            ASSERT_EQ(m.mesh.gridPoint[n].outline, 3) << n;
        EXPECT_GT(mesher.regionPieceTests, 0);
        EXPECT_LE(mesher.regionPieceTests, 10 * added) << "outline pieces looked at";
    }
}

// The plain loop that AddUntil stands for.
long long PlainAddUntil(double& s, double d, double target)
{
    long long steps = 0;
    while (s < target) {
        const double next = s + d;
        if (!(next > s))
            return -1;
        s = next;
        ++steps;
    }
    return steps;
}

// Additions that cross zero and powers of two, sums halfway between two doubles (which go to the
// even one), starts far from the origin and steps too small to move: the same count and the same
// last value as the plain loop, bit for bit.
TEST(MeshCost, AddingAStepRepeatedlyIsJumpedExactly)
{
    struct Case {
        const char* what;
        double s, d, target;
    };
    std::vector<Case> cases = {
        {"from zero", 0.0, 0.1, 1000.0},
        {"across zero", -1000.5, 0.3, 1000.0},
        {"a row of the lattice", 0.0, 0.866025403784 * 0.125, 10000.0},
        {"far from the origin", 1e15, 0.625, 1e15 + 1e5},
        {"every sum halfway between two doubles", 1e15, 0.1875, 1e15 + 1e5},
        {"halfway sums from 2^52 on", 0x1p52 - 1000.0, 1.5, 0x1p52 + 1e5},
        {"halfway sums from 2^53 on", 0x1p53 - 1001.0, 3.0, 0x1p53 + 1e5},
        {"halfway sums up to -2^52", -0x1p52 - 1e5, 1.5, -0x1p52 + 1e5},
        {"halfway sums up to -2^53", -0x1p53 - 1e5 - 1.0, 3.0, -0x1p53 + 1e5},
        {"halfway sums across zero", -1e5 - 0.25, 1.5, 1e5},
        {"tiny numbers", 1e-300, 1e-301, 1e-296},
        {"below half a unit in the last place: stuck", 1e16, 0.5, 2e16},
        {"already there", 3.0, 1.0, 3.0},
    };
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 400; ++k) {
        const double s = (unit(rng) < 0.5 ? -1.0 : 1.0) * std::pow(10.0, -6.0 + 22.0 * unit(rng));
        double d = std::fabs(s) * std::pow(10.0, -15.5 + 14.0 * unit(rng));
        if (k % 3 == 0) // a whole number and a half of units in the last place of s
            d = std::ldexp(static_cast<double>(2 * (k % 7) + 1), std::ilogb(s) - 53);
        cases.push_back({"random", s, d, s + d * std::floor(1.0 + 2e5 * unit(rng))});
    }
    for (const Case& c : cases) {
        double plain = c.s, jumped = c.s;
        const long long expected = PlainAddUntil(plain, c.d, c.target);
        ASSERT_EQ(AddUntil(jumped, c.d, c.target), expected) << c.what << ": " << c.s << " + " << c.d;
        ASSERT_EQ(jumped, plain) << c.what << ": " << c.s << " + " << c.d;
    }
}

// Within the margin of a cell of the mesh: inside it, or closer than the margin to an edge.
bool NearCell(const RTriangleMesh& m, double x, double y, double margin)
{
    for (const RCellTriangle& t : m.cell) {
        bool inside = true;
        for (int e = 0; e < 3; ++e) {
            const RGridPoint& a = m.gridPoint[static_cast<size_t>(t.node[(e + 1) % 3])];
            const RGridPoint& b = m.gridPoint[static_cast<size_t>(t.node[(e + 2) % 3])];
            const double ex = b.x - a.x, ey = b.y - a.y;
            if ((x - a.x) * ey - (y - a.y) * ex > 0.0)
                inside = false;
            const double s = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            if (std::hypot(a.x + s * ex - x, a.y + s * ey - y) < margin)
                return true;
        }
        if (inside)
            return true;
    }
    return false;
}

// Parts apart, one with a hole and one bent round a corner, away from the origin: the lattice
// visits the points of the plain loops over the whole box in their order, leaving out only points
// beyond the margin of every cell.
TEST(MeshCost, TheLatticeVisitsThePlainLoopsPointsNearCells)
{
    TestEditor m(0);
    Build(m,
        "point -40 -30\npoint -36 -30\npoint -36 -26\npoint -40 -26\n"
        "line 0 1 div=8\nline 1 2 div=8\nline 2 3 div=8\nline 3 0 div=8\n"
        "point -39 -29\npoint -37 -29\npoint -37 -27\npoint -39 -27\n"
        "line 4 5 div=4\nline 5 6 div=4\nline 6 7 div=4\nline 7 4 div=4\n"
        "point 30 20\npoint 36 20\npoint 36 22\npoint 32 22\npoint 32 26\npoint 30 26\n"
        "line 8 9 div=12\nline 9 10 div=4\nline 10 11 div=8\nline 11 12 div=8\nline 12 13 div=4\nline 13 8 div=12\n");
    TestMesher mesher(m);
    ASSERT_EQ(mesher.CheckPath(), 0);
    mesher.roughMesh();
    ASSERT_EQ(mesher.meshProblems, 0);
    const RDelaunay& d = mesher.delaunay;
    const double h = mesher.maxEdgeLength, margin = 4.0 * mesher.MeshingTolerance();
    std::vector<std::pair<double, double>> plain, near;
    int row = 1;
    for (double y = d.yMin + 0.866025403784 * h; y < d.yMax; y += 0.866025403784 * h, ++row)
        for (double x = d.xMin + (row % 2 == 1 ? 0.5 * h : h); x < d.xMax; x += h) {
            plain.emplace_back(x, y);
            if (NearCell(mesher.mesh, x, y, margin))
                near.emplace_back(x, y);
        }
    RMeshLattice lattice(mesher.mesh, d.xMin, d.yMin, d.xMax, d.yMax, h, margin);
    std::vector<std::pair<double, double>> visited;
    double x, y;
    while (lattice.Next(x, y))
        visited.emplace_back(x, y);
    // In the plain loops' order, and holding every point near a cell.
    size_t at = 0;
    for (const auto& point : visited) {
        while (at < plain.size() && plain[at] != point)
            ++at;
        ASSERT_LT(at, plain.size()) << "a point the plain loops never reach, or out of order: " << point.first << " "
                                    << point.second;
    }
    for (const auto& point : near)
        EXPECT_TRUE(std::find(visited.begin(), visited.end(), point) != visited.end())
            << point.first << " " << point.second;
    EXPECT_GT(near.size(), 100u);
    // The box between the parts is passed over.
    EXPECT_LT(visited.size(), near.size() + near.size() / 4);
    EXPECT_LT(4 * visited.size(), plain.size());
}

// Refines with variant 1, giving up (with the stop request) after many progress calls, of which
// the lattice makes one a row it visits and the smoothing one a pass; how many calls it took.
int LatticeProgressCalls(TestMesher& mesher)
{
    int calls = 0;
    mesher.progressSink = [&](int) {
        if (++calls > 20000)
            mesher.stopRequest = 1;
    };
    mesher.smallMesh_type1();
    return calls;
}

// Two unit squares far apart along the diagonal: the lattice between them used to be walked
// point by point (16 s for an 8-node mesh 10,000 apart), every point of the first square was
// located by a scan of all cells once a walk from the second had failed, and the squares that
// find a node near a point were cut from the whole box, so that one held a whole unit square.
TEST(MeshCost, TwoSquaresFarApartCostWhatTwoCloseOnesCost)
{
    struct Result {
        int calls;
        long long points, scans, nearTests;
        size_t nodes;
    };
    auto run = [](int apart, int divisions) {
        TestEditor m(0);
        Build(m,
            QStringLiteral("point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n"
                           "point %1 %1\npoint %2 %1\npoint %2 %2\npoint %1 %2\n"
                           "line 0 1 div=%3\nline 1 2 div=%3\nline 2 3 div=%3\nline 3 0 div=%3\n"
                           "line 4 5 div=%3\nline 5 6 div=%3\nline 6 7 div=%3\nline 7 4 div=%3\n")
                .arg(apart)
                .arg(apart + 1)
                .arg(divisions));
        TestMesher mesher(m);
        EXPECT_EQ(mesher.CheckPath(), 0);
        mesher.roughMesh();
        const int calls = LatticeProgressCalls(mesher);
        EXPECT_EQ(mesher.stopRequest, 0) << apart << " apart";
        EXPECT_EQ(mesher.meshProblems, 0) << apart << " apart";
        return Result {calls, mesher.latticePoints, mesher.triangulation.fullScans, mesher.nearNodeTests,
            mesher.mesh.gridPoint.size()};
    };
    for (const int divisions : {1, 16}) {
        SCOPED_TRACE(divisions);
        const Result close = run(2, divisions), far = run(10000, divisions);
        EXPECT_LE(far.calls, close.calls + 20);
        EXPECT_LE(far.points, close.points + close.points / 4 + 4);
        EXPECT_LE(far.nodes, close.nodes + close.nodes / 4 + 4);
        EXPECT_LE(close.scans, 4);
        EXPECT_LE(far.scans, 4);
        // Nodes compared for a point near a node: the squares follow the spacing, not the box.
        EXPECT_LE(far.nearTests, 2 * close.nearTests + 16);
    }
}

// A 1,000-wide square at 1e15 and a unit triangle at the origin: the lattice of 1,000 spacing
// over a box 1e15 wide used to run for ever; now it ends at once with a mesh.
TEST(MeshCost, ASquareAt1e15WithATriangleAtTheOriginMeshes)
{
    TestEditor m(0);
    Build(m,
        "point 1e15 1e15\npoint 1000000000001000 1e15\npoint 1000000000001000 1000000000001000\n"
        "point 1e15 1000000000001000\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
        "point 0 0\npoint 1 0\npoint 0 1\nline 4 5\nline 5 6\nline 6 4\n");
    TestMesher mesher(m);
    ASSERT_EQ(mesher.CheckPath(), 0);
    mesher.roughMesh();
    ASSERT_EQ(mesher.meshProblems, 0);
    EXPECT_LE(LatticeProgressCalls(mesher), 30);
    EXPECT_EQ(mesher.stopRequest, 0);
    EXPECT_EQ(mesher.meshProblems, 0);
    EXPECT_GE(mesher.mesh.cell.size(), 3u);
    EXPECT_LE(mesher.latticePoints, 20);
}

} // namespace
