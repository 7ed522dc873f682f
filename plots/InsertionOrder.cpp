#include "plots/InsertionOrder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korva {

namespace {

// The curve's steps two levels at a time: for each state (which of the four turns of the
// square the level is seen in) and each two bits of x and of y, the four bits of the position
// and the next state.
struct HilbertTable {
    std::array<std::uint8_t, 64> digits {};
    std::array<std::uint8_t, 64> next {};
};

constexpr HilbertTable MakeHilbertTable()
{
    HilbertTable t;
    for (unsigned state = 0; state < 4; ++state)
        for (unsigned bits = 0; bits < 16; ++bits) {
            // bits: x high, x low, y high, y low.
            unsigned s = state & 1, c = state >> 1, d = 0;
            for (int level = 1; level >= 0; --level) {
                unsigned rx = (bits >> (2 + level)) & 1, ry = (bits >> level) & 1;
                if (s)
                    std::swap(rx, ry);
                rx ^= c;
                ry ^= c;
                d = (d << 2) | ((3 * rx) ^ ry);
                if (ry == 0) {
                    s ^= 1;
                    c ^= rx;
                }
            }
            t.digits[state * 16 + bits] = static_cast<std::uint8_t>(d);
            t.next[state * 16 + bits] = static_cast<std::uint8_t>(s | (c << 1));
        }
    return t;
}

constexpr HilbertTable kHilbert = MakeHilbertTable();

struct Entry {
    std::uint64_t key;
    int index;
};

// Sorts by key, a byte at a time from the top; short stretches by insertion.
void SortByKey(Entry* a, Entry* spare, size_t n, int shift)
{
    if (n <= 48) {
        for (size_t i = 1; i < n; ++i) {
            const Entry e = a[i];
            size_t j = i;
            for (; j > 0 && a[j - 1].key > e.key; --j)
                a[j] = a[j - 1];
            a[j] = e;
        }
        return;
    }
    std::array<size_t, 257> start {};
    for (size_t i = 0; i < n; ++i)
        ++start[((a[i].key >> shift) & 0xff) + 1];
    for (size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    std::array<size_t, 257> at = start;
    for (size_t i = 0; i < n; ++i)
        spare[at[(a[i].key >> shift) & 0xff]++] = a[i];
    std::copy(spare, spare + n, a);
    if (shift == 0)
        return;
    for (size_t b = 0; b < 256; ++b)
        SortByKey(a + start[b], spare + start[b], start[b + 1] - start[b], shift - 8);
}

} // namespace

unsigned HilbertIndex(unsigned x, unsigned y)
{
    unsigned state = 0, d = 0;
    for (int level = 14; level >= 0; level -= 2) {
        const unsigned bits = (((x >> level) & 3) << 2) | ((y >> level) & 3);
        d = (d << 4) | kHilbert.digits[state * 16 + bits];
        state = kHilbert.next[state * 16 + bits];
    }
    return d;
}

std::vector<int> InsertionOrder(const NodeXY* p, int n, double xMin, double yMin, double dx, double dy)
{
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    if (n <= kInputOrderUpTo)
        return order;

    // Rounds: the last takes each node with chance 1/2, the one before it 1/4, and so on; the
    // first takes the rest, about kInputOrderUpTo nodes or more.
    int rounds = 1;
    while (rounds < 40 && (static_cast<double>(n) / kInputOrderUpTo) > std::ldexp(1.0, rounds - 1))
        ++rounds;
    // Each node's key: its round, its place on the curve, and a draw of its own that puts nodes
    // at one place in an order of chance. The draws are a function of the node's number, the
    // same on every run and every build.
    auto draw = [](std::uint64_t z) {
        z += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    // Each axis spread over the curve's side, except in a box far longer than wide: there nodes
    // next to each other on the curve would lie far apart along the long side, and each walk to
    // the next node would cross about the square root of the box's aspect in cells. (Up to an
    // aspect of 1,024 that costs at most twice a square's time, and the order, which decides
    // the diagonals of a grid's squares, stays the same.)
    double sx = 65536.0 / dx, sy = 65536.0 / dy;
    if (std::max(dx, dy) > 1024.0 * std::min(dx, dy))
        sx = sy = 65536.0 / std::max(dx, dy);
    auto cell = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 65535.0)); };
    std::vector<Entry> entries(order.size()), spare(order.size());
    for (int i = 0; i < n; ++i) {
        const std::uint64_t r = draw(static_cast<std::uint64_t>(i));
        const int later = std::min(__builtin_ctzll(r | (1ull << 63)), rounds - 1);
        const std::uint64_t round = static_cast<std::uint64_t>(rounds - 1 - later);
        const unsigned h = HilbertIndex(cell((p[i].x - xMin) * sx), cell((p[i].y - yMin) * sy));
        entries[static_cast<size_t>(i)] = {round << 58 | static_cast<std::uint64_t>(h) << 26 | (r >> 38), i};
    }
    SortByKey(entries.data(), spare.data(), entries.size(), 56);
    for (size_t k = 0; k < entries.size(); ++k)
        order[k] = entries[k].index;
    return order;
}

} // namespace korva
