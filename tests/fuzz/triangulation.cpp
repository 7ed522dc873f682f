// Fuzz target: any bytes as a point set (pairs of coordinates from a small value table, so that
// duplicates, collinear runs and grid points are common, or raw doubles). The triangulation must
// not crash or hang, must keep its links, must pass the audit (every accepted point a node and a
// corner, cells strictly counter-clockwise covering the convex hull once, interior edges Delaunay
// within the flip margin), and must agree with the plain scan.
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
    {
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
