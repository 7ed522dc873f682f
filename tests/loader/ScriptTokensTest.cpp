/*
 * Checks getToken against a table of cases: each row gives the text, the start position, and the
 * token, kind code and end position expected back.
 */
#include "loader/ScriptTokens.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(ScriptTokens, Tokens)
{
    struct Case {
        const char* text;
        // Index in the text where the scan starts; a position past the end, as 5 in "x", still
        // returns -1.
        int position;
        const char* token;
        int kind;
        // Index just after the token; -1 when nothing is left, with an empty token and kind 1000.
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
        // Token and kind are preset to junk so each case shows getToken overwrote both, including
        // the empty token at the end.
        QString token = "junk";
        int kind = 0;
        EXPECT_EQ(getToken(QString::fromUtf8(c.text), c.position, token, &kind), c.end) << c.text << " @" << c.position;
        EXPECT_EQ(token, QString::fromUtf8(c.token)) << c.text << " @" << c.position;
        EXPECT_EQ(kind, c.kind) << c.text << " @" << c.position;
    }
}
