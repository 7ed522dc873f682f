#pragma once
// Orientation of three points decided exactly: the determinant is first taken in doubles with a
// bound on its rounding error, and only when that cannot tell the sign is it summed exactly as
// an expansion (doubles that do not overlap, smallest first) of its six products and their
// rounding errors. Exact while no product overflows or falls below the normal range (coordinates
// between about 1e-140 and 1e150 in magnitude, or 0).
#include <cmath>
#include <limits>

namespace korva {

namespace exact_detail {

inline void TwoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// Adds b to the expansion e[0..n), keeping it free of zero parts; the new length.
inline int Grow(double* e, int n, double b)
{
    int m = 0;
    double q = b;
    for (int i = 0; i < n; ++i) {
        double sum, error;
        TwoSum(q, e[i], sum, error);
        if (error != 0.0)
            e[m++] = error;
        q = sum;
    }
    if (q != 0.0 || m == 0)
        e[m++] = q;
    return m;
}

// The exact determinant's sign carried by a double: its largest part.
inline double OrientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double factor[6][2] = {{bx, cy}, {-bx, ay}, {-ax, cy}, {-by, cx}, {by, ax}, {ay, cx}};
    double e[13];
    int n = 0;
    for (const auto& f : factor) {
        const double p = f[0] * f[1];
        n = Grow(e, n, std::fma(f[0], f[1], -p));
        n = Grow(e, n, p);
    }
    return e[n - 1];
}

} // namespace exact_detail

// Twice the signed area of (a, b, c), positive when counter-clockwise (y upwards); its sign is
// exact, its size only approximate when the points are nearly in line.
inline double Orient2d(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (bx - ax) * (cy - ay);
    const double right = (by - ay) * (cx - ax);
    const double det = left - right;
    // The bound of the double evaluation's error (three roundings of the differences, two of the
    // products, one of the difference).
    constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
    constexpr double bound = (3.0 + 16.0 * eps) * eps;
    const double size = std::fabs(left) + std::fabs(right);
    if (std::fabs(det) > bound * size)
        return det;
    return exact_detail::OrientExact(ax, ay, bx, by, cx, cy);
}

} // namespace korva
