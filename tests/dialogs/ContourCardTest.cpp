// The contour and vector card of "Frame Settings": showing and storing the block, the value
// generator, the paint and line coupling, the t-grid selections of a chosen variable, and the
// rebuilt pages after "OK".
#include "dialogs/ui/ContourCard.h"
#include "dialogs/FrameSettingRules.h"
#include "dialogs/ui/TForm13.h"
#include "dialogs/ui/TForm2.h"
#include "platform/NumberText.h"
#include "platform/ui/DialogControls.h"

#include "dialogs/DialogTestSupport.h"
#include "support/FakeKorvaHost.h"
#include "support/ListClicks.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedUiServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Only the plot type, title and contour variable are set; everything else keeps its default.
RFrameSetting ContourFrame(int variable)
{
    RFrameSetting frame;
    frame.plotType = 2;
    frame.title = QStringLiteral("Pressure");
    frame.contour.variable = variable;
    return frame;
}

class ContourCardTest : public ::testing::Test {
protected:
    // Every test loads the "contour-grid" example into a store that the fake host exposes, along
    // with three names that the card's variable combos list.
    void SetUp() override
    {
        store = testing::ImportExample(QStringLiteral("contour-grid"));
        host.store = store.get();
        host.names = {QStringLiteral("Pressure"), QStringLiteral("Flow x"), QStringLiteral("Flow y")};
    }
    // The frames are copied into the host before the dialog is built, because the dialog reads
    // them when it is constructed.
    void Open(std::vector<RFrameSetting> frames)
    {
        host.frames = DynamicArray<RFrameSetting>(static_cast<int>(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i)
            host.frames[static_cast<long long>(i)] = frames[i];
        form = std::make_unique<TForm2>(nullptr, host);
        // Form2 is cleared in TearDown, before the fixture destroys the form, so it never points
        // at a deleted dialog.
        Form2 = form.get();
        form->show();
        // The dynamic_cast yields null when the shown card is not a contour card.
        card = dynamic_cast<TContourCard*>(form->ContourCard());
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override
    {
        // Closes the dialog before the fixture destroys it.
        if (form)
            form->reject();
        Form2 = nullptr;
    }
    // Stores the frame as leaving it would, and returns it.
    const SContourSetting& Stored()
    {
        // Writes the card's fields into the current frame. The reference returned points into the
        // form's own frame data.
        form->StoreFrameSetting();
        return form->Current()->contour;
    }
    QStringList Levels() const
    {
        QStringList lines;
        for (int i = 0; i < card->ListBox2->count(); ++i)
            lines << card->ListBox2->item(i)->text();
        return lines;
    }
    void Generate(const char* max, const char* min, const char* divisions)
    {
        // Fills the three generator edits: divisions, maximum, minimum.
        card->LabeledEdit11->SetText(QString::fromLatin1(divisions));
        card->LabeledEdit9->SetText(QString::fromLatin1(max));
        card->LabeledEdit10->SetText(QString::fromLatin1(min));
    }

    std::unique_ptr<RKorvaDataLoader> store;
    ScriptedUiServices ui;
    FakeKorvaHost host;
    std::unique_ptr<TForm2> form;
    TContourCard* card = nullptr;
};

TEST_F(ContourCardTest, ShowsAndStoresTheBlockWithFallbacksForBadNumbers)
{
    RFrameSetting frame = ContourFrame(1);
    SContourSetting& c = frame.contour;
    c.drawContour = 0; // a document may hold it; the dialog always stores 1
    c.factor = 2.5;
    c.paintMode = 1;
    c.valueLabels = 1;
    c.autoLevels = 0;
    c.levels = DynamicArray<double>(2);
    c.levels[0] = 0.5;
    c.levels[1] = -0.25;
    c.vector = 1;
    c.vectorHorizontal = 1;
    c.vectorVertical = 2;
    c.vectorMax = 3.0;
    Open({frame});
    // All three names are listed, and variable 1 appears as "Flow x".
    EXPECT_EQ(card->ComboBox4->count(), 3);
    EXPECT_EQ(card->ComboBox4->currentText(), QStringLiteral("Flow x"));
    EXPECT_EQ(card->LabeledEdit7->Text(), QStringLiteral("2.5"));
    EXPECT_EQ(card->ComboBox7->currentIndex(), 1);
    EXPECT_TRUE(card->CheckBox13->Checked());
    EXPECT_EQ(Levels(), (QStringList {"0.5", "-0.25"}));
    EXPECT_TRUE(card->ListBox2->isEnabled());
    EXPECT_TRUE(card->ComboBox5->isEnabled());
    EXPECT_EQ(card->ComboBox6->currentText(), QStringLiteral("Flow y"));
    EXPECT_TRUE(card->SpeedButton3->isVisible());
    EXPECT_TRUE(card->SpeedButton3->isEnabled());
    EXPECT_FALSE(card->SpeedButton8->isEnabled()); // no element variables

    // Each unreadable number falls back when stored: factor 1, offset 0, aspect and vector ratios
    // 1, and vector maximum 0 (the frame held 3).
    card->LabeledEdit7->SetText(QStringLiteral("abc"));
    card->LabeledEdit8->SetText(QStringLiteral(""));
    card->LabeledEdit20->SetText(QStringLiteral("x"));
    card->LabeledEdit6->SetText(QStringLiteral("abc"));
    card->LabeledEdit12->SetText(QStringLiteral("abc"));
    card->CheckBox7->SetChecked(true); // Auto: the lines are still stored
    const SContourSetting& s = Stored();
    EXPECT_EQ(s.drawContour, 1);
    EXPECT_EQ(s.variable, 1);
    // The factor shown as "2.5" falls back to 1 once its text becomes "abc".
    EXPECT_EQ(s.factor, 1.0);
    EXPECT_EQ(s.offset, 0.0);
    EXPECT_EQ(s.aspectRatio, 1.0);
    EXPECT_EQ(s.vectorRatio, 1.0);
    EXPECT_EQ(s.vectorMax, 0.0);
    // Ticking "Auto" stores autoLevels 1 but keeps both typed levels.
    EXPECT_EQ(s.autoLevels, 1);
    ASSERT_EQ(s.levels.Length(), 2);
    EXPECT_EQ(s.levels[1], -0.25);
    EXPECT_EQ(s.vectorHorizontal, 1);
    EXPECT_EQ(s.paintMode, 1);
}

TEST_F(ContourCardTest, AVariableMissingFromTheListIsShownAsNoneAndStoredAsMinusOne)
{
    Open({ContourFrame(7)});
    // Variable 7 is not among the three names, so nothing is selected and "Selection" is off.
    EXPECT_EQ(card->ComboBox4->currentIndex(), -1);
    EXPECT_FALSE(card->SpeedButton3->isEnabled());
    EXPECT_EQ(Stored().variable, -1);
}

TEST_F(ContourCardTest, GeneratorFollowsItsEnablingRulesAndMergesValues)
{
    RFrameSetting frame = ContourFrame(0);
    frame.contour.autoLevels = 0;
    Open({frame});
    EXPECT_FALSE(card->SpeedButton1->isEnabled()); // nothing typed

    // Four divisions from 1 down to 0 give five values in steps of 0.25. The bounds are then
    // cleared but the division count stays.
    Generate("1", "0", "4");
    EXPECT_TRUE(card->LabeledEdit10->isEnabled());
    EXPECT_TRUE(card->SpeedButton1->isEnabled());
    card->SpeedButton1->click();
    EXPECT_EQ(Levels(), (QStringList {"1", "0.75", "0.5", "0.25", "0"}));
    EXPECT_TRUE(card->LabeledEdit9->Text().isEmpty());
    EXPECT_TRUE(card->LabeledEdit10->Text().isEmpty());
    EXPECT_EQ(card->LabeledEdit11->Text(), QStringLiteral("4"));
    EXPECT_FALSE(card->SpeedButton1->isEnabled()); // until a new bound is typed

    // Division count 0: the minimum is off and the maximum alone is added.
    Generate("0.5", "", "0");
    EXPECT_FALSE(card->LabeledEdit10->isEnabled());
    ASSERT_TRUE(card->SpeedButton1->isEnabled());
    card->SpeedButton1->click();
    // 0.5 is already listed, so the count stays 5. 0.6 is then inserted in descending order
    // between 0.75 and 0.5.
    EXPECT_EQ(Levels().size(), 5); // exact duplicate dropped
    Generate("0.6", "", "0");
    card->SpeedButton1->click();
    EXPECT_EQ(Levels(), (QStringList {"1", "0.75", "0.6", "0.5", "0.25", "0"}));

    // The generator needs a readable maximum above a readable minimum and a readable count. A
    // count of 0 disables the minimum so it is not read, and surrounding spaces are accepted.
    const struct {
        const char *max, *min, *divisions;
        bool enabled;
    } rules[] = {
        {"0", "1", "2", false}, // max below min
        {"1", "0", "", false},
        {"1", "0", "two", false},
        {"1", "abc", "2", false},
        {"abc", "0", "0", false},
        {"1", "abc", "0", true}, // the minimum is off and not read
        {" 2 ", " 1 ", " 3 ", true},
    };
    for (const auto& r : rules) {
        Generate(r.max, r.min, r.divisions);
        EXPECT_EQ(card->SpeedButton1->isEnabled(), r.enabled) << r.max << " " << r.min << " " << r.divisions;
    }

    // Auto disables the list and the generator; the lines stay.
    card->CheckBox7->SetChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*> {card->ListBox2, card->LabeledEdit9, card->LabeledEdit10,
             card->LabeledEdit11, card->SpeedButton1, card->SpeedButton2})
        EXPECT_FALSE(w->isEnabled());
    // The lines stay while "Auto" disables the generator; all six remain.
    EXPECT_EQ(Levels().size(), 6);
    card->CheckBox7->SetChecked(false);

    // "Remove" takes every selected line.
    card->ListBox2->item(0)->setSelected(true);
    card->ListBox2->item(2)->setSelected(true);
    ASSERT_TRUE(card->SpeedButton2->isEnabled());
    card->SpeedButton2->click();
    EXPECT_EQ(Levels(), (QStringList {"0.75", "0.5", "0.25", "0"}));
    EXPECT_FALSE(card->SpeedButton2->isEnabled());
    const SContourSetting& s = Stored();
    ASSERT_EQ(s.levels.Length(), 4);
    EXPECT_EQ(s.levels[0], 0.75);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

TEST_F(ContourCardTest, HugeCountsAndOverflowingRangesAreRefusedWithAMessage)
{
    RFrameSetting frame = ContourFrame(0);
    frame.contour.autoLevels = 0;
    Open({frame});
    // A count of 1000000000 is refused with the first message, and ±1e308 is refused with the
    // second because its range overflows. Neither adds a line.
    Generate("1", "0", "1000000000");
    ASSERT_TRUE(card->SpeedButton1->isEnabled());
    card->SpeedButton1->click();
    Generate("1e308", "-1e308", "4");
    card->SpeedButton1->click();
    EXPECT_EQ(ui.Texts(),
        (QStringList {QStringLiteral("# of division must be less than 1000."),
            QStringLiteral("The range between Max. value and Min. value is too large.")}));
    EXPECT_EQ(card->ListBox2->count(), 0);
    // 999 divisions are accepted and give 1000 values, the maximum and minimum included.
    Generate("1", "0", "999");
    card->SpeedButton1->click();
    EXPECT_EQ(card->ListBox2->count(), 1000);
}

TEST_F(ContourCardTest, PaintAndLineKeepOneAnotherOn)
{
    Open({ContourFrame(0)});
    ASSERT_TRUE(card->CheckBox5->Checked());
    ASSERT_TRUE(card->CheckBox6->Checked());
    // Turning "Line" off disables "Value". Each of "Paint" and "Line" re-ticks the other when both
    // would be off, so at least one is always stored.
    card->CheckBox6->SetChecked(false);
    EXPECT_FALSE(card->CheckBox13->isEnabled()); // "Value" follows "Line"
    card->CheckBox5->SetChecked(false); // unticking "Paint" while "Line" is off ticks "Line"
    EXPECT_TRUE(card->CheckBox6->Checked());
    EXPECT_TRUE(card->CheckBox13->isEnabled());
    EXPECT_FALSE(card->ComboBox7->isEnabled());
    card->CheckBox6->SetChecked(false); // and the other way round
    EXPECT_TRUE(card->CheckBox5->Checked());
    EXPECT_TRUE(card->ComboBox7->isEnabled());
    EXPECT_FALSE(card->CheckBox13->isEnabled());
    const SContourSetting& s = Stored();
    EXPECT_EQ(s.paint, 1);
    EXPECT_EQ(s.line, 0);

    // Unticking CheckBox4 disables every direct child of GroupBox4; ticking it again re-enables
    // them.
    card->CheckBox4->SetChecked(false);
    for (QWidget* w : card->GroupBox4->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(w->isEnabled());
    card->CheckBox4->SetChecked(true);
    EXPECT_TRUE(card->ComboBox5->isEnabled());
}

TEST_F(ContourCardTest, ChoosingAVariableRebuildsTheSelectionsFromItsTGrid)
{
    RFrameSetting frame = ContourFrame(-1);
    // A selection left over from before (value 99) that choosing a variable must replace.
    frame.contour.selectionCount = 1;
    frame.contour.selections = DynamicArray<RSelection>(1);
    frame.contour.selections[0].param.value[0] = 99.0;
    Open({frame});
    // Variable 2's t grid is read from the store itself to build the expected selections; a return
    // of 0 means the call succeeded.
    SScalarTable info;
    ASSERT_EQ(store->GetScalarInfo(2, &info), 0);
    int mask = 0, count = 0, table = -1;
    ASSERT_EQ(store->GetGridInfo(info.tGrid, mask, count, table, nullptr), 0);
    std::vector<RParam> ts(static_cast<size_t>(count));
    store->GetGridValues(info.tGrid, ts);

    // Choosing variable 2 gives one selection per t value of its grid.
    testing::ChooseEntry(card->ComboBox4, 2);
    const SContourSetting& c = form->Current()->contour;
    ASSERT_EQ(c.selectionCount, count);
    ASSERT_EQ(c.selections.Length(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(c.selections[i].param.value[0], ts[static_cast<size_t>(i)].value[0]);
        // Each new selection starts with its color not overridden.
        EXPECT_EQ(c.selections[i].format.color, kNotOverridden);
    }
    EXPECT_TRUE(card->SpeedButton3->isEnabled());

    // A variable without t among its independent parameters: no selections, "Selection" off.
    form->ScalarTables[1].independentParameters &= ~kParameterT;
    // The T bit is cleared only in the form's copy of variable 1's table before that variable is
    // chosen.
    testing::ChooseEntry(card->ComboBox4, 1);
    EXPECT_EQ(form->Current()->contour.selectionCount, 0);
    EXPECT_EQ(form->Current()->contour.selections.Length(), 0);
    EXPECT_FALSE(card->SpeedButton3->isEnabled());
}

TEST_F(ContourCardTest, OkRebuildsThePagesWithTheChange)
{
    Open({ContourFrame(0)});
    // Pages are built before the change; with no selections there is one page.
    const std::vector<QByteArray> before = testing::BuildPages(*store, host.frames, host.names);
    ASSERT_EQ(before.size(), 1u); // no selections: one page

    // Choose the values of two t points in the parameter-values dialog, and grey bands.
    QTimer::singleShot(0, [] {
        // Runs once the "Selection" button's modal dialog is up: selects the first two t values,
        // adds them with SpeedButton1, then presses OK.
        ASSERT_NE(ModalDialog<TForm13>(), nullptr);
        ModalDialog<TForm13>()->ListBox1->item(0)->setSelected(true);
        ModalDialog<TForm13>()->ListBox1->item(1)->setSelected(true);
        ModalDialog<TForm13>()->SpeedButton1->click();
        ModalDialog<TForm13>()->Button1->click();
    });
    // The click blocks until the timer above closes the dialog.
    card->SpeedButton3->click();
    EXPECT_FALSE(DialogExists<TForm13>());
    card->ComboBox7->setCurrentIndex(1);
    form->Button1->click();
    EXPECT_TRUE(host.modified);
    EXPECT_TRUE(host.redraw);
    ASSERT_EQ(host.frames.Length(), 1);
    EXPECT_EQ(host.frames[0].contour.selectionCount, 2);
    EXPECT_EQ(host.frames[0].contour.paintMode, 1);

    // The pages are rebuilt from the frames that OK stored in the host.
    const std::vector<QByteArray> after = testing::BuildPages(*store, host.frames, host.names);
    ASSERT_EQ(after.size(), 2u); // one page per chosen t value
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[0], after[1]);
}

} // namespace
} // namespace korva
