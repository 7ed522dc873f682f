/*
 * Checks the line-style and marker lists tied to a colour box. Each list holds nine entries and
 * starts at index zero. Samples are drawn with the pen colour of the box's current choice, or
 * silver when the entry is drawn disabled. A later change of the box's choice shows in the next
 * drawing, so the colour is read when drawing rather than when the list is built.
 */
#include "dialogs/ui/CurveStyleLists.h"
#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

TEST(CurveStyleLists, ListsHoldTheirItemsAndDrawInTheTiedColourOrSilver)
{
    TColorBox colors;
    colors.SetColors({RGBColor(255, 0, 0), RGBColor(0, 128, 0)});
    // Index 1 picks the green entry, which the enabled case expects as the pen.
    colors.SetItemIndex(1);
    TLineStyleList lines(nullptr, &colors);
    TMarkerList markers(nullptr, &colors);
    EXPECT_EQ(lines.count(), 9);
    EXPECT_EQ(lines.itemText(8), "Dash 8");
    EXPECT_EQ(lines.ItemIndex(), 0);
    EXPECT_EQ(markers.count(), 9);
    EXPECT_EQ(markers.itemText(0), "Mark 1");
    EXPECT_EQ(markers.ItemIndex(), 0);

    struct Case {
        bool disabled;
        TColor pen;
    };
    // The enabled pass expects green from the colour box, and the disabled pass expects clSilver.
    for (const Case& c : {Case {false, RGBColor(0, 128, 0)}, Case {true, clSilver}}) {
        TOwnerDrawState state;
        state.disabled = c.disabled;
        RecordingCanvas canvas;
        lines.DrawEntry(canvas, QRect(0, 0, 60, 16), 1, state);
        EXPECT_TRUE(canvas.Dump(TCanvasOp::SetPenColor).contains(QStringLiteral("SetPenColor %1").arg(c.pen)));
        EXPECT_EQ(canvas.Dump(TCanvasOp::LineTo).size(), 3); // three dashes of "Dash 1"
        RecordingCanvas marks;
        markers.DrawEntry(marks, QRect(0, 0, 60, 16), 1, state);
        EXPECT_TRUE(marks.Dump(TCanvasOp::SetPenColor).contains(QStringLiteral("SetPenColor %1").arg(c.pen)));
        // Marker item 1 is drawn with two strokes.
        EXPECT_EQ(marks.Dump(TCanvasOp::LineTo).size(), 2);
    }
    // A new colour choice shows in the next drawing.
    colors.SetItemIndex(0);
    RecordingCanvas canvas;
    // A default-constructed state counts as enabled, so the pen follows the box's new red choice.
    lines.DrawEntry(canvas, QRect(0, 0, 60, 16), 0, TOwnerDrawState {});
    EXPECT_TRUE(
        canvas.Dump(TCanvasOp::SetPenColor).contains(QStringLiteral("SetPenColor %1").arg(RGBColor(255, 0, 0))));
}

} // namespace
} // namespace korva
