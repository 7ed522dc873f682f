#include "dialogs/CurveStyleSamples.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

QStringList Strokes(const RecordingCanvas& canvas)
{
    QStringList lines;
    for (const TCanvasCall& call : canvas.Calls())
        if (call.op == TCanvasOp::MoveTo || call.op == TCanvasOp::LineTo)
            lines << call.ToString();
    return lines;
}

TEST(CurveStyleSamples, ItemTexts)
{
    EXPECT_EQ(LineStyleItems(),
        (QStringList {"Line", "Dash 1", "Dash 2", "Dash 3", "Dash 4", "Dash 5", "Dash 6", "Dash 7", "Dash 8"}));
    EXPECT_EQ(MarkerItems().size(), 9);
    EXPECT_EQ(MarkerItems().front(), "Mark 1");
    EXPECT_EQ(MarkerItems().back(), "Mark 9");
}

TEST(CurveStyleSamples, LineSamplesFollowTheDashPatternsScaledByOneAndAHalf)
{
    struct Case {
        int item;
        TSampleRect rect;
        QStringList strokes;
    };
    const Case cases[] = {
        {0, {0, 0, 60, 16}, {"MoveTo 3 8", "LineTo 57 8"}},
        // Pattern 0 (7, 14): dashes end at 13, 34, 55; the loop stops inside a gap.
        {1, {0, 0, 60, 16}, {"MoveTo 3 8", "LineTo 13 8", "MoveTo 24 8", "LineTo 34 8", "MoveTo 45 8", "LineTo 55 8"}},
        // Stopping inside a dash draws it to the end.
        {1, {0, 0, 50, 17}, {"MoveTo 3 8", "LineTo 13 8", "MoveTo 24 8", "LineTo 34 8", "MoveTo 45 8", "LineTo 47 8"}},
        {1, {0, 0, 54, 16}, {"MoveTo 3 8", "LineTo 13 8", "MoveTo 24 8", "LineTo 34 8", "MoveTo 45 8", "LineTo 51 8"}},
        // The first boundary beyond the end: a solid line.
        {1, {0, 0, 15, 16}, {"MoveTo 3 8", "LineTo 12 8"}},
        // Pattern 4 (1, 2) in a rectangle below the top: 4.5, 6, 7.5, 9 ...
        {5, {0, 20, 14, 36},
            {"MoveTo 3 28", "LineTo 4 28", "MoveTo 6 28", "LineTo 7 28", "MoveTo 9 28", "LineTo 10 28"}},
    };
    for (const Case& c : cases) {
        RecordingCanvas canvas;
        DrawLineStyleSample(canvas, c.rect, c.item, RGBColor(0, 0, 255), false);
        EXPECT_EQ(Strokes(canvas), c.strokes) << c.item << " " << c.rect.right;
    }
}

TEST(CurveStyleSamples, SamplesFillTheItemAndTakeTheColourOrSilver)
{
    for (bool disabled : {false, true}) {
        RecordingCanvas canvas;
        DrawMarkerSample(canvas, {0, 0, 60, 16}, 1, RGBColor(255, 0, 0), disabled);
        const QStringList calls = canvas.Dump();
        ASSERT_GE(calls.size(), 3);
        EXPECT_EQ(calls[0], "FillRect 0 0 60 16");
        EXPECT_EQ(calls[1], QStringLiteral("SetPenColor %1").arg(disabled ? 0xC0C0C0 : RGBColor(255, 0, 0)));
        // Marker 2: a plus of two strokes in a 12-pixel box above y = 14.
        EXPECT_EQ(Strokes(canvas), (QStringList {"MoveTo 4 8", "LineTo 13 8", "MoveTo 9 3", "LineTo 9 12"}));
    }
}

} // namespace
} // namespace korva
