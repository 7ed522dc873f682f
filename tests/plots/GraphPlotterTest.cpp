/*
 * Checks how RGraph lays out and draws a plot onto an ROrvanePage: axes, ticks, labels, curves
 * clipped to the frame, markers, curve labels and legend rows. Most tests set up axes and data
 * sets, call DrawGraph for a fixed 140 by 130 frame, and decode the page's record stream into
 * lines, texts, dashes and moves. They then compare the decoded positions with values derived from
 * the frame width S. Other tests call ClipLine, StyleCodes, the option and colour tables and the
 * axis and data set bookkeeping directly. The last test checks that curves fed from a point source
 * give a byte-identical stream to the same points stored in the graph.
 */
#include "GraphTestSupport.h"
#include "plots/RGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace korva;
using korva::test::Decode;
using korva::test::PageItems;
using korva::test::PageLine;
using korva::test::PageText;
using korva::test::TestHost;

namespace {

// The builders' frame: S = 140, so hA 7, hL 4.9, hC 3.43, hN 2.401, G 2.1.
constexpr double X1 = 80, Y1 = 50, X2 = 220, Y2 = 180;
// Sizes are fractions of S: hA is 0.05 S, hL 0.035 S, hC 0.0245 S, hN 0.01715 S and G 0.015 S. For
// example, a horizontal label's baseline is Y1 - G - hL = 43.
constexpr double S = 140, hA = 7, hL = 4.9, hC = 3.43, hN = 2.401, G = 2.1;
// Absolute tolerance for EXPECT_NEAR on computed page coordinates.
constexpr double kTol = 1e-9;

// 0 to 10 in five steps of 2: x maps to 80 + 14 x, y to 50 + 13 y.
const RScaleData kTen {0, 2, 1, 5, 0};

// host is declared before page, so it is constructed before plsizeEx runs in page's initializer.
// Each test gets a fresh 297 by 210 mm page and an empty graph.
struct GraphFixture : ::testing::Test {
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    RGraph graph;

    // Draws into the fixed frame with the given axis and frame flags, then decodes the page's
    // record stream.
    PageItems Draw(int drawX = 1, int drawY = 1, int drawFrame = 1)
    {
        graph.DrawGraph(page, X1, Y1, X2, Y2, drawX, drawY, drawFrame);
        return PageItems(Decode(page->stream));
    }
    // AddDataSet returns the new number of sets, so the set just added has index n - 1. The points
    // are then written one by one with SetData. Note that the argument order differs from
    // AddDataSet's, which takes axis, mark, interval, style, label position and count.
    int AddCurve(const QString& name, std::vector<RVector> points, int mark = 0, int style = 0,
        double labelPosition = -1, int axisId = 0, int markerInterval = 1)
    {
        const int n = graph.AddDataSet(
            name, axisId, mark, markerInterval, style, labelPosition, static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            graph.SetData(n - 1, static_cast<int>(i), points[i]);
        return n - 1;
    }
};

// Uses a looser fixed tolerance than kTol for matching decoded line endpoints.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Endpoints are matched in order, so a line drawn from B to A does not match; the tests therefore
// also pin the drawing direction.
bool HasLine(const PageItems& items, double xa, double ya, double xb, double yb)
{
    for (const PageLine& l : items.lines)
        if (Near(l.xa, xa) && Near(l.ya, ya) && Near(l.xb, xb) && Near(l.yb, yb))
            return true;
    return false;
}

} // namespace

// As the cases fix them, the result codes are: 0 for both ends inside, 1 for leaving, 2 for
// entering, 3 for crossing with both ends outside, -1 for a miss and -2 for a line through two
// corners. inside gives the state of A on entry and holds the state of B afterwards.
TEST(GraphPlotter, ClipLineResults)
{
    struct Case {
        const char* what;
        int inside;
        double xa, ya, xb, yb;
        int result, insideAfter;
        double ax, ay, bx, by;
    };
    // Frame 0..10 x 0..10.
    const Case cases[] = {
        {"inside to inside", 1, 1, 1, 5, 5, 0, 1, 1, 1, 5, 5},
        {"leaves through the right side", 1, 5, 5, 15, 5, 1, 0, 5, 5, 10, 5},
        {"leaves past a corner: the nearer crossing", 1, 5, 5, 15, 20, 1, 0, 5, 5, 25.0 / 3, 10},
        {"enters through the left side", 0, -5, 5, 5, 5, 2, 1, 0, 5, 5, 5},
        {"enters past a corner: the crossing nearer B", 0, -5, -10, 5, 5, 2, 1, 5 - 10.0 * 5 / 15, 0, 5, 5},
        {"ends exactly on the edge: inside", 0, -5, 5, 0, 5, 2, 1, 0, 5, 0, 5},
        {"crosses through", 0, -5, 5, 15, 5, 3, 0, 0, 5, 10, 5},
        {"crosses backwards: crossings in side order", 0, 15, 5, -5, 5, 3, 0, 0, 5, 10, 5},
        {"crosses right side then bottom", 0, -5, -5, 15, 5, 3, 0, 10, 2.5, 5, 0},
        {"misses", 0, -5, -5, -5, 15, -1, 0, -5, -5, -5, 15},
        {"runs through two corners", 0, -5, -5, 15, 15, -2, 0, 0, 0, 0, 0},
        {"zero length outside", 0, 20, 20, 20, 20, -1, 0, 20, 20, 20, 20},
    };
    RGraph graph;
    // ClipLine reads the frame fields directly, so no DrawGraph call is needed to set them.
    graph.frameX1 = 0;
    graph.frameY1 = 0;
    graph.frameX2 = 10;
    graph.frameY2 = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int inside = c.inside;
        double ax, ay, bx, by;
        // Take "leaves past a corner": (5,5) to (15,20) meets y = 10 at t = 1/3, where x = 25/3,
        // but reaches x = 10 only at t = 1/2, so the top crossing is kept. In "crosses right side
        // then bottom", the line crosses y = 0 at (5,0) before x = 10 at (10,2.5), yet A gets the
        // right-side point.
        EXPECT_EQ(graph.ClipLine(c.xa, c.ya, c.xb, c.yb, inside, ax, ay, bx, by), c.result);
        EXPECT_EQ(inside, c.insideAfter);
        // Negative results carry no endpoints worth checking.
        if (c.result >= 0) {
            EXPECT_NEAR(ax, c.ax, kTol);
            EXPECT_NEAR(ay, c.ay, kTol);
            EXPECT_NEAR(bx, c.bx, kTol);
            EXPECT_NEAR(by, c.by, kTol);
        }
    }
}

// In these cases the hundreds give the line style (203 to 2, 800 to 8), and values past the table,
// such as 950 or INT_MAX, still give 8. The negative styles give colour 0 and line style 0.
TEST(GraphPlotter, StyleCodes)
{
    struct Case {
        int style, color, lineStyle;
    };
    const Case cases[] = {
        {203, 3, 2},
        {800, 0, 8},
        {12, 3, 0},
        {10, 1, 0},
        {19, 1, 0},
        {9, 9, 0},
        // Out of the tables (a document's own numbers): the nearest valid entry.
        {950, 5, 8},
        {-799, 0, 0},
        {-1, 0, 0},
        {std::numeric_limits<int>::max(), 2, 8},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that StyleCodes writes both outputs.
        int color = -1, lineStyle = -1;
        RGraph::StyleCodes(c.style, color, lineStyle);
        EXPECT_EQ(color, c.color) << c.style;
        EXPECT_EQ(lineStyle, c.lineStyle) << c.style;
    }
}

TEST(GraphPlotter, OptionsColoursAndModel)
{
    RGraph graph;
    // SetGraphOption returns 1 on rejection and 0 on success. An index outside 0..9 or a negative
    // value is rejected, and a rejected call keeps the old value, as option 3's 0.01715 (hN over
    // S) shows.
    EXPECT_EQ(graph.SetGraphOption(10, 1.0), 1);
    EXPECT_EQ(graph.SetGraphOption(-1, 1.0), 1);
    EXPECT_EQ(graph.SetGraphOption(3, -0.1), 1);
    EXPECT_DOUBLE_EQ(graph.GetGraphOption(3), 0.01715);
    EXPECT_EQ(graph.SetGraphOption(9, 0.0), 0);
    EXPECT_DOUBLE_EQ(graph.GetGraphOption(9), 0.0);
    // A dash length of 0 would never advance along the line.
    EXPECT_EQ(graph.SetGraphOption(7, 0.0), 1);
    EXPECT_EQ(graph.SetGraphOption(8, 0.0), 1);
    EXPECT_EQ(graph.SetGraphOption(8, 1.2), 0);
    // An index outside the table reads as 0.
    EXPECT_EQ(graph.GetGraphOption(10), 0.0);
    EXPECT_DOUBLE_EQ(graph.GetGraphOption(0), 0.05);

    // An index above 9 gives entry 9's colour, and a negative index gives 0.
    EXPECT_EQ(graph.GetLineColor(7), 32896);
    EXPECT_EQ(graph.GetLineColor(3), 255);
    EXPECT_EQ(graph.GetLineColor(99), graph.GetLineColor(9));
    EXPECT_EQ(graph.GetLineColor(-4), 0);

    // AddYAxis returns the number of axes. GetYAxisIndex maps an id to its slot: id 2 sits in slot
    // 1, while id 1 matches no axis and gives 2, the axis count.
    EXPECT_EQ(graph.AddYAxis(0, "a", 0, 1, 0, kTen), 1);
    EXPECT_EQ(graph.AddYAxis(2, "b", 0, 1, 0, kTen), 2);
    EXPECT_EQ(graph.GetYAxisIndex(2), 1);
    EXPECT_EQ(graph.GetYAxisIndex(1), 2);

    // The last argument sizes the point array. SetData writes only inside an existing set and
    // inside that count.
    EXPECT_EQ(graph.AddDataSet("p", 0, 0, 1, 0, -1, 2), 1);
    EXPECT_EQ(graph.AddDataSet("q", 1, 0, 1, 0, -1, 1), 2);
    EXPECT_EQ(graph.AddDataSet("r", 1, 0, 1, 0, -1, 1), 3);
    graph.SetData(0, 1, {3, 4});
    graph.SetData(0, 2, {9, 9}); // beyond the count: ignored
    graph.SetData(5, 0, {9, 9});
    EXPECT_EQ(graph.dataSets[0].points[1].y, 4);
    graph.DeleteDataSet(0); // the last set moves into its place
    ASSERT_EQ(graph.dataSets.size(), 2u);
    EXPECT_EQ(graph.dataSets[0].name, "r");
    // An index past the end leaves the sets unchanged.
    graph.DeleteDataSet(7);
    EXPECT_EQ(graph.dataSets.size(), 2u);
    graph.DeleteYAxis(0); // no set names 0 now; axis 1 moves to slot 0 keeping its id
    ASSERT_EQ(graph.yAxes.size(), 1u);
    EXPECT_EQ(graph.yAxes[0].title, "b");
    EXPECT_EQ(graph.yAxes[0].id, 0);
    EXPECT_EQ(graph.dataSets[0].yAxisId, 0);
}

// With no curves the automatic scale gives four intervals, labelled 0 to 20 with a factor of ten
// to the -1. Horizontal ticks lie 35 apart (140 / 4) and vertical ticks 32.5 apart (130 / 4).
TEST_F(GraphFixture, EmptyGraphTakesTheRangeOneToOne)
{
    graph.SetXAxis("time", 0, 1, 0, {});
    graph.AddYAxis(0, "", 0, 1, 0, {});
    const PageItems items = Draw();
    EXPECT_EQ(graph.xScale.majorCount, 4);
    EXPECT_EQ(graph.xScale.exponent, -1);
    const char* labels[] = {"0", "5", "10", "15", "20"};
    for (int k = 0; k <= 4; ++k) {
        const std::vector<PageText> t = items.TextsOf(labels[k]);
        // The horizontal axis is drawn before the vertical one, so its label comes first.
        ASSERT_EQ(t.size(), 2u) << labels[k]; // horizontal and vertical axis
        EXPECT_EQ(t[0].code, kRecTextCentre);
        EXPECT_NEAR(t[0].x, X1 + 35 * k, kTol);
        EXPECT_NEAR(t[0].y, Y1 - (0.015 + 0.035) * S, kTol);
        EXPECT_NEAR(t[0].height, hL, kTol);
        EXPECT_EQ(t[0].font, 3);
        EXPECT_EQ(t[1].code, kRecTextRight);
        EXPECT_NEAR(t[1].x, X1 - G, kTol);
        // The label is centred on the tick by half a label height; for k = 1 that is 50 + 32.5 -
        // 2.45 = 80.05.
        EXPECT_NEAR(t[1].y, Y1 + 32.5 * k - 0.5 * hL, kTol);
    }
    // Labels of both ends first, then the inner ones.
    EXPECT_EQ(items.texts[0].text, "0");
    EXPECT_EQ(items.texts[1].text, "20");
    EXPECT_EQ(items.texts[2].text, "5");
    // The raised exponent text starts with a space. It sits at 0.95 of the width (x 213), three
    // label heights below the axis plus half of hC, at 0.7 hC.
    const std::vector<PageText> exponent = items.TextsOf(" -1");
    ASSERT_EQ(exponent.size(), 2u);
    EXPECT_EQ(exponent[0].code, kRecText);
    EXPECT_NEAR(exponent[0].x, X1 + 0.95 * 140, kTol);
    EXPECT_NEAR(exponent[0].y, Y1 - 3 * 0.035 * S + 0.5 * hC, kTol);
    EXPECT_NEAR(exponent[0].height, 0.7 * hC, kTol);
    const std::vector<PageText> x10 = items.TextsOf("x10");
    ASSERT_EQ(x10.size(), 2u);
    // The horizontal factor sits 14.7 below Y1, and the vertical axis's factor sits above the top
    // edge at Y2 + 0.6 hL.
    EXPECT_NEAR(x10[0].y, Y1 - 3 * 0.035 * S, kTol);
    EXPECT_NEAR(x10[1].x, X1 - G, kTol);
    EXPECT_NEAR(x10[1].y, Y2 + 0.6 * hL, kTol);
    const std::vector<PageText> title = items.TextsOf("time");
    ASSERT_EQ(title.size(), 1u);
    // The title sits below the labels: Y1 - 7 is G + hL, and a further 1.2 hA gives 34.6.
    EXPECT_NEAR(title[0].y, Y1 - 7 - 1.2 * hA, kTol);
    EXPECT_EQ(title[0].font, 2);
    // Inward ticks with a frame: the frame's edges are the axes, ticks are mirrored.
    EXPECT_TRUE(HasLine(items, X1, Y1, X1, Y2));
    // The first inner tick is at 80 + 35 = 115, of length G, pointing up from the bottom edge and
    // mirrored down from the top.
    EXPECT_TRUE(HasLine(items, 115, Y1, 115, Y1 + G));
    EXPECT_TRUE(HasLine(items, 115, Y2, 115, Y2 - G));
    // The right edge carries mirrored vertical ticks pointing left, here at 50 + 32.5.
    EXPECT_TRUE(HasLine(items, X2, 82.5, X2 - G, 82.5));
    EXPECT_FALSE(HasLine(items, X1, Y1 + G, X1, Y1));
}

TEST_F(GraphFixture, OutwardTicksStandAwayFromTheFrame)
{
    // Bit 4 moves the axis O = 0.03 S = 4.2 away from the frame and points its ticks outward. Bit
    // 1, set only on the horizontal axis, adds dashed grid lines.
    graph.SetXAxis("", 0, 0, 4 | 1, kTen);
    graph.AddYAxis(0, "", 0, 0, 4, kTen);
    const PageItems items = Draw();
    const double O = 0.03 * S;
    EXPECT_TRUE(HasLine(items, X1, Y1 - O - G, X1, Y1 - O));
    EXPECT_TRUE(HasLine(items, X1, Y1 - O, X2, Y1 - O));
    // The tick for value 2 is at 80 + 14 * 2 = 108. Outward ticks get no mirror on the top edge.
    EXPECT_TRUE(HasLine(items, 108, Y1 - O, 108, Y1 - O - G));
    EXPECT_FALSE(HasLine(items, 108, Y2, 108, Y2 - G));
    EXPECT_TRUE(HasLine(items, X1 - O, Y2, X1 - O, Y1));
    // Labels below the tick ends.
    EXPECT_NEAR(items.TextsOf("2")[0].y, Y1 - O - G - 7, kTol);
    EXPECT_NEAR(items.TextsOf("2")[1].x, X1 - O - G - G, kTol);
    // Grid lines of the horizontal axis.
    ASSERT_EQ(items.dashes.size(), 4u);
    EXPECT_NEAR(items.dashes[0][0], 108, kTol);
    EXPECT_NEAR(items.dashes[0][4], 0.012 * S, kTol);
}

TEST_F(GraphFixture, PowerOfTenFactor)
{
    struct Case {
        int exponent;
        const char* raised;
        int x10;
    };
    // Exponent 0 draws no factor, 1 draws "x10" without a raised exponent, and the other exponents
    // draw both.
    const Case cases[] = {{-4, " -4", 1}, {1, nullptr, 1}, {0, nullptr, 0}, {3, " 3", 1}};
    for (const Case& c : cases) {
        // A fresh page per case keeps the decoded streams apart.
        ROrvanePage* p = plsizeEx(297, 210, "mm");
        RGraph g;
        g.SetXAxis("", 0, 0, 0, RScaleData {0, 2, 1, 5, c.exponent});
        g.AddYAxis(0, "", 0, 0, 0, kTen);
        g.DrawGraph(p, X1, Y1, X2, Y2, 1, 1, 1);
        const PageItems items(Decode(p->stream));
        EXPECT_EQ(items.TextsOf("x10").size(), static_cast<size_t>(c.x10)) << c.exponent;
        int raised = 0;
        for (const PageText& t : items.texts)
            if (t.text.startsWith(' '))
                ++raised;
        EXPECT_EQ(raised, c.raised ? 1 : 0) << c.exponent;
        if (c.raised) {
            EXPECT_EQ(items.TextsOf(c.raised).size(), 1u);
        }
    }
}

// Minor ticks rise from Y1 by 0.0075 S = 1.05, half of G. With major 1 and minor 0.2 there are 4
// per interval, 20 in all. A minor equal to the major, or zero, gives none, and 1e-9 would need
// about 1e9 ticks.
TEST_F(GraphFixture, MinorTicks)
{
    struct Case {
        int log;
        RScaleData scale;
        int perInterval;
    };
    const Case cases[] = {
        {0, {0, 2, 1, 5, 0}, 1},
        {0, {0, 1, 0.2, 5, 0}, 4},
        {0, {0, 1, 1, 5, 0}, 0},
        {0, {0, 1, 0, 5, 0}, 0}, // no minor interval: none, and no endless loop
        {0, {0, 1, 1e-9, 5, 0}, 0}, // far too many to draw
        {1, {0, 1, 0.1, 3, 0}, 8},
    };
    for (const Case& c : cases) {
        ROrvanePage* p = plsizeEx(297, 210, "mm");
        RGraph g;
        g.SetXAxis("", c.log, 0, 2, c.scale);
        // drawY is 0, so only the horizontal axis adds lines.
        g.DrawGraph(p, X1, Y1, X2, Y2, 1, 0, 1);
        const PageItems items(Decode(p->stream));
        std::vector<double> minor;
        for (const PageLine& l : items.lines)
            if (Near(l.ya, Y1) && Near(l.yb, Y1 + 0.0075 * S))
                minor.push_back(l.xa);
        ASSERT_EQ(minor.size(), static_cast<size_t>(c.perInterval * c.scale.majorCount)) << c.scale.minorInterval;
        if (c.log != 0) {
            // Three decades share 140 mm, so each decade is 46.67 long. Minor ticks sit at
            // log10(2) to log10(9) inside each decade, eight per decade; minor[8] is the first
            // tick of the second decade.
            const double decade = 140.0 / 3;
            for (int i = 2; i <= 9; ++i)
                EXPECT_NEAR(minor[static_cast<size_t>(i - 2)], X1 + std::log10(i) * decade, kTol);
            EXPECT_NEAR(minor[8], X1 + decade + std::log10(2) * decade, kTol);
        } else if (c.perInterval == 1) {
            EXPECT_NEAR(minor[0], X1 + 14, kTol);
        }
    }
}

TEST_F(GraphFixture, LogarithmicAxisLabels)
{
    // The automatic log scale spans x = 1 to 1000, three decades. The point with x 0 cannot lie on
    // the axis and does not widen the range.
    graph.SetXAxis("", 1, 1, 0, {});
    graph.AddYAxis(0, "", 0, 0, 0, kTen);
    AddCurve("c", {{1, 1}, {1000, 2}, {0, 3}});
    const PageItems items = Draw(1, 0, 1);
    EXPECT_EQ(graph.xScale.majorCount, 3);
    const std::vector<PageText> tens = items.TextsOf("10");
    ASSERT_EQ(tens.size(), 4u);
    const char* exponents[] = {"0", "3", "1", "2"};
    const int ticks[] = {0, 3, 1, 2};
    // The labels come ends first: decades 0 and 3, then 1 and 2. Each "10" is right-aligned half a
    // label height past its tick, and its exponent is a separate smaller text raised by 0.5 hL.
    for (int i = 0; i < 4; ++i) {
        const double X = X1 + 140.0 / 3 * ticks[i];
        EXPECT_EQ(tens[static_cast<size_t>(i)].code, kRecTextRight);
        EXPECT_NEAR(tens[static_cast<size_t>(i)].x, X + 0.5 * hL, kTol);
        EXPECT_NEAR(tens[static_cast<size_t>(i)].y, Y1 - (0.015 + 1.1 * 0.035) * S, kTol);
        const std::vector<PageText> e = items.TextsOf(exponents[i]);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].code, kRecText);
        EXPECT_NEAR(e[0].y, Y1 - (0.015 + 0.6 * 0.035) * S, kTol);
        EXPECT_NEAR(e[0].height, 0.7 * hL, kTol);
    }
}

// Vertical axes stack leftward from the frame. Each slot is as wide as its widest label plus 2 G,
// plus 1.2 hA when titled, and outward ticks add 0.03 S.
TEST_F(GraphFixture, VerticalAxesStackWithoutOverlap)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "first", 0, 0, 0, RScaleData {0, 1, 0.2, 5, 0});
    graph.AddYAxis(2, "", 0, 0, 0, RScaleData {0, 1000, 200, 4, 0});
    graph.AddYAxis(3, "third", 0, 0, 4, RScaleData {0, 1, 0.2, 2, 0});
    AddCurve("a", {{1, 1}}, 0, 0, -1, 0);
    AddCurve("b", {{1, 1}}, 0, 0, -1, 2);
    AddCurve("c", {{1, 1}}, 0, 0, -1, 0);
    AddCurve("  ", {{1, 1}}, 0, 0, -1, 0);
    const PageItems items = Draw();

    // Measures each label with font 1 at label height and keeps the largest width.
    auto widest = [&](std::initializer_list<const char*> labels) {
        double w = 0;
        for (const char* l : labels)
            w = std::max(w, pl_TextWidthEx(page, l, 1, hL));
        return w;
    };
    const double lw0 = widest({"0", "1", "2", "3", "4", "5"}) + 2 * G + 1.2 * hA;
    // Axis slots sit G past the previous slot when that axis has inward ticks.
    const double Xa1 = X1 - lw0 - G; // inward ticks: G from the slot
    const double lw1 = widest({"0", "1000", "2000", "3000", "4000"}) + 2 * G;
    const double Xa2 = X1 - lw0 - lw1 - 0.03 * S; // outward ticks
    EXPECT_FALSE(HasLine(items, X1 + G, Y2, X1, Y2));
    EXPECT_TRUE(HasLine(items, Xa1, Y2, Xa1, Y1));
    EXPECT_TRUE(HasLine(items, Xa2, Y2, Xa2, Y1));
    // The third axis's outward tick at y 115 points left by G.
    EXPECT_TRUE(HasLine(items, Xa2, 115, Xa2 - G, 115));
    EXPECT_NEAR(items.TextsOf("4000")[0].x, Xa1 - G, kTol);

    const std::vector<PageText> first = items.TextsOf("first");
    ASSERT_EQ(first.size(), 1u);
    // The 90-degree title is centred vertically at 115, with x = X1 - lw0 + 1.2 hA.
    EXPECT_NEAR(first[0].x, X1 - (lw0 - 1.2 * hA), kTol);
    EXPECT_NEAR(first[0].y, 115, kTol);
    EXPECT_EQ(first[0].angle, 90);
    EXPECT_EQ(first[0].font, 2);
    // The outward tick mode adds one more G to the third axis's width.
    const double lw2 = widest({"0", "1", "2"}) + 2 * G + G;
    EXPECT_NEAR(items.TextsOf("third")[0].x, Xa2 - lw2, kTol);

    // Curve lists: under each axis exactly its curves, blank names left out.
    std::vector<PageText> lists;
    // Curve lists are the only texts at 60 degrees.
    for (const PageText& t : items.texts)
        if (t.angle == 60)
            lists.push_back(t);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].text, "a");
    // The first axis's list starts at X1 - G - hN, with rows 2 hN apart: 1.5 hN, then 3.5 hN below
    // Y1. The blank name gets no row, and "third", having no curves, gets no list.
    EXPECT_NEAR(lists[0].x, X1 - G - hN, kTol);
    EXPECT_NEAR(lists[0].y, Y1 - 1.5 * hN, kTol);
    EXPECT_EQ(lists[0].font, 4);
    EXPECT_EQ(lists[1].text, "c");
    EXPECT_NEAR(lists[1].y, Y1 - 3.5 * hN, kTol);
    EXPECT_EQ(lists[2].text, "b");
    EXPECT_NEAR(lists[2].x, Xa1 - G - hN, kTol);
}

TEST_F(GraphFixture, NoCurveListsWithOneAxis)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "", 0, 0, 0, kTen);
    AddCurve("a", {{1, 1}});
    const PageItems items = Draw();
    EXPECT_TRUE(items.TextsOf("a").empty());
}

// (5,5) maps to (150,115). Going to (5,15), the curve leaves through the top at (150,180).
// Returning to (6,5), it re-enters at x 5.5 (157). It then leaves for (-1,12), crossing the top at
// x 1 (94). The segment from (-1,12) to (12,-1) crosses the top at (1,10) and the right side at
// (10,1). The last segment, at x 12, misses: four lines in all.
TEST_F(GraphFixture, CurveLeavingAndReturningIsDrawnInPieces)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "", 0, 0, 0, kTen);
    AddCurve("", {{5, 5}, {5, 15}, {6, 5}, {-1, 12}, {12, -1}, {12, 12}});
    const PageItems items = Draw(0, 0, 0);
    ASSERT_EQ(items.lines.size(), 4u);
    EXPECT_TRUE(HasLine(items, 150, 115, 150, 180));
    EXPECT_TRUE(HasLine(items, 157, 180, 164, 115)); // re-entry after a pen-up move
    EXPECT_TRUE(HasLine(items, 164, 115, 94, 180));
    // Both ends outside, crossing the frame: drawn between the crossings, in side order.
    EXPECT_TRUE(HasLine(items, 220, 63, 94, 180));
}

// Points on the edge count as inside, so segments lying along the frame are drawn.
TEST_F(GraphFixture, CurveAlongTheEdgeIsDrawn)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "", 0, 0, 0, kTen);
    AddCurve("", {{0, 0}, {10, 0}, {10, 10}});
    const PageItems items = Draw(0, 0, 0);
    EXPECT_TRUE(HasLine(items, X1, Y1, X2, Y1));
    EXPECT_TRUE(HasLine(items, X2, Y1, X2, Y2));
}

TEST_F(GraphFixture, MarkersEveryIntervalInsideTheFrame)
{
    struct Case {
        int mark, interval;
        int lines, markers;
    };
    // Points 0..11 on a straight line; point 5 lies outside the frame.
    const Case cases[] = {
        {-3, 5, 0, 2},
        {-3, 0, 0, 11},
        {-3, 1, 0, 11},
        {3, 5, -1, 2},
        {-12, 5, 0, 2},
    };
    for (const Case& c : cases) {
        ROrvanePage* p = plsizeEx(297, 210, "mm");
        RGraph g;
        g.SetXAxis("", 0, 0, 0, RScaleData {0, 2, 1, 6, 0});
        g.AddYAxis(0, "", 0, 0, 0, kTen);
        std::vector<RVector> points;
        for (int i = 0; i < 12; ++i)
            points.push_back({static_cast<double>(i), i == 5 ? 20.0 : 1.0});
        const int n = g.AddDataSet("", 0, c.mark, c.interval, 3, -1, 12);
        for (int i = 0; i < 12; ++i)
            g.SetData(n - 1, i, points[static_cast<size_t>(i)]);
        g.DrawGraph(p, X1, Y1, X2, Y2, 0, 0, 0);
        const std::vector<korva::test::DecodedRecord> records = Decode(p->stream);
        // Markers are drawn after the colour of MarkSub; count their plot records.
        size_t markStart = 0;
        int colours = 0;
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].code == kRecFreePenColor && ++colours == 3)
                markStart = i;
        ASSERT_GT(markStart, 0u);
        const PageItems marks(records, markStart);
        // marker_iptn gives the number of strokes (lines plus moves) in one marker figure.
        const int figure = marker_iptn[std::min(std::abs(c.mark), mkMaxPTN) - 1];
        EXPECT_EQ(static_cast<int>(marks.lines.size()) + marks.moves, figure * c.markers) << c.mark;
        const PageItems all(records);
        // With a negative mark the whole stream holds only marker strokes; a positive mark adds
        // the curve's lines.
        if (c.lines == 0) {
            EXPECT_EQ(static_cast<int>(all.lines.size()) + all.moves, figure * c.markers) << c.mark;
        } else {
            EXPECT_GT(static_cast<int>(all.lines.size()) + all.moves, figure * c.markers) << c.mark;
        }
    }
}

// The position is a fraction of the curve's length. The label is centred at that point, shifted
// 0.3 hC to the left of the direction and rotated along it. Position 0.5 lands on (150,115), and
// position 1 gives no label.
TEST_F(GraphFixture, LabelAboveTheLine)
{
    struct Case {
        double position;
        bool drawn;
        double along; // fraction of the segment
    };
    const Case cases[] = {{0.5, true, 0.5}, {0, true, 0}, {1, false, 0}, {0.25, true, 0.25}};
    // Unit direction of the page diagonal, 140 by 130.
    const double len = std::hypot(140, 130);
    const double ux = 140 / len, uy = 130 / len;
    for (const Case& c : cases) {
        ROrvanePage* p = plsizeEx(297, 210, "mm");
        RGraph g;
        g.SetXAxis("", 0, 0, 0, kTen);
        g.AddYAxis(0, "", 0, 0, 0, kTen);
        const int n = g.AddDataSet("curve", 0, 0, 1, 0, c.position, 2);
        g.SetData(n - 1, 0, {0, 0});
        g.SetData(n - 1, 1, {10, 10});
        g.DrawGraph(p, X1, Y1, X2, Y2, 0, 0, 0);
        const PageItems items(Decode(p->stream));
        const std::vector<PageText> t = items.TextsOf("curve");
        ASSERT_EQ(t.size(), c.drawn ? 1u : 0u) << c.position;
        if (!c.drawn)
            continue;
        EXPECT_EQ(t[0].code, kRecTextCentre);
        EXPECT_NEAR(t[0].x, X1 + 140 * c.along - 0.3 * hC * uy, kTol);
        EXPECT_NEAR(t[0].y, Y1 + 130 * c.along + 0.3 * hC * ux, kTol);
        // Converts radians to degrees (180 / pi).
        EXPECT_NEAR(t[0].angle, std::atan2(130, 140) * 57.2957795130823, kTol);
        EXPECT_EQ(t[0].font, 4);
        EXPECT_NEAR(t[0].height, hC, kTol);
    }
}

TEST_F(GraphFixture, LegendRows)
{
    // Label position 2.0 puts each named curve into a legend row right of the frame. Rows start at
    // Y2 - hC and step down by hC; the blank name gets no row, and legendY is left at the last
    // row.
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "", 0, 0, 0, kTen);
    AddCurve("first", {{1, 1}, {2, 2}}, 2, 1, 2.0);
    AddCurve("   ", {{1, 1}, {2, 2}}, 0, 0, 2.0);
    AddCurve("second", {{1, 1}, {2, 2}}, -4, 2, 2.0);
    const PageItems items = Draw(0, 0, 0);
    const std::vector<PageText> first = items.TextsOf("first");
    const std::vector<PageText> second = items.TextsOf("second");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].code, kRecText);
    EXPECT_NEAR(first[0].x, 250.8, kTol);
    EXPECT_NEAR(first[0].y, Y2 - hC, kTol);
    EXPECT_NEAR(second[0].y, Y2 - 2 * hC, kTol);
    EXPECT_EQ(second[0].font, 4);
    EXPECT_NEAR(graph.legendY, Y2 - 2 * hC, kTol);
    // The first row has its line sample; the second (no line) has none.
    EXPECT_TRUE(HasLine(items, X2 + 7, Y2 - 0.5 * hC, X2 + 28, Y2 - 0.5 * hC));
    // The second row has a negative mark, so no line longer than 10 appears at its sample height.
    for (const PageLine& l : items.lines)
        EXPECT_FALSE(Near(l.ya, Y2 - 1.5 * hC) && Near(l.yb, Y2 - 1.5 * hC) && l.xb - l.xa > 10);
}

TEST_F(GraphFixture, CurveOnAnUnknownAxisUsesTheFirst)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    // Axis id 7 matches no axis, so the curve uses the first one. Its automatic range of 0 to 100
    // gives exponent 1 and fills Y1 to Y2 exactly.
    graph.AddYAxis(4, "", 0, 1, 0, {});
    AddCurve("", {{0, 0}, {10, 100}}, 0, 0, -1, 7);
    const PageItems items = Draw(0, 0, 0);
    // Scaled with the first axis, which took the curve's range automatically.
    EXPECT_EQ(graph.yAxes[0].scale.exponent, 1);
    ASSERT_EQ(items.lines.size(), 1u);
    EXPECT_NEAR(items.lines[0].ya, Y1, kTol);
    EXPECT_NEAR(items.lines[0].yb, Y2, kTol);

    // With no vertical axis at all nothing is drawn for the curve.
    ROrvanePage* p = plsizeEx(297, 210, "mm");
    // With no vertical axis, the set with legend position 2 gets no legend row either.
    RGraph bare;
    bare.SetXAxis("", 0, 1, 0, {});
    bare.AddDataSet("x", 0, 3, 1, 0, 2.0, 1);
    bare.DrawGraph(p, X1, Y1, X2, Y2, 1, 1, 1);
    const PageItems none(Decode(p->stream));
    EXPECT_TRUE(none.TextsOf("x").empty());
}

TEST_F(GraphFixture, UnusableFixedScalesFallBackToTheAutomaticOne)
{
    // The bad scales are: zero major count, zero interval, a huge count, a range that overflows
    // with exponent 300, and a negative count. With the automatic flag off, both axes fall back to
    // the automatic scale, whose 0 to 7.3 data gives 8 major intervals.
    const RScaleData bad[] = {
        {0, 1, 0.2, 0, 0},
        {0, 0, 0.2, 5, 0},
        {0, 1, 0.2, 2000000000, 0},
        {0, 1e308, 1, 5, 300},
        {0, 1, 0.2, -3, 0},
    };
    for (const RScaleData& s : bad) {
        ROrvanePage* p = plsizeEx(297, 210, "mm");
        RGraph g;
        g.SetXAxis("", 0, 0, 3, s);
        g.AddYAxis(0, "", 0, 0, 3, s);
        const int n = g.AddDataSet("", 0, 0, 1, 0, -1, 2);
        g.SetData(n - 1, 0, {0, 0});
        g.SetData(n - 1, 1, {7.3, 7.3});
        g.DrawGraph(p, X1, Y1, X2, Y2, 1, 1, 1);
        EXPECT_EQ(g.xScale.majorCount, 8);
        EXPECT_EQ(g.yAxes[0].scale.majorCount, 8);
        const PageItems items(Decode(p->stream));
        // No NaN or infinite coordinate reaches the page.
        for (const PageLine& l : items.lines)
            ASSERT_TRUE(std::isfinite(l.xb) && std::isfinite(l.yb));
    }
}

TEST_F(GraphFixture, NonPositiveValuesOnALogAxisBreakTheCurve)
{
    graph.SetXAxis("", 0, 0, 0, kTen);
    graph.AddYAxis(0, "", 1, 1, 0, {});
    // The y value 0 cannot lie on the log axis, so both segments touching it are dropped. Only
    // (1,10)-(2,100) and (4,10)-(5,100) remain.
    AddCurve("", {{1, 10}, {2, 100}, {3, 0}, {4, 10}, {5, 100}});
    const PageItems items = Draw(0, 0, 0);
    EXPECT_EQ(graph.yAxes[0].scale.min, 1);
    EXPECT_EQ(items.lines.size(), 2u);
    for (const PageLine& l : items.lines)
        EXPECT_TRUE(std::isfinite(l.ya) && std::isfinite(l.yb));
}

TEST_F(GraphFixture, LabelOnALogarithmicAxisSitsOnTheDrawnCurve)
{
    // On log axes the position is measured along the drawn page line. The middle of the 1 to 100
    // diagonal is the point (10,10), which is page point (150,115).
    graph.SetXAxis("", 1, 0, 0, RScaleData {0, 1, 0.1, 2, 0}); // 1 to 100
    graph.AddYAxis(0, "", 1, 0, 0, RScaleData {0, 1, 0.1, 2, 0});
    AddCurve("diag", {{1, 1}, {10, 10}, {100, 100}}, 0, 0, 0.5);
    const PageItems items = Draw(0, 0, 0);
    const std::vector<PageText> t = items.TextsOf("diag");
    ASSERT_EQ(t.size(), 1u);
    // The middle of the drawn line is the page point of 10, 10; the label stands off it.
    const double len = std::hypot(140, 130);
    EXPECT_NEAR(t[0].x, 150 - 0.3 * hC * 130 / len, 1e-6);
    EXPECT_NEAR(t[0].y, 115 + 0.3 * hC * 140 / len, 1e-6);
}

// A curve whose points a source hands over (again when it is drawn) gives the page that the
// same points stored in the graph give: the same automatic scales, on linear and logarithmic
// axes, with points that no axis shows, markers, labels and legend rows. The graph keeps none
// of the source's points.
TEST(GraphPlotter, CurvesFromASourceDrawAsTheirStoredPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, infinity, -0.0, non-positive values and an empty curve cover the unusual paths.
    const std::vector<std::vector<RVector>> curves = {
        {{0.5, 3}, {-0.0, 2}, {0.0, -0.0}, {2, nan}, {3, 7}, {4, -2}, {5, 0.25}, {inf, 1}, {6, 9}, {7, 4}},
        {{1, 100}, {2, 0}, {3, 1e-3}, {4, 40}, {5, -5}, {6, 20}},
        {},
        {{-3, 1}, {8, 2}},
    };
    const struct {
        int xLog, yLog, xAuto;
    } axes[] = {{0, 0, 1}, {1, 1, 1}, {0, 1, 0}, {1, 0, 1}};
    // Builds a graph with vertical axes 0 and 3, adds the curves stored or through a source,
    // draws, and returns the stream's bytes. blockSize is read only for sources.
    auto draw = [&](const auto& xAxis, bool fromSource, int blockSize) {
        TestHost host;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        RGraph graph;
        graph.SetXAxis("x", xAxis.xLog, xAxis.xAuto, 0, kTen);
        graph.AddYAxis(0, "left", xAxis.yLog, 1, 0, {});
        graph.AddYAxis(3, "right", 0, 1, 0, {});
        for (size_t k = 0; k < curves.size(); ++k) {
            const std::vector<RVector>& points = curves[k];
            const QString name = QStringLiteral("c%1").arg(k);
            // Curve 0 has markers and a line, and curve 1 markers only. Curve 0 takes a label on
            // its line and the rest legend rows; curve 3 uses the right axis.
            const int mark = k == 0 ? 3 : k == 1 ? -2 : 0;
            const double label = k == 0 ? 0.5 : 2.0;
            const int axis = k == 3 ? 3 : 0;
            if (!fromSource) {
                const int n = graph.AddDataSet(
                    name, axis, mark, 2, static_cast<int>(k) + 100, label, static_cast<int>(points.size()));
                for (size_t i = 0; i < points.size(); ++i)
                    graph.SetData(n - 1, static_cast<int>(i), points[i]);
                continue;
            }
            // The source hands the points to take in blocks of blockSize, the last block shorter.
            // It holds points by reference, and curves outlives every graph.
            graph.AddDataSetFrom(
                name, axis, mark, 2, static_cast<int>(k) + 100, label, [&points, blockSize](const RPointBlock& take) {
                    for (size_t i = 0; i < points.size(); i += static_cast<size_t>(blockSize))
                        take(points.data() + i, std::min(points.size() - i, static_cast<size_t>(blockSize)));
                });
            // The count is taken from the source when the set is added, before drawing.
            EXPECT_EQ(graph.dataSets.back().count, static_cast<int>(points.size()));
        }
        graph.DrawGraph(page, X1, Y1, X2, Y2, 1, 1, 1);
        if (fromSource) {
            for (const RDataSet& set : graph.dataSets)
                EXPECT_TRUE(set.points.empty());
        }
        return std::vector<uint8_t>(page->stream.Data(), page->stream.Data() + page->stream.Size());
    };
    for (const auto& a : axes) {
        SCOPED_TRACE("log x " + std::to_string(a.xLog) + ", log y " + std::to_string(a.yLog));
        // Block size 100 exceeds every curve, so each curve arrives in one block.
        const std::vector<uint8_t> stored = draw(a, false, 0);
        for (int block : {1, 3, 100})
            EXPECT_EQ(draw(a, true, block), stored) << "blocks of " << block;
    }
}
