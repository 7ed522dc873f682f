/*
 * Finds mesh nodes near a place in two ways. RNodeFinder files nodes added one at a time into
 * squares of a hash map, and answers the lowest-numbered node within tolerance of a point by
 * looking only at the point's square and its eight neighbours. AnyNodeOnPiece files a batch of
 * pieces, each a pair of node numbers, into squares sized to each piece. It then walks the nodes
 * from a given number on, stopping at the first node that lies on a piece it does not end.
 */
#include "mesher/MeshNodeFinder.h"

#include <algorithm>
#include <cmath>

namespace korva {

RNodeFinder::RNodeFinder(const RTriangleMesh& mesh, double tolerance, double magnitude)
    : mesh_(mesh)
    , tolerance_(tolerance)
{
    // The side is the largest of twice the tolerance, the magnitude scaled by 2^-40 when finite,
    // and 1e-300, so it is never zero even when tolerance and magnitude are.
    side_ = std::max({2.0 * tolerance, std::isfinite(magnitude) ? std::fabs(magnitude) * 0x1p-40 : 0.0, 1e-300});
}

void RNodeFinder::Add(int node)
{
    const RGridPoint& g = mesh_.gridPoint[static_cast<size_t>(node)];
    // Nodes off the plane are never filed, so Find never returns them.
    if (std::isfinite(g.x) && std::isfinite(g.y))
        squares_[SquareKey(Coord(g.x), Coord(g.y))].push_back(node);
}

int RNodeFinder::Find(double x, double y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    // The smallest matching number wins, whatever order the squares and lists are visited in; -1
    // when none is within tolerance.
    int found = -1;
    const long long i = Coord(x), j = Coord(y);
    for (long long di = -1; di <= 1; ++di)
        for (long long dj = -1; dj <= 1; ++dj) {
            const auto it = squares_.find(SquareKey(i + di, j + dj));
            if (it == squares_.end())
                continue;
            for (const int n : it->second) {
                const RGridPoint& g = mesh_.gridPoint[static_cast<size_t>(n)];
                if ((found < 0 || n < found) && RTriangleMesh::isSamePt(x, y, g.x, g.y, tolerance_))
                    found = n;
            }
        }
    return found;
}


namespace {

// The square of side 2^level that v lies in, along one axis. Dividing by a power of two is
// exact, so the square numbers never decrease as v grows, and a box filed from the square of
// its low side to that of its high side is found from any point inside it.
long long SquareOf(double v, int level)
{
    // The clamp keeps the floor within long long, so a huge coordinate falls in an end square
    // instead of overflowing the cast.
    return static_cast<long long>(std::floor(std::clamp(std::ldexp(v, -level), -0x1p60, 0x1p60)));
}

std::uint64_t LevelSquareKey(int level, long long i, long long j)
{
    // Different triples may share a key; that only lengthens a square's list, since each candidate
    // is still checked against its box and line.
    return (static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull)
        ^ (static_cast<std::uint64_t>(j) * 0xC2B2AE3D27D4EB4Full)
        ^ (static_cast<std::uint64_t>(level) * 0x165667B19E3779F9ull);
}

} // namespace

bool AnyNodeOnPiece(const RTriangleMesh& mesh, size_t first, const std::vector<std::pair<int, int>>& pieces,
    double tolerance, long long* tests)
{
    struct Box {
        double x0, y0, x1, y1;
    };
    const std::vector<RGridPoint>& g = mesh.gridPoint;
    std::vector<Box> boxes;
    boxes.reserve(pieces.size());
    std::vector<std::pair<std::uint64_t, int>> filed;
    filed.reserve(4 * pieces.size());
    std::vector<int> levels;
    std::vector<int> everywhere; // pieces too long for any square: tested against every node
    for (size_t k = 0; k < pieces.size(); ++k) {
        const RGridPoint &p = g[static_cast<size_t>(pieces[k].first)], &q = g[static_cast<size_t>(pieces[k].second)];
        const Box b {std::min(p.x, q.x) - tolerance, std::min(p.y, q.y) - tolerance, std::max(p.x, q.x) + tolerance,
            std::max(p.y, q.y) + tolerance};
        boxes.push_back(b);
        const double side = std::max(b.x1 - b.x0, b.y1 - b.y0);
        if (!std::isfinite(side)) {
            everywhere.push_back(static_cast<int>(k));
            continue;
        }
        int level = 0;
        // frexp leaves side below 2^level, so a box covers at most two squares per axis and four
        // in all; e.g. side 3 gives level 2, squares 4 wide, and x from 1 to 4 covers squares 0
        // and 1.
        std::frexp(side, &level);
        levels.push_back(level);
        const long long i0 = SquareOf(b.x0, level), i1 = SquareOf(b.x1, level);
        const long long j0 = SquareOf(b.y0, level), j1 = SquareOf(b.y1, level);
        for (long long i = i0; i <= i1; ++i)
            for (long long j = j0; j <= j1; ++j)
                filed.emplace_back(LevelSquareKey(level, i, j), static_cast<int>(k));
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    // Sorting groups each square's pieces side by side, in piece order, so the map below keeps
    // only a range per square.
    std::sort(filed.begin(), filed.end());
    // Where each square's pieces stand in the sorted list.
    std::unordered_map<std::uint64_t, std::pair<size_t, size_t>> squares;
    squares.reserve(filed.size());
    for (size_t k = 0; k < filed.size();) {
        size_t end = k + 1;
        while (end < filed.size() && filed[end].first == filed[k].first)
            ++end;
        squares.emplace(filed[k].first, std::make_pair(k, end));
        k = end;
    }
    long long tested = 0;
    auto near = [&](size_t n, int piece) {
        const RGridPoint& node = g[n];
        const Box& b = boxes[static_cast<size_t>(piece)];
        const auto [a, e] = pieces[static_cast<size_t>(piece)];
        ++tested;
        // A piece's own end nodes never count, and the box test spares the line test for most
        // candidates.
        if (node.x < b.x0 || node.x > b.x1 || node.y < b.y0 || node.y > b.y1 || a == static_cast<int>(n)
            || e == static_cast<int>(n))
            return false;
        const RGridPoint &p = g[static_cast<size_t>(a)], &q = g[static_cast<size_t>(e)];
        return RTriangleMesh::isOnSimpleLine(node.x, node.y, p.x, p.y, q.x, q.y, tolerance);
    };
    bool found = false;
    // Nodes go in number order from first, and every loop stops at the first hit; each node is
    // looked up once per distinct level.
    for (size_t n = first; n < g.size() && !found; ++n) {
        const RGridPoint& node = g[n];
        for (size_t k = 0; k < everywhere.size() && !found; ++k)
            found = near(n, everywhere[k]);
        for (size_t l = 0; l < levels.size() && !found; ++l) {
            const int level = levels[l];
            const auto it = squares.find(LevelSquareKey(level, SquareOf(node.x, level), SquareOf(node.y, level)));
            if (it == squares.end())
                continue;
            for (size_t k = it->second.first; k < it->second.second && !found; ++k)
                found = near(n, filed[k].second);
        }
    }
    // Adds the node-piece pairs checked, whether or not one was found.
    if (tests != nullptr)
        *tests += tested;
    return found;
}

} // namespace korva
