#include "plots/ExactPredicates.h"
#include "ExpansionArithmetic.h"
#include "TriangulationAudit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

int Sign(double v) { return (v > 0.0) - (v < 0.0); }

int ExpansionSign(const korva::testing::Expansion& e)
{
    for (auto it = e.rbegin(); it != e.rend(); ++it)
        if (*it != 0.0)
            return Sign(*it);
    return 0;
}

// Points a few units in the last place off a line, where the plain double formula gives wrong
// and inconsistent signs: the production predicate agrees with the slow reference everywhere,
// including exact zeros.
TEST(ExactPredicates, OrientationOfNearlyCollinearPointsMatchesTheReference)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> ulps(-8, 8);
    int doubleWrong = 0;
    int zeros = 0;
    for (const double slope : {1.0, 0.1, 3.7, 1e-3}) {
        for (int i = 0; i < 4000; ++i) {
            double px = 0.5, py = 0.5 * slope;
            for (int k = 0; k < ulps(random) + 8; ++k)
                px = std::nextafter(px, 1.0);
            const double ax = 12.0, ay = 12.0 * slope, bx = 24.0, by = 24.0 * slope;
            double qy = py;
            for (int k = ulps(random); k != 0; k += k > 0 ? -1 : 1)
                qy = std::nextafter(qy, k > 0 ? 1.0 : -1.0);
            const int reference = ExpansionSign(korva::testing::Orient(px, qy, ax, ay, bx, by));
            ASSERT_EQ(Sign(korva::Orient2d(px, qy, ax, ay, bx, by)), reference) << px << ' ' << qy;
            // Rotating the arguments keeps the sign; swapping two reverses it.
            ASSERT_EQ(Sign(korva::Orient2d(ax, ay, bx, by, px, qy)), reference);
            ASSERT_EQ(Sign(korva::Orient2d(ax, ay, px, qy, bx, by)), -reference);
            const double plain = (ax - px) * (by - qy) - (ay - qy) * (bx - px);
            doubleWrong += Sign(plain) != reference ? 1 : 0;
            zeros += reference == 0 ? 1 : 0;
        }
    }
    // The cases are hard ones: doubles alone get many of them wrong.
    EXPECT_GT(doubleWrong, 100);
    EXPECT_GT(zeros, 0);
}

TEST(ExactPredicates, ClearCasesAndExactZeros)
{
    EXPECT_GT(korva::Orient2d(0, 0, 1, 0, 0, 1), 0.0);
    EXPECT_LT(korva::Orient2d(0, 0, 0, 1, 1, 0), 0.0);
    EXPECT_EQ(korva::Orient2d(0, 0, 1, 1, 2, 2), 0.0);
    EXPECT_EQ(korva::Orient2d(0.1, 0.1, 0.1, 0.1, 0.3, 0.7), 0.0);
    // Points on y = x stay in line whatever their rounding; on y = 0.7 x they need not.
    EXPECT_EQ(korva::Orient2d(0.1, 0.1, 0.2, 0.2, 0.3, 0.3), 0.0);
    EXPECT_EQ(Sign(korva::Orient2d(0.1, 0.1 * 0.7, 0.2, 0.2 * 0.7, 0.3, 0.3 * 0.7)),
        ExpansionSign(korva::testing::Orient(0.1, 0.1 * 0.7, 0.2, 0.2 * 0.7, 0.3, 0.3 * 0.7)));
}

// Coordinates whose products fall below the normal range or beyond the largest double: the
// exact sum in doubles lost the products' rounding errors there (tiny points nearly in line came
// out in line) or overflowed (points in line far out came out as not a number).
TEST(ExactPredicates, TinyAndHugeCoordinates)
{
    const double tiny = std::ldexp(1.0, -540);
    const double huge = 1e200;
    const struct Case {
        const char* name;
        double ax, ay, bx, by, cx, cy;
        int sign;
    } cases[] = {
        {"tiny, nearly in line", 0, 0, 3 * tiny, tiny, 9 * tiny / 8, 3 * tiny, 1},
        {"tiny, nearly in line, turned", 0, 0, 9 * tiny / 8, 3 * tiny, 3 * tiny, tiny, -1},
        {"tiny and unit, in line", 0, 0, tiny, 1, 2 * tiny, 2, 0},
        {"huge, in line", 0, 0, huge, huge, 3 * huge, 3 * huge, 0},
        {"huge, just off the line", 0, 0, huge, huge, 3 * huge, std::nextafter(3 * huge, INFINITY), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(korva::testing::OrientSign(c.ax, c.ay, c.bx, c.by, c.cx, c.cy), c.sign);
        EXPECT_EQ(Sign(korva::Orient2d(c.ax, c.ay, c.bx, c.by, c.cx, c.cy)), c.sign);
        EXPECT_EQ(Sign(korva::Orient2d(c.bx, c.by, c.cx, c.cy, c.ax, c.ay)), c.sign);
    }
}

// Nodes on decimal lines (coordinates k * 0.1 and the like, which carry rounding) and a few
// units in the last place off them, whose differences are exact when the nodes are near one
// another and inexact when far apart: the sign agrees with the reference.
TEST(ExactPredicates, OrientationOnDecimalLinesWithExactAndInexactDifferences)
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> index(0, 100000), near(-40, 40), ulps(-3, 3);
    auto nudge = [](double v, int k) {
        for (; k != 0; k += k > 0 ? -1 : 1)
            v = std::nextafter(v, k > 0 ? INFINITY : -INFINITY);
        return v;
    };
    int zeros = 0, exactDifferences = 0, inexactDifferences = 0;
    for (const double slope : {2.0, 3.0, 0.7, -1.3}) {
        for (int i = 0; i < 3000; ++i) {
            const int ka = index(random);
            const bool close = i % 2 == 0;
            const int kb = close ? ka + near(random) : index(random), kc = close ? ka + near(random) : index(random);
            const double ax = ka * 0.1, ay = ka * 0.1 * slope, bx = kb * 0.1, by = kb * 0.1 * slope;
            const double cx = nudge(kc * 0.1, i % 3 == 0 ? ulps(random) : 0);
            const double cy = nudge(kc * 0.1 * slope, i % 3 == 1 ? ulps(random) : 0);
            const bool exact = bx - ax + ax == bx && cx - ax + ax == cx && by - ay + ay == by && cy - ay + ay == cy;
            exactDifferences += exact ? 1 : 0;
            inexactDifferences += exact ? 0 : 1;
            const int reference = ExpansionSign(korva::testing::Orient(ax, ay, bx, by, cx, cy));
            zeros += reference == 0 ? 1 : 0;
            ASSERT_EQ(Sign(korva::Orient2d(ax, ay, bx, by, cx, cy)), reference) << ka << ' ' << kb << ' ' << kc << ' ' << slope;
            ASSERT_EQ(Sign(korva::Orient2d(bx, by, ax, ay, cx, cy)), -reference);
        }
    }
    EXPECT_GT(zeros, 1000);
    EXPECT_GT(exactDifferences, 1000);
    EXPECT_GT(inexactDifferences, 1000);
}

// Products whose roundings are equal but whose exact values are not: only their rounding errors
// tell the turn, and points exactly in line whose differences are exact leave the long expansion
// alone.
TEST(ExactPredicates, OrientationDecidedByTheProductsRoundingErrors)
{
    const double u = std::ldexp(1.0, -52);
    // (1 + u)^2 = 1 + 2u + u^2 against (1 + 2u) * 1: the same double, 1 + 2u.
    EXPECT_GT(korva::Orient2d(0, 0, 1 + u, 1 + 2 * u, 1, 1 + u), 0.0);
    EXPECT_LT(korva::Orient2d(0, 0, 1, 1 + u, 1 + u, 1 + 2 * u), 0.0);
    // The same away from the origin, where the differences are still exact.
    EXPECT_GT(korva::Orient2d(0.5, 0.25, 1.5 + u, 1.25 + 2 * u, 1.5, 1.25 + u), 0.0);
    EXPECT_EQ(ExpansionSign(korva::testing::Orient(0.5, 0.25, 1.5 + u, 1.25 + 2 * u, 1.5, 1.25 + u)), 1);

    const long long before = korva::exact_detail::OrientExpansionCount();
    for (int k = 1000; k < 1100; ++k)
        ASSERT_EQ(korva::Orient2d(k * 0.1, k * 0.2, (k + 1) * 0.1, (k + 1) * 0.2, (k + 7) * 0.1, (k + 7) * 0.2), 0.0);
    EXPECT_EQ(korva::exact_detail::OrientExpansionCount(), before);
}

} // namespace

namespace {

// The flip test of the triangulation as the plain double formula took it: the node across the
// edge against the circumcircle through its centre and squared radius.
int PlainWithin(double ax, double ay, double bx, double by, double cx, double cy, double ox, double oy)
{
    const double b1 = bx - ax, b2 = by - ay, c1 = cx - ax, c2 = cy - ay;
    const double d = b1 * c2 - b2 * c1;
    const double bb = b1 * b1 + b2 * b2, cc = c1 * c1 + c2 * c2;
    const double ux = (bb * c2 - b2 * cc) * (0.5 / d), uy = (cc * b1 - bb * c1) * (0.5 / d);
    const double px = ox - (ax + ux), py = oy - (ay + uy);
    const double inside = 0.99999 * (ux * ux + uy * uy) - (px * px + py * py);
    return (inside > 0) - (inside < 0);
}

} // namespace

// Nodes placed a few units in the last place either side of the flip margin's circle, and the
// same cells moved far out, shrunk to tiny sizes, grown huge, or with a corner far away as the
// super triangle's are: the predicate agrees with exact integer arithmetic everywhere, where the
// plain formula often does not.
TEST(ExactPredicates, InCircleWithinAgreesWithExactIntegers)
{
    const double ratio = 0.99999;
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * M_PI);
    std::uniform_int_distribution<int> nudge(-6, 6);
    struct Frame {
        const char* name;
        double scale, shift, far;
    } frames[] = {
        {"unit", 1.0, 0.0, 0.0},
        {"moved to 1e6", 1.0, 1e6, 0.0},
        {"tiny", 1e-150, 0.0, 0.0},
        {"huge", 1e120, 0.0, 0.0},
        {"a corner far away", 1.0, 0.0, 2e4},
    };
    int plainWrong = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        for (int i = 0; i < 3000; ++i) {
            const double r = 1.0;
            const double ta = angle(random), tb = angle(random), tc = angle(random), to = angle(random);
            double ax = r * std::cos(ta), ay = r * std::sin(ta);
            if (f.far > 0.0) {
                ax = f.far * std::cos(ta);
                ay = f.far * std::sin(ta);
            }
            const double bx = r * std::cos(tb), by = r * std::sin(tb);
            const double cx = r * std::cos(tc), cy = r * std::sin(tc);
            // On the shrunk circle of the unit circle's cell, nudged a few units in the last place.
            const double k = std::sqrt(ratio);
            double ox = k * std::cos(to), oy = k * std::sin(to);
            for (int s = nudge(random); s != 0; s += s > 0 ? -1 : 1)
                ox = std::nextafter(ox, s > 0 ? 2.0 : -2.0);
            auto map = [&](double v) { return v * f.scale + f.shift; };
            const double p[8] = {map(ax), map(ay), map(bx), map(by), map(cx), map(cy), map(ox), map(oy)};
            const int reference = korva::testing::audit::WithinCircle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], ratio);
            ASSERT_EQ(korva::InCircleWithin(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], ratio), reference)
                << p[6] << ' ' << p[7];
            // The order of the cell's corners does not matter.
            ASSERT_EQ(korva::InCircleWithin(p[2], p[3], p[4], p[5], p[0], p[1], p[6], p[7], ratio), reference);
            ASSERT_EQ(korva::InCircleWithin(p[4], p[5], p[2], p[3], p[0], p[1], p[6], p[7], ratio), reference);
            plainWrong += PlainWithin(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]) != reference;
        }
    }
    EXPECT_GT(plainWrong, 1000);
}

// Cells whose corners lie on one line, or coincide, and nodes on the circle of a square's cell.
TEST(ExactPredicates, InCircleWithinOnDegenerateAndCocircularCells)
{
    const double ratio = 0.99999;
    // In line: no circle, never within it; two corners on one place: 0.
    EXPECT_EQ(korva::InCircleWithin(0, 0, 1, 1, 2, 2, 1, 0, ratio), -1);
    EXPECT_EQ(korva::InCircleWithin(0, 0, 0, 0, 2, 2, 1, 0, ratio), 0);
    // The fourth corner of a square lies on the circle, outside the shrunk one: no flip; its
    // centre is well within.
    EXPECT_EQ(korva::InCircleWithin(0, 0, 1, 0, 1, 1, 0, 1, ratio), -1);
    EXPECT_EQ(korva::InCircleWithin(0, 0, 1, 0, 1, 1, 0.5, 0.5, ratio), 1);
    // With the whole circle (ratio 1 is not a margin) the corner is on it.
    EXPECT_EQ(korva::InCircleWithin(0, 0, 1, 0, 1, 1, 0, 1, 1.0), 0);
}

// A thin cell's circle is far larger than the cell: a node in the middle of its long edge lies
// well inside the circle, yet by less than 1e-5 of its squared radius. Measured against the
// longest edge it is inside; against a node near the circle, not. The exact sign agrees with
// integer arithmetic for nodes a few units in the last place either side of that margin.
TEST(ExactPredicates, WithinByLongestEdgeOfThinCells)
{
    const double ratio = 0.99999;
    // The cell (0,0), (1,0), (0.5,h) turning counter-clockwise; the node just below the edge.
    for (const double h : {1e-4, 1e-6}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(korva::InCircleWithin(0, 0, 1, 0, 0.5, h, 0.5, -1e-9, ratio), -1);
        EXPECT_TRUE(korva::WithinByLongestEdge(1, 0, 0, 1, 0, 0.5, h, 0.5, -1e-9, ratio));
        EXPECT_TRUE(korva::testing::audit::Flips(0, 0, 1, 0, 0.5, h, 0.5, -1e-9, ratio));
        // Far out, beyond the ends of the edge: outside.
        EXPECT_FALSE(korva::WithinByLongestEdge(1, 0, 0, 1, 0, 0.5, h, 3.0, -1e-9, ratio));
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> along(0.0, 1.0);
    std::uniform_int_distribution<int> nudge(-6, 6);
    int inside = 0, outside = 0;
    for (int i = 0; i < 4000; ++i) {
        const double h = 1e-4, t = along(random);
        // The power of (t, y) to the circle through (0,0), (1,0), (0.5,h) is
        // t(t - 1) + y^2 + y (0.25 - h^2) / h; the node on the margin's boundary, power
        // -(1 - ratio) L^2 with L = 1, solved for y (the root near the edge).
        const double b = (0.25 - h * h) / h, c = t * (t - 1.0) + (1.0 - ratio);
        double y = (-b + std::sqrt(b * b - 4.0 * c)) / 2.0;
        for (int s = nudge(random); s != 0; s += s > 0 ? -1 : 1)
            y = std::nextafter(y, s > 0 ? 1.0 : -1.0);
        const bool reference = korva::testing::audit::WithinByLength(
            korva::testing::audit::ToIntegers({0, 0, 1, 0, 0.5, h, t, y}), 2, ratio) >= 0;
        ASSERT_EQ(korva::WithinByLongestEdge(1, 0, 0, 1, 0, 0.5, h, t, y, ratio), reference) << t << ' ' << y;
        (reference ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

// Ordinary cells and nodes, a third of the nodes near the shrunk circle, taken into frames across
// the triangulation's range (coordinates up to 1e60, spans down to 1e-60): every answer agrees
// with exact integers, and the filters leave the exact paths no more cases than at unit scale.
// Without a working frame the products of a 1e-60 cell fell below the filters' absolute terms
// and those of a 1e60 cell beyond their range, and every test went the exact way.
TEST(ExactPredicates, FiltersDecideAcrossTheRange)
{
    const double ratio = 0.99999;
    const struct Frame {
        const char* name;
        double sx, sy;
    } frames[] = {
        {"unit", 1.0, 1.0},
        {"square of 1e-60", 1e-60, 1e-60},
        {"square of 1e60", 1e60, 1e60},
        {"box of 1e60 by 1", 1e60, 1.0},
        {"box of 1 by 1e-60", 1.0, 1e-60},
    };
    long long unitExact = -1;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.name);
        std::mt19937_64 random(23);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const long long before = korva::exact_detail::ExactInCircleCount();
        for (int i = 0; i < 3000; ++i) {
            double q[8];
            for (double& v : q)
                v = unit(random);
            if (i % 3 == 0) {
                // On the circle through the first three, a little within or beyond it.
                const double bx = q[2] - q[0], by = q[3] - q[1], cx = q[4] - q[0], cy = q[5] - q[1];
                const double d = 2.0 * (bx * cy - by * cx);
                if (std::fabs(d) < 1e-3)
                    continue;
                const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
                const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
                const double r = std::hypot(ux, uy) * (1.0 + (unit(random) - 0.5) * 1e-4);
                if (r > 10.0)
                    continue;
                const double t = 2.0 * M_PI * unit(random);
                q[6] = q[0] + ux + r * std::cos(t);
                q[7] = q[1] + uy + r * std::sin(t);
            }
            const double p[8] = {q[0] * f.sx, q[1] * f.sy, q[2] * f.sx, q[3] * f.sy, q[4] * f.sx, q[5] * f.sy,
                q[6] * f.sx, q[7] * f.sy};
            ASSERT_EQ(korva::InCircleWithin(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], ratio),
                korva::testing::audit::WithinCircle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], ratio))
                << i;
            const int turn = korva::testing::audit::Orient(p[0], p[1], p[2], p[3], p[4], p[5]);
            if (turn == 0)
                continue;
            const auto s = korva::testing::audit::ToIntegers({p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
            bool byLength = true;
            for (int edge = 0; edge < 3; ++edge)
                byLength = byLength && korva::testing::audit::WithinByLength(s, edge, ratio) >= 0;
            ASSERT_EQ(korva::WithinByLongestEdge(turn, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], ratio), byLength)
                << i;
            // The cheap first look, where it answers, has the sign of the in-circle determinant.
            const int clear = korva::InCircleSignIfClear(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
            if (clear != 0) {
                ASSERT_EQ(clear * turn,
                    korva::testing::audit::WithinCircle(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1.0))
                    << i;
            }
        }
        const long long exact = korva::exact_detail::ExactInCircleCount() - before;
        if (unitExact < 0)
            unitExact = exact;
        else
            EXPECT_LE(exact, unitExact + unitExact / 4 + 10) << "at unit scale " << unitExact;
    }
}
