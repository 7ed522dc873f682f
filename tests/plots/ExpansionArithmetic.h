#pragma once
// Exact geometric predicates for checking triangulations: values are carried as expansions (sums
// of doubles that do not overlap, smallest first), so sums and products lose nothing and the sign
// of the result is the sign of its largest part. Slow, and meant only for tests.
#include <cmath>
#include <vector>

namespace korva::testing {

using Expansion = std::vector<double>;

inline void TwoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// Adds one double to an expansion; zero parts are left out.
inline Expansion Grow(const Expansion& e, double b)
{
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double part : e) {
        double sum, error;
        TwoSum(q, part, sum, error);
        if (error != 0.0)
            h.push_back(error);
        q = sum;
    }
    if (q != 0.0 || h.empty())
        h.push_back(q);
    return h;
}

inline Expansion Add(Expansion e, const Expansion& f)
{
    for (double part : f)
        e = Grow(e, part);
    return e;
}

inline Expansion Negate(Expansion e)
{
    for (double& part : e)
        part = -part;
    return e;
}

inline Expansion Multiply(const Expansion& e, const Expansion& f)
{
    Expansion product {0.0};
    for (double a : e) {
        for (double b : f) {
            const double p = a * b;
            product = Grow(Grow(product, std::fma(a, b, -p)), p);
        }
    }
    return product;
}

inline Expansion Difference(double a, double b) { return Grow(Expansion {a}, -b); }

inline double Estimate(const Expansion& e)
{
    double sum = 0.0;
    for (double part : e)
        sum += part;
    return sum;
}

// Twice the signed area of (a, b, c): positive when counter-clockwise with y upwards.
inline Expansion Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Expansion abx = Difference(bx, ax), aby = Difference(by, ay);
    const Expansion acx = Difference(cx, ax), acy = Difference(cy, ay);
    return Add(Multiply(abx, acy), Negate(Multiply(aby, acx)));
}

// The sign of Orient for any finite doubles. The same sums in long double, whose exponent range
// holds every product of two doubles and of their differences' parts: in doubles, products of tiny
// coordinates fall below the normal range and the sum is no longer exact.
inline int OrientSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    using Wide = long double;
    std::vector<Wide> e;
    auto grow = [&e](Wide b) {
        std::vector<Wide> h;
        Wide q = b;
        for (const Wide part : e) {
            const Wide sum = q + part;
            const Wide bVirtual = sum - q;
            const Wide error = (q - (sum - bVirtual)) + (part - bVirtual);
            if (error != 0.0L)
                h.push_back(error);
            q = sum;
        }
        if (q != 0.0L)
            h.push_back(q);
        e = h;
    };
    // A difference of two doubles as two long doubles that sum to it exactly.
    auto difference = [](double a, double b, Wide& high, Wide& low) {
        high = static_cast<Wide>(a) - static_cast<Wide>(b);
        const Wide bVirtual = static_cast<Wide>(a) - high;
        low = (static_cast<Wide>(a) - (high + bVirtual)) + (bVirtual - static_cast<Wide>(b));
    };
    auto addProduct = [&grow](const Wide(&u)[2], const Wide(&v)[2], Wide s) {
        for (const Wide p : u)
            for (const Wide q : v) {
                const Wide product = p * q;
                grow(s * std::fmal(p, q, -product));
                grow(s * product);
            }
    };
    Wide abx[2], aby[2], acx[2], acy[2];
    difference(bx, ax, abx[0], abx[1]);
    difference(by, ay, aby[0], aby[1]);
    difference(cx, ax, acx[0], acx[1]);
    difference(cy, ay, acy[0], acy[1]);
    addProduct(abx, acy, 1.0L);
    addProduct(aby, acx, -1.0L);
    if (e.empty())
        return 0;
    return e.back() > 0.0L ? 1 : -1;
}

// The in-circle determinant of d against (a, b, c): Orient(a, b, c) times (r² - |d - centre|²),
// so for a counter-clockwise triangle it is positive exactly when d lies inside the circle.
inline Expansion InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const Expansion adx = Difference(ax, dx), ady = Difference(ay, dy);
    const Expansion bdx = Difference(bx, dx), bdy = Difference(by, dy);
    const Expansion cdx = Difference(cx, dx), cdy = Difference(cy, dy);
    const Expansion aLift = Add(Multiply(adx, adx), Multiply(ady, ady));
    const Expansion bLift = Add(Multiply(bdx, bdx), Multiply(bdy, bdy));
    const Expansion cLift = Add(Multiply(cdx, cdx), Multiply(cdy, cdy));
    const Expansion bc = Add(Multiply(bdx, cdy), Negate(Multiply(cdx, bdy)));
    const Expansion ca = Add(Multiply(cdx, ady), Negate(Multiply(adx, cdy)));
    const Expansion ab = Add(Multiply(adx, bdy), Negate(Multiply(bdx, ady)));
    return Add(Add(Multiply(aLift, bc), Multiply(bLift, ca)), Multiply(cLift, ab));
}

} // namespace korva::testing
