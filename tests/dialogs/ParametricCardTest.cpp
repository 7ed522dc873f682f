// The parametric card of "Frame Settings": the running parameter, the curve list, each side's
// variable with its fixed value of the other parameter, the styles, and the rebuilt page.
#include "dialogs/ui/ParametricCard.h"
#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/TForm2.h"
#include "platform/ui/DialogControls.h"

#include "dialogs/DialogTestSupport.h"
#include "support/FakeKorvaHost.h"
#include "support/ScriptedUiServices.h"
#include "support/StoreDamage.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Fixture: SetUp loads the normal example's store, Open() builds frames and a form on it, and
// TearDown rejects the form so that nothing is handed back, then clears Form2.
class ParametricCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Three variables over t and a shared x grid of 21 values.
        store = testing::ImportExample(QStringLiteral("normal"));
        host.store = store.get();
    }
    // Open(0) gives a dialog with no frames; Open(n) gives n parametric frames running on t.
    void Open(int frames = 0)
    {
        host.frames = DynamicArray<RFrameSetting>(frames);
        for (int i = 0; i < frames; ++i) {
            host.frames[i].plotType = 1;
            host.frames[i].parametric.parameter = 0; // t
        }
        form = std::make_unique<TForm2>(nullptr, host);
        Form2 = form.get();
        form->show();
        card = dynamic_cast<TParametricCard*>(form->ParametricCard());
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override
    {
        // form is empty when Open was never called, so it is rejected only if it exists.
        if (form)
            form->reject();
        Form2 = nullptr;
    }
    // Sets the index and then calls the card's handler itself, as a user's choice would, so the
    // card stores and refreshes at once.
    void Choose(QComboBox* combo, int index, void (TParametricCard::*handler)())
    {
        combo->setCurrentIndex(index);
        (card->*handler)();
    }
    // Curve i of the current frame; it needs a current frame that has at least i + 1 curves.
    SParamCurve& Curve(int i) { return form->Current()->parametric.curves[i]; }

    std::unique_ptr<RKorvaDataLoader> store;
    ScriptedUiServices ui;
    FakeKorvaHost host;
    std::unique_ptr<TForm2> form;
    TParametricCard* card = nullptr;
};

TEST_F(ParametricCardTest, ANewParametricFrameRunsOnTAndItsFirstCurveHasTheDefaults)
{
    Open();
    // New on this data makes a normal frame, which the parametric radio then turns into kind 1.
    form->BitBtn1->click(); // "New": a normal plot on this data
    ASSERT_TRUE(form->RadioButton2->isEnabled());
    form->RadioButton2->SetChecked(true);
    ASSERT_EQ(form->Current()->plotType, 1);
    EXPECT_EQ(form->CardPanel1->currentWidget(), card);
    EXPECT_TRUE(card->RadioButton7->Checked());
    EXPECT_TRUE(card->RadioButton7->isEnabled());
    EXPECT_EQ(card->ComboBox9->count(), 3);
    EXPECT_FALSE(card->LabeledEdit17->isEnabled()); // no curve yet
    EXPECT_TRUE(card->SpeedButton4->isEnabled());

    // "+" is SpeedButton4: the first curve gets colour 0, line on, marker off, label "Above line"
    // at 0.5, and locks both running-parameter radios; the second curve gets colour 1.
    card->SpeedButton4->click();
    EXPECT_EQ(card->ComboBox8->itemText(0), QStringLiteral("Curve 1"));
    EXPECT_EQ(form->CurrentCurve, 0);
    EXPECT_EQ(card->ColorBox2->ItemIndex(), 0);
    EXPECT_TRUE(card->CheckBox9->Checked());
    EXPECT_EQ(card->ComboBox11->ItemIndex(), 0);
    EXPECT_FALSE(card->CheckBox10->Checked());
    EXPECT_EQ(card->ComboBox13->currentText(), QStringLiteral("Above line"));
    EXPECT_EQ(card->Edit2->text(), QStringLiteral("0.5"));
    EXPECT_FALSE(card->RadioButton7->isEnabled());
    EXPECT_FALSE(card->RadioButton8->isEnabled());
    card->SpeedButton4->click();
    EXPECT_EQ(Curve(1).format.color, 1);
}

TEST_F(ParametricCardTest, FixedValuesFollowTheVariableAndSurviveSwitchingCurves)
{
    Open(1);
    card->SpeedButton4->click();
    card->SpeedButton4->click();
    Choose(card->ComboBox8, 0, &TParametricCard::ComboBox8Click);
    // Variable 1 on the horizontal side varies in x, so its fixed-value list holds the 21 x
    // values: index 0 is 0.0, index 1 is 0.5 and index 2 is 1.0.
    Choose(card->ComboBox9, 1, &TParametricCard::ComboBox9Click);
    ASSERT_TRUE(card->ComboBox14->isEnabled());
    ASSERT_EQ(card->ComboBox14->count(), 21);
    EXPECT_EQ(card->ComboBox14->itemText(1), QStringLiteral("x=0.5"));
    EXPECT_EQ(card->ComboBox14->currentIndex(), 0);
    EXPECT_EQ(form->HorizontalGridCount, 21);
    EXPECT_EQ(Curve(0).horizontalSelection.param.value[1], 0.0); // stored at once
    Choose(card->ComboBox14, 2, &TParametricCard::ComboBox14Click);
    EXPECT_EQ(Curve(0).horizontalSelection.param.value[1], 1.0);
    EXPECT_EQ(Curve(0).horizontalSelection.param.index, 2);

    // Curve 1 has no variable chosen, so its lists and grid count are empty; going back to curve 0
    // restores both of its choices from the stored curve.
    Choose(card->ComboBox8, 1, &TParametricCard::ComboBox8Click);
    EXPECT_EQ(card->ComboBox9->currentIndex(), -1);
    EXPECT_FALSE(card->ComboBox14->isEnabled());
    EXPECT_EQ(card->ComboBox14->count(), 0);
    EXPECT_EQ(form->HorizontalGridCount, 0);
    Choose(card->ComboBox8, 0, &TParametricCard::ComboBox8Click);
    EXPECT_EQ(card->ComboBox9->currentIndex(), 1);
    EXPECT_EQ(card->ComboBox14->currentIndex(), 2);

    // A variable of t alone has no fixed value.
    form->ScalarTables[2].independentParameters = kParameterT;
    Choose(card->ComboBox9, 2, &TParametricCard::ComboBox9Click);
    EXPECT_FALSE(card->ComboBox14->isEnabled());
    EXPECT_EQ(card->ComboBox14->count(), 0);
    EXPECT_EQ(form->HorizontalGridCount, 0);
}

TEST_F(ParametricCardTest, AFailingGridQueryLeavesTheListEmptyAndNothingDangling)
{
    // The second variable's x grid is one the store does not have.
    StoreDamage::Variable(*store, 1).xGrid = 999;
    Open(1);
    card->SpeedButton4->click();
    Choose(card->ComboBox9, 0, &TParametricCard::ComboBox9Click);
    ASSERT_EQ(form->HorizontalGridCount, 21);
    // The failed query on the vertical side leaves an empty, disabled list, a count of 0 and no
    // values.
    Choose(card->ComboBox10, 1, &TParametricCard::ComboBox10Click);
    EXPECT_FALSE(card->ComboBox15->isEnabled());
    EXPECT_EQ(card->ComboBox15->count(), 0);
    EXPECT_EQ(form->VerticalGridCount, 0);
    EXPECT_TRUE(form->VerticalGridValues.empty());
    // The same on the side that had values: they go, and the list with them.
    Choose(card->ComboBox9, 1, &TParametricCard::ComboBox9Click);
    EXPECT_FALSE(card->ComboBox14->isEnabled());
    EXPECT_EQ(card->ComboBox14->count(), 0);
    EXPECT_EQ(form->HorizontalGridCount, 0);
    EXPECT_TRUE(form->HorizontalGridValues.empty());
    // Storing, switching curves and closing read no values that are gone.
    card->SpeedButton4->click();
    Choose(card->ComboBox8, 0, &TParametricCard::ComboBox8Click);
    EXPECT_FALSE(card->ComboBox14->isEnabled());
    // "OK" hands back both curves, and curve 0 keeps variable 1 on both sides even though it has
    // no fixed values.
    form->Button1->click();
    EXPECT_EQ(form->HorizontalGridCount, 0);
    EXPECT_EQ(form->VerticalGridCount, 0);
    ASSERT_EQ(host.frames[0].parametric.curves.Length(), 2);
    EXPECT_EQ(host.frames[0].parametric.curves[0].verticalVariable, 1);
    EXPECT_EQ(host.frames[0].parametric.curves[0].horizontalVariable, 1);
}

TEST_F(ParametricCardTest, LineAndMarkerKeepOneAnotherOnAndNumbersFallBack)
{
    Open(1);
    card->SpeedButton4->click();
    card->CheckBox9->SetChecked(false);
    EXPECT_TRUE(card->CheckBox10->Checked());
    EXPECT_TRUE(card->ComboBox12->isEnabled());
    EXPECT_TRUE(card->LabeledEdit19->isEnabled());
    EXPECT_FALSE(card->ComboBox11->isEnabled());
    card->CheckBox10->SetChecked(false);
    EXPECT_TRUE(card->CheckBox9->Checked());
    EXPECT_FALSE(card->LabeledEdit19->isEnabled());

    // Worked cases: factor "abc" falls back to 1.0 and " 3 " reads as 3.0, so surrounding spaces
    // are accepted; offset "" or "x" gives 0.0; interval "0" gives 1 and "4" stays 4.
    const struct {
        const char *factor, *offset, *interval;
        double storedFactor, storedOffset;
        int storedInterval;
    } cases[] = {
        {"abc", "", "", 1.0, 0.0, 1},
        {"2", "-1.5", "0", 2.0, -1.5, 1},
        {" 3 ", "x", "4", 3.0, 0.0, 4},
    };
    for (const auto& c : cases) {
        card->LabeledEdit13->SetText(QString::fromLatin1(c.factor));
        card->LabeledEdit16->SetText(QString::fromLatin1(c.offset));
        card->LabeledEdit19->SetText(QString::fromLatin1(c.interval));
        card->StoreCurveSetting();
        EXPECT_EQ(Curve(0).horizontalFactor, c.storedFactor) << c.factor;
        EXPECT_EQ(Curve(0).verticalOffset, c.storedOffset) << c.offset;
        EXPECT_EQ(Curve(0).format.markerInterval, c.storedInterval) << c.interval;
    }
    // The label position is read only with "Above line".
    card->Edit2->setText(QStringLiteral("abc"));
    card->StoreCurveSetting();
    EXPECT_EQ(Curve(0).format.labelPosition, 0.5);
    // Label mode 2 hides Edit2 and the position is not read, so 0.9 is ignored and the earlier 0.5
    // stays.
    Choose(card->ComboBox13, 2, &TParametricCard::ComboBox13Click);
    EXPECT_FALSE(card->Edit2->isVisibleTo(card));
    card->Edit2->setText(QStringLiteral("0.9"));
    card->StoreCurveSetting();
    EXPECT_EQ(Curve(0).format.labelMode, 2);
    EXPECT_EQ(Curve(0).format.labelPosition, 0.5);

    // Range bounds.
    card->CheckBox12->SetChecked(true);
    EXPECT_TRUE(card->Edit5->isEnabled());
    card->Edit5->setText(QStringLiteral("abc"));
    card->Edit6->setText(QStringLiteral("2"));
    form->StoreFrameSetting();
    EXPECT_EQ(form->Current()->parametric.rangeEnabled, 1);
    EXPECT_EQ(form->Current()->parametric.rangeMin, kOpenRangeMin);
    EXPECT_EQ(form->Current()->parametric.rangeMax, 2.0);
}

TEST_F(ParametricCardTest, RemovingCurvesRenumbersAndFreesTheRunningParameter)
{
    Open(1);
    // Three curves labelled c1 to c3.
    for (int i = 0; i < 3; ++i) {
        card->SpeedButton4->click();
        card->LabeledEdit17->SetText(QStringLiteral("c%1").arg(i + 1));
    }
    Choose(card->ComboBox8, 1, &TParametricCard::ComboBox8Click);
    // Removing curve 2 (index 1) renumbers the rest, so the former third becomes "Curve 2" and
    // stays current at index 1.
    card->SpeedButton5->click();
    ASSERT_EQ(card->ComboBox8->count(), 2);
    EXPECT_EQ(card->ComboBox8->itemText(1), QStringLiteral("Curve 2"));
    EXPECT_EQ(form->CurrentCurve, 1);
    EXPECT_EQ(card->LabeledEdit17->Text(), QStringLiteral("c3"));
    EXPECT_EQ(Curve(0).label, QStringLiteral("c1"));

    card->SpeedButton5->click(); // the last: the one before becomes current
    EXPECT_EQ(form->CurrentCurve, 0);
    card->SpeedButton5->click();
    EXPECT_EQ(form->CurrentCurve, -1);
    EXPECT_EQ(card->ComboBox8->count(), 0);
    // With no curve left, every direct child of GroupBox6 except "+" is disabled.
    for (QWidget* w : card->GroupBox6->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != card->SpeedButton4) {
            EXPECT_FALSE(w->isEnabled());
        }
    }
    EXPECT_TRUE(card->SpeedButton4->isEnabled());
    EXPECT_TRUE(card->RadioButton7->isEnabled());
    EXPECT_TRUE(card->RadioButton8->isEnabled());
    // With no curve the running parameter may change; the lists follow it.
    card->RadioButton8->SetChecked(true);
    EXPECT_EQ(card->ComboBox9->count(), 3);
    card->SpeedButton4->click();
    Choose(card->ComboBox9, 0, &TParametricCard::ComboBox9Click);
    EXPECT_TRUE(card->ComboBox14->itemText(0).startsWith(QStringLiteral("t=")));
}

TEST_F(ParametricCardTest, OkRebuildsThePageWithTheNewCurve)
{
    Open(1);
    const std::vector<QByteArray> before = testing::BuildPages(*store, host.frames, host.names);
    ASSERT_EQ(before.size(), 1u);
    card->SpeedButton4->click();
    Choose(card->ComboBox9, 0, &TParametricCard::ComboBox9Click);
    Choose(card->ComboBox10, 1, &TParametricCard::ComboBox10Click);
    // Index 3 on the 0.5-step x grid is 1.5, the value checked after "OK".
    Choose(card->ComboBox14, 3, &TParametricCard::ComboBox14Click);
    Choose(card->ComboBox15, 3, &TParametricCard::ComboBox15Click);
    card->LabeledEdit17->SetText(QStringLiteral("loop"));
    form->Button1->click();
    EXPECT_TRUE(host.redraw);
    ASSERT_EQ(host.frames[0].parametric.curves.Length(), 1);
    const SParamCurve& c = host.frames[0].parametric.curves[0];
    EXPECT_EQ(c.horizontalVariable, 0);
    EXPECT_EQ(c.verticalVariable, 1);
    EXPECT_EQ(c.horizontalSelection.param.value[1], 1.5);
    const std::vector<QByteArray> after = testing::BuildPages(*store, host.frames, host.names);
    ASSERT_EQ(after.size(), 1u);
    // The page built before has the frame with no curves; after adding one, the rebuilt page has
    // more bytes.
    EXPECT_GT(after[0].size(), before[0].size()); // the curve and its label are drawn
}

} // namespace
} // namespace korva
