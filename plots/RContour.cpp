/*
 * Draws a contour plot of a triangle mesh onto a page: the setters fill nodes, cells, values and
 * vectors, and DrawContour then runs the whole pipeline. It orients every cell counterclockwise
 * and links cells that share an edge, then maps the data box onto the frame. Next it walks the
 * boundary of one group's cells into closed outline loops, and for each level traces the regions
 * above that level across cells and along those loops. The per-cell neighbor, stroke and crossing
 * arrays, the loops and strokePoint_ are the state these steps share, so the loops must exist
 * before any tracing.
 */
#include "plots/RContour.h"

#include "pages/ROrvane.h"
#include "plots/RGraphCommon.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korva {

// Negative counts become 0, node values start at 0, and the vector array is sized only when there
// are vectors.
RContour::RContour(int nodeCount_, int cellCount_, int vectorCount_)
    : nodeCount(std::max(0, nodeCount_))
    , cellCount(std::max(0, cellCount_))
    , vectorCount(std::max(0, vectorCount_))
{
    value.assign(static_cast<size_t>(nodeCount), 0.0);
    node.resize(static_cast<size_t>(nodeCount));
    cell.resize(static_cast<size_t>(cellCount));
    if (vectorCount > 0)
        vector.resize(static_cast<size_t>(vectorCount));
}

RContour::~RContour() = default;

void RContour::SetTriangleData(int i, int node1, int node2, int node3, int attribute)
{
    RContourCell& c = cell[static_cast<size_t>(i)];
    c.node[0] = node1;
    c.node[1] = node2;
    c.node[2] = node3;
    c.attribute = attribute;
}

// Node positions must be set before this call, because the area is taken from them here and a
// later SetPointLocation does not update it. Only cells with a nonzero attribute add to their
// nodes' areaSum and cell lists, so calling this twice for the same cell counts that cell twice.
void RContour::SetTriangleDataEx(int i, int node1, int node2, int node3, int attribute, double v)
{
    SetTriangleData(i, node1, node2, node3, attribute);
    RContourCell& c = cell[static_cast<size_t>(i)];
    c.value = v;
    const RContourNode& a = node[static_cast<size_t>(node1)];
    const RContourNode& b = node[static_cast<size_t>(node2)];
    const RContourNode& d = node[static_cast<size_t>(node3)];
    // Shoelace (trapezoid) sum over the three edges: for (0,0), (1,0), (0,1) it is 0 - 1 + 0 = -1,
    // so the area is 0.5.
    c.area = std::fabs((b.x - a.x) * (b.y + a.y) + (d.x - b.x) * (d.y + b.y) + (a.x - d.x) * (a.y + d.y)) / 2;
    if (attribute != 0) {
        for (int n : {node1, node2, node3}) {
            node[static_cast<size_t>(n)].areaSum += c.area;
            node[static_cast<size_t>(n)].cells.push_back(i);
        }
    }
}

void RContour::SetPointLocation(int i, double x, double y)
{
    node[static_cast<size_t>(i)].x = x;
    node[static_cast<size_t>(i)].y = y;
}

void RContour::SetScalarData(int i, double v) { value[static_cast<size_t>(i)] = v; }

void RContour::LeaveOutOfArrowScale(int i) { cell[static_cast<size_t>(i)].sizesArrows = false; }

void RContour::SetHullWidth(double width) { hullWidth_ = width; }

// Each node that belongs to a cell gets the area-weighted mean of its cells' values: cells of
// value 2 and 4 with areas 1 and 3 give (2 + 12) / 4 = 3.5. Nodes without cells keep the value
// SetScalarData gave them.
void RContour::ElementValueToGridValue()
{
    for (int i = 0; i < nodeCount; ++i) {
        const RContourNode& n = node[static_cast<size_t>(i)];
        if (n.cells.empty())
            continue;
        double sum = 0.0;
        if (n.areaSum > 0.0) {
            for (int c : n.cells)
                sum += cell[static_cast<size_t>(c)].value * cell[static_cast<size_t>(c)].area;
            value[static_cast<size_t>(i)] = sum / n.areaSum;
        } else {
            // Only cells without area: their plain mean rather than 0 / 0.
            for (int c : n.cells)
                sum += cell[static_cast<size_t>(c)].value;
            value[static_cast<size_t>(i)] = sum / static_cast<double>(n.cells.size());
        }
    }
}

void RContour::SetPointLoactionVF(int i, double x, double y)
{
    vector[static_cast<size_t>(i)].x = x;
    vector[static_cast<size_t>(i)].y = y;
}

void RContour::SetVectorData(int i, double vx, double vy)
{
    vector[static_cast<size_t>(i)].vx = vx;
    vector[static_cast<size_t>(i)].vy = vy;
}

void RContour::ClearContourLevel() { level.clear(); }

// Levels stay sorted ascending, and a value exactly equal to an existing level is added only once,
// so DrawContour paints the bands from the lowest up.
void RContour::AddContourLevel(double v)
{
    auto it = std::lower_bound(level.begin(), level.end(), v);
    if (it != level.end() && *it == v)
        return;
    level.insert(it, v);
}

void RContour::DrawContour(ROrvanePage* page, double x0_, double y0_, double x1_, double y1_, int group, int paint,
    int autoLevels, bool vectors, double vectorRatio, double vectorMax, bool noOutline, int legend, double xyUnit,
    int scaleMode, int labels)
{
    x0 = x0_;
    y0 = y0_;
    x1 = x1_;
    y1 = y1_;
    // This must run first: the outline walk and the tracing both step through the neighbour links
    // it builds, and they assume its counterclockwise cells.
    SetCellAttribute();
    CalcScaleData(scaleMode);
    GetOutline(group);
    const int m = paint;

    // Automatic levels span the node values of the group's cells. When there are no cells at all,
    // every finite node value counts, and if nothing is found the range is 0 to 0.
    if (autoLevels != 0) {
        double lo = DBL_MAX, hi = -DBL_MAX;
        for (const RContourCell& c : cell) {
            if (c.attribute != group)
                continue;
            for (int k = 0; k < 3; ++k) {
                lo = std::min(lo, value[static_cast<size_t>(c.node[k])]);
                hi = std::max(hi, value[static_cast<size_t>(c.node[k])]);
            }
        }
        // Nodes that gave no cell still carry their values: the legend shows their range.
        if (cell.empty()) {
            for (double v : value) {
                if (std::isfinite(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
        }
        if (lo > hi)
            lo = hi = 0.0;
        RScaleData s;
        AutoScaling(lo, hi, 0, 20, &s);
        level.clear();
        // The levels are s.min plus 1 to majorCount - 1 intervals, times 10 to s.exponent:
        // majorCount 5 gives four levels, and a count below 2 leaves none. Any levels set by hand
        // were cleared just above.
        if (s.majorCount >= 2) {
            const double p = std::pow(10.0, s.exponent);
            for (int i = 1; i <= s.majorCount - 1; ++i)
                AddContourLevel((s.min + s.interval * i) * p);
        }
    }

    // Nothing lies below -DBL_MAX, so each outline loop becomes one whole region, and the entire
    // group is filled at fraction 0 before the bands above each level are painted over it.
    if (std::abs(m) > 0 && !level.empty()) {
        TraceContour(group, -DBL_MAX, noOutline);
        PaintRegion(page, 0.0, m);
    }
    newpenEx(page, 3);
    const int n = static_cast<int>(level.size());
    // Level i is painted at fraction (i + 1) / n, so with four levels the bands get 0.25, 0.5,
    // 0.75 and 1. A negative paint mode fills without lines; mode 0 draws lines only.
    for (int i = 0; i < n; ++i) {
        TraceContour(group, level[static_cast<size_t>(i)], noOutline);
        if (std::abs(m) > 0)
            PaintRegion(page, static_cast<double>(i + 1) / n, m);
        if (m >= 0)
            DrawRegion(page, false, labels != 0 ? GeneralFormat(level[static_cast<size_t>(i)]) : QString());
    }
    newpenEx(page, 1);
    // When a legend is asked for but there are no levels, the mesh is drawn instead.
    if (legend >= 1 && level.empty())
        DrawTriangle(page);
    DrawOutline(page);
    // These flags record what this call drew; ArrowArea reads them when DrawVector runs last.
    outlineDrawn_ = !stroke.empty();
    legendDrawn_ = legend != 0 && !level.empty();
    if (legend != 0)
        DrawLegend(page, m);
    rulersDrawn_ = xyUnit > 0;
    if (xyUnit > 0)
        DrawXYscale(page, xyUnit);
    if (vectors)
        DrawVector(page, vectorRatio, vectorMax);
}

// Each call resets every cell's links and loop marks, so a second DrawContour starts clean. A
// positive signed sum means the nodes run clockwise, and swapping two makes the cell
// counterclockwise. As a result, two cells that share an edge run it in opposite directions, which
// is what the neighbour search looks for.
void RContour::SetCellAttribute()
{
    for (RContourCell& c : cell) {
        std::fill(std::begin(c.neighbor), std::end(c.neighbor), -1);
        std::fill(std::begin(c.stroke), std::end(c.stroke), -1);
        const RContourNode& a = node[static_cast<size_t>(c.node[0])];
        const RContourNode& b = node[static_cast<size_t>(c.node[1])];
        const RContourNode& d = node[static_cast<size_t>(c.node[2])];
        const double s = (b.x - a.x) * (b.y + a.y) + (d.x - b.x) * (d.y + b.y) + (a.x - d.x) * (a.y + d.y);
        if (s / 2 > 0)
            std::swap(c.node[1], c.node[2]);
    }
    for (const RContourCell& c : cell) {
        if (!c.sizesArrows)
            continue;
        for (int e = 0; e < 3; ++e) {
            const RContourNode& a = node[static_cast<size_t>(c.node[(e + 1) % 3])];
            const RContourNode& b = node[static_cast<size_t>(c.node[(e + 2) % 3])];
            const double dx = b.x - a.x, dy = b.y - a.y;
            maxEdge = std::max(maxEdge, std::sqrt(dx * dx + dy * dy));
        }
    }
    LinkNeighbours();
}

// For every cell in number order and each edge still unlinked: the first later cell with the
// same edge in the opposite direction. The directed edges are bucketed by their first node, in
// cell and edge order, so each question reads only the few edges that leave one node.
void RContour::LinkNeighbours()
{
    // Counting sort of the directed edges by start node: start[v + 1] first counts the edges
    // leaving v, then the running sum makes start[v] .. start[v + 1] the bucket of node v. Node
    // numbers must already lie in 0 .. nodeCount - 1.
    std::vector<int> start(static_cast<size_t>(nodeCount) + 1, 0);
    for (const RContourCell& c : cell)
        for (int e = 0; e < 3; ++e)
            ++start[static_cast<size_t>(c.node[(e + 1) % 3]) + 1];
    for (int v = 0; v < nodeCount; ++v)
        start[static_cast<size_t>(v) + 1] += start[static_cast<size_t>(v)];
    struct Half {
        int to;
        int cell;
        int edge;
    };
    std::vector<Half> halves(static_cast<size_t>(cellCount) * 3);
    {
        // next hands out each bucket's slots in cell and edge order, so every bucket lists its
        // cells in ascending order.
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int i = 0; i < cellCount; ++i) {
            const RContourCell& c = cell[static_cast<size_t>(i)];
            for (int e = 0; e < 3; ++e)
                halves[static_cast<size_t>(next[static_cast<size_t>(c.node[(e + 1) % 3])]++)]
                    = {c.node[(e + 2) % 3], i, e};
        }
    }
    // A node that many cells share (the hub of a fan) would make every question about it read
    // its whole bucket; such buckets are ordered by the far node, cells keeping their order, so
    // that a question finds its edges by bisection instead.
    constexpr int kScanned = 32;
    linkComparisons = 0;
    const auto byTo = [this](const Half& a, const Half& b) {
        ++linkComparisons;
        return a.to < b.to;
    };
    for (int v = 0; v < nodeCount; ++v) {
        const int first = start[static_cast<size_t>(v)], end = start[static_cast<size_t>(v) + 1];
        // The stable sort keeps cells ascending among halves with the same far node, which the
        // bisection by cell below depends on.
        if (end - first > kScanned)
            std::stable_sort(halves.begin() + first, halves.begin() + end, byTo);
    }
    for (int i = 0; i < cellCount; ++i) {
        for (int e = 0; e < 3; ++e) {
            RContourCell& c = cell[static_cast<size_t>(i)];
            if (c.neighbor[e] != -1)
                continue;
            // Edge e runs from node (e+1)%3 to node (e+2)%3, so its partner leaves this edge's far
            // end: the bucket of `from` is searched for halves ending at `to`.
            const int from = c.node[(e + 2) % 3], to = c.node[(e + 1) % 3];
            auto h = halves.begin() + start[static_cast<size_t>(from)];
            auto end = halves.begin() + start[static_cast<size_t>(from) + 1];
            if (end - h > kScanned) {
                const Half key {to, i, 0};
                const auto same = std::equal_range(h, end, key, byTo);
                // Within the equal run, this finds the first cell after i. Only later cells are
                // linked, so when more than two cells share an edge, the first later cell wins.
                h = std::upper_bound(same.first, same.second, key, [this](const Half& a, const Half& b) {
                    ++linkComparisons;
                    return a.cell < b.cell;
                });
                end = same.second;
            }
            for (; h < end; ++h) {
                ++linkComparisons;
                if (h->cell > i && h->to == to) {
                    c.neighbor[e] = h->cell;
                    cell[static_cast<size_t>(h->cell)].neighbor[h->edge] = i;
                    break;
                }
            }
        }
    }
}

void RContour::LinkNeighboursByScan()
{
    for (RContourCell& c : cell)
        std::fill(std::begin(c.neighbor), std::end(c.neighbor), -1);
    for (int i = 0; i < cellCount; ++i) {
        for (int e = 0; e < 3; ++e) {
            RContourCell& c = cell[static_cast<size_t>(i)];
            if (c.neighbor[e] != -1)
                continue;
            const int a = c.node[(e + 1) % 3], b = c.node[(e + 2) % 3];
            for (int j = i + 1; j < cellCount && c.neighbor[e] == -1; ++j) {
                RContourCell& d = cell[static_cast<size_t>(j)];
                for (int k = 0; k < 3; ++k) {
                    if (d.node[(k + 1) % 3] == b && d.node[(k + 2) % 3] == a) {
                        c.neighbor[e] = j;
                        d.neighbor[k] = i;
                        break;
                    }
                }
            }
        }
    }
}

// A nonzero mode boxes only the nodes of cells with a nonzero attribute; mode 0 boxes every node,
// whether it lies in a cell or not.
void RContour::CalcScaleData(int mode)
{
    RPlacedBox box;
    if (mode != 0) {
        for (const RContourCell& c : cell)
            if (c.attribute != 0)
                for (int k = 0; k < 3; ++k)
                    box.Take(node[static_cast<size_t>(c.node[k])].x, node[static_cast<size_t>(c.node[k])].y);
    } else {
        for (const RContourNode& n : node)
            box.Take(n.x, n.y);
    }
    // Without nodes (a plot of vectors only) the vectors' positions give the box; a box of
    // no width and no height is widened to a unit square around its point, so that the mapping
    // stays finite.
    if (box.Empty())
        for (const RContourVector& v : vector)
            box.Take(v.x, v.y);
    if (box.Empty())
        box.xMin = box.xMax = box.yMin = box.yMax = 0.0;
    xMin = box.xMin;
    xMax = box.xMax;
    yMin = box.yMin;
    yMax = box.yMax;
    if (!(xMax - xMin > 0.0) && !(yMax - yMin > 0.0)) {
        xMin -= 0.5;
        xMax += 0.5;
        yMin -= 0.5;
        yMax += 0.5;
    }
    // The data fills the frame side that binds first and is centred along the other. For data 2 by
    // 1 in a 10 by 10 frame, 2 > 1, so fitWidth is 1, scale is 5, and the 5-high picture sits 2.5
    // above y0. A zero height makes the ratio infinite, so the width is fitted.
    const double w = xMax - xMin, h = yMax - yMin;
    const double W = x1 - x0, H = y1 - y0;
    if (!(w / h > W / H)) {
        fitWidth = 0;
        scale = H / h;
        yOffset = y0 - yMin * scale;
        xOffset = x0 + (W - w * scale) * 0.5 - xMin * scale;
    } else {
        fitWidth = 1;
        scale = W / w;
        xOffset = x0 - xMin * scale;
        yOffset = y0 + (H - h * scale) * 0.5 - yMin * scale;
    }
}

void RContour::GetOutline(int group)
{
    stroke.clear();
    strokePoint_.assign(static_cast<size_t>(cellCount) * 3, -1);
    for (int i = 0; i < cellCount; ++i) {
        if (cell[static_cast<size_t>(i)].attribute != group)
            continue;
        for (int e = 0; e < 3; ++e) {
            const RContourCell& c = cell[static_cast<size_t>(i)];
            const int nb = c.neighbor[e];
            // An edge bounds the group when no cell lies beyond it or the cell beyond belongs to
            // another group. Each such edge starts a loop unless an earlier loop has already taken
            // it.
            const bool boundary = nb == -1 || cell[static_cast<size_t>(nb)].attribute != group;
            if (!boundary || c.stroke[e] != -1)
                continue;
            GetOutlineSub(group, i, e, c.node[(e + 1) % 3]);
        }
    }
}

// One outline loop from boundary edge `edge` of `cell`, which starts at endNode. The loop ends
// when the walk comes back to its first edge, so a node where drawn cells meet only at a corner
// is passed as often as the outline passes it. Every step is bounded by the number of edges.
void RContour::GetOutlineSub(int group, int cellIndex, int edge, int endNode)
{
    (void)endNode;
    const int s = static_cast<int>(stroke.size());
    stroke.emplace_back();
    ROutStroke& loop = stroke.back();
    RContourCell& first = cell[static_cast<size_t>(cellIndex)];
    // The loop starts at the end node of the first edge. k then names the edge leaving that node
    // in the same cell, since edge (edge+1)%3 runs from node (edge+2)%3.
    const int b = first.node[(edge + 2) % 3];
    loop.points.push_back({b, cellIndex});
    first.stroke[edge] = s;
    strokePoint_[static_cast<size_t>(cellIndex) * 3 + static_cast<size_t>(edge)] = 0;

    const long long limit = 3LL * cellCount + 3;
    int v = b;
    int c = cellIndex;
    int k = (edge + 1) % 3;
    for (long long step = 0; step < limit; ++step) {
        // Turn around v through the drawn cells to the next boundary edge that starts at v.
        long long turns = 0;
        // After crossing into the neighbour, the shared edge arrives at v there, and (p + 2) % 3
        // is the neighbour's edge that leaves v. The turning stops at the first edge with no group
        // cell beyond it, which is the next outline edge.
        for (;;) {
            const int nb = cell[static_cast<size_t>(c)].neighbor[k];
            if (nb < 0 || cell[static_cast<size_t>(nb)].attribute != group)
                break;
            const RContourCell& d = cell[static_cast<size_t>(nb)];
            int p = -1;
            for (int q = 0; q < 3; ++q)
                if (d.node[q] == v)
                    p = q;
            if (p < 0 || ++turns > cellCount)
                return; // links that do not turn around v: a malformed table
            c = nb;
            k = (p + 2) % 3;
        }
        if (c == cellIndex && k == edge)
            return;
        RContourCell& cc = cell[static_cast<size_t>(c)];
        if (cc.stroke[k] != -1)
            return; // an edge of another loop: links of a malformed table
        const int w = cc.node[(k + 2) % 3];
        // Each point records the cell whose outline edge ends there, and strokePoint_ records
        // where that edge sits in the loop; TraceContourSub enters a loop at that position.
        strokePoint_[static_cast<size_t>(c) * 3 + static_cast<size_t>(k)] = static_cast<int>(loop.points.size());
        loop.points.push_back({w, c});
        cc.stroke[k] = s;
        v = w;
        k = (k + 1) % 3;
    }
}

void RContour::TraceContour(int group, double L, bool noOutline)
{
    for (RContourCell& c : cell)
        std::fill(std::begin(c.crossing), std::end(c.crossing), -1);
    region.clear();
    for (int i = 0; i < cellCount; ++i) {
        if (cell[static_cast<size_t>(i)].attribute != group)
            continue;
        for (int e = 0; e < 3; ++e) {
            const RContourCell& c = cell[static_cast<size_t>(i)];
            if (c.crossing[e] != -1)
                continue;
            // A region starts at an edge that rises through the level, from at or below L to above
            // it. An edge already crossed by a region is skipped, so each region is traced only
            // once.
            const double lo = value[static_cast<size_t>(c.node[(e + 1) % 3])];
            const double hi = value[static_cast<size_t>(c.node[(e + 2) % 3])];
            if (lo <= L && L < hi)
                TraceContourSub(i, e, L, noOutline);
        }
    }
    // A loop that no region touched lies wholly above or wholly below the level. When its first
    // node is above, the whole loop becomes a region, marked noLabel so that no label lands on the
    // outline.
    for (const ROutStroke& s : stroke) {
        if (s.used != 0 || s.points.empty() || !(value[static_cast<size_t>(s.points[0].node)] > L))
            continue;
        RContourRegion r;
        r.points.reserve(s.points.size());
        for (const ROutPoint& p : s.points)
            r.points.push_back({node[static_cast<size_t>(p.node)].x, node[static_cast<size_t>(p.node)].y, 0, 1});
        region.push_back(std::move(r));
    }
}

// One region from edge `edge` of `cellIndex`, with the region above the level on its left.
// The walk is bounded by the number of cell edges and outline points: a table whose links do
// not close the walk gives up the region instead of hanging.
void RContour::TraceContourSub(int cellIndex, int edge, double L, bool noOutline)
{
    (void)noOutline;
    const int r = static_cast<int>(region.size());
    region.emplace_back();
    std::vector<RContourRegionPoint>& pts = region.back().points;
    int c = cellIndex;
    int k = edge;
    const int lo0 = cell[static_cast<size_t>(c)].node[(k + 1) % 3];
    const int hi0 = cell[static_cast<size_t>(c)].node[(k + 2) % 3];
    int lo = lo0, hi = hi0;
    auto at = [&](int a, int b) {
        const double va = value[static_cast<size_t>(a)], vb = value[static_cast<size_t>(b)];
        // t is where the level falls between a and b: values 1 and 3 at level 2 give t = 0.5, the
        // midpoint. Every caller passes one node at or below L and one above it, so vb - va is
        // never 0.
        const double t = (L - va) / (vb - va);
        const RContourNode& na = node[static_cast<size_t>(a)];
        const RContourNode& nb = node[static_cast<size_t>(b)];
        return std::pair<double, double>(na.x + t * (nb.x - na.x), na.y + t * (nb.y - na.y));
    };
    long long budget = 3LL * cellCount + 3;
    for (const ROutStroke& s : stroke)
        budget += static_cast<long long>(s.points.size());
    auto giveUp = [&] { region.pop_back(); };

    for (;;) {
        if (--budget < 0)
            return giveUp();
        RContourCell& cc = cell[static_cast<size_t>(c)];
        const auto [px, py] = at(lo, hi);
        cc.crossing[k] = r;
        int d = -1;
        int E = -1;
        // On an inner edge the point is a plain contour point, and the walk enters the neighbour,
        // where it finds the same edge run the other way, from hi to lo.
        if (cc.stroke[k] == -1) {
            pts.push_back({px, py, 0, 0});
            d = cc.neighbor[k];
            if (d < 0)
                return giveUp();
            const RContourCell& dc = cell[static_cast<size_t>(d)];
            for (int q = 0; q < 3; ++q)
                if (dc.node[(q + 1) % 3] == hi && dc.node[(q + 2) % 3] == lo)
                    E = q;
            if (E < 0)
                return giveUp();
        } else {
            // On an outline edge the point gets penUp, so the stretch along the outline is filled
            // but not drawn as a contour line. The walk then follows the loop from the node that
            // ends this edge, taking every node above the level until it reaches the first node at
            // or below it.
            pts.push_back({px, py, 1, 1});
            ROutStroke& s = stroke[static_cast<size_t>(cc.stroke[k])];
            s.used = 1;
            const int count = static_cast<int>(s.points.size());
            int q = strokePoint_[static_cast<size_t>(c) * 3 + static_cast<size_t>(k)];
            if (q < 0 || q >= count)
                return giveUp();
            int m = -1;
            int n = -1;
            for (int step = 0; step < count; ++step, q = (q + 1) % count) {
                const int v = s.points[static_cast<size_t>(q)].node;
                if (value[static_cast<size_t>(v)] > L) {
                    pts.push_back({node[static_cast<size_t>(v)].x, node[static_cast<size_t>(v)].y, 1, 1});
                    m = v;
                    budget -= 1;
                } else {
                    n = v;
                    break;
                }
            }
            if (m < 0 || n < 0)
                return giveUp();
            const auto [qx, qy] = at(m, n);
            pts.push_back({qx, qy, 0, 0});
            d = s.points[static_cast<size_t>(q)].cell;
            const RContourCell& dc = cell[static_cast<size_t>(d)];
            int p = -1;
            for (int j = 0; j < 3; ++j)
                if (dc.node[j] == n)
                    p = j;
            if (p < 0)
                return giveUp();
            // The cell of point q owns the outline edge that ends at n. With n at position p, edge
            // (p + 1) % 3 runs from the last node above the level to n, which is the same shape as
            // an inner crossing, so the step below serves both cases.
            E = (p + 1) % 3;
        }
        const RContourCell& dc = cell[static_cast<size_t>(d)];
        // u is the node of d opposite the entered edge. If u is at or below the level, the line
        // leaves by the edge from u to hi; otherwise it leaves by the edge from lo to u, which
        // keeps the part above the level on the left.
        const int u = dc.node[E];
        if (value[static_cast<size_t>(u)] <= L) {
            lo = u;
            hi = dc.node[(E + 1) % 3];
            k = (E + 2) % 3;
        } else {
            lo = dc.node[(E + 2) % 3];
            hi = u;
            k = (E + 1) % 3;
        }
        c = d;
        if (lo == lo0 && hi == hi0)
            return;
    }
}

// Every region's polygon is added and closed first, and a single colour call follows for all of
// them, so every region of this level gets the colour FloatToColor gives for fraction.
void RContour::PaintRegion(ROrvanePage* page, double fraction, int mode)
{
    for (const RContourRegion& r : region) {
        for (const RContourRegionPoint& p : r.points)
            pladdpEx(page, PageX(p.x), PageY(p.y));
        plclptEx(page, 0);
    }
    double red, green, blue;
    FloatToColor(mode, fraction, red, green, blue);
    plrgbpEx(page, red, green, blue, 0);
}

// A point's penUp makes the step after it a move rather than a line, so stretches along the
// outline stay undrawn; the closing step back to the first point follows the last point's penUp.
void RContour::DrawRegion(ROrvanePage* page, bool, const QString& label)
{
    for (const RContourRegion& r : region) {
        const auto& p = r.points;
        if (p.empty())
            continue;
        plotEx(page, PageX(p[0].x), PageY(p[0].y), 3);
        for (size_t j = 1; j < p.size(); ++j)
            plotEx(page, PageX(p[j].x), PageY(p[j].y), p[j - 1].penUp == 1 ? 3 : 2);
        plotEx(page, PageX(p[0].x), PageY(p[0].y), p.back().penUp == 1 ? 3 : 2);
    }
    if (label.trimmed().isEmpty())
        return;
    // The label goes on the first segment that starts at a labelable point, written along that
    // segment and 0.175 to the left of its midpoint; a region with no such segment gets no label.
    for (const RContourRegion& r : region) {
        const auto& p = r.points;
        size_t j = 0;
        while (j < p.size() && p[j].noLabel != 0)
            ++j;
        if (j + 1 >= p.size())
            continue;
        const double Px = PageX(p[j].x), Py = PageY(p[j].y);
        const double Qx = PageX(p[j + 1].x), Qy = PageY(p[j + 1].y);
        const double Dx = Qx - Px, Dy = Qy - Py;
        const double len = std::sqrt(Dx * Dx + Dy * Dy);
        if (!(len > 0.0))
            continue; // a segment without length has no direction to write along
        plfontEx(page, 4);
        mdsymbEx(page, (Px + Qx) * 0.5 - (Dy / len) * 0.175, (Py + Qy) * 0.5 + (Dx / len) * 0.175, 1.75, label,
            std::atan2(Dy, Dx) * 57.2957795130823, static_cast<int>(label.size()));
        plfontEx(page, 1);
    }
}

void RContour::DrawOutline(ROrvanePage* page)
{
    for (const ROutStroke& s : stroke) {
        if (s.points.empty())
            continue;
        const RContourNode& f = node[static_cast<size_t>(s.points[0].node)];
        plotEx(page, PageX(f.x), PageY(f.y), 3);
        for (size_t j = 1; j < s.points.size(); ++j) {
            const RContourNode& n = node[static_cast<size_t>(s.points[j].node)];
            plotEx(page, PageX(n.x), PageY(n.y), 2);
        }
        plotEx(page, PageX(f.x), PageY(f.y), 2);
    }
}

// Each cell draws all three of its edges, so an edge shared by two cells is drawn twice. Pen 3 is
// used here and pen 1 is restored afterwards.
void RContour::DrawTriangle(ROrvanePage* page)
{
    newpenEx(page, 3);
    for (const RContourCell& c : cell) {
        for (int k = 0; k < 3; ++k) {
            const RContourNode& a = node[static_cast<size_t>(c.node[k])];
            const RContourNode& b = node[static_cast<size_t>(c.node[(k + 1) % 3])];
            plotEx(page, PageX(a.x), PageY(a.y), 3);
            plotEx(page, PageX(b.x), PageY(b.y), 2);
        }
    }
    newpenEx(page, 1);
}

} // namespace korva
