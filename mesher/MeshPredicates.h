#pragma once
// Exact signs of the small determinants the editor's crossing tests are made of (orientation is
// the triangulation's own exact test). A plain double evaluation decides whenever its value
// stands clear of its rounding error; otherwise the value is carried as an expansion
// (non-overlapping doubles, smallest first), which loses nothing, so a drawing gives the same
// answers whatever its scale or position.
#include "plots/ExactPredicates.h"

#include <cmath>
#include <vector>

namespace korva::meshpredicates {

using Expansion = std::vector<double>;

inline Expansion Grow(Expansion e, double b)
{
    // One more part at most; the triangulation's in-place sum does the work.
    e.push_back(0.0);
    e.resize(static_cast<size_t>(exact_detail::Grow(e.data(), static_cast<int>(e.size()) - 1, b)));
    return e;
}

inline Expansion Multiply(const Expansion& e, const Expansion& f)
{
    Expansion product {0.0};
    for (const double a : e)
        for (const double b : f) {
            const double p = a * b;
            product = Grow(Grow(product, std::fma(a, b, -p)), p);
        }
    return product;
}

inline Expansion Difference(double a, double b) { return Grow(Expansion {a}, -b); }

inline int Sign(const Expansion& e)
{
    // Non-overlapping parts: the largest (last non-zero) decides.
    for (auto it = e.rbegin(); it != e.rend(); ++it)
        if (*it != 0.0)
            return *it > 0.0 ? 1 : -1;
    return 0;
}

// Sign of (a1 - a2)(b1 - b2) + s (c1 - c2)(d1 - d2), s = +1 or -1.
inline int SignOfTwoProducts(double a1, double a2, double b1, double b2, double c1, double c2, double d1, double d2, int s)
{
    const double left = (a1 - a2) * (b1 - b2);
    const double right = s * ((c1 - c2) * (d1 - d2));
    const double value = left + right;
    // The classic bound on the rounding of such a sum of two products of differences.
    constexpr double kEpsilon = 1.1102230246251565e-16;
    const double bound = (3.0 + 16.0 * kEpsilon) * kEpsilon * (std::fabs(left) + std::fabs(right));
    if (std::isfinite(value) && std::fabs(value) > bound)
        return value > 0.0 ? 1 : -1;
    Expansion sum = Multiply(Difference(a1, a2), Difference(b1, b2));
    Expansion second = Multiply(Difference(c1, c2), Difference(d1, d2));
    for (const double part : second)
        sum = Grow(sum, s * part);
    return Sign(sum);
}

// Sign of the cross product (b - a) x (c - a): +1 when a, b, c run counter-clockwise.
inline int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double det = Orient2d(ax, ay, bx, by, cx, cy);
    return det > 0.0 ? 1 : det < 0.0 ? -1 : 0;
}

// Sign of the dot product (b - a) . (c - a).
inline int DotSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    return SignOfTwoProducts(bx, ax, cx, ax, by, ay, cy, ay, +1);
}

} // namespace korva::meshpredicates
