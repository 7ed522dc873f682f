// The coarse boundary-fitted mesh: every segment cut into boundary nodes, inserted into a
// Delaunay triangulation, its pieces made constrained edges, the cells outside the domain removed.
#include "mesher/MeshPredicates.h"
#include "mesher/ROutlineMesher.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

// The point of division k of a segment.
void DivisionPoint(const RMeshEditor& m, const RSegment& s, int k, double& x, double& y)
{
    const RPoint& p1 = m.points[static_cast<size_t>(s.start)];
    const RPoint& p2 = m.points[static_cast<size_t>(s.end)];
    const double t = RMeshEditor::calcGridPoint(static_cast<double>(k) / s.divisions, s.ratio);
    if (s.radius == 0.0) {
        x = p1.x + t * (p2.x - p1.x);
        y = p1.y + t * (p2.y - p1.y);
        return;
    }
    double cx, cy;
    RMeshEditor::segmentCenter(p1.x, p1.y, p2.x, p2.y, s.radius, cx, cy);
    const double theta
        = RMeshEditor::arccos(((p2.x - cx) * (p1.x - cx) + (p2.y - cy) * (p1.y - cy)) / (s.radius * s.radius));
    const double a = t * theta, dx = p1.x - cx, dy = p1.y - cy;
    if (s.radius > 0.0) {
        x = cx + dx * std::cos(a) + dy * std::sin(a);
        y = cy - dx * std::sin(a) + dy * std::cos(a);
    } else {
        x = cx + dx * std::cos(a) - dy * std::sin(a);
        y = cy + dx * std::sin(a) + dy * std::cos(a);
    }
}

} // namespace

ROutlineMesher::ROutlineMesher(RMeshEditor& editor_, RDelaunay& delaunay_)
    : editor(editor_)
    , delaunay(delaunay_)
    , mesh(*delaunay_.mesh)
{
}

void ROutlineMesher::Message(const QString& text) const
{
    if (messageSink)
        messageSink(text);
}

void ROutlineMesher::roughMesh()
{
    RTriangleMesh& m = mesh;
    if (statusSink)
        statusSink(QStringLiteral("rough mesh"));
    m.gridPoint.clear();
    m.cell.clear();
    delaunay.refineList.clear();
    boundaryTables.clear();
    regionTables.clear();
    meshProblems = 0;

    delaunay.xMax = delaunay.yMax = -1e30;
    delaunay.xMin = delaunay.yMin = 1e30;
    auto widen = [&](double x, double y) {
        delaunay.xMin = std::min(delaunay.xMin, x);
        delaunay.xMax = std::max(delaunay.xMax, x);
        delaunay.yMin = std::min(delaunay.yMin, y);
        delaunay.yMax = std::max(delaunay.yMax, y);
    };
    for (const RSegment& s : editor.segments) {
        const RPoint& p1 = editor.points[static_cast<size_t>(s.start)];
        widen(p1.x, p1.y);
        const int last = s.radius == 0.0 ? 1 : s.divisions;
        for (int k = 1; k <= last; ++k) {
            double x, y;
            if (s.radius == 0.0) {
                x = editor.points[static_cast<size_t>(s.end)].x;
                y = editor.points[static_cast<size_t>(s.end)].y;
            } else {
                DivisionPoint(editor, s, k, x, y);
            }
            widen(x, y);
        }
    }
    if (stopRequest)
        return;

    // The enclosing triangle is made as wide as it is high for a long thin drawing too: one as
    // flat as the drawing leaves the insertions without room and the coarse mesh with slivers.
    const double dx = std::max(delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin), dy = dx;
    auto superNode = [&](double x, double y) {
        RGridPoint g;
        g.x = x;
        g.y = y;
        g.outline = -1;
        g.segment = -1;
        g.kind = 0;
        m.gridPoint.push_back(g);
    };
    superNode(0.5 * (delaunay.xMin + delaunay.xMax), delaunay.yMin + 2.1 * dy);
    superNode(delaunay.xMin - 0.6 * dx, delaunay.yMin - 0.03 * dy);
    superNode(delaunay.xMax + 0.6 * dx, delaunay.yMin - 0.03 * dy);
    RCellTriangle super;
    super.node[0] = 0;
    super.node[1] = 1;
    super.node[2] = 2;
    super.state = -1;
    m.cell.push_back(super);
    maxEdgeLength = 0.0;
    delaunay.minEdgeLength = 1e35;

    // The node at a segment's end point: the one there already, else a new one. A point that
    // cannot be inserted (on a recovered edge, or outside every cell) gets no node.
    // A point met again is answered from its first meeting: no other node can be inserted where
    // one already is, so the search would find the same node.
    std::vector<int> pointNode(editor.points.size(), -1);
    auto endNode = [&](int point, double size) {
        int& known = pointNode[static_cast<size_t>(point)];
        if (known >= 0)
            return known;
        const RPoint& p = editor.points[static_cast<size_t>(point)];
        int cell, otherCell, node, otherNode;
        if (delaunay.WhereIsThisPt(p.x, p.y, cell, otherCell, node, otherNode) == 1)
            return known = node;
        if (delaunay.MeshInsertPoint(p.x, p.y, point, 2, p.attribute, size) == 0)
            return known = static_cast<int>(m.gridPoint.size()) - 1;
        ++meshProblems;
        Message(QStringLiteral("This is never happened."));
        return -1;
    };
    auto recover = [&](int from, int to, int segment) {
        if (from >= 0 && to >= 0)
            forceBoundary(from, to, 1, segment);
    };

    const int count = static_cast<int>(editor.segments.size());
    for (int i = 0; i < count; ++i) {
        const RSegment s = editor.segments[static_cast<size_t>(i)];
        const int divisions = std::max(s.divisions, 1);
        const RPoint& p1 = editor.points[static_cast<size_t>(s.start)];
        const RPoint& p2 = editor.points[static_cast<size_t>(s.end)];
        // A segment of no divisions is taken as one.
        const int startNode
            = endNode(s.start, s.divisions >= 1 ? editor.calcDeltaLength(1, i) : std::hypot(p2.x - p1.x, p2.y - p1.y));
        int table = -1;
        if (!s.name.isEmpty() && startNode >= 0)
            table = AddIntegTable1(s.name, -1, startNode);
        if (stopRequest)
            return;
        int previous = startNode;
        double px = editor.points[static_cast<size_t>(s.start)].x, py = editor.points[static_cast<size_t>(s.start)].y;
        for (int k = 1; k < divisions; ++k) {
            double x, y;
            DivisionPoint(editor, s, k, x, y);
            const double d = std::hypot(x - px, y - py);
            maxEdgeLength = std::max(maxEdgeLength, d);
            delaunay.minEdgeLength = std::min(delaunay.minEdgeLength, d);
            int node = -1;
            if (delaunay.MeshInsertPoint(x, y, -1, 2, s.attribute, d) == 0) {
                node = static_cast<int>(m.gridPoint.size()) - 1;
            } else {
                int cell, otherCell, found, otherNode;
                if (delaunay.WhereIsThisPt(x, y, cell, otherCell, found, otherNode) == 1) {
                    node = found;
                } else {
                    ++meshProblems;
                    Message(QStringLiteral("This is never happened."));
                }
            }
            recover(previous, node, i);
            if (!s.name.isEmpty() && node >= 0)
                table = AddIntegTable1(s.name, table, node);
            if (stopRequest)
                return;
            if (node >= 0)
                previous = node;
            px = x;
            py = y;
        }
        const RPoint& e = editor.points[static_cast<size_t>(s.end)];
        const double d = std::hypot(e.x - px, e.y - py);
        maxEdgeLength = std::max(maxEdgeLength, d);
        delaunay.minEdgeLength = std::min(delaunay.minEdgeLength, d);
        const int end = endNode(s.end, d);
        if (stopRequest)
            return;
        if (!s.name.isEmpty() && end >= 0)
            AddIntegTable1(s.name, table, end);
        recover(previous, end, i);
        if (progressSink)
            progressSink(4 * i / count);
    }
    for (const int p : freePoints) {
        const RPoint& point = editor.points[static_cast<size_t>(p)];
        delaunay.MeshInsertPoint(point.x, point.y, p, 3, point.attribute, delaunay.minEdgeLength);
        if (stopRequest)
            return;
    }
    removeOuterTriangle();
    if (stopRequest)
        return;
    ReportTurnedOverCells();
    if (progressSink)
        progressSink(4);
}

int ROutlineMesher::ReportTurnedOverCells()
{
    int turned = 0;
    for (const RCellTriangle& c : mesh.cell) {
        const RGridPoint& a = mesh.gridPoint[static_cast<size_t>(c.node[0])];
        const RGridPoint& b = mesh.gridPoint[static_cast<size_t>(c.node[1])];
        const RGridPoint& q = mesh.gridPoint[static_cast<size_t>(c.node[2])];
        if (meshpredicates::Orient(a.x, a.y, b.x, b.y, q.x, q.y) < 0)
            ++turned;
    }
    if (turned > 0) {
        meshProblems += turned;
        Message(QStringLiteral("%1 cells are turned over.").arg(turned));
    }
    return turned;
}

} // namespace korva
