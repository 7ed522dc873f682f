// Fuzz target: any bytes as a point set (pairs of coordinates from a small value table, so that
// duplicates, collinear runs and grid points are common, or raw doubles). An input that starts
// with 0xfe or 0xff and then 'G' instead describes a large set in a few bytes (a line, a grid,
// rings, a row in decimal steps, up to 4,096 nodes, turned, scaled, moved and with noise), so
// that the order large sets go in by is reached; the bytes after them add points as above. The
// triangulation must not crash or hang, must keep its links, must pass the audit (every accepted
// point a node and a corner, cells strictly counter-clockwise covering the convex hull once,
// interior edges Delaunay within the flip margin), and for small sets must agree with the plain
// scan.
#include "../plots/TriangulationAudit.h"
#include "../plots/TriangulationCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace korva;

namespace {

double Coordinate(const uint8_t*& p, const uint8_t* end, bool raw)
{
    if (raw && end - p >= 8) {
        double v;
        std::memcpy(&v, p, 8);
        p += 8;
        return v;
    }
    if (p == end)
        return 0.0;
    const uint8_t b = *p++;
    // Small grid values, halves and near values within the tolerance.
    static const double offsets[] = {0.0, 0.5, 1e-9, -1e-9};
    return (b & 0x3f) * 0.25 + offsets[b >> 6];
}

// The large set the bytes after the marker describe, each parameter one byte (0 when missing):
// shape, count (two bytes), turn, scale, offset, noise.
void Generate(const uint8_t*& p, const uint8_t* end, std::vector<double>& x, std::vector<double>& y)
{
    auto next = [&]() -> unsigned { return p < end ? *p++ : 0u; };
    const unsigned shape = next() % 4;
    const unsigned low = next(), high = next();
    const int n = 1 + static_cast<int>((low | high << 8) % 4096);
    const double turn = next() * (M_PI / 128.0);
    const double scale = std::ldexp(1.0, static_cast<int>(next() % 64) - 32);
    const unsigned shift = next() % 32;
    const double offset = shift == 0 ? 0.0 : std::ldexp(scale, static_cast<int>(shift) - 8);
    static const double noises[] = {0.0, 1e-12, 1e-9, 4e-9, 1e-8, 3e-8, 1e-6, 1e-3};
    const unsigned noiseByte = next();
    const double noise = noises[noiseByte % 8];
    std::uint32_t state = 0x9e3779b9u ^ (low | high << 8) ^ (noiseByte << 16);
    auto jitter = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return noise * (static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0);
    };
    const double c = std::cos(turn), s = std::sin(turn);
    // (u, v) in a unit frame; the set is turned, scaled and moved, the noise is of the unit.
    auto add = [&](double u, double v) {
        u += jitter();
        v += jitter();
        x.push_back(offset + scale * (c * u - s * v));
        y.push_back(offset + scale * (s * u + c * v));
    };
    switch (shape) {
    case 0: // a line
        for (int i = 0; i < n; ++i)
            add(static_cast<double>(i) / n, 0.0);
        break;
    case 1: { // a grid, as wide as the count's low byte says
        const int w = 2 + static_cast<int>(low % 126);
        for (int i = 0; i < n; ++i)
            add(static_cast<double>(i % w) / w, static_cast<double>(i / w) / w);
        break;
    }
    case 2: { // rings, as many as the count's high byte says (1 to 8)
        const int rings = 1 + static_cast<int>(high % 8), per = std::max(3, n / rings);
        for (int i = 0; i < n; ++i) {
            const double r = 1.0 + static_cast<double>(i / per) / rings, a = 2.0 * M_PI * (i % per) / per;
            add(r * std::cos(a), r * std::sin(a));
        }
        break;
    }
    default: // a row in decimal steps, nearly in line in doubles
        for (int i = 0; i < n; ++i)
            add(i * 0.1, i * 0.2);
    }
    // Further points from the table, in units of the set's frame.
    while (p < end && x.size() < 4096 + 400) {
        const double u = Coordinate(p, end, false), v = Coordinate(p, end, false);
        add(u, v);
    }
}

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const bool raw = data[0] & 1;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    std::vector<double> x, y;
    if (size >= 2 && data[0] >= 0xfe && data[1] == 'G') {
        p = data + 2;
        Generate(p, end, x, y);
    }
    while (p < end && x.size() < 400) {
        x.push_back(Coordinate(p, end, raw));
        y.push_back(Coordinate(p, end, raw));
    }
    const int n = static_cast<int>(x.size());
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            xmin = std::min(xmin, x[i]);
            xmax = std::max(xmax, x[i]);
            ymin = std::min(ymin, y[i]);
            ymax = std::max(ymax, y[i]);
        }
    }
    const double range = std::max(xmax - xmin, ymax - ymin);
    const double tolerance = std::isfinite(range) && range > 0.0 ? 1e-8 * range : 1e-10;

    RTriangleMesh indexed, scanned;
    indexed.tolerance = scanned.tolerance = tolerance;
    {
        RDelaunay d(&indexed);
        d.CreateMeshByPoint(n, x.data(), y.data());
        if (d.swapCount != 0)
            Fail("swap stack", "not empty after the triangulation");
    }
    // The plain scan costs the square of the nodes.
    const bool compare = n <= 400;
    if (compare) {
        RDelaunay d(&scanned);
        d.scanLocate = true;
        d.CreateMeshByPoint(n, x.data(), y.data());
    }
    const std::string problem = korva::testing::CheckTriangulation(indexed, false);
    if (!problem.empty())
        Fail("invariant", problem);
    const std::string audit = korva::testing::AuditTriangulation(indexed, x.data(), y.data(), n);
    if (!audit.empty())
        Fail("audit", audit);
    if (!compare)
        return 0;
    if (indexed.cell.size() != scanned.cell.size() || indexed.gridPoint.size() != scanned.gridPoint.size())
        Fail("indexed and scanned location differ", "counts");
    for (size_t c = 0; c < indexed.cell.size(); ++c)
        for (int k = 0; k < 3; ++k)
            if (indexed.cell[c].node[k] != scanned.cell[c].node[k]
                || indexed.cell[c].neighbor[k] != scanned.cell[c].neighbor[k]
                || indexed.cell[c].opposite[k] != scanned.cell[c].opposite[k])
                Fail("indexed and scanned location differ", "cell " + std::to_string(c));
    return 0;
}
