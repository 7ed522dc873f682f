// "Frame Settings": the frame list and its buttons, the kind radios with their block
// defaults, the hand-back on "OK" and "Cancel" leaving the document as it was, on the data of
// the bundled examples.
#include "FrameSettingsDialogRig.h"
#include "app/DocumentFile.h"
#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/ContourCard.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/GraphColorBox.h"
#include "dialogs/ui/NormalCard.h"
#include "dialogs/ui/ParametricCard.h"
#include "dialogs/ui/TForm2.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/ui/DialogControls.h"
#include "support/ImportedExample.h"
#include "support/DialogLayout.h"
#include "support/FakeKorvaHost.h"
#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace korva {
namespace {

using Example = test::FrameSettingsExample;
using test::FrameSettingsDialog;

// Opens the dialog on the normal-plot example and checks the state it starts in: the host's
// variable names, one list line per document frame, the first frame current with its normal card
// showing, and a working copy that does not share arrays with the host.
TEST(FrameSettingsDialog, OpensOnAWorkingCopyOfTheDocumentsFrames)
{
    Example example("normal.Korva");
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    // Opening alone must leave the host's redraw flag clear; the OK test shows that only "OK" sets
    // it.
    EXPECT_FALSE(example.host.redraw);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Frame Settings"));
    EXPECT_EQ(form.ScalarCount, 3);
    EXPECT_EQ(form.ScalarName(1), QStringLiteral("Growth"));
    // Lines() gives each row as "FrameN : title [mark]", where the bracket holds x for a ticked
    // plot mark and a space for a cleared one.
    EXPECT_EQ(dialog.Lines(), QStringList {"Frame1 : Normal plot: three variables over x [x]"});
    EXPECT_EQ(form.CurrentFrame, 0);
    EXPECT_EQ(form.CheckListBox1->ItemIndex(), 0);
    EXPECT_EQ(form.LabeledEdit1->Text(), QStringLiteral("Normal plot: three variables over x"));
    EXPECT_TRUE(form.RadioButton1->Checked());
    // Card index 2 is the normal card; the kind-switch test shows that the contour kind uses index
    // 0 and the parametric kind uses index 1.
    EXPECT_EQ(form.CardPanel1->ActiveCardIndex(), 2);
    EXPECT_EQ(form.CardPanel1->Card(2), form.NormalCard());
    // ListButtons() gives one letter per list button, or a dash when it is disabled, in the order
    // Delete, Copy, up, down; the only frame can move neither up nor down, so it reads "DC--".
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DC--"));
    // Normal data of t and x: neither the contour kind nor a y parameter.
    EXPECT_TRUE(form.RadioButton1->isEnabled());
    EXPECT_TRUE(form.RadioButton2->isEnabled());
    EXPECT_FALSE(form.RadioButton3->isEnabled());
    // The working copy has arrays of its own.
    ASSERT_EQ(form.WorkingFrameSetting.Length(), 1);
    EXPECT_GT(form.WorkingFrameSetting[0].graph.verticals.Length(), 0);
    // The arrays are separate, so edits in the dialog cannot reach host.frames before "OK", and
    // Cancel only has to drop the copy.
    EXPECT_FALSE(form.WorkingFrameSetting[0].graph.verticals.SharesWith(example.host.frames[0].graph.verticals));
    // A variable index the store does not have reads as a named gap without selections.
    EXPECT_FALSE(form.ScalarName(7).isEmpty());
    EXPECT_NE(form.ScalarName(7), form.ScalarName(0));
    EXPECT_EQ(form.ScalarInfo(7).selectionKind, 0);
    EXPECT_EQ(form.ScalarInfo(-1).parameters, 0);
}

// Each kind's card as a user meets it: the dialog about its designed 666 x 449, every control
// whole inside its group and clear of the others, and Tab going from the frame list through
// the title, the kinds and the card's controls to OK and Cancel.
TEST(FrameSettingsDialog, EachCardShowsItsControlsWholeAndTabsThroughThemInOrder)
{
    // Each case pairs a bundled document with a lambda that lists, in the expected tab order, the
    // controls of the card that document's first frame opens on.
    struct Case {
        const char* document;
        std::function<std::vector<QWidget*>(TForm2&)> card; // the card's controls in tab order
    };
    const Case cases[] = {
        {"normal.Korva",
            [](TForm2& form) {
                auto* c = static_cast<TNormalCard*>(form.NormalCard());
                return std::vector<QWidget*> {c->RadioButton4, c->RadioButton5, c->RadioButton6, c->CheckBox3,
                    c->Edit3, c->Edit4, c->LabeledEdit2, c->LabeledEdit3, c->BitBtn5, c->ListBox1, c->BitBtn6,
                    c->BitBtn7, c->BitBtn8, c->BitBtn10, c->LabeledEdit4, c->LabeledEdit5, c->LabeledEdit18,
                    c->ColorBox1, c->CheckBox1, c->ComboBox1, c->CheckBox2, c->ComboBox2, c->ComboBox3, c->Edit1};
            }},
        {"parametric.Korva",
            [](TForm2& form) {
                auto* c = static_cast<TParametricCard*>(form.ParametricCard());
                return std::vector<QWidget*> {c->RadioButton7, c->RadioButton8, c->CheckBox12, c->Edit5, c->Edit6,
                    c->SpeedButton6, c->SpeedButton7, c->ComboBox8, c->SpeedButton4, c->SpeedButton5,
                    c->LabeledEdit17, c->ComboBox9, c->ComboBox14, c->LabeledEdit13, c->LabeledEdit14,
                    c->ComboBox10, c->ComboBox15, c->LabeledEdit15, c->LabeledEdit16, c->ColorBox2, c->CheckBox9,
                    c->ComboBox11, c->CheckBox10, c->ComboBox12, c->LabeledEdit19, c->ComboBox13, c->Edit2};
            }},
        {"contour-grid.Korva",
            [](TForm2& form) {
                auto* c = static_cast<TContourCard*>(form.ContourCard());
                return std::vector<QWidget*> {c->ComboBox4, c->LabeledEdit7, c->LabeledEdit8, c->LabeledEdit20,
                    c->SpeedButton3, c->SpeedButton8, c->CheckBox5, c->ComboBox7, c->CheckBox6, c->CheckBox13,
                    c->CheckBox8, c->CheckBox11, c->CheckBox7, c->ListBox2, c->LabeledEdit9, c->LabeledEdit11,
                    c->LabeledEdit10, c->SpeedButton1, c->SpeedButton2, c->CheckBox4, c->ComboBox5, c->ComboBox6,
                    c->LabeledEdit6, c->LabeledEdit12};
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        Example example(c.document);
        FrameSettingsDialog dialog(example.host);
        TForm2& form = dialog.form;
        form.activateWindow();
        // Waiting for activation makes focus and geometry real before they are measured; if the
        // wait times out, ASSERT ends this case only, because SCOPED_TRACE names the document.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // EXPECT_NEAR uses integer tolerances here: 666 / 10 is 66, so widths from 600 to 732
        // pass; 449 / 10 is 44, so heights from 405 to 493 pass.
        EXPECT_NEAR(form.width(), 666, 666 / 10);
        EXPECT_NEAR(form.height(), 449, 449 / 10);
        const QStringList faults = testing::LayoutFaults(&form);
        // Each fault LayoutFaults reports is printed on its own line, so a failure names every
        // misplaced control at once.
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

        // The form's own controls, in the order a user meets them: the list, then New, Copy,
        // Delete, up and down (BitBtn1, 9, 2, 3, 4), the title, and the three kind radios.
        std::vector<QWidget*> order {form.CheckListBox1, form.BitBtn1, form.BitBtn9, form.BitBtn2, form.BitBtn3,
            form.BitBtn4, form.LabeledEdit1, form.RadioButton1, form.RadioButton2, form.RadioButton3};
        for (QWidget* w : c.card(form))
            order.push_back(w);
        order.push_back(form.Button1);
        order.push_back(form.Button2);
        // A control Tab can reach: shown, enabled and taking focus from Tab; a group of radio
        // buttons is one stop (the arrow keys move within it).
        std::vector<QWidget*> reachable;
        // Keeps only what Tab can land on, so that a control which is rightly skipped, such as
        // RadioButton3 disabled on normal data, is not expected in the walk.
        for (QWidget* w : order) {
            // A radio button counts as already reached once a radio button with the same parent is
            // in the list, so on normal data RadioButton1 is kept and RadioButton2 is dropped.
            const bool groupReached = qobject_cast<QRadioButton*>(w)
                && std::any_of(reachable.begin(), reachable.end(), [w](QWidget* r) {
                       return qobject_cast<QRadioButton*>(r) && r->parentWidget() == w->parentWidget();
                   });
            if (w->isVisibleTo(&form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !groupReached)
                reachable.push_back(w);
        }
        const std::vector<QWidget*> walk = testing::TabWalk(form.CheckListBox1);
        // Each control as its place in the expected order, so that a difference reads at once.
        const auto names = [&order](const std::vector<QWidget*>& widgets) {
            QStringList list;
            for (QWidget* w : widgets)
                list << QStringLiteral("%1#%2").arg(testing::ControlName(w)).arg(std::find(order.begin(), order.end(), w) - order.begin());
            return list.join(u' ').toStdString();
        };
        // Both sides are turned into name#position strings, so a failure shows which control is
        // out of place and where the expected order puts it.
        EXPECT_EQ(names(testing::TabOrderOf(walk, order)), names(reachable));
    }
}

// Drives New, Copy, up, down and Delete in turn, and after each checks that the list lines,
// CurrentFrame, the list buttons and the working frames stay matched.
TEST(FrameSettingsDialog, NewCopyMoveAndDeleteKeepListAndFramesInStep)
{
    Example example("normal.Korva");
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;

    form.BitBtn1->click(); // New
    // A new frame on this data has an empty title and a ticked mark, so its line shows two spaces
    // between the colon and "[x]".
    EXPECT_EQ(dialog.Lines(), QStringList({"Frame1 : Normal plot: three variables over x [x]", "Frame2 :  [x]"}));
    EXPECT_EQ(form.CurrentFrame, 1);
    const RFrameSetting& fresh = form.WorkingFrameSetting[1];
    EXPECT_EQ(fresh.plotType, 0);
    EXPECT_EQ(fresh.graph.horizontalParameter, 0);
    EXPECT_EQ(fresh.graph.horizontalAxis.label, QStringLiteral("t"));
    EXPECT_EQ(fresh.graph.verticals.Length(), 0);
    // The new frame is the last of two: it can move up but not down.
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DCu-"));

    dialog.TypeTitle(QStringLiteral("Second"));
    // LineText gives the line without the mark bracket that Lines() adds.
    EXPECT_EQ(form.CheckListBox1->LineText(1), QStringLiteral("Frame2 : Second"));
    dialog.ClickMark(1); // the user clears the mark

    // Copy appends a duplicate of the current frame, with " Copy" added to its title and the
    // source's cleared mark, and makes the duplicate current at index 2.
    form.BitBtn9->click(); // Copy
    EXPECT_EQ(dialog.Lines(),
        QStringList(
            {"Frame1 : Normal plot: three variables over x [x]", "Frame2 : Second [ ]", "Frame3 : Second Copy [ ]"}));
    EXPECT_EQ(form.CurrentFrame, 2);
    EXPECT_EQ(form.WorkingFrameSetting[1].title, QStringLiteral("Second")); // stored when left
    // The cleared mark reached the frame's plot flag as well as its line.
    EXPECT_FALSE(form.WorkingFrameSetting[1].plot);
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DCu-"));

    // "up" swaps the current frame with the one above it and follows it, so the current frame goes
    // from 2 to 1 and the title box shows the moved frame.
    form.BitBtn3->click(); // up
    EXPECT_EQ(dialog.Lines(),
        QStringList(
            {"Frame1 : Normal plot: three variables over x [x]", "Frame2 : Second Copy [ ]", "Frame3 : Second [ ]"}));
    EXPECT_EQ(form.CurrentFrame, 1);
    EXPECT_EQ(form.LabeledEdit1->Text(), QStringLiteral("Second Copy"));
    // The middle frame of three can move both ways, so all four letters are on.
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DCud"));
    form.BitBtn3->click();
    EXPECT_EQ(form.CurrentFrame, 0);
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DC-d"));
    form.BitBtn4->click(); // down again
    EXPECT_EQ(form.CurrentFrame, 1);
    // After up to index 0 and down to index 1, the example frame and its three verticals are back
    // at index 0, so a move carries the whole frame.
    EXPECT_EQ(form.WorkingFrameSetting[0].graph.verticals.Length(), 3); // the example's frame moved back

    dialog.ClickLine(2);
    EXPECT_EQ(form.CurrentFrame, 2);
    form.BitBtn2->click(); // Delete the last line: the one before becomes current
    EXPECT_EQ(
        dialog.Lines(), QStringList({"Frame1 : Normal plot: three variables over x [x]", "Frame2 : Second Copy [ ]"}));
    EXPECT_EQ(form.CurrentFrame, 1);
    dialog.ClickLine(0);
    form.BitBtn2->click(); // Delete the first: the rest is renumbered
    EXPECT_EQ(dialog.Lines(), QStringList({"Frame1 : Second Copy [ ]"}));
    EXPECT_EQ(form.CurrentFrame, 0);
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("DC--"));
    // Removing the last frame sets CurrentFrame to -1, turns off all four list buttons, and hides
    // the title, the kind radios and the card.
    form.BitBtn2->click(); // the only frame
    EXPECT_TRUE(dialog.Lines().isEmpty());
    EXPECT_EQ(form.CurrentFrame, -1);
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("----"));
    EXPECT_TRUE(form.CardPanel1->isHidden());
    EXPECT_TRUE(form.LabeledEdit1->isHidden());
    EXPECT_TRUE(form.RadioButton1->isHidden());

    // New on an empty list shows the editing controls again.
    form.BitBtn1->click();
    EXPECT_EQ(dialog.Lines(), QStringList({"Frame1 :  [x]"}));
    EXPECT_FALSE(form.CardPanel1->isHidden());
    // "OK" hands back exactly the one new frame, with its empty title and its plot mark ticked.
    form.Button1->click();
    ASSERT_EQ(example.host.frames.Length(), 1);
    EXPECT_EQ(example.host.frames[0].title, QString());
    EXPECT_TRUE(example.host.frames[0].plot);
}

// Choosing a kind resets that kind's block to its defaults, field by field, rather than keeping
// values left from earlier.
TEST(FrameSettingsDialog, KindSwitchResetsTheNewKindsBlock)
{
    Example example("normal.Korva");
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    RFrameSetting& frame = form.WorkingFrameSetting[0];
    // Two contour values are set before the switch: variable is reset to -1, while aspectRatio is
    // not among the reset fields and keeps 2.5.
    frame.contour.aspectRatio = 2.5;
    frame.contour.variable = 4;

    form.RadioButton3->SetChecked(true); // runs its click handler
    EXPECT_EQ(frame.plotType, 2);
    EXPECT_EQ(form.CardPanel1->ActiveCardIndex(), 0);
    EXPECT_EQ(frame.contour.variable, -1);
    EXPECT_EQ(frame.contour.selectionCount, 0);
    EXPECT_EQ(frame.contour.areaMin, -1e35);
    EXPECT_EQ(frame.contour.vectorRatio, 1.0);
    EXPECT_EQ(frame.contour.aspectRatio, 2.5); // kept

    form.RadioButton2->click();
    EXPECT_EQ(frame.plotType, 1);
    EXPECT_EQ(form.CardPanel1->ActiveCardIndex(), 1);
    EXPECT_EQ(frame.parametric.parameter, 0);
    EXPECT_EQ(frame.parametric.verticalAxis.scale.interval, 0.2);
    EXPECT_EQ(frame.parametric.horizontalAxis.label, QString());

    form.RadioButton1->click();
    EXPECT_EQ(frame.plotType, 0);
    // Going back to the normal kind gives a fresh graph block: the working frame drops from 3
    // verticals to 0, while the host still has 3.
    EXPECT_EQ(frame.graph.verticals.Length(), 0); // a fresh block, not the one left
    EXPECT_EQ(frame.graph.horizontalParameter, 0);
    EXPECT_EQ(frame.graph.horizontalAxis.flags, 3);
    EXPECT_EQ(frame.graph.rangeMax, 1e35);
    // The document is untouched until "OK".
    EXPECT_EQ(example.host.frames[0].graph.verticals.Length(), 3);
}

// On data with a y grid the parametric kind is disabled and a new frame starts as a contour frame,
// with contours drawn, automatic levels and the plot mark on.
TEST(FrameSettingsDialog, NewFrameOnDataWithYIsAContourFrame)
{
    Example example("contour-grid.Korva");
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    EXPECT_FALSE(form.RadioButton2->isEnabled());
    EXPECT_TRUE(form.RadioButton3->isEnabled());
    const int before = form.WorkingFrameSetting.Length();
    form.BitBtn1->click();
    ASSERT_EQ(form.WorkingFrameSetting.Length(), before + 1);
    const RFrameSetting& frame = form.WorkingFrameSetting[before];
    EXPECT_EQ(frame.plotType, 2);
    EXPECT_TRUE(frame.plot);
    EXPECT_EQ(frame.contour.drawContour, 1);
    EXPECT_EQ(frame.contour.autoLevels, 1);
    EXPECT_TRUE(form.RadioButton3->Checked());
    EXPECT_EQ(form.CardPanel1->ActiveCardIndex(), 0);
    // The new frame's title is empty, so its line ends right after the colon.
    EXPECT_EQ(form.CheckListBox1->LineText(before), QStringLiteral("Frame%1 : ").arg(before + 1));
}

// "OK" counts as a change even with no edit: it marks the host modified, sets status "Changed",
// asks for a redraw and hands the frames back.
TEST(FrameSettingsDialog, OkHandsBackMarksModifiedAndAsksForARebuild)
{
    Example example("normal.Korva");
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    form.Button1->click(); // without any edit
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(example.host.modified);
    EXPECT_EQ(example.host.status, QStringLiteral("Changed"));
    EXPECT_TRUE(example.host.redraw);
    ASSERT_EQ(example.host.frames.Length(), 1);
    // The handed-back frames are a separate array from the document's own FrameSetting.
    EXPECT_FALSE(example.host.frames.SharesWith(example.document.FrameSetting));
    EXPECT_EQ(example.host.frames[0].title, QStringLiteral("Normal plot: three variables over x"));
    EXPECT_EQ(example.host.frames[0].graph.verticals.Length(), 3);
}

TEST(FrameSettingsDialog, CancelLeavesTheDocumentAsItWas)
{
    Example example("normal.Korva");
    const QStringList before = example.SavedLines();
    {
        FrameSettingsDialog dialog(example.host);
        TForm2& form = dialog.form;
        dialog.TypeTitle(QStringLiteral("edited"));
        // Setting the check state directly on the list item is another way to clear the mark,
        // alongside ClickMark.
        form.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
        form.BitBtn9->click();
        form.RadioButton2->click();
        form.BitBtn3->click();
        form.BitBtn1->click();
        dialog.ClickLine(0);
        form.BitBtn2->click();
        form.Button2->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    // SavedLines taken before and after must match, which shows that title, mark, copy, kind,
    // move, new and delete edits all stayed in the working copy.
    EXPECT_EQ(example.SavedLines(), before);
    EXPECT_FALSE(example.host.modified);
    EXPECT_FALSE(example.host.redraw);
    EXPECT_TRUE(example.host.status.isEmpty());
}

TEST(FrameSettingsDialog, DefaultSelectionsComeFromTheStoresGrids)
{
    Example example("normal.Korva");
    FrameSettingsDialog dialog(example.host);
    // Temperature over t and x, drawn against x: one curve per t value of the 21-value grid,
    // thinned to the ticks of a ten-division scale.
    int count = -1, parameters = 0;
    DynamicArray<RSelection> selections;
    // Variable 0 drawn against x: the answer has parameters 1, and the labels start "t=", so each
    // curve is one t value; at most 11 curves remain from the 21 grid values.
    dialog.form.SetDefaultSelection(0, 2, count, selections, parameters);
    EXPECT_EQ(parameters, 1);
    ASSERT_GT(count, 1);
    ASSERT_LE(count, 11);
    EXPECT_TRUE(selections[0].format.label.startsWith(QStringLiteral("t=")));
    EXPECT_EQ(selections[0].param.value[1], -1.0);
    // Drawn against t: one curve per x value.
    dialog.form.SetDefaultSelection(0, 1, count, selections, parameters);
    EXPECT_EQ(parameters, 2);
    EXPECT_GT(count, 1);
    EXPECT_TRUE(selections[0].format.label.startsWith(QStringLiteral("x=")));
    // A variable the store does not have: none.
    dialog.form.SetDefaultSelection(42, 1, count, selections, parameters);
    EXPECT_EQ(count, 0);
}

// FillGraphColors fills the box with ten entries in GraphLineColors order and leaves nothing
// selected (index -1).
TEST(FrameSettingsDialog, ColourBoxesListTheTenGraphColours)
{
    TColorBox box;
    FillGraphColors(&box);
    ASSERT_EQ(box.count(), 10);
    const std::vector<int> colors = GraphLineColors();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(box.Color(i), colors[static_cast<size_t>(i)]);
    EXPECT_EQ(box.ItemIndex(), -1);
}

// With no frames the dialog shows no editing controls and only New is usable; "OK" still hands
// back the empty array and marks the host modified.
TEST(FrameSettingsDialog, DocumentWithoutFramesOpensEmpty)
{
    Example example("normal.Korva");
    example.host.frames = DynamicArray<RFrameSetting>();
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    EXPECT_EQ(form.CheckListBox1->Count(), 0);
    EXPECT_EQ(form.CurrentFrame, -1);
    EXPECT_EQ(dialog.ListButtons(), QStringLiteral("----"));
    EXPECT_TRUE(form.LabeledEdit1->isHidden());
    EXPECT_TRUE(form.LabeledEdit1->EditLabel()->isHidden());
    EXPECT_TRUE(form.CardPanel1->isHidden());
    EXPECT_TRUE(form.RadioButton2->isHidden());
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    form.Button1->click();
    EXPECT_EQ(example.host.frames.Length(), 0);
    EXPECT_TRUE(example.host.modified);
}

} // namespace
} // namespace korva
