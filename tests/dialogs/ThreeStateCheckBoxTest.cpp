/*
 * Tests for TThreeStateCheckBox through its PaintBox and Label child widgets, the OnClick
 * callback, the State, Style and Checkable setters, painting into a RecordingCanvas, the hover
 * frame colour and vertical centring on resize. The Box fixture owns a parent widget and records
 * the state OnClick sees each time it fires. In style 0 a click cycles 1, 0, -1; in style 1 it
 * toggles between 1 and 0. SetState also fires OnClick, so tests clear the record after setup.
 */
#include "dialogs/ui/TThreeStateCheckBox.h"
#include "platform/RecordingCanvas.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

// owner is declared before box, so it already exists when box's initializer passes it in as the Qt
// parent. The parent then deletes box.
struct Box {
    QWidget owner;
    TThreeStateCheckBox* box = new TThreeStateCheckBox(&owner);
    std::vector<int> clicks; // the state each OnClick saw
    Box()
    {
        // State() is read inside the callback, so each record is the state after the change.
        box->OnClick = [this](TThreeStateCheckBox* sender) {
            EXPECT_EQ(sender, box);
            clicks.push_back(sender->State());
        };
    }
};

TEST(ThreeStateCheckBox, ANewBoxIsUncheckedNotCheckableAndNamedAfterItsClass)
{
    Box b;
    EXPECT_EQ(b.box->parentWidget(), &b.owner);
    EXPECT_EQ(b.box->Caption(), "ThreeStateCheckBox");
    EXPECT_EQ(b.box->Label->text(), "ThreeStateCheckBox");
    EXPECT_EQ(b.box->State(), 0);
    EXPECT_EQ(b.box->Style(), 0);
    EXPECT_FALSE(b.box->Checkable());
    // The box is 13 by 13 pixels, and the caption starts at x 16.
    EXPECT_EQ(b.box->PaintBox->size(), QSize(13, 13));
    EXPECT_EQ(b.box->Label->x(), 16);
    // Clicks on a box that is not checkable do nothing.
    QTest::mouseClick(b.box->PaintBox, Qt::LeftButton);
    QTest::mouseClick(b.box->Label, Qt::LeftButton);
    EXPECT_EQ(b.box->State(), 0);
    EXPECT_TRUE(b.clicks.empty());
}

TEST(ThreeStateCheckBox, ClicksCycleOrToggleAndFireOncePerClick)
{
    struct Case {
        int style;
        int start;
        std::vector<int> states;
    };
    // Style 0 starting at 1 goes 0, -1, 1. Style 1 starting at -1 goes to 1, then alternates 0 and
    // 1.
    const Case cases[] = {
        {0, 1, {0, -1, 1}},
        {1, -1, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        Box b;
        b.box->SetCheckable(true);
        b.box->SetStyle(c.style);
        b.box->SetState(c.start);
        // SetState has already fired OnClick, so the record is cleared before the clicks.
        b.clicks.clear();
        for (size_t i = 0; i < c.states.size(); ++i) // box and caption alike
            QTest::mouseClick(i % 2 == 0 ? b.box->PaintBox : static_cast<QWidget*>(b.box->Label), Qt::LeftButton);
        EXPECT_EQ(b.clicks, c.states) << c.style;
    }
}

TEST(ThreeStateCheckBox, SetStateFiresForEveryAcceptedValue)
{
    Box b;
    // Setting the same value again fires again, 2 and -2 are rejected without firing, and all of
    // this works while the box is not checkable. An unknown style such as 5 is also ignored.
    b.box->SetState(1);
    b.box->SetState(1);
    b.box->SetState(2);
    b.box->SetState(-2);
    b.box->SetState(-1);
    EXPECT_EQ(b.clicks, (std::vector<int> {1, 1, -1}));
    b.box->SetStyle(5);
    EXPECT_EQ(b.box->Style(), 0);
    b.box->SetCaption("Line");
    EXPECT_EQ(b.box->Label->text(), "Line");
}

TEST(ThreeStateCheckBox, PaintsFrameCheckMarkAndMixedSquare)
{
    struct Case {
        int state;
        bool checkable;
        QStringList tail; // after the frame
    };
    const QString frameBlack = QStringLiteral("SetPenColor %1").arg(clBlack);
    const QString frameSilver = QStringLiteral("SetPenColor %1").arg(0xC0C0C0);
    // State 1 draws a two-segment check mark at pen width 2 and then restores width 1. State -1
    // fills a 7 by 7 silver square at 3,3. State 0 draws nothing after the frame, so the frame
    // must be the last call.
    const Case cases[] = {
        {1, true, {"SetPenWidth 2", "MoveTo 2 6", "LineTo 5 9", "LineTo 11 3", "SetPenWidth 1"}},
        {-1, false, {QStringLiteral("SetBrushColor %1").arg(0xC0C0C0), "FillRect 3 3 7 7"}},
        {0, true, {}},
    };
    for (const Case& c : cases) {
        Box b;
        b.box->SetCheckable(c.checkable);
        b.box->SetState(c.state);
        RecordingCanvas canvas;
        b.box->PaintBoxPaint(canvas);
        const QStringList calls = canvas.Dump();
        EXPECT_TRUE(calls.contains(c.checkable ? frameBlack : frameSilver)) << c.state;
        // The frame's Rectangle call is the anchor; the expected tail must follow it directly.
        const int frame = static_cast<int>(calls.indexOf("Rectangle 0 0 13 13"));
        ASSERT_GE(frame, 0);
        EXPECT_EQ(calls.mid(frame + 1, c.tail.size()), c.tail) << c.state;
        if (c.tail.isEmpty()) {
            EXPECT_EQ(frame, calls.size() - 1);
        }
    }
}

TEST(ThreeStateCheckBox, HoverHighlightsTheFrameOnlyWhenCheckable)
{
    Box b;
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b.box->PaintBox, &enter);
    b.box->SetCheckable(true);
    // Only after the box becomes checkable does entering the caption change the frame from black,
    // and leaving restores black.
    QCoreApplication::sendEvent(b.box->Label, &enter);
    EXPECT_NE(b.box->FrameColor, clBlack);
    QCoreApplication::sendEvent(b.box->Label, &leave);
    EXPECT_EQ(b.box->FrameColor, clBlack);
}

TEST(ThreeStateCheckBox, BoxAndCaptionAreCentredVertically)
{
    struct Case {
        int height;
        int top;
    };
    // Each top equals (height - 13) / 2 in integer division: 17 gives 2, 41 gives 14, 13 gives 0,
    // and 8 gives -5 / 2, which truncates toward zero to -2.
    for (const Case& c : {Case {17, 2}, Case {41, 14}, Case {13, 0}, Case {8, -2}}) {
        Box b;
        b.owner.show(); // resizing reaches a shown control at once
        b.box->resize(60, c.height);
        EXPECT_EQ(b.box->PaintBox->y(), c.top) << c.height;
        EXPECT_EQ(b.box->Label->y(), c.top) << c.height;
    }
}

} // namespace
} // namespace korva
