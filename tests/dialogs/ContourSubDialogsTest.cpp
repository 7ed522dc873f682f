// The contour card's two sub-dialogs: the selected t values ("selection of (t)") and the
// element filter ("Contour area").
#include "dialogs/ui/TForm13.h"
#include "dialogs/ui/TForm21.h"
#include "platform/ui/DialogControls.h"

#include "dialogs/DialogTestSupport.h"
#include "support/FakeKorvaHost.h"
#include "support/ScriptedUiServices.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Gathers each item's text in row order, so a whole list can be compared with one expectation; an
// empty list gives an empty QStringList.
QStringList Lines(const QListWidget* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Clears first, so only the given rows end up selected; every row must exist, since item(row) is
// used directly.
void SelectLines(QListWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
}

// Reads t from value[0] of the first selectionCount entries, going by the count field rather than
// by the array's length.
std::vector<double> Ts(const SContourSetting& frame)
{
    std::vector<double> ts;
    for (int i = 0; i < frame.selectionCount; ++i)
        ts.push_back(frame.selections[i].param.value[0]);
    return ts;
}

void SetSelections(SContourSetting& frame, std::initializer_list<double> ts)
{
    frame.selections.SetLength(static_cast<int>(ts.size()));
    frame.selectionCount = static_cast<int>(ts.size());
    int i = 0;
    for (double t : ts) {
        frame.selections[i].param.value[0] = t;
        frame.selections[i].format.color = i; // carried along unchanged
        ++i;
    }
}

// Imports one variable over a five-value t grid and opens TForm13 on the fixture's host and frame,
// which OK writes back into.
class ContourValuesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One variable over a t grid of five values.
        store = temp.Import(
            {QStringLiteral("$1D"), QStringLiteral("repeat(grid(t)){t, repeat(variable){v}:end=feed}:end=eof")},
            "0.1 1\n0.123456789 2\n0.2 3\n0.3 4\n0.5 5\n");
        // The host holds only a raw pointer. The store is declared before the form, so it is
        // destroyed after the dialog.
        host.store = store.get();
    }
    // Each call destroys any earlier dialog and builds a fresh one from the frame's current state.
    // ContourScalar is set before show, and -1 stands for a variable without a t grid.
    void Open(int scalar = 0)
    {
        form = std::make_unique<TForm13>(nullptr, host, frame);
        form->ContourScalar = scalar;
        form->show();
    }

    testing::TempImport temp;
    std::unique_ptr<RKorvaDataLoader> store;
    ScriptedUiServices ui;
    FakeKorvaHost host;
    SContourSetting frame;
    std::unique_ptr<TForm13> form;
};

TEST_F(ContourValuesDialogTest, ListsTheGridAndKeepsTheChoiceInAscendingOrder)
{
    // Stored in descending order, but the right list is expected to show them ascending.
    SetSelections(frame, {0.5, 0.1}); // as a document may hold them
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("selection of (t)"));
    // 0.123456789 is shown as 0.12345679, while OK later stores the full grid value (see the Ts
    // check below).
    EXPECT_EQ(Lines(form->ListBox1), (QStringList {"0.1", "0.12345679", "0.2", "0.3", "0.5"}));
    EXPECT_EQ(Lines(form->ListBox2), (QStringList {"0.1", "0.5"}));
    // Both move buttons start disabled because neither list has a selection.
    EXPECT_FALSE(form->SpeedButton1->isEnabled());
    EXPECT_FALSE(form->SpeedButton2->isEnabled());

    SelectLines(form->ListBox1, {1, 2, 3});
    EXPECT_TRUE(form->SpeedButton1->isEnabled());
    form->SpeedButton1->click();
    // No notice is raised because none of 0.12345679, 0.2 or 0.3 was already listed.
    EXPECT_TRUE(ui.Texts().isEmpty());
    EXPECT_EQ(Lines(form->ListBox2), (QStringList {"0.1", "0.12345679", "0.2", "0.3", "0.5"}));
    EXPECT_EQ(form->ListBox1->selectedItems().size(), 3); // the left selection stays
    form->Button1->click();
    EXPECT_EQ(Ts(frame), (std::vector<double> {0.1, 0.123456789, 0.2, 0.3, 0.5}));
    // Chosen values carry the default style; listed ones keep theirs.
    EXPECT_EQ(frame.selections[0].format.color, 1);
    EXPECT_EQ(frame.selections[1].format.color, kNotOverridden);
    // 0.5 was stored first with colour 0 and now sits last, so a style follows its value, not its
    // position.
    EXPECT_EQ(frame.selections[4].format.color, 0);
}

TEST_F(ContourValuesDialogTest, ListedValuesAreRefusedWithOneNotice)
{
    SetSelections(frame, {0.1, 0.3});
    Open();
    SelectLines(form->ListBox1, {0, 2, 3}); // 0.1 and 0.3 are listed, 0.2 is not
    form->SpeedButton1->click();
    // Two values are refused here, but a single notice is shown.
    EXPECT_EQ(ui.Texts(),
        QStringList {QStringLiteral("Some selected values already exist in the Selection List.\nThey were ignored.")});
    // 0.2 is inserted between the kept values in ascending order.
    EXPECT_EQ(Lines(form->ListBox2), (QStringList {"0.1", "0.2", "0.3"}));
}

TEST_F(ContourValuesDialogTest, RemoveKeepsTheUnselectedAndCancelWritesNothing)
{
    SetSelections(frame, {0.1, 0.2, 0.3, 0.4, 0.5});
    Open();
    // Rows 0, 2 and 3 are 0.1, 0.3 and 0.4, which leaves 0.2 and 0.5.
    SelectLines(form->ListBox2, {0, 2, 3});
    EXPECT_TRUE(form->SpeedButton2->isEnabled());
    form->SpeedButton2->click();
    EXPECT_EQ(Lines(form->ListBox2), (QStringList {"0.2", "0.5"}));
    // Removing the selected lines leaves no selection, so the button turns off again.
    EXPECT_FALSE(form->SpeedButton2->isEnabled());
    form->Button2->click();
    // Button2 is cancel: the removals were never written to the frame.
    EXPECT_EQ(Ts(frame), (std::vector<double> {0.1, 0.2, 0.3, 0.4, 0.5}));

    // "OK" with nothing chosen leaves the frame without selections.
    Open();
    SelectLines(form->ListBox2, {0, 1, 2, 3, 4});
    form->SpeedButton2->click();
    form->Button1->click();
    EXPECT_EQ(frame.selectionCount, 0);
    // OK after emptying the list clears both the count and the array length.
    EXPECT_EQ(frame.selections.Length(), 0);
}

TEST_F(ContourValuesDialogTest, AVariableWithoutTGridGivesAnEmptyList)
{
    Open(-1);
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_FALSE(form->SpeedButton1->isEnabled());
}

class ContourAreaDialogTest : public ::testing::Test {
protected:
    // Names are indexed from zero, so the element variables 3 and 5 given to the dialog are Stress
    // and Strain.
    void SetUp() override { host.names = {"V1", "V2", "V3", "Stress", "V5", "Strain"}; }
    void Open()
    {
        form = std::make_unique<TForm21>(nullptr, host, frame, std::vector<int> {3, 5});
        form->show();
    }
    // Every condition control must share Edit1's enabled state; a mismatch fails the test, while
    // the state is still returned for the caller's check.
    bool ConditionEnabled() const
    {
        const bool edit = form->Edit1->isEnabled();
        EXPECT_EQ(form->Edit2->isEnabled(), edit);
        EXPECT_EQ(form->ComboBox1->isEnabled(), edit);
        EXPECT_EQ(form->Label1->isEnabled(), edit);
        EXPECT_EQ(form->CheckBox1->isEnabled(), edit);
        return edit;
    }

    ScriptedUiServices ui;
    FakeKorvaHost host;
    SContourSetting frame;
    std::unique_ptr<TForm21> form;
};

TEST_F(ContourAreaDialogTest, NoFilterShowsAllElementsAndTheFirstVariable)
{
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Contour area"));
    EXPECT_TRUE(form->RadioButton1->Checked());
    EXPECT_FALSE(ConditionEnabled());
    // Only the two element variables given to the dialog are offered, with Strain second.
    EXPECT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(1), QStringLiteral("Strain"));
    EXPECT_EQ(form->ComboBox1->currentIndex(), 0);
    // With no filter stored, the edits show ±1E35 as the open range.
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("-1E35"));
    EXPECT_EQ(form->Edit2->text(), QStringLiteral("1E35"));
    form->RadioButton2->SetChecked(true);
    EXPECT_TRUE(ConditionEnabled());
}

TEST_F(ContourAreaDialogTest, OkStoresWhatIsShownAndCancelNothing)
{
    // Only areaMin is set, so OK is expected to store kOpenRangeMax as the upper bound.
    frame.areaVariable = 5;
    frame.areaMin = 0.5;
    frame.areaScaleOnly = 1;
    Open();
    // A stored variable selects the condition radio button and enables its controls.
    EXPECT_TRUE(form->RadioButton2->Checked());
    EXPECT_TRUE(ConditionEnabled());
    // Variable 5 is the second entry of {3, 5}.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 1);
    EXPECT_TRUE(form->CheckBox1->Checked());
    form->Button1->click();
    EXPECT_EQ(frame.areaVariable, 5);
    EXPECT_EQ(frame.areaMin, 0.5);
    EXPECT_EQ(frame.areaMax, kOpenRangeMax);
    EXPECT_EQ(frame.areaScaleOnly, 1);

    Open();
    form->RadioButton1->SetChecked(true);
    form->Edit1->setText(QStringLiteral("abc"));
    form->Button2->click();
    // Cancel discards both the radio change and the unparsable text.
    EXPECT_EQ(frame.areaVariable, 5);
    EXPECT_EQ(frame.areaMin, 0.5);

    Open();
    form->RadioButton1->SetChecked(true);
    form->Edit1->setText(QStringLiteral("abc"));
    form->Edit2->setText(QStringLiteral("7"));
    form->Button1->click();
    // With the no-filter button checked, OK stores -1 as the variable. The unparsable "abc"
    // becomes kOpenRangeMin, "7" is stored as 7, and the scale-only flag keeps its 1.
    EXPECT_EQ(frame.areaVariable, -1);
    EXPECT_EQ(frame.areaMin, kOpenRangeMin);
    EXPECT_EQ(frame.areaMax, 7.0);
    EXPECT_EQ(frame.areaScaleOnly, 1);
}

TEST_F(ContourAreaDialogTest, AStoredVariableMissingFromTheListIsKeptByOk)
{
    frame.areaVariable = 4; // not an element variable (a damaged or older document)
    Open();
    EXPECT_TRUE(form->RadioButton2->Checked());
    // Variable 4 is not among {3, 5}, so nothing is selected, yet OK still writes back the stored
    // 4.
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    form->Button1->click();
    EXPECT_EQ(frame.areaVariable, 4);
}

} // namespace
} // namespace korva
