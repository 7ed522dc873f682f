#include "mesher/MeshNodeFinder.h"

#include <algorithm>
#include <cmath>

namespace korva {

RNodeFinder::RNodeFinder(const RTriangleMesh& mesh, double tolerance, double magnitude)
    : mesh_(mesh)
    , tolerance_(tolerance)
{
    side_ = std::max({2.0 * tolerance, std::isfinite(magnitude) ? std::fabs(magnitude) * 0x1p-40 : 0.0, 1e-300});
}

void RNodeFinder::Add(int node)
{
    const RGridPoint& g = mesh_.gridPoint[static_cast<size_t>(node)];
    if (std::isfinite(g.x) && std::isfinite(g.y))
        squares_[Key(Coord(g.x), Coord(g.y))].push_back(node);
}

int RNodeFinder::Find(double x, double y) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return -1;
    int found = -1;
    const long long i = Coord(x), j = Coord(y);
    for (long long di = -1; di <= 1; ++di)
        for (long long dj = -1; dj <= 1; ++dj) {
            const auto it = squares_.find(Key(i + di, j + dj));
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

long long RNodeFinder::Coord(double v) const
{
    return static_cast<long long>(std::floor(std::clamp(v / side_, -0x1p60, 0x1p60)));
}

std::uint64_t RNodeFinder::Key(long long i, long long j)
{
    return static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(j);
}

} // namespace korva
