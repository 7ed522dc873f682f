/*
 * Tests for reading data values. ExtractValue's rule for the first number in a text is checked,
 * along with bit-exact rounding of plain decimals against std::from_chars. SeparateText's
 * splitting at blanks and commas is checked too. ValueReader is tested as it takes value texts
 * from a DataLineSource over a TextFileReader, both serial and threaded. The long-line test builds
 * its expectation by splitting each whole line with SeparateText and ExtractValue, then compares
 * it with what PeekNextValue and GetValue yield one value at a time. ImportFixture tests run whole
 * scripts on data text and check the grids, stored values and messages that result.
 */
#include "loader/DataLineSource.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/ValueReader.h"
#include "platform/CodePage.h"
#include "platform/TextFile.h"
#include "tests/loader/ImportTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace korva {
namespace {

using testing::ImportFixture;

// ExtractValue returns 0 when it finds a number and 1 when not. A text may start with some
// punctuation and signs ("(", "\"", "=+", "--"), but not with a letter ("x=1.5", "N=100"). A
// trailing unit is dropped after the mantissa ("1.5kg", "5.e3x"). "5e3x", "5.1e3x" and an exponent
// without digits ("5.1e", "5e+") reject the whole text. A value out of range ("1e999") is not
// found.
TEST(ValueReader, ExtractValueFindsTheFirstNumber)
{
    const struct {
        const char* text;
        bool found;
        double value;
    } cases[] = {
        {"12", true, 12},
        {"12.5", true, 12.5},
        {"-3.25e+2", true, -325},
        {"1.5D-3", true, 0.0015},
        {"5.", true, 5},
        {".5", true, 0.5},
        {"(1.5)", true, 1.5},
        {"1.5kg", true, 1.5},
        {"12a", true, 12},
        {"1.2.3", true, 1.2},
        {"5e", true, 5},
        {"5.e3x", true, 5000},
        {"--5", true, -5},
        {"\"7.25\"", true, 7.25},
        {"=+2", true, 2},
        {"-.5", true, -0.5},
        {"1.e3", true, 1000},
        {"+5", true, 5},
        {"5e+3", true, 5000},
        {"1.5-2", true, 1.5},
        {"7-", true, 7},
        {"5e3x", false, 0},
        {"5.1e3x", false, 0},
        {"5.1e", false, 0},
        {"5e+", false, 0},
        {"5.e-", false, 0},
        {"5.x", false, 0},
        {"x=1.5", false, 0},
        {"N=100", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"", false, 0},
        {".E5", false, 0},
        {"1e999", false, 0},
        {"\u00e91", false, 0},
    };
    for (const auto& c : cases) {
        // -99 is a marker; value is checked only when a number is found.
        double value = -99.0;
        const int result = RKorvaDataLoader::ExtractValue(QString::fromUtf8(c.text), value);
        EXPECT_EQ(result, c.found ? 0 : 1) << c.text;
        if (c.found) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// Plain decimals take a short path of their own; it must give exactly the double the general
// conversion gives, bit for bit, also at the edges of where it applies.
TEST(ValueReader, PlainDecimalsAreCorrectlyRounded)
{
    // These hand-picked texts sit at the edges of where the short path applies. They include
    // integers around 2^53, where doubles stop holding every integer, 19 and 20 digit mantissas,
    // tiny fractions, negative zero and long runs of leading zeros.
    std::vector<std::string> texts = {"0", "-0", "-0.0", "0.1", "0.3", "-.5", "5.", "9007199254740992",
        "9007199254740993", "900719925474099.3", "0.9007199254740993", "1234567890123456789", "12345678901234567890",
        "0.0000000000000000000001", "0.00000000000000000000001", "123.4567890123", "-999.9999999999",
        "1.7976931348623157", "00000000000000000000001.5"};
    // A fixed seed keeps the random texts, and so any failure, the same on every run. Each text
    // has 0 to 17 decimals within ±1000.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> magnitude(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        char buffer[64];
        const int precision = static_cast<int>(random() % 18);
        const int n = std::snprintf(buffer, sizeof buffer, "%.*f", precision, magnitude(random));
        texts.emplace_back(buffer, static_cast<size_t>(n));
    }
    for (const std::string& text : texts) {
        double expected = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
        // The reference is valid only when from_chars reads the whole text.
        ASSERT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
        double value = 0.0;
        ASSERT_EQ(RKorvaDataLoader::ExtractValue(QString::fromStdString(text), value), 0) << text;
        // Comparing bit patterns also tells -0 from 0, which EXPECT_DOUBLE_EQ would accept as
        // equal.
        ASSERT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected)) << text;
    }
}

// The start position counts from 1. In "ab12.5cd", position 3 is "1", and the number "12.5" covers
// positions 3 to 6, so the result is 7. When no number is taken, as from "a" or in the rejected
// "5e3x", the start position comes back unchanged.
TEST(ValueReader, ExtractValueSubGivesThePositionAfterTheNumber)
{
    EXPECT_EQ(RKorvaDataLoader::ExtractValueSub(u"ab12.5cd", 3), 7);
    EXPECT_EQ(RKorvaDataLoader::ExtractValueSub(u"ab12.5cd", 1), 1);
    EXPECT_EQ(RKorvaDataLoader::ExtractValueSub(u"5.e3x", 1), 5);
    EXPECT_EQ(RKorvaDataLoader::ExtractValueSub(u"5e3x", 1), 1);
    EXPECT_EQ(RKorvaDataLoader::ExtractValueSub(u"5.", 1), 3);
}

// Each blank run and each comma ends a text. Two commas in a row give an empty text between them,
// but a trailing comma adds none. A double-quoted text stays whole with its marks, even when it
// holds blanks or commas. A blank line gives no texts at all.
TEST(ValueReader, SeparateTextSplitsAtBlanksAndCommas)
{
    const struct {
        const char* line;
        QStringList texts;
    } cases[] = {
        {"  1.5, 2 ,3,,4  ", {"1.5", "2", "3", "", "4"}},
        {",1", {"", "1"}},
        {"1,", {"1"}},
        {"1 , 2", {"1", "2"}},
        {"a \"b c, d\" e", {"a", "\"b c, d\"", "e"}},
        {"x\t\ty", {"x", "y"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) {
        QStringList texts;
        RKorvaDataLoader::SeparateText(QString::fromUtf8(c.line), texts);
        EXPECT_EQ(texts, c.texts) << c.line;
    }
}

// Lines long enough to be cut as they are read give the value texts, numbers and line ends a
// line cut whole gives, while only a window of their value texts is held at a time.
TEST(ValueReader, LongLinesAreCutAsTheyAreRead)
{
    // The seed is fixed so the random lines repeat on every run.
    std::mt19937 random(11);
    const char* const tokens[] = {"12", "-3.5", "1.5e3", "abc", "\"q, r\"", "7kg", "\"\"", "x=1"};
    const char* const separators[] = {" ", ",", " , ", "\t", ",,", "  ,", ", "};
    auto randomLine = [&](int values) {
        std::string line = random() % 2 ? "  " : "";
        for (int i = 0; i < values; ++i) {
            if (i > 0)
                line += separators[random() % std::size(separators)];
            line += tokens[random() % std::size(tokens)];
        }
        if (random() % 2)
            line += random() % 2 ? "," : "   ";
        return line;
    };
    // Long lines of several windows, short ones between them, a long line of blanks only and a
    // long line of empty value texts (commas).
    const std::vector<std::string> lines = {randomLine(30000), "1 2", randomLine(25000), std::string(70000, ' '),
        randomLine(3), std::string(70000, ','), "", randomLine(20000) + " last"};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lines.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const std::string& line : lines)
            file.write((line + "\n").c_str());
    }
    struct Taken {
        int64_t line;
        QString text;
        int status;
        double value;
        bool operator==(const Taken&) const = default;
    };
    std::vector<Taken> expected;
    for (size_t l = 0; l < lines.size(); ++l) {
        const QString line = QString::fromStdString(lines[l]);
        QStringList texts;
        RKorvaDataLoader::SeparateText(line, texts);
        // A line with no texts still counts as one empty value text, which is what the reader
        // yields for it.
        if (texts.isEmpty())
            texts.append(QString());
        for (const QString& text : texts) {
            double value = 0.0;
            // Every result other than kValueFound is folded into kValueNotNumber to match the
            // status GetValue reports.
            const int status = RKorvaDataLoader::ExtractValue(text, value) == kValueFound ? kValueFound : kValueNotNumber;
            expected.push_back({static_cast<int64_t>(l + 1), text, status, status == kValueFound ? value : 0.0});
        }
    }
    // More than four windows of texts ensure that the long lines are really cut more than once.
    ASSERT_GT(expected.size(), 4 * kValueTextWindow);
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "serial");
        TextFileReader file;
        ASSERT_TRUE(file.Open(path, CodePageUtf8));
        DataLineSource source(file, threaded);
        const std::vector<SRepeatInfo> repeats;
        ValueReader reader(repeats);
        std::vector<Taken> taken;
        size_t widestWindow = 0;
        std::pair<int64_t, int> position {-1, -1};
        QStringView text;
        // The text on view and LinesRead are recorded before GetValue takes the value and moves
        // on.
        while (reader.PeekNextValue(source, -1, text) == kValueFound) {
            Taken t {reader.LinesRead(), text.toString(), 0, 0.0};
            // ValueTexts is the window currently held; its size must stay within kValueTextWindow
            // even for the 70000-character lines.
            widestWindow = std::max(widestWindow, reader.ValueTexts.size());
            t.status = reader.GetValue(source, -1, t.value);
            if (t.status != kValueFound)
                t.value = 0.0;
            // Position compares as a pair, line first, so it must strictly increase across both
            // line ends and window cuts.
            ASSERT_GT(reader.Position(), position) << "every value taken moves the reader on";
            position = reader.Position();
            taken.push_back(t);
        }
        EXPECT_TRUE(taken == expected) << taken.size() << " value texts taken, " << expected.size() << " expected";
        EXPECT_LE(widestWindow, kValueTextWindow);
        // A positive TextsCut shows that the windowed path ran, not just the whole-line one.
        EXPECT_GT(reader.TextsCut(), 0);
    }
    // A line feed in the middle of a long line drops the rest of it, up to its very last value
    // text, which is the one on view when the data ends there.
    TextFileReader file;
    ASSERT_TRUE(file.Open(path, CodePageUtf8));
    DataLineSource source(file, false);
    const std::vector<SRepeatInfo> repeats;
    ValueReader reader(repeats);
    QStringView text;
    size_t first = 0;
    // For each line, up to 5000 of its texts other than the last are skipped before the line feed.
    // This tests a line feed from the middle of a window and also from its start.
    for (size_t l = 0; l < lines.size(); ++l) {
        SCOPED_TRACE(l);
        size_t count = 0;
        while (first + count < expected.size() && expected[first + count].line == static_cast<int64_t>(l + 1))
            ++count;
        // Each line contributes at least one expected text, so count - 1 cannot wrap below zero.
        for (size_t i = 0; i < std::min<size_t>(count - 1, 5000); ++i)
            reader.Skip(source, -1);
        ASSERT_EQ(reader.PeekNextValue(source, -1, text), kValueFound);
        reader.DoLineFeed(source);
        first += count;
        if (first < expected.size()) {
            ASSERT_EQ(reader.PeekNextValue(source, -1, text), kValueFound);
            EXPECT_EQ(text.toString(), expected[first].text);
            EXPECT_EQ(reader.LinesRead(), static_cast<int64_t>(l + 2));
        }
    }
    // At the end of the data the reader reports kValueNone. CurrentValue still holds the last
    // text, whose start and length index into DataLine.
    EXPECT_EQ(reader.PeekNextValue(source, -1, text), kValueNone);
    const SValueText last = reader.CurrentValue();
    EXPECT_EQ(reader.DataLine.mid(last.start, last.length), "last");
}

class ValueReaderImport : public ImportFixture { };

TEST_F(ValueReaderImport, QuotedNumbersAndIgnoreTexts)
{
    // The ignore texts are cut out of the data texts, which leaves "120" and "200" as numbers. The
    // quoted "1" still reads as the x value of the first point.
    auto loader = ImportOk({"$1D", "repeat(grid(x)){x,v}:end=eof:ignore=('N=','E=')"}, "\"1\" N=120\n2 E=200\n");
    ASSERT_EQ(loader->StoredValueCount(), 2);
    EXPECT_EQ(loader->GetScalar(0), 120);
    EXPECT_EQ(loader->GetScalar(1), 200);
    EXPECT_EQ(loader->Grids()[0].points[0].value[1], 1.0);

    // Single quotation marks ignore letter case, double ones keep it.
    auto single = ImportOk({"$1D", "repeat(grid(x)){x}:count(1):ignore=('abc')"}, "3xABCy4\n");
    EXPECT_EQ(single->Grids()[0].points[0].value[1], 3.0);
    int result = 0;
    // In double marks "abc" does not match "ABC", so "xABC4" stays, starts with a letter and fails
    // with result 2.
    auto exact = RunImport({"$1D", "repeat(grid(x)){x}:count(1):ignore=(\"abc\")"}, "xABC4\n", result);
    EXPECT_EQ(result, 2);
    // A text made of ignored texts only is skipped, as is the empty value of a blank line.
    auto brackets = ImportOk({"$1D", "repeat(grid(x)){x}:count(2):ignore=(\"(\",\")\")"}, "( 1\n\n)\n2\n");
    EXPECT_EQ(brackets->Grids()[0].points[1].value[1], 2.0);
}

TEST_F(ValueReaderImport, EmptyLineHoldsNoNumberWithoutIgnore)
{
    int result = 0;
    // Without an ignore list, the blank line's empty value is not a number, which stops the import
    // with result 2 and code 1002.
    auto loader = RunImport({"$1D", "repeat(grid(t)){t}:count(2)"}, "1\n\n2\n", result);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Message(*loader), "Error during importing data (CODE:1002);\n");
}

TEST_F(ValueReaderImport, LineFeedDropsTheRestOfTheLineOrTheNextLine)
{
    // "/" after the first of three values drops the other two.
    auto mid = ImportOk({"$1D", "repeat(grid(x)){x/}:end=eof"}, "1 9 9\n2 9\n");
    ASSERT_EQ(mid->Grids()[0].points.Length(), 2);
    EXPECT_EQ(mid->Grids()[0].points[1].value[1], 2.0);
    // "/" right after the last value of a line skips the whole following line.
    auto end = ImportOk({"$1D", "repeat(grid(x)){x/}:end=eof"}, "1\nskipped\n2\n");
    ASSERT_EQ(end->Grids()[0].points.Length(), 2);
    EXPECT_EQ(end->Grids()[0].points[1].value[1], 2.0);
    // SKIP and "/" at the end of the data do nothing.
    auto tail = ImportOk({"$1D", "repeat(grid(x)){x}:count(1)", "skip / skip"}, "1\n");
    EXPECT_EQ(tail->Grids()[0].points.Length(), 1);
    // DataLine still holds the last data line, which shows that the final SKIP and "/" read
    // nothing more.
    EXPECT_EQ(tail->DataLine, "1");
}

} // namespace
} // namespace korva
