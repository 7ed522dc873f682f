#include "plots/RDelaunay.h"

#include "plots/ExactPredicates.h"
#include "platform/LargePages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korva {

namespace {

inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Whether a x b is below 0, without forming the product.
inline bool Opposite(double a, double b) { return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0); }

constexpr int kNoMatch = -100;

// Advised before they are written: the triangulation reaches all over its arrays at random, and
// with small pages nearly every access would miss the address cache and every first touch of a
// page would fault.
template <class T> void AdviseLargePages(const std::vector<T>& v)
{
    korva::AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

inline void Prefetch(const void* p) { __builtin_prefetch(p); }

} // namespace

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
    if (locatorOn_) {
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

void RDelaunay::CreateMeshByPoint(int n, const double* x, const double* y)
{
    mesh->gridPoint.clear();
    mesh->cell.clear();
    refineList.clear();
    swapCount = 0;
    held_.clear();

    // The box starts from the first finite point: points beyond the start values of an empty box
    // would otherwise get a corner of it that none of them has.
    xMax = yMax = -1e30;
    xMin = yMin = 1e30;
    bool first = true;
    for (int i = 0; i < n; ++i) {
        // A non-finite point is never inserted; it must not stretch the box either.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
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
    auto superNode = [&](double px, double py) {
        RGridPoint g;
        g.x = px;
        g.y = py;
        g.outline = -1;
        g.segment = -1;
        g.kind = 0;
        g.inserted = 0;
        mesh->gridPoint.push_back(g);
    };
    superNode((xMax + xMin) * 0.5, yMin + 2.1 * dy);
    superNode(xMin - 0.6 * dx, yMin - 0.03 * dy);
    superNode(xMax + 0.6 * dx, yMin - 0.03 * dy);

    // Points on one horizontal or vertical line (or none, or one) give a super triangle
    // without area: such a set has no triangle, so nothing is inserted. So do extents whose
    // fourth powers (a product of two cross products in the point location) would overflow or
    // vanish: the location tests would then answer at random.
    const double magnitude = std::max({std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (dx > 0.0 && dy > 0.0 && std::min(dx, dy) >= 1e-60 && magnitude <= 1e60) {
        mesh->gridPoint.reserve(static_cast<size_t>(n) + 3);
        mesh->cell.reserve(2 * static_cast<size_t>(n) + 1);
        AdviseLargePages(mesh->gridPoint);
        AdviseLargePages(mesh->cell);
        if (!scanLocate) {
            // A pyramid of square bucket grids over the box, 1, 2x2, 4x4 ... up to about two
            // points per finest bucket; a query starts from the finest bucket that has a hint.
            levels_ = 1;
            while (levels_ < 12 && (1 << (2 * levels_)) * 2 < n)
                ++levels_;
            bucketW_ = dx;
            bucketH_ = dy;
            size_t total = 0;
            for (int l = 0; l < levels_; ++l)
                total += static_cast<size_t>(1) << (2 * l);
            hint_.assign(total, -1);
            margin_ = mesh->tolerance * (1.0 + 1e-9) + std::max({magnitude, dx, dy}) * 1e-12;
            xy_.clear();
            xy_.reserve(static_cast<size_t>(n) + 3);
            AdviseLargePages(xy_);
            for (const RGridPoint& g : mesh->gridPoint)
                xy_.push_back({g.x, g.y});
            lastCell_ = 0;
            locatorOn_ = true;
        }
        for (int i = 0; i < n; ++i) {
            // The walks of the next points start where their buckets point: ask for the bucket
            // three points ahead, its cell two points ahead and the cell's nodes one ahead.
            if (locatorOn_ && i + 3 < n)
                PrefetchStart(x[i + 3], y[i + 3], 0);
            if (locatorOn_ && i + 2 < n)
                PrefetchStart(x[i + 2], y[i + 2], 1);
            if (locatorOn_ && i + 1 < n)
                PrefetchStart(x[i + 1], y[i + 1], 2);
            MeshInsertPoint(x[i], y[i], -1, 2, 0, 0.0);
        }
        locatorOn_ = false;
        hint_.clear();
        hint_.shrink_to_fit();
        xy_.clear();
        xy_.shrink_to_fit();
    }

    size_t c = 0;
    while (c < mesh->cell.size()) {
        const RCellTriangle& t = mesh->cell[c];
        if (t.node[0] >= 3 && t.node[1] >= 3 && t.node[2] >= 3)
            ++c;
        else
            deleteTriangle(static_cast<int>(c));
    }
}

int RDelaunay::MatchCell(int c, double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    const XY p0 = Pos(t.node[0]), p1 = Pos(t.node[1]), p2 = Pos(t.node[2]);
    auto answerEdge = [&](int e) {
        cell = c;
        otherCell = t.neighbor[e];
        node = t.node[e];
        otherNode = t.opposite[e];
        return t.constraint[e] < 0 ? 2 : -2;
    };
    // While the locator runs, a point farther than the margin from an edge's box is not on it.
    auto onLine = [&](const XY& a, const XY& b) {
        if (locatorOn_
            && (x < std::min(a.x, b.x) - margin_ || x > std::max(a.x, b.x) + margin_ || y < std::min(a.y, b.y) - margin_
                || y > std::max(a.y, b.y) + margin_))
            return false;
        return mesh->isOnSimpleLine(x, y, a.x, a.y, b.x, b.y);
    };
    if (onLine(p0, p1))
        return answerEdge(2);
    // The signs are exact: in doubles a point far out on the line of a needle cell can round
    // onto each of its edge lines and be found inside it.
    double s = Orient2d(p0.x, p0.y, p1.x, p1.y, x, y);
    const double s1 = Orient2d(p1.x, p1.y, p2.x, p2.y, x, y);
    if (s == 0.0)
        s = s1;
    if (onLine(p1, p2))
        return answerEdge(0);
    // Opposite signs, compared as signs: the product of two tiny cross products can underflow
    // to 0 and would then place the point in a cell far away.
    if (Opposite(s, s1))
        return kNoMatch;
    if (onLine(p2, p0))
        return answerEdge(1);
    if (!Opposite(s, Orient2d(p2.x, p2.y, p0.x, p0.y, x, y))) {
        cell = otherCell = c;
        return 0;
    }
    return kNoMatch;
}

int RDelaunay::WhereIsThisPtScan(double x, double y, int& cell, int& otherCell, int& node, int& otherNode) const
{
    const int nodes = static_cast<int>(mesh->gridPoint.size());
    for (int i = 0; i < nodes; ++i) {
        if (static_cast<size_t>(i) < held_.size() && held_[static_cast<size_t>(i)])
            continue;
        const RGridPoint& g = mesh->gridPoint[static_cast<size_t>(i)];
        if (mesh->isSamePt(x, y, g.x, g.y)) {
            node = otherNode = i;
            return 1;
        }
    }
    const int cells = static_cast<int>(mesh->cell.size());
    for (int c = 0; c < cells; ++c) {
        const int r = MatchCell(c, x, y, cell, otherCell, node, otherNode);
        if (r != kNoMatch)
            return r;
    }
    cell = otherCell = -1;
    return -1;
}

int RDelaunay::WhereIsThisPt(double x, double y, int& cell, int& otherCell, int& node, int& otherNode)
{
    if (locatorOn_) {
        const int r = LocateIndexed(x, y, cell, otherCell, node, otherNode);
        if (r != kNoMatch)
            return r;
    } else if (!scanLocate && !mesh->cell.empty()) {
        const int r = LocateNear(x, y, cell, otherCell, node, otherNode);
        if (r != kNoMatch)
            return r;
    }
    if (!scanLocate && !locatorOn_ && outsideShortcut && ClearlyOutside(x, y)) {
        cell = otherCell = -1;
        return -1;
    }
    if (!scanLocate)
        ++fullScans;
    return WhereIsThisPtScan(x, y, cell, otherCell, node, otherNode);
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

// The scan's answer on a mesh that the outline mesher keeps changing, found like LocateIndexed
// but from the cell of the last answer and with the nodes where they are now.
// The search around the cell that holds the point: every cell within the margin of the point
// is visited from there, and the lowest-numbered matching node, else cell, wins, as the full
// scan would answer. Point is the node type the caller reads coordinates from.
template <class Point>
int RDelaunay::SearchFrom(
    int home, const Point* g, double m, double x, double y, int& cell, int& otherCell, int& node, int& otherNode)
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
            const double qx = a.x + t * ex - x, qy = a.y + t * ey - y;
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
    int bestResult = kNoMatch;
    int rc = 0, ro = 0, rn = 0, rm = 0;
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
            int c1, c2, n1, n2;
            const int r = MatchCell(c, x, y, c1, c2, n1, n2);
            if (r != kNoMatch) {
                bestCell = c;
                bestResult = r;
                rc = c1;
                ro = c2;
                rn = n1;
                rm = n2;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int d = t.neighbor[k];
            if (d >= 0 && visitMark_[static_cast<size_t>(d)] != visitRound_ && nearCell(d))
                visit(d);
        }
    }
    if (bestNode >= 0) {
        node = otherNode = bestNode;
        return 1;
    }
    if (bestResult == kNoMatch)
        return kNoMatch;
    cell = rc;
    otherCell = ro;
    node = rn;
    otherNode = rm;
    return bestResult;
}

int RDelaunay::LocateNear(double x, double y, int& cell, int& otherCell, int& node, int& otherNode)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return kNoMatch;
    const std::vector<RGridPoint>& g = mesh->gridPoint;
    const std::vector<RCellTriangle>& cells = mesh->cell;
    const int count = static_cast<int>(cells.size());
    auto P = [&](int n) -> const RGridPoint& { return g[static_cast<size_t>(n)]; };

    const double magnitude
        = std::max({std::fabs(x), std::fabs(y), std::fabs(xMin), std::fabs(xMax), std::fabs(yMin), std::fabs(yMax)});
    if (!(magnitude <= 1e60))
        return kNoMatch;
    const double m = mesh->tolerance * (1.0 + 1e-9) + magnitude * 1e-12;

    int c = lastCell_ >= 0 && lastCell_ < count ? lastCell_ : 0;
    const long long limit = 64 + 4 * static_cast<long long>(count);
    int home = -1;
    for (long long step = 0; step < limit && home < 0; ++step) {
        const RCellTriangle& t = cells[static_cast<size_t>(c)];
        const RGridPoint &p0 = P(t.node[0]), &p1 = P(t.node[1]), &p2 = P(t.node[2]);
        // Orientation is decided exactly: doubles would call many thin cells flat or turned.
        // A cell that is flat (flips may leave one) is walked through like any other; only
        // when the point lies on its line does it need its box to tell whether it is home.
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
                // On the cell's line beyond it: any way on; the step bound ends a circling walk.
                next = -1;
                for (int k = 0; k < 3 && next < 0; ++k)
                    next = t.neighbor[(first + k) % 3];
            }
        }
        if (next == -2)
            home = c;
        else if (next < 0)
            return kNoMatch;
        else
            c = next;
    }
    if (home < 0)
        return kNoMatch;

    lastCell_ = home;
    return SearchFrom(home, g.data(), m, x, y, cell, otherCell, node, otherNode);
}

void RDelaunay::FinestBucket(double x, double y, int& i, int& j) const
{
    const double side = static_cast<double>(1 << (levels_ - 1));
    i = static_cast<int>(std::clamp((x - xMin) / bucketW_ * side, 0.0, side - 1.0));
    j = static_cast<int>(std::clamp((y - yMin) / bucketH_ * side, 0.0, side - 1.0));
}

int RDelaunay::StartCell(double x, double y) const
{
    int bi = 0, bj = 0;
    FinestBucket(x, y, bi, bj);
    for (int l = levels_ - 1; l >= 0; --l) {
        const int h = hint_[static_cast<size_t>(Bucket(l, bi, bj))];
        if (h >= 0 && h < static_cast<int>(mesh->cell.size()))
            return h;
    }
    return lastCell_;
}

void RDelaunay::PrefetchStart(double x, double y, int stage) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (stage == 0) {
        int bi = 0, bj = 0;
        FinestBucket(x, y, bi, bj);
        Prefetch(&hint_[static_cast<size_t>(Bucket(levels_ - 1, bi, bj))]);
        return;
    }
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(StartCell(x, y))];
    if (stage == 1) {
        Prefetch(&t);
        return;
    }
    for (const int v : t.node)
        Prefetch(&xy_[static_cast<size_t>(v)]);
}

int RDelaunay::Bucket(int level, int i, int j) const
{
    // A coarser level halves the finest indices once per level. Level l's buckets follow those
    // of the coarser levels: (4^l - 1) / 3 entries before them.
    const int shift = levels_ - 1 - level;
    return ((1 << (2 * level)) - 1) / 3 + (j >> shift) * (1 << level) + (i >> shift);
}

// Visibility walk towards (x, y); the cell whose closed area holds the point, or -1 when the
// walk leaves the mesh or runs too long (a mesh with flat cells can make it circle).
int RDelaunay::Walk(int start, double x, double y)
{
    const XY* g = xy_.data();
    const RCellTriangle* cells = mesh->cell.data();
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
// among them are the scan's first matches. kNoMatch sends the caller to the scan.
int RDelaunay::LocateIndexed(double x, double y, int& cell, int& otherCell, int& node, int& otherNode)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return kNoMatch;
    const int home = Walk(StartCell(x, y), x, y);
    if (home < 0)
        return kNoMatch;
    if (DeepInside(home, x, y)) {
        cell = otherCell = home;
        deepInside_ = true;
        return 0;
    }
    return SearchFrom(home, xy_.data(), margin_, x, y, cell, otherCell, node, otherNode);
}

// Whether the point lies inside the cell farther than twice the margin from each of its edges
// while each neighbour turns counter-clockwise beyond the shared edge. Then no node is within
// the tolerance of the point, no edge within reach, the cell holds it by the scan's own sign
// tests and no other cell comes near it: the scan's answer is the cell, found without the
// search around it. The signs are taken as the scan and the search take them.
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

int RDelaunay::Locate(double x, double y, int& c, int& d, int& n1, int& n2)
{
    swapCount = 0;
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    deepInside_ = false;
    flatSplit_ = false;
    const int r = WhereIsThisPt(x, y, c, d, n1, n2);
    if (r != 0 && r != 2)
        return r;
    // An edge without a neighbour (a point on the rim of a flat super triangle) has no second
    // cell to split: the point is refused.
    if (r == 2 && d < 0)
        return -1;
    if (r == 2) {
        // The two cells must share just the edge (a flat pair over the same three nodes left by
        // collinear points does not): refuse rather than tear the mesh.
        const RCellTriangle& oc = mesh->cell[static_cast<size_t>(c)];
        const RCellTriangle& od = mesh->cell[static_cast<size_t>(d)];
        const int e = oc.corner(n1);
        const int P = oc.node[e], Q = oc.node[(e + 1) % 3], R = oc.node[(e + 2) % 3];
        if (od.corner(Q) < 0 || od.corner(R) < 0 || od.corner(n2) < 0 || n2 == P || d == c)
            return -1;
    }
    // The tolerance tests put a point near an edge onto it, and doubles can put a point near an
    // edge inside a cell it lies beyond; where that split would leave a cell turned over or flat,
    // the point goes where it lies. A point deep inside its cell splits it soundly.
    if (!deepInside_ && !SplitKeepsOrientation(x, y, r, c, n1, n2, &flatSplit_)) {
        flatSplit_ = false;
        return PlaceExactly(x, y, c, d, n1, n2);
    }
    return r;
}

bool RDelaunay::SplitKeepsOrientation(double x, double y, int r, int c, int n1, int n2, bool* flat) const
{
    const std::vector<RCellTriangle>& cells = mesh->cell;
    const RCellTriangle& t = cells[static_cast<size_t>(c)];
    // The new cell (a, b, p) whose outer edge a-b is the edge opposite corner k of cell `from`.
    auto sound = [&](int a, int b, const RCellTriangle& from, int k) {
        const XY pa = Pos(a), pb = Pos(b);
        const double o = Orient2d(pa.x, pa.y, pb.x, pb.y, x, y);
        if (o > 0.0)
            return true;
        if (o < 0.0 || !flat || from.neighbor[k] < 0 || from.constraint[k] >= 0 || from.opposite[k] < 0)
            return false;
        // Flat along its outer edge: the in-circle test flips a flat cell's edges, and only the
        // outer one can turn, which it does when the point lies strictly between a and b.
        const XY q = Pos(from.opposite[k]);
        *flat = true;
        return Orient2d(q.x, q.y, pb.x, pb.y, x, y) > 0.0 && Orient2d(pa.x, pa.y, q.x, q.y, x, y) > 0.0;
    };
    if (r == 0)
        return sound(t.node[0], t.node[1], t, 2) && sound(t.node[1], t.node[2], t, 0)
            && sound(t.node[2], t.node[0], t, 1);
    // The cells (P, Q, p), (R, P, p), (Q, S, p) and (S, R, p) of the edge split.
    const int e = t.corner(n1);
    const int P = t.node[e], Q = t.node[(e + 1) % 3], R = t.node[(e + 2) % 3];
    const RCellTriangle& u = cells[static_cast<size_t>(t.neighbor[e])];
    return sound(P, Q, t, (e + 2) % 3) && sound(R, P, t, (e + 1) % 3) && sound(Q, n2, u, u.corner(R))
        && sound(n2, R, u, u.corner(Q));
}

int RDelaunay::PlaceExactly(double x, double y, int& c, int& d, int& n1, int& n2)
{
    const std::vector<RCellTriangle>& cells = mesh->cell;
    // Walk by exact orientation from the cell the tolerance tests chose, which lies near the point.
    const long long limit = 64 + 4 * static_cast<long long>(cells.size());
    int t = c;
    double o[3] = {0.0, 0.0, 0.0};
    bool found = false;
    for (long long step = 0; step < limit && !found; ++step) {
        const RCellTriangle& cell = cells[static_cast<size_t>(t)];
        const int first = RandomEdge();
        int next = -2;
        for (int k = 0; k < 3; ++k) {
            const int e = (first + k) % 3;
            const XY a = Pos(cell.node[(e + 1) % 3]), b = Pos(cell.node[(e + 2) % 3]);
            o[e] = Orient2d(a.x, a.y, b.x, b.y, x, y);
            if (o[e] < 0.0) {
                next = cell.neighbor[e];
                break;
            }
        }
        if (next == -2)
            found = true;
        else if (next < 0)
            return -1;
        else
            t = next;
    }
    if (!found)
        return -1;
    const RCellTriangle& home = cells[static_cast<size_t>(t)];
    int zeros = 0, edge = -1;
    for (int e = 0; e < 3; ++e)
        if (o[e] == 0.0) {
            ++zeros;
            edge = e;
        }
    if (zeros == 0) {
        if (!SplitKeepsOrientation(x, y, 0, t, -1, -1))
            return -1;
        c = d = t;
        return 0;
    }
    // On a corner, on a constrained edge or on the rim: not inserted.
    if (zeros > 1 || home.constraint[edge] >= 0 || home.neighbor[edge] < 0)
        return -1;
    // Either cell of the edge finds the point on it; the lower-numbered one is split as the
    // first, so that the answer does not depend on the way the walk took.
    const int u = home.neighbor[edge];
    c = std::min(t, u);
    d = std::max(t, u);
    const RCellTriangle& first = cells[static_cast<size_t>(c)];
    const int k = c == t ? edge : first.corner(home.opposite[edge]);
    if (k < 0)
        return -1;
    n1 = first.node[k];
    n2 = first.opposite[k];
    const RCellTriangle& second = cells[static_cast<size_t>(d)];
    if (n2 < 0 || second.corner(n2) < 0 || !SplitKeepsOrientation(x, y, 2, c, n1, n2))
        return -1;
    return 2;
}

int RDelaunay::MeshInsertPoint(double x, double y, int segment, int kind, int outline, double size)
{
    int c = -1, d = -1, n1 = -1, n2 = -1;
    const int r = Locate(x, y, c, d, n1, n2);
    if (r != 0 && r != 2)
        return 1;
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
    if (locatorOn_)
        xy_.push_back({x, y});
    Split(p, r, c, d, n1, n2);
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
    if (node < 0 || static_cast<size_t>(node) >= held_.size() || !held_[static_cast<size_t>(node)])
        return 1;
    const RGridPoint& g = mesh->gridPoint[static_cast<size_t>(node)];
    int c = -1, d = -1, n1 = -1, n2 = -1;
    const int r = Locate(g.x, g.y, c, d, n1, n2);
    if (r != 0 && r != 2)
        return 1;
    held_[static_cast<size_t>(node)] = 0;
    mesh->gridPoint[static_cast<size_t>(node)].inserted = 1;
    Split(node, r, c, d, n1, n2);
    return 0;
}

// Puts node p, which lies inside cell c (r 0) or on the free edge between c and d (r 2), into
// the triangulation, and restores the Delaunay property around it.
void RDelaunay::Split(int p, int r, int c, int d, int n1, int n2)
{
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

    if (r == 0) {
        const RCellTriangle old = cells[static_cast<size_t>(c)];
        const int C0 = old.node[0], C1 = old.node[1], C2 = old.node[2];
        // A flip across an outer edge rewires the cells beyond the neighbour: ask for them now.
        if (locatorOn_)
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

    if (flatSplit_) {
        flatSplit_ = false;
        for (const int q : {c, N, N + 1, r == 2 ? d : c})
            if (IsFlat(q))
                flatCell_ = q;
    }
    swapTriangle();
    if (locatorOn_) {
        int bi = 0, bj = 0;
        FinestBucket(xy_[static_cast<size_t>(p)].x, xy_[static_cast<size_t>(p)].y, bi, bj);
        for (int l = 0; l < levels_; ++l)
            hint_[static_cast<size_t>(Bucket(l, bi, bj))] = c;
        lastCell_ = c;
    }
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
    const double bx = B.x - A.x, by = B.y - A.y;
    const double cx = C.x - A.x, cy = C.y - A.y;
    const double D = bx * cy - by * cx;
    if (D == 0.0)
        return;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (b2 * cy - by * c2) * (0.5 / D);
    const double uy = (c2 * bx - b2 * cx) * (0.5 / D);
    const XY O = Pos(opposite);
    const double ox = O.x - (A.x + ux), oy = O.y - (A.y + uy);
    if (ox * ox + oy * oy > 0.99999 * (ux * ux + uy * uy))
        opposite = -1;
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

void RDelaunay::swapTriangle()
{
    // Each flip removes an illegal edge; a mesh of flat cells could flip forever, so the
    // flips of one call are bounded.
    long long budget = 64 + 16 * static_cast<long long>(mesh->cell.size());
    do {
        SwapWithin(budget);
    } while (TurnFlatCell());
}

void RDelaunay::SwapWithin(long long& budget)
{
    while (swapCount > 0) {
        const int c = swapStack[static_cast<size_t>(swapCount - 1)];
        // The in-circle tests read the nodes across the cell's edges, a flip the cell across.
        if (locatorOn_)
            PrefetchAround(c);
        bool flipped = false;
        for (int i = 0; i < 3 && budget > 0; ++i) {
            int P = -1, d = -1;
            searchPoint(mesh->cell[static_cast<size_t>(c)].node[i], c, P, d);
            if (P >= 0 && FlipKeepsOrientation(c, i, P)) {
                Flip(c, i, d, P);
                Push(d);
                --budget;
                flipped = true;
                break;
            }
        }
        if (!flipped)
            --swapCount;
    }
}

// The flat cell a split left is flipped by the in-circle test when its determinant comes out 0;
// when it rounds away from 0, or the budget ran out first, its outer edge turns here, and the
// cells around are tested again.
bool RDelaunay::TurnFlatCell()
{
    const int f = flatCell_;
    flatCell_ = -1;
    if (f < 0 || !IsFlat(f))
        return false;
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(f)];
    for (int i = 0; i < 3; ++i) {
        const int P = t.opposite[i], d = t.neighbor[i];
        if (P >= 0 && d >= 0 && t.constraint[i] < 0 && FlipKeepsOrientation(f, i, P)) {
            Flip(f, i, d, P);
            Push(f);
            Push(d);
            return true;
        }
    }
    return false;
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

bool RDelaunay::IsFlat(int c) const
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    const XY a = Pos(t.node[0]), b = Pos(t.node[1]), q = Pos(t.node[2]);
    return Orient2d(a.x, a.y, b.x, b.y, q.x, q.y) == 0.0;
}

// The in-circle test of nearly flat cells can ask to flip an edge whose two cells do not form a
// convex quadrilateral; the flip would turn a cell over, so it is left out.
bool RDelaunay::FlipKeepsOrientation(int c, int i, int P) const
{
    const RCellTriangle& t = mesh->cell[static_cast<size_t>(c)];
    // Two cells that share two edges (a node only they meet at) have no quadrilateral to flip.
    if (P == t.node[0] || P == t.node[1] || P == t.node[2])
        return false;
    const XY a = Pos(t.node[i]), b = Pos(t.node[(i + 1) % 3]), q = Pos(t.node[(i + 2) % 3]), p = Pos(P);
    // The new cells (P, C, A) and (B, P, A), with C the third corner q, both strictly
    // counter-clockwise: a flat cell would be drawn as a stroke and would mislead the walks.
    return Orient2d(p.x, p.y, q.x, q.y, a.x, a.y) > 0.0 && Orient2d(b.x, b.y, p.x, p.y, a.x, a.y) > 0.0;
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
    if (locatorOn_)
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
    const std::vector<RCellTriangle>& cells = mesh->cell;
    if (scanLocate || node < 0 || static_cast<size_t>(node) >= nodeCell_.size())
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

void RRefineList::clear()
{
    heap_.clear();
    slots_.clear();
    freeSlots_.clear();
    handle_.clear();
    extra_.clear();
}

void RRefineList::put(size_t at, const Entry& e)
{
    heap_[at] = e;
    slots_[static_cast<size_t>(e.slot)] = at;
}

void RRefineList::up(size_t at)
{
    const Entry e = heap_[at];
    while (at > 0) {
        const size_t parent = (at - 1) / 2;
        if (!(e < heap_[parent]))
            break;
        put(at, heap_[parent]);
        at = parent;
    }
    put(at, e);
}

void RRefineList::down(size_t at)
{
    const Entry e = heap_[at];
    const size_t n = heap_.size();
    for (;;) {
        size_t child = 2 * at + 1;
        if (child >= n)
            break;
        if (child + 1 < n && heap_[child + 1] < heap_[child])
            ++child;
        if (!(heap_[child] < e))
            break;
        put(at, heap_[child]);
        at = child;
    }
    put(at, e);
}

void RRefineList::own(int cell, int slot)
{
    if (static_cast<size_t>(cell) >= handle_.size())
        handle_.resize(static_cast<size_t>(cell) + 1, -1);
    int& h = handle_[static_cast<size_t>(cell)];
    if (h < 0)
        h = slot;
    else
        extra_.emplace(cell, slot);
}

void RRefineList::add(int cell, double key)
{
    if (cell < 0)
        return;
    int slot;
    if (freeSlots_.empty()) {
        slot = static_cast<int>(slots_.size());
        slots_.push_back(0);
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    heap_.push_back(Entry {key, next_++, cell, slot});
    slots_[static_cast<size_t>(slot)] = heap_.size() - 1;
    up(heap_.size() - 1);
    own(cell, slot);
}

int RRefineList::pick(int cell, double key)
{
    if (cell < 0 || static_cast<size_t>(cell) >= handle_.size() || handle_[static_cast<size_t>(cell)] < 0)
        return -1;
    int& h = handle_[static_cast<size_t>(cell)];
    int slot = h;
    auto [lo, hi] = extra_.equal_range(cell);
    if (lo == hi) {
        h = -1;
        return slot;
    }
    // A cell listed more than once: the first entry with the given key, else the first entry.
    auto better = [&](int a, int b) {
        const Entry& ea = heap_[slots_[static_cast<size_t>(a)]];
        const Entry& eb = heap_[slots_[static_cast<size_t>(b)]];
        if ((ea.key == key) != (eb.key == key))
            return ea.key == key;
        return ea < eb;
    };
    auto bestIt = extra_.end();
    for (auto it = lo; it != hi; ++it)
        if (better(it->second, slot)) {
            slot = it->second;
            bestIt = it;
        }
    if (bestIt == extra_.end()) {
        h = lo->second;
        extra_.erase(lo);
    } else {
        extra_.erase(bestIt);
    }
    return slot;
}

void RRefineList::remove(int cell, double key)
{
    const int slot = pick(cell, key);
    if (slot < 0)
        return;
    const size_t at = slots_[static_cast<size_t>(slot)];
    const size_t last = heap_.size() - 1;
    if (at != last) {
        put(at, heap_[last]);
        heap_.pop_back();
        if (at > 0 && heap_[at] < heap_[(at - 1) / 2])
            up(at);
        else
            down(at);
    } else {
        heap_.pop_back();
    }
    freeSlots_.push_back(slot);
}

void RRefineList::rekey(int cell, double oldKey, double newKey)
{
    const int slot = pick(cell, oldKey);
    if (slot < 0) {
        add(cell, newKey);
        return;
    }
    // The entry takes its new place at once rather than leaving the heap and coming back.
    const size_t at = slots_[static_cast<size_t>(slot)];
    const Entry before = heap_[at];
    heap_[at].key = newKey;
    heap_[at].seq = next_++;
    if (heap_[at] < before)
        up(at);
    else
        down(at);
    own(cell, slot);
}

void RRefineList::rename(int from, int to, double key)
{
    if (to < 0) {
        remove(from, key);
        return;
    }
    const int slot = pick(from, key);
    if (slot < 0)
        return;
    heap_[slots_[static_cast<size_t>(slot)]].cell = to;
    own(to, slot);
}

std::vector<int> RRefineList::cells() const
{
    std::vector<Entry> sorted = heap_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> out;
    out.reserve(sorted.size());
    for (const Entry& e : sorted)
        out.push_back(e.cell);
    return out;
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
