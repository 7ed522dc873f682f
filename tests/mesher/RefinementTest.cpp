#include "MeshTestSupport.h"
#include "mesher/MeshSoundness.h"
#include "support/ScriptedUiServices.h"

#include <cmath>
#include <functional>

using namespace korva;
using korva::testing::Build;
using korva::testing::TestEditor;
using korva::testing::TestMesher;

namespace {

// Links both ways, every cell counter-clockwise with a positive area; the covered area.
std::string CheckCells(const RMeshEditor& m, const ROutlineMesher& d, double& area)
{
    area = 0.0;
    for (size_t c = 0; c < m.mesh.cell.size(); ++c) {
        const RCellTriangle& t = m.mesh.cell[c];
        const RGridPoint &a = m.mesh.gridPoint[static_cast<size_t>(t.node[0])],
                         &b = m.mesh.gridPoint[static_cast<size_t>(t.node[1])],
                         &q = m.mesh.gridPoint[static_cast<size_t>(t.node[2])];
        const double twice = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
        if (!(twice > 0.0) || d.getDirection(t.node[0], t.node[1], t.node[2]) != -1)
            return "cell " + std::to_string(c) + " is not counter-clockwise";
        area += twice / 2;
        for (int e = 0; e < 3; ++e) {
            if (t.neighbor[e] < 0)
                continue;
            const RCellTriangle& u = m.mesh.cell[static_cast<size_t>(t.neighbor[e])];
            bool back = false;
            for (int k = 0; k < 3; ++k)
                back = back
                    || (u.neighbor[k] == static_cast<int>(c) && u.node[k] == t.opposite[e]
                        && u.opposite[k] == t.node[e]);
            if (!back)
                return "cell " + std::to_string(c) + " is not linked back";
        }
    }
    // The refinement list stays sorted and lists exactly the cells with a refinement edge.
    const std::vector<int> listed = d.delaunay.refineList.cells();
    for (size_t i = 1; i < listed.size(); ++i)
        if (m.mesh.cell[static_cast<size_t>(listed[i - 1])].refineKey
            > m.mesh.cell[static_cast<size_t>(listed[i])].refineKey)
            return "refinement list out of order";
    size_t withEdge = 0;
    for (const RCellTriangle& t : m.mesh.cell)
        withEdge += t.refineEdge >= 0 ? 1 : 0;
    if (withEdge != listed.size())
        return "refinement list does not match the cells";
    return {};
}

const char* kRing = "point 3 0\npoint 0 3\npoint -3 0\npoint 0 -3\n"
                    "arc 0 1 -3 div=6\narc 1 2 -3 div=6\narc 2 3 -3 div=6\narc 3 0 -3 div=6\n"
                    "point 1 0\npoint -1 0\narc 4 5 -1 div=5\narc 5 4 -1 div=5\n";

struct Refined {
    ScriptedUiServices ui;
    TestEditor m {0};
    TestMesher d {m};
    double coarseArea = 0.0;
    explicit Refined(const QString& script, bool scan = false)
    {
        d.delaunay.scanLocate = scan;
        Build(m, script);
        EXPECT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        EXPECT_EQ(CheckCells(m, d, coarseArea), "");
    }
    void Run(int variant) { korva::testing::Refine(d, variant); }
};

TEST(Refinement, VariantsKeepTheMeshValid)
{
    for (const int variant : {1, 2, 3}) {
        SCOPED_TRACE(variant);
        Refined r(kRing);
        const size_t coarseNodes = r.m.mesh.gridPoint.size();
        std::vector<int> progress;
        QStringList status;
        r.d.progressSink = [&](int p) { progress.push_back(p); };
        r.d.statusSink = [&](const QString& s) { status.append(s); };
        r.Run(variant);
        double area = 0.0;
        EXPECT_EQ(CheckCells(r.m, r.d, area), "");
        EXPECT_NEAR(area, r.coarseArea, 1e-9);
        EXPECT_EQ(CheckMeshSoundness(r.d).faults, QStringList {});
        EXPECT_GT(r.m.mesh.gridPoint.size(), coarseNodes + 20);
        EXPECT_EQ(progress.back(), 99);
        if (variant != 3) { // the split phase follows the first cell's key, which may fall back
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        }
        EXPECT_TRUE(status.contains("correct grid point"));
        EXPECT_TRUE(r.ui.Texts().isEmpty());
        // No node is left that only three cells meet at.
        std::vector<int> ring, cells;
        for (size_t n = 0; n < r.m.mesh.gridPoint.size(); ++n) {
            r.d.getNeighborhood(static_cast<int>(n), ring, cells);
            EXPECT_NE(cells.size(), 3u) << n;
        }
    }
}

TEST(Refinement, StopAtEveryCheckpointLeavesAValidMesh)
{
    for (const int variant : {1, 2, 3}) {
        // Count the progress reports of a whole run, then stop after each of them in turn.
        int reports = 0;
        {
            Refined r(kRing);
            r.d.progressSink = [&](int) { ++reports; };
            r.Run(variant);
        }
        for (int stopAt = 1; stopAt <= reports; ++stopAt) {
            SCOPED_TRACE(::testing::Message() << "variant " << variant << " stop after report " << stopAt);
            Refined r(kRing);
            int seen = 0;
            r.d.progressSink = [&](int) {
                if (++seen == stopAt)
                    r.d.stopRequest = 1;
            };
            r.Run(variant);
            EXPECT_EQ(seen, stopAt);
            double area = 0.0;
            EXPECT_EQ(CheckCells(r.m, r.d, area), "");
            EXPECT_NEAR(area, r.coarseArea, 1e-9);
            EXPECT_EQ(CheckMeshSoundness(r.d).faults, QStringList {});
        }
    }
}

TEST(Refinement, LatticeRows)
{
    Refined r("point 0 0\npoint 10 0\npoint 10 10\npoint 0 10\nline 0 1 div=10\nline 1 2 div=10\nline 2 3 div=10\nline "
              "3 0 div=10\n");
    ASSERT_DOUBLE_EQ(r.d.maxEdgeLength, 1.0);
    const size_t coarse = r.m.mesh.gridPoint.size();
    // Stop as soon as smoothing would start, to see the lattice as laid.
    r.d.statusSink = [&](const QString& s) {
        if (s == "correct grid point")
            r.d.stopRequest = 1;
    };
    r.d.smallMesh_type1();
    std::vector<std::pair<double, double>> lattice;
    for (size_t n = coarse; n < r.m.mesh.gridPoint.size(); ++n)
        lattice.emplace_back(r.m.mesh.gridPoint[n].x, r.m.mesh.gridPoint[n].y);
    // Eleven rows of nine or ten points; points on boundary nodes are not inserted.
    ASSERT_FALSE(lattice.empty());
    EXPECT_NEAR(lattice[0].second, 0.866025403784, 1e-12);
    EXPECT_NEAR(lattice[0].first, 0.5, 1e-12);
    size_t secondRow = 0;
    while (secondRow < lattice.size() && lattice[secondRow].second < 1.0)
        ++secondRow;
    ASSERT_LT(secondRow, lattice.size());
    EXPECT_EQ(secondRow, 10u);
    EXPECT_NEAR(lattice[secondRow].first, 1.0, 1e-12);
    EXPECT_NEAR(lattice[secondRow].second, 2 * 0.866025403784, 1e-12);
    for (size_t n = coarse; n < r.m.mesh.gridPoint.size(); ++n)
        EXPECT_EQ(r.m.mesh.gridPoint[n].kind, 1);

    // Without a boundary spacing no lattice is laid.
    Refined flat(korva::testing::kUnitSquare);
    flat.d.maxEdgeLength = 0.0;
    const size_t nodes = flat.m.mesh.gridPoint.size();
    flat.d.smallMesh_type1();
    EXPECT_EQ(flat.m.mesh.gridPoint.size(), nodes);
}

TEST(Refinement, EdgeSplitsStayInsideTheEdge)
{
    // A coarse strip whose boundary sizes exceed its width: the split formula would leave the
    // edge; every split point lies between its edge's ends and the run ends.
    Refined r("point 0 0\npoint 20 0\npoint 20 0.5\npoint 0 0.5\nline 0 1 div=2\nline 1 2\nline 2 3 div=2\nline 3 0\n");
    r.d.smallMesh_type3();
    double area = 0.0;
    EXPECT_EQ(CheckCells(r.m, r.d, area), "");
    EXPECT_NEAR(area, 10.0, 1e-9);
    for (const RGridPoint& g : r.m.mesh.gridPoint)
        if (g.kind == 1) {
            EXPECT_GT(g.x, 0.0);
            EXPECT_LT(g.x, 20.0);
            EXPECT_GT(g.y, 0.0);
            EXPECT_LT(g.y, 0.5);
        }
}

// A square of 100 divisions a side needs more splits than the attempts allowed: the run says
// how many cells still want one, and only with the bound lifted does it finish, with the
// angles the splitting is meant to give.
TEST(Refinement, EdgeSplitsSayWhenTheyRunOutOfAttempts)
{
    const QString square = "point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=100\nline 1 2 div=100\n"
                           "line 2 3 div=100\nline 3 0 div=100\n";
    Refined bounded(square);
    bounded.d.smallMesh_type3();
    EXPECT_GT(bounded.d.unfinishedCells, 100);
    ASSERT_EQ(bounded.ui.Texts().size(), 1);
    EXPECT_EQ(bounded.ui.Texts()[0],
        QString("The refinement stopped at its limit with %1 cells still to split.").arg(bounded.d.unfinishedCells));

    Refined lifted(square);
    lifted.d.unboundedSplits = true;
    lifted.d.smallMesh_type3();
    EXPECT_EQ(lifted.d.unfinishedCells, 0);
    EXPECT_TRUE(lifted.ui.Texts().isEmpty());
    double area = 0.0;
    EXPECT_EQ(CheckCells(lifted.m, lifted.d, area), "");
    EXPECT_NEAR(area, 1.0, 1e-9);
    EXPECT_GT(korva::testing::SmallestAngle(lifted.m.mesh), 20.0);
    EXPECT_GT(lifted.m.mesh.cell.size(), bounded.m.mesh.cell.size());

    // A later variant that finishes clears the count.
    bounded.d.smallMesh_type1();
    EXPECT_EQ(bounded.d.unfinishedCells, 0);
}

// On a square of 700 divisions the coarse mesh holds fans of long thin cells from one boundary
// node; each fan edge split at the spacing from that node would land next to the split point of
// its neighbour, and the flips keep the fan. The first two thousand splits leave no refinement
// node crowding another: every edge at such a node keeps a quarter of its spacing.
TEST(Refinement, EdgeSplitsCrowdNoNodesAtAFanOfThinCells)
{
    Refined r(QString("point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\nline 0 1 div=700\nline 1 2 div=700\n"
                      "line 2 3 div=700\nline 3 0 div=700\n"));
    int attempts = 0;
    r.d.progressSink = [&](int) {
        if (++attempts == 2000)
            r.d.stopRequest = 1;
    };
    r.d.smallMesh_type3();
    ASSERT_EQ(attempts, 2000);
    double area = 0.0;
    EXPECT_EQ(CheckCells(r.m, r.d, area), "");
    EXPECT_NEAR(area, 1.0, 1e-9);
    const std::vector<RGridPoint>& g = r.m.mesh.gridPoint;
    int crowded = 0;
    for (const RCellTriangle& t : r.m.mesh.cell)
        for (int e = 0; e < 3; ++e) {
            const RGridPoint &a = g[static_cast<size_t>(t.node[e])], &b = g[static_cast<size_t>(t.node[(e + 1) % 3])];
            if (a.kind != 1 && b.kind != 1)
                continue;
            const double spacing = a.kind != 1 ? b.size : b.kind != 1 ? a.size : std::min(a.size, b.size);
            crowded += std::hypot(b.x - a.x, b.y - a.y) < 0.25 * spacing ? 1 : 0;
        }
    EXPECT_EQ(crowded, 0);
}

// A regular hexagon of fixed nodes around one refinement node, meshed by insertion.
struct Hexagon {
    TestEditor m {0};
    TestMesher d {m};
    Hexagon(double cx, double cy)
    {
        QString script;
        for (int k = 0; k < 6; ++k)
            script += QString("point %1 %2\n")
                          .arg(std::cos(k * M_PI / 3), 0, 'g', 17)
                          .arg(std::sin(k * M_PI / 3), 0, 'g', 17);
        for (int k = 0; k < 6; ++k)
            script += QString("line %1 %2\n").arg(k).arg((k + 1) % 6);
        Build(m, script);
        EXPECT_EQ(d.CheckPath(), 0);
        d.roughMesh();
        EXPECT_EQ(d.delaunay.MeshInsertPoint(cx, cy, -1, 1, 0, 1.0), 0);
        centre = static_cast<int>(m.mesh.gridPoint.size()) - 1;
    }
    int centre = -1;
};

TEST(Refinement, SmoothingMovesToTheRingCentroidAndBack)
{
    ScriptedUiServices ui;
    Hexagon h(0.2, 0.0);
    std::vector<int> ring, cells;
    EXPECT_DOUBLE_EQ(h.d.getNeighborhood(h.centre, ring, cells), 0.8);
    EXPECT_EQ(ring.size(), 6u);
    EXPECT_EQ(cells.size(), 6u);
    EXPECT_NEAR(h.d.correctInnerPoint(h.centre), 0.04, 1e-12);
    EXPECT_NEAR(h.m.mesh.gridPoint[static_cast<size_t>(h.centre)].x, 0.0, 1e-12);
    EXPECT_NEAR(h.m.mesh.gridPoint[static_cast<size_t>(h.centre)].y, 0.0, 1e-12);
    EXPECT_NEAR(h.d.correctInnerPoint(h.centre), 0.0, 1e-24);
    // Boundary nodes have no ring and never move.
    EXPECT_EQ(h.d.getNeighborhood(3, ring, cells), 0.0);
    EXPECT_TRUE(ring.empty() && cells.empty());
    EXPECT_EQ(h.d.correctInnerPoint(3), 0.0);
    // The hexagon ring accepts its centre, not a point outside it; one entry always.
    h.d.getNeighborhood(h.centre, ring, cells);
    EXPECT_EQ(h.d.checkCorrectPoint(ring, 0.1, 0.1), 1);
    EXPECT_EQ(h.d.checkCorrectPoint(ring, 2.0, 0.0), 0);
    EXPECT_EQ(h.d.checkCorrectPoint({ring[0]}, 5.0, 5.0), 1);
}

TEST(Refinement, ThreeCellNodeIsRemoved)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, "point 0 0\npoint 3 0\npoint 0 3\nline 0 1\nline 1 2\nline 2 0\n");
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    d.roughMesh();
    ASSERT_EQ(d.delaunay.MeshInsertPoint(1, 1, -1, 1, 0, 1.0), 0);
    ASSERT_EQ(m.mesh.cell.size(), 3u);
    const size_t nodes = m.mesh.gridPoint.size();
    d.removeThreeCellNodes();
    EXPECT_EQ(m.mesh.gridPoint.size(), nodes - 1);
    ASSERT_EQ(m.mesh.cell.size(), 1u);
    double area = 0.0;
    EXPECT_EQ(CheckCells(m, d, area), "");
    EXPECT_DOUBLE_EQ(area, 4.5);
    for (const int c : m.mesh.cell[0].constraint)
        EXPECT_GE(c, 0); // the outer edges keep their marks
    // The last node only shortens the list.
    RGridPoint extra;
    m.mesh.gridPoint.push_back(extra);
    d.deleteGridPoint(static_cast<int>(m.mesh.gridPoint.size()) - 1);
    EXPECT_EQ(m.mesh.gridPoint.size(), nodes - 1);
}

TEST(Refinement, WorstAngleOfACell)
{
    TestEditor m(0);
    TestMesher d(m);
    // Angles 100 degrees at node 0 and 40 at nodes 1 and 2.
    const double half = std::sin(50 * M_PI / 180), h = std::cos(50 * M_PI / 180);
    for (const auto& [x, y] : std::vector<std::pair<double, double>> {{0, h}, {-half, 0}, {half, 0}}) {
        RGridPoint g;
        g.x = x;
        g.y = y;
        m.mesh.gridPoint.push_back(g);
    }
    RCellTriangle t;
    t.node[0] = 0;
    t.node[1] = 1;
    t.node[2] = 2;
    t.opposite[0] = t.opposite[1] = t.opposite[2] = 0; // every edge has a neighbour
    m.mesh.cell.push_back(t);
    double value;
    int vertex;
    d.CheckMaxAngle(0, value, vertex);
    EXPECT_NEAR(value, std::cos(100 * M_PI / 180), 1e-12);
    EXPECT_EQ(vertex, 0);
    m.mesh.cell[0].constraint[0] = 4;
    d.CheckMaxAngle(0, value, vertex);
    EXPECT_NEAR(value, std::cos(40 * M_PI / 180), 1e-12);
    EXPECT_EQ(vertex, 1);
    m.mesh.cell[0].opposite[1] = m.mesh.cell[0].opposite[2] = -1;
    d.CheckMaxAngle(0, value, vertex);
    EXPECT_EQ(value, 1e35);
    EXPECT_EQ(vertex, -1);
}

TEST(Refinement, TablesAndConnectivity)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    Build(m, QString(korva::testing::kUnitSquare) + "point 0.5 0.5\n");
    m.outlines[0].name = "plate";
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    d.roughMesh();
    d.SetInteg2Grid();
    ASSERT_EQ(d.regionTables.size(), 1u);
    EXPECT_EQ(d.regionTables[0].name, "plate");
    EXPECT_EQ(d.regionTables[0].items.size(), 3 * m.mesh.cell.size());
    EXPECT_EQ(d.AddIntegTable2("   ", 7, 0), 7);
    EXPECT_EQ(d.AddIntegTable2("PLATE", 7, 0), 0);

    d.SetConnNorm();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(m.mesh.gridPoint[static_cast<size_t>(n)].connections.Length(), 0);
    // Corner (0, 0): the outward diagonal; the free point in the middle: no normal, four
    // neighbours in a closed ring.
    const RGridPoint& corner = m.mesh.gridPoint[3];
    ASSERT_EQ(corner.x, 0.0);
    ASSERT_EQ(corner.y, 0.0);
    EXPECT_NEAR(corner.normalX, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(corner.normalY, -std::sqrt(0.5), 1e-12);
    const RGridPoint& middle = m.mesh.gridPoint.back();
    EXPECT_EQ(middle.kind, 3);
    EXPECT_EQ(middle.normalX, 0.0);
    EXPECT_EQ(middle.normalY, 0.0);
    EXPECT_EQ(middle.connections.Length(), 4);

    // Boundary tables: runs of one name, a negated entry ending each run but the last.
    TestMesher tables(m);
    EXPECT_EQ(tables.AddIntegTable1("side", -1, 5), 0);
    tables.AddIntegTable1("side", 0, 7);
    tables.AddIntegTable1("side", 0, 9);
    EXPECT_EQ(tables.AddIntegTable1("SIDE", -1, 9), 0);
    tables.AddIntegTable1("x", 0, 11);
    tables.AddIntegTable1("x", 0, 12);
    EXPECT_EQ(tables.boundaryTables[0].items, (std::vector<int> {5, 7, -9, 9, 11, 12}));
    EXPECT_EQ(tables.boundaryTables[0].name, "side");
    EXPECT_EQ(tables.AddIntegTable1("new", -1, 4), 1);
}

} // namespace

namespace {

TEST(Refinement, IslandCellsGoToTheIslandWhicheverWayItRuns)
{
    ScriptedUiServices ui;
    TestEditor m(0);
    // A clockwise region with a counter-clockwise island that is no hole (its segments are inner
    // lines), each with its own table.
    Build(m,
        "point 0 0\npoint 0 4\npoint 4 4\npoint 4 0\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
        "point 1 1\npoint 3 1\npoint 3 3\npoint 1 3\nline 4 5 kind=0\nline 5 6 kind=0\nline 6 7 kind=0\nline 7 4 "
        "kind=0\n");
    ASSERT_EQ(m.outlines.size(), 2u);
    ASSERT_GT(m.outlines[0].area, 0.0);
    ASSERT_LT(m.outlines[1].area, 0.0);
    m.outlines[0].name = "region";
    m.outlines[1].name = "island";
    TestMesher d(m);
    ASSERT_EQ(d.CheckPath(), 0);
    d.roughMesh();
    d.SetInteg2Grid();
    ASSERT_EQ(d.regionTables.size(), 2u);
    for (const RIntegral& table : d.regionTables)
        for (size_t k = 0; k < table.items.size(); k += 3) {
            double gx = 0, gy = 0;
            for (size_t j = 0; j < 3; ++j) {
                gx += m.mesh.gridPoint[static_cast<size_t>(table.items[k + j])].x / 3;
                gy += m.mesh.gridPoint[static_cast<size_t>(table.items[k + j])].y / 3;
            }
            const bool inIsland = gx > 1 && gx < 3 && gy > 1 && gy < 3;
            EXPECT_EQ(table.name == "island", inIsland) << gx << ", " << gy;
        }
}

TEST(Refinement, CoarseMeshStoppedAtEverySegmentStaysLinked)
{
    int reports = 0;
    {
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, kRing);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        d.progressSink = [&](int) { ++reports; };
        d.roughMesh();
    }
    for (int stopAt = 1; stopAt <= reports; ++stopAt) {
        ScriptedUiServices ui;
        TestEditor m(0);
        Build(m, kRing);
        TestMesher d(m);
        ASSERT_EQ(d.CheckPath(), 0);
        int seen = 0;
        d.progressSink = [&](int) {
            if (++seen == stopAt)
                d.stopRequest = 1;
        };
        d.roughMesh();
        double area = 0.0;
        EXPECT_EQ(CheckCells(m, d, area), "") << stopAt;
        EXPECT_LE(seen, stopAt + 1);
    }
}

} // namespace

namespace {

// The point location that starts from the last answer, the neighbourhoods found from a cell
// remembered per node and the near-node test through a bucket grid give the plain scans'
// answers, so the meshes are the same node for node: on the ring, on a finely divided square
// with an island of inner lines (nodes on the island's lines and a rim) and on a strip whose
// cells are long and flat.
TEST(Refinement, LocalLocationMakesTheScansMesh)
{
    const char* drawings[] = {kRing,
        "point 0 0\npoint 0 4\npoint 4 4\npoint 4 0\nline 0 1 div=14\nline 1 2 div=14\nline 2 3 div=14\n"
        "line 3 0 div=14\npoint 1 1\npoint 3 1\npoint 3 3\npoint 1 2.5\nline 4 5 kind=0 div=5\n"
        "line 5 6 kind=0 div=5\nline 6 7 kind=0 div=5\nline 7 4 kind=0 div=5\n",
        "point 0 0\npoint 40 0\npoint 40 1\npoint 0 1\nline 0 1 div=40\nline 1 2 div=3\nline 2 3 div=40\n"
        "line 3 0 div=3\n"};
    for (const char* drawing : drawings)
        for (const int variant : {1, 2, 3}) {
            SCOPED_TRACE(variant);
            Refined local(drawing), scan(drawing, true);
            local.Run(variant);
            scan.Run(variant);
            // The edge splits offer points on the edge of a known cell: the walk finds them
            // however thin the cells get, without the scan.
            if (variant == 3) {
                EXPECT_EQ(local.d.delaunay.fullScans, 0);
            }
            ASSERT_EQ(local.m.mesh.gridPoint.size(), scan.m.mesh.gridPoint.size()) << variant;
            ASSERT_EQ(local.m.mesh.cell.size(), scan.m.mesh.cell.size()) << variant;
            for (size_t n = 0; n < local.m.mesh.gridPoint.size(); ++n) {
                EXPECT_EQ(local.m.mesh.gridPoint[n].x, scan.m.mesh.gridPoint[n].x);
                EXPECT_EQ(local.m.mesh.gridPoint[n].y, scan.m.mesh.gridPoint[n].y);
            }
            for (size_t c = 0; c < local.m.mesh.cell.size(); ++c)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(local.m.mesh.cell[c].node[k], scan.m.mesh.cell[c].node[k]);
                    EXPECT_EQ(local.m.mesh.cell[c].neighbor[k], scan.m.mesh.cell[c].neighbor[k]);
                    EXPECT_EQ(local.m.mesh.cell[c].opposite[k], scan.m.mesh.cell[c].opposite[k]);
                }
        }
}

// The lattice covers the drawing's box: its points beyond a round rim are answered without
// scanning every cell (each such scan cost as much as the whole refinement of a large circle).
TEST(Refinement, LatticeBeyondTheRimAvoidsTheScan)
{
    QString drawing;
    const int n = 200;
    for (int i = 0; i < n; ++i)
        drawing += QStringLiteral("point %1 %2\n")
                       .arg(10 * std::cos(2 * M_PI * i / n), 0, 'g', 12)
                       .arg(10 * std::sin(2 * M_PI * i / n), 0, 'g', 12);
    for (int i = 0; i < n; ++i)
        drawing += QStringLiteral("line %1 %2\n").arg(i).arg((i + 1) % n);
    Refined local(drawing), scan(drawing, true);
    local.Run(1);
    scan.Run(1);
    // Hundreds of lattice points fall between the circle and its box; a few near the rim
    // still take the scan.
    EXPECT_LT(local.d.delaunay.fullScans, 100);
    ASSERT_EQ(local.m.mesh.gridPoint.size(), scan.m.mesh.gridPoint.size());
    ASSERT_EQ(local.m.mesh.cell.size(), scan.m.mesh.cell.size());
    for (size_t c = 0; c < local.m.mesh.cell.size(); ++c)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(local.m.mesh.cell[c].node[k], scan.m.mesh.cell[c].node[k]);
}

} // namespace
