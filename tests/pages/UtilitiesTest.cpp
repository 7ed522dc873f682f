/*
 * Tests stand-alone helpers: the version number, the index sorts hsort and bsort, the getToken
 * scanner, the triangle gradient and round45. The sorts leave the keys untouched and reorder an
 * index array so the keys it points at rise for sign 1 and fall for sign -1. hsort also takes
 * QString keys, which it compares without regard to case. getToken reads one token from a given
 * position and reports the token, a kind code and the position after it.
 */
#include "pages/Utilities.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(Utilities, VersionIsTheOneCompiledIn)
{
    // The named library reports 1000500; an empty name is only required to give a value no larger
    // than 1009999.
    EXPECT_EQ(VersionInfo("korva"), 1000500);
    EXPECT_LE(VersionInfo(""), 1009999);
}

TEST(Utilities, IndexSorts)
{
    // Ascending, the smallest key 0.5 is at index 3, then 1.0 at 1, 2.0 at 2 and 3.0 at 0, giving
    // {3, 1, 2, 0}; descending reverses that.
    const double keys[] = {3.0, 1.0, 2.0, 0.5};
    struct Case {
        double sign;
        std::vector<int> expected;
    } cases[] = {{1, {3, 1, 2, 0}}, {-1, {0, 2, 1, 3}}};
    for (const Case& c : cases) {
        // The unary plus turns the capture-less lambdas into plain function pointers, so both fit
        // in one initializer list and run the same cases.
        for (auto sort : {+[](DynamicArray<int> a, const double*k, double s) { hsort(a, k, s); },
                 +[](DynamicArray<int> a, const double*k, double s) { bsort(a, k, s); }}) {
            DynamicArray<int> index(4);
            for (int i = 0; i < 4; ++i)
                index[i] = i;
            sort(index, keys, c.sign); // the array is shared with the caller
            EXPECT_EQ(std::vector<int>(index.begin(), index.end()), c.expected) << c.sign;
        }
    }
    // A single element stays where it is, and an empty array must be accepted.
    DynamicArray<int> one(1);
    hsort(one, keys, 1);
    EXPECT_EQ(one[0], 0);
    hsort(DynamicArray<int>(), keys, 1);
}

TEST(Utilities, HeapSortOfManyKeys)
{
    // The keys (i * 37) % 101 - 50.5 repeat every 101 steps (i = 0 and i = 101 both give -50.5),
    // so equal keys occur and only a non-decreasing order is checked.
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back((i * 37) % 101 - 50.5);
    DynamicArray<int> index(200);
    for (int i = 0; i < 200; ++i)
        index[i] = i;
    hsort(index, keys.data(), 1);
    for (int i = 1; i < 200; ++i)
        EXPECT_LE(keys[index[i - 1]], keys[index[i]]);
}

TEST(Utilities, TextHeapSortIgnoresCase)
{
    // Compared without case, Alpha comes before ALPHB (a before b), then beta and gamma, giving
    // {1, 3, 0, 2}; the second sort starts from that order and reverses it.
    const QString keys[] = {"beta", "Alpha", "gamma", "ALPHB"};
    DynamicArray<int> index(4);
    for (int i = 0; i < 4; ++i)
        index[i] = i;
    hsort(index, keys, 1);
    EXPECT_EQ(std::vector<int>(index.begin(), index.end()), (std::vector<int> {1, 3, 0, 2}));
    hsort(index, keys, -1);
    EXPECT_EQ(std::vector<int>(index.begin(), index.end()), (std::vector<int> {2, 0, 3, 1}));
}

TEST(Utilities, Tokens)
{
    // Each case gives the text, the start position, the expected token and kind, and the returned
    // end position. A start at or past the end returns -1 with an empty token. Each two-character
    // operator gives the same kind in either order, as with <= and =<.
    struct Case {
        const char* text;
        int position;
        const char* token;
        int kind;
        int end;
    } cases[] = {
        {"a_1+b", 0, "a_1", 1001, 3},
        {"a_1+b", 3, "+", 1021, 4},
        {"x<=2", 1, "<=", 1031, 3},
        {"x=<2", 1, "=<", 1031, 3},
        {"x<>2", 1, "<>", 1032, 3},
        {"x<2", 1, "<", 1030, 2},
        {"x>=2", 1, ">=", 1029, 3},
        {"x=>2", 1, "=>", 1029, 3},
        {"x><2", 1, "><", 1032, 3},
        {"x>2", 1, ">", 1028, 2},
        {"x=2", 1, "=", 1027, 2},
        {"a**2", 1, "**", 1025, 3},
        {"a*2", 1, "*", 1023, 2},
        {"a-/^~", 1, "-", 1022, 2},
        {"a-/^~", 2, "/", 1024, 3},
        {"a-/^~", 3, "^", 1026, 4},
        {"a-/^~", 4, "~", 1033, 5},
        {".5e-3,", 0, ".5e-3", 1003, 5},
        {".5e-3,", 5, ",", 1000, 6},
        {".5e-3,", 6, "", 1000, -1},
        {"1e+", 0, "1e", 1002, 2},
        {"12", 0, "12", 1002, 2},
        {"12.5", 0, "12.5", 1003, 4},
        {"1e5", 0, "1e5", 1003, 3},
        {"1.5D-3", 0, "1.5D-3", 1003, 6},
        {"12.", 0, "12.", 1002, 3},
        {"1.2.3", 0, "1.2.", 1003, 4},
        {"1.2.3", 4, "3", 1002, 5},
        {"2ex", 0, "2", 1002, 1},
        {"2ex", 1, "ex", 1001, 3},
        {". a", 0, ".", 1000, 1},
        {". a", 1, " ", 1000, 2},
        {"x", 5, "", 1000, -1},
    };
    for (const Case& c : cases) {
        // The preset values show that getToken overwrites both outputs, even when the token is
        // empty.
        QString token = "junk";
        int kind = 0;
        EXPECT_EQ(getToken(QString::fromUtf8(c.text), c.position, token, &kind), c.end) << c.text << " @" << c.position;
        EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.text << " @" << c.position;
        EXPECT_EQ(kind, c.kind) << c.text << " @" << c.position;
    }
}

TEST(Utilities, GradientAndRound45)
{
    // For the corner triangle (0,0), (1,0), (0,1) with f equal to x, the gradient is (1, 0).
    const double x[] = {0, 1, 0}, y[] = {0, 0, 1}, f[] = {0, 1, 0};
    double gx = -1, gy = -1;
    gradient(x, y, f, gx, gy);
    EXPECT_DOUBLE_EQ(gx, 1);
    EXPECT_DOUBLE_EQ(gy, 0);
    const double line[] = {0, 1, 2};
    // Collinear points give a zero gradient in both directions.
    gradient(line, line, f, gx, gy); // a degenerate triangle
    EXPECT_EQ(gx, 0);
    EXPECT_EQ(gy, 0);
    // A tiny value rounds to exactly 0, and a negative one stays negative.
    EXPECT_EQ(round45(0.001, 2), 0.0);
    EXPECT_LT(round45(-5, 2), 0);
}
