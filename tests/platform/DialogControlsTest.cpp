// The settings dialogs' controls: which changes run handlers, owner-drawn faces and lists,
// and conversion errors raised in a handler.
#include "platform/ui/DialogControls.h"
#include "platform/Conversion.h"
#include "platform/RecordingCanvas.h"
#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace korva {
namespace {

// SetChecked runs Click only when it changes the state, the same as a user's click does.
TEST(DialogControls, CodeSetCheckBoxesAndRadiosRunTheirClickHandlers)
{
    QWidget form;
    auto* box = new TCheckBox(QStringLiteral("Grid line"), &form);
    auto* radio1 = new TRadioButton(QStringLiteral("Normal plot"), &form);
    auto* radio2 = new TRadioButton(QStringLiteral("Contour / Vector"), &form);
    form.show();
    int boxClicks = 0, radio1Clicks = 0, radio2Clicks = 0;
    QObject::connect(box, &TCheckBox::Click, [&] { ++boxClicks; });
    QObject::connect(radio1, &TRadioButton::Click, [&] { ++radio1Clicks; });
    QObject::connect(radio2, &TRadioButton::Click, [&] { ++radio2Clicks; });

    // The box starts unchecked, so the first SetChecked(true) is a change and runs Click once.
    box->SetChecked(true);
    box->SetChecked(true); // no change, no handler
    EXPECT_EQ(boxClicks, 1);
    box->SetChecked(false);
    EXPECT_EQ(boxClicks, 2);
    // A real mouse click toggles the box from unchecked to checked and runs the same handler.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(boxClicks, 3);

    // The two radios share a parent, so they act as one exclusive group.
    radio1->SetChecked(true);
    EXPECT_EQ(radio1Clicks, 1);
    radio2->SetChecked(true); // clears radio1 without running its handler
    EXPECT_FALSE(radio1->Checked());
    EXPECT_EQ(radio1Clicks, 1);
    EXPECT_EQ(radio2Clicks, 1);
    // Clicking radio1 clears radio2, but only the handler of the newly checked button runs.
    QTest::mouseClick(radio1, Qt::LeftButton);
    EXPECT_TRUE(radio1->Checked());
    EXPECT_EQ(radio1Clicks, 2);
    EXPECT_EQ(radio2Clicks, 1);
}

// Selections, check marks, text changes and deletions made by code run none of Click, ClickCheck
// or Select; only changes the user makes do.
TEST(DialogControls, CodeSelectedLinesAndEntriesRunNoHandler)
{
    QWidget form;
    auto* list = new TCheckListBox(&form);
    auto* combo = new TOwnerDrawComboBox(&form);
    form.show();
    int clicks = 0, checks = 0, selects = 0;
    QObject::connect(list, &TListBox::Click, [&] { ++clicks; });
    QObject::connect(list, &TCheckListBox::ClickCheck, [&] { ++checks; });
    QObject::connect(combo, &TOwnerDrawComboBox::Select, [&] { ++selects; });

    list->AddLine(QStringLiteral("Frame1 : a"), true);
    list->AddLine(QStringLiteral("Frame2 : b"), false);
    list->AddLine(QStringLiteral("Frame3 : "), true);
    list->SetItemIndex(2);
    list->SetChecked(2, false);
    list->SetLineText(2, QStringLiteral("Frame3 : c"));
    list->DeleteLine(2); // moves the selection
    list->SetItemIndex(-1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(checks, 0);
    // Three lines less the deleted one leave two, and SetItemIndex(-1) leaves nothing selected.
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_TRUE(list->Checked(0));
    EXPECT_FALSE(list->Checked(1));
    // An index past the end reads as unchecked rather than failing.
    EXPECT_FALSE(list->Checked(7));

    list->SetItemIndex(0);
    list->setFocus();
    // Moving the selection with the Down key counts as the user's choice, so Click runs once.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->ItemIndex(), 1);
    EXPECT_EQ(clicks, 1);
    list->item(1)->setCheckState(Qt::Checked); // what the view does for a click on the mark
    EXPECT_EQ(checks, 1);

    combo->addItems({QStringLiteral("Line"), QStringLiteral("Dash 1")});
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->ItemIndex(), 1);
    // An index past the end clears the selection to -1 instead of keeping entry 1.
    combo->SetItemIndex(5);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(selects, 0);
    // The user's choice runs Select.
    combo->SetItemIndex(0);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(selects, 1);
}

// The closed combo's face is painted through the item callback, with the selected index and the
// face flag set.
TEST(DialogControls, OwnerDrawnComboPaintsItsFaceWithTheItemCallback)
{
    TOwnerDrawComboBox combo;
    combo.addItems({QStringLiteral("Mark 1"), QStringLiteral("Mark 2")});
    std::vector<std::pair<int, TOwnerDrawState>> drawn;
    combo.SetDrawItem(
        [&](TCanvas&, const QRect&, int index, const TOwnerDrawState& state) { drawn.emplace_back(index, state); });
    combo.SetItemIndex(1);
    combo.resize(120, 22);
    (void)combo.grab();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().first, 1);
    EXPECT_TRUE(drawn.back().second.face);
    EXPECT_FALSE(drawn.back().second.disabled);

    drawn.clear();
    combo.setEnabled(false);
    (void)combo.grab();
    ASSERT_FALSE(drawn.empty());
    EXPECT_TRUE(drawn.back().second.disabled);

    drawn.clear();
    combo.SetItemIndex(-1); // nothing selected: an empty face
    (void)combo.grab();
    EXPECT_TRUE(drawn.empty());
}

// Colour entries carry no text. Each entry is drawn as a rectangle inset by 2 on every side: a 40
// by 16 rect gives width 36 and height 12. Color with an index past the end gives clBlack.
TEST(DialogControls, ColorBoxListsColoursAndDrawsSilverWhenDisabled)
{
    TColorBox box;
    box.SetColors({0x0000FF, 0x00FF00, 0xFF0000});
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(box.itemText(1), QString());
    box.SetItemIndex(2);
    EXPECT_EQ(box.Selected(), 0xFF0000);
    EXPECT_EQ(box.Color(3), clBlack);

    RecordingCanvas canvas;
    box.DrawEntry(canvas, QRect(0, 0, 40, 16), 1, {});
    EXPECT_EQ(canvas.BrushColor(), 0x00FF00);
    EXPECT_EQ(canvas.Dump(TCanvasOp::Rectangle), QStringList {"Rectangle 2 2 36 12"});
    canvas.Clear();
    // A default state is enabled. Setting disabled draws brush and pen in clSilver, whatever the
    // entry's colour.
    TOwnerDrawState disabled;
    disabled.disabled = true;
    box.DrawEntry(canvas, QRect(0, 0, 40, 16), 1, disabled);
    EXPECT_EQ(canvas.BrushColor(), clSilver);
    EXPECT_EQ(canvas.PenColor(), clSilver);
}

// ReplaceCard swaps the widget at index 0 in place, so card 1 and the active index stay as they
// were.
TEST(DialogControls, CardPanelShowsOneCardAndReplacesCards)
{
    TCardPanel panel;
    auto* a = new QWidget;
    auto* b = new QWidget;
    EXPECT_EQ(panel.AddCard(a), 0);
    EXPECT_EQ(panel.AddCard(b), 1);
    panel.SetActiveCardIndex(1);
    auto* c = new QWidget;
    panel.ReplaceCard(0, c);
    EXPECT_EQ(panel.Card(0), c);
    EXPECT_EQ(panel.Card(1), b);
    EXPECT_EQ(panel.ActiveCardIndex(), 1);
}

TEST(DialogControls, ConversionErrorsInAHandlerGoToTheExceptionBox)
{
    struct Case {
        const char* text;
        bool valid;
        double value;
    };
    // StrToFloat accepts surrounding spaces and an exponent. A comma decimal, empty text, nan and
    // an out-of-range 1e999 each throw EConvertError.
    const Case cases[] = {{"0.25", true, 0.25}, {" -3e2 ", true, -300.0}, {"1,5", false, 0}, {"", false, 0},
        {"nan", false, 0}, {"1e999", false, 0}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.valid)
            EXPECT_EQ(StrToFloat(text), c.value) << c.text;
        else
            EXPECT_THROW(StrToFloat(text), EConvertError) << c.text;
    }
    EXPECT_EQ(StrToInt(QStringLiteral("-7")), -7);
    EXPECT_THROW(StrToInt(QStringLiteral("2.5")), EConvertError);

    // ui records every message shown, which Texts and Shown read back.
    ScriptedUiServices ui;
    double stored = 1.0;
    int after = 0;
    // RunHandler catches the conversion error, shows it in an exception box and returns false.
    EXPECT_FALSE(RunHandler([&] {
        stored = StrToFloat(QStringLiteral("abc"));
        ++after;
    }));
    // The throw happens before the assignment, so stored keeps its old value and the line after it
    // never runs.
    EXPECT_EQ(stored, 1.0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(ui.Texts(), QStringList {"'abc' is not a valid floating point value"});
    EXPECT_EQ(ui.Shown().at(0).kind, TUiKind::Exception);
    // A handler that completes returns true and its effects remain.
    EXPECT_TRUE(RunHandler([&] { stored = StrToFloat(QStringLiteral("2")); }));
    EXPECT_EQ(stored, 2.0);
}

// The label stays at the edit's left edge and above its top. Hiding the edit hides the label, and
// disabling the edit disables the label but leaves it visible.
TEST(DialogControls, LabeledEditLabelFollowsItsEdit)
{
    QWidget form;
    auto* edit = new TLabeledEdit(QStringLiteral("Title :"), &form);
    edit->setGeometry(100, 50, 200, 21);
    form.show();
    EXPECT_EQ(edit->EditLabel()->x(), 100);
    EXPECT_LT(edit->EditLabel()->geometry().bottom(), 50);
    edit->hide();
    EXPECT_FALSE(edit->EditLabel()->isVisible());
    edit->show();
    edit->setEnabled(false);
    EXPECT_TRUE(edit->EditLabel()->isVisible());
    EXPECT_FALSE(edit->EditLabel()->isEnabled());
}

// A text longer than a plain line edit's 32,767 characters is kept whole, whether the dialog
// sets it, the user pastes it or types after it.
TEST(DialogControls, EditsKeepTextsOfAnyLength)
{
    const QString text(40'000, u'a');
    // Both factories return a TEdit*, so the labeled edit must keep the same length guarantee as
    // the plain one.
    const std::function<TEdit*(QWidget*)> edits[] = {
        [](QWidget* form) { return new TEdit(form); },
        [](QWidget* form) { return new TLabeledEdit(QStringLiteral("Label"), form); },
    };
    for (const auto& make : edits) {
        QWidget form;
        TEdit* edit = make(&form);
        form.show();
        // The first path is text set by code.
        edit->setText(text);
        EXPECT_EQ(edit->text().size(), text.size());
        edit->clear();
        edit->setFocus();
        QGuiApplication::clipboard()->setText(text);
        // The next two paths are pasting the text and then typing after it.
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("bc"));
        EXPECT_EQ(edit->text().size(), text.size() + 2);
        // The whole text is compared, so a cut or reordered text fails as well as a short one.
        EXPECT_TRUE(edit->text() == text + QStringLiteral("bc"));
    }
}

} // namespace
} // namespace korva
