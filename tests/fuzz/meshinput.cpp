// Fuzz target: any bytes as a korva-mesh drawing description. Building it through the editor's
// checks must not crash or hang, every reference between the records must stay a valid number,
// a drawing that passes the path check must mesh (and refine) into cells with valid links, a mesh
// the mesher reports no problem with must pass the soundness check, and undoing every step must
// leave an empty drawing.
#include "mesher/MeshScript.h"
#include "mesher/MeshSoundness.h"
#include "mesher/ROutlineMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace korva;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckReferences(const RMeshEditor& m)
{
    const int np = static_cast<int>(m.points.size());
    const int ns = static_cast<int>(m.segments.size());
    for (const RSegment& s : m.segments)
        if (s.start < 0 || s.start >= np || s.end < 0 || s.end >= np || s.start == s.end)
            Fail("segment with bad end points");
    for (int p = 0; p < np; ++p) {
        const RPoint& point = m.points[static_cast<size_t>(p)];
        if (point.group < 0 || point.group >= m.groupCount)
            Fail("group number out of range");
        for (const int s : point.segments)
            if (s < 0 || s >= ns
                || (m.segments[static_cast<size_t>(s)].start != p && m.segments[static_cast<size_t>(s)].end != p))
                Fail("point lists a foreign segment");
    }
    for (const ROutline& o : m.outlines)
        for (const int s : o.segments)
            if (s < 0 || s >= ns)
                Fail("outline lists a bad segment");
}

void Mesh(ROutlineMesher& mesher, int variant)
{
    mesher.roughMesh();
    // A lattice far finer than the drawing would only make the run slow. The lattice is laid
    // over the cells alone, so parts far apart are meshed too.
    const double h = mesher.maxEdgeLength;
    const RTriangleMesh& m = mesher.mesh;
    double area = 0.0;
    for (const RCellTriangle& t : m.cell) {
        const RGridPoint &a = m.gridPoint[static_cast<size_t>(t.node[0])],
                         &b = m.gridPoint[static_cast<size_t>(t.node[1])],
                         &c = m.gridPoint[static_cast<size_t>(t.node[2])];
        area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    const double cells = h > 0.0 ? area / (h * h) : 0.0;
    if (mesher.meshProblems != 0 || !(cells < 2000.0))
        return;
    if (variant == 1)
        mesher.smallMesh_type1();
    else if (variant == 2)
        mesher.smallMesh_type2();
    else
        mesher.smallMesh_type3();
}

// Runs the coarse mesher and a refinement, checks the links of the cells, and meshes the drawing
// once more with the plain scans in place of the indexes: the two meshes must be the same.
void CheckMeshLinks(
    RTriangleMesh& mesh, ROutlineMesher& delaunay, int variant, const QString& script, const TMeshScriptLimits& limits)
{
    Mesh(delaunay, variant);
    {
        RTriangleMesh plain;
        RMeshEditor plainEditor(plain, 1000);
        RunMeshScript(plainEditor, script, limits);
        RDelaunay scanTriangulation(&plain);
        scanTriangulation.scanLocate = true;
        ROutlineMesher scan(plainEditor, scanTriangulation);
        if (scan.CheckPath() != 0)
            Fail("the same drawing checks differently");
        Mesh(scan, variant);
        if (plain.gridPoint.size() != mesh.gridPoint.size() || plain.cell.size() != mesh.cell.size())
            Fail("indexed and scanned meshing differ in counts");
        for (size_t n = 0; n < mesh.gridPoint.size(); ++n)
            if (plain.gridPoint[n].x != mesh.gridPoint[n].x || plain.gridPoint[n].y != mesh.gridPoint[n].y)
                Fail("indexed and scanned meshing differ in a node");
        for (size_t c = 0; c < mesh.cell.size(); ++c)
            for (int k = 0; k < 3; ++k)
                if (plain.cell[c].node[k] != mesh.cell[c].node[k]
                    || plain.cell[c].neighbor[k] != mesh.cell[c].neighbor[k])
                    Fail("indexed and scanned meshing differ in a cell");
    }
    const int nodes = static_cast<int>(mesh.gridPoint.size());
    const int cells = static_cast<int>(mesh.cell.size());
    for (int i = 0; i < cells; ++i) {
        const RCellTriangle& c = mesh.cell[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k) {
            if (c.node[k] < 0 || c.node[k] >= nodes)
                Fail("cell with a bad node");
            if (c.neighbor[k] < -1 || c.neighbor[k] >= cells || c.opposite[k] < -1 || c.opposite[k] >= nodes)
                Fail("cell with a bad link");
        }
        // A run that reported nothing leaves every cell counter-clockwise and linked both ways.
        if (delaunay.meshProblems != 0)
            continue;
        const RGridPoint &a = mesh.gridPoint[static_cast<size_t>(c.node[0])],
                         &b = mesh.gridPoint[static_cast<size_t>(c.node[1])],
                         &q = mesh.gridPoint[static_cast<size_t>(c.node[2])];
        // Rounding may leave a sliver of three nearly collinear nodes with either sign; a cell
        // turned over by more than that is a fault.
        const double longest = std::max(
            {std::hypot(b.x - a.x, b.y - a.y), std::hypot(q.x - b.x, q.y - b.y), std::hypot(a.x - q.x, a.y - q.y)});
        if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) < -1e-9 * longest * longest)
            Fail("cell turned over");
        for (int k = 0; k < 3; ++k) {
            if (c.neighbor[k] < 0)
                continue;
            const RCellTriangle& u = mesh.cell[static_cast<size_t>(c.neighbor[k])];
            bool back = false;
            for (int j = 0; j < 3; ++j)
                back = back || (u.neighbor[j] == i && u.node[j] == c.opposite[k] && u.opposite[j] == c.node[k]);
            if (!back)
                Fail("cells not linked both ways");
        }
    }
    const TMeshSoundness soundness = CheckMeshSoundness(delaunay);
    if (delaunay.meshProblems != 0 && soundness.sound())
        Fail("a mesh with problems passes as sound");
    if (delaunay.meshProblems == 0 && !soundness.sound())
        Fail(("a mesh without reported problems is not sound: " + soundness.faults.join("; ")).toUtf8().constData());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TMeshScriptLimits limits;
    limits.maxItems = 60;
    limits.maxDivisions = 8;
    RTriangleMesh mesh;
    RMeshEditor editor(mesh, 1000);
    RunMeshScript(editor, script, limits);
    CheckReferences(editor);
    (void)DescribeMesh(editor);
    {
        RDelaunay triangulation(&mesh);
        ROutlineMesher delaunay(editor, triangulation);
        if (delaunay.CheckPath() == 0)
            CheckMeshLinks(mesh, delaunay, static_cast<int>(size % 3) + 1, script, limits);
    }
    while (editor.canUndo())
        editor.UndoFU();
    if (!editor.points.empty() || !editor.segments.empty() || !editor.outlines.empty())
        Fail("undoing every step leaves geometry");
    return 0;
}
