/*
 * Tests the conversions between numbers and text. Doubles are written with at most fifteen
 * significant digits, an uppercase E, and NAN or INF. Integer and floating-point parsing is strict
 * and refuses trailing text, overflow, inf and nan. The decimal point stays '.' under
 * decimal-comma locales. Printf-style formatting gives output longer than a small buffer.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include <clocale>
#include <cmath>
#include <limits>

using namespace korva;

TEST(NumberText, FloatToStrGeneralFifteenDigits)
{
    struct Case {
        double value;
        const char* text;
    };
    // Traced: 0.1 + 0.2 is 0.30000000000000004, which rounds at fifteen digits to "0.3". 1e15
    // takes an exponent while 999999999999999 (fifteen digits) does not. 0.00001 takes one while
    // 0.0001 does not. -0.0 loses its sign.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {1.0, "1"},
        {-2.25, "-2.25"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1e35, "1E35"},
        {-1e35, "-1E35"},
        {1.5e15, "1.5E15"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456.789, "123456.789"},
        {2.5e-7, "2.5E-7"},
        {100.0, "100"},
        {9.99999999999999999e14, "1E15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStdString(c.value), c.text) << c.value;
    EXPECT_EQ(FloatToStdString(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FloatToStdString(-std::numeric_limits<double>::infinity()), "-INF");
}

TEST(NumberText, StrictParsing)
{
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    // "2147483648" is one past the largest int and is refused; "-2147483648", the smallest, is
    // accepted. Spaces around the digits are allowed.
    const IntCase ints[] = {
        {"42", true, 42},
        {" -7 ", true, -7},
        {"+3", true, 3},
        {"", false, 0},
        {"4x", false, 0},
        {"1.0", false, 0},
        {"2147483648", false, 0},
        {"-2147483648", true, -2147483648},
        {"+-1", false, 0},
    };
    for (const IntCase& c : ints) {
        // Starts at -999 so a refused text is seen to leave the output untouched.
        int v = -999;
        EXPECT_EQ(TryStrToInt(std::string_view(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -999) << c.text;
    }
    int64_t big = 0;
    EXPECT_TRUE(TryStrToInt64(std::string_view("9000000000"), big));
    EXPECT_EQ(big, 9000000000LL);

    struct FloatCase {
        const char* text;
        bool ok;
        double value;
    };
    // "1e400" overflows a double and is refused. "inf", "nan" and the comma in "1,5" are refused
    // too.
    const FloatCase floats[] = {
        {"1.5", true, 1.5},
        {"-2e3", true, -2000},
        {"+.5", true, 0.5},
        {"1E35", true, 1e35},
        {"1,5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e400", false, 0},
        {"", false, 0},
        {"1.5.", false, 0},
        {" 3 ", true, 3},
    };
    for (const FloatCase& c : floats) {
        double v = -999;
        EXPECT_EQ(TryStrToFloat(std::string_view(c.text), v), c.ok) << c.text;
        // The value is checked only on success. What a refused text leaves in `v` is not tested.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    // The Def forms return the given default when the text does not parse.
    EXPECT_EQ(StrToIntDef(QStringLiteral("x"), 5), 5);
    EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("0.25"), 1), 0.25);
}

TEST(NumberText, DecimalPointUnderDecimalCommaLocale)
{
    const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"};
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    for (const char* name : locales) {
        // A locale missing on this system is skipped rather than failed.
        if (!std::setlocale(LC_ALL, name))
            continue;
        EXPECT_EQ(FormatC("%.3f", 1.5), "1.500") << name;
        EXPECT_EQ(FloatToStdString(2.75), "2.75") << name;
        double v = 0;
        EXPECT_TRUE(TryStrToFloat(std::string_view("2.5"), v)) << name;
        EXPECT_DOUBLE_EQ(v, 2.5);
    }
    // The saved locale is restored, then the numeric category is set to "C" on its own.
    std::setlocale(LC_ALL, saved.c_str());
    std::setlocale(LC_NUMERIC, "C");
}

TEST(NumberText, FormatCLongOutput)
{
    // "%0300d" pads 5 to 300 characters, and "|end" adds 4, giving 304.
    std::string s = FormatC("%0300d|%s", 5, "end");
    EXPECT_EQ(s.size(), 304u);
    EXPECT_EQ(s.substr(300), "|end");
    // 1000500 has seven digits, so "%08d" adds one leading zero.
    EXPECT_EQ(QFormatC("%08d", 1000500), QStringLiteral("01000500"));
}
