/*
 * Checks the built-in format list and the helpers it is built from. BuiltinFormats must give
 * nineteen blocks in a fixed order, each with a known description and line count, and each script
 * must assemble. The block reader turns \begin … \end headers into named script blocks. The
 * splitters break text into lines and comma items.
 */
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(BuiltinFormats, NineteenInOrderAndEveryOneCompiles)
{
    const std::vector<FormatBlock> formats = BuiltinFormats();
    // Each format is matched by index, so the order of the list is checked as well as the
    // contents.
    struct Expected {
        const char* description;
        int lines;
    };
    const Expected expected[] = {
        {"v=f(x)", 2},
        {"v=f(t)", 2},
        {"v=f(t,x)", 9},
        {"v=f(x,y)", 9},
        {"v=f([x,y])", 4},
        {"v=f([x,y]) with element (value on grid)", 9},
        {"v=f([x,y]) with element (value on element)", 10},
        {"v=f(t,x,y)", 12},
        {"v=f(t,[x,y])", 9},
        {"v=f(t,[x,y]) with element (value on grid)", 13},
        {"v=f(t,[x,y]) with element (value on element)", 13},
        {"ZEMB-1D (Show Result Text ...) without time parameter", 6},
        {"ZEMB-1D (Show Result Text ...) time parameter=\"t\"", 8},
        {"ZEMB-1D (output to ASCII text)", 9},
        {"ZEMB-2D (Show Result Text ...) without time parameter", 5},
        {"ZEMB-2D (Show Result Text ...) time parameter=\"t\"", 7},
        {"ZEMB-2D (output to ASCII text)", 13},
        {"Valdo Tecplot format (last step only)", 11},
        {"Valdo Tecplot format (with time step)", 12},
    };
    ASSERT_EQ(formats.size(), std::size(expected));
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(formats[i].description.toStdString());
        EXPECT_EQ(formats[i].description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(formats[i].lines.size(), expected[i].lines);
        // Only assembling is checked; no data file is loaded, so a zero result shows the script
        // itself compiles.
        RKorvaDataLoader loader(formats[i].lines, 0, 1, nullptr);
        EXPECT_EQ(loader.AssembleCode(), 0);
    }
    // Leading blanks and quotation marks are kept exactly.
    EXPECT_EQ(formats[14].lines[4], "  }:end=eof:ignore=(\"(\",\")\")");
    EXPECT_EQ(formats[15].lines[5], "    }:next=('t='):ignore=(\"(\",\")\")");
    EXPECT_EQ(formats[17].lines[6], "repeat(grid1     ){y}");
    EXPECT_EQ(formats[18].lines[7], " repeat(variable){");
    EXPECT_EQ(formats[0].lines[1], "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof");
}

TEST(FormatBlocks, BlockSyntax)
{
    // Trace: "stray line" lies outside any block and is dropped. "\\END " with a trailing blank
    // stays a script line of block 0, and "\\end" closes the block, so the header keyword ignores
    // case.
    const QStringList lines = {
        "stray line",
        "\\begin \"a \"\"quoted\"\", name\" extra",
        "$1D",
        "  x",
        "\\END ",
        "\\end",
        "",
        "\\BEGIN",
        "\\END",
        "  \\Begin plain,second",
        "\\BEGIN",
        "t",
        "\\END",
        "\\BEGIN open",
        "$2D",
    };
    const std::vector<FormatBlock> blocks = ReadFormatBlocks(lines);
    ASSERT_EQ(blocks.size(), 4u);
    // A doubled quote inside a quoted description becomes one quote, a comma inside the quotes is
    // kept, and the text after the closing quote is dropped.
    EXPECT_EQ(blocks[0].description, "a \"quoted\", name");
    EXPECT_EQ(blocks[0].lines, QStringList({"$1D", "  x", "\\END "}));
    EXPECT_EQ(blocks[1].description, "");
    EXPECT_TRUE(blocks[1].lines.isEmpty());
    // A header inside a block is a script line; the block left open at the end is kept.
    EXPECT_EQ(blocks[2].description, "plain");
    EXPECT_EQ(blocks[2].lines, QStringList({"\\BEGIN", "t"}));
    EXPECT_EQ(blocks[3].description, "open");
    EXPECT_EQ(blocks[3].lines, QStringList({"$2D"}));
}

TEST(FormatBlocks, SplitLinesAndCommaText)
{
    // CR LF, LF and a lone CR each end a line. A final line ending adds no empty line, but an
    // empty line between two others is kept.
    EXPECT_EQ(SplitScriptLines("a\r\nb\nc\rd\r\n"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitScriptLines("a\n\nb"), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitScriptLines("").isEmpty());
    // Blanks around items are trimmed, a quoted part joins the text after it ("b c" then "d"), and
    // a trailing comma adds an empty last item. Blank-only text gives no items at all.
    EXPECT_EQ(SplitCommaText("  a, \"b c\"  d,"), QStringList({"a", "b c", "d", ""}));
    EXPECT_EQ(SplitCommaText("\"\""), QStringList({""}));
    EXPECT_TRUE(SplitCommaText(" \t ").isEmpty());
}

} // namespace
} // namespace korva
