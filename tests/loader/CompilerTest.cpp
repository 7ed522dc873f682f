/*
 * Compiles small format scripts with RKorvaDataLoader::AssembleCode and checks what the compiler
 * leaves behind: the return value and ErrorCode, the quoted error message, the emitted Code()
 * sequence, and the RepeatInfo() and GridTable() entries. The error-table test also ties the set
 * of raised codes to kAllCompileErrors, so a new compile error must get both a case here and an
 * entry in that list. Later tests pin exact code sequences, so any change in code generation shows
 * up as a literal mismatch. Other tests cover the limits kMaxBlockDepth and kMaxOccurrences, which
 * fail with code 2.
 */
#include "loader/RKorvaDataLoader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korva {
namespace {

// Copies Code() into a std::vector so EXPECT_EQ can compare it with a literal vector and print
// both sides on failure.
std::vector<int> CodeOf(const RKorvaDataLoader& loader) { return {loader.Code().begin(), loader.Code().end()}; }

// GetLoaderErrorMsg fills an out-parameter; this wrapper turns it into a value that can be
// compared directly.
QString MessageOf(const RKorvaDataLoader& loader)
{
    QString message;
    loader.GetLoaderErrorMsg(message);
    return message;
}

// One row of the error table: the code AssembleCode must return, the script lines, and the line
// the message must quote after its prefix.
struct ErrorCase {
    int code;
    QStringList script;
    // The script line the message shows.
    QString line;
};

// Every format error code, with the line its message shows.
TEST(Compiler, EveryFormatErrorWithItsMessage)
{
    // Each row builds the message "Error in format (CODE:n);\n" followed by the expected line. In
    // the -2 rows the script has nothing after the header except comments or blanks, and the
    // quoted line is the script's last line, which may be empty. In every code-1 row the first
    // line is something other than $1D or $2D. Some rows need a second line because the error only
    // shows once the next line is read, as with the unclosed quote in "{x}:end=('abc".
    const std::vector<ErrorCase> cases = {
        {-2, {"$1D"}, "$1D"},
        {-2, {"$2D", "# nothing follows", ""}, ""},
        {1, {"$3D", "x"}, "$3D"},
        {1, {"x"}, "x"},
        {1, {"", "# comment"}, "# comment"},
        {1, {"$", "1D"}, "$"},
        {3, {"$1D", "{x}:(1)"}, "{x}:(1)"},
        {3, {"$1D", "{x}:feed"}, "{x}:feed"},
        {3, {"$1D", "{x}:"}, "{x}:"},
        {4, {"$1D", "{x}:count 1"}, "{x}:count 1"},
        {4, {"$1D", "{x}:count(x)"}, "{x}:count(x)"},
        {4, {"$1D", "{x}:count(1"}, "{x}:count(1"},
        {4, {"$1D", "{x}:count(99999999999)"}, "{x}:count(99999999999)"},
        {5, {"$1D", "{x}:count(2):end=eof"}, "{x}:count(2):end=eof"},
        {5, {"$1D", "{x}:end=feed:next=('a')"}, "{x}:end=feed:next=('a')"},
        {5, {"$1D", "repeat(grid(x)){x}:end=eof", "repeat(grid){x}:count(2)"}, "repeat(grid){x}:count(2)"},
        {5, {"$1D", "repeat(variable){v}:count(2)", "repeat(variable){v}:end=feed"}, "repeat(variable){v}:end=feed"},
        {6, {"$1D", "{x}:end"}, "{x}:end"},
        {6, {"$1D", "{x}:end=stop"}, "{x}:end=stop"},
        {6, {"$1D", "{x}:end(x)=feed"}, "{x}:end(x)=feed"},
        {6, {"$1D", "{x}:end=('a' 'b')"}, "{x}:end=('a' 'b')"},
        {6, {"$1D", "{x}:end=('abc", "')"}, "{x}:end=('abc"},
        {7, {"$1D", "{x}:next=feed"}, "{x}:next=feed"},
        {7, {"$1D", "{x}:next(n1)('a')"}, "{x}:next(n1)('a')"},
        {7, {"$1D", "{x}:next=('a'", "x"}, "x"},
        {8, {"$1D", "{x}:ignore('a')"}, "{x}:ignore('a')"},
        {8, {"$1D", "{x}:ignore=('a',)"}, "{x}:ignore=('a',)"},
        {8, {"$1D", "{x}:ignore=('a'"}, "{x}:ignore=('a'"},
        {9, {"$1D", "{x}:base(1)"}, "{x}:base(1)"},
        {9, {"$2D", "polygon(grid):count(3):base(x)"}, "polygon(grid):count(3):base(x)"},
        {9, {"$2D", "polygon(grid):count(3):base(9999999999)"}, "polygon(grid):count(3):base(9999999999)"},
        {10, {"$1D", "x}"}, "x}"},
        {10, {"$1D", "{x", "  # open"}, "  # open"},
        {11, {"$1D", "repeat(variable){v1}"}, "repeat(variable){v1}"},
        {12, {"$2D", "x,", ",y"}, ",y"},
        {12, {"$1D", "x,,x"}, "x,,x"},
        {12, {"$1D", "x,/"}, "x,/"},
        {12, {"$1D", "{x,}"}, "{x,}"},
        {12, {"$1D", "{,x}"}, "{,x}"},
        {12, {"$1D", "/,x"}, "/,x"},
        {12, {"$1D", ",x"}, ",x"},
        {12, {"$1D", "x,"}, "x,"},
        {13, {"$1D", "x y"}, "x y"},
        {15, {"$2D", "polygon(grid)"}, "polygon(grid)"},
        {15, {"$2D", "polygon(grid):ignore=('a'):base(0)"}, "polygon(grid):ignore=('a'):base(0)"},
        {15, {"$2D", "polygon grid"}, "polygon grid"},
        {15, {"$2D", "polygon(x)"}, "polygon(x)"},
        {15, {"$2D", "polygon(grid1:count(3)"}, "polygon(grid1:count(3)"},
        {16, {"$1D", "repeat(element){x}"}, "repeat(element){x}"},
        {16, {"$1D", "polygon(grid):count(3)"}, "polygon(grid):count(3)"},
        {17, {"$1D", "count"}, "count"},
        {17, {"$1D", "3"}, "3"},
        {17, {"$1D", "x sdelimiter"}, "x sdelimiter"},
        {17, {"$1D", "x=1"}, "x=1"},
        {17, {"$1D", "grid1"}, "grid1"},
        {19, {"$1D", "repeat x"}, "repeat x"},
        {19, {"$1D", "repeat(skip){x}"}, "repeat(skip){x}"},
        {19, {"$1D", "repeat(grid1 x)"}, "repeat(grid1 x)"},
        {19, {"$1D", "repeat(grid(x) {x}"}, "repeat(grid(x) {x}"},
        {19, {"$1D", "repeat(variable) v"}, "repeat(variable) v"},
        {19, {"$2D", "repeat(element1 {v}"}, "repeat(element1 {v}"},
        {20, {"$1D", "repeat(grid(z)){x}"}, "repeat(grid(z)){x}"},
        {20, {"$1D", "repeat(grid(x,x)){x}"}, "repeat(grid(x,x)){x}"},
        {20, {"$1D", "repeat(grid(x"}, "repeat(grid(x"},
        {20, {"$1D", "repeat(grid1){x}", "repeat(grid1(x)){x}"}, "repeat(grid1){x}"},
        {21, {"$1D", "repeat(grid1(x)){x}:count(1)", "repeat(grid1(t)){t}:count(1)"}, "repeat(grid1(t)){t}:count(1)"},
        {22, {"$1D", "repeat(grid(t,x)){x}"}, "repeat(grid(t,x)){x}"},
        {22, {"$2D", "repeat(grid(y t)){y}"}, "repeat(grid(y t)){y}"},
    };
    // Collects every code the table triggers, so it can be compared afterwards with the published
    // list.
    std::set<int> raised;
    for (const ErrorCase& c : cases) {
        // Joins the script lines with '|' so a failing row names its whole script in the gtest
        // output.
        SCOPED_TRACE(c.script.join(u'|').toStdString());
        // The last constructor argument is 1 here and 10000000 in other tests;
        // CapacityDoesNotChangeTheProgram shows that it does not change the compiled code.
        RKorvaDataLoader loader(c.script, 0, 1, nullptr);
        EXPECT_EQ(loader.AssembleCode(), c.code);
        // The return value and the ErrorCode member must agree, and Compiled must stay 0 whenever
        // compiling fails.
        EXPECT_EQ(loader.ErrorCode, c.code);
        EXPECT_EQ(loader.Compiled, 0);
        EXPECT_EQ(MessageOf(loader), QStringLiteral("Error in format (CODE:%1);\n").arg(c.code) + c.line);
        raised.insert(c.code);
    }
    // The published list of format errors is exactly what the compiler raises (the block limits
    // have their own tests).
    std::set<int> listed;
    // Each entry's number must be new to the set, and each entry must carry a non-empty meaning; a
    // duplicate number fails the insert check and prints the number.
    for (const auto& entry : kAllCompileErrors) {
        EXPECT_TRUE(listed.insert(ErrorNumber(entry.error)).second) << ErrorNumber(entry.error);
        EXPECT_NE(std::string(entry.meaning), "");
    }
    // No row in the table raises this error, so it is added by hand. After that, the set equality
    // requires every listed error to be raised by some row, and every raised code to be listed.
    raised.insert(ErrorNumber(CompileError::TooManyBlocks));
    EXPECT_EQ(listed, raised);
}

// With no lines at all, the code is still 1, but the message ends right after the parenthesis,
// with no ";\n" and no quoted line.
TEST(Compiler, EmptyScriptMessageHasNoLine)
{
    RKorvaDataLoader loader({}, 0, 1, nullptr);
    EXPECT_EQ(loader.AssembleCode(), 1);
    EXPECT_EQ(MessageOf(loader), "Error in format (CODE:1)");
    // Dimension stays -1 when no header was read; the $1D script in WorkedExample gives 0.
    EXPECT_EQ(loader.Dimension(), -1);
}

TEST(Compiler, WorkedExample)
{
    // A $1D script with an x grid ended by eof and, inside each grid step, a variable repeat ended
    // by a line feed.
    RKorvaDataLoader loader({"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"}, 0, 10000000, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    EXPECT_EQ(loader.Compiled, 1);
    // A successful compile sets Compiled but leaves Loaded() at 0, because LoadData has not run
    // yet.
    EXPECT_EQ(loader.Loaded(), 0);
    EXPECT_EQ(loader.Dimension(), 0);
    // The whole program is pinned literally, so a change to any emitted value breaks this line.
    EXPECT_EQ(CodeOf(loader), (std::vector<int> {50, 0, 0, 51, 16, 2, 50, 1, 0, 51, 14, 7, 60, 9, 60, 3}));
    ASSERT_EQ(loader.RepeatInfo().Length(), 2);
    // The grid entry takes kind 2, which is the same value GridParameterMasks expects for a grid
    // over x alone.
    const SRepeatInfo& grid = loader.RepeatInfo()[0];
    EXPECT_EQ(grid.kind, 2);
    EXPECT_EQ(grid.number, 0);
    // end=eof gives endKind 0 and no end texts; countVariable -1 means no count variable was
    // named.
    EXPECT_EQ(grid.endKind, 0);
    EXPECT_EQ(grid.countVariable, -1);
    EXPECT_EQ(grid.endTexts.Length(), 0);
    EXPECT_EQ(grid.fresh, 1);
    // base is 1 when the script gives no base clause; PolygonStatement shows that base(0) stores
    // 0.
    EXPECT_EQ(grid.base, 1);
    EXPECT_EQ(grid.occurrence, 0);
    const SRepeatInfo& variable = loader.RepeatInfo()[1];
    EXPECT_EQ(variable.kind, 32);
    EXPECT_EQ(variable.number, 0);
    // end=feed gives endKind 2 and stores a single unquoted end text, "_FEED_".
    EXPECT_EQ(variable.endKind, 2);
    ASSERT_EQ(variable.endTexts.Length(), 1);
    EXPECT_EQ(variable.endTexts[0].text, "_FEED_");
    EXPECT_EQ(variable.endTexts[0].quote, 0);
    ASSERT_EQ(loader.GridTable().Length(), 1);
    EXPECT_EQ(loader.GridTable()[0].number, 0);
    EXPECT_EQ(loader.GridTable()[0].mask, 2);
    // The message starts as "unchanged" to prove GetLoaderErrorMsg overwrites it. After a
    // successful compile with nothing loaded yet, it reports CODE:1000 with the trailing ";\n" and
    // no quoted line.
    QString message = "unchanged";
    loader.GetLoaderErrorMsg(message);
    EXPECT_EQ(message, "Error during importing data (CODE:1000);\n");
}

TEST(Compiler, CapacityDoesNotChangeTheProgram)
{
    // A $2D script with count variables n1 and n2, a grid over x and y, and an element repeat
    // holding a polygon statement.
    const QStringList script = {"$2D", "n1", "repeat(grid(x,y)){x,y}:count(n1)", "n2", "repeat(element){",
        "  polygon(grid):count(3)", "  }:count(n2)"};
    RKorvaDataLoader small(script, 0, 1, nullptr);
    RKorvaDataLoader large(script, 0, 10000000, nullptr);
    ASSERT_EQ(small.AssembleCode(), 0);
    ASSERT_EQ(large.AssembleCode(), 0);
    // Programs compiled with the two different constructor values must be identical, entry for
    // entry.
    EXPECT_EQ(CodeOf(small), CodeOf(large));
    EXPECT_EQ(small.RepeatInfo().Length(), large.RepeatInfo().Length());
    // A second compile of the same loader starts afresh.
    ASSERT_EQ(small.AssembleCode(), 0);
    // If the first compile's code were kept, the second program would be longer than large's and
    // this comparison would fail.
    EXPECT_EQ(CodeOf(small), CodeOf(large));
}

TEST(Compiler, LaterBlocksShareTheirRepeatEntry)
{
    RKorvaDataLoader loader(
        {"$2D", "n1,n2", "repeat(grid1(x)){x}:count(n1)", "repeat(grid2(y)){y}:count(n2)", "repeat(grid1){",
            "  repeat(grid2){", "    repeat(variable){v}:end=feed", "    }:ignore=('a')", "  }", "repeat(variable){v}"},
        0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    const std::vector<int> code = CodeOf(loader);
    // n1, n2, then the four blocks and the last variable repeat.
    EXPECT_EQ(std::vector<int>(code.begin(), code.begin() + 9), (std::vector<int> {5, 1, 5, 2, 50, 0, 0, 51, 12}));
    // Collects the two values that sit between each 50 and the 51 three places later. The loop
    // bound keeps i + 2 inside the code.
    std::vector<std::pair<int, int>> opened;
    for (size_t i = 0; i + 2 < code.size(); ++i)
        if (code[i] == 50 && code[i + 3] == 51)
            opened.emplace_back(code[i + 1], code[i + 2]);
    // The first value of each pair follows the three RepeatInfo entries in order: 0 for grid1, 1
    // for grid2, 2 for the variable repeat. The second value rises by one each time a later block
    // reuses the same entry.
    EXPECT_EQ(opened, (std::vector<std::pair<int, int>> {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}));
    // There are only three entries, because later blocks naming grid1, grid2 or variable reuse the
    // entry opened by the first block.
    ASSERT_EQ(loader.RepeatInfo().Length(), 3);
    // count(n1) gives endKind 1 and countVariable 1; the code for "n1,n2" at the start carries 1
    // and 2 after each 5.
    EXPECT_EQ(loader.RepeatInfo()[0].endKind, 1);
    EXPECT_EQ(loader.RepeatInfo()[0].countVariable, 1);
    EXPECT_EQ(loader.RepeatInfo()[1].occurrence, 1);
    // IGNORE on the second block of grid 2 belongs to that block only.
    EXPECT_EQ(loader.RepeatInfo()[1].ignoreTexts[0].Length(), 0);
    ASSERT_EQ(loader.RepeatInfo()[1].ignoreTexts[1].Length(), 1);
    EXPECT_EQ(loader.RepeatInfo()[1].ignoreTexts[1][0].text, "a");
    // The first block's end condition stays with the entry.
    EXPECT_EQ(loader.RepeatInfo()[1].endKind, 1);
    // count(n2) on grid2's defining block gives countVariable 2, and later reuses do not overwrite
    // it.
    EXPECT_EQ(loader.RepeatInfo()[1].countVariable, 2);
    // Both variable repeats share entry 2; its endKind 2 comes from the first one, which has
    // end=feed, since the second has no end clause.
    EXPECT_EQ(loader.RepeatInfo()[2].kind, 32);
    EXPECT_EQ(loader.RepeatInfo()[2].endKind, 2);
}

// Lists built up during the compile end with exactly the texts and grids given, in order, and
// a later block finds its entry among many (grids of any mask share one).
TEST(Compiler, ListsAndTablesKeepExactLengthsAndLookups)
{
    // Odd-numbered grids take x alone (mask 2); even-numbered grids take x and y (mask 6). The
    // three extra blocks reuse grid7 twice and grid299 once.
    QStringList script = {"$2D"};
    constexpr int kGrids = 300;
    for (int i = 0; i < kGrids; ++i)
        script << QStringLiteral("repeat(grid%1(%2)){x}:count(1)").arg(i).arg(i % 2 ? "x" : "x,y");
    script << "repeat(grid7){v}:ignore=('a','b'):ignore=('c')"
           << "repeat(grid299){v}"
           << "repeat(grid7){v}";
    RKorvaDataLoader loader(script, 0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0) << MessageOf(loader).toStdString();
    ASSERT_EQ(loader.GridTable().Length(), kGrids);
    EXPECT_EQ(loader.GridTable()[7].number, 7);
    EXPECT_EQ(loader.GridTable()[7].mask, 2);
    EXPECT_EQ(loader.GridTable()[8].mask, 6);
    // The three extra blocks add no entries, so the count stays at one entry per grid.
    ASSERT_EQ(loader.RepeatInfo().Length(), kGrids);
    const SRepeatInfo& seven = loader.RepeatInfo()[7];
    // grid7 is used in two later blocks, so its occurrence is 2. grid299 is used in one later
    // block, so it is 1. grid6 is never reused and stays 0.
    EXPECT_EQ(seven.occurrence, 2);
    // The two ignore clauses on the same block add to one list in order (a, b, c). The second
    // reuse of grid7 has no ignore clause, so its list stays empty.
    ASSERT_EQ(seven.ignoreTexts[1].Length(), 3);
    EXPECT_EQ(seven.ignoreTexts[1][0].text, "a");
    EXPECT_EQ(seven.ignoreTexts[1][2].text, "c");
    EXPECT_EQ(seven.ignoreTexts[2].Length(), 0);
    EXPECT_EQ(loader.RepeatInfo()[299].occurrence, 1);
    EXPECT_EQ(loader.RepeatInfo()[6].occurrence, 0);
    // Three end texts in one clause are kept in the order written.
    RKorvaDataLoader ends({"$1D", "repeat(grid(x)){x}:end=('e1','e2','e3')"}, 0, 1, nullptr);
    ASSERT_EQ(ends.AssembleCode(), 0);
    ASSERT_EQ(ends.RepeatInfo()[0].endTexts.Length(), 3);
    EXPECT_EQ(ends.RepeatInfo()[0].endTexts[2].text, "e3");
}

TEST(Compiler, GridParameterMasks)
{
    struct Case {
        const char* list;
        int mask;
    };
    // The mask adds up its parameters: t is 1, x is 2 and y is 4, so "t,x,y" gives 7. A list
    // separated by a space with a trailing comma ("y x,") still gives 6, and an empty list gives
    // 0.
    const Case cases[] = {{"t,x,y", 7}, {"", 0}, {"y x,", 6}, {"x", 2}, {"t", 1}, {"y", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The grid's number comes from the digits in its name, so grid3 gives 3.
        RKorvaDataLoader loader({"$2D", QStringLiteral("repeat(grid3(%1)){x}:count(1)").arg(c.list)}, 0, 1, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        ASSERT_EQ(loader.GridTable().Length(), 1);
        EXPECT_EQ(loader.GridTable()[0].number, 3);
        EXPECT_EQ(loader.GridTable()[0].mask, c.mask);
        // A grid entry's kind equals its parameter mask.
        EXPECT_EQ(loader.RepeatInfo()[0].kind, c.mask);
        EXPECT_EQ(loader.RepeatInfo()[0].number, 3);
    }
    // A $1D script still compiles when the grid list includes y.
    RKorvaDataLoader oneD({"$1D", "repeat(grid(x,y)){x}:end=eof"}, 0, 1, nullptr);
    EXPECT_EQ(oneD.AssembleCode(), 0);
}

TEST(Compiler, ConditionsAndTexts)
{
    // The four blocks have no grid, so the test checks only their end, next and ignore clauses.
    RKorvaDataLoader loader({"$1D", "{x}:end=eof:count(2)", "{x}:end(n4)=(\"A\", 'b')", "{x}:next(n2)=('t=')",
                                "{x}:end(n5)=eof:ignore=('p'):ignore=(\"Q\")"},
        0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    ASSERT_EQ(loader.RepeatInfo().Length(), 4);
    // When a block has both end=eof and count(2), the entry keeps the count: endKind 1 and count
    // 2.
    EXPECT_EQ(loader.RepeatInfo()[0].endKind, 1);
    EXPECT_EQ(loader.RepeatInfo()[0].count, 2);
    EXPECT_EQ(loader.RepeatInfo()[0].countVariable, -1);
    const SRepeatInfo& end = loader.RepeatInfo()[1];
    EXPECT_EQ(end.endKind, 2);
    EXPECT_EQ(end.countVariable, 4);
    ASSERT_EQ(end.endTexts.Length(), 2);
    EXPECT_EQ(end.endTexts[0].text, "A");
    // Double quotes store quote 1 and single quotes store quote 0.
    EXPECT_EQ(end.endTexts[0].quote, 1);
    EXPECT_EQ(end.endTexts[1].text, "b");
    EXPECT_EQ(end.endTexts[1].quote, 0);
    // next(n2)=(...) gives endKind 3, takes n2 as its count variable, and stores the text to
    // match.
    EXPECT_EQ(loader.RepeatInfo()[2].endKind, 3);
    EXPECT_EQ(loader.RepeatInfo()[2].countVariable, 2);
    EXPECT_EQ(loader.RepeatInfo()[2].endTexts[0].text, "t=");
    const SRepeatInfo& eof = loader.RepeatInfo()[3];
    // end(n5)=eof keeps endKind 0 for eof but still records n5 as the count variable.
    EXPECT_EQ(eof.endKind, 0);
    EXPECT_EQ(eof.countVariable, 5);
    // Two ignore clauses on a plain block add to ignoreTexts[0] in order.
    ASSERT_EQ(eof.ignoreTexts[0].Length(), 2);
    EXPECT_EQ(eof.ignoreTexts[0][0].text, "p");
    EXPECT_EQ(eof.ignoreTexts[0][1].text, "Q");
    // A block without a grid has kind 0 and number -1.
    EXPECT_EQ(eof.kind, 0);
    EXPECT_EQ(eof.number, -1);
}

TEST(Compiler, PolygonStatement)
{
    RKorvaDataLoader loader(
        {"$2D", "repeat(grid1(x,y)){x,y}:count(3)", "polygon(grid1):end(n2)=eof:base(0)", "x"}, 0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    // The program for a polygon statement after a grid definition, including the trailing x
    // statement, is pinned literally.
    EXPECT_EQ(CodeOf(loader), (std::vector<int> {50, 0, 0, 51, 9, 2, 3, 60, 3, 52, 1, 1, 0, 51, 18, 6, 60, 13, 2}));
    const SRepeatInfo& polygon = loader.RepeatInfo()[1];
    // The polygon entry has kind 64 and no grid number.
    EXPECT_EQ(polygon.kind, 64);
    EXPECT_EQ(polygon.number, -1);
    EXPECT_EQ(polygon.endKind, 0);
    EXPECT_EQ(polygon.countVariable, 2);
    EXPECT_EQ(polygon.base, 0);
}

// Statements separated by spaces, by a slash, or by line breaks, plus an empty block, give this
// one pinned sequence.
TEST(Compiler, StatementsFollowEachOtherWithoutSeparator)
{
    RKorvaDataLoader loader({"$2D", "t x", "y/v3 n7 skip", "{}", "x"}, 0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    EXPECT_EQ(CodeOf(loader), (std::vector<int> {1, 2, 3, 10, 4, 3, 5, 7, 9, 50, 0, 0, 51, 16, 60, 12, 2}));
}

// Builds a $1D script of levels lines "{", one line "x", then levels lines "}".
QStringList Nested(int levels)
{
    QStringList script = {"$1D"};
    for (int i = 0; i < levels; ++i)
        script.append("{");
    script.append("x");
    for (int i = 0; i < levels; ++i)
        script.append("}");
    return script;
}

TEST(Compiler, ThousandNestedBlocksCompileAndOneMoreIsRefused)
{
    RKorvaDataLoader deepest(Nested(kMaxBlockDepth), 0, 1, nullptr);
    ASSERT_EQ(deepest.AssembleCode(), 0);
    // Each nesting level adds 7 code entries, and the x statement adds 1 more.
    EXPECT_EQ(deepest.Code().Length(), kMaxBlockDepth * 7 + 1);
    // Depth goes back to 0 once all blocks have closed.
    EXPECT_EQ(deepest.Compiler().Depth, 0);

    RKorvaDataLoader tooDeep(Nested(kMaxBlockDepth + 1), 0, 1, nullptr);
    EXPECT_EQ(tooDeep.AssembleCode(), 2);
    QString message;
    tooDeep.GetLoaderErrorMsg(message);
    // The nesting limit fails with code 2 and quotes the "{" line that went past the limit.
    EXPECT_EQ(message, "Error in format (CODE:2);\n{");
}

TEST(Compiler, HundredBlocksShareOneEntryAndOneMoreIsRefused)
{
    // One block defines the grid and ends it at eof; the other count - 1 blocks reuse it, each
    // with its own ignore text.
    auto blocks = [](int count) {
        QStringList script = {"$1D", "repeat(grid(x)){x}:end=eof"};
        for (int i = 1; i < count; ++i)
            script.append("repeat(grid){x}:ignore=('z')");
        return script;
    };
    RKorvaDataLoader full(blocks(kMaxOccurrences), 0, 1, nullptr);
    ASSERT_EQ(full.AssembleCode(), 0);
    // occurrence counts the reusing blocks, so kMaxOccurrences blocks give kMaxOccurrences - 1.
    // The last reuse's ignore list is at that index.
    EXPECT_EQ(full.RepeatInfo()[0].occurrence, kMaxOccurrences - 1);
    EXPECT_EQ(full.RepeatInfo()[0].ignoreTexts[kMaxOccurrences - 1].Length(), 1);

    RKorvaDataLoader over(blocks(kMaxOccurrences + 1), 0, 1, nullptr);
    // One more reuse than the limit allows fails with code 2, the same code as the nesting limit.
    EXPECT_EQ(over.AssembleCode(), 2);
}

} // namespace
} // namespace korva
