// The coarse boundary-fitted mesh: every segment cut into boundary nodes, inserted into a
// Delaunay triangulation, its pieces made constrained edges, the cells outside the domain removed.
#include "mesher/MeshNodeFinder.h"
#include "mesher/MeshPredicates.h"
#include "mesher/ROutlineMesher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace korva {

namespace {

// Position of (x, y) along a Hilbert curve through a 2^31 x 2^31 grid.
std::uint64_t HilbertIndex(std::uint32_t x, std::uint32_t y)
{
    constexpr std::uint32_t n = 1u << 31;
    std::uint64_t d = 0;
    for (std::uint32_t s = n / 2; s > 0; s /= 2) {
        const std::uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
        d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// Nodes first to last-1 in biased randomised insertion order: shuffled with a fixed seed (the
// same mesh every run, on every machine), cut into rounds that double in size, each round sorted
// along a Hilbert curve. Every round thins out the whole drawing evenly, and within a round each
// node lies near the one before.
std::vector<int> InsertionOrder(const RTriangleMesh& m, int first, int last)
{
    std::vector<int> order;
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int n = first; n < last; ++n) {
        const RGridPoint& g = m.gridPoint[static_cast<size_t>(n)];
        order.push_back(n);
        if (std::isfinite(g.x) && std::isfinite(g.y)) {
            x0 = std::min(x0, g.x);
            x1 = std::max(x1, g.x);
            y0 = std::min(y0, g.y);
            y1 = std::max(y1, g.y);
        }
    }
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
    for (size_t i = order.size(); i > 1; --i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::swap(order[i - 1], order[static_cast<size_t>(state % i)]);
    }
    auto cellOf = [](double v, double lo, double hi) {
        const double t = hi > lo ? (v - lo) / (hi - lo) : 0.0;
        return static_cast<std::uint32_t>(std::clamp(t, 0.0, 1.0) * 2147483647.0);
    };
    std::vector<std::pair<std::uint64_t, int>> keyed;
    size_t end = order.size();
    while (end > 0) {
        const size_t begin = end / 2 < 64 ? 0 : end / 2;
        keyed.clear();
        for (size_t i = begin; i < end; ++i) {
            const RGridPoint& g = m.gridPoint[static_cast<size_t>(order[i])];
            keyed.emplace_back(HilbertIndex(cellOf(g.x, x0, x1), cellOf(g.y, y0, y1)), order[i]);
        }
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = begin; i < end; ++i)
            order[i] = keyed[i - begin].second;
        end = begin;
    }
    return order;
}

} // namespace

ROutlineMesher::ROutlineMesher(RMeshEditor& editor_, RDelaunay& delaunay_)
    : editor(editor_)
    , delaunay(delaunay_)
    , mesh(*delaunay_.mesh)
{
}

void ROutlineMesher::DivisionPoint(const RMeshEditor& m, const RSegment& s, int k, double& x, double& y)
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

double ROutlineMesher::MeshingTolerance() const
{
    const double extent = std::max(delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin);
    if (!(extent > 0.0) || !std::isfinite(extent))
        return mesh.tolerance;
    // Positions the mesher computes (division points, the apexes and midpoints of the
    // refinements) carry roundings of a unit or two in the last place of their coordinates; a
    // distance below that would tell apart nodes that are one, and a drawing moved away from the
    // origin would mesh worse than at it.
    const double magnitude = std::max(
        {std::fabs(delaunay.xMin), std::fabs(delaunay.xMax), std::fabs(delaunay.yMin), std::fabs(delaunay.yMax)});
    const double resolution = 4.0 * (std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude);
    return std::max(std::min(mesh.tolerance, 1e-10 * extent), resolution);
}

void ROutlineMesher::DrawingBox(double& xMin, double& yMin, double& xMax, double& yMax) const
{
    xMin = yMin = xMax = yMax = 0.0;
    bool first = true;
    auto widen = [&](double x, double y) {
        if (first) {
            xMin = xMax = x;
            yMin = yMax = y;
            first = false;
        }
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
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
}

namespace {

QString RangeFaultOf(double xMin, double yMin, double xMax, double yMax)
{
    const double magnitude = std::max({std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (!(magnitude <= ROutlineMesher::kLargestCoordinate))
        return QStringLiteral("A coordinate of the drawing exceeds 1e100, the largest the mesher can compute with.");
    if (!(std::max(xMax - xMin, yMax - yMin) >= ROutlineMesher::kSmallestExtent))
        return QStringLiteral("The drawing is less than 1e-60 across, the smallest the mesher can compute with.");
    return {};
}

} // namespace

QString ROutlineMesher::RangeFault() const
{
    if (editor.segments.empty())
        return {};
    double xMin, yMin, xMax, yMax;
    DrawingBox(xMin, yMin, xMax, yMax);
    return RangeFaultOf(xMin, yMin, xMax, yMax);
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
    refusal.clear();

    maxEdgeLength = 0.0;
    delaunay.minEdgeLength = 1e35;
    DrawingBox(delaunay.xMin, delaunay.yMin, delaunay.xMax, delaunay.yMax);
    if (stopRequest)
        return;
    // Coordinates whose products overflow or vanish would give a mesh of random cells: none is made.
    if (!editor.segments.empty()) {
        const QString fault = RangeFaultOf(delaunay.xMin, delaunay.yMin, delaunay.xMax, delaunay.yMax);
        if (!fault.isEmpty()) {
            ++meshProblems;
            refusal = fault;
            Message(fault);
            return;
        }
    }
    // The drawing's own distance for one position, before the meshing distance takes its place.
    const double drawingTolerance = m.tolerance;
    const MeshingToleranceScope meshingTolerance(*this);

    // The enclosing triangle is made as wide as it is high for a long thin drawing too: one as
    // flat as the drawing leaves the insertions without room and the coarse mesh with slivers.
    // Its rim passes 0.03 of its width below the drawing; a drawing only a few meshing distances
    // across (a few units in the last place, far from the origin) widens it, so that no node
    // lies within the meshing distance of the rim and is taken to lie on it.
    const double dx = std::max({delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin, 200.0 * m.tolerance}),
                 dy = dx;
    auto superNode = [&](double x, double y) {
        RGridPoint g;
        g.x = x;
        g.y = y;
        g.outline = -1;
        g.segment = -1;
        g.kind = 0;
        m.gridPoint.push_back(g);
    };
    double at[3][2];
    EnclosingTriangle(delaunay.xMin, delaunay.xMax, delaunay.yMin, dx, dy, at);
    for (const auto& corner : at)
        superNode(corner[0], corner[1]);
    RCellTriangle super;
    super.node[0] = 0;
    super.node[1] = 1;
    super.node[2] = 2;
    super.state = -1;
    m.cell.push_back(super);

    // Every node first, in segment order: a segment's start point, its division points, its end
    // point. A position that already has a node (closer than the tolerance) takes that node, the
    // lowest-numbered one, as the point location would answer once it is in the mesh; a point met
    // again takes its first node.
    RNodeFinder finder(m, m.tolerance,
        std::max({std::fabs(delaunay.xMin), std::fabs(delaunay.xMax), std::fabs(delaunay.yMin),
            std::fabs(delaunay.yMax), delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin}));
    std::vector<int> pointNode(editor.points.size(), -1);
    const int count = static_cast<int>(editor.segments.size());
    std::vector<int> segmentNodes; // per segment: start, divisions, end; -1 for no node
    std::vector<size_t> firstOf(static_cast<size_t>(count) + 1, 0);
    bool merged = false;
    auto makeNode = [&](double x, double y, int segment, int attribute, double size) {
        if (!std::isfinite(x) || !std::isfinite(y)) {
            Report();
            return -1;
        }
        const int found = finder.Find(x, y);
        if (found >= 0) {
            const RGridPoint& known = m.gridPoint[static_cast<size_t>(found)];
            // Positions the drawing tells apart that the meshing distance (a few units in the
            // last place of its largest coordinate) takes for one: the outline would collapse.
            if (std::hypot(known.x - x, known.y - y) > drawingTolerance)
                merged = true;
            return found;
        }
        RGridPoint g;
        g.x = x;
        g.y = y;
        g.segment = segment;
        g.kind = 2;
        g.size = size;
        g.outline = attribute;
        m.gridPoint.push_back(g);
        const int node = static_cast<int>(m.gridPoint.size()) - 1;
        finder.Add(node);
        return node;
    };
    auto endNode = [&](int point, double size) {
        int& known = pointNode[static_cast<size_t>(point)];
        if (known < 0) {
            const RPoint& p = editor.points[static_cast<size_t>(point)];
            known = makeNode(p.x, p.y, point, p.attribute, size);
        }
        return known;
    };
    for (int i = 0; i < count; ++i) {
        const RSegment& s = editor.segments[static_cast<size_t>(i)];
        const int divisions = std::max(s.divisions, 1);
        const RPoint& p1 = editor.points[static_cast<size_t>(s.start)];
        const RPoint& p2 = editor.points[static_cast<size_t>(s.end)];
        firstOf[static_cast<size_t>(i)] = segmentNodes.size();
        // A segment of no divisions is taken as one.
        segmentNodes.push_back(
            endNode(s.start, s.divisions >= 1 ? editor.calcDeltaLength(1, i) : std::hypot(p2.x - p1.x, p2.y - p1.y)));
        double px = p1.x, py = p1.y;
        for (int k = 1; k < divisions; ++k) {
            double x, y;
            DivisionPoint(editor, s, k, x, y);
            const double d = std::hypot(x - px, y - py);
            maxEdgeLength = std::max(maxEdgeLength, d);
            delaunay.minEdgeLength = std::min(delaunay.minEdgeLength, d);
            segmentNodes.push_back(makeNode(x, y, -1, s.attribute, d));
            px = x;
            py = y;
        }
        const double d = std::hypot(p2.x - px, p2.y - py);
        maxEdgeLength = std::max(maxEdgeLength, d);
        delaunay.minEdgeLength = std::min(delaunay.minEdgeLength, d);
        segmentNodes.push_back(endNode(s.end, d));
    }
    firstOf[static_cast<size_t>(count)] = segmentNodes.size();
    if (merged) {
        Refuse(QStringLiteral("Points of the drawing or of its divisions lie closer together than %1, the least "
                              "distance the mesher can tell apart at the drawing's size; no mesh is made.")
                   .arg(m.tolerance, 0, 'g', 3));
        return;
    }
    // A node within the meshing distance of a piece of a segment it does not end would be
    // inserted as a node on that piece, where it is not: the cells around it would turn over.
    if (NodeNearPiece(segmentNodes, firstOf)) {
        Refuse(QStringLiteral("A point of the drawing or of its divisions lies closer than %1 to a segment it does "
                              "not end, the least distance the mesher can tell apart at the drawing's size; no mesh "
                              "is made.")
                   .arg(m.tolerance, 0, 'g', 3));
        return;
    }

    // Then into the triangulation in an order that is random at large (no long fans of cells
    // build up along the outline) and local at small (each location walk is short).
    const int made = static_cast<int>(m.gridPoint.size());
    std::vector<char> inMesh(static_cast<size_t>(made), 0);
    inMesh[0] = inMesh[1] = inMesh[2] = 1;
    delaunay.HoldNodes(3);
    for (const int node : InsertionOrder(m, 3, made)) {
        if (delaunay.InsertNode(node) == 0)
            inMesh[static_cast<size_t>(node)] = 1;
        else
            Report();
        if (stopRequest) {
            delaunay.HoldNodes(made);
            return;
        }
    }
    delaunay.HoldNodes(made);

    // The boundary tables and the recovery of every piece, segment by segment; a node that is
    // not in the mesh is passed over, its neighbours joined across it. A piece whose recovery
    // gives up before it changes anything is tried again once every other piece is in place:
    // whether it can be made then depends on the pieces made before it, and so on the order in
    // which the segments were drawn.
    struct Piece {
        int a, b, segment;
    };
    std::vector<Piece> retry;
    holdRefusals_ = true;
    for (int i = 0; i < count; ++i) {
        const RSegment& s = editor.segments[static_cast<size_t>(i)];
        int table = -1;
        int previous = -1;
        for (size_t k = firstOf[static_cast<size_t>(i)]; k < firstOf[static_cast<size_t>(i) + 1]; ++k) {
            const int node = segmentNodes[k];
            if (node < 0 || !inMesh[static_cast<size_t>(node)])
                continue;
            if (!s.name.isEmpty())
                table = AddIntegTable1(s.name, table, node);
            if (previous >= 0) {
                refused_ = false;
                forceBoundary(previous, node, 1, i);
                if (refused_)
                    retry.push_back(Piece {previous, node, i});
            }
            if (stopRequest) {
                holdRefusals_ = false;
                return;
            }
            previous = node;
        }
        if (progressSink)
            progressSink(4 * i / count);
    }
    holdRefusals_ = false;
    for (const Piece& piece : retry) {
        forceBoundary(piece.a, piece.b, 1, piece.segment);
        if (stopRequest)
            return;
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

void ROutlineMesher::Refuse(const QString& why)
{
    mesh.gridPoint.clear();
    mesh.cell.clear();
    ++meshProblems;
    refusal = why;
    Message(why);
}

bool ROutlineMesher::NodeNearPiece(const std::vector<int>& segmentNodes, const std::vector<size_t>& firstOf)
{
    std::vector<std::pair<int, int>> pieces;
    for (size_t s = 0; s + 1 < firstOf.size(); ++s) {
        int previous = -1;
        for (size_t k = firstOf[s]; k < firstOf[s + 1]; ++k) {
            const int node = segmentNodes[k];
            if (node < 0)
                continue;
            if (previous >= 0 && previous != node)
                pieces.emplace_back(previous, node);
            previous = node;
        }
    }
    // The enclosing nodes are not the drawing's.
    return AnyNodeOnPiece(mesh, 3, pieces, mesh.tolerance, &pieceTests);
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
