// Refinement of the coarse mesh, node smoothing and the removal of nodes that three cells meet at.
#include "mesher/MeshLattice.h"
#include "mesher/MeshNodeFinder.h"
#include "mesher/ROutlineMesher.h"
#include "plots/ExactPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace korva {

double ROutlineMesher::getNeighborhood(int node, std::vector<int>& nodes, std::vector<int>& cells)
{
    nodes.clear();
    cells.clear();
    const RTriangleMesh& m = mesh;
    const int kind = m.gridPoint[static_cast<size_t>(node)].kind;
    if (kind != 1 && kind != 3)
        return 0.0;
    const int c0 = delaunay.FirstCellOf(node);
    if (c0 < 0)
        return 0.0;
    const int p = m.cell[static_cast<size_t>(c0)].corner(node);
    const RGridPoint& g = m.gridPoint[static_cast<size_t>(node)];
    auto distance = [&](int n) {
        const RGridPoint& q = m.gridPoint[static_cast<size_t>(n)];
        return std::hypot(q.x - g.x, q.y - g.y);
    };
    const int k = (p + 1) % 3;
    nodes.push_back(m.cell[static_cast<size_t>(c0)].opposite[k]);
    cells.push_back(m.cell[static_cast<size_t>(c0)].neighbor[k]);
    // A node on the hull of the mesh has no closed ring.
    auto open = [&] {
        nodes.clear();
        cells.clear();
        return 0.0;
    };
    if (nodes.back() < 0 || cells.back() < 0)
        return open();
    double dmin = distance(nodes.back());
    for (size_t steps = 0; steps <= m.cell.size(); ++steps) {
        const RCellTriangle& t = m.cell[static_cast<size_t>(cells.back())];
        const int pi = t.corner(node), pa = t.corner(nodes.back());
        if (pi < 0 || pa < 0 || pi == pa)
            return open();
        const int w = 3 - pi - pa;
        const int nextNode = t.opposite[w], nextCell = t.neighbor[w];
        if (nextNode == nodes[0])
            return dmin;
        if (nextNode < 0 || nextCell < 0)
            return open();
        nodes.push_back(nextNode);
        cells.push_back(nextCell);
        dmin = std::min(dmin, distance(nextNode));
    }
    return open();
}

int ROutlineMesher::checkCorrectPoint(const std::vector<int>& ring, double x, double y) const
{
    const size_t m = ring.size();
    if (m < 2)
        return 1;
    auto P = [&](int n) -> const RGridPoint& { return mesh.gridPoint[static_cast<size_t>(n)]; };
    auto cross = [&](int a, int b) { return (P(a).x - x) * (P(b).y - y) - (P(a).y - y) * (P(b).x - x); };
    const double s0 = cross(ring[m - 1], ring[0]);
    for (size_t j = 1; j < m; ++j)
        if (cross(ring[j - 1], ring[j]) * s0 < 0.0)
            return 0;
    return 1;
}

double ROutlineMesher::correctInnerPoint(int node)
{
    RTriangleMesh& m = mesh;
    if (m.gridPoint[static_cast<size_t>(node)].kind != 1)
        return 0.0;
    // Kept between calls: smoothing asks for a ring per node and pass.
    std::vector<int>& ring = ring_;
    std::vector<int>& cells = ringCells_;
    getNeighborhood(node, ring, cells);
    if (ring.empty())
        return 0.0;
    const RGridPoint g = m.gridPoint[static_cast<size_t>(node)];
    double sx = 0.0, sy = 0.0, total = 0.0;
    for (size_t j = 0; j < ring.size(); ++j) {
        const RGridPoint& a = m.gridPoint[static_cast<size_t>(ring[j])];
        const RGridPoint& b = m.gridPoint[static_cast<size_t>(ring[(j + 1) % ring.size()])];
        const double area = std::fabs(0.5 * ((b.y - g.y) * (a.x - g.x) - (a.y - g.y) * (b.x - g.x)));
        sx += area * (a.x + b.x + g.x) / 3.0;
        sy += area * (a.y + b.y + g.y) / 3.0;
        total += area;
    }
    if (!(total > 0.0))
        return 0.0;
    const double qx = sx / total, qy = sy / total;
    if (checkCorrectPoint(ring, qx, qy) == 0)
        return 0.0;
    // Every cell around the node must keep its turn strictly: a ring that is not a simple
    // polygon (nodes on one line, a loop of two segments) can pass the check above with cells
    // flat or turned over.
    for (size_t j = 0; j < ring.size(); ++j) {
        const RGridPoint& a = m.gridPoint[static_cast<size_t>(ring[j])];
        const RGridPoint& b = m.gridPoint[static_cast<size_t>(ring[(j + 1) % ring.size()])];
        const double now = (a.x - g.x) * (b.y - g.y) - (a.y - g.y) * (b.x - g.x);
        const double moved = (a.x - qx) * (b.y - qy) - (a.y - qy) * (b.x - qx);
        if (!(now * moved > 0.0))
            return 0.0;
    }
    const double d2 = (qx - g.x) * (qx - g.x) + (qy - g.y) * (qy - g.y);
    m.gridPoint[static_cast<size_t>(node)].x = qx;
    m.gridPoint[static_cast<size_t>(node)].y = qy;
    if (nodeIndexOn_ && static_cast<size_t>(node) < filed_)
        FileNode(node);
    delaunay.swapCount = 0;
    for (const int c : cells) {
        RCellTriangle& t = m.cell[static_cast<size_t>(c)];
        const bool listed = t.refineEdge >= 0;
        const double oldKey = t.refineKey;
        delaunay.getMaxAngle(c, t.refineKey, t.refineEdge);
        if (listed && t.refineEdge >= 0) {
            delaunay.refineList.rekey(c, oldKey, t.refineKey);
        } else {
            if (listed)
                delaunay.refineList.remove(c, oldKey);
            if (t.refineEdge >= 0)
                delaunay.addTriangleSeq(c);
        }
        if (static_cast<int>(delaunay.swapStack.size()) <= delaunay.swapCount)
            delaunay.swapStack.resize(static_cast<size_t>(delaunay.swapCount) + 1);
        delaunay.swapStack[static_cast<size_t>(delaunay.swapCount++)] = c;
    }
    delaunay.swapTriangle();
    return d2;
}

void ROutlineMesher::CheckMaxAngle(int cell, double& value, int& vertex) const
{
    value = 1e35;
    vertex = -1;
    const RCellTriangle& t = mesh.cell[static_cast<size_t>(cell)];
    for (int e = 0; e < 3; ++e) {
        if (t.opposite[e] < 0 || t.constraint[e] >= 0)
            continue;
        const RGridPoint& n = mesh.gridPoint[static_cast<size_t>(t.node[e])];
        const RGridPoint& a = mesh.gridPoint[static_cast<size_t>(t.node[(e + 1) % 3])];
        const RGridPoint& b = mesh.gridPoint[static_cast<size_t>(t.node[(e + 2) % 3])];
        const double na = std::hypot(a.x - n.x, a.y - n.y), nb = std::hypot(b.x - n.x, b.y - n.y);
        const double ab = std::hypot(b.x - a.x, b.y - a.y);
        const double cosine = (na * na + nb * nb - ab * ab) * 0.5 / na / nb;
        if (cosine < value) {
            value = cosine;
            vertex = e;
        }
    }
}

void ROutlineMesher::deleteGridPoint(int node)
{
    IndexNodes(false);
    delaunay.ReplaceByLastNode(node);
}

long long ROutlineMesher::SquareCoord(double v) const { return SquareNumber(v, squareSide_); }

void ROutlineMesher::FileNode(int node)
{
    const RGridPoint& g = mesh.gridPoint[static_cast<size_t>(node)];
    const size_t n = static_cast<size_t>(node);
    if (n >= nodeFiled_.size()) {
        nodeFiled_.resize(n + 1, 0);
        nodeSquareOf_.resize(n + 1, 0);
    }
    // A node off the plane is near nothing: it is not filed.
    const bool finite = std::isfinite(g.x) && std::isfinite(g.y);
    const std::uint64_t key = finite ? SquareKey(SquareCoord(g.x), SquareCoord(g.y)) : 0;
    if (nodeFiled_[n] && finite && nodeSquareOf_[n] == key)
        return;
    if (nodeFiled_[n]) {
        std::vector<int>& list = nodeSquares_[nodeSquareOf_[n]];
        list.erase(std::find(list.begin(), list.end(), node));
        nodeFiled_[n] = 0;
    }
    if (finite) {
        nodeSquares_[key].push_back(node);
        nodeSquareOf_[n] = key;
        nodeFiled_[n] = 1;
    }
}

void ROutlineMesher::IndexNodes(bool on)
{
    nodeIndexOn_ = on;
    squaresMade_ = false;
    filed_ = 0;
    nodeSquares_.clear();
    nodeSquareOf_.clear();
    nodeFiled_.clear();
}

bool ROutlineMesher::NodeNear(double x, double y, double tol)
{
    const RTriangleMesh& m = mesh;
    const size_t count = m.gridPoint.size();
    if (!nodeIndexOn_ || delaunay.scanLocate) {
        for (size_t n = 0; n < count; ++n)
            if (RTriangleMesh::isSamePt(x, y, m.gridPoint[n].x, m.gridPoint[n].y, tol))
                return true;
        return false;
    }
    // A point off the plane is near nothing.
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    if (!squaresMade_ || filed_ > count) {
        // The squares are about as wide as the shortest piece of a segment, where the nodes lie
        // closest; never narrower than the reach of an offer (a millionth of the spacing it is
        // made with, which is at most the longest edge of the mesh, or the tolerance), so that a
        // search looks at a few squares around the point.
        double longest = 0.0, magnitude = 0.0;
        for (const RCellTriangle& t : m.cell)
            for (int k = 0; k < 3; ++k) {
                const RGridPoint& a = m.gridPoint[static_cast<size_t>(t.node[k])];
                const RGridPoint& b = m.gridPoint[static_cast<size_t>(t.node[(k + 1) % 3])];
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                if (std::isfinite(length))
                    longest = std::max(longest, length);
                if (std::isfinite(a.x) && std::isfinite(a.y))
                    magnitude = std::max({magnitude, std::fabs(a.x), std::fabs(a.y)});
            }
        const double shortest
            = delaunay.minEdgeLength > 0.0 && delaunay.minEdgeLength <= longest ? delaunay.minEdgeLength : longest;
        squareSide_ = std::max({shortest, 4e-6 * longest, 4.0 * m.tolerance, 4e-12 * magnitude});
        if (!(squareSide_ > 0.0) || !std::isfinite(squareSide_))
            squareSide_ = 1.0;
        nodeSquares_.clear();
        nodeSquareOf_.assign(count, 0);
        nodeFiled_.assign(count, 0);
        filed_ = 0;
        squaresMade_ = true;
    }
    for (; filed_ < count; ++filed_)
        FileNode(static_cast<int>(filed_));
    auto near = [&](const std::vector<int>& list) {
        nearNodeTests += static_cast<long long>(list.size());
        for (const int n : list) {
            const RGridPoint& g = m.gridPoint[static_cast<size_t>(n)];
            if (RTriangleMesh::isSamePt(x, y, g.x, g.y, tol))
                return true;
        }
        return false;
    };
    // The window is widened past the tolerance so that rounding cannot leave a near node out.
    const double reach = 2.0 * tol + 1e-12 * std::max(std::fabs(x), std::fabs(y));
    const long long i0 = SquareCoord(x - reach), i1 = SquareCoord(x + reach);
    const long long j0 = SquareCoord(y - reach), j1 = SquareCoord(y + reach);
    // A reach wider than a few squares (an offer made with a spacing beyond the mesh's edges)
    // looks at every filed square instead.
    if (static_cast<double>(i1 - i0 + 1) * static_cast<double>(j1 - j0 + 1) > 64.0) {
        for (const auto& square : nodeSquares_)
            if (near(square.second))
                return true;
        return false;
    }
    for (long long j = j0; j <= j1; ++j)
        for (long long i = i0; i <= i1; ++i) {
            const auto it = nodeSquares_.find(SquareKey(i, j));
            if (it != nodeSquares_.end() && near(it->second))
                return true;
        }
    return false;
}

void ROutlineMesher::removeThreeCellNodes()
{
    RTriangleMesh& m = mesh;
    std::vector<int> ring, cells;
    size_t i = 0;
    while (i < m.gridPoint.size()) {
        getNeighborhood(static_cast<int>(i), ring, cells);
        if (cells.size() != 3) {
            ++i;
            continue;
        }
        int outerOpposite[3], outerNeighbor[3], outerConstraint[3], q[3];
        bool fan = true; // three cells around i over three distinct ring nodes
        for (int k = 0; k < 3 && fan; ++k) {
            const RCellTriangle& t = m.cell[static_cast<size_t>(cells[static_cast<size_t>(k)])];
            const int p = t.corner(static_cast<int>(i));
            if (p < 0) {
                fan = false;
                break;
            }
            outerOpposite[k] = t.opposite[p];
            outerNeighbor[k] = t.neighbor[p];
            outerConstraint[k] = t.constraint[p];
            q[k] = -1;
            for (int r = 0; r < 3; ++r)
                if (t.corner(ring[static_cast<size_t>(r)]) < 0)
                    q[k] = r;
            fan = q[k] >= 0;
        }
        if (!fan || q[0] == q[1] || q[1] == q[2] || q[0] == q[2] || cells[0] == cells[1] || cells[1] == cells[2]
            || cells[0] == cells[2]) {
            ++i;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int freed = cells[static_cast<size_t>(k)];
            DeleteCell(freed);
            const int moved = static_cast<int>(m.cell.size());
            for (int later = k + 1; later < 3; ++later)
                if (cells[static_cast<size_t>(later)] == moved)
                    cells[static_cast<size_t>(later)] = freed;
            for (int& nb : outerNeighbor)
                if (nb == moved)
                    nb = freed;
        }
        RCellTriangle t;
        for (int k = 0; k < 3; ++k) {
            t.node[k] = ring[static_cast<size_t>(q[k])];
            t.opposite[k] = outerOpposite[k];
            t.neighbor[k] = outerNeighbor[k];
            t.constraint[k] = outerConstraint[k];
        }
        m.cell.push_back(t);
        const int c = static_cast<int>(m.cell.size()) - 1;
        RCellTriangle& added = m.cell.back();
        added.state = getDirection(added.node[0], added.node[1], added.node[2]);
        delaunay.getMaxAngle(c, added.refineKey, added.refineEdge);
        if (added.refineEdge >= 0)
            delaunay.addTriangleSeq(c);
        linkNextTriangle(c);
        deleteGridPoint(static_cast<int>(i));
        if (stopRequest)
            return;
    }
    ReportTurnedOverCells();
}

namespace {

// Keeps the node index on while a refinement inserts nodes, with the outlines filed for telling
// which one each new node lies in.
class NodeIndexScope {
public:
    explicit NodeIndexScope(ROutlineMesher& d)
        : regions(d.editor, RPathIndex::Loops::Outlines)
        , d_(d)
    {
        d_.IndexNodes(true);
    }
    ~NodeIndexScope()
    {
        d_.IndexNodes(false);
        d_.regionPieceTests += regions.work();
    }
    NodeIndexScope(const NodeIndexScope&) = delete;
    NodeIndexScope& operator=(const NodeIndexScope&) = delete;

    const RPathIndex regions;

private:
    ROutlineMesher& d_;
};

// The attribute of a refinement node: that of the outline of smallest size around it.
void SetRegionAttribute(const RMeshEditor& editor, const RPathIndex& regions, int node)
{
    RGridPoint& g = editor.mesh.gridPoint[static_cast<size_t>(node)];
    const int o = regions.innermostOutline(g.x, g.y);
    if (o >= 0)
        g.outline = editor.outlines[static_cast<size_t>(o)].attribute;
}

} // namespace

// Offers a refinement or fixed interior node; true when it was inserted (as the last node).
static bool Offer(ROutlineMesher& d, const NodeIndexScope& index, double x, double y, int kind, double size)
{
    // A point on a segment, or next to it or to a node by a millionth of the spacing, would
    // only make cells so flat that rounding can turn them over.
    const double tol = std::max(d.mesh.tolerance, 1e-6 * size);
    const bool close = d.editor.isOnline(x, y, tol) || d.NodeNear(x, y, tol);
    if (close)
        return false;
    if (d.delaunay.MeshInsertPoint(x, y, -1, kind, 0, size) != 0)
        return false;
    SetRegionAttribute(d.editor, index.regions, static_cast<int>(d.mesh.gridPoint.size()) - 1);
    return true;
}

void ROutlineMesher::smallMesh_type1()
{
    const MeshingToleranceScope meshingTolerance(*this);
    unfinishedCells = 0;
    latticePoints = 0;
    // No cell to refine: the coarse mesh refused the drawing (or it bounds nothing).
    if (mesh.cell.empty())
        return;
    if (statusSink)
        statusSink(QStringLiteral("insert grid point"));
    const double h = maxEdgeLength;
    // Without a boundary spacing there is no lattice to lay.
    if (h > 0.0) {
        const NodeIndexScope index(*this);
        // Lattice points beyond the rim are many; only insertions change the mesh here.
        delaunay.outsideShortcut = true;
        struct ShortcutOff {
            RDelaunay& d;
            ~ShortcutOff() { d.outsideShortcut = false; }
        } shortcutOff{delaunay};
        // Only a point in a cell or within the tolerance of one is ever inserted: the lattice is
        // walked near the cells alone, and the box between parts far apart costs nothing. The
        // margin leaves room for the location's rounding.
        const double magnitude = std::max(
            {std::fabs(delaunay.xMin), std::fabs(delaunay.xMax), std::fabs(delaunay.yMin), std::fabs(delaunay.yMax)});
        RMeshLattice lattice(mesh, delaunay.xMin, delaunay.yMin, delaunay.xMax, delaunay.yMax, h,
            4.0 * mesh.tolerance + 1e-9 * h + 1e-12 * magnitude);
        double x, y, shownRow = delaunay.yMin;
        while (lattice.Next(x, y)) {
            if (progressSink && y != shownRow) {
                shownRow = y;
                progressSink(static_cast<int>((y - delaunay.yMin) * 90 / (delaunay.yMax - delaunay.yMin) + 4));
            }
            Offer(*this, index, x, y, 1, h);
            if (stopRequest)
                return;
        }
        latticePoints = lattice.pointsVisited;
    }
    if (statusSink)
        statusSink(QStringLiteral("correct grid point"));
    for (int pass = 0; pass < 10; ++pass) {
        for (size_t n = 0; n < mesh.gridPoint.size(); ++n) {
            correctInnerPoint(static_cast<int>(n));
            if (stopRequest)
                return;
        }
        if (progressSink)
            progressSink(pass / 2 + 94);
    }
    removeThreeCellNodes();
    if (stopRequest)
        return;
    if (progressSink)
        progressSink(99);
}

namespace {

double SmoothingPass(ROutlineMesher& d)
{
    double largest = 0.0;
    for (size_t n = 0; n < d.mesh.gridPoint.size(); ++n) {
        largest = std::max(largest, d.correctInnerPoint(static_cast<int>(n)));
        if (d.stopRequest)
            break;
    }
    return largest;
}

} // namespace

void ROutlineMesher::smallMesh_type2()
{
    const MeshingToleranceScope meshingTolerance(*this);
    unfinishedCells = 0;
    // No cell to refine: the coarse mesh refused the drawing (or it bounds nothing).
    if (mesh.cell.empty())
        return;
    RTriangleMesh& m = mesh;
    std::optional<NodeIndexScope> index(std::in_place, *this);
    if (statusSink)
        statusSink(QStringLiteral("Create boundary cell"));
    const int count = static_cast<int>(editor.segments.size());
    for (int s = 0; s < count; ++s) {
        const RSegment seg = editor.segments[static_cast<size_t>(s)];
        if (seg.divisions > 0) {
            auto pieces = editor.segmentPieces(seg);
            if (seg.radius == 0.0) {
                // A straight segment's division points, graded as the coarse mesh placed them.
                pieces.clear();
                const RPoint& a = editor.points[static_cast<size_t>(seg.start)];
                const RPoint& b = editor.points[static_cast<size_t>(seg.end)];
                for (int k = 0; k <= seg.divisions; ++k) {
                    const double t = RMeshEditor::calcGridPoint(static_cast<double>(k) / seg.divisions, seg.ratio);
                    pieces.emplace_back(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
                }
            }
            for (int j = 2; j <= seg.divisions - 1 && j < static_cast<int>(pieces.size()); ++j) {
                const auto [x0, y0] = pieces[static_cast<size_t>(j) - 1];
                const auto [x1, y1] = pieces[static_cast<size_t>(j)];
                const double l = std::hypot(x1 - x0, y1 - y0);
                if (!(l > 0.0))
                    continue;
                const double ux = (x1 - x0) / l, uy = (y1 - y0) / l;
                Offer(*this, *index, x0 + l * (0.5 * ux + 0.866025403784 * uy),
                    y0 + l * (0.5 * uy - 0.866025403784 * ux), 3, l);
                Offer(*this, *index, x0 + l * (0.5 * ux - 0.866025403784 * uy),
                    y0 + l * (0.5 * uy + 0.866025403784 * ux), 3, l);
                if (stopRequest)
                    return;
            }
        }
        if (progressSink)
            progressSink(s * 41 / count + 4);
    }
    if (statusSink)
        statusSink(QStringLiteral("insert grid point"));
    const size_t n0 = m.gridPoint.size();
    std::vector<int> ring, cells;
    int shown = 45;
    auto progress = [&](size_t reached) {
        const int position = static_cast<int>(reached * 45 / m.gridPoint.size() + 45);
        if (progressSink && position > shown) {
            shown = position;
            progressSink(position);
        }
    };
    size_t i = 0;
    while (i < m.gridPoint.size() && m.gridPoint.size() < 3 * n0) {
        const int kind = m.gridPoint[i].kind;
        if (kind == 1 || kind == 3) {
            const double dmin = getNeighborhood(static_cast<int>(i), ring, cells);
            double dmax = 0.0;
            int far = -1;
            for (const int r : ring) {
                const RGridPoint &a = m.gridPoint[i], &b = m.gridPoint[static_cast<size_t>(r)];
                const double d = std::hypot(b.x - a.x, b.y - a.y);
                if (d > dmax) {
                    dmax = d;
                    far = r;
                }
            }
            if (far >= 0 && dmax > 2 * dmin && 0.5 * dmax > delaunay.minEdgeLength) {
                const RGridPoint &a = m.gridPoint[i], &b = m.gridPoint[static_cast<size_t>(far)];
                delaunay.StartSearchAt(cells.front());
                if (Offer(*this, *index, 0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 1, dmax)) {
                    correctInnerPoint(static_cast<int>(m.gridPoint.size()) - 1);
                    progress(i);
                    if (stopRequest)
                        return;
                    i = 0;
                    continue;
                }
            }
        }
        if (stopRequest)
            return;
        ++i;
    }
    progress(m.gridPoint.size());
    index.reset();
    if (statusSink)
        statusSink(QStringLiteral("correct grid point"));
    const double tolerance = std::max(delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin) * 0.00001;
    for (int pass = 0; pass < 10; ++pass) {
        const double largest = SmoothingPass(*this);
        if (stopRequest)
            return;
        if (largest < tolerance)
            break;
        if (progressSink)
            progressSink(pass * 7 / 10 + 90);
    }
    removeThreeCellNodes();
    if (stopRequest)
        return;
    if (progressSink)
        progressSink(99);
}

namespace {

// Whether d lies inside the circle through a, b, c (counter-clockwise), decided only when the
// determinant's sign is beyond its rounding error; undecided answers false.
bool ClearlyInCircle(const RGridPoint& a, const RGridPoint& b, const RGridPoint& c, const RGridPoint& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y;
    const double cdx = c.x - d.x, cdy = c.y - d.y;
    const double bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy, ab = adx * bdy - bdx * ady;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double det = al * bc + bl * ca + cl * ab;
    const double permanent = (std::fabs(bdx * cdy) + std::fabs(cdx * bdy)) * al
        + (std::fabs(cdx * ady) + std::fabs(adx * cdy)) * bl + (std::fabs(adx * bdy) + std::fabs(bdx * ady)) * cl;
    constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
    return det > (10.0 + 96.0 * eps) * eps * permanent;
}

// A fan of long edges from one node, each split at the same distance from it, would put a
// crowd of nodes next to each other when the flips leave the fan in place (their test lets a
// node just inside a huge circle pass). When the split point of edge e of the cell lies within
// a quarter of its spacing of a corner of the edge's two cells and the edge is not Delaunay,
// the edge is turned towards that corner instead; whether it was.
bool TurnCrowdedEdge(ROutlineMesher& d, int c, int e, double x, double y, double s)
{
    const RTriangleMesh& m = d.mesh;
    const RCellTriangle& t = m.cell[static_cast<size_t>(c)];
    const int q = t.node[e], p = t.opposite[e];
    if (p < 0 || t.neighbor[e] < 0 || t.constraint[e] >= 0)
        return false;
    auto at = [&](int n) -> const RGridPoint& { return m.gridPoint[static_cast<size_t>(n)]; };
    auto near = [&](int n) { return std::hypot(at(n).x - x, at(n).y - y) < 0.25 * s; };
    if (!near(q) && !near(p))
        return false;
    const RGridPoint &Q = at(q), &A = at(t.node[(e + 1) % 3]), &B = at(t.node[(e + 2) % 3]), &P = at(p);
    auto orient = [](const RGridPoint& u, const RGridPoint& v, const RGridPoint& w) {
        return Orient2d(u.x, u.y, v.x, v.y, w.x, w.y);
    };
    // Both cells of the other diagonal must turn as the cell does.
    const double turn = orient(Q, A, B);
    if (!(turn * orient(P, B, Q) > 0.0 && turn * orient(A, P, Q) > 0.0))
        return false;
    if (!(turn > 0.0 ? ClearlyInCircle(Q, A, B, P) : ClearlyInCircle(Q, B, A, P)))
        return false;
    return d.delaunay.FlipEdge(c, e);
}

} // namespace

void ROutlineMesher::smallMesh_type3()
{
    const MeshingToleranceScope meshingTolerance(*this);
    unfinishedCells = 0;
    // No cell to refine: the coarse mesh refused the drawing (or it bounds nothing).
    if (mesh.cell.empty())
        return;
    RTriangleMesh& m = mesh;
    const size_t n0 = m.gridPoint.size();
    if (!delaunay.refineList.empty()) {
        const NodeIndexScope index(*this);
        const double k0 = m.cell[static_cast<size_t>(delaunay.refineList.front())].refineKey;
        const size_t bound = unboundedSplits ? std::numeric_limits<size_t>::max() : 20 * n0;
        size_t attempt = 0;
        for (; attempt < bound && !delaunay.refineList.empty(); ++attempt) {
            const int c = delaunay.refineList.front();
            const RCellTriangle t = m.cell[static_cast<size_t>(c)];
            if (!(t.refineKey < 0.2))
                break;
            const int e = t.refineEdge;
            const RGridPoint a = m.gridPoint[static_cast<size_t>(t.node[(e + 1) % 3])];
            const RGridPoint b = m.gridPoint[static_cast<size_t>(t.node[(e + 2) % 3])];
            const double L = std::hypot(b.x - a.x, b.y - a.y);
            const bool fromA = b.size > a.size;
            const double denominator = fromA ? L - b.size + a.size : L - a.size + b.size;
            double s = (fromA ? a.size : b.size) * L / denominator;
            // Kept inside the edge: the far end's size can exceed the edge's length.
            if (!(denominator > 0.0) || !(s > 0.0 && s < L))
                s = 0.5 * L;
            const double f = s / L;
            const double x = fromA ? a.x + f * (b.x - a.x) : b.x + f * (a.x - b.x);
            const double y = fromA ? a.y + f * (b.y - a.y) : b.y + f * (a.y - b.y);
            if (!TurnCrowdedEdge(*this, c, e, x, y, s)) {
                delaunay.StartSearchAt(c);
                if (!Offer(*this, index, x, y, 1, s)) {
                    // The same point would be offered again and again: this cell is done.
                    delaunay.delTriangleSeq(c);
                    m.cell[static_cast<size_t>(c)].refineEdge = -1;
                }
            }
            if (progressSink && !delaunay.refineList.empty() && 0.2 - k0 != 0.0)
                progressSink(static_cast<int>(
                    (m.cell[static_cast<size_t>(delaunay.refineList.front())].refineKey - k0) * 85 / (0.2 - k0) + 4));
            if (stopRequest)
                return;
        }
        // Running out of attempts is no finished mesh: say how many cells still want a split.
        if (attempt == bound) {
            for (const RCellTriangle& t : m.cell)
                unfinishedCells += t.refineEdge >= 0 && t.refineKey < 0.2 ? 1 : 0;
            if (unfinishedCells > 0)
                Message(QStringLiteral("The refinement stopped at its limit with %1 cells still to split.")
                            .arg(unfinishedCells));
        }
    }
    if (progressSink)
        progressSink(89);
    if (statusSink)
        statusSink(QStringLiteral("correct grid point"));
    const double tolerance = std::max(delaunay.xMax - delaunay.xMin, delaunay.yMax - delaunay.yMin) * 0.00001;
    for (int pass = 0; pass < 10; ++pass) {
        const double largest = SmoothingPass(*this);
        if (stopRequest)
            return;
        if (largest < tolerance)
            break;
        if (progressSink)
            progressSink(pass + 89);
    }
    removeThreeCellNodes();
    if (stopRequest)
        return;
    if (progressSink)
        progressSink(99);
}

} // namespace korva
