// Point location: the scan's answer (nodes within the tolerance first, then the cells in number
// order by the tolerance tests and exact orientation), found through a walk and a search around
// the cell that holds the point; and, for an insertion, the place to split.
#include "plots/ExactPredicates.h"
#include "plots/RDelaunay.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether a x b is below 0, without forming the product.
inline bool Opposite(double a, double b) { return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0); }

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

// A location as the four numbers and the code that WhereIsThisPt answers with.
int Unpack(const Location& at, int& cell, int& otherCell, int& node, int& otherNode)
{
    cell = at.cell;
    otherCell = at.otherCell;
    node = at.node;
    otherNode = at.otherNode;
    return at.where;
}

} // namespace

Location RDelaunay::MatchCell(int c, double x, double y) const
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    const XY p0 = Pos(t.node[0]), p1 = Pos(t.node[1]), p2 = Pos(t.node[2]);
    auto onEdge = [&](int e) {
        Location at;
        at.where = t.constraint[e] < 0 ? Location::OnEdge : Location::OnConstrainedEdge;
        at.cell = c;
        at.otherCell = t.neighbor[e];
        at.node = t.node[e];
        at.otherNode = t.opposite[e];
        return at;
    };
    // While the point set is triangulated, a point farther than the margin from an edge's box is
    // not on it.
    auto onLine = [&](const XY& a, const XY& b) {
        if (pointSet_
            && (x < std::min(a.x, b.x) - margin_ || x > std::max(a.x, b.x) + margin_ || y < std::min(a.y, b.y) - margin_
                || y > std::max(a.y, b.y) + margin_))
            return false;
        return mesh->isOnSimpleLine(x, y, a.x, a.y, b.x, b.y);
    };
    if (onLine(p0, p1))
        return onEdge(2);
    // The signs are exact: in doubles a point far out on the line of a needle cell can round
    // onto each of its edge lines and be found inside it.
    double s = Orient2d(p0.x, p0.y, p1.x, p1.y, x, y);
    const double s1 = Orient2d(p1.x, p1.y, p2.x, p2.y, x, y);
    if (s == 0.0)
        s = s1;
    if (onLine(p1, p2))
        return onEdge(0);
    // Opposite signs, compared as signs: the product of two tiny cross products can underflow
    // to 0 and would then place the point in a cell far away.
    if (Opposite(s, s1))
        return {};
    if (onLine(p2, p0))
        return onEdge(1);
    if (!Opposite(s, Orient2d(p2.x, p2.y, p0.x, p0.y, x, y))) {
        Location at;
        at.where = Location::InCell;
        at.cell = at.otherCell = c;
        return at;
    }
    return {};
}

Location RDelaunay::Scan(double x, double y) const
{
    const int nodes = static_cast<int>(pointSet_ ? xy_.size() : mesh->gridPoint.size());
    for (int i = 0; i < nodes; ++i) {
        if (IsHeld(i))
            continue;
        const XY g = Pos(i);
        if (mesh->isSamePt(x, y, g.x, g.y)) {
            Location at;
            at.where = Location::OnNode;
            at.node = at.otherNode = i;
            return at;
        }
    }
    const int cells = static_cast<int>(mesh->cell.size());
    for (int c = 0; c < cells; ++c) {
        const Location at = MatchCell(c, x, y);
        if (at.where != Location::Outside)
            return at;
    }
    return {};
}

int RDelaunay::WhereIsThisPtScan(double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const
{
    return Unpack(Scan(x, y), cell, otherCell, node, otherNode);
}

Location RDelaunay::Find(double x, double y)
{
    if (!scanLocate) {
        const Location at = pointSet_ ? FindIndexed(x, y) : (!mesh->cell.empty() ? FindNear(x, y) : Location {});
        if (at.where != Location::Outside)
            return at;
        if (!pointSet_ && outsideShortcut && ClearlyOutside(x, y))
            return {};
        ++fullScans;
    }
    const Location at = Scan(x, y);
    // A walk fails where the outline mesher's mesh is not convex; the next one starts from the
    // cell the scan found, near the points that follow, instead of failing the same way again.
    if (!pointSet_ && at.cell >= 0)
        lastCell_ = at.cell;
    return at;
}

int RDelaunay::WhereIsThisPt(double x, double y, int& cell, int& otherCell, int& node, int& otherNode)
{
    return Unpack(Find(x, y), cell, otherCell, node, otherNode);
}

// Whether the scan would find neither a node nor a cell for the point: every cell turns
// counter-clockwise (so cells do not overlap and only their union matters), the point lies
// outside that union by the rim's crossings, and it is farther from every rim edge than
// any node or edge tolerance reaches.
bool RDelaunay::ClearlyOutside(double x, double y)
{
    const std::vector<RGridPoint>& g = mesh->gridPoint;
    const std::vector<RCellTriangle>& cells = mesh->cell;
    if (cells.empty() || !std::isfinite(x) || !std::isfinite(y))
        return false;
    if (rimCells_ != cells.size() || rimNodes_ != g.size()) {
        rimCells_ = cells.size();
        rimNodes_ = g.size();
        rim_.clear();
        rimUsable_ = true;
        for (const RCellTriangle& t : cells) {
            const RGridPoint &p0 = g[static_cast<size_t>(t.node[0])], &p1 = g[static_cast<size_t>(t.node[1])],
                             &p2 = g[static_cast<size_t>(t.node[2])];
            if (!(Orient2d(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y) > 0.0)) {
                rimUsable_ = false;
                rim_.clear();
                break;
            }
            for (int e = 0; e < 3; ++e)
                if (t.neighbor[e] < 0)
                    rim_.emplace_back(t.node[(e + 1) % 3], t.node[(e + 2) % 3]);
        }
    }
    if (!rimUsable_)
        return false;
    const double magnitude
        = std::max({std::fabs(x), std::fabs(y), std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (!(magnitude <= 1e60))
        return false;
    const double m = 2.0 * (mesh->tolerance * (1.0 + 1e-9) + magnitude * 1e-12);
    bool inside = false;
    for (const auto& [ia, ib] : rim_) {
        const RGridPoint& a = g[static_cast<size_t>(ia)];
        const RGridPoint& b = g[static_cast<size_t>(ib)];
        if (x >= std::min(a.x, b.x) - m && x <= std::max(a.x, b.x) + m && y >= std::min(a.y, b.y) - m
            && y <= std::max(a.y, b.y) + m)
            return false;
        // The point is off the edge's box, so it is not on the edge and the crossing test is sound.
        if ((a.y > y) != (b.y > y) && (Orient2d(a.x, a.y, b.x, b.y, x, y) > 0.0) == (b.y > a.y))
            inside = !inside;
    }
    return !inside;
}

// The search around the cell that holds the point: every cell within the margin of the point
// is visited from there, and the lowest-numbered matching node, else cell, wins, as the full
// scan would answer. Point is the node type the caller reads coordinates from.
template <class Point> Location RDelaunay::SearchFrom(int home, const Point* g, double m, double x, double y)
{
    const RCellTriangle* cells = mesh->cell.data();
    const double tol = mesh->tolerance;
    // Whether the cell comes within the margin of the point: inside it, or near one of its
    // edges. A cell that is not counter-clockwise gets its bounding box instead.
    auto nearCell = [&](int c) {
        const RCellTriangle& t = cells[c];
        const Point* p[3] = {&g[t.node[0]], &g[t.node[1]], &g[t.node[2]]};
        if (Cross(p[1]->x - p[0]->x, p[1]->y - p[0]->y, p[2]->x - p[0]->x, p[2]->y - p[0]->y) <= 0.0)
            return x >= std::min({p[0]->x, p[1]->x, p[2]->x}) - m && x <= std::max({p[0]->x, p[1]->x, p[2]->x}) + m
                && y >= std::min({p[0]->y, p[1]->y, p[2]->y}) - m && y <= std::max({p[0]->y, p[1]->y, p[2]->y}) + m;
        bool inside = true;
        for (int e = 0; e < 3; ++e) {
            const Point& a = *p[(e + 1) % 3];
            const Point& b = *p[(e + 2) % 3];
            const double ex = b.x - a.x, ey = b.y - a.y;
            // Exact, so that the point is outside an edge the nearest point of the cell lies on:
            // in doubles a point in line with several edges of a needle can seem inside all but
            // a far one.
            if (Orient2d(a.x, a.y, b.x, b.y, x, y) >= 0.0)
                continue;
            inside = false;
            // Distance from the point to the edge segment.
            const double len2 = ex * ex + ey * ey;
            double t = len2 > 0.0 ? ((x - a.x) * ex + (y - a.y) * ey) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            // From the point, so that the rounding is that of the cell's size and not that of
            // coordinates far from the origin.
            const double qx = (a.x - x) + t * ex, qy = (a.y - y) + t * ey;
            if (std::sqrt(qx * qx + qy * qy) <= m)
                return true;
        }
        return inside;
    };
    // A mark per cell instead of a search of the list: around a node that many cells meet at,
    // the list is long.
    if (visitMark_.size() < mesh->cell.size())
        visitMark_.resize(mesh->cell.size(), 0);
    if (++visitRound_ == 0) {
        std::fill(visitMark_.begin(), visitMark_.end(), 0);
        visitRound_ = 1;
    }
    auto visit = [&](int c) {
        visitMark_[static_cast<size_t>(c)] = visitRound_;
        visit_.push_back(c);
    };
    visit_.clear();
    visit(home);
    int bestNode = -1;
    int bestCell = -1;
    Location best;
    for (size_t q = 0; q < visit_.size(); ++q) {
        const int c = visit_[q];
        const RCellTriangle& t = cells[c];
        for (int k = 0; k < 3; ++k) {
            const int v = t.node[k];
            if ((bestNode < 0 || v < bestNode) && std::fabs(g[v].x - x) < tol && std::fabs(g[v].y - y) < tol
                && mesh->isSamePt(x, y, g[v].x, g[v].y))
                bestNode = v;
        }
        if (bestNode < 0 && (bestCell < 0 || c < bestCell)) {
            const Location at = MatchCell(c, x, y);
            if (at.where != Location::Outside) {
                bestCell = c;
                best = at;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int d = t.neighbor[k];
            if (d >= 0 && visitMark_[static_cast<size_t>(d)] != visitRound_ && nearCell(d))
                visit(d);
        }
    }
    searchVisits += static_cast<long long>(visit_.size());
    if (bestNode >= 0) {
        Location at;
        at.where = Location::OnNode;
        at.node = at.otherNode = bestNode;
        return at;
    }
    return best;
}

// The scan's answer on a mesh that the outline mesher keeps changing, found like FindIndexed
// but from the cell of the last answer and with the nodes where they are now.
Location RDelaunay::FindNear(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    const std::vector<RGridPoint>& g = mesh->gridPoint;
    const std::vector<RCellTriangle>& cells = mesh->cell;
    const int count = static_cast<int>(cells.size());
    auto P = [&](int n) -> const RGridPoint& { return g[static_cast<size_t>(n)]; };

    const double magnitude
        = std::max({std::fabs(x), std::fabs(y), std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (!(magnitude <= 1e60))
        return {};
    const double m = mesh->tolerance * (1.0 + 1e-9) + magnitude * 1e-12;

    int c = lastCell_ >= 0 && lastCell_ < count ? lastCell_ : 0;
    // Cells the mesher left flat or turned can make a walk circle: it ends after as many steps
    // as a walk through every cell takes, and the scan answers.
    const long long limit = 64 + 4 * static_cast<long long>(count);
    int home = -1;
    for (long long step = 0; step < limit && home < 0; ++step) {
        const RCellTriangle& t = cells[static_cast<size_t>(c)];
        const RGridPoint &p0 = P(t.node[0]), &p1 = P(t.node[1]), &p2 = P(t.node[2]);
        // A cell that is flat is walked through like any other; only when the point lies on its
        // line does it need its box to tell whether it is home.
        const bool flat = !(Orient2d(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y) > 0.0);
        const int first = RandomEdge();
        int next = -2;
        for (int k = 0; k < 3; ++k) {
            const int e = (first + k) % 3;
            const RGridPoint& a = P(t.node[(e + 1) % 3]);
            const RGridPoint& b = P(t.node[(e + 2) % 3]);
            if (Orient2d(a.x, a.y, b.x, b.y, x, y) < 0.0) {
                next = t.neighbor[e];
                break;
            }
        }
        if (next == -2 && flat) {
            const bool inBox = x >= std::min({p0.x, p1.x, p2.x}) - m && x <= std::max({p0.x, p1.x, p2.x}) + m
                && y >= std::min({p0.y, p1.y, p2.y}) - m && y <= std::max({p0.y, p1.y, p2.y}) + m;
            if (!inBox) {
                // On the cell's line beyond it: any way on.
                next = -1;
                for (int k = 0; k < 3 && next < 0; ++k)
                    next = t.neighbor[(first + k) % 3];
            }
        }
        if (next == -2)
            home = c;
        else if (next < 0)
            return {};
        else
            c = next;
    }
    if (home < 0)
        return {};

    lastCell_ = home;
    return SearchFrom(home, g.data(), m, x, y);
}

// The tolerance tests (isSamePt, isOnSimpleLine) round the differences from a node, their
// products and square roots: their error is a few units in the last place of the distances they
// measure, never of the coordinates themselves, so a grid far from the origin compared with its
// spacing keeps a margin of its own size. Every node of the point set lies within the super
// triangle, so no edge is longer than the super triangle's width plus its height; 2^-44 of that
// is over 500 units in the last place of any edge, and covers the search's own distances too.
double RDelaunay::PointSetMargin() const
{
    const std::vector<RGridPoint>& g = mesh->gridPoint;
    const double width = std::max({g[0].x, g[1].x, g[2].x}) - std::min({g[0].x, g[1].x, g[2].x});
    const double height = std::max({g[0].y, g[1].y, g[2].y}) - std::min({g[0].y, g[1].y, g[2].y});
    return mesh->tolerance * (1.0 + 1e-9) + (width + height) * 0x1p-44;
}

// Visibility walk towards (x, y) through cells that all turn counter-clockwise, as those of a
// point set's triangulation do; the cell whose closed area holds the point, or -1 when the walk
// leaves the mesh.
int RDelaunay::Walk(int start, double x, double y)
{
    const XY* g = xy_.data();
    const RCellTriangle* cells = mesh->cell.data();
    // Every cell turns counter-clockwise and the edge crossed first is drawn at random, so the
    // walk ends; the bound only guards against links that went wrong.
    const long long limit = 64 + 4 * static_cast<long long>(mesh->cell.size());
    int c = start;
    for (long long step = 0; step < limit; ++step) {
        const RCellTriangle& t = cells[c];
        // The next cell and the one node of it not yet read are one of these three pairs: ask
        // for all of them together rather than one after the other.
        PrefetchAround(c);
        const int first = RandomEdge();
        int next = -2;
        for (int k = 0; k < 3; ++k) {
            const int e = (first + k) % 3;
            const XY& a = g[t.node[(e + 1) % 3]];
            const XY& b = g[t.node[(e + 2) % 3]];
            if (Orient2d(a.x, a.y, b.x, b.y, x, y) < 0.0) {
                next = t.neighbor[e];
                break;
            }
        }
        ++walkSteps;
        if (next == -2)
            return c;
        if (next < 0)
            return -1;
        c = next;
    }
    return -1;
}

// The scan's answer found locally: every node within tolerance of the point and every cell
// that can match it has a bounding box that holds the point within the margin, and those cells
// form a connected patch around the cell that contains the point. The lowest-numbered matches
// among them are the scan's first matches. Outside sends the caller to the scan.
Location RDelaunay::FindIndexed(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    const int count = static_cast<int>(mesh->cell.size());
    const int home = Walk(lastCell_ >= 0 && lastCell_ < count ? lastCell_ : 0, x, y);
    if (home < 0)
        return {};
    if (DeepInside(home, x, y)) {
        Location at;
        at.where = Location::InCell;
        at.how = Location::Deep;
        at.cell = at.otherCell = home;
        return at;
    }
    return SearchFrom(home, xy_.data(), margin_, x, y);
}

// Whether the point lies inside the cell farther than twice the margin from each of its edges
// while each neighbour turns counter-clockwise beyond the shared edge. Then no node is within
// the tolerance of the point, no edge within reach, the cell holds it by the scan's own sign
// tests and no other cell comes near it: the scan's answer is the cell, found without the
// search around it.
bool RDelaunay::DeepInside(int home, double x, double y) const
{
    const XY* g = xy_.data();
    const RCellTriangle* cells = mesh->cell.data();
    const RCellTriangle& t = cells[home];
    const double reach = 2.0 * margin_;
    for (int e = 0; e < 3; ++e) {
        const XY& a = g[t.node[(e + 1) % 3]];
        const XY& b = g[t.node[(e + 2) % 3]];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double s = Cross(ex, ey, x - a.x, y - a.y);
        if (!(s > 0.0 && s * s > reach * reach * (ex * ex + ey * ey)))
            return false;
    }
    for (int e = 0; e < 3; ++e) {
        const int d = t.neighbor[e];
        if (d < 0)
            continue;
        const int ia = t.node[(e + 1) % 3], ib = t.node[(e + 2) % 3];
        const RCellTriangle& u = cells[d];
        const int ka = u.corner(ia), kb = u.corner(ib);
        if (ka < 0 || kb < 0 || ka == kb)
            return false;
        const XY& p0 = g[u.node[0]];
        const XY& p1 = g[u.node[1]];
        const XY& p2 = g[u.node[2]];
        if (!(Cross(p1.x - p0.x, p1.y - p0.y, p2.x - p0.x, p2.y - p0.y) > 0.0))
            return false;
        const XY& a = g[ia];
        const XY& b = g[ib];
        const XY& q = g[u.node[3 - ka - kb]];
        if (Cross(b.x - a.x, b.y - a.y, q.x - a.x, q.y - a.y) > 0.0)
            return false;
    }
    return true;
}

void RDelaunay::PrefetchAround(int c) const
{
    const RCellTriangle* cells = mesh->cell.data();
    const RCellTriangle& t = cells[c];
    for (int k = 0; k < 3; ++k)
        if (t.neighbor[k] >= 0 && t.opposite[k] >= 0) {
            Prefetch(&cells[t.neighbor[k]]);
            Prefetch(&xy_[static_cast<size_t>(t.opposite[k])]);
        }
}

Location RDelaunay::LocateForInsertion(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return {};
    Location at = Find(x, y);
    if (at.where == Location::OnEdge) {
        // An edge without a neighbour (the rim of the super triangle) has no second cell to
        // split, nor have two cells over the same three nodes: the point is refused.
        if (at.otherCell < 0 || at.otherCell == at.cell)
            return {};
        const RCellTriangle& oc = mesh->cell[static_cast<size_t>(at.cell)];
        const RCellTriangle& od = mesh->cell[static_cast<size_t>(at.otherCell)];
        const int e = oc.corner(at.node);
        const int P = oc.node[e], Q = oc.node[(e + 1) % 3], R = oc.node[(e + 2) % 3];
        if (od.corner(Q) < 0 || od.corner(R) < 0 || od.corner(at.otherNode) < 0 || at.otherNode == P)
            return {};
    }
    if (at.where != Location::InCell && at.where != Location::OnEdge)
        return at;
    // The tolerance tests put a point near an edge onto it, and the scan's sign tests take a
    // point on an edge's line for inside; where splitting there would leave a cell turned over
    // or flat, the point goes where it lies.
    if (at.how == Location::Deep || SplitIsSound(at, x, y))
        return at;
    return LocateExactly(x, y, at.cell);
}

bool RDelaunay::SplitIsSound(const Location& at, double x, double y) const
{
    const std::vector<RCellTriangle>& cells = mesh->cell;
    const RCellTriangle& t = cells[static_cast<size_t>(at.cell)];
    // The new cell (a, b, p) over the outer edge a-b.
    auto turns = [&](int a, int b) {
        const XY pa = Pos(a), pb = Pos(b);
        return Orient2d(pa.x, pa.y, pb.x, pb.y, x, y) > 0.0;
    };
    if (at.where == Location::InCell)
        return turns(t.node[0], t.node[1]) && turns(t.node[1], t.node[2]) && turns(t.node[2], t.node[0]);
    // The cells (P, Q, p), (R, P, p), (Q, S, p) and (S, R, p) of the edge split.
    const int e = t.corner(at.node);
    const int P = t.node[e], Q = t.node[(e + 1) % 3], R = t.node[(e + 2) % 3], S = at.otherNode;
    return turns(P, Q) && turns(R, P) && turns(Q, S) && turns(S, R);
}

Location RDelaunay::LocateExactly(double x, double y, int from)
{
    const std::vector<RCellTriangle>& cells = mesh->cell;
    if (cells.empty())
        return {};
    // Where the point lies by the signs of its three edges, in the cell whose closed area holds it.
    double o[3] = {0.0, 0.0, 0.0};
    auto holds = [&](int c, bool stopAtFirstNegative, int& next) {
        const RCellTriangle& cell = cells[static_cast<size_t>(c)];
        const int first = stopAtFirstNegative ? RandomEdge() : 0;
        next = -2;
        for (int k = 0; k < 3; ++k) {
            const int e = (first + k) % 3;
            const XY a = Pos(cell.node[(e + 1) % 3]), b = Pos(cell.node[(e + 2) % 3]);
            o[e] = Orient2d(a.x, a.y, b.x, b.y, x, y);
            if (o[e] < 0.0) {
                next = cell.neighbor[e];
                return false;
            }
        }
        return true;
    };
    // A walk from the cell the tolerance tests chose, which lies near the point. It can leave a
    // mesh that is not convex (the outline mesher removes the cells outside its outlines) or,
    // among flat cells, run long; then every cell is asked, so that the answer never depends on
    // the way the walk took.
    const long long limit = 64 + 4 * static_cast<long long>(cells.size());
    int t = from >= 0 && from < static_cast<int>(cells.size()) ? from : 0;
    bool found = false;
    // A flat cell holds every point of its line by these signs: the point is then looked for
    // in a cell with area.
    auto flat = [&] { return o[0] == 0.0 && o[1] == 0.0 && o[2] == 0.0; };
    for (long long step = 0; step < limit && !found; ++step) {
        int next = -2;
        if (holds(t, true, next))
            found = !flat();
        else if (next < 0)
            break;
        else
            t = next;
        if (next == -2 && !found)
            break;
    }
    for (int c = 0; !found && c < static_cast<int>(cells.size()); ++c) {
        int next = -2;
        if (holds(c, false, next) && !flat()) {
            found = true;
            t = c;
        }
    }
    if (!found)
        return {};
    const RCellTriangle& home = cells[static_cast<size_t>(t)];
    int zeros = 0, edge = -1;
    for (int e = 0; e < 3; ++e)
        if (o[e] == 0.0) {
            ++zeros;
            edge = e;
        }
    Location at;
    at.how = Location::Exact;
    if (zeros == 0) {
        at.where = Location::InCell;
        at.cell = at.otherCell = t;
        return SplitIsSound(at, x, y) ? at : Location {};
    }
    if (zeros > 1) {
        // On a corner: the point is that node (a tolerance of 0 lets it through to here).
        for (int k = 0; k < 3; ++k) {
            const XY q = Pos(home.node[k]);
            if (q.x == x && q.y == y) {
                at.where = Location::OnNode;
                at.node = at.otherNode = home.node[k];
                return at;
            }
        }
        return {};
    }
    // On a constrained edge or on the rim: not inserted.
    if (home.constraint[edge] >= 0 || home.neighbor[edge] < 0)
        return {};
    // Either cell of the edge finds the point on it; the lower-numbered one is split as the
    // first, so that the answer does not depend on the way the walk took.
    const int u = home.neighbor[edge];
    at.where = Location::OnEdge;
    at.cell = std::min(t, u);
    at.otherCell = std::max(t, u);
    const RCellTriangle& first = cells[static_cast<size_t>(at.cell)];
    const int k = at.cell == t ? edge : first.corner(home.opposite[edge]);
    if (k < 0)
        return {};
    at.node = first.node[k];
    at.otherNode = first.opposite[k];
    const RCellTriangle& second = cells[static_cast<size_t>(at.otherCell)];
    if (at.otherNode < 0 || second.corner(at.otherNode) < 0 || !SplitIsSound(at, x, y))
        return {};
    return at;
}

} // namespace korva
