// The closed paths that bound a drawing's domain, found from its boundary segments alone. Where
// no point joins more than two of them, they are the chains of segments; where more meet, the
// regions the segments make are traced as the outline editor traces its outlines, and each group
// of regions that share sides is bounded by the walk around it. Either way the answer does not
// depend on the order in which the segments were drawn.
#include "mesher/MeshPredicates.h"
#include "mesher/ROutlineMesher.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <utility>

namespace korva {

namespace {

using Problem = ROutlineMesher::PathProblem;
using Kind = Problem::Kind;

bool Boundary(const RSegment& s) { return s.kind == 1; }

// Calls step(x, y) for the points a segment passes after the end it is walked from, as the coarse
// mesh places its nodes: an arc's division points, then the far end itself. A straight segment's
// division points lie on its chord and change nothing.
template <typename Step> void WalkSegment(const RMeshEditor& m, int number, bool forwards, Step step)
{
    const RSegment& s = m.segments[static_cast<size_t>(number)];
    if (s.radius != 0.0)
        for (int k = 1; k < s.divisions; ++k) {
            double x, y;
            ROutlineMesher::DivisionPoint(m, s, forwards ? k : s.divisions - k, x, y);
            step(x, y);
        }
    const RPoint& far = m.points[static_cast<size_t>(forwards ? s.end : s.start)];
    step(far.x, far.y);
}

// Signed area (positive counter-clockwise) and length of a closed walk through the mesh's nodes
// along its segments: (segment, forwards) steps from point first. The area is summed as the
// path check always summed it, trapezoid by trapezoid down to the x axis.
template <typename Steps> void WalkArea(const RMeshEditor& m, int first, const Steps& steps, double& area, double& length)
{
    const RPoint& p0 = m.points[static_cast<size_t>(first)];
    double qx = p0.x, qy = p0.y;
    area = length = 0.0;
    for (const auto& [number, forwards] : steps)
        WalkSegment(m, number, forwards, [&](double x, double y) {
            area -= (x - qx) * (qy + y) / 2.0;
            length += std::hypot(x - qx, y - qy);
            qx = x;
            qy = y;
        });
}

// Whether a walk through the nodes encloses no more than a strip as wide as the tolerance.
bool EnclosesNothing(const RMeshEditor& m, double area, double length)
{
    return !(std::fabs(area) > m.mesh.tolerance * length);
}

// A chain of boundary segments that ends without closing, by its two ends and the segment at each.
// It is named from the end its segments are drawn from, so that the order of the lines does not
// matter; when both ends or neither are, from the lower-numbered one.
Problem OpenChain(const RMeshEditor& m, int a, int atA, int b, int atB)
{
    const bool fromA = m.segments[static_cast<size_t>(atA)].start == a;
    const bool fromB = m.segments[static_cast<size_t>(atB)].start == b;
    const int from = fromA != fromB ? (fromA ? a : b) : std::min(a, b);
    return Problem {Kind::OpenChain, {from == a ? b : a, from}, {}};
}

// The first boundary segment at point p other than `not`, or -1.
int OtherBoundary(const RMeshEditor& m, int p, int not_)
{
    for (const int t : m.points[static_cast<size_t>(p)].segments)
        if (t != not_ && Boundary(m.segments[static_cast<size_t>(t)]))
            return t;
    return -1;
}

// Where no point joins more than two boundary segments: each chain followed from its
// lowest-numbered segment, the way that segment is drawn. A chain that does not close is followed
// back from where it began too, so that it is one problem whichever of its segments comes first.
TBoundaryLoops Chains(const RMeshEditor& m)
{
    TBoundaryLoops found;
    const size_t count = m.segments.size();
    std::vector<char> visited(count, 0);
    // The path each segment was put in while its chain is built, so that a chain running into a
    // loop that misses its first point is caught instead of followed for ever.
    std::vector<int> inPath(count, -1);
    for (size_t i = 0; i < count; ++i) {
        if (!Boundary(m.segments[i]) || visited[i])
            continue;
        const int pathNumber = static_cast<int>(found.paths.size());
        found.paths.push_back(RPath {});
        std::vector<int>& list = found.paths.back().segments;
        const int first = m.segments[i].start;
        int end = m.segments[i].end;
        int current = static_cast<int>(i);
        bool keep = true;
        Problem problem {};
        std::vector<int> behind; // of an open chain, the segments before its first
        for (;;) {
            list.push_back(current);
            visited[static_cast<size_t>(current)] = 1;
            inPath[static_cast<size_t>(current)] = pathNumber;
            if (end == first)
                break;
            const int next = OtherBoundary(m, end, current);
            if (next < 0) {
                int back = first, last = static_cast<int>(i);
                for (int t = OtherBoundary(m, back, last); t >= 0 && inPath[static_cast<size_t>(t)] != pathNumber;
                     t = OtherBoundary(m, back, last)) {
                    visited[static_cast<size_t>(t)] = 1;
                    inPath[static_cast<size_t>(t)] = pathNumber;
                    behind.push_back(t);
                    back = m.segments[static_cast<size_t>(t)].start + m.segments[static_cast<size_t>(t)].end - back;
                    last = t;
                }
                problem = OpenChain(m, end, current, back, last);
                keep = false;
                break;
            }
            if (inPath[static_cast<size_t>(next)] == pathNumber) {
                problem = {Kind::ChainMeetsItself, {first}, {next}};
                keep = false;
                break;
            }
            end = m.segments[static_cast<size_t>(next)].start + m.segments[static_cast<size_t>(next)].end - end;
            current = next;
        }
        if (keep) {
            std::vector<std::pair<int, bool>> steps;
            int v = first;
            for (const int s : list) {
                steps.emplace_back(s, m.segments[static_cast<size_t>(s)].start == v);
                v = m.segments[static_cast<size_t>(s)].start + m.segments[static_cast<size_t>(s)].end - v;
            }
            double area, length;
            WalkArea(m, first, steps, area, length);
            // A closed chain that encloses nothing cannot bound cells.
            if (EnclosesNothing(m, area, length)) {
                problem = {Kind::EnclosesNothing, {first}, list};
                keep = false;
            }
        }
        if (!keep) {
            found.problems.push_back(std::move(problem));
            for (const std::vector<int>* walked : {&list, &behind})
                for (const int s : *walked)
                    inPath[static_cast<size_t>(s)] = -2;
            found.paths.pop_back();
        }
    }
    return found;
}

// One side of a boundary segment: walked from its start (forwards) or from its end.
struct Side {
    int segment;
    bool forwards;
};

class Regions {
public:
    explicit Regions(const RMeshEditor& m)
        : m_(m)
    {
    }

    TBoundaryLoops Find()
    {
        const size_t points = m_.points.size(), count = m_.segments.size();
        std::vector<int> degree(points, 0);
        for (const RSegment& s : m_.segments)
            if (Boundary(s)) {
                ++degree[static_cast<size_t>(s.start)];
                ++degree[static_cast<size_t>(s.end)];
            }
        used_.assign(count, 0);
        for (size_t s = 0; s < count; ++s)
            used_[s] = Boundary(m_.segments[s]) ? 1 : 0;
        LooseEnds(degree);
        Bridges();
        Loops();
        std::sort(found_.problems.begin(), found_.problems.end(),
            [](const Problem& a, const Problem& b) { return Order(a) < Order(b); });
        return std::move(found_);
    }

private:
    static std::tuple<int, int, int> Order(const Problem& p)
    {
        return {p.kind == Kind::OpenChain ? 0 : 1, p.points.size() > 1 ? p.points[1] : p.points[0], p.points[0]};
    }

    // Chains that end at a point no other boundary segment reaches bound nothing: each is a problem,
    // named from where it leaves the rest (or from its other end, when it stands alone), and is
    // left out of the regions, as is all that hangs by such chains alone.
    void LooseEnds(std::vector<int> degree)
    {
        const std::vector<int> original = degree;
        for (size_t q = 0; q < degree.size(); ++q) {
            if (original[q] != 1)
                continue;
            int at = static_cast<int>(q), segment = OtherBoundary(m_, at, -1);
            for (size_t steps = 0; steps <= m_.segments.size(); ++steps) {
                const RSegment& s = m_.segments[static_cast<size_t>(segment)];
                const int next = s.start + s.end - at;
                if (original[static_cast<size_t>(next)] != 2) {
                    if (original[static_cast<size_t>(next)] != 1)
                        found_.problems.push_back(Problem {Kind::OpenChain, {static_cast<int>(q), next}, {}});
                    else if (static_cast<int>(q) < next)
                        found_.problems.push_back(
                            OpenChain(m_, static_cast<int>(q), OtherBoundary(m_, static_cast<int>(q), -1), next, segment));
                    break;
                }
                at = next;
                segment = OtherBoundary(m_, at, segment);
            }
        }
        // Take off loose ends until none is left.
        std::vector<int> loose;
        for (size_t p = 0; p < degree.size(); ++p)
            if (degree[p] == 1)
                loose.push_back(static_cast<int>(p));
        while (!loose.empty()) {
            const int p = loose.back();
            loose.pop_back();
            if (degree[static_cast<size_t>(p)] != 1)
                continue;
            int segment = -1;
            for (const int t : m_.points[static_cast<size_t>(p)].segments)
                if (used_[static_cast<size_t>(t)])
                    segment = t;
            const RSegment& s = m_.segments[static_cast<size_t>(segment)];
            used_[static_cast<size_t>(segment)] = 0;
            --degree[static_cast<size_t>(s.start)];
            --degree[static_cast<size_t>(s.end)];
            const int other = s.start + s.end - p;
            if (degree[static_cast<size_t>(other)] == 1)
                loose.push_back(other);
        }
    }

    // Segments on no loop (the same region on both sides) separate nothing: they are taken as
    // inner lines, and the loops are found without them.
    void Bridges()
    {
        const size_t points = m_.points.size();
        std::vector<int> found(points, -1), low(points, 0);
        int clock = 0;
        struct Frame {
            int point;
            int via; // the segment the walk came by
            size_t next; // the next entry of the point's list to look at
        };
        std::vector<Frame> stack;
        for (size_t root = 0; root < points; ++root) {
            if (found[root] >= 0)
                continue;
            found[root] = low[root] = clock++;
            stack.push_back(Frame {static_cast<int>(root), -1, 0});
            while (!stack.empty()) {
                Frame& f = stack.back();
                const std::vector<int>& at = m_.points[static_cast<size_t>(f.point)].segments;
                if (f.next < at.size()) {
                    const int t = at[f.next++];
                    if (!used_[static_cast<size_t>(t)] || t == f.via)
                        continue;
                    const RSegment& s = m_.segments[static_cast<size_t>(t)];
                    const int other = s.start + s.end - f.point;
                    if (found[static_cast<size_t>(other)] >= 0) {
                        low[static_cast<size_t>(f.point)]
                            = std::min(low[static_cast<size_t>(f.point)], found[static_cast<size_t>(other)]);
                    } else {
                        found[static_cast<size_t>(other)] = low[static_cast<size_t>(other)] = clock++;
                        stack.push_back(Frame {other, t, 0});
                    }
                    continue;
                }
                const Frame done = f;
                stack.pop_back();
                if (stack.empty())
                    break;
                const int parent = stack.back().point;
                low[static_cast<size_t>(parent)]
                    = std::min(low[static_cast<size_t>(parent)], low[static_cast<size_t>(done.point)]);
                if (low[static_cast<size_t>(done.point)] > found[static_cast<size_t>(parent)])
                    found_.unbounding.push_back(done.via);
            }
        }
        std::sort(found_.unbounding.begin(), found_.unbounding.end());
        for (const int s : found_.unbounding)
            used_[static_cast<size_t>(s)] = 0;
    }

    // The point next to the end a segment is walked from, as the mesh's edges leave that end.
    void Leaving(int segment, bool forwards, double& x, double& y) const
    {
        bool first = true;
        WalkSegment(m_, segment, forwards, [&](double px, double py) {
            if (first) {
                x = px;
                y = py;
                first = false;
            }
        });
    }

    void Loops()
    {
        const size_t points = m_.points.size(), count = m_.segments.size();
        // The loops fall apart into groups of segments joined at points.
        std::vector<int> group(points);
        std::iota(group.begin(), group.end(), 0);
        auto root = [&](int p) {
            while (group[static_cast<size_t>(p)] != p)
                p = group[static_cast<size_t>(p)] = group[static_cast<size_t>(group[static_cast<size_t>(p)])];
            return p;
        };
        std::vector<int> degree(points, 0);
        for (size_t s = 0; s < count; ++s) {
            if (!used_[s])
                continue;
            const RSegment& seg = m_.segments[s];
            ++degree[static_cast<size_t>(seg.start)];
            ++degree[static_cast<size_t>(seg.end)];
            group[static_cast<size_t>(root(seg.start))] = root(seg.end);
        }
        std::vector<char> branching(points, 0);
        for (size_t p = 0; p < points; ++p)
            if (degree[p] > 2)
                branching[static_cast<size_t>(root(static_cast<int>(p)))] = 1;

        // Around every point of a branching group, its segments in counter-clockwise order of the
        // way they leave it, decided exactly.
        std::vector<std::vector<Side>> around(points);
        for (size_t s = 0; s < count; ++s) {
            const RSegment& seg = m_.segments[s];
            if (used_[s] && branching[static_cast<size_t>(root(seg.start))]) {
                around[static_cast<size_t>(seg.start)].push_back(Side {static_cast<int>(s), true});
                around[static_cast<size_t>(seg.end)].push_back(Side {static_cast<int>(s), false});
            }
        }
        // The place of each side in the list of the point it leaves.
        std::vector<int> place(2 * count, -1);
        for (size_t p = 0; p < points; ++p) {
            std::vector<Side>& list = around[p];
            if (list.empty())
                continue;
            const RPoint& v = m_.points[p];
            struct Way {
                Side side;
                double x, y;
                int half; // 0 above, or level and to the right; 1 below, or level and to the left; 2 nowhere
                int far;
            };
            std::vector<Way> ways;
            for (const Side& side : list) {
                Way w {side, 0.0, 0.0, 0, Start(Side {side.segment, !side.forwards})};
                Leaving(side.segment, side.forwards, w.x, w.y);
                w.half = w.y > v.y || (w.y == v.y && w.x > v.x) ? 0 : w.y < v.y || (w.y == v.y && w.x < v.x) ? 1 : 2;
                ways.push_back(w);
            }
            std::sort(ways.begin(), ways.end(), [&](const Way& a, const Way& b) {
                if (a.half != b.half)
                    return a.half < b.half;
                const int turn = a.half == 2 ? 0 : meshpredicates::Orient(v.x, v.y, a.x, a.y, b.x, b.y);
                if (turn != 0)
                    return turn > 0;
                // Leaving the same way, the mesh cannot tell them apart, and the region between them
                // encloses nothing. Two that join the same two points are put in opposite orders
                // at their two ends, so that they bound that region between them.
                auto key = [&](const Way& w) {
                    return std::pair {w.far, static_cast<int>(p) < w.far ? w.side.segment : -w.side.segment};
                };
                return key(a) < key(b);
            });
            for (size_t k = 0; k < ways.size(); ++k) {
                list[k] = ways[k].side;
                place[static_cast<size_t>(2 * list[k].segment + (list[k].forwards ? 0 : 1))] = static_cast<int>(k);
            }
        }
        auto far = [&](const Side& side) {
            const RSegment& s = m_.segments[static_cast<size_t>(side.segment)];
            return side.forwards ? s.end : s.start;
        };
        // After a side, the next one round the region on its left: at the point it reaches, the
        // segment next clockwise from the one it came by.
        auto nextSide = [&](const Side& side) {
            const int at = far(side);
            const std::vector<Side>& list = around[static_cast<size_t>(at)];
            const int back = place[static_cast<size_t>(2 * side.segment + (side.forwards ? 1 : 0))];
            return list[static_cast<size_t>((back + static_cast<int>(list.size()) - 1) % static_cast<int>(list.size()))];
        };

        // The segments of each group together, lowest-numbered first.
        std::vector<std::pair<int, int>> members;
        for (size_t s = 0; s < count; ++s)
            if (used_[s])
                members.emplace_back(root(m_.segments[s].start), static_cast<int>(s));
        std::sort(members.begin(), members.end());
        std::vector<size_t> firstMember(points, 0);
        for (size_t k = members.size(); k-- > 0;)
            firstMember[static_cast<size_t>(members[k].first)] = k;
        std::vector<char> done(2 * count, 0), taken(points, 0);
        struct Region {
            std::vector<Side> walk;
            double area, length;
        };
        // Each group, in the order of its lowest-numbered segment: a plain loop is its chain; a
        // branching group is bounded by the walk round its outside.
        for (size_t s = 0; s < count; ++s) {
            if (!used_[s])
                continue;
            const RSegment& seg = m_.segments[s];
            const int g = root(seg.start);
            if (taken[static_cast<size_t>(g)])
                continue;
            taken[static_cast<size_t>(g)] = 1;
            if (!branching[static_cast<size_t>(g)]) {
                PlainLoop(static_cast<int>(s));
                continue;
            }
            std::vector<Region> regions;
            for (size_t k = firstMember[static_cast<size_t>(g)]; k < members.size() && members[k].first == g; ++k) {
                const size_t t = static_cast<size_t>(members[k].second);
                for (const bool forwards : {true, false}) {
                    const size_t key = 2 * t + (forwards ? 0 : 1);
                    if (done[key])
                        continue;
                    Region r;
                    Side side {static_cast<int>(t), forwards};
                    for (size_t steps = 0; steps <= 2 * count; ++steps) {
                        const size_t at = static_cast<size_t>(2 * side.segment + (side.forwards ? 0 : 1));
                        if (done[at])
                            break;
                        done[at] = 1;
                        r.walk.push_back(side);
                        side = nextSide(side);
                    }
                    // Its area the way it runs round, before it is listed as a path.
                    std::vector<std::pair<int, bool>> steps;
                    for (const Side& w : r.walk)
                        steps.emplace_back(w.segment, w.forwards);
                    WalkArea(m_, Start(r.walk.front()), steps, r.area, r.length);
                    r.walk = Canonical(r.walk);
                    regions.push_back(std::move(r));
                }
            }
            // The walk round the outside runs clockwise: of all the group's walks, the one of least
            // signed area. The others are its regions.
            size_t outside = 0;
            for (size_t k = 1; k < regions.size(); ++k)
                if (regions[k].area < regions[outside].area)
                    outside = k;
            bool bounds = true;
            if (!(regions[outside].area < 0.0) || EnclosesNothing(m_, regions[outside].area, regions[outside].length)) {
                Degenerate(regions[outside].walk);
                bounds = false;
            }
            for (size_t k = 0; k < regions.size() && bounds; ++k)
                if (k != outside && EnclosesNothing(m_, regions[k].area, regions[k].length))
                    Degenerate(regions[k].walk);
            if (bounds) {
                RPath path;
                for (const Side& w : regions[outside].walk)
                    path.segments.push_back(w.segment);
                found_.paths.push_back(std::move(path));
            }
        }
    }

    int Start(const Side& side) const
    {
        const RSegment& s = m_.segments[static_cast<size_t>(side.segment)];
        return side.forwards ? s.start : s.end;
    }

    // A closed walk as a path is listed: beginning at the start point of its first segment. It
    // begins with the forwards side of least (start point, end point, segment), or, when it runs
    // against every segment, goes the other way round.
    std::vector<Side> Canonical(std::vector<Side> walk) const
    {
        if (std::none_of(walk.begin(), walk.end(), [](const Side& s) { return s.forwards; })) {
            std::reverse(walk.begin(), walk.end());
            for (Side& s : walk)
                s.forwards = true;
        }
        size_t best = walk.size();
        auto key = [&](size_t k) {
            const RSegment& s = m_.segments[static_cast<size_t>(walk[k].segment)];
            return std::tuple {s.start, s.end, walk[k].segment};
        };
        for (size_t k = 0; k < walk.size(); ++k)
            if (walk[k].forwards && (best == walk.size() || key(k) < key(best)))
                best = k;
        std::rotate(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(best), walk.end());
        return walk;
    }

    void Degenerate(const std::vector<Side>& walk)
    {
        Problem p {Kind::EnclosesNothing, {Start(walk.front())}, {}};
        for (const Side& w : walk)
            p.segments.push_back(w.segment);
        found_.problems.push_back(std::move(p));
    }

    // A group where every point joins two segments: its chain from its lowest-numbered segment.
    void PlainLoop(int first)
    {
        RPath path;
        std::vector<std::pair<int, bool>> steps;
        const int start = m_.segments[static_cast<size_t>(first)].start;
        int at = start, segment = first;
        do {
            const RSegment& s = m_.segments[static_cast<size_t>(segment)];
            path.segments.push_back(segment);
            steps.emplace_back(segment, s.start == at);
            at = s.start + s.end - at;
            int next = -1;
            for (const int t : m_.points[static_cast<size_t>(at)].segments)
                if (t != segment && used_[static_cast<size_t>(t)]) {
                    next = t;
                    break;
                }
            segment = next;
        } while (at != start && segment >= 0 && path.segments.size() <= m_.segments.size());
        double area, length;
        WalkArea(m_, start, steps, area, length);
        if (EnclosesNothing(m_, area, length)) {
            found_.problems.push_back(Problem {Kind::EnclosesNothing, {start}, path.segments});
            return;
        }
        found_.paths.push_back(std::move(path));
    }

    const RMeshEditor& m_;
    std::vector<char> used_; // boundary segments still in the regions
    TBoundaryLoops found_;
};

} // namespace

TBoundaryLoops FindBoundaryLoops(const RMeshEditor& editor)
{
    std::vector<int> degree(editor.points.size(), 0);
    for (const RSegment& s : editor.segments)
        if (Boundary(s) && (++degree[static_cast<size_t>(s.start)] > 2 || ++degree[static_cast<size_t>(s.end)] > 2))
            return Regions(editor).Find();
    return Chains(editor);
}

} // namespace korva
