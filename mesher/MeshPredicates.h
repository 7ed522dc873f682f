#pragma once
// Exact signs of the small determinants the editor's crossing tests are made of (orientation is
// the triangulation's own exact test). A plain double evaluation decides whenever its value
// stands clear of its rounding error; otherwise the value is summed exactly as an expansion
// (non-overlapping parts, smallest first) of long doubles, whose exponent range holds every
// product of two doubles, so a drawing gives the same answers whatever its scale or position.
#include "plots/ExactPredicates.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace korva::meshpredicates {

namespace detail {

using exact_detail::Wide;

// A long double as two halves short enough that the product of any two halves is exact.
inline void SplitWide(Wide a, Wide& high, Wide& low)
{
    exact_detail::SplitHalves(a, high, low);
}

// Adds sign * (p1 - p2)(q1 - q2) to the expansion e[0..n) exactly: each difference as two long
// doubles, each product of those as four products of halves; the new length.
inline int AddProduct(Wide* e, int n, double p1, double p2, double q1, double q2, int sign)
{
    Wide p[2], q[2];
    exact_detail::TwoSum<Wide>(p1, -static_cast<Wide>(p2), p[0], p[1]);
    exact_detail::TwoSum<Wide>(q1, -static_cast<Wide>(q2), q[0], q[1]);
    for (const Wide u : p)
        for (const Wide w : q) {
            Wide uh, ul, wh, wl;
            SplitWide(u, uh, ul);
            SplitWide(w, wh, wl);
            for (const Wide part : {ul * wl, uh * wl, ul * wh, uh * wh})
                n = exact_detail::Grow(e, n, sign * part);
        }
    return n;
}

// The exact sign of (a1 - a2)(b1 - b2) + s (c1 - c2)(d1 - d2). Kept out of line: it is rarely
// reached.
[[gnu::noinline]] inline int SignOfTwoProductsExact(
    double a1, double a2, double b1, double b2, double c1, double c2, double d1, double d2, int s)
{
    Wide e[2 * 16 + 1];
    int n = AddProduct(e, 0, a1, a2, b1, b2, 1);
    n = AddProduct(e, n, c1, c2, d1, d2, s);
    // Non-overlapping parts: the largest decides.
    const Wide top = e[n - 1];
    return top > 0.0L ? 1 : top < 0.0L ? -1 : 0;
}

} // namespace detail

// Sign of (a1 - a2)(b1 - b2) + s (c1 - c2)(d1 - d2), s = +1 or -1; exact for all finite arguments.
inline int SignOfTwoProducts(
    double a1, double a2, double b1, double b2, double c1, double c2, double d1, double d2, int s)
{
    const double left = (a1 - a2) * (b1 - b2);
    const double right = s * ((c1 - c2) * (d1 - d2));
    const double value = left + right;
    // The classic bound on the rounding of such a sum of two products of differences, and what
    // products below the normal range lose.
    constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
    const double bound
        = (3.0 + 16.0 * eps) * eps * (std::fabs(left) + std::fabs(right)) + std::numeric_limits<double>::min();
    if (std::isfinite(value) && std::fabs(value) > bound)
        return value > 0.0 ? 1 : -1;
    return detail::SignOfTwoProductsExact(a1, a2, b1, b2, c1, c2, d1, d2, s);
}

// Sign of the cross product (b - a) x (c - a): +1 when a, b, c run counter-clockwise.
inline int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double det = Orient2d(ax, ay, bx, by, cx, cy);
    return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
}

// Sign of the dot product (b - a) . (c - a); exact for all finite arguments.
inline int DotSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    return SignOfTwoProducts(bx, ax, cx, ax, by, ay, cy, ay, +1);
}

// Sign of (b - a) x (c - a) for c the centroid of p0, p1, p2, which doubles cannot hold: three
// times it is the sum of the corners' own determinants. Exact for all finite arguments.
inline int OrientToCentroid(double ax, double ay, double bx, double by, const double px[3], const double py[3])
{
    double value = 0.0, size = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double left = (bx - ax) * (py[k] - ay), right = (by - ay) * (px[k] - ax);
        value += left - right;
        size += std::fabs(left) + std::fabs(right);
    }
    constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
    if (std::isfinite(value) && std::fabs(value) > 8.0 * eps * size + 8.0 * std::numeric_limits<double>::min())
        return value > 0.0 ? 1 : -1;
    detail::Wide e[6 * 16 + 1];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        n = detail::AddProduct(e, n, bx, ax, py[k], ay, 1);
        n = detail::AddProduct(e, n, by, ay, px[k], ax, -1);
    }
    const detail::Wide top = e[n - 1];
    return top > 0.0L ? 1 : top < 0.0L ? -1 : 0;
}

// Sign of (p0 + p1 + p2) / 3 - y, exact for all finite arguments below 1e300.
inline int CentroidAbove(double y, const double p[3])
{
    double e[7];
    int n = 0;
    for (const double v : {p[0], p[1], p[2], -y, -y, -y})
        n = exact_detail::Grow(e, n, v);
    return e[n - 1] > 0.0 ? 1 : e[n - 1] < 0.0 ? -1 : 0;
}

} // namespace korva::meshpredicates
