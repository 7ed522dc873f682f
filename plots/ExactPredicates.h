#pragma once
// Orientation of three points decided exactly: the determinant is first taken in doubles with a
// bound on its rounding error, and only when that cannot tell the sign is it summed exactly as
// an expansion (numbers that do not overlap, smallest first) of its six products. The exact sum
// is kept in long double, whose exponent range holds every product of two doubles, so it is
// exact for all finite coordinates: in doubles, products of tiny coordinates would fall below
// the normal range and lose their rounding errors.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace korva {

namespace exact_detail {

// Over double (the mesher's expansions) and long double (the exact orientation).
template <class T> inline void TwoSum(T a, T b, T& sum, T& error)
{
    sum = a + b;
    const T bVirtual = sum - a;
    const T aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// Adds b to the expansion e[0..n), keeping it free of zero parts; the new length.
template <class T> inline int Grow(T* e, int n, T b)
{
    int m = 0;
    T q = b;
    for (int i = 0; i < n; ++i) {
        T sum, error;
        TwoSum(q, e[i], sum, error);
        if (error != T(0))
            e[m++] = error;
        q = sum;
    }
    if (q != T(0) || m == 0)
        e[m++] = q;
    return m;
}

// The factor that splits a binary number of T's precision into two halves of at most half its
// digits each, 2^ceil(digits / 2) + 1: the product of any two halves is then exact in T.
template <class T> constexpr T SplitterOf()
{
    static_assert(std::numeric_limits<T>::radix == 2, "the split halves binary digits");
    T power = 1;
    for (int i = 0; i < (std::numeric_limits<T>::digits + 1) / 2; ++i)
        power *= 2;
    return power + 1;
}

// a as high + low, each short enough that the product of any two such parts is exact in T.
template <class T> inline void SplitHalves(T a, T& high, T& low)
{
    const T c = a * SplitterOf<T>();
    high = c - (c - a);
    low = a - high;
}

using Wide = long double;
// The exact sums hold every double exactly and every product of six of them, and their splits
// take their halves from the type's own precision.
static_assert(std::numeric_limits<Wide>::radix == 2
        && std::numeric_limits<Wide>::digits >= std::numeric_limits<double>::digits
        && std::numeric_limits<Wide>::min_exponent <= -16000 && std::numeric_limits<Wide>::max_exponent >= 16000,
    "the exact predicates need a binary long double that holds every double and the range of a product of six");

// A double as the sum of two long doubles short enough that the product of any two such parts
// is exact.
inline void Split(double a, Wide& high, Wide& low)
{
    SplitHalves(static_cast<Wide>(a), high, low);
}

// How many times this thread has summed an orientation as the long expansion.
long long OrientExpansionCount();
void CountOrientExpansion();

// The exact determinant's sign carried by a double: its largest part, kept away from 0 and
// infinity. Kept out of line: it is rarely reached, and inlined it would weigh on every caller's
// fast path.
[[gnu::noinline]] inline double OrientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    CountOrientExpansion();
    const double factor[6][2] = {{bx, cy}, {-bx, ay}, {-ax, cy}, {-by, cx}, {by, ax}, {ay, cx}};
    Wide e[25];
    int n = 0;
    for (const auto& f : factor) {
        Wide h0, l0, h1, l1;
        Split(f[0], h0, l0);
        Split(f[1], h1, l1);
        n = Grow(e, n, l0 * l1);
        n = Grow(e, n, h0 * l1);
        n = Grow(e, n, l0 * h1);
        n = Grow(e, n, h0 * h1);
    }
    const Wide top = e[n - 1];
    if (top == 0.0L)
        return 0.0;
    const double carried = static_cast<double>(top);
    if (carried == 0.0)
        return top > 0.0L ? std::numeric_limits<double>::denorm_min() : -std::numeric_limits<double>::denorm_min();
    if (std::isinf(carried))
        return top > 0.0L ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    return carried;
}

// Whether the determinant is exactly 0, told from the coordinates' differences when all four are
// exact in doubles (as for nearby nodes, whose difference loses nothing) and lie where their
// products and those products' rounding errors stay exact: then it is the sum of four doubles,
// the two products and their errors. Nodes in one line, even one whose coordinates carry
// rounding, meet this at nearly every test; anything else is left to the long expansion, whose
// value the callers also read. -1: not told here, 1: not 0, 0: exactly 0.
inline int OrientZeroFromExactDifferences(double ax, double ay, double bx, double by, double cx, double cy)
{
    double d[4], tail[4];
    TwoSum(bx, -ax, d[0], tail[0]);
    TwoSum(cy, -ay, d[1], tail[1]);
    TwoSum(by, -ay, d[2], tail[2]);
    TwoSum(cx, -ax, d[3], tail[3]);
    for (int k = 0; k < 4; ++k) {
        const double size = std::fabs(d[k]);
        // Within 2^-460 .. 2^460 a product stays in the normal range and its rounding error,
        // a multiple of the product of the factors' last places, is a double.
        if (tail[k] != 0.0 || (size != 0.0 && !(size >= 0x1p-460 && size <= 0x1p460)))
            return -1;
    }
    const double left = d[0] * d[1], right = d[2] * d[3];
    const double leftError = std::fma(d[0], d[1], -left), rightError = std::fma(d[2], d[3], -right);
    double e[4];
    int n = 0;
    n = Grow(e, n, leftError);
    n = Grow(e, n, -rightError);
    n = Grow(e, n, left);
    n = Grow(e, n, -right);
    return e[n - 1] != 0.0 ? 1 : 0;
}

// The power of two that brings `largest` near 1, or 1 when it is near already, 0, or not finite.
// The in-circle signs are those of polynomials whose terms all have the same degree in the
// differences, so they keep their sign when every difference is scaled alike; scaled by a power
// of two, a difference stays exact, but for one that falls below the normal range when the
// others are large, whose loss the filters' absolute terms cover. Without it the products of
// tiny cells fall below those terms and those of huge cells overflow, and the filters decide
// nothing.
inline double WorkingScale(double largest)
{
    if (largest >= 0x1p-40 && largest <= 0x1p40)
        return 1.0;
    if (!(largest > 0.0) || !std::isfinite(largest))
        return 1.0;
    return std::ldexp(1.0, -std::ilogb(largest));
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
    // products, one of the difference), and what products below the normal range lose.
    constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
    constexpr double bound = (3.0 + 16.0 * eps) * eps;
    const double size = std::fabs(left) + std::fabs(right);
    if (std::fabs(det) > bound * size + std::numeric_limits<double>::min())
        return det;
    // Points on one line parallel to an axis, as grids and probe lines give them: a product is
    // exactly 0 when a factor is, and then so is the determinant.
    if ((bx - ax == 0.0 || cy - ay == 0.0) && (by - ay == 0.0 || cx - ax == 0.0))
        return 0.0;
    if (exact_detail::OrientZeroFromExactDifferences(ax, ay, bx, by, cx, cy) == 0)
        return 0.0;
    return exact_detail::OrientExact(ax, ay, bx, by, cx, cy);
}

// Whether the node (ox, oy) lies within the circumcircle of (a, b, c) shrunk to `ratio` of its
// squared radius: the sign of ratio * r^2 - |o - centre|^2, decided exactly (+1 within, 0 on it,
// -1 beyond). It does not depend on the turn of (a, b, c); for corners in one line there is no
// circle and the sign is -1 (0 when two corners coincide). `ratio` lies in [0.5, 1].
//
// Multiplied by 4 D^2 (D the doubled signed area) the difference is the polynomial
//     4 D I - (1 - ratio) |b - a|^2 |c - a|^2 |c - b|^2,
// I the in-circle determinant, whose value is first taken in doubles with a bound on its rounding
// error built from the bounds of D, I and the lengths (a bound from the size of the whole
// product would be far too wide where a far corner makes I cancel); only when that cannot tell
// the sign is it summed exactly.
int InCircleWithin(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy, double ratio);

// The sign of the in-circle determinant of (a, b, c) and o (positive when o lies inside the
// circle of a counter-clockwise a, b, c) where doubles can tell it, else 0. A cheap first look:
// a node clearly outside the circle is clearly outside the shrunk one too.
inline int InCircleSignIfClear(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy)
{
    double adx = ax - ox, ady = ay - oy, bdx = bx - ox, bdy = by - oy, cdx = cx - ox, cdy = cy - oy;
    double largest
        = std::max({std::fabs(adx), std::fabs(ady), std::fabs(bdx), std::fabs(bdy), std::fabs(cdx), std::fabs(cdy)});
    if (const double scale = exact_detail::WorkingScale(largest); scale != 1.0) {
        for (double* v : {&adx, &ady, &bdx, &bdy, &cdx, &cdy})
            *v *= scale;
        largest *= scale;
    }
    if (!(largest <= 0x1p200))
        return 0;
    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, cdxady = cdx * ady, adxcdy = adx * cdy, adxbdy = adx * bdy,
                 bdxady = bdx * ady;
    const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
    const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const double size = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift
        + (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    // Shewchuk's first bound, (10 + 96 e) e of the size; products below the normal range add
    // less than 2^-600 here.
    constexpr double e = std::numeric_limits<double>::epsilon() * 0.5;
    const double bound = (10.0 + 96.0 * e) * e * size + 0x1p-600;
    return det > bound ? 1 : det < -bound ? -1 : 0;
}

// Whether the node o lies within the circle of (a, b, c) by at least (1 - ratio) times the
// square of the cell's longest edge, measured as the power of o to the circle: r^2 - |o -
// centre|^2 >= (1 - ratio) Lmax^2, decided exactly. `turn` is the exact sign of the turn of
// (a, b, c), not 0. Where the circle is no larger than the longest edge (no angle of the cell
// above 150 degrees) InCircleWithin already says so whenever this does; a thin cell's circle
// is far larger, and its margin of (1 - ratio) r^2 would keep nodes deep inside it.
bool WithinByLongestEdge(int turn, double ax, double ay, double bx, double by, double cx, double cy, double ox,
    double oy, double ratio);

namespace exact_detail {
// Whether turn (-det - (1 - ratio) D L2) is 0 or more, exactly, for each edge that `edges`
// marks, det as in InCircleWithin, D the doubled signed area and L2 the square of the edge of
// (a, b, c) (0: b-c, 1: c-a, 2: a-b). The exact factors are taken once for all the edges.
bool WithinByEdgesExact(int turn, double ax, double ay, double bx, double by, double cx, double cy, double ox,
    double oy, double ratio, const bool edges[3]);

// How many times this thread has taken the in-circle tests' exact paths: the filters should
// leave them only the cases doubles cannot tell, at every scale.
long long ExactInCircleCount();

// The exact sign of the polynomial above; the slow path, kept out of line.
int InCircleWithinExact(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy,
    double ratio);

// The factors both in-circle filters are made of, taken in doubles from the differences to a:
// D (the doubled signed area), the squared lengths b2 = |b - a|^2, c2 = |c - a|^2 and
// e2 = |c - b|^2, det = -I, and the sums of absolute terms that bound the rounding of D and det.
// `largest` is the largest difference: beyond 2^140 a product of six could overflow.
struct InCircleTerms {
    double largest, d, dAbs, b2, c2, e2, det, detAbs;
};

inline InCircleTerms InCircleTermsOf(
    double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy)
{
    double bx1 = bx - ax, by1 = by - ay, cx1 = cx - ax, cy1 = cy - ay, ox1 = ox - ax, oy1 = oy - ay;
    double ex = cx - bx, ey = cy - by;
    InCircleTerms t;
    t.largest = std::max({std::fabs(bx1), std::fabs(by1), std::fabs(cx1), std::fabs(cy1), std::fabs(ox1),
        std::fabs(oy1), std::fabs(ex), std::fabs(ey)});
    if (const double scale = WorkingScale(t.largest); scale != 1.0) {
        for (double* v : {&bx1, &by1, &cx1, &cy1, &ox1, &oy1, &ex, &ey})
            *v *= scale;
        t.largest *= scale;
    }
    const double bxcy = bx1 * cy1, bycx = by1 * cx1;
    t.d = bxcy - bycx;
    t.dAbs = std::fabs(bxcy) + std::fabs(bycx);
    t.b2 = bx1 * bx1 + by1 * by1;
    t.c2 = cx1 * cx1 + cy1 * cy1;
    const double o2 = ox1 * ox1 + oy1 * oy1;
    t.e2 = ex * ex + ey * ey;
    const double cxoy = cx1 * oy1, cyox = cy1 * ox1, bxoy = bx1 * oy1, byox = by1 * ox1;
    t.det = t.b2 * (cxoy - cyox) - t.c2 * (bxoy - byox) + o2 * t.d;
    t.detAbs = t.b2 * (std::fabs(cxoy) + std::fabs(cyox)) + t.c2 * (std::fabs(bxoy) + std::fabs(byox)) + o2 * t.dAbs;
    return t;
}
} // namespace exact_detail

inline int InCircleWithin(
    double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy, double ratio)
{
    const exact_detail::InCircleTerms t = exact_detail::InCircleTermsOf(ax, ay, bx, by, cx, cy, ox, oy);
    // Differences beyond 2^140 could take a product of six of them past the largest double.
    // Products that fall below the normal range lose at most 2^-1075 each; with differences
    // that small their effect on the value stays below 2^-500, which the bound adds.
    if (t.largest <= 0x1p140) {
        const double k = 1.0 - ratio; // exact for a ratio in [0.5, 1]
        const double d = t.d, dAbs = t.dAbs, det = t.det, detAbs = t.detAbs;
        const double lengths = k * (t.b2 * t.c2 * t.e2);
        // I = -det, so 4 D I = -4 D det.
        const double g = -4.0 * d * det - lengths;
        // Error bounds of D (four roundings a term), of det (eleven) and of the lengths (fifteen),
        // each doubled; then of the product 4 D det from theirs, and of the last two roundings.
        constexpr double eps = std::numeric_limits<double>::epsilon() * 0.5;
        const double errD = 8.0 * eps * dAbs, errDet = 24.0 * eps * detAbs, errLengths = 32.0 * eps * lengths;
        const double product = 4.0 * std::fabs(d * det);
        const double bound = 4.5 * (std::fabs(d) * errDet + std::fabs(det) * errD + errD * errDet)
            + 4.0 * eps * (product + lengths) + errLengths + 0x1p-500;
        if (g > bound)
            return 1;
        if (g < -bound)
            return -1;
    }
    return exact_detail::InCircleWithinExact(ax, ay, bx, by, cx, cy, ox, oy, ratio);
}

inline bool WithinByLongestEdge(
    int turn, double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy, double ratio)
{
    const exact_detail::InCircleTerms t = exact_detail::InCircleTermsOf(ax, ay, bx, by, cx, cy, ox, oy);
    const double k = 1.0 - ratio;
    const double largest = t.largest, d = t.d, dAbs = t.dAbs, det = t.det, detAbs = t.detAbs;
    constexpr double u = std::numeric_limits<double>::epsilon() * 0.5;
    const double errD = 8.0 * u * dAbs, errDet = 24.0 * u * detAbs;
    const double lengths[3] = {t.e2, t.c2, t.b2};
    // An edge whose filter says no answers for the cell: the exact sums, the cost of a thin
    // cell's tests, are only taken when no edge does.
    bool exact[3] = {false, false, false};
    bool anyExact = false;
    for (int edge = 0; edge < 3; ++edge) {
        // turn (I - k D L2) with I = -det; the power of o is I / D.
        const double L2 = lengths[edge];
        const double shrink = k * d * L2;
        const double value = turn > 0 ? -det - shrink : det + shrink;
        const double bound = errDet + k * (errD * L2 + (std::fabs(d) + errD) * 6.0 * u * L2)
            + 4.0 * u * (std::fabs(det) + std::fabs(shrink)) + 0x1p-500;
        if (largest <= 0x1p140 && value < -bound)
            return false;
        if (!(largest <= 0x1p140 && value > bound))
            exact[edge] = anyExact = true;
    }
    return !anyExact || exact_detail::WithinByEdgesExact(turn, ax, ay, bx, by, cx, cy, ox, oy, ratio, exact);
}

} // namespace korva
