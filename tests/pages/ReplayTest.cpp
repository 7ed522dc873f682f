/*
 * Checks how a finished page's display list becomes canvas calls. DrawCanvas, ReplayPage with a
 * TPageTarget, or a TCanvasReplay run directly all walk the list, scale page units by dpi and
 * zoom, and flip y so page y 0 is the page's bottom edge. RecordingCanvas logs the resulting
 * calls, and Replay keeps only the ops asked for. Each replay starts from the page's recorded
 * state, so repeating one gives the same calls.
 */
#include "PagesTestSupport.h"
#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace korva;
using korva::test::Replay;
using korva::test::TestHost;

namespace {

// The ops that put marks on the canvas; state changes such as pens, fonts and clips are left out.
constexpr std::initializer_list<TCanvasOp> kDrawing
    = {TCanvasOp::MoveTo, TCanvasOp::LineTo, TCanvasOp::PolyBezier, TCanvasOp::TextOut, TCanvasOp::FillRect};

// Appends a bare 16-bit code with no payload, straight onto the list, bypassing the recording
// calls.
void AppendCode(ROrvanePage* page, int16_t code) { TDisplayList::PutInt16(page->stream.Grow(2), code); }

} // namespace

TEST(Replay, EmptyPageDrawsNothing)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plexitEx(page);
    int result = -1;
    EXPECT_TRUE(Replay(page, kDrawing, 96, 100, 0, 0, &result).isEmpty());
    EXPECT_EQ(result, 0);
}

TEST(Replay, UnknownCodesArePassedOverAlone)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Codes 0, 99 and -4 are each skipped as 2 bytes, so the plot after them still draws. At the
    // default 25.4 dpi one millimetre is one pixel, and y 20 flips to 210 - 20 = 190.
    AppendCode(page, 0);
    AppendCode(page, 99);
    AppendCode(page, -4);
    plotEx(page, 10, 20, 3);
    plexitEx(page);
    EXPECT_EQ(Replay(page, kDrawing), QStringList {"MoveTo 10 190"});
}

TEST(Replay, A4TransformAt96DotsPerInch)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plotEx(page, 0, 0, 3);
    plotEx(page, 297, 210, 2);
    plexitEx(page);
    struct Case {
        double zoom;
        int scrollX, scrollY;
        QStringList calls;
    } cases[] = {
        {100, 0, 0, {"MoveTo 0 793", "LineTo 1123 -1"}},
        {100, 10, 20, {"MoveTo -9 773", "LineTo 1113 -21"}},
        {200, 0, 0, {"MoveTo 0 1587", "LineTo 2245 0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replay(page, kDrawing, 96, c.zoom, c.scrollX, c.scrollY), c.calls) << c.zoom;
    // At 96 dpi a millimetre is 96/25.4 = 3.7795 px. The page height is kept as 793 while 210 mm
    // rounds to 794 px, so PY(210) = 793 - 794 = -1, and 297 mm rounds to 1123. Zoom 200 doubles
    // the scale, and scrollY 20 moves every y up by 20.
    ROrvaneCoord co;
    co.unitPixels = 96 / 25.4;
    co.width = 1122;
    co.height = 793;
    EXPECT_EQ(co.PX(297), 1123);
    EXPECT_EQ(co.PY(210), -1);
}

TEST(Replay, DrawingStaysOnThePage)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plexitEx(page);
    RecordingCanvas canvas(4000, 4000);
    page->DrawCanvas(&canvas, 0, 0, 0, 96, 100);
    const QStringList clips = canvas.Dump(TCanvasOp::SetClipRect);
    ASSERT_EQ(clips.size(), 2);
    EXPECT_EQ(clips[0], "SetClipRect 0 0 1124 794"); // the page, within the caller's clip
    EXPECT_EQ(clips[1], "SetClipRect 0 0 4000 4000"); // the caller's clip again
}

TEST(Replay, PenWidthsAndColours)
{
    TestHost host;
    // Pen n reads PlotPen[n-1]: pen 2 gives colour 255 from PlotPen[1], pen 10 gives 32896 from
    // PlotPen[9], and widening PlotPen[3] widens pen 4. Pen 2 is 4 px wide at 600 dpi.
    host.tables.PlotPen[3].width = 3;
    struct Case {
        std::function<void(ROrvanePage*)> record;
        double dpi;
        QStringList calls;
    } cases[] = {
        {[](ROrvanePage* p) { newpenEx(p, 1); }, 96, {"SetPenColor 0", "SetPenWidth 1", "SetFontColor 0"}},
        {[](ROrvanePage* p) { newpenEx(p, 11); }, 96, {"SetPenColor 0", "SetPenWidth 1", "SetFontColor 0"}},
        {[](ROrvanePage* p) { newpenEx(p, 10); }, 96, {"SetPenColor 32896", "SetPenWidth 1", "SetFontColor 32896"}},
        {[](ROrvanePage* p) { newpenEx(p, 2); }, 600, {"SetPenColor 255", "SetPenWidth 4", "SetFontColor 255"}},
        {[](ROrvanePage* p) { newpenEx(p, 4); }, 96, {"SetPenColor 65535", "SetPenWidth 4", "SetFontColor 65535"}},
        {[](ROrvanePage* p) {
             pl_SetWidthEx(p, 0.5);
             newpenEx(p, 0);
         },
            96, {"SetPenColor 0", "SetPenWidth 0", "SetFontColor 0"}},
        // With the free pen selected, colour and width take effect at once.
        {[](ROrvanePage* p) {
             // With pen 0 current, the colour is sent at once to pen and font. It is packed with
             // red in the low byte, each part times 255 and truncated: 255 + 127·256 + 63·65536 =
             // 4161535.
             newpenEx(p, 0);
             pl_SetRGBEx(p, 1, 0.5, 0.25);
             pl_SetWidthEx(p, 3);
         },
            96,
            {"SetPenColor 0", "SetPenWidth 1", "SetFontColor 0", "SetPenColor 4161535", "SetFontColor 4161535",
                "SetPenWidth 4"}},
        // A broken pen number changes nothing.
        {[](ROrvanePage* p) {
             newpenEx(p, -1);
             newpenEx(p, INT_MIN);
         },
            96, {}},
    };
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        c.record(page);
        plexitEx(page);
        QStringList calls
            = Replay(page, {TCanvasOp::SetPenColor, TCanvasOp::SetPenWidth, TCanvasOp::SetFontColor}, c.dpi);
        calls.erase(calls.begin(), calls.begin() + 3); // pen 1 of the page's start
        EXPECT_EQ(calls, c.calls) << c.calls.join(", ").toStdString();
    }
}

TEST(Replay, TextFontsAndPlacement)
{
    TestHost host;
    // Worked placement at 1 px per mm: y 10 flips to 200, and the text's top is one height higher,
    // at 195. Centred and right-aligned texts move left by half and by all of the text width,
    // giving 8 and 6. Font 12 shows PlotFont[1]'s weight and italic, and a height of 0 becomes
    // font height 1.
    host.tables.PlotFont[1].weight = 700;
    host.tables.PlotFont[1].italic = true;
    struct Case {
        std::function<void(ROrvanePage*)> record;
        QStringList calls;
    } cases[] = {
        {[](ROrvanePage* p) { symbolEx(p, 10, 10, 5, "AB", 0, 2); },
            {"SetFont 5 0 400 0 " + host.tables.PlotFont[0].faceName, "TextOut 10 195 AB"}},
        {[](ROrvanePage* p) { mdsymbEx(p, 10, 10, 5, "AB", 0, 2); },
            {"SetFont 5 0 400 0 " + host.tables.PlotFont[0].faceName, "TextOut 8 195 AB"}},
        {[](ROrvanePage* p) { rtsymbEx(p, 10, 10, 5, "AB", 0, 2); },
            {"SetFont 5 0 400 0 " + host.tables.PlotFont[0].faceName, "TextOut 6 195 AB"}},
        {[](ROrvanePage* p) {
             plfontEx(p, 12);
             symbolEx(p, 10, 10, 0, "x", 90, 1);
         },
            {"SetFont 1 900 700 1 " + host.tables.PlotFont[1].faceName, "TextOut 10 200 x"}},
        {[](ROrvanePage* p) { symbolEx(p, 10, 10, 4, "x", -90, 1); },
            {"SetFont 4 -899 400 0 " + host.tables.PlotFont[0].faceName, "TextOut 14 200 x"}},
        {[](ROrvanePage* p) {
             symbolEx(p, 10, 10, 4, "x", 0, 0);
             mdsymbEx(p, 10, 10, 4, "", 0, -1);
             plfontEx(p, 0);
             plfontEx(p, -3);
         },
            {}},
    };
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        c.record(page);
        plexitEx(page);
        EXPECT_EQ(Replay(page, {TCanvasOp::SetFont, TCanvasOp::TextOut}), c.calls) << c.calls.join(", ").toStdString();
    }
}

TEST(Replay, ArcsAsBezierPieces)
{
    TestHost host;
    struct Case {
        double a0, a1;
        int beziers, lines;
    } cases[] = {
        {0, 360, 4, 0},
        {0, 30, 2, 0},
        {0, 0.5, 0, 1},
        {0, 0, 0, 0},
        {0, 100, 2, 0},
        {0, 90.5, 1, 1},
        {0, -135, 2, 0},
        {10, 50, 2, 0},
        {0, 45, 1, 0},
        {0, 25, 1, 0},
    };
    // x and y are the arc's start, not its centre. The piece count depends on the span, and spans
    // too small for a curve become one line.
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        circleEx(page, 150, 100, c.a0, c.a1, 50, 50, 0);
        plexitEx(page);
        RecordingCanvas canvas(4000, 4000);
        page->DrawCanvas(&canvas, 0, 0, 0, 25.4, 100);
        EXPECT_EQ(canvas.Dump(TCanvasOp::PolyBezier).size(), c.beziers) << c.a0 << " " << c.a1;
        EXPECT_EQ(canvas.Dump(TCanvasOp::LineTo).size(), c.lines) << c.a0 << " " << c.a1;
    }
    // A quarter circle: control points on the tangents at both ends.
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Start (150, 100) at 0 degrees with radius 50 puts the centre at (100, 100) and the end at
    // (100, 150), which is pixel (100, 60). The control points lie 0.55 radius along the tangents,
    // so 110 - 27.5 gives 82.
    circleEx(page, 150, 100, 0, 90, 50, 50, 0);
    plexitEx(page);
    EXPECT_EQ(Replay(page, kDrawing), QStringList {"PolyBezier 150 110 150 82 128 60 100 60"});
    // A spiral ends at its end radius.
    page = plsizeEx(297, 210, "mm");
    // The radius falls from 50 to 20 over 180 degrees, so the end is at (100 - 20, 100), which is
    // pixel (80, 110).
    circleEx(page, 150, 100, 0, 180, 50, 20, 0);
    plexitEx(page);
    const QStringList spiral = Replay(page, kDrawing);
    ASSERT_EQ(spiral.size(), 2);
    EXPECT_TRUE(spiral[1].endsWith(" 80 110")) << spiral[1].toStdString();
}

TEST(Replay, DashPositions)
{
    TestHost host;
    struct Case {
        double x2, dash;
        QStringList calls;
    } cases[] = {
        {10, 3, {"MoveTo 0 210", "LineTo 3 210", "MoveTo 6 210", "LineTo 9 210"}},
        {10, 4, {"MoveTo 0 210", "LineTo 4 210", "MoveTo 8 210", "LineTo 10 210"}},
        {10, 20, {"MoveTo 0 210", "LineTo 10 210"}},
        // Broken dashes draw nothing and end.
        {10, 0, {}},
        {10, -2, {}},
        {10, NAN, {}},
        {0, 1, {}},
        // Dashes finer than any device shows: one solid line.
        {100, 1e-6, {"MoveTo 0 210", "LineTo 100 210"}},
    };
    // The line runs along y 0, pixel row 210. The dashes alternate on and off from the start, and
    // the last dash is cut at the line's end, as 8 to 10 shows for a dash of 4.
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        dashEx(page, 0, 0, c.x2, 0, c.dash);
        plexitEx(page);
        EXPECT_EQ(Replay(page, kDrawing), c.calls) << c.dash;
    }
}

TEST(Replay, FillThroughAClipRegion)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plrgbpEx(page, 1, 0, 0, 0); // nothing recorded yet: nothing happens
    for (auto [x, y] : {std::pair {0, 0}, {100, 0}, {100, 100}, {0, 100}})
        pladdpEx(page, x, y);
    plclptEx(page, 0);
    for (auto [x, y] : {std::pair {25, 25}, {75, 25}, {75, 75}, {25, 75}})
        pladdpEx(page, x, y);
    plclptEx(page, 1);
    plrgbpEx(page, 0, 1, 0, 0);
    pladdpEx(page, 1, 1);
    pladdpEx(page, 2, 1);
    pladdpEx(page, 2, 2);
    plrgbpEx(page, 0, 0, 1, 0); // the next ring starts empty; an open ring fills too
    plexitEx(page);
    // The first ring closes back to (0, 210). The second comes back reversed, and the open ring
    // keeps its three points. Each fill clips to the rings, fills the page rectangle, and then
    // restores the page clip and a white brush.
    const QStringList calls = Replay(page,
        {TCanvasOp::SetClipPolygons, TCanvasOp::FillRect, TCanvasOp::SetBrushColor, TCanvasOp::SetBrushStyle,
            TCanvasOp::SetClipRect});
    const QStringList expected = {
        "SetClipRect 0 0 298 211",
        "SetBrushStyle 0",
        "SetBrushColor 65280",
        "SetClipPolygons | 0 210 100 210 100 110 0 110 0 210 | 25 185 25 135 75 135 75 185 25 185",
        "FillRect 0 0 298 211",
        "SetClipRect 0 0 298 211",
        "SetBrushColor 16777215",
        "SetBrushStyle 0",
        "SetBrushStyle 0",
        "SetBrushColor 16711680",
        "SetClipPolygons | 1 209 2 209 2 208",
        "FillRect 0 0 298 211",
        "SetClipRect 0 0 298 211",
        "SetBrushColor 16777215",
        "SetBrushStyle 0",
        "SetClipRect 0 0 4000 4000",
    };
    EXPECT_EQ(calls, expected);
}

TEST(Replay, FillWithAHoleOnPixels)
{
    TestHost host;
    for (int flag : {1, 0}) {
        ROrvanePage* page = plsizeEx(100, 100, "mm");
        for (auto [x, y] : {std::pair {10, 10}, {90, 10}, {90, 90}, {10, 90}})
            pladdpEx(page, x, y);
        plclptEx(page, 0);
        for (auto [x, y] : {std::pair {30, 30}, {70, 30}, {70, 70}, {30, 70}})
            pladdpEx(page, x, y);
        plclptEx(page, flag);
        plrgbpEx(page, 1, 0, 0, 0);
        plexitEx(page);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // A real painter on a 100 by 100 image, at 1 px per mm. The brush is set to Clear
            // first, so the red can only come from the fill's own brush.
            PainterCanvas canvas(&image);
            canvas.SetBrushStyle(TBrushStyle::Clear);
            EXPECT_EQ(page->DrawCanvas(&canvas, 0, 0, 0, 25.4, 100), 0);
        }
        EXPECT_EQ(image.pixel(20, 50), qRgb(255, 0, 0)) << flag;
        EXPECT_EQ(image.pixel(5, 50), qRgb(255, 255, 255)) << flag;
        // Opposite directions cut a hole; the same direction fills one disc.
        EXPECT_EQ(image.pixel(50, 50), flag ? qRgb(255, 255, 255) : qRgb(255, 0, 0)) << flag;
    }
}

TEST(Replay, OriginAndFactor)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Origin (10, 20) puts (0, 0) at pixel (10, 190). Factor 2 maps (5, 5) to (20, 30), or (20,
    // 180), which becomes the origin, and (1, 1) then lands at (22, 32), or (22, 178). The NaN
    // origin and the infinite factor are ignored, so the last plot repeats that point.
    gentenEx(page, 10, 20);
    plotEx(page, 0, 0, 3);
    factorEx(page, 2);
    plotEx(page, 5, 5, -2); // draws to (20, 30), then moves the origin there
    plotEx(page, 1, 1, 2);
    gentenEx(page, NAN, 0);
    factorEx(page, INFINITY);
    plotEx(page, 1, 1, 2);
    plexitEx(page);
    EXPECT_EQ(
        Replay(page, kDrawing), (QStringList {"MoveTo 10 190", "LineTo 20 180", "LineTo 22 178", "LineTo 22 178"}));
}

TEST(Replay, BrokenListsEndCleanly)
{
    TestHost host;
    struct Case {
        const char* name;
        std::function<void(ROrvanePage*)> record;
        int result;
    } cases[] = {
        {"truncated payload", [](ROrvanePage* p) { p->stream.Grow(5)[0] = kRecPlot; }, 1},
        {"text count far beyond the list",
            [](ROrvanePage* p) {
                symbolEx(p, 1, 1, 1, "abc", 0, 3);
                // The last 6 bytes are the three UTF-16 units of "abc", and the 4 bytes starting 8
                // bytes before them hold the count, here overwritten with the largest int32.
                TDisplayList::PutInt32(const_cast<uint8_t*>(p->stream.Data()) + p->stream.Size() - 6 - 8, 0x7FFFFFFF);
            },
            1},
        {"arc with start radius 0", [](ROrvanePage* p) { circleEx(p, 1, 1, 0, 90, 0, 5, 0); }, 0},
        {"arc of enormous span", [](ROrvanePage* p) { circleEx(p, 1, 1, 0, 1e300, 1, 1, 0); }, 0},
        {"arc spanning 1e6 degrees", [](ROrvanePage* p) { circleEx(p, 1, 1, 0, 1e6, 1, 1, 0); }, 0},
        {"arc with NaN", [](ROrvanePage* p) { circleEx(p, 1, 1, 0, NAN, 1, 1, 0); }, 0},
        {"close of an empty ring",
            [](ROrvanePage* p) {
                plclptEx(p, 1);
                plrgbpEx(p, 1, 1, 1, 0);
            },
            0},
        {"enormous text", [](ROrvanePage* p) { symbolEx(p, 1, 1, 1e300, "x", 1e300, 1); }, 0},
    };
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        c.record(page);
        // Broken cases are left without an end record; replay reports 1 for them and 0 for the
        // others.
        if (c.result == 0)
            plexitEx(page);
        int result = -1;
        const QStringList calls = Replay(page, kDrawing, 96, 100, 0, 0, &result);
        EXPECT_EQ(result, c.result) << c.name;
        if (QString(c.name).startsWith("arc")) {
            EXPECT_TRUE(calls.isEmpty()) << c.name;
        }
    }
}

TEST(Replay, KeepsStateInTheReplay)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    pl_SetRGBEx(page, 0, 0, 1);
    pl_SetWidthEx(page, 2);
    newpenEx(page, 0);
    plfontEx(page, 2);
    plexitEx(page);
    RecordingCanvas canvas;
    // Run directly, the replay keeps its end state: blue (0, 0, 1) becomes 0xFF0000 with red in
    // the low byte, and font 2 reads PlotFont[1].
    TCanvasReplay replay(*page, canvas, 0, 0, 96, 100);
    EXPECT_EQ(replay.Run(), 0);
    EXPECT_EQ(replay.FreePenColorNow(), 0xFF0000);
    EXPECT_EQ(replay.FreePenWidthNow(), 2);
    EXPECT_EQ(replay.CurrentPen(), 0);
    EXPECT_EQ(replay.LogFont().faceName, host.tables.PlotFont[1].faceName);
}

// The free pen set at the end of one replay used to carry over into the next replay of the
// page (and from a PostScript replay into a canvas one): a repaint drew in another colour.
TEST(Replay, EveryReplayStartsAfresh)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    newpenEx(page, 0);
    plotEx(page, 10, 10, 3);
    plotEx(page, 20, 20, 2);
    pl_SetRGBEx(page, 1, 0, 0);
    pl_SetWidthEx(page, 5);
    plfontEx(page, 2);
    plexitEx(page);
    auto calls = [&] {
        RecordingCanvas canvas(4000, 4000);
        EXPECT_EQ(page->DrawCanvas(&canvas, 0, 0, 0, 96, 100), 0);
        return canvas.Dump().join(QLatin1Char('\n')).toStdString();
    };
    const std::string first = calls();
    // The free pen changed at the end of the list must not reach the next run, nor must a PSDraw
    // run in between.
    EXPECT_EQ(calls(), first);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(page->PSDraw(0, file, 1), 0);
    std::fclose(file);
    EXPECT_EQ(calls(), first);
}

TEST(Replay, BezierPiecesAndAngleDiff)
{
    ROrvanePage page(1);
    double xs[4], ys[4];
    // A clockwise quarter of the unit circle from 90 to 0 degrees.
    page.getBezierControlPoint(0, 0, 1, 1, 90, -90, xs, ys);
    EXPECT_NEAR(xs[0], 0, 1e-12);
    EXPECT_NEAR(ys[0], 1, 1e-12);
    EXPECT_NEAR(xs[3], 1, 1e-12);
    EXPECT_NEAR(ys[3], 0, 1e-12);
    EXPECT_NEAR(ys[1], ys[0] * 0.99903, 1e-4); // on the tangent, k times the radius
    EXPECT_NEAR(xs[1], 0.550726, 1e-6); // q times the radius along it
    EXPECT_NEAR(xs[2], 0.99903, 1e-4);
    EXPECT_NEAR(ys[2], 0.550726, 1e-6);
    // A spiral piece pushes its control points out with the radius at their angle.
    page.getBezierControlPoint(0, 0, 1, 2, 0, 90, xs, ys);
    EXPECT_NEAR(ys[3], 2, 1e-12);
    EXPECT_GT(ys[1], 0.550726);
    EXPECT_GT(xs[2], 0.550726);
    // AngleDiff brings b - a into the given direction: from 1 to 0.5 going positive is -0.5 + 2π,
    // and going negative from 0.5 to 1 is 0.5 - 2π.
    EXPECT_DOUBLE_EQ(page.AngleDiff(1, 0.5, 1), -0.5 + 2 * M_PI);
    EXPECT_DOUBLE_EQ(page.AngleDiff(0.5, 1, 1), 0.5);
    EXPECT_DOUBLE_EQ(page.AngleDiff(0.5, 1, -1), 0.5 - 2 * M_PI);
}

// Video frames keep the background brush under their texts; every other target draws texts on
// a clear brush.
TEST(Replay, TextsMeetTheTargetsBrush)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plfontEx(page, 1);
    plotEx(page, 10, 10, 3);
    plexitEx(page);
    for (const bool solid : {false, true}) {
        RecordingCanvas canvas(2000, 2000);
        TPageTarget target(96, 800);
        if (solid)
            target.WithSolidBrush();
        // The drawing is the same for both brushes; only the brush style left on the canvas
        // differs.
        EXPECT_EQ(ReplayPage(*page, canvas, target), 0);
        EXPECT_EQ(canvas.BrushStyle(), solid ? TBrushStyle::Solid : TBrushStyle::Clear) << solid;
        EXPECT_EQ(canvas.Dump(TCanvasOp::MoveTo).value(0), QStringLiteral("MoveTo 0 800"));
    }
}
