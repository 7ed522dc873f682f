/*
 * Checks the display list that the recording calls build, byte by byte or through Decode. Each
 * record is a 16-bit code and a fixed payload, and text records also carry the UTF-16 units kept.
 * A new page begins with size, pen 1 and font 1 records (26 + 6 + 6 = 38 bytes), which tests skip
 * by size or by dropping three records. Host effects are checked too: orientation, page-control
 * visibility and the cursor reset.
 */
#include "PagesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace korva;
using korva::test::Decode;
using korva::test::TestHost;

TEST(Recording, NewPageStartsWithSizePenAndFont)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    ASSERT_NE(page, nullptr);
    const std::vector<uint8_t> expected = {
        0x01, 0x00, // size
        0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x72, 0x40, // 297.0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x6A, 0x40, // 210.0
        'm', 'm', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // unit
        0x04, 0x00, 0x01, 0x00, 0x00, 0x00, // pen 1
        0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, // font 1
    };
    // The page is incomplete until plexitEx appends the end record.
    ASSERT_EQ(page->stream.Size(), 38u);
    EXPECT_EQ(std::vector<uint8_t>(page->stream.Data(), page->stream.Data() + 38), expected);
    EXPECT_FALSE(page->IsComplete());
}

TEST(Recording, UnknownUnitMakesNoPageAndRecordsNothing)
{
    TestHost host;
    EXPECT_EQ(plsizeEx(297, 210, "yd"), nullptr);
    EXPECT_TRUE(host.pages.empty());
}

TEST(Recording, FirstPageOfABuildSetsThePrinterOrientation)
{
    TestHost host;
    // Only the first page after a deletion reports an orientation. The portrait second page adds
    // nothing, and after pl_DeleteAllPage a portrait page reports false.
    plsizeEx(297, 210, "mm");
    plsizeEx(100, 200, "mm");
    EXPECT_EQ(host.orientations, std::vector<bool> {true});
    pl_DeleteAllPage();
    plsizeEx(100, 200, "mm");
    EXPECT_EQ(host.orientations, (std::vector<bool> {true, false}));
}

TEST(Recording, DeleteAllPageHidesDeletesAndShows)
{
    TestHost host;
    // Deleting hides the page control and shows it again even when there are no pages. A null
    // entry in the list does not stop the others from being removed.
    pl_DeleteAllPage();
    EXPECT_EQ(host.visibility, (std::vector<bool> {false, true}));
    plsizeEx(297, 210, "mm");
    host.pages.push_back(nullptr);
    plsizeEx(297, 210, "mm");
    pl_DeleteAllPage();
    EXPECT_TRUE(host.pages.empty());
}

TEST(Recording, DefaultTables)
{
    TestHost host;
    const PlotTables& t = host.tables;
    EXPECT_EQ(t.PlotPen[1].color, 0x0000FF);
    EXPECT_EQ(t.PlotPen[9].color, 0x008080);
    EXPECT_DOUBLE_EQ(t.PlotPen[6].width, 0.5);
    EXPECT_EQ(t.PlotFont[0].faceName, QString::fromUtf8("ＭＳ Ｐゴシック"));
    EXPECT_EQ(t.PlotFont[3].faceName, QString::fromUtf8("ＭＳ Ｐ明朝"));
    EXPECT_EQ(t.PlotFont[3].psFont, "MS-PMincho");
    EXPECT_EQ(t.PlotFont[8].weight, 400);
}

TEST(Recording, ExitAppendsEndThenPublishesComplete)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // The writer is another thread: a reader that sees the flag sees the whole list.
    std::thread writer([page] {
        for (int i = 0; i < 10000; ++i)
            plotEx(page, i, i, 2);
        plexitEx(page);
    });
    while (!page->IsComplete())
        std::this_thread::yield();
    EXPECT_EQ(page->stream.Size(), 38u + 10000u * 26u + 2u);
    writer.join();
    EXPECT_EQ(Decode(page->stream).back().code, kRecEnd);
    // The reset comes from the writer thread, which is why the host counts it atomically.
    EXPECT_EQ(host.cursorResets, 1);
}

TEST(Recording, TextRecords)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    const size_t start = page->stream.Size();
    // A text record is 42 bytes plus 2 per UTF-16 unit kept. Count 0 keeps none, and "ABC" with
    // count 2 keeps "AB" (42 + 4 = 46), stored with x, y, height and angle.
    symbolEx(page, 1, 2, 3, "AB", 45, 0);
    EXPECT_EQ(page->stream.Size() - start, 42u);
    symbolEx(page, 1, 2, 3, "ABC", 45, 2);
    mdsymbEx(page, 1, 2, 3, "", 0, -1);
    rtsymbEx(page, 1, 2, 3, "", 0, -1);
    EXPECT_EQ(page->stream.Size() - start, 42u + 46u + 42u + 42u);
    const auto records = Decode(page->stream);
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[3].code, 5);
    EXPECT_EQ(records[4].text, "AB");
    EXPECT_EQ(records[4].values, (std::vector<double> {1, 2, 3, 45}));
    EXPECT_EQ(records[5].code, 6);
    EXPECT_EQ(records[5].n, -1);
    EXPECT_EQ(records[6].code, 7);
}

TEST(Recording, MarkersAsPlotRecords)
{
    TestHost host;
    struct Case {
        int n;
        size_t plots;
    } cases[] = {{-3, 8}, {-4, 5}, {-12, 10}, {-8, 11}, {-1, 10}, {-2, 4}};
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        // Empty text with a negative count records the marker as plot records only, starting with
        // a pen 3 move. For -8 the last record draws to (100, 51).
        symbolEx(page, 100, 50, 2, "", 0, c.n);
        auto records = Decode(page->stream);
        records.erase(records.begin(), records.begin() + 3);
        ASSERT_EQ(records.size(), c.plots) << c.n;
        for (const auto& r : records)
            EXPECT_EQ(r.code, kRecPlot);
        EXPECT_EQ(records.front().n, 3) << c.n;
        if (c.n == -8) {
            EXPECT_EQ(records.back().n, 2);
            EXPECT_NEAR(records.back().values[0], 100, 1e-12);
            EXPECT_NEAR(records.back().values[1], 51, 1e-12);
        }
    }
}

TEST(Recording, MarkerTurnsWithTheAngle)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Shape points are taken relative to the cell centre (0.5, 0.5), turned and placed at (x, y).
    // For example, (0.0, 0.2) becomes (-0.5, -0.3), and a 90 degree turn (x, y) -> (-y, x) gives
    // (0.3, -0.5).
    CenterSymbolEx(page, 0, 0, 1, 4, 90); // triangle: apex (0.5, 0.9) turns to the left
    const auto records = Decode(page->stream);
    const auto& apex = records[4].values;
    EXPECT_NEAR(apex[0], -0.4, 1e-12);
    EXPECT_NEAR(apex[1], 0.0, 1e-12);
    const auto& first = records[3].values; // (0.0, 0.2) -> (0.3, -0.5)
    EXPECT_NEAR(first[0], 0.3, 1e-12);
    EXPECT_NEAR(first[1], -0.5, 1e-12);
}

TEST(Recording, NumberFormats)
{
    struct Case {
        double value;
        int format;
        const char* text;
    } cases[] = {
        {3.14159, 52, " 3.14"},
        {2.5, 50, "   3."},
        {1234, -3, "1200"},
        {-2.5, 30, "-2."},
        {1234.5, -1, "1235"},
    };
    // Halves round upward in these cases: 2.5 gives 3 and -2.5 gives -2. Format 52 is 5 wide with
    // 2 decimals, and 50 keeps the point with no decimals.
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.value, c.format), c.text) << c.format;
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    numberEx(page, 1, 2, 3, 3.14159, 0, 52);
    EXPECT_EQ(Decode(page->stream).back().text, " 3.14");
}

TEST(Recording, FixedPayloadsOfEveryRecord)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    gentenEx(page, 1, 2);
    factorEx(page, 3);
    circleEx(page, 1, 2, 3, 4, 5, 6, 7);
    dashEx(page, 1, 2, 3, 4, 5);
    pladdpEx(page, 1, 2);
    plclptEx(page, 1);
    plrgbpEx(page, 0.1, 0.2, 0.3, 9);
    pl_SetRGBEx(page, 0.4, 0.5, 0.6);
    pl_SetWidthEx(page, 0.7);
    newpenEx(page, 0);
    plfontEx(page, 2);
    // Record order after the head: origin, factor, arc, dash, point, ring close, fill, colour,
    // width, pen, font. Index 9 is the fill, whose int field holds 9.
    EXPECT_EQ(page->stream.Size(), 38u + 18 + 10 + 58 + 42 + 18 + 6 + 34 + 26 + 10 + 6 + 6);
    const auto records = Decode(page->stream);
    EXPECT_EQ(records[5].values, (std::vector<double> {1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(records[9].n, 9);
    EXPECT_EQ(records[10].values, (std::vector<double> {0.4, 0.5, 0.6}));
}

TEST(Recording, TextWidth)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    EXPECT_EQ(pl_TextWidthEx(page, "", 1, 5), 0);
    const double narrow = pl_TextWidthEx(page, "i", 1, 5);
    const double wide = pl_TextWidthEx(page, "WWWW", 1, 5);
    EXPECT_GT(wide, narrow);
    // Width scales with height: doubling the height doubles it within 5 percent.
    EXPECT_NEAR(pl_TextWidthEx(page, "WWWW", 1, 10), 2 * wide, 0.05 * wide);
    EXPECT_EQ(pl_TextWidthEx(page, "W", 11, 5), 0); // no such font
}

TEST(Recording, MillionPointCurveRecordsEveryPoint)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    for (int i = 0; i < 1000000; ++i)
        plotEx(page, i * 1e-4, std::sin(i * 1e-3), 2);
    // No thinning: every one of the million points keeps its 26-byte record.
    EXPECT_EQ(page->stream.Size(), 38u + 26000000u);
}
