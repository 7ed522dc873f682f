// Boundary recovery: making the piece of a segment between two nodes an edge of the mesh, by
// re-triangulating the cells it crosses.
#include "mesher/ROutlineMesher.h"

#include <algorithm>
#include <cmath>

namespace korva {

// Counts one more mesh problem in meshProblems and passes the fixed text to Message.
void ROutlineMesher::Report()
{
    ++meshProblems;
    Message(QStringLiteral("This is never happened."));
}

// While holdRefusals_ is set, a refusal is only recorded in refused_. Otherwise it is reported at
// once as a mesh problem through Report.
void ROutlineMesher::Refused()
{
    if (holdRefusals_)
        refused_ = true;
    else
        Report();
}

// Here and in dividePolygon, the index of the former last cell is rewritten to the deleted index.
// The deletion is therefore taken to fill the freed slot with the last cell, and the polygon
// records built by forceBoundary keep naming the right cells. Deleting the last cell itself
// rewrites nothing.
void ROutlineMesher::DeleteCell(int cell)
{
    const int last = static_cast<int>(mesh.cell.size()) - 1;
    delaunay.deleteTriangle(cell);
    if (last == cell)
        return;
    for (std::vector<RPoly>* polygon : {&leftPolygon, &rightPolygon})
        for (RPoly& r : *polygon)
            if (r.neighbor == last)
                r.neighbor = cell;
}

// Returns 1 when A, B, C turn clockwise (negative cross product) and -1 otherwise, collinear
// points included. For A(0,0), B(1,0), C(0,1) the product is 1, so the result is -1.
int ROutlineMesher::getDirection(int A, int B, int C) const
{
    const RGridPoint& a = mesh.gridPoint[static_cast<size_t>(A)];
    const RGridPoint& b = mesh.gridPoint[static_cast<size_t>(B)];
    const RGridPoint& c = mesh.gridPoint[static_cast<size_t>(C)];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0 ? 1 : -1;
}

// Edge j of a cell lies opposite node[j], neighbor[j] is the cell across it, and opposite[j] is
// that cell's far node. In each neighbour, the corner holding that far node indexes the edge
// facing this cell. That edge is pointed back at cell, with node[j] as its far node.
void ROutlineMesher::linkNextTriangle(int cell)
{
    const RCellTriangle t = mesh.cell[static_cast<size_t>(cell)];
    for (int j = 0; j < 3; ++j) {
        if (t.neighbor[j] < 0)
            continue;
        RCellTriangle& nb = mesh.cell[static_cast<size_t>(t.neighbor[j])];
        const int k = nb.corner(t.opposite[j]);
        if (k < 0)
            continue;
        nb.neighbor[k] = cell;
        nb.opposite[k] = t.node[j];
    }
}

// Searches cells from index from onward for the first two that hold both a and b, and links them
// across that edge. 3 - pa - pb is the remaining corner, which names the shared edge: corners 0
// and 2 give edge 1. With fewer than two such cells nothing changes.
void ROutlineMesher::setAgainstTriangle(int a, int b, size_t from)
{
    int c1 = -1, e1 = -1;
    for (size_t i = from; i < mesh.cell.size(); ++i) {
        RCellTriangle& c = mesh.cell[i];
        const int pa = c.corner(a), pb = c.corner(b);
        if (pa < 0 || pb < 0)
            continue;
        const int e = 3 - pa - pb;
        if (c1 < 0) {
            c1 = static_cast<int>(i);
            e1 = e;
            continue;
        }
        RCellTriangle& first = mesh.cell[static_cast<size_t>(c1)];
        first.opposite[e1] = c.node[e];
        first.neighbor[e1] = static_cast<int>(i);
        c.opposite[e] = first.node[e1];
        c.neighbor[e] = c1;
        return;
    }
}

// Makes a-b an edge: it walks from b along the segment, collecting the crossed cells and the two
// chains of nodes beside it, then re-triangulates both chains through dividePolygon. Every refusal
// happens before any cell changes. side flips the sign of sideOf, so which chain counts as left
// follows the caller's orientation.
void ROutlineMesher::forceBoundary(int a, int b, int side, int segment)
{
    RTriangleMesh& m = mesh;
    if (a == b)
        return;
    auto P = [&](int n) -> const RGridPoint& { return m.gridPoint[static_cast<size_t>(n)]; };
    auto sideOf
        = [&](int v) { return ((P(a).y - P(b).y) * (P(v).x - P(b).x) - (P(v).y - P(b).y) * (P(a).x - P(b).x)) * side; };
    auto crosses = [&](int v, int w) {
        return RMeshEditor::crossCheck(P(a).x, P(a).y, P(b).x, P(b).y, P(v).x, P(v).y, P(w).x, P(w).y);
    };
    auto onSegment = [&](int v) { return m.isOnSimpleLine(P(v).x, P(v).y, P(a).x, P(a).y, P(b).x, P(b).y); };
    // The cell leaves the refinement sequence under its old key before getMaxAngle recomputes it,
    // and it rejoins only if it still has a refine edge.
    auto refreshKey = [&](int c) {
        RCellTriangle& t = m.cell[static_cast<size_t>(c)];
        if (t.refineEdge >= 0)
            delaunay.delTriangleSeq(c);
        delaunay.getMaxAngle(c, t.refineKey, t.refineEdge);
        if (t.refineEdge >= 0)
            delaunay.addTriangleSeq(c);
    };
    // Stamps segment on the a-b edge of c and then on the cell across that edge, so at most two
    // cells. A cell lacking a or b ends the stamping.
    auto mark = [&](int c) {
        for (int pass = 0; pass < 2 && c >= 0; ++pass) {
            RCellTriangle& t = m.cell[static_cast<size_t>(c)];
            const int pa = t.corner(a), pb = t.corner(b);
            if (pa < 0 || pb < 0)
                return;
            const int e = 3 - pa - pb;
            t.constraint[e] = segment;
            const int next = t.neighbor[e];
            refreshKey(c);
            c = next;
        }
    };
    // Snapshot of the cell count, used to bound the walks so that a broken ring of links cannot
    // loop forever.
    const size_t cellCount = m.cell.size();

    // The lowest cell at b, from its ring where the links tell it; a node on the rim is searched.
    int c = delaunay.FirstCellOf(b);
    for (size_t i = 0; i < cellCount && c < 0; ++i)
        if (m.cell[i].corner(b) >= 0)
            c = static_cast<int>(i);
    if (c < 0) {
        Refused();
        return;
    }
    // w starts at the corner before b in c, so the turn proceeds edge by edge around b.
    int w = m.cell[static_cast<size_t>(c)].node[(m.cell[static_cast<size_t>(c)].corner(b) + 2) % 3];

    // Turn around b until the edge is found or the cell that a-b leaves b through.
    int c0 = -1;
    for (size_t turn = 0; turn <= cellCount; ++turn) {
        const RCellTriangle& t = m.cell[static_cast<size_t>(c)];
        const int pb = t.corner(b), pw = t.corner(w);
        // pb equals pw only when w is b itself, so the links around b are unusable and the turn
        // stops.
        if (pb < 0 || pw < 0 || pb == pw)
            break;
        const int third = 3 - pb - pw;
        if (w == a) {
            mark(c);
            return;
        }
        // A node on the open segment would make the edge pass through it.
        if (onSegment(w) || onSegment(t.node[third]))
            break;
        // Here a-b crosses the edge opposite b. The cell must also have a neighbour across that
        // edge for the walk to go on, so a crossing onto the rim ends the turn unfound.
        if (crosses(t.node[third], w) && t.opposite[pb] >= 0) {
            c0 = c;
            break;
        }
        // Steps to the cell across the edge b-w; that cell's far node becomes the next w.
        const int nextW = t.opposite[third];
        c = t.neighbor[third];
        w = nextW;
        if (c < 0)
            break;
    }
    if (c0 < 0) {
        Refused();
        return;
    }

    // Gather the crossed cells and the polygons on both sides before anything changes.
    std::vector<RPoly> left, right;
    // A polygon record pairs a node with the outer edge that reaches it from the previous record's
    // node: the cell across that edge, its far node and its constraint.
    auto data = [&](const RCellTriangle& t, int edge, int node) {
        return RPoly {node, t.neighbor[edge], t.opposite[edge], t.constraint[edge]};
    };
    {
        // The two nodes of c0 other than b start the two chains: u with edge b-u and u2 with edge
        // b-u2. Which chain each goes to follows the side that sideOf gives u.
        const RCellTriangle& t = m.cell[static_cast<size_t>(c0)];
        const int pb = t.corner(b);
        const int u = t.node[(pb + 1) % 3], u2 = t.node[(pb + 2) % 3];
        const bool uLeft = sideOf(u) >= 0;
        (uLeft ? left : right).push_back(data(t, (pb + 2) % 3, u));
        (uLeft ? right : left).push_back(data(t, (pb + 1) % 3, u2));
    }
    // The walk continues in the cell across the edge opposite b, which is the first edge a-b
    // crosses.
    std::vector<int> crossed {c0, m.cell[static_cast<size_t>(c0)].neighbor[m.cell[static_cast<size_t>(c0)].corner(b)]};
    int v = m.cell[static_cast<size_t>(c0)].opposite[m.cell[static_cast<size_t>(c0)].corner(b)];
    bool failed = false;
    while (v != a) {
        // Fails on a walk longer than the cell count, on reaching the rim, or on a node lying on
        // the segment, which would split it.
        if (crossed.size() > cellCount || crossed.back() < 0 || onSegment(v)) {
            failed = true;
            break;
        }
        const RCellTriangle& t = m.cell[static_cast<size_t>(crossed.back())];
        const int pv = t.corner(v);
        if (pv < 0) {
            failed = true;
            break;
        }
        // If a-b crosses v-z, the walk leaves through that edge and the edge from v to the other
        // corner stays as outer boundary; otherwise the roles swap. e names the edge crossed next.
        const int z = t.node[(pv + 1) % 3];
        int e;
        RPoly record;
        if (crosses(v, z)) {
            record = data(t, (pv + 1) % 3, v);
            e = (pv + 2) % 3;
        } else {
            record = data(t, (pv + 2) % 3, v);
            e = (pv + 1) % 3;
        }
        (sideOf(v) >= 0 ? left : right).push_back(record);
        v = t.opposite[e];
        crossed.push_back(t.neighbor[e]);
    }
    if (failed || crossed.back() < 0) {
        Refused();
        return;
    }
    {
        // The last cell holds a. Its edge opposite the right chain's last node joins the left
        // chain's last node to a and closes the left chain, and likewise for the right chain. Both
        // chains then end at b with the new edge a-b, which is unlinked and carries segment.
        const RCellTriangle& last = m.cell[static_cast<size_t>(crossed.back())];
        const int pl = last.corner(right.back().node), pr = last.corner(left.back().node);
        if (pl < 0 || pr < 0) {
            Refused();
            return;
        }
        left.push_back(data(last, pl, a));
        left.push_back(RPoly {b, -1, -1, segment});
        right.push_back(data(last, pr, a));
        right.push_back(RPoly {b, -1, -1, segment});
    }
    // The walk must have crossed each cell once and kept every crossed cell inside the
    // polygons; a walk confused by nodes on one line is refused before anything changes.
    {
        std::vector<int> sorted = crossed;
        std::sort(sorted.begin(), sorted.end());
        bool clean = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
        for (const std::vector<RPoly>* polygon : {&left, &right})
            for (const RPoly& r : *polygon)
                clean = clean && !std::binary_search(sorted.begin(), sorted.end(), r.neighbor);
        if (!clean) {
            Refused();
            return;
        }
    }
    // The chains go into the members before dividePolygon runs, because DeleteCell rewrites their
    // neighbour indexes as cells are deleted.
    leftPolygon = std::move(left);
    rightPolygon = std::move(right);
    dividePolygon(crossed, a, b, side);

    // The new edge is looked up again because deletion and swaps renumber cells. Not finding it
    // counts as a mesh problem even while refusals are held.
    const int found = delaunay.FirstCellWith(a, b);
    if (found < 0) {
        Report();
        return;
    }
    mark(found);
}

// cells is taken by value and renumbered here as deletion moves cells. After cells[i] is deleted,
// a later entry equal to the new size named the moved last cell, which now sits at cells[i]. For
// {2,5} with six cells, deleting 2 leaves five, so 5 becomes 2 and that slot is deleted next.
void ROutlineMesher::dividePolygon(std::vector<int> cells, int a, int b, int side)
{
    RTriangleMesh& m = mesh;
    for (size_t i = 0; i < cells.size(); ++i) {
        DeleteCell(cells[i]);
        const int moved = static_cast<int>(m.cell.size());
        for (size_t j = i + 1; j < cells.size(); ++j)
            if (cells[j] == moved)
                cells[j] = cells[i];
    }
    // Each added cell is pushed on swapStack from position 0; the stack grows by one slot when
    // full.
    delaunay.swapCount = 0;
    // Every cell at the new edge is one added below: it was no edge while cells crossed it.
    const size_t firstAdded = m.cell.size();
    auto P = [&](int n) -> const RGridPoint& { return m.gridPoint[static_cast<size_t>(n)]; };
    // The three records give the edges opposite n0, n1 and n2 in turn. state holds the orientation
    // from getDirection, and linkNextTriangle points the neighbours back at the new cell.
    auto addCell = [&](int n0, int n1, int n2, const RPoly& d0, const RPoly& d1, const RPoly& d2) {
        RCellTriangle t;
        t.node[0] = n0;
        t.node[1] = n1;
        t.node[2] = n2;
        const RPoly* d[3] = {&d0, &d1, &d2};
        for (int k = 0; k < 3; ++k) {
            t.neighbor[k] = d[k]->neighbor;
            t.opposite[k] = d[k]->opposite;
            t.constraint[k] = d[k]->constraint;
        }
        m.cell.push_back(t);
        const int c = static_cast<int>(m.cell.size()) - 1;
        RCellTriangle& added = m.cell.back();
        added.state = getDirection(n0, n1, n2);
        delaunay.getMaxAngle(c, added.refineKey, added.refineEdge);
        if (added.refineEdge >= 0)
            delaunay.addTriangleSeq(c);
        linkNextTriangle(c);
        if (static_cast<int>(delaunay.swapStack.size()) <= delaunay.swapCount)
            delaunay.swapStack.resize(static_cast<size_t>(delaunay.swapCount) + 1);
        delaunay.swapStack[static_cast<size_t>(delaunay.swapCount++)] = c;
        return c;
    };
    // A default record for the diagonal that an ear leaves inside the polygon. That edge is linked
    // later, when the cell on its other side is built from the updated record and linkNextTriangle
    // runs.
    const RPoly none;
    // Whether a polygon vertex other than the ear's three lies inside or on the ear.
    auto earHoldsVertex = [&](const std::vector<RPoly>& poly, size_t i, size_t j, size_t k) {
        const RGridPoint &pi = P(poly[i].node), &pj = P(poly[j].node), &pk = P(poly[k].node);
        // The ear's signed area makes the three edge tests agree for either orientation: each
        // product is non-negative only when p lies inside or on that edge. A node repeated
        // elsewhere in the polygon is not counted as held.
        const double area = (pj.x - pi.x) * (pk.y - pi.y) - (pj.y - pi.y) * (pk.x - pi.x);
        for (size_t q = 0; q < poly.size(); ++q) {
            if (q == i || q == j || q == k)
                continue;
            const int n = poly[q].node;
            if (n == poly[i].node || n == poly[j].node || n == poly[k].node)
                continue;
            const RGridPoint& p = P(n);
            const double s1 = ((pj.x - pi.x) * (p.y - pi.y) - (pj.y - pi.y) * (p.x - pi.x)) * area;
            const double s2 = ((pk.x - pj.x) * (p.y - pj.y) - (pk.y - pj.y) * (p.x - pj.x)) * area;
            const double s3 = ((pi.x - pk.x) * (p.y - pk.y) - (pi.y - pk.y) * (p.x - pk.x)) * area;
            if (s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0)
                return true;
        }
        return false;
    };
    for (int which = 0; which < 2; ++which) {
        const bool isLeft = which == 0;
        std::vector<RPoly>& poly = isLeft ? leftPolygon : rightPolygon;
        size_t i = 0;
        size_t sinceEar = 0;
        // Clips ears i, j, k from the chain until three records remain; sinceEar counts
        // consecutive rejected corners.
        while (poly.size() >= 4) {
            const size_t n = poly.size();
            i %= n;
            const size_t j = (i + 1) % n, k = (j + 1) % n;
            const RGridPoint &pi = P(poly[i].node), &pj = P(poly[j].node), &pk = P(poly[k].node);
            // A j lying on the line i-k gives no ear. The sign of c times side tells whether j is
            // a convex corner: negative for the left chain, non-negative for the right.
            bool accept = !m.isOnSimpleLine(pj.x, pj.y, pi.x, pi.y, pk.x, pk.y);
            if (accept) {
                const double c = ((pj.y - pi.y) * (pk.x - pi.x) - (pk.y - pi.y) * (pj.x - pi.x)) * side;
                accept = isLeft ? c < 0.0 : c >= 0.0;
            }
            if (accept)
                accept = !earHoldsVertex(poly, i, j, k);
            if (accept) {
                // For the left chain, edge j-k comes from poly[k], i-j comes from poly[j], and the
                // diagonal i-k is unlinked. The right chain lists j before i, so its cells keep
                // the opposite order.
                const int cell = isLeft ? addCell(poly[i].node, poly[j].node, poly[k].node, poly[k], none, poly[j])
                                        : addCell(poly[j].node, poly[i].node, poly[k].node, none, poly[k], poly[j]);
                // After j is clipped, k's record describes the diagonal i-k, with the new cell
                // across it, j as far node and no constraint.
                poly[k].neighbor = cell;
                poly[k].opposite = poly[j].node;
                poly[k].constraint = -1;
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(j));
                // When j has wrapped to index 0, erasing it shifts i down by one.
                if (j < i)
                    --i;
                sinceEar = 0;
            } else if (++sinceEar > 2 * n) {
                // No ear left to clip: the polygon stays open rather than overlapping cells.
                Report();
                break;
            }
            i = (i + 1) % poly.size();
        }
        // The last three records form one cell, each record giving the edge that ends at its node.
        // A chain left open after Report adds no final cell.
        if (poly.size() == 3) {
            if (isLeft)
                addCell(poly[0].node, poly[1].node, poly[2].node, poly[2], poly[0], poly[1]);
            else
                addCell(poly[1].node, poly[0].node, poly[2].node, poly[0], poly[2], poly[1]);
        }
    }
    // Links the two new cells across a-b, searching only cells added in this call. swapTriangle
    // runs only once every added cell is on swapStack.
    setAgainstTriangle(a, b, firstAdded);
    delaunay.swapTriangle();
}

// A valid table index only appends node. Otherwise the table is found by name regardless of case,
// or created. The previous last item is then negated before node is appended, closing the run:
// items {4, 7} become {4, -7, 9} when 9 is added.
int ROutlineMesher::AddIntegTable1(const QString& name, int table, int node)
{
    if (table >= 0 && table < static_cast<int>(boundaryTables.size())) {
        boundaryTables[static_cast<size_t>(table)].items.push_back(node);
        return table;
    }
    int t = -1;
    for (size_t i = 0; i < boundaryTables.size() && t < 0; ++i)
        if (boundaryTables[i].name.toUpper() == name.toUpper())
            t = static_cast<int>(i);
    if (t < 0) {
        boundaryTables.push_back(RIntegral {name, {}});
        t = static_cast<int>(boundaryTables.size()) - 1;
    }
    std::vector<int>& items = boundaryTables[static_cast<size_t>(t)].items;
    if (!items.empty())
        items.back() = -items.back();
    items.push_back(node);
    return t;
}

} // namespace korva

namespace korva {

// A blank name changes nothing and returns fallback. Otherwise the named table, matched regardless
// of case or created, receives the cell's three nodes, and its index is returned.
int ROutlineMesher::AddIntegTable2(const QString& name, int fallback, int cell)
{
    if (name.trimmed().isEmpty())
        return fallback;
    int t = -1;
    for (size_t i = 0; i < regionTables.size() && t < 0; ++i)
        if (regionTables[i].name.toUpper() == name.toUpper())
            t = static_cast<int>(i);
    if (t < 0) {
        regionTables.push_back(RIntegral {name, {}});
        t = static_cast<int>(regionTables.size()) - 1;
    }
    const RCellTriangle& c = mesh.cell[static_cast<size_t>(cell)];
    for (const int n : c.node)
        regionTables[static_cast<size_t>(t)].items.push_back(n);
    return t;
}

void ROutlineMesher::SetInteg2Grid()
{
    // Rebuilt from scratch. Each cell joins the table of the smallest outline, by absolute area,
    // that holds its centroid; on equal areas the earlier outline is kept.
    regionTables.clear();
    const RTriangleMesh& m = mesh;
    for (size_t c = 0; c < m.cell.size(); ++c) {
        double gx = 0.0, gy = 0.0;
        for (const int n : m.cell[c].node) {
            gx += m.gridPoint[static_cast<size_t>(n)].x;
            gy += m.gridPoint[static_cast<size_t>(n)].y;
        }
        gx /= 3.0;
        gy /= 3.0;
        // The innermost outline by size, whichever way it runs; a cell in no outline joins no
        // table.
        int chosen = -1;
        double best = 1e30;
        for (size_t o = 0; o < editor.outlines.size(); ++o)
            if (std::fabs(editor.outlines[o].area) < best && editor.isInbound(gx, gy, static_cast<int>(o))) {
                best = std::fabs(editor.outlines[o].area);
                chosen = static_cast<int>(o);
            }
        if (chosen >= 0)
            AddIntegTable2(editor.outlines[static_cast<size_t>(chosen)].name, 0, static_cast<int>(c));
    }
}

// Fills each node's connections with its neighbour nodes in ring order. A node on the rim also
// gets a unit normal from its two rim edges.
void ROutlineMesher::SetConnNorm()
{
    RTriangleMesh& m = mesh;
    for (size_t k = 0; k < m.gridPoint.size(); ++k) {
        RGridPoint& g = m.gridPoint[k];
        g.normalX = g.normalY = 0.0;
        g.connections.SetLength(0);
    }
    // Each node's first cell, found once instead of by a scan per node.
    std::vector<int> firstCell(m.gridPoint.size(), -1);
    for (size_t c = 0; c < m.cell.size(); ++c)
        for (const int n : m.cell[c].node)
            if (firstCell[static_cast<size_t>(n)] < 0)
                firstCell[static_cast<size_t>(n)] = static_cast<int>(c);
    // Nodes below index 3 keep empty connections and a zero normal.
    for (size_t kk = 3; kk < m.gridPoint.size(); ++kk) {
        const int k = static_cast<int>(kk);
        int c = firstCell[kk];
        if (c < 0)
            continue;
        std::vector<int> ring;
        const RCellTriangle& c0 = m.cell[static_cast<size_t>(c)];
        const int p = c0.corner(k);
        // The cell's state picks the starting node and edge, so every ring is walked in the same
        // turning direction whichever orientation the cell has.
        const int f = c0.state > 0 ? (p + 2) % 3 : (p + 1) % 3;
        const int e = c0.state > 0 ? (p + 1) % 3 : (p + 2) % 3;
        ring.push_back(c0.node[f]);
        int nextCell = c0.neighbor[e], nextNode = c0.opposite[e];
        int lastCell = c;
        bool closed = false;
        for (size_t steps = 0; nextCell >= 0 && steps <= m.cell.size(); ++steps) {
            // Returning to the first node closes the ring. Reaching a missing neighbour leaves it
            // open, which means k lies on the rim.
            if (nextNode == ring[0]) {
                closed = true;
                break;
            }
            ring.push_back(nextNode);
            const RCellTriangle& t = m.cell[static_cast<size_t>(nextCell)];
            lastCell = nextCell;
            const int pk = t.corner(k), pn = t.corner(nextNode);
            if (pk < 0 || pn < 0)
                break;
            const int w = 3 - pk - pn;
            nextNode = t.opposite[w];
            nextCell = t.neighbor[w];
        }
        RGridPoint& g = m.gridPoint[kk];
        auto store = [&](const std::vector<int>& list) {
            g.connections.SetLength(static_cast<int>(list.size()));
            for (size_t i = 0; i < list.size(); ++i)
                g.connections[static_cast<long long>(i)] = list[i];
        };
        if (closed) {
            store(ring);
            continue;
        }
        // On the boundary: the normal of the edge to A, then the walk back to B.
        const int A = ring.back();
        const RGridPoint& pa = m.gridPoint[static_cast<size_t>(A)];
        double dx = pa.x - g.x, dy = pa.y - g.y, d = std::hypot(dx, dy);
        // Each rim edge adds its unit vector turned by a right angle, the edge to A one way and
        // the edge to B the other, so both point to the same side. For k at (0,0), A at (1,0) and
        // B at (-1,0), both give (0,-1), which normalises to (0,-1).
        double nx = dy / d, ny = -dx / d;
        std::vector<int> back {A};
        // The walk back starts in the last cell reached and collects the nodes from A around k to
        // the far rim neighbour B; this list becomes the connections.
        int cell = lastCell, from = A;
        for (size_t steps = 0; cell >= 0 && steps <= m.cell.size(); ++steps) {
            const RCellTriangle& t = m.cell[static_cast<size_t>(cell)];
            const int pk = t.corner(k), pf = t.corner(from);
            if (pk < 0 || pf < 0)
                break;
            const int w = 3 - pk - pf;
            const int third = t.node[w];
            back.push_back(third);
            // Cross the edge between k and the node just appended.
            const int across = 3 - pk - t.corner(third);
            cell = t.neighbor[across];
            from = third;
        }
        const RGridPoint& pb = m.gridPoint[static_cast<size_t>(back.back())];
        dx = pb.x - g.x;
        dy = pb.y - g.y;
        d = std::hypot(dx, dy);
        nx += -dy / d;
        ny += dx / d;
        const double length = std::hypot(nx, ny);
        // Two boundary edges leaving in the same direction have no normal between them.
        g.normalX = length > 0.0 ? nx / length : 0.0;
        g.normalY = length > 0.0 ? ny / length : 0.0;
        store(back);
    }
}

} // namespace korva
