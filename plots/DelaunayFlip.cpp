// Splitting cells at a new node, the in-circle test and the edge flips that restore the
// Delaunay property, and the walks around a node.
#include "plots/ExactPredicates.h"
#include "plots/RDelaunay.h"

#include <algorithm>
#include <cmath>

namespace korva {

RDelaunay::RDelaunay(RTriangleMesh* mesh_)
    : mesh(mesh_)
{
}

RDelaunay::~RDelaunay() = default;

void RDelaunay::Push(int c)
{
    if (static_cast<int>(swapStack.size()) <= swapCount)
        swapStack.resize(static_cast<size_t>(swapCount) + 1);
    swapStack[static_cast<size_t>(swapCount++)] = c;
}

void RDelaunay::SetRefinement(int c)
{
    RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    if (pointSet_) {
        // Every node of a point-set triangulation has size 0, so no edge qualifies: the key
        // getMaxAngle would give, without reading the nodes.
        t.refineKey = 1e35;
        t.refineEdge = -1;
        return;
    }
    getMaxAngle(c, t.refineKey, t.refineEdge);
    if (t.refineEdge >= 0)
        addTriangleSeq(c);
}

int RDelaunay::MeshInsertPoint(double x, double y, int segment, int kind, int outline, double size)
{
    swapCount = 0;
    const Location at = LocateForInsertion(x, y);
    if (at.where != Location::InCell && at.where != Location::OnEdge) {
        coincident_ = at.where == Location::OnNode ? at.node : -1;
        return 1;
    }
    const int p = static_cast<int>(mesh->gridPoint.size());
    RGridPoint g;
    g.x = x;
    g.y = y;
    g.segment = segment;
    g.kind = kind;
    g.size = size;
    g.outline = outline;
    g.inserted = 1;
    mesh->gridPoint.push_back(g);
    if (pointSet_)
        xy_.push_back({x, y});
    Split(p, at);
    return 0;
}

void RDelaunay::HoldNodes(int first)
{
    const size_t count = mesh->gridPoint.size();
    held_.assign(count, 0);
    for (size_t k = static_cast<size_t>(std::max(first, 0)); k < count; ++k)
        held_[k] = 1;
}

int RDelaunay::InsertNode(int node)
{
    if (!IsHeld(node))
        return 1;
    swapCount = 0;
    const XY q = Pos(node);
    const Location at = LocateForInsertion(q.x, q.y);
    if (at.where != Location::InCell && at.where != Location::OnEdge) {
        coincident_ = at.where == Location::OnNode ? at.node : -1;
        return 1;
    }
    held_[static_cast<size_t>(node)] = 0;
    // A point set's nodes get their records when the triangulation is done.
    if (!pointSet_)
        mesh->gridPoint[static_cast<size_t>(node)].inserted = 1;
    Split(node, at);
    return 0;
}

// Puts node p, which lies inside the location's cell or on the free edge between its two cells,
// into the triangulation, and restores the Delaunay property around it.
void RDelaunay::Split(int p, const Location& at)
{
    const int c = at.cell, d = at.otherCell, n1 = at.node, n2 = at.otherNode;
    std::vector<RCellTriangle>& cells = mesh->cell;
    const int N = static_cast<int>(cells.size());
    auto makeCell = [&](int a, int b, const RCellTriangle& tags) {
        RCellTriangle t;
        t.node[0] = a;
        t.node[1] = b;
        t.node[2] = p;
        t.region = tags.region;
        t.state = tags.state;
        return t;
    };
    auto setLinks = [](RCellTriangle& t, int o0, int o1, int o2, int b0, int b1, int b2, int k2) {
        t.opposite[0] = o0;
        t.opposite[1] = o1;
        t.opposite[2] = o2;
        t.neighbor[0] = b0;
        t.neighbor[1] = b1;
        t.neighbor[2] = b2;
        t.constraint[0] = -1;
        t.constraint[1] = -1;
        t.constraint[2] = k2;
    };

    if (at.where == Location::InCell) {
        const RCellTriangle old = cells[static_cast<size_t>(c)];
        const int C0 = old.node[0], C1 = old.node[1], C2 = old.node[2];
        // A flip across an outer edge rewires the cells beyond the neighbour: ask for them now.
        if (pointSet_)
            for (const int b : old.neighbor)
                if (b >= 0)
                    PrefetchAround(b);
        Relink(old.neighbor[0], old.opposite[0], p, N + 1);
        Relink(old.neighbor[1], old.opposite[1], p, c);
        Relink(old.neighbor[2], old.opposite[2], p, N);

        RCellTriangle a = makeCell(C0, C1, old);
        setLinks(a, C2, C2, old.opposite[2], N + 1, c, old.neighbor[2], old.constraint[2]);
        cells.push_back(a);
        Push(N);
        SetRefinement(N);

        RCellTriangle b = makeCell(C1, C2, old);
        setLinks(b, C0, C0, old.opposite[0], c, N, old.neighbor[0], old.constraint[0]);
        cells.push_back(b);
        Push(N + 1);
        SetRefinement(N + 1);

        if (old.refineEdge >= 0)
            delTriangleSeq(c);
        RCellTriangle& t = cells[static_cast<size_t>(c)];
        t.node[0] = C2;
        t.node[1] = C0;
        t.node[2] = p;
        setLinks(t, C1, C1, old.opposite[1], N, N + 1, old.neighbor[1], old.constraint[1]);
        Push(c);
        SetRefinement(c);
    } else {
        const RCellTriangle oc = cells[static_cast<size_t>(c)];
        const RCellTriangle od = cells[static_cast<size_t>(d)];
        const int e = oc.corner(n1);
        const int P = oc.node[e], Q = oc.node[(e + 1) % 3], R = oc.node[(e + 2) % 3];
        const int S = n2;
        const int eQ = (e + 1) % 3, eR = (e + 2) % 3;
        const int dQ = od.corner(Q), dR = od.corner(R);
        Relink(oc.neighbor[eQ], oc.opposite[eQ], p, N);
        Relink(oc.neighbor[eR], oc.opposite[eR], p, c);
        Relink(od.neighbor[dR], od.opposite[dR], p, N + 1);
        Relink(od.neighbor[dQ], od.opposite[dQ], p, d);

        RCellTriangle a = makeCell(R, P, oc);
        setLinks(a, Q, S, oc.opposite[eQ], c, d, oc.neighbor[eQ], oc.constraint[eQ]);
        cells.push_back(a);
        Push(N);
        SetRefinement(N);

        RCellTriangle b = makeCell(Q, S, od);
        setLinks(b, R, P, od.opposite[dR], d, c, od.neighbor[dR], od.constraint[dR]);
        cells.push_back(b);
        Push(N + 1);
        SetRefinement(N + 1);

        if (oc.refineEdge >= 0)
            delTriangleSeq(c);
        {
            RCellTriangle& t = cells[static_cast<size_t>(c)];
            t.node[0] = P;
            t.node[1] = Q;
            t.node[2] = p;
            setLinks(t, S, R, oc.opposite[eR], N + 1, N, oc.neighbor[eR], oc.constraint[eR]);
        }
        Push(c);
        SetRefinement(c);

        if (od.refineEdge >= 0)
            delTriangleSeq(d);
        {
            RCellTriangle& t = cells[static_cast<size_t>(d)];
            t.node[0] = S;
            t.node[1] = R;
            t.node[2] = p;
            setLinks(t, P, Q, od.opposite[dQ], N, N + 1, od.neighbor[dQ], od.constraint[dQ]);
        }
        Push(d);
        SetRefinement(d);
    }

    swapTriangle();
    if (pointSet_)
        lastCell_ = c;
}

void RDelaunay::searchPoint(int node, int cell, int& opposite, int& neighbor)
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(cell)];
    const int k = t.corner(node);
    opposite = t.opposite[k];
    neighbor = t.neighbor[k];
    if (t.constraint[k] >= 0) {
        opposite = -1;
        return;
    }
    if (neighbor < 0)
        return;
    const XY A = Pos(t.node[(k + 1) % 3]);
    const XY B = Pos(t.node[(k + 2) % 3]);
    const XY C = Pos(node);
    // A cell without area has no circle: its edge flips. Every cell of a point set's
    // triangulation turns counter-clockwise, so only the outline mesher's cells are asked.
    const double turn = pointSet_ ? 1.0 : Orient2d(A.x, A.y, B.x, B.y, C.x, C.y);
    if (turn == 0.0)
        return;
    const XY O = Pos(opposite);
    // Most nodes across an edge lie clearly outside the circle, and so outside the shrunk one.
    const int side = InCircleSignIfClear(A.x, A.y, B.x, B.y, C.x, C.y, O.x, O.y);
    if ((turn > 0.0 && side < 0) || (turn < 0.0 && side > 0))
        opposite = -1;
    // Within the circle by the margin of its squared radius, or, for a thin cell of a point set
    // whose circle is far larger than the cell, by that share of its longest edge squared: with
    // the radius alone such a cell keeps a node that lies in the middle of its long edge, and
    // thin cells across a polar grid's rings stay for good. (The outline mesher keeps the
    // radius alone: its coarse meshes are made as they always were.)
    else if (InCircleWithin(A.x, A.y, B.x, B.y, C.x, C.y, O.x, O.y, kCircleRatio) < 0
        && !(pointSet_
            && WithinByLongestEdge(turn > 0.0 ? 1 : -1, A.x, A.y, B.x, B.y, C.x, C.y, O.x, O.y, kCircleRatio)))
        opposite = -1;
}

void RDelaunay::swapTriangle()
{
    // Every flip is decided exactly and replaces two cells by two whose circles hold less of
    // the other's corner, so the flips come to an end.
    while (swapCount > 0) {
        const int c = swapStack[static_cast<size_t>(swapCount - 1)];
        // The in-circle tests read the nodes across the cell's edges, a flip the cell across.
        if (pointSet_)
            PrefetchAround(c);
        bool flipped = false;
        for (int i = 0; i < 3; ++i) {
            int P = -1, d = -1;
            searchPoint(mesh->cell[static_cast<size_t>(c)].node[i], c, P, d);
            // A point set's cells all turn counter-clockwise, and a node strictly within the
            // circle across an edge makes the two cells a convex quadrilateral: the flip keeps
            // them turning. The outline mesher's moves can leave a cell flat, whose flips must
            // be checked.
            if (P >= 0 && (pointSet_ || FlipKeepsOrientation(c, i, P))) {
                Flip(c, i, d, P);
                Push(d);
                flipped = true;
                break;
            }
        }
        if (!flipped)
            --swapCount;
    }
}

bool RDelaunay::FlipEdge(int c, int i)
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    const int P = t.opposite[i], d = t.neighbor[i];
    if (P < 0 || d < 0 || t.constraint[i] >= 0 || !FlipKeepsOrientation(c, i, P))
        return false;
    swapCount = 0;
    Flip(c, i, d, P);
    Push(c);
    Push(d);
    swapTriangle();
    return true;
}

bool RDelaunay::FlipKeepsOrientation(int c, int i, int P) const
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    // Two cells that share two edges (a node only they meet at) have no quadrilateral to flip.
    if (P == t.node[0] || P == t.node[1] || P == t.node[2])
        return false;
    const XY a = Pos(t.node[i]), b = Pos(t.node[(i + 1) % 3]), q = Pos(t.node[(i + 2) % 3]), p = Pos(P);
    // The cells now, (A, B, C) and (C, B, P), must not be turned over: then the flip takes the
    // corner across the edge strictly closer to the lifted surface and the flips end. The new
    // cells (P, C, A) and (B, P, A) must turn strictly counter-clockwise: a flat cell would be
    // drawn as a stroke and would mislead the walks.
    return Orient2d(a.x, a.y, b.x, b.y, q.x, q.y) >= 0.0 && Orient2d(q.x, q.y, b.x, b.y, p.x, p.y) >= 0.0
        && Orient2d(p.x, p.y, q.x, q.y, a.x, a.y) > 0.0 && Orient2d(b.x, b.y, p.x, p.y, a.x, a.y) > 0.0;
}

void RDelaunay::Flip(int c, int i, int d, int P)
{
    std::vector<RCellTriangle>& cells = mesh->cell;
    if (cells[static_cast<size_t>(c)].refineEdge >= 0)
        delTriangleSeq(c);
    if (cells[static_cast<size_t>(d)].refineEdge >= 0)
        delTriangleSeq(d);
    const RCellTriangle co = cells[static_cast<size_t>(c)];
    const RCellTriangle dn = cells[static_cast<size_t>(d)];
    const int A = co.node[i], B = co.node[(i + 1) % 3], C = co.node[(i + 2) % 3];
    const int cB = (i + 1) % 3, cC = (i + 2) % 3;
    const int dB = dn.corner(B), dC = dn.corner(C);
    if (pointSet_)
        PrefetchAround(d);
    Relink(co.neighbor[cB], co.opposite[cB], P, d);
    Relink(co.neighbor[cC], co.opposite[cC], P, c);
    Relink(dn.neighbor[dB], dn.opposite[dB], A, d);
    Relink(dn.neighbor[dC], dn.opposite[dC], A, c);

    RCellTriangle& td = cells[static_cast<size_t>(d)];
    td.node[0] = P;
    td.node[1] = C;
    td.node[2] = A;
    td.opposite[0] = co.opposite[cB];
    td.opposite[1] = B;
    td.opposite[2] = dn.opposite[dB];
    td.neighbor[0] = co.neighbor[cB];
    td.neighbor[1] = c;
    td.neighbor[2] = dn.neighbor[dB];
    td.constraint[0] = co.constraint[cB];
    td.constraint[1] = -1;
    td.constraint[2] = dn.constraint[dB];
    td.region = co.region;
    SetRefinement(d);

    RCellTriangle& tc = cells[static_cast<size_t>(c)];
    tc.node[0] = B;
    tc.node[1] = P;
    tc.node[2] = A;
    tc.opposite[0] = C;
    tc.opposite[1] = co.opposite[cC];
    tc.opposite[2] = dn.opposite[dC];
    tc.neighbor[0] = d;
    tc.neighbor[1] = co.neighbor[cC];
    tc.neighbor[2] = dn.neighbor[dC];
    tc.constraint[0] = -1;
    tc.constraint[1] = co.constraint[cC];
    tc.constraint[2] = dn.constraint[dC];
    SetRefinement(c);
}

void RDelaunay::deleteTriangle(int c)
{
    std::vector<RCellTriangle>& cells = mesh->cell;
    const int L = static_cast<int>(cells.size()) - 1;
    if (cells[static_cast<size_t>(c)].refineEdge >= 0)
        delTriangleSeq(c);
    if (L != c && cells[static_cast<size_t>(L)].refineEdge >= 0)
        changeTriangleSeq(L, c);
    {
        const RCellTriangle t = cells[static_cast<size_t>(c)];
        for (int e = 0; e < 3; ++e)
            Relink(t.neighbor[e], t.opposite[e], -1, -1);
    }
    if (L != c) {
        const RCellTriangle& last = cells[static_cast<size_t>(L)];
        for (int e = 0; e < 3; ++e) {
            if (last.neighbor[e] < 0)
                continue;
            RCellTriangle& nb = cells[static_cast<size_t>(last.neighbor[e])];
            const int k = nb.corner(last.opposite[e]);
            if (k >= 0 && nb.neighbor[k] >= 0)
                nb.neighbor[k] = c;
        }
        cells[static_cast<size_t>(c)] = cells[static_cast<size_t>(L)];
        NoteCell(c);
    }
    cells.pop_back();
}

void RDelaunay::NoteCell(int c)
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    for (const int n : t.node) {
        if (n < 0)
            continue;
        if (static_cast<size_t>(n) >= nodeCell_.size())
            nodeCell_.resize(std::max(static_cast<size_t>(n) + 1, mesh->gridPoint.size()), -1);
        nodeCell_[static_cast<size_t>(n)] = c;
    }
}

int RDelaunay::FanOf(int node)
{
    // The outline mesher's tests compare its walks with plain scans.
    return scanLocate ? -1 : Fan(node);
}

int RDelaunay::Fan(int node)
{
    const std::vector<RCellTriangle>& cells = mesh->cell;
    if (node < 0 || static_cast<size_t>(node) >= nodeCell_.size())
        return -1;
    const int h = nodeCell_[static_cast<size_t>(node)];
    if (h < 0 || static_cast<size_t>(h) >= cells.size() || cells[static_cast<size_t>(h)].corner(node) < 0)
        return -1;
    // Turn around the node from the remembered cell; when the turn closes, the cells passed are
    // all the cells at the node.
    fan_.clear();
    fan_.push_back(h);
    const RCellTriangle& t0 = cells[static_cast<size_t>(h)];
    const int p0 = t0.corner(node);
    const int first = t0.opposite[(p0 + 1) % 3];
    int prev = first, c = t0.neighbor[(p0 + 1) % 3];
    if (prev < 0 || c < 0)
        return 0;
    for (size_t steps = 0; steps <= cells.size(); ++steps) {
        const RCellTriangle& t = cells[static_cast<size_t>(c)];
        const int pi = t.corner(node), pa = t.corner(prev);
        if (pi < 0 || pa < 0 || pi == pa)
            return -1;
        const int w = 3 - pi - pa;
        const int nextNode = t.opposite[w], nextCell = t.neighbor[w];
        if (nextNode == first)
            break;
        if (nextNode < 0 || nextCell < 0)
            return 0;
        fan_.push_back(c);
        prev = nextNode;
        c = nextCell;
    }
    return c == h ? 1 : -1;
}

int RDelaunay::FirstCellOf(int node)
{
    const int fan = FanOf(node);
    // An open fan (a node on the rim) has no ring, whichever cell it is entered from.
    if (fan == 0)
        return -1;
    if (fan < 0) {
        const std::vector<RCellTriangle>& cells = mesh->cell;
        for (size_t c = 0; c < cells.size(); ++c)
            if (cells[c].corner(node) >= 0)
                return static_cast<int>(c);
        return -1;
    }
    const int lowest = *std::min_element(fan_.begin(), fan_.end());
    nodeCell_[static_cast<size_t>(node)] = lowest;
    return lowest;
}

void RDelaunay::ReplaceByLastNode(int node)
{
    RTriangleMesh& m = *mesh;
    const int last = static_cast<int>(m.gridPoint.size()) - 1;
    if (node != last) {
        m.gridPoint[static_cast<size_t>(node)] = m.gridPoint[static_cast<size_t>(last)];
        if (FanOf(last) == 1) {
            // The cells around the last node name it as a corner; the cells beyond their outer
            // edges name it as the corner across.
            for (const int f : fan_) {
                RCellTriangle& t = m.cell[static_cast<size_t>(f)];
                const int p = t.corner(last);
                t.node[p] = node;
                if (t.neighbor[p] < 0)
                    continue;
                RCellTriangle& u = m.cell[static_cast<size_t>(t.neighbor[p])];
                for (int k = 0; k < 3; ++k)
                    if (u.neighbor[k] == f && u.opposite[k] == last)
                        u.opposite[k] = node;
            }
        } else {
            for (RCellTriangle& c : m.cell)
                for (int k = 0; k < 3; ++k) {
                    if (c.node[k] == last)
                        c.node[k] = node;
                    if (c.opposite[k] == last)
                        c.opposite[k] = node;
                }
        }
    }
    m.gridPoint.pop_back();
    if (static_cast<size_t>(last) < nodeCell_.size()) {
        nodeCell_[static_cast<size_t>(node)] = nodeCell_[static_cast<size_t>(last)];
        nodeCell_.resize(static_cast<size_t>(last));
    }
}

int RDelaunay::FirstCellWith(int a, int b)
{
    int found = -1;
    if (FanOf(a) == 1)
        for (const int c : fan_)
            if ((found < 0 || c < found) && mesh->cell[static_cast<size_t>(c)].corner(b) >= 0)
                found = c;
    if (found >= 0)
        return found;
    const std::vector<RCellTriangle>& cells = mesh->cell;
    for (size_t c = 0; c < cells.size(); ++c)
        if (cells[c].corner(a) >= 0 && cells[c].corner(b) >= 0)
            return static_cast<int>(c);
    return -1;
}

void RDelaunay::Relink(int neighbour, int nodeInNeighbour, int newOpposite, int newNeighbour)
{
    if (neighbour < 0)
        return;
    RCellTriangle& t = mesh->cell[static_cast<size_t>(neighbour)];
    const int k = t.corner(nodeInNeighbour);
    if (k < 0)
        return;
    t.opposite[k] = newOpposite;
    t.neighbor[k] = newNeighbour;
}

void RDelaunay::getMaxAngle(int cell, double& key, int& edge)
{
    NoteCell(cell);
    key = 1e35;
    edge = -1;
    double chosen = 0.0;
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(cell)];
    for (int i = 0; i < 3; ++i) {
        if (t.opposite[i] < 0 || t.constraint[i] >= 0)
            continue;
        const RGridPoint& a = mesh->gridPoint[static_cast<size_t>(t.node[(i + 1) % 3])];
        const RGridPoint& b = mesh->gridPoint[static_cast<size_t>(t.node[(i + 2) % 3])];
        if (!(a.size > 0.0 && b.size > 0.0))
            continue;
        const double L = std::hypot(b.x - a.x, b.y - a.y);
        const double v = (a.size + b.size - L) / L;
        if (v < key) {
            key = v;
            edge = i;
            chosen = L;
        }
    }
    if (edge >= 0 && chosen < 1.5 * minEdgeLength)
        edge = -1;
}

void RDelaunay::addTriangleSeq(int cell) { refineList.add(cell, mesh->cell[static_cast<size_t>(cell)].refineKey); }

void RDelaunay::delTriangleSeq(int cell) { refineList.remove(cell, mesh->cell[static_cast<size_t>(cell)].refineKey); }

void RDelaunay::changeTriangleSeq(int from, int to)
{
    if (from == to)
        return;
    refineList.rename(from, to, mesh->cell[static_cast<size_t>(from)].refineKey);
}

} // namespace korva
