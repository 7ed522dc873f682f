#pragma once
// Which node of a mesh stands for a position: the lowest-numbered node closer than the
// tolerance. The coarse mesh gives a position that node instead of making a new one, and the
// soundness check finds the node of a division point the same way, so both always agree.
#include "plots/RDelaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva {

// Tables of squares of side `side`: the number of the square that v lies in along one axis (kept
// far inside the range of the numbers), and the key of square (i, j) in a table.
inline long long SquareNumber(double v, double side)
{
    return static_cast<long long>(std::floor(std::clamp(v / side, -0x1p60, 0x1p60)));
}
inline std::uint64_t SquareKey(long long i, long long j)
{
    return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
}

class RNodeFinder {
public:
    // magnitude: about the largest coordinate that will be filed or asked about (it keeps the
    // numbers of the squares the nodes are filed in far inside their range).
    RNodeFinder(const RTriangleMesh& mesh, double tolerance, double magnitude);
    // Files the node at its present position; a node with a coordinate that is not finite is
    // never found.
    void Add(int node);
    // The lowest-numbered filed node closer than the tolerance to (x, y), or -1.
    int Find(double x, double y) const;

private:
    long long Coord(double v) const { return SquareNumber(v, side_); }
    const RTriangleMesh& mesh_;
    double tolerance_;
    double side_ = 1.0;
    // Squares at least twice the tolerance wide: a node closer than the tolerance to a position
    // lies in one of the 3 x 3 squares around it, rounding of the square numbers included.
    std::unordered_map<std::uint64_t, std::vector<int>> squares_;
};

// Whether a node, from number `first` on, lies within the tolerance of a piece (a pair of nodes)
// that it does not end, as RTriangleMesh::isOnSimpleLine with that tolerance tells. Each piece is
// filed in the squares of the least power-of-two side that its box, widened by the tolerance,
// fits in, so that a node is tested only against pieces whose box comes near it, whatever the
// pieces' lengths and however far apart the parts of the drawing lie. `tests`, when given, counts
// the node-piece pairs tested.
bool AnyNodeOnPiece(const RTriangleMesh& mesh, size_t first, const std::vector<std::pair<int, int>>& pieces,
    double tolerance, long long* tests = nullptr);

} // namespace korva
