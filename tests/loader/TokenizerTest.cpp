/*
 * Tests for the script tokenizer of RKorvaDataLoader. GetWord takes the next token from the script
 * lines, returns its code and leaves the upper-cased token text in Compiler().Word. AnalizeWord
 * sorts that text into a code and a suffix number, and GetQuotedText reads a quoted text with its
 * case kept. Most tests are tables whose cases are labelled with SCOPED_TRACE, so a failure names
 * its case.
 */
#include "loader/RKorvaDataLoader.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace korva {
namespace {

using Tokens = std::vector<std::pair<int, QString>>;

// Collects (code, word) pairs until kTokenEnd. The cap of 100 calls makes a tokenizer that never
// reaches the end fail the comparison instead of hanging the test.
Tokens ReadAll(const QStringList& script)
{
    RKorvaDataLoader loader(script, 0, 1, nullptr);
    Tokens tokens;
    for (int i = 0; i < 100; ++i) {
        const int token = loader.GetWord();
        if (token == kTokenEnd)
            break;
        // Word is read right after each call, because the next GetWord overwrites it.
        tokens.emplace_back(token, loader.Compiler().Word);
    }
    return tokens;
}

struct TokenCase {
    const char* name;
    QStringList script;
    Tokens expected;
};

TEST(Tokenizer, SplitsScriptsIntoClassifiedUpperCaseTokens)
{
    // The cases pin where tokens split. "-5" is one token but "- 5" and "+x" are two. A second
    // minus starts a new token ("--5" gives "-" then "-5"). "3.5e2" splits at the dot into four
    // tokens. A "#" drops the rest of its line. No token spans two lines.
    const std::vector<TokenCase> cases = {
        {"header small letters", {"$1d"}, {{1009, "$1D"}}},
        {"dollar alone then blank", {"$ x"}, {{1009, "$"}, {1011, "X"}}},
        {"dollar at line end", {"$", "x"}, {{1009, "$"}, {1011, "X"}}},
        {"dollar takes letters and digits only", {"$2d_\u00b2"}, {{1009, "$2D"}, {1000, "_"}, {1000, "\u00b2"}}},
        {"nested repeat", {"repeat(grid1(x))"},
            {{1011, "REPEAT"}, {1003, "("}, {1011, "GRID1"}, {1003, "("}, {1011, "X"}, {1004, ")"}, {1004, ")"}}},
        {"minus digit", {"-5"}, {{1010, "-5"}}},
        {"minus blank digit", {"- 5"}, {{1000, "-"}, {1010, "5"}}},
        {"plus letter", {"+x"}, {{1000, "+"}, {1011, "X"}}},
        {"two minus", {"--5"}, {{1000, "-"}, {1010, "-5"}}},
        {"decimal", {"3.5e2"}, {{1010, "3"}, {1000, "."}, {1010, "5"}, {1011, "E2"}}},
        {"underscore word", {"v_1"}, {{1011, "V_1"}}},
        {"comment ends line", {"x, # y", "z"}, {{1011, "X"}, {1008, ","}, {1011, "Z"}}},
        {"tabs", {"\tx\t\ty"}, {{1011, "X"}, {1011, "Y"}}},
        {"punctuation", {"{}()/:=,[]"},
            {{1001, "{"}, {1002, "}"}, {1003, "("}, {1004, ")"}, {1005, "/"}, {1006, ":"}, {1007, "="}, {1008, ","},
                {1012, "["}, {1013, "]"}}},
        {"other character", {"@;"}, {{1000, "@"}, {1000, ";"}}},
        {"letters of any script", {"\u00e9t\u00e9 \u03b1\u03b2"}, {{1011, "\u00c9T\u00c9"}, {1011, "\u0391\u0392"}}},
        {"token ends at line end", {"ab", "cd"}, {{1011, "AB"}, {1011, "CD"}}},
        {"blank lines and comments only", {"", "  # c", "#"}, {}},
        {"no lines", {}, {}},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.script), c.expected);
    }
}

// At the end of the script, Word keeps the last token "X". Line has moved to 2, onto the
// comment-only line. Every later call returns kTokenEnd again.
TEST(Tokenizer, EndOfScriptLeavesWordAndRepeats)
{
    RKorvaDataLoader loader({"x", "  # only a comment"}, 0, 1, nullptr);
    EXPECT_EQ(loader.GetWord(), 1011);
    EXPECT_EQ(loader.GetWord(), kTokenEnd);
    EXPECT_EQ(loader.Compiler().Word, "X");
    EXPECT_EQ(loader.Compiler().Line, 2);
    EXPECT_EQ(loader.GetWord(), kTokenEnd);
}

// PeekLetter returns 0 with the upper-cased letter at Column of Line, and PeekLetterWithCase
// returns the same letter with its case kept. It returns 1 once Column is past the line's end and
// 2 once Line is past the last script line. Assigning Column and Line moves the read position
// directly.
TEST(Tokenizer, PeekReportsLineAndScriptEnds)
{
    RKorvaDataLoader loader({"a"}, 0, 1, nullptr);
    QChar ch;
    EXPECT_EQ(loader.PeekLetter(ch), 0);
    EXPECT_EQ(ch, u'A');
    EXPECT_EQ(loader.PeekLetterWithCase(ch), 0);
    EXPECT_EQ(ch, u'a');
    loader.Compiler().Column = 1;
    EXPECT_EQ(loader.PeekLetter(ch), 1);
    loader.Compiler().Line = 1;
    EXPECT_EQ(loader.PeekLetter(ch), 2);
}

// AnalizeWord classifies Compiler().Word. Words that take no suffix give number -1, and a
// suffix-taking word without digits gives 0. Leading zeros are read as a number, so "V007" gives
// 7. Any other tail gives code 0, as do "V_1" and "GRIDX". "V2147483648" also gives code 0, since
// its suffix is past the int range.
TEST(Tokenizer, KeywordCodesAndNumbers)
{
    struct Case {
        const char* word;
        int code;
        int number;
    };
    const Case cases[] = {
        {"T", 1, -1},
        {"X", 2, -1},
        {"Y", 3, -1},
        {"V", 4, 0},
        {"V12", 4, 12},
        {"V007", 4, 7},
        {"N", 5, 0},
        {"N3", 5, 3},
        {"POLYGON", 6, -1},
        {"SKIP", 9, -1},
        {"REPEAT", 10, -1},
        {"IGNORE", 11, -1},
        {"SDELIMITER", 12, -1},
        {"CDELIMITER", 13, -1},
        {"COUNT", 21, -1},
        {"END", 22, -1},
        {"NEXT", 23, -1},
        {"BASE", 24, -1},
        {"GRID", 31, 0},
        {"GRID2", 31, 2},
        {"ELEMENT", 32, 0},
        {"ELEMENT3", 32, 3},
        {"VARIABLE", 33, 0},
        {"VARIABLE2", 0, -1},
        {"NEXT1", 0, -1},
        {"V_1", 0, -1},
        {"GRIDX", 0, -1},
        {"EOF", 0, -1},
        {"FEED", 0, -1},
        {"V2147483647", 4, 2147483647},
        {"V2147483648", 0, -1},
        {"ELEMENTS", 0, -1},
        {"Z", 0, -1},
    };
    // One loader with an empty script serves every case, since AnalizeWord reads only the Word
    // assigned here.
    RKorvaDataLoader loader({}, 0, 1, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        loader.Compiler().Word = QString::fromLatin1(c.word);
        // Starting at 99 shows that AnalizeWord writes number in every case, including the -1
        // ones.
        int number = 99;
        EXPECT_EQ(loader.AnalizeWord(number), c.code);
        EXPECT_EQ(number, c.number);
    }
}

// GetSuffixNumber gives -1 for an empty suffix, for a suffix with a non-digit, and for one too
// large to read.
TEST(Tokenizer, SuffixNumber)
{
    EXPECT_EQ(RKorvaDataLoader::GetSuffixNumber("GRID007", "GRID"), 7);
    EXPECT_EQ(RKorvaDataLoader::GetSuffixNumber("GRID", "GRID"), -1);
    EXPECT_EQ(RKorvaDataLoader::GetSuffixNumber("GRID1A", "GRID"), -1);
    EXPECT_EQ(RKorvaDataLoader::GetSuffixNumber("V99999999999", "V"), -1);
}

// GetQuotedText returns 0 with the text, and a quote index of 0 for a single mark or 1 for a
// double one. A backslash takes the next character literally, so "\n" is "n". It returns 3 when
// the first non-blank character is not a quotation mark or the text is not closed on its own line.
// It returns 2 when only blanks remain.
TEST(Tokenizer, QuotedTexts)
{
    struct Case {
        const char* name;
        QStringList script;
        int result;
        QString text;
        int quote;
    };
    const Case cases[] = {
        {"escaped single quote", {"'it\\'s'"}, 0, "it's", 0},
        {"escaped backslash", {"\"a\\\\b\""}, 0, "a\\b", 1},
        {"backslash n is n", {"'\\n'"}, 0, "n", 0},
        {"other mark needs no escape", {"\"it's\""}, 0, "it's", 1},
        {"hash is text", {"'# x'"}, 0, "# x", 0},
        {"case kept", {"'AbC'"}, 0, "AbC", 0},
        {"before it blanks, lines, comments", {"  # c", "", "  'a'"}, 0, "a", 0},
        {"not closed on its line", {"'abc", "'"}, 3, "", -1},
        {"backslash at line end", {"'abc\\", "'"}, 3, "", -1},
        {"no quotation mark", {"abc"}, 3, "", -1},
        {"script ends", {"  "}, 2, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RKorvaDataLoader loader(c.script, 0, 1, nullptr);
        QString text;
        int quote = -1;
        EXPECT_EQ(loader.GetQuotedText(text, quote), c.result);
        if (c.result == 0) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(quote, c.quote);
        }
    }
}

// A failed quoted read leaves the position where it was, so the following GetWord still finds "x".
TEST(Tokenizer, MissingQuotationMarkIsNotConsumed)
{
    RKorvaDataLoader loader({"  x"}, 0, 1, nullptr);
    QString text;
    int quote = 0;
    EXPECT_EQ(loader.GetQuotedText(text, quote), 3);
    EXPECT_EQ(loader.GetWord(), 1011);
    EXPECT_EQ(loader.Compiler().Word, "X");
}

} // namespace
} // namespace korva
