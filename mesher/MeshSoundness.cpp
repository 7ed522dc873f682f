// The soundness check of a finished mesh. The segments are taken through their division points
// where the coarse mesh put its nodes, so that a boundary made exactly of cell edges is exactly
// what the edges are compared with.
#include "mesher/MeshSoundness.h"
#include "mesher/MeshNodeFinder.h"
#include "mesher/MeshPredicates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

namespace korva {

namespace {

using meshpredicates::DotSign;
using meshpredicates::Orient;

struct XY {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const XY& o) const { return x == o.x && y == o.y; }
};

bool Finite(const XY& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A sum that carries the rounding of its additions along (Neumaier).
class Sum {
public:
    void Add(double v)
    {
        const double t = sum_ + v;
        carry_ += std::fabs(sum_) >= std::fabs(v) ? (sum_ - t) + v : (v - t) + sum_;
        sum_ = t;
    }
    double Value() const { return sum_ + carry_; }

private:
    double sum_ = 0.0;
    double carry_ = 0.0;
};

// The position of the node the coarse mesh gave a division point: the node the shared lookup
// finds (the lowest-numbered one closer than the tolerance), or the point itself when none is.
class NodeLookup {
public:
    NodeLookup(const RTriangleMesh& mesh, double tolerance)
        : mesh_(mesh)
        , finder_(mesh, tolerance, Magnitude(mesh))
    {
        for (size_t n = 3; n < mesh.gridPoint.size(); ++n)
            finder_.Add(static_cast<int>(n));
    }
    XY Snap(const XY& p) const
    {
        const int n = finder_.Find(p.x, p.y);
        if (n < 0)
            return p;
        const RGridPoint& g = mesh_.gridPoint[static_cast<size_t>(n)];
        return XY {g.x, g.y};
    }

private:
    static double Magnitude(const RTriangleMesh& mesh)
    {
        double magnitude = 0.0;
        for (size_t n = 3; n < mesh.gridPoint.size(); ++n)
            if (std::isfinite(mesh.gridPoint[n].x) && std::isfinite(mesh.gridPoint[n].y))
                magnitude = std::max({magnitude, std::fabs(mesh.gridPoint[n].x), std::fabs(mesh.gridPoint[n].y)});
        return magnitude;
    }
    const RTriangleMesh& mesh_;
    RNodeFinder finder_;
};

struct Piece {
    XY a, b;
    int segment;
};

// The pieces in a tree of boxes (each box halved across its longer side at the middle piece,
// down to a few pieces a leaf); a cell edge visits only the boxes its line may pass through, so a
// long edge across an empty middle costs little.
class PieceTree {
public:
    explicit PieceTree(const std::vector<Piece>& pieces)
        : pieces_(pieces)
    {
        order_.resize(pieces.size());
        for (size_t k = 0; k < pieces.size(); ++k)
            order_[k] = static_cast<int>(k);
        if (!pieces.empty())
            Build(0, pieces.size());
    }

    // Calls test(piece) for every piece whose box the line from a to b may meet.
    template <typename Test> void Near(const XY& a, const XY& b, Test test) const
    {
        if (nodes_.empty() || !Finite(a) || !Finite(b))
            return;
        std::vector<int>& stack = stack_;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = nodes_[static_cast<size_t>(stack.back())];
            stack.pop_back();
            if (!MayMeet(a, b, node))
                continue;
            if (node.left < 0) {
                for (size_t k = node.begin; k < node.end; ++k)
                    test(pieces_[static_cast<size_t>(order_[k])]);
            } else {
                stack.push_back(node.left);
                stack.push_back(node.left + 1);
            }
        }
    }

private:
    struct Node {
        double x0, y0, x1, y1;
        size_t begin, end;
        int left = -1; // the two halves are nodes left and left + 1
    };
    void Build(size_t begin, size_t end)
    {
        std::vector<std::pair<size_t, size_t>> todo {{begin, end}};
        std::vector<size_t> slot {0};
        nodes_.push_back(Node {});
        while (!todo.empty()) {
            const auto [b, e] = todo.back();
            const size_t at = slot.back();
            todo.pop_back();
            slot.pop_back();
            Node node {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), b, e};
            for (size_t k = b; k < e; ++k) {
                const Piece& p = pieces_[static_cast<size_t>(order_[k])];
                node.x0 = std::min({node.x0, p.a.x, p.b.x});
                node.y0 = std::min({node.y0, p.a.y, p.b.y});
                node.x1 = std::max({node.x1, p.a.x, p.b.x});
                node.y1 = std::max({node.y1, p.a.y, p.b.y});
            }
            if (e - b > 4) {
                const bool alongX = node.x1 - node.x0 >= node.y1 - node.y0;
                const size_t middle = b + (e - b) / 2;
                std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(b),
                    order_.begin() + static_cast<std::ptrdiff_t>(middle),
                    order_.begin() + static_cast<std::ptrdiff_t>(e), [&](int i, int j) {
                        const Piece &p = pieces_[static_cast<size_t>(i)], &q = pieces_[static_cast<size_t>(j)];
                        return alongX ? p.a.x + p.b.x < q.a.x + q.b.x : p.a.y + p.b.y < q.a.y + q.b.y;
                    });
                node.left = static_cast<int>(nodes_.size());
                nodes_.push_back(Node {});
                nodes_.push_back(Node {});
                todo.push_back({b, middle});
                slot.push_back(static_cast<size_t>(node.left));
                todo.push_back({middle, e});
                slot.push_back(static_cast<size_t>(node.left) + 1);
            }
            nodes_[at] = node;
        }
    }
    // False only when the line from a to b clearly misses the box: beyond it, or with all its
    // corners clearly on one side, by far more than the rounding of the tests.
    static bool MayMeet(const XY& a, const XY& b, const Node& n)
    {
        const double margin = 1e-9
            * std::max({std::fabs(n.x0), std::fabs(n.x1), std::fabs(n.y0), std::fabs(n.y1), std::fabs(a.x),
                std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
        if (std::max(a.x, b.x) < n.x0 - margin || std::min(a.x, b.x) > n.x1 + margin
            || std::max(a.y, b.y) < n.y0 - margin || std::min(a.y, b.y) > n.y1 + margin)
            return false;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double slack = margin * (std::fabs(dx) + std::fabs(dy));
        int above = 0, below = 0;
        for (const double x : {n.x0 - margin, n.x1 + margin})
            for (const double y : {n.y0 - margin, n.y1 + margin}) {
                const double side = dx * (y - a.y) - dy * (x - a.x);
                above += side > slack ? 1 : 0;
                below += side < -slack ? 1 : 0;
            }
        return above < 4 && below < 4;
    }
    const std::vector<Piece>& pieces_;
    std::vector<int> order_;
    std::vector<Node> nodes_;
    mutable std::vector<int> stack_;
};

// Whether the cell edge p-q and the piece r-s have a point in common other than a shared end:
// they cross, or an end of one lies inside the other.
bool Crosses(const XY& p, const XY& q, const XY& r, const XY& s)
{
    if (std::max(p.x, q.x) < std::min(r.x, s.x) || std::max(r.x, s.x) < std::min(p.x, q.x)
        || std::max(p.y, q.y) < std::min(r.y, s.y) || std::max(r.y, s.y) < std::min(p.y, q.y))
        return false;
    if ((p == r && q == s) || (p == s && q == r))
        return false;
    // A shared end is on the other's line without a word.
    auto turn = [](const XY& a, const XY& b, const XY& c) {
        return c == a || c == b ? 0 : Orient(a.x, a.y, b.x, b.y, c.x, c.y);
    };
    const int o1 = turn(p, q, r), o2 = turn(p, q, s), o3 = turn(r, s, p), o4 = turn(r, s, q);
    if (o1 * o2 < 0 && o3 * o4 < 0)
        return true;
    // v on the line of a-b lies strictly between them.
    auto inside = [](const XY& v, const XY& a, const XY& b) {
        return !(v == a) && !(v == b) && DotSign(v.x, v.y, a.x, a.y, b.x, b.y) < 0;
    };
    return (o1 == 0 && inside(r, p, q)) || (o2 == 0 && inside(s, p, q)) || (o3 == 0 && inside(p, r, s))
        || (o4 == 0 && inside(q, r, s));
}

// Tells for a boundary piece whether the side on its left has an odd number of pieces between
// it and infinity: a ray from the piece's middle along an axis counts the other pieces it
// crosses, ends on the ray's line counted on one side only. The pieces are filed in bands across
// the ray's axis, so a ray meets only those of its band.
class ParityProbe {
public:
    explicit ParityProbe(const std::vector<Piece>& pieces)
        : pieces_(pieces)
    {
        for (const bool swapped : {false, true})
            File(swapped, bands_[swapped ? 1 : 0]);
    }

    bool DomainOnTheLeft(size_t k) const
    {
        const Piece& probe = pieces_[k];
        // Along x, or along y for a level piece (x and y swapped, which mirrors turns).
        const bool level = probe.a.y == probe.b.y;
        const XY a = At(probe.a, level), b = At(probe.b, level);
        const XY m {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
        const Bands& bands = bands_[level ? 1 : 0];
        int crossings = 0;
        for (const int j : bands.members[bands.Of(m.y)]) {
            if (static_cast<size_t>(j) == k)
                continue;
            const XY u = At(pieces_[static_cast<size_t>(j)].a, level), w = At(pieces_[static_cast<size_t>(j)].b, level);
            if ((u.y > m.y) != (w.y > m.y) && (Orient(u.x, u.y, w.x, w.y, m.x, m.y) > 0) == (w.y > u.y))
                ++crossings;
        }
        // The ray runs towards +x in the frame used: left of the piece when the piece runs down
        // there, or, swapped, when the piece runs right in the drawing.
        const bool rayLeft = level ? probe.b.x > probe.a.x : b.y < a.y;
        return (crossings % 2 == 1) == rayLeft;
    }

private:
    struct Bands {
        double low = 0.0;
        double width = 1.0;
        int count = 1;
        std::vector<std::vector<int>> members;
        size_t Of(double v) const
        {
            return static_cast<size_t>(std::clamp(std::floor((v - low) / width), 0.0, static_cast<double>(count - 1)));
        }
    };
    static XY At(const XY& p, bool swapped) { return swapped ? XY {p.y, p.x} : p; }
    void File(bool swapped, Bands& bands) const
    {
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const Piece& piece : pieces_)
            for (const XY& p : {piece.a, piece.b}) {
                low = std::min(low, At(p, swapped).y);
                high = std::max(high, At(p, swapped).y);
            }
        bands.count = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(pieces_.size()))), 1, 4096);
        bands.low = std::isfinite(low) ? low : 0.0;
        bands.width = (high - low) / bands.count;
        if (!(bands.width > 0.0) || !std::isfinite(bands.width)) {
            bands.count = 1;
            bands.width = 1.0;
        }
        bands.members.assign(static_cast<size_t>(bands.count), {});
        for (size_t k = 0; k < pieces_.size(); ++k) {
            const double y0 = At(pieces_[k].a, swapped).y, y1 = At(pieces_[k].b, swapped).y;
            // A band more on either side for the rounding of the band numbers.
            const size_t first = bands.Of(std::min(y0, y1)), last = bands.Of(std::max(y0, y1));
            for (size_t band = first == 0 ? 0 : first - 1; band <= std::min(last + 1, bands.members.size() - 1); ++band)
                bands.members[band].push_back(static_cast<int>(k));
        }
    }
    const std::vector<Piece>& pieces_;
    Bands bands_[2];
};

// How many closed paths wind around the centroid of p[0..2], from the crossings of the pieces
// with the line level with it, each decided exactly.
int PathsAroundCentroid(const std::vector<Piece>& boundary, const std::vector<int>& pathOf,
    const std::vector<char>& closed, std::vector<int>& winding, const XY p[3])
{
    std::fill(winding.begin(), winding.end(), 0);
    const double px[3] = {p[0].x, p[1].x, p[2].x}, py[3] = {p[0].y, p[1].y, p[2].y};
    for (size_t k = 0; k < boundary.size(); ++k) {
        const Piece& piece = boundary[k];
        const bool aLevelOrBelow = meshpredicates::CentroidAbove(piece.a.y, py) >= 0;
        const bool bLevelOrBelow = meshpredicates::CentroidAbove(piece.b.y, py) >= 0;
        if (aLevelOrBelow == bLevelOrBelow)
            continue;
        const int side = meshpredicates::OrientToCentroid(piece.a.x, piece.a.y, piece.b.x, piece.b.y, px, py);
        if (aLevelOrBelow && side > 0)
            ++winding[static_cast<size_t>(pathOf[k])];
        else if (!aLevelOrBelow && side < 0)
            --winding[static_cast<size_t>(pathOf[k])];
    }
    int around = 0;
    for (size_t path = 0; path < winding.size(); ++path)
        if (closed[path] && winding[path] != 0)
            ++around;
    return around;
}

// The first cell at fault and how many there are.
struct Finding {
    int first = -1;
    int count = 0;
    int a = -1, b = -1, segment = -1;
    void Add(int cell)
    {
        if (first < 0)
            first = cell;
        ++count;
    }
    QString InAll(const QString& what) const
    {
        return count > 1 ? QStringLiteral(" (%1 %2 in all)").arg(count).arg(what) : QString();
    }
};

QString Number(double v) { return QString::number(v, 'g', 10); }

} // namespace

TMeshSoundness CheckMeshSoundness(const ROutlineMesher& mesher)
{
    TMeshSoundness result;
    // A drawing the mesher cannot compute with has no mesh, and the areas below would overflow too.
    const QString rangeFault = mesher.RangeFault();
    if (!rangeFault.isEmpty()) {
        result.faults.append(QStringLiteral("unsound: ") + rangeFault);
        return result;
    }
    const RMeshEditor& editor = mesher.editor;
    const RTriangleMesh& mesh = mesher.mesh;
    auto node = [&](int n) {
        const RGridPoint& g = mesh.gridPoint[static_cast<size_t>(n)];
        return XY {g.x, g.y};
    };

    if (mesher.meshProblems > 0)
        result.faults.append(mesher.meshProblems == 1
                ? QStringLiteral("unsound: the mesher reported 1 problem")
                : QStringLiteral("unsound: the mesher reported %1 problems").arg(mesher.meshProblems));

    // The segments through the nodes at their division points.
    const NodeLookup lookup(mesh, mesher.MeshingTolerance());
    std::vector<std::vector<XY>> vertices(editor.segments.size());
    std::vector<Piece> pieces;
    for (size_t s = 0; s < editor.segments.size(); ++s) {
        const RSegment& seg = editor.segments[s];
        const RPoint& p1 = editor.points[static_cast<size_t>(seg.start)];
        const RPoint& p2 = editor.points[static_cast<size_t>(seg.end)];
        const int n = std::max(seg.divisions, 1);
        std::vector<XY>& list = vertices[s];
        list.push_back(lookup.Snap(XY {p1.x, p1.y}));
        for (int k = 1; k < n; ++k) {
            XY q;
            ROutlineMesher::DivisionPoint(editor, seg, k, q.x, q.y);
            list.push_back(lookup.Snap(q));
        }
        list.push_back(lookup.Snap(XY {p2.x, p2.y}));
        for (size_t k = 1; k < list.size(); ++k)
            if (!(list[k - 1] == list[k]) && Finite(list[k - 1]) && Finite(list[k]))
                pieces.push_back(Piece {list[k - 1], list[k], static_cast<int>(s)});
    }

    // What the cells must cover: the regions the boundary segments make, found afresh from the
    // drawing rather than taken from the paths the mesh was made with.
    const TBoundaryLoops loops = FindBoundaryLoops(editor);
    if (mesh.cell.empty())
        result.faults.append(QStringLiteral("unsound: the mesh has no cell"));
    for (const ROutlineMesher::PathProblem& problem : loops.problems)
        if (problem.kind == ROutlineMesher::PathProblem::Kind::EnclosesNothing)
            result.faults.append(
                QStringLiteral("unsound: the closed path from point %1 through %2 segments encloses no area")
                    .arg(problem.points[0])
                    .arg(problem.segments.size()));

    // The paths through the nodes at their division points, piece by piece in walk order.
    std::vector<Piece> boundary;
    std::vector<int> pathOf;
    std::vector<char> closed(loops.paths.size(), 0);
    for (size_t p = 0; p < loops.paths.size(); ++p) {
        const std::vector<int>& list = loops.paths[p].segments;
        if (list.empty())
            continue;
        const int first = editor.segments[static_cast<size_t>(list[0])].start;
        int v = first;
        for (const int s : list) {
            const RSegment& seg = editor.segments[static_cast<size_t>(s)];
            const std::vector<XY>& vs = vertices[static_cast<size_t>(s)];
            const bool forwards = v == seg.start;
            for (size_t k = 1; k < vs.size(); ++k) {
                const XY& a = forwards ? vs[k - 1] : vs[vs.size() - k];
                const XY& b = forwards ? vs[k] : vs[vs.size() - 1 - k];
                if (!(a == b) && Finite(a) && Finite(b)) {
                    boundary.push_back(Piece {a, b, s});
                    pathOf.push_back(static_cast<int>(p));
                }
            }
            v = seg.start + seg.end - v;
        }
        closed[p] = v == first ? 1 : 0;
    }
    std::vector<int> winding(loops.paths.size(), 0);

    // Each cell: its turn, where its centroid lies, its edges against the segments, its area.
    const RPathIndex paths(editor, loops.paths);
    const PieceTree tree(pieces);
    Finding turned, flat, beyond, inHole, crossing;
    Sum covered;
    double coveredScale = 0.0;
    for (size_t c = 0; c < mesh.cell.size(); ++c) {
        const RCellTriangle& t = mesh.cell[c];
        const int cell = static_cast<int>(c);
        const XY p[3] = {node(t.node[0]), node(t.node[1]), node(t.node[2])};
        const double turn = Orient2d(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        if (turn < 0.0)
            turned.Add(cell);
        else if (!(turn > 0.0))
            flat.Add(cell);
        int around = paths.enclosePath((p[0].x + p[1].x + p[2].x) / 3.0, (p[0].y + p[1].y + p[2].y) / 3.0);
        // Outside by the centroid in doubles: asked again exactly. A sliver along the boundary
        // has its centroid closer to the pieces than the rounding of its coordinates.
        if (around % 2 == 0)
            around = PathsAroundCentroid(boundary, pathOf, closed, winding, p);
        if (around == 0)
            beyond.Add(cell);
        else if (around % 2 == 0)
            inHole.Add(cell);
        bool crosses = false;
        for (int e = 0; e < 3 && !crosses; ++e) {
            const int ia = t.node[(e + 1) % 3], ib = t.node[(e + 2) % 3];
            const XY a = p[(e + 1) % 3], b = p[(e + 2) % 3];
            tree.Near(a, b, [&](const Piece& piece) {
                if (crosses || !Crosses(a, b, piece.a, piece.b))
                    return;
                crosses = true;
                if (crossing.first < 0) {
                    crossing.a = ia;
                    crossing.b = ib;
                    crossing.segment = piece.segment;
                }
            });
        }
        if (crosses)
            crossing.Add(cell);
        const double left = (p[1].x - p[0].x) * (p[2].y - p[0].y), right = (p[1].y - p[0].y) * (p[2].x - p[0].x);
        covered.Add(0.5 * (left - right));
        coveredScale += 0.5 * (std::fabs(left) + std::fabs(right));
    }
    if (turned.count > 0)
        result.faults.append(QStringLiteral("unsound: cell %1 is turned over").arg(turned.first)
            + turned.InAll(QStringLiteral("cells")));
    if (flat.count > 0)
        result.faults.append(
            QStringLiteral("unsound: cell %1 is flat").arg(flat.first) + flat.InAll(QStringLiteral("cells")));
    if (beyond.count > 0)
        result.faults.append(QStringLiteral("unsound: cell %1 lies beyond the outline").arg(beyond.first)
            + beyond.InAll(QStringLiteral("cells")));
    if (inHole.count > 0)
        result.faults.append(QStringLiteral("unsound: cell %1 lies in a hole").arg(inHole.first)
            + inHole.InAll(QStringLiteral("cells")));
    if (crossing.count > 0)
        result.faults.append(QStringLiteral("unsound: the edge %1-%2 of cell %3 crosses segment %4")
                                 .arg(crossing.a)
                                 .arg(crossing.b)
                                 .arg(crossing.first)
                                 .arg(crossing.segment)
            + crossing.InAll(QStringLiteral("cells")));

    // The domain: where an odd number of closed paths wind, bounded by the paths through the
    // same points. A piece two paths share bounds nothing (the parity does not change across it)
    // and is dropped; every other piece has the domain on one side, found by counting crossings.
    {
        auto key = [](const Piece& piece) {
            const bool lower = piece.a.x < piece.b.x || (piece.a.x == piece.b.x && piece.a.y < piece.b.y);
            const XY& u = lower ? piece.a : piece.b;
            const XY& w = lower ? piece.b : piece.a;
            return std::tuple {u.x, u.y, w.x, w.y};
        };
        std::vector<size_t> order(boundary.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(
            order.begin(), order.end(), [&](size_t i, size_t j) { return key(boundary[i]) < key(boundary[j]); });
        std::vector<char> keep(boundary.size(), 1);
        for (size_t i = 0; i < order.size();) {
            size_t j = i;
            while (j < order.size() && key(boundary[order[j]]) == key(boundary[order[i]]))
                ++j;
            for (size_t k = i + ((j - i) % 2 == 1 ? 1 : 0); k < j; ++k)
                keep[order[k]] = 0;
            i = j;
        }
        size_t kept = 0;
        for (size_t k = 0; k < boundary.size(); ++k)
            if (keep[k]) {
                boundary[kept] = boundary[k];
                pathOf[kept] = pathOf[k];
                ++kept;
            }
        boundary.resize(kept);
        pathOf.resize(kept);
    }
    // Along one segment nothing else meets the pieces: one probe tells the side for all of them.
    const ParityProbe parity(boundary);
    XY origin;
    if (!boundary.empty())
        origin = boundary.front().a;
    Sum domain;
    double domainScale = 0.0;
    bool onTheLeft = false;
    for (size_t k = 0; k < boundary.size(); ++k) {
        const Piece& piece = boundary[k];
        if (k == 0 || piece.segment != boundary[k - 1].segment || pathOf[k] != pathOf[k - 1])
            onTheLeft = parity.DomainOnTheLeft(k);
        const double left = (piece.a.x - origin.x) * (piece.b.y - origin.y);
        const double right = (piece.b.x - origin.x) * (piece.a.y - origin.y);
        domain.Add((onTheLeft ? 0.5 : -0.5) * (left - right));
        domainScale += 0.5 * (std::fabs(left) + std::fabs(right));
    }
    result.coveredArea = covered.Value();
    result.domainArea = domain.Value();
    // Rounding of the products the two areas are summed from, with room to spare.
    const double allowance = 1e-10 * (coveredScale + domainScale);
    if (!(std::fabs(result.coveredArea - result.domainArea) <= allowance))
        result.faults.append(QStringLiteral("unsound: covered area %1, outlines less holes %2")
                                 .arg(Number(result.coveredArea), Number(result.domainArea)));
    return result;
}

QString MeshStatistics(const RTriangleMesh& m)
{
    double minAngle = 180.0, maxAngle = 0.0, covered = 0.0;
    int under10 = 0, under20 = 0, inverted = 0;
    for (const RCellTriangle& t : m.cell) {
        const RGridPoint* p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = &m.gridPoint[static_cast<size_t>(t.node[k])];
        covered += 0.5 * ((p[1]->x - p[0]->x) * (p[2]->y - p[0]->y) - (p[1]->y - p[0]->y) * (p[2]->x - p[0]->x));
        // The sign of the area in doubles can be wrong for a cell that is nearly flat.
        if (!(Orient2d(p[0]->x, p[0]->y, p[1]->x, p[1]->y, p[2]->x, p[2]->y) > 0.0))
            ++inverted;
        double smallest = 180.0;
        for (int k = 0; k < 3; ++k) {
            const RGridPoint &a = *p[k], &b = *p[(k + 1) % 3], &c = *p[(k + 2) % 3];
            const double angle
                = std::fabs(RMeshEditor::getAngle(a.x, a.y, b.x, b.y, a.x, a.y, c.x, c.y)) * 180.0 / 3.14159265358979;
            smallest = std::min(smallest, angle);
            maxAngle = std::max(maxAngle, angle);
        }
        minAngle = std::min(minAngle, smallest);
        under10 += smallest < 10.0 ? 1 : 0;
        under20 += smallest < 20.0 ? 1 : 0;
    }
    if (m.cell.empty())
        minAngle = 0.0;
    // Nodes 0 to 2 enclose the drawing for the triangulation; no cell of the mesh uses them.
    constexpr size_t kEnclosing = 3;
    const size_t nodes = m.gridPoint.size() - std::min(m.gridPoint.size(), kEnclosing);
    return QStringLiteral(
        "mesh nodes %1 cells %2 min angle %3 max angle %4 under 10 %5 under 20 %6 inverted %7 area %8")
        .arg(nodes)
        .arg(m.cell.size())
        .arg(minAngle, 0, 'f', 2)
        .arg(maxAngle, 0, 'f', 2)
        .arg(under10)
        .arg(under20)
        .arg(inverted)
        .arg(covered, 0, 'g', 10);
}

} // namespace korva
