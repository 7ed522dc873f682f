// The triangulation of a point set: which points become nodes, the order they go in, the
// completion of the convex hull and the removal of the super triangle.
#include "plots/RDelaunay.h"

#include "plots/ExactPredicates.h"
#include "plots/InsertionOrder.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace korva {

namespace {

// Advised before they are written: the triangulation reaches all over its arrays, and with small
// pages nearly every access would miss the address cache and every first touch of a page would
// fault.
template <class T> void AdviseLargePages(const std::vector<T>& v)
{
    korva::AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

// Distance from the point to the line through a and b, positive on its left.
double LeftOf(double ax, double ay, double bx, double by, double px, double py)
{
    const double ex = bx - ax, ey = by - ay;
    return ((px - ax) * ey * -1.0 + (py - ay) * ex) / std::hypot(ex, ey);
}

} // namespace

void RDelaunay::CreateMeshByPoint(int n, const double* x, const double* y)
{
    mesh->gridPoint.clear();
    mesh->cell.clear();
    hullWidth_ = -1.0;
    refineList.clear();
    swapCount = 0;
    held_.clear();
    nodeCell_.clear();

    // The box starts from the first finite point: points beyond the start values of an empty box
    // would otherwise get a corner of it that none of them has.
    xMax = yMax = -1e30;
    xMin = yMin = 1e30;
    bool first = true;
    int finite = 0;
    for (int i = 0; i < n; ++i) {
        // A non-finite point is never inserted; it must not stretch the box either.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        ++finite;
        if (first) {
            xMax = xMin = x[i];
            yMax = yMin = y[i];
            first = false;
        }
        xMax = std::max(xMax, x[i]);
        xMin = std::min(xMin, x[i]);
        yMax = std::max(yMax, y[i]);
        yMin = std::min(yMin, y[i]);
    }
    const double dx = xMax - xMin;
    const double dy = yMax - yMin;

    RCellTriangle super;
    super.node[0] = 0;
    super.node[1] = 1;
    super.node[2] = 2;
    mesh->cell.push_back(super);
    mesh->gridPoint.resize(3);
    auto placeSuperNodes = [&](double w, double h) {
        double at[3][2];
        EnclosingTriangle(xMin, xMax, yMin, w, h, at);
        for (int k = 0; k < 3; ++k) {
            RGridPoint& g = mesh->gridPoint[static_cast<size_t>(k)];
            g = RGridPoint();
            g.x = at[k][0];
            g.y = at[k][1];
            g.outline = -1;
            g.segment = -1;
            g.kind = 0;
            g.inserted = 0;
        }
    };
    placeSuperNodes(dx, dy);

    // Points on one horizontal or vertical line (or none, or one) give a super triangle
    // without area: such a set has no triangle, so nothing is inserted. So do extents whose
    // fourth powers (a product of two cross products in the point location) would overflow or
    // vanish: the location tests would then answer at random.
    const double magnitude = std::max({std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (dx > 0.0 && dy > 0.0 && std::min(dx, dy) >= 1e-60 && magnitude <= 1e60) {
        // A box so flat that points lie within reach of the super triangle's rim would have them
        // refused there (an edge without a second cell to split): the triangle then grows round
        // a square box until none is near. The cells kept do not depend on its size.
        const double reach = 4.0 * std::max(mesh->tolerance, 0.0) + std::max({magnitude, dx, dy}) * 1e-12;
        auto nearRim = [&] {
            const std::vector<RGridPoint>& s = mesh->gridPoint;
            for (int k = 0; k < 3; ++k) {
                const RGridPoint& a = s[static_cast<size_t>(k)];
                const RGridPoint& b = s[static_cast<size_t>((k + 1) % 3)];
                for (const double cx : {xMin, xMax})
                    for (const double cy : {yMin, yMax})
                        if (!(LeftOf(a.x, a.y, b.x, b.y, cx, cy) > reach))
                            return true;
            }
            return false;
        };
        for (double side = std::max(dx, dy); nearRim() && side < 1e300; side *= 4.0)
            placeSuperNodes(side, side);
        // Above the sets that go in as given, the super triangle stands far off: a near one
        // lies within the circles of thin cells along the hull and takes their edges, which the
        // hull's completion then recovers one flip at a time. The cells kept are the same.
        if (finite > kInputOrderUpTo && std::max(dx, dy) * 1024.0 < 1e300)
            placeSuperNodes(std::max(dx, dy) * 1024.0, std::max(dx, dy) * 1024.0);

        // The finite points, numbered as nodes in the order they go in; each keeps its place in
        // the input for the numbering at the end.
        std::vector<NodeXY> points;
        points.reserve(static_cast<size_t>(finite));
        for (int i = 0; i < n; ++i)
            if (std::isfinite(x[i]) && std::isfinite(y[i]))
                points.push_back({x[i], y[i]});
        const std::vector<int> order = InsertionOrder(points.data(), finite, xMin, yMin, dx, dy);
        std::vector<int> input(3, -1); // node -> finite point
        input.reserve(static_cast<size_t>(finite) + 3);
        mesh->cell.reserve(2 * static_cast<size_t>(finite) + 1);
        AdviseLargePages(mesh->cell);
        xy_.clear();
        xy_.reserve(static_cast<size_t>(finite) + 3);
        AdviseLargePages(xy_);
        for (int k = 0; k < 3; ++k)
            xy_.push_back({mesh->gridPoint[static_cast<size_t>(k)].x, mesh->gridPoint[static_cast<size_t>(k)].y});
        for (const int i : order) {
            xy_.push_back(points[static_cast<size_t>(i)]);
            input.push_back(i);
        }
        held_.assign(xy_.size(), 1);
        held_[0] = held_[1] = held_[2] = 0;
        margin_ = PointSetMargin();
        lastCell_ = 0;
        pointSet_ = true;

        std::vector<int> nodes(static_cast<size_t>(finite));
        for (int k = 0; k < finite; ++k)
            nodes[static_cast<size_t>(k)] = k + 3;
        std::vector<unsigned char> taken(xy_.size(), 0);
        std::vector<unsigned char> wanted;
        if (InsertInOrder(nodes, input, taken, points, wanted)) {
            // A node went in before an earlier point within the tolerance of it, and input order
            // takes other points than the insertion did: the triangulation is made again of
            // those.
            std::vector<int> kept;
            for (const int k : nodes)
                if (wanted[static_cast<size_t>(input[static_cast<size_t>(k)])] != 0)
                    kept.push_back(k);
            mesh->cell.assign(1, super);
            std::fill(held_.begin() + 3, held_.end(), 1);
            std::fill(taken.begin(), taken.end(), 0);
            lastCell_ = 0;
            InsertInOrder(kept, taken);
        }
        points = {};
        if (!CompleteHull())
            mesh->cell.clear();
        pointSet_ = false;
        // Removing the super cells moves cells about; the node numbers stay those of xy_ until
        // the end.
        RemoveSuperCells();
        NumberNodesInInputOrder(input, n, x, y);
        xy_.clear();
        xy_.shrink_to_fit();
        held_.clear();
        nodeCell_.clear();
        return;
    }

    RemoveSuperCells();
}

void RDelaunay::RemoveSuperCells()
{
    size_t c = 0;
    while (c < mesh->cell.size()) {
        const RCellTriangle& t = mesh->cell[c];
        if (t.node[0] >= 3 && t.node[1] >= 3 && t.node[2] >= 3)
            ++c;
        else
            deleteTriangle(static_cast<int>(c));
    }
}

void RDelaunay::InsertInOrder(const std::vector<int>& order, std::vector<unsigned char>& taken)
{
    for (const int k : order)
        if (InsertNode(k) == 0)
            taken[static_cast<size_t>(k)] = 1;
}

bool RDelaunay::InsertInOrder(const std::vector<int>& order, const std::vector<int>& input,
    std::vector<unsigned char>& taken, const std::vector<NodeXY>& points, std::vector<unsigned char>& wanted)
{
    // Input order's choice is made at the first node refused for a point that comes after its
    // own; from there on every node is held against it, and at the first that differs the rest
    // of the insertion would be thrown away: the location answers the scan's answer whatever
    // the walks did before, so the triangulation made again does not depend on where this one
    // stopped.
    bool inverted = false;
    auto differs = [&](int k) {
        return (wanted[static_cast<size_t>(input[static_cast<size_t>(k)])] != 0) != (taken[static_cast<size_t>(k)] != 0);
    };
    for (size_t at = 0; at < order.size(); ++at) {
        const int k = order[at];
        coincident_ = -1;
        if (InsertNode(k) == 0)
            taken[static_cast<size_t>(k)] = 1;
        else if (!inverted && coincident_ >= 3 && input[static_cast<size_t>(coincident_)] > input[static_cast<size_t>(k)]) {
            inverted = true;
            wanted = TakenInInputOrder(points);
            for (size_t before = 0; before < at; ++before)
                if (differs(order[before])) {
                    ++remakes;
                    nodesBeforeRemake += static_cast<long long>(at + 1);
                    return true;
                }
        }
        if (inverted && differs(k)) {
            ++remakes;
            nodesBeforeRemake += static_cast<long long>(at + 1);
            return true;
        }
    }
    return false;
}

std::vector<unsigned char> RDelaunay::TakenInInputOrder(const std::vector<NodeXY>& g) const
{
    std::vector<unsigned char> taken(g.size(), 0);
    const double tol = mesh->tolerance;
    // Buckets at least as wide as the tolerance, so that a taken point within it of a new one
    // lies in one of the nine buckets around; at most 2^30 a side.
    const double extent = std::max(xMax - xMin, yMax - yMin);
    const double width = std::max(tol > 0.0 ? tol : 0.0, extent * 0x1p-30);
    auto bucket = [&](double v, double origin) {
        return static_cast<std::int64_t>(std::clamp(std::floor((v - origin) / width), -1.0, 2147483646.0));
    };
    auto key = [](std::int64_t i, std::int64_t j) {
        return static_cast<std::uint64_t>((i + 1) << 32) | static_cast<std::uint32_t>(j + 1);
    };
    // The taken points of each bucket as a list through `next`, the buckets' heads in a table
    // of open addressing: a map of small vectors would make two allocations a bucket.
    struct Slot {
        std::uint64_t key;
        int head; // -1: empty
    };
    size_t slotCount = 16;
    while (slotCount < 2 * g.size())
        slotCount *= 2;
    std::vector<Slot> table(slotCount, Slot {0, -1});
    auto slotOf = [&](std::uint64_t k) {
        // Mixed so that a run of buckets along one axis (a flat set has only one row) spreads.
        std::uint64_t h = k ^ (k >> 33);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        size_t at = static_cast<size_t>(h) & (slotCount - 1);
        while (table[at].head >= 0 && table[at].key != k)
            at = (at + 1) & (slotCount - 1);
        return at;
    };
    std::vector<int> next(g.size(), -1);
    for (size_t k = 0; k < g.size(); ++k) {
        const double px = g[k].x, py = g[k].y;
        const std::int64_t i = bucket(px, xMin), j = bucket(py, yMin);
        bool near = false;
        for (std::int64_t di = -1; di <= 1 && !near; ++di)
            for (std::int64_t dj = -1; dj <= 1 && !near; ++dj) {
                for (int q = table[slotOf(key(i + di, j + dj))].head; q >= 0; q = next[static_cast<size_t>(q)]) {
                    const NodeXY& o = g[static_cast<size_t>(q)];
                    // With no tolerance only equal points meet, where location finds a node.
                    if (mesh->isSamePt(px, py, o.x, o.y) || (px == o.x && py == o.y)) {
                        near = true;
                        break;
                    }
                }
            }
        if (!near) {
            taken[k] = 1;
            Slot& slot = table[slotOf(key(i, j))];
            slot.key = key(i, j);
            next[k] = slot.head;
            slot.head = static_cast<int>(k);
        }
    }
    return taken;
}

bool RDelaunay::CompleteHull()
{
    std::vector<RCellTriangle>& cells = mesh->cell;
    // The hull's nodes, those on its edges included, each share a cell with a super node: the
    // part of their surroundings outside the hull has no other node to be covered by.
    std::vector<unsigned char> candidate(xy_.size(), 0);
    nodeCell_.assign(xy_.size(), -1);
    for (size_t c = 0; c < cells.size(); ++c) {
        const RCellTriangle& t = cells[c];
        const bool touchesSuper = t.node[0] < 3 || t.node[1] < 3 || t.node[2] < 3;
        for (const int v : t.node) {
            nodeCell_[static_cast<size_t>(v)] = static_cast<int>(c);
            if (touchesSuper && v >= 3)
                candidate[static_cast<size_t>(v)] = 1;
        }
    }
    std::vector<int> points;
    for (size_t v = 3; v < candidate.size(); ++v)
        if (candidate[v])
            points.push_back(static_cast<int>(v));
    if (points.size() < 3)
        return false;
    std::sort(points.begin(), points.end(), [&](int a, int b) {
        const XY p = Pos(a), q = Pos(b);
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    auto turn = [&](int a, int b, int c) {
        const XY p = Pos(a), q = Pos(b), r = Pos(c);
        return Orient2d(p.x, p.y, q.x, q.y, r.x, r.y);
    };
    // The hull counter-clockwise, with the nodes on its edges.
    std::vector<int> hull;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t base = hull.size();
        for (size_t k = 0; k < points.size(); ++k) {
            const int v = pass == 0 ? points[k] : points[points.size() - 1 - k];
            while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), v) < 0.0)
                hull.pop_back();
            hull.push_back(v);
        }
        hull.pop_back();
    }
    // Nodes all within the tolerance of one line (probes along a line, whose coordinates are
    // only nearly in line) have no hull to cover: no cell, as for nodes exactly in line.
    double width = 0.0;
    if (ThinnerThanTolerance(hull, width))
        return false;
    hullWidth_ = width;

    std::vector<int> touched;
    for (size_t k = 0; k < hull.size(); ++k)
        RecoverEdge(hull[k], hull[(k + 1) % hull.size()], touched);
    if (touched.empty())
        return true;

    // The hull's edges hold while the cells inside it are made Delaunay again: the super cells
    // beyond them go.
    auto markHull = [&](int constraint) {
        for (size_t k = 0; k < hull.size(); ++k) {
            const int u = hull[k], v = hull[(k + 1) % hull.size()];
            if (Fan(u) != 1)
                continue;
            for (const int c : fan_) {
                RCellTriangle& t = cells[static_cast<size_t>(c)];
                const int iu = t.corner(u), iv = t.corner(v);
                if (iv >= 0)
                    t.constraint[3 - iu - iv] = constraint;
            }
        }
    };
    markHull(0);
    swapCount = 0;
    for (const int c : touched) {
        const RCellTriangle& t = cells[static_cast<size_t>(c)];
        if (t.node[0] >= 3 && t.node[1] >= 3 && t.node[2] >= 3)
            Push(c);
    }
    swapTriangle();
    for (RCellTriangle& t : cells)
        t.constraint[0] = t.constraint[1] = t.constraint[2] = -1;
    return true;
}

bool RDelaunay::ThinnerThanTolerance(const std::vector<int>& hull, double& width) const
{
    auto turn = [&](int a, int b, int c) {
        const XY p = Pos(a), q = Pos(b), r = Pos(c);
        return Orient2d(p.x, p.y, q.x, q.y, r.x, r.y);
    };
    // The hull's corners: its nodes less those inside its edges.
    std::vector<int> corner;
    const size_t h = hull.size();
    for (size_t k = 0; k < h; ++k)
        if (h >= 3 && turn(hull[(k + h - 1) % h], hull[k], hull[(k + 1) % h]) > 0.0)
            corner.push_back(hull[k]);
    const size_t m = corner.size();
    if (m < 3)
        return true;
    // Its width, the least distance between two parallel lines that hold it, is taken where one
    // of the lines runs along an edge: for each edge the corner farthest from it, found by going
    // on round the hull while the distance grows. It is the same whichever way the nodes lie
    // (a row's two ends taken in the order of x and y are any two of its nodes when it runs
    // along y).
    const double tolerance = std::max(mesh->tolerance, 0.0);
    width = INFINITY;
    size_t far = 1;
    for (size_t k = 0; k < m; ++k) {
        const int a = corner[k], b = corner[(k + 1) % m];
        auto height = [&](size_t j) { return turn(a, b, corner[j % m]); };
        if (far < k + 1)
            far = k + 1;
        for (size_t steps = 0; steps < m && height(far + 1) >= height(far); ++steps)
            ++far;
        const XY p = Pos(a), q = Pos(b);
        const double edge = std::hypot(q.x - p.x, q.y - p.y);
        if (height(far) < tolerance * edge)
            return true;
        width = std::min(width, height(far) / edge);
    }
    return false;
}

void RDelaunay::RecoverEdge(int u, int v, std::vector<int>& touched)
{
    std::vector<RCellTriangle>& cells = mesh->cell;
    const XY pu = Pos(u), pv = Pos(v);
    auto side = [&](int w) {
        const XY p = Pos(w);
        return Orient2d(pu.x, pu.y, pv.x, pv.y, p.x, p.y);
    };
    if (Fan(u) != 1)
        return;
    // The cell at u that the segment leaves through, and the edges it crosses from there to v.
    // No node lies on the segment between u and v, so every edge it meets it crosses.
    std::vector<std::pair<int, int>> crossing;
    int c = -1, a = -1, b = -1;
    for (const int f : fan_) {
        const RCellTriangle& t = cells[static_cast<size_t>(f)];
        const int k = t.corner(u);
        const int p = t.node[(k + 1) % 3], q = t.node[(k + 2) % 3];
        if (p == v || q == v)
            return;
        if (side(p) < 0.0 && side(q) > 0.0) {
            c = f;
            a = p; // right of u -> v
            b = q; // left of it
        }
    }
    if (c < 0)
        return;
    std::vector<int> crossed; // a cell with the crossing edge
    for (size_t steps = 0; steps <= cells.size(); ++steps) {
        crossing.emplace_back(a, b);
        crossed.push_back(c);
        const RCellTriangle& t = cells[static_cast<size_t>(c)];
        const int k = 3 - t.corner(a) - t.corner(b);
        const int w = t.opposite[k];
        c = t.neighbor[k];
        if (w < 0 || c < 0)
            return;
        if (w == v)
            break;
        if (side(w) > 0.0)
            b = w;
        else
            a = w;
    }
    // Flip the crossing edges until none is left, taking them in turn round a ring: an edge whose
    // quadrilateral is not convex waits until flips around it have made it so, and the edge a
    // flip makes that still crosses takes the flipped one's place in the ring. An edge that
    // waits can only become convex when a flip changes one of its two cells, so only the edges
    // of the cells a flip changed are looked at again: each look is made once per flip around
    // it, where going round the whole ring for one flip at a time costs the square of the
    // crossing edges (a row of nodes whose hull edge crosses each edge from the row to a far
    // node, convex one after the other from the far end).
    auto crosses = [&](int p, int q) {
        const double sp = side(p), sq = side(q);
        if (!((sp < 0.0 && sq > 0.0) || (sp > 0.0 && sq < 0.0)))
            return false;
        const XY a1 = Pos(p), b1 = Pos(q);
        const double su = Orient2d(a1.x, a1.y, b1.x, b1.y, pu.x, pu.y);
        const double sv = Orient2d(a1.x, a1.y, b1.x, b1.y, pv.x, pv.y);
        return (su < 0.0 && sv > 0.0) || (su > 0.0 && sv < 0.0);
    };
    auto key = [](int p, int q) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(p, q))) << 32)
            | static_cast<std::uint32_t>(std::max(p, q));
    };
    // Place in the ring -> the edge there and a cell that has it; which places wait.
    std::vector<int> home = std::move(crossed);
    std::unordered_map<std::uint64_t, int> placeOf;
    std::set<int> due;
    for (size_t k = 0; k < crossing.size(); ++k) {
        placeOf.emplace(key(crossing[k].first, crossing[k].second), static_cast<int>(k));
        due.insert(static_cast<int>(k));
    }
    // The cell the edge is flipped from: the first cell with the edge met turning round its real
    // node from the cell remembered for it (the same whichever cell of the two `at` is).
    auto flipCell = [&](int r, int o, int at, int& i) {
        const int h = nodeCell_[static_cast<size_t>(r)];
        int cell = at;
        if (h >= 0 && cells[static_cast<size_t>(h)].corner(r) >= 0 && cells[static_cast<size_t>(h)].corner(o) >= 0)
            cell = h;
        else {
            // The turn is counter-clockwise: of the edge's two cells, the one that has o after r
            // in its own counter-clockwise order comes first, unless the turn starts at the other.
            const RCellTriangle& t = cells[static_cast<size_t>(at)];
            const int kr = t.corner(r);
            if (t.node[(kr + 1) % 3] == o)
                cell = t.neighbor[(kr + 2) % 3];
        }
        if (cell < 0)
            return -1;
        const RCellTriangle& t = cells[static_cast<size_t>(cell)];
        const int kr = t.corner(r), ko = t.corner(o);
        if (kr < 0 || ko < 0)
            return -1;
        i = 3 - kr - ko;
        return cell;
    };
    int next = 0;
    while (!due.empty()) {
        auto it = due.lower_bound(next);
        if (it == due.end())
            it = due.begin();
        const int place = *it;
        due.erase(it);
        ++hullEdgeLooks;
        next = place + 1;
        const auto [p, q] = crossing[static_cast<size_t>(place)];
        // The cells around the edge's real node close into a ring (a super node's do not).
        const int r = p >= 3 ? p : q, o = p >= 3 ? q : p;
        int i = -1;
        const int cell = flipCell(r, o, home[static_cast<size_t>(place)], i);
        if (cell < 0) {
            placeOf.erase(key(p, q));
            continue;
        }
        const RCellTriangle& t = cells[static_cast<size_t>(cell)];
        const int P = t.opposite[i], d = t.neighbor[i];
        if (P < 0 || d < 0 || !FlipKeepsOrientation(cell, i, P))
            continue; // waits
        const int A = t.node[i], B = t.node[(i + 1) % 3], C = t.node[(i + 2) % 3];
        Flip(cell, i, d, P);
        NoteCell(cell);
        NoteCell(d);
        touched.push_back(cell);
        touched.push_back(d);
        placeOf.erase(key(p, q));
        // The quadrilateral's sides now lie in the two changed cells: the crossing edges among
        // them may have become convex.
        const int sides[4][3] = {{A, B, cell}, {B, P, cell}, {P, C, d}, {C, A, d}};
        for (const auto& [e, f, holder] : sides) {
            const auto at = placeOf.find(key(e, f));
            if (at != placeOf.end()) {
                home[static_cast<size_t>(at->second)] = holder;
                due.insert(at->second);
            }
        }
        if (crosses(A, P)) {
            crossing[static_cast<size_t>(place)] = {A, P};
            home[static_cast<size_t>(place)] = cell;
            placeOf.emplace(key(A, P), place);
            due.insert(place);
        }
    }
}

void RDelaunay::NumberNodesInInputOrder(const std::vector<int>& input, int n, const double* x, const double* y)
{
    // Each finite point's node while it has one.
    const size_t count = input.size();
    std::vector<int> nodeOf(count - 3, -1);
    for (size_t k = 3; k < count; ++k)
        if (!IsHeld(static_cast<int>(k)))
            nodeOf[static_cast<size_t>(input[k])] = static_cast<int>(k);
    std::vector<int> renumber(count, -1);
    renumber[0] = 0;
    renumber[1] = 1;
    renumber[2] = 2;
    std::vector<RGridPoint>& g = mesh->gridPoint;
    g.reserve(count);
    AdviseLargePages(g);
    size_t finite = 0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        const int node = nodeOf[finite++];
        if (node < 0)
            continue;
        renumber[static_cast<size_t>(node)] = static_cast<int>(g.size());
        RGridPoint p;
        p.x = x[i];
        p.y = y[i];
        p.segment = -1;
        p.kind = 2;
        p.outline = 0;
        p.inserted = 1;
        g.push_back(p);
    }
    for (RCellTriangle& t : mesh->cell)
        for (int k = 0; k < 3; ++k) {
            t.node[k] = renumber[static_cast<size_t>(t.node[k])];
            if (t.opposite[k] >= 0)
                t.opposite[k] = renumber[static_cast<size_t>(t.opposite[k])];
        }
}

} // namespace korva
