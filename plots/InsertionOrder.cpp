#include "plots/InsertionOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korva {

unsigned HilbertIndex(unsigned x, unsigned y)
{
    constexpr unsigned n = 1u << 16;
    unsigned d = 0;
    for (unsigned s = n / 2; s > 0; s /= 2) {
        const unsigned rx = (x & s) ? 1u : 0u;
        const unsigned ry = (y & s) ? 1u : 0u;
        d += s * s * ((3u * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = n - 1 - x;
                y = n - 1 - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

std::vector<int> InsertionOrder(const double* x, const double* y, int n, double xMin, double yMin, double dx, double dy)
{
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    if (n <= kInputOrderUpTo)
        return order;

    // A shuffle of its own rather than std::shuffle, whose draws the library may change: the
    // cells must be the same on every build.
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    for (int i = n - 1; i > 0; --i)
        std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(next() % static_cast<std::uint64_t>(i + 1))]);

    auto cell = [](double v, double origin, double width) {
        const double c = std::floor((v - origin) / width * 65536.0);
        return static_cast<unsigned>(std::clamp(c, 0.0, 65535.0));
    };
    std::vector<std::pair<unsigned, int>> keyed(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const int i = order[k];
        keyed[k] = {HilbertIndex(cell(x[i], xMin, dx), cell(y[i], yMin, dy)), i};
    }
    // Rounds: the last half, the quarter before it, ... and a first round of at most
    // kInputOrderUpTo nodes; each along the curve. Equal keys keep their drawn order.
    size_t end = keyed.size();
    while (end > 0) {
        const size_t begin = end > static_cast<size_t>(kInputOrderUpTo) ? end / 2 : 0;
        std::stable_sort(keyed.begin() + static_cast<std::ptrdiff_t>(begin), keyed.begin() + static_cast<std::ptrdiff_t>(end),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        end = begin;
    }
    for (size_t k = 0; k < keyed.size(); ++k)
        order[k] = keyed[k].second;
    return order;
}

} // namespace korva
