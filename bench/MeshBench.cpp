// Outline mesher speed and quality: a unit square with n divisions per side, a circle of arcs
// with a hole and a 1000:1 strip, each checked, coarse-meshed and refined (edge splits), with the
// time of every phase, the peak memory, the cell rate, the smallest and largest angle, the share
// of angles under 20 degrees, whether the refinement finished (else how many cells still wanted a
// split), how many point locations needed the full scan, and a hash of the mesh (so that a faster
// mesher can show it makes the same mesh).
//
//   mesh_bench [--lifted] [N ...]     (square divisions; default 50 100 200 400 1000)
//   mesh_bench --drawing [N ...]   (a polygon of N segments built through the editor's checks,
//                                   as korva-mesh does, then path-checked and coarse-meshed;
//                                   default 1000 10000 100000)
//   mesh_bench --circle [N ...]    (a circle of N points joined by N lines, as a user types it,
//                                   built, path-checked and coarse-meshed the same way, with the
//                                   path pieces that telling inside from outside looked at;
//                                   default 10000 20000 40000 100000)
//   mesh_bench --refine [N ...]    (a circle of N points joined by N lines, as a user types it,
//                                   coarse-meshed and refined by edge splits, and up to 4000
//                                   points by the lattice, with the outline pieces that finding
//                                   each new node's outline looked at; default 1000 4000 10000)
//   mesh_bench --sides [S ...]     (a regular polygon of S sides of 1000 divisions each, built and
//                                   coarse-meshed the same way, with the node-piece pairs that
//                                   the check for nodes near a piece tested; default 16 64 128)
//   mesh_bench --apart [D ...]     (two unit squares of 100 divisions a side, D apart along the
//                                   diagonal, refined by each variant; then a 1000-wide square at
//                                   1e15 with a unit triangle at the origin; default 2 1000 10000)
//
// --lifted lets the edge splits run until no cell wants one (the bound on attempts lifted), on
// the squares only, to show how the splitting itself grows with the size.
#include "mesher/MeshGrid.h"
#include "mesher/MeshScript.h"
#include "mesher/ROutlineMesher.h"

#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace korva;

namespace {

QString Square(int n)
{
    return QStringLiteral("point 0 0\npoint 1 0\npoint 1 1\npoint 0 1\n"
                          "line 0 1 div=%1\nline 1 2 div=%1\nline 2 3 div=%1\nline 3 0 div=%1\n")
        .arg(n);
}

QString CircleWithHole()
{
    return QStringLiteral("point 3 0\npoint 0 3\npoint -3 0\npoint 0 -3\n"
                          "arc 0 1 -3 div=40\narc 1 2 -3 div=40\narc 2 3 -3 div=40\narc 3 0 -3 div=40\n"
                          "point 1 0\npoint -1 0\narc 4 5 -1 div=30\narc 5 4 -1 div=30\n");
}

QString Strip()
{
    return QStringLiteral("point 0 0\npoint 1000 0\npoint 1000 1\npoint 0 1\n"
                          "line 0 1 div=1000\nline 1 2 div=1\nline 2 3 div=1000\nline 3 0 div=1\n");
}

std::uint64_t Hash(const RTriangleMesh& m)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    };
    for (const RGridPoint& g : m.gridPoint) {
        mix(&g.x, sizeof g.x);
        mix(&g.y, sizeof g.y);
    }
    for (const RCellTriangle& c : m.cell)
        mix(c.node, sizeof c.node);
    return h;
}

struct Angles {
    double smallest = 180.0;
    double largest = 0.0;
    double shareUnder20 = 0.0; // of all cell angles
};

Angles MeasureAngles(const RTriangleMesh& m)
{
    Angles r;
    size_t under = 0, all = 0;
    for (const RCellTriangle& t : m.cell)
        for (int k = 0; k < 3; ++k) {
            const RGridPoint &a = m.gridPoint[static_cast<size_t>(t.node[k])],
                             &b = m.gridPoint[static_cast<size_t>(t.node[(k + 1) % 3])],
                             &c = m.gridPoint[static_cast<size_t>(t.node[(k + 2) % 3])];
            const double angle = std::fabs(RMeshEditor::getAngle(a.x, a.y, b.x, b.y, a.x, a.y, c.x, c.y)) * 180.0 / M_PI;
            r.smallest = std::min(r.smallest, angle);
            r.largest = std::max(r.largest, angle);
            under += angle < 20.0 ? 1 : 0;
            ++all;
        }
    r.shareUnder20 = all ? static_cast<double>(under) / static_cast<double>(all) : 0.0;
    return r;
}

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void Run(const char* name, const QString& script, bool lifted)
{
    RTriangleMesh mesh;
    RMeshEditor editor(mesh, 0);
    RunMeshScript(editor, script);
    RDelaunay triangulation(&mesh);
    ROutlineMesher delaunay(editor, triangulation);
    delaunay.unboundedSplits = lifted;
    if (std::getenv("MESH_BENCH_MESSAGES"))
        delaunay.messageSink = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    QElapsedTimer timer;
    timer.start();
    const int problems = delaunay.CheckPath();
    const double check = timer.nsecsElapsed() / 1e9;
    timer.restart();
    delaunay.roughMesh();
    const double rough = timer.nsecsElapsed() / 1e9;
    const size_t coarseCells = mesh.cell.size();
    timer.restart();
    delaunay.smallMesh_type3();
    const double refine = timer.nsecsElapsed() / 1e9;
    const double total = check + rough + refine;
    const Angles angles = MeasureAngles(mesh);
    char finished[64];
    if (delaunay.unfinishedCells > 0)
        std::snprintf(finished, sizeof finished, "UNFINISHED (%d cells)", delaunay.unfinishedCells);
    else
        std::snprintf(finished, sizeof finished, "finished");
    std::printf("%-16s problems %d/%d  check %.3f s  coarse %.3f s (%zu cells)  refine %.3f s  nodes %zu cells %zu  "
                "%.0f cells/s  angles %.2f..%.2f  under 20: %.2f %%  %s  full scans %lld  peak %ld kB  hash %016llx\n",
        name, problems, delaunay.meshProblems, check, rough, coarseCells, refine, mesh.gridPoint.size(),
        mesh.cell.size(), mesh.cell.size() / std::max(total, 1e-9), angles.smallest, angles.largest,
        angles.shareUnder20 * 100.0, finished, triangulation.fullScans, PeakKilobytes(),
        static_cast<unsigned long long>(Hash(mesh)));
    std::fflush(stdout);
}

// A polygon of n points on a wavy circle joined by n lines, as a script.
QString Polygon(int n)
{
    QString script;
    script.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const double r = 1.0 + 0.05 * std::sin(17.0 * a);
        script += QStringLiteral("point %1 %2\n").arg(r * std::cos(a), 0, 'g', 17).arg(r * std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < n; ++i)
        script += QStringLiteral("line %1 %2\n").arg(i).arg((i + 1) % n);
    return script;
}

// A circle of n points joined by n lines, as a script: three successive points lie within a
// rounding of a line, which the coarse mesh's cells over them put close to the path.
QString Circle(int n)
{
    QString script;
    script.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        script += QStringLiteral("point %1 %2\n").arg(std::cos(a), 0, 'g', 17).arg(std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < n; ++i)
        script += QStringLiteral("line %1 %2\n").arg(i).arg((i + 1) % n);
    return script;
}

// Builds the drawing through the editor's checks, as korva-mesh does, then path-checks and
// coarse-meshes it, with the time of each step and the node-piece pairs that the check for nodes
// near a piece tested.
void RunDrawing(const QString& name, const QString& script)
{
    RTriangleMesh mesh;
    RMeshEditor editor(mesh, 100);
    TMeshScriptLimits limits;
    limits.keepUndo = false;
    QElapsedTimer timer;
    timer.start();
    const TMeshScriptResult result = RunMeshScript(editor, script, limits);
    const double build = timer.nsecsElapsed() / 1e9;
    RDelaunay triangulation(&mesh);
    ROutlineMesher delaunay(editor, triangulation);
    timer.restart();
    const int problems = delaunay.CheckPath();
    const double check = timer.nsecsElapsed() / 1e9;
    timer.restart();
    delaunay.roughMesh();
    const double rough = timer.nsecsElapsed() / 1e9;
    std::printf("%s  build+checks %.3f s  path check %.3f s  coarse mesh %.3f s  (%d messages, problems %d, mesh "
                "problems %d, nodes %zu, cells %zu, node-piece tests %lld, path pieces %lld, hash %016llx)\n",
        qPrintable(name), build, check, rough, static_cast<int>(result.log.size()), problems, delaunay.meshProblems,
        mesh.gridPoint.size(), mesh.cell.size(), delaunay.pieceTests, delaunay.pathPieceTests,
        static_cast<unsigned long long>(Hash(mesh)));
    std::fflush(stdout);
}

// Refines the circle of n points by edge splits and by the lattice, with the time of each step
// and the outline pieces looked at to find the outline of each new node. The lattice is as fine
// as the circle's pieces: beyond 4000 points it holds millions of nodes, and is left out.
void RunRefinedCircle(int n)
{
    const QString script = Circle(n);
    for (const int variant : {3, 1}) {
        if (variant == 1 && n > 4000)
            continue;
        RTriangleMesh mesh;
        RMeshEditor editor(mesh, 100);
        TMeshScriptLimits limits;
        limits.keepUndo = false;
        RunMeshScript(editor, script, limits);
        // As korva-mesh does: the refinement's point-on-segment tests look segments up in a grid.
        RMeshGrid grid(editor);
        editor.grid = &grid;
        RDelaunay triangulation(&mesh);
        ROutlineMesher delaunay(editor, triangulation);
        QElapsedTimer timer;
        timer.start();
        const int problems = delaunay.CheckPath();
        delaunay.roughMesh();
        const double rough = timer.nsecsElapsed() / 1e9;
        const size_t coarse = mesh.gridPoint.size();
        timer.restart();
        if (variant == 1)
            delaunay.smallMesh_type1();
        else
            delaunay.smallMesh_type3();
        const double refine = timer.nsecsElapsed() / 1e9;
        std::printf("circle %6d points  variant %d  check+coarse %.3f s  refine %.3f s  (problems %d/%d, nodes %zu "
                    "(%zu refined), cells %zu, outline pieces %lld, %.1f a refined node, hash %016llx)\n",
            n, variant, rough, refine, problems, delaunay.meshProblems, mesh.gridPoint.size(),
            mesh.gridPoint.size() - coarse, mesh.cell.size(), delaunay.regionPieceTests,
            static_cast<double>(delaunay.regionPieceTests) / std::max<size_t>(1, mesh.gridPoint.size() - coarse),
            static_cast<unsigned long long>(Hash(mesh)));
        std::fflush(stdout);
    }
}

// A regular polygon of the given sides, each cut into 1000 divisions, as a script.
QString DividedPolygon(int sides)
{
    QString script;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * i / sides;
        script += QStringLiteral("point %1 %2\n").arg(std::cos(a), 0, 'g', 17).arg(std::sin(a), 0, 'g', 17);
    }
    for (int i = 0; i < sides; ++i)
        script += QStringLiteral("line %1 %2 div=1000\n").arg(i).arg((i + 1) % sides);
    return script;
}

void RunApart(const char* name, const QString& script)
{
    for (const int variant : {1, 2, 3}) {
        RTriangleMesh mesh;
        RMeshEditor editor(mesh, 0);
        RunMeshScript(editor, script);
        RDelaunay triangulation(&mesh);
        ROutlineMesher delaunay(editor, triangulation);
        QElapsedTimer timer;
        timer.start();
        const int problems = delaunay.CheckPath();
        delaunay.roughMesh();
        const double rough = timer.nsecsElapsed() / 1e9;
        timer.restart();
        if (variant == 1)
            delaunay.smallMesh_type1();
        else if (variant == 2)
            delaunay.smallMesh_type2();
        else
            delaunay.smallMesh_type3();
        const double refine = timer.nsecsElapsed() / 1e9;
        std::printf("%-24s variant %d  check+coarse %.3f s  refine %.3f s  (problems %d/%d, nodes %zu, cells %zu, "
                    "lattice points %lld, full scans %lld, hash %016llx)\n",
            name, variant, rough, refine, problems, delaunay.meshProblems, mesh.gridPoint.size(), mesh.cell.size(),
            delaunay.latticePoints, triangulation.fullScans, static_cast<unsigned long long>(Hash(mesh)));
        std::fflush(stdout);
    }
}

QString TwoSquares(int distance)
{
    QString script;
    for (const int at : {0, distance})
        script += QStringLiteral("point %1 %1\npoint %2 %1\npoint %2 %2\npoint %1 %2\n").arg(at).arg(at + 1);
    for (const int first : {0, 4})
        for (int k = 0; k < 4; ++k)
            script += QStringLiteral("line %1 %2 div=100\n").arg(first + k).arg(first + (k + 1) % 4);
    return script;
}

QString FarSquareAndTriangle()
{
    return QStringLiteral("point 1e15 1e15\npoint 1000000000001000 1e15\npoint 1000000000001000 1000000000001000\n"
                          "point 1e15 1000000000001000\nline 0 1\nline 1 2\nline 2 3\nline 3 0\n"
                          "point 0 0\npoint 1 0\npoint 0 1\nline 4 5\nline 5 6\nline 6 4\n");
}

std::vector<int> Counts(int argc, char** argv, std::vector<int> fallback)
{
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    return counts.empty() ? fallback : counts;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--sides") == 0) {
        for (const int n : Counts(argc, argv, {16, 64, 128}))
            RunDrawing(QStringLiteral("polygon %1 sides of 1000 divisions").arg(n, 4), DividedPolygon(n));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--circle") == 0) {
        for (const int n : Counts(argc, argv, {10000, 20000, 40000, 100000}))
            RunDrawing(QStringLiteral("circle %1 points").arg(n, 6), Circle(n));
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--refine") == 0) {
        for (const int n : Counts(argc, argv, {1000, 4000, 10000}))
            RunRefinedCircle(n);
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--apart") == 0) {
        for (const int d : Counts(argc, argv, {2, 1000, 10000}))
            RunApart(QStringLiteral("two squares %1 apart").arg(d).toUtf8().constData(), TwoSquares(d));
        RunApart("square at 1e15, triangle", FarSquareAndTriangle());
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--drawing") == 0) {
        for (const int n : Counts(argc, argv, {1000, 10000, 100000}))
            RunDrawing(QStringLiteral("polygon %1 segments").arg(n, 6), Polygon(n));
        return 0;
    }
    std::vector<int> sizes;
    bool lifted = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lifted") == 0)
            lifted = true;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {50, 100, 200, 400, 1000};
    for (const int n : sizes)
        Run(QStringLiteral("square %1%2").arg(n).arg(lifted ? " lifted" : "").toUtf8().constData(), Square(n), lifted);
    if (lifted)
        return 0;
    Run("circle+hole", CircleWithHole(), false);
    Run("strip 1000:1", Strip(), false);
    return 0;
}
