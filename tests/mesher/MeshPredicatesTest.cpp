// The exact signs of the editor's crossing tests: the same answer for a configuration at every
// scale, down to where products of coordinates fall below the smallest double and up to where
// they overflow it.
#include "mesher/MeshPredicates.h"
#include "plots/ExactPredicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace korva;
using namespace korva::meshpredicates;

namespace {

// Powers of two: scaling by them is exact, so the true sign of every case stays the same.
const int kScales[] = {0, -300, -520, -540, -600, -800, -1000, -1022, 300, 520, 540, 700, 900, 960};

TEST(MeshPredicates, DotSignAtEveryScale)
{
    struct Case {
        double ax, ay, bx, by, cx, cy;
        int sign; // of (b - a) . (c - a), found with exact rationals
    };
    const Case cases[] = {
        // Products beyond 53 bits that cancel to +1 and -1.
        {0.0, 0.0, 984195403063.0, 604091163728.0, -27729616505.0, 45177553872.0, 1},
        {0.0, 0.0, 984195403063.0, 604091163728.0, 27729616505.0, -45177553872.0, -1},
        // Far from b and c: the differences themselves need more than 53 bits.
        {1.9349705171714138e+18, 5233029922663760.0, 1.0, 0.0, 1.9349722136756636e+18, 4605728769366248.0, 1},
        {1.404026108563659e+18, 5390682116623648.0, 1.0, 0.0, 1.4040295369903468e+18, 4497733788981596.0, 1},
        {1.1667858237154156e+18, 8703670247063658.0, 1.0, 0.0, 1.1667895272659164e+18, 8207184270555059.0, -1},
        {1.2531305487901868e+18, 5638548102759525.0, 1.0, 0.0, 1.2531359840108797e+18, 4430605744961514.0, -1},
        // Exactly perpendicular, with rounded products.
        {0.0, 0.0, 3298534883328.0, 5497558138881.0, 5497558138881.0, -3298534883328.0, 0},
        // Plainly apart or along: the double evaluation decides.
        {0.0, 0.0, 1.0, 0.0, 2.0, 1.0, 1},
        {0.0, 0.0, 1.0, 0.0, -2.0, 1.0, -1},
    };
    for (const Case& k : cases)
        for (const int e : kScales) {
            SCOPED_TRACE(::testing::Message() << k.bx << " " << k.by << " scale 2^" << e);
            const double f = std::ldexp(1.0, e);
            EXPECT_EQ(DotSign(k.ax * f, k.ay * f, k.bx * f, k.by * f, k.cx * f, k.cy * f), k.sign);
        }
}

// The signed two products as an orientation, against the triangulation's exact orientation,
// for nearly collinear points at every scale and far from the origin.
TEST(MeshPredicates, TwoProductsAgreeWithTheExactOrientation)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int decided = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const double offset = trial % 3 == 0 ? 0.0 : std::ldexp(unit(random), 20 + trial % 30);
        const double ax = offset + unit(random), ay = offset + unit(random);
        const double t = 1.0 + unit(random);
        const double bx = offset + unit(random), by = offset + unit(random);
        // c on the line through a and b, moved by a few units in the last place.
        const double cx = std::nextafter(ax + t * (bx - ax), trial % 2 == 0 ? 1e300 : -1e300);
        const double cy = ay + t * (by - ay);
        for (const int e : kScales) {
            const double f = std::ldexp(1.0, e);
            const int orient = Orient(ax * f, ay * f, bx * f, by * f, cx * f, cy * f);
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " scale 2^" << e);
            EXPECT_EQ(SignOfTwoProducts(bx * f, ax * f, cy * f, ay * f, by * f, ay * f, cx * f, ax * f, -1), orient);
            // The same with the products swapped and the sign turned.
            EXPECT_EQ(SignOfTwoProducts(by * f, ay * f, cx * f, ax * f, bx * f, ax * f, cy * f, ay * f, -1), -orient);
            decided += orient != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(decided, 0);
}

// Which side of a line and which side of a level a cell's centroid lies on, against the exact
// orientation and sums of three times the points: small integers, so that those are exact in
// doubles, moved to every scale by powers of two, and centroids a third of a unit off the line
// or the level, which the centroid in doubles cannot tell from on it once far from the origin.
TEST(MeshPredicates, CentroidSidesAtEveryScale)
{
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> coordinate(-(1 << 19), 1 << 19);
    std::uniform_int_distribution<int> nudge(-1, 1);
    const int scales[] = {0, -300, -900, 300, 900};
    int each[3] = {0, 0, 0};
    for (int trial = 0; trial < 400; ++trial) {
        const double ax = coordinate(random), ay = coordinate(random);
        double bx = coordinate(random), by = coordinate(random);
        if (bx == ax && by == ay)
            bx += 1.0;
        // Two corners anywhere; the third where the centroid lands on the line through a and b,
        // give or take a unit on one corner.
        const double px[3] = {static_cast<double>(coordinate(random)), static_cast<double>(coordinate(random)), 0.0};
        const double py[3] = {static_cast<double>(coordinate(random)), static_cast<double>(coordinate(random)), 0.0};
        const double t = std::floor(static_cast<double>(coordinate(random)) / 8.0);
        double qx[3] = {px[0], px[1], 3.0 * (ax + t * (bx - ax)) - px[0] - px[1]};
        double qy[3] = {py[0], py[1], 3.0 * (ay + t * (by - ay)) - py[0] - py[1] + nudge(random)};
        const double level = trial % 2 == 0 ? ay : std::floor((qy[0] + qy[1] + qy[2]) / 3.0) + nudge(random);
        for (const int e : scales) {
            SCOPED_TRACE(::testing::Message() << "trial " << trial << " scale 2^" << e);
            const double f = std::ldexp(1.0, e);
            const double sx = (qx[0] + qx[1] + qx[2]) * f, sy = (qy[0] + qy[1] + qy[2]) * f;
            const double orient = Orient2d(3.0 * ax * f, 3.0 * ay * f, 3.0 * bx * f, 3.0 * by * f, sx, sy);
            const int side = orient > 0.0 ? 1 : orient < 0.0 ? -1 : 0;
            const double fx[3] = {qx[0] * f, qx[1] * f, qx[2] * f}, fy[3] = {qy[0] * f, qy[1] * f, qy[2] * f};
            EXPECT_EQ(OrientToCentroid(ax * f, ay * f, bx * f, by * f, fx, fy), side);
            const double above = sy - 3.0 * level * f;
            EXPECT_EQ(CentroidAbove(level * f, fy), above > 0.0 ? 1 : above < 0.0 ? -1 : 0);
            ++each[side + 1];
        }
    }
    // Every answer came up, on the line included.
    EXPECT_GT(each[0], 0);
    EXPECT_GT(each[1], 0);
    EXPECT_GT(each[2], 0);
}

// The split behind every exact product takes its halves from the precision of the type it works
// in: a fixed factor of 2^32 + 1 was right only for a long double of 64 digits. In each width
// the products of the halves must be exact (no rounding left for a fused multiply-add to find)
// and the halves must add up to the number.
static_assert(exact_detail::SplitterOf<double>() == 134217729.0); // 2^27 + 1
static_assert(exact_detail::SplitterOf<float>() == 4097.0f); // 2^12 + 1
static_assert(std::numeric_limits<long double>::digits != 64 || exact_detail::SplitterOf<long double>() == 4294967297.0L);

template <class T> void ExpectExactHalfProducts()
{
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    int inexact = 0;
    for (int i = 0; i < 20000; ++i) {
        // Full-width numbers: the sum of two doubles carries more digits than one.
        const T a = std::ldexp(static_cast<T>(mantissa(random)) + static_cast<T>(mantissa(random)) * T(0x1p-40),
            exponent(random));
        const T b = std::ldexp(static_cast<T>(mantissa(random)) + static_cast<T>(mantissa(random)) * T(0x1p-40),
            exponent(random));
        T ah, al, bh, bl;
        exact_detail::SplitHalves(a, ah, al);
        exact_detail::SplitHalves(b, bh, bl);
        ASSERT_EQ(ah + al, a);
        for (const T x : {ah, al})
            for (const T y : {bh, bl})
                inexact += std::fma(x, y, -(x * y)) != T(0) ? 1 : 0;
    }
    EXPECT_EQ(inexact, 0);
}

TEST(MeshPredicates, SplitHalvesMultiplyExactlyInEveryWidth)
{
    ExpectExactHalfProducts<float>();
    ExpectExactHalfProducts<double>();
    ExpectExactHalfProducts<long double>();
}

} // namespace
