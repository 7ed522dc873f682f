#include "plots/ExactPredicates.h"
#include "ExpansionArithmetic.h"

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

} // namespace
