/*
 * Tests the free helpers of the graph code against fixed cases. `AutoScaling` picks a first tick,
 * a major and minor step, a major count and a power-of-ten exponent. The scale's values are in
 * units of 10^exponent, which the range test multiplies back. `FloatToColor` maps a value to red,
 * green and blue by mode, and `GeneralFormat` renders a number as text.
 */
#include "plots/RGraphCommon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korva;

namespace {

struct ScaleCase {
    double min, max;
    int log, divisions;
    double first, interval, minorInterval;
    int majorCount, exponent;
};

} // namespace

TEST(RGraphCommon, AutoScalingExamples)
{
    // Example: 0.001 .. 0.0042 gets exponent -4, first 10, step 5 and 7 majors, so the axis runs
    // 10e-4 .. 45e-4 and covers 0.0042. An empty range such as 5 .. 5 is widened around its value,
    // giving 40 + 4 × 5 in tenths, which is 4.0 .. 6.0. On a log axis the steps count decades: 1
    // .. 1000 gives 3 majors.
    const ScaleCase cases[] = {
        {0, 7.3, 0, 5, 0, 1, 0.2, 8, 0},
        {0.001, 0.0042, 0, 5, 10, 5, 1, 7, -4},
        {1, 1000, 1, 5, 0, 1, 0.1, 3, 0},
        {2, 1000, 1, 5, 0, 1, 0.1, 3, 0},
        {5, 5, 0, 5, 40, 5, 1, 4, -1},
        {2, 2, 0, 5, 10, 5, 1, 4, -1},
        {0, 0, 0, 5, -10, 5, 1, 4, -1},
        {-7.3, 0, 0, 5, -8, 1, 0.2, 8, 0},
        // Mantissa exactly 7.5 moves to the next power of ten; exactly 4 gives 5; exactly 1.5 gives 2.
        {0, 37.5, 0, 5, 0, 1, 0.2, 4, 1},
        {0, 20, 0, 5, 0, 5, 1, 4, 0},
        {0, 7.5, 0, 5, 0, 2, 1, 4, 0},
        // Contour levels use 20 divisions.
        {0, 1, 0, 20, 0, 5, 1, 20, -2},
        // A reversed range is put in order rather than producing a negative step.
        {7.3, 0, 0, 5, 0, 1, 0.2, 8, 0},
        {1000, 1, 1, 5, 0, 1, 0.1, 3, 0},
    };
    for (const ScaleCase& c : cases) {
        RScaleData s;
        EXPECT_TRUE(AutoScaling(c.min, c.max, c.log, c.divisions, &s));
        const auto where = ::testing::Message() << c.min << " .. " << c.max << " log " << c.log;
        EXPECT_DOUBLE_EQ(s.min, c.first) << where;
        EXPECT_DOUBLE_EQ(s.interval, c.interval) << where;
        EXPECT_DOUBLE_EQ(s.minorInterval, c.minorInterval) << where;
        EXPECT_EQ(s.majorCount, c.majorCount) << where;
        EXPECT_EQ(s.exponent, c.exponent) << where;
    }
}

TEST(RGraphCommon, AutoScalingCoversTheRange)
{
    // The slack of 1e-12 of the span absorbs rounding when the scaled ends are multiplied back by
    // 10^exponent.
    const double ranges[][2] = {{0.3, 0.7}, {-123.4, 5678.9}, {1e-9, 3e-9}, {-2e12, -1e12}, {0.1, 0.3}, {99, 101}};
    for (const auto& r : ranges) {
        RScaleData s;
        ASSERT_TRUE(AutoScaling(r[0], r[1], 0, 5, &s));
        const double p = std::pow(10.0, s.exponent);
        const double slack = (r[1] - r[0]) * 1e-12;
        EXPECT_LE(s.min * p, r[0] + slack) << r[0];
        EXPECT_GE((s.min + s.majorCount * s.interval) * p, r[1] - slack) << r[1];
        EXPECT_GE(s.majorCount, 1);
        EXPECT_LE(s.majorCount, 11);
    }
}

TEST(RGraphCommon, AutoScalingRefusesInputWithoutAFiniteScale)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double min, max;
        int log, divisions;
    } bad[] = {
        {nan, 1, 0, 5}, {0, inf, 0, 5}, {-inf, 0, 1, 5}, {0, 1, 0, 0}, {-1.7e308, 1.7e308, 0, 5},
        {-5, 0, 1, 5}, // no positive value on a logarithmic axis
    };
    for (const auto& c : bad) {
        // Every field starts at 7, so the checks show that a refusal still writes a usable scale:
        // start 0, exponent 0, and a positive step and count. The case ±1.7e308 fails because its
        // span overflows to infinity.
        RScaleData s {7, 7, 7, 7, 7};
        EXPECT_FALSE(AutoScaling(c.min, c.max, c.log, c.divisions, &s)) << c.min << " " << c.max;
        EXPECT_EQ(s.min, 0.0);
        EXPECT_EQ(s.exponent, 0);
        EXPECT_GT(s.interval, 0.0);
        EXPECT_GT(s.majorCount, 0);
    }
}

TEST(RGraphCommon, FloatToColor)
{
    // Mode 0 runs blue, cyan, green, yellow, red over 0 .. 1 and clamps values outside that range.
    // Modes 1 and -1 give a grey equal to the value, unclamped, so 1.5 stays 1.5.
    const struct {
        int mode;
        double v, r, g, b;
    } cases[] = {
        {0, 0.5, 0, 1, 0},
        {0, 0, 0, 0, 1},
        {0, 1, 1, 0, 0},
        {0, 0.75, 1, 1, 0},
        {0, 0.25, 0, 1, 1},
        {1, 0.3, 0.3, 0.3, 0.3},
        {-1, 0.3, 0.3, 0.3, 0.3},
        {2, 0.3, 0, 1, 0.8},
        {0, -0.5, 0, 0, 1},
        {0, 1.5, 1, 0, 0},
        {1, 1.5, 1.5, 1.5, 1.5},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves every channel is written.
        double r = -1, g = -1, b = -1;
        FloatToColor(c.mode, c.v, r, g, b);
        EXPECT_DOUBLE_EQ(r, c.r) << c.mode << " " << c.v;
        EXPECT_DOUBLE_EQ(g, c.g) << c.mode << " " << c.v;
        EXPECT_DOUBLE_EQ(b, c.b) << c.mode << " " << c.v;
    }
}

TEST(RGraphCommon, GeneralFormat)
{
    // The cases print as with eight significant digits in `%g` style: 12345678 stays whole,
    // 123456789 goes to an exponent, and 0.00001 becomes 1e-05. Magnitudes as small as 1e-36, and
    // -0, print as a bare 0.
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {1e-40, "0"},
        {-1e-36, "0"},
        {0.5, "0.5"},
        {3, "3"},
        {123456789, "1.2345679e+08"},
        {-2.25, "-2.25"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {12345678, "12345678"},
        {-0.0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralFormat(c.v), QString::fromLatin1(c.text)) << c.v;
}
