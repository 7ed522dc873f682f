// The normal plot card of "Frame Settings" on the bundled normal-plot example and on small
// stores: display and store, "+" and "-", the line and marker rule, the label controls, the
// selection editor reached from the card, and the page the builder makes after "OK".
#include "dialogs/ui/NormalCard.h"
#include "app/DocumentFile.h"
#include "dialogs/ui/CurveStyleLists.h"
#include "dialogs/ui/TForm3.h"
#include "dialogs/ui/TForm4.h"
#include "pages/PagesTestSupport.h"
#include "platform/RecordingCanvas.h"
#include "platform/ui/DialogControls.h"
#include "plots/GraphPages.h"
#include "plots/LoaderPageStore.h"
#include "support/FakeKorvaHost.h"
#include "support/ImportedExample.h"
#include "support/ListClicks.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedUiServices.h"
#include "tests/dialogs/DialogTestStores.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Rig that builds TForm2 on a host, shows it and keeps its normal card; the global Form2 points at
// the form while it lives and is cleared in the destructor, so it never points at a destroyed
// form.
struct Dialog {
    explicit Dialog(FakeKorvaHost& host)
        : form(nullptr, host)
    {
        Form2 = &form;
        form.show();
        card = static_cast<TNormalCard*>(form.NormalCard());
    }
    ~Dialog() { Form2 = nullptr; }
    // Reads the current frame's graph block, so CurrentFrame must be a valid index when this is
    // called.
    SGraphSetting& Graph() { return form.WorkingFrameSetting[form.CurrentFrame].graph; }
    // Picks the given rows of the variable picker when it opens, then "OK".
    static void PickOnOpen(std::vector<int> rows)
    {
        // The zero timer runs once the picker's modal loop is spinning, because the click that
        // opens the picker blocks until it closes; a failed ASSERT here only returns from the
        // lambda.
        QTimer::singleShot(0, [rows] {
            ASSERT_NE(ModalDialog<TForm3>(), nullptr);
            for (int r : rows)
                ModalDialog<TForm3>()->ListBox1->item(r)->setSelected(true);
            QTest::mouseClick(ModalDialog<TForm3>()->Button1, Qt::LeftButton);
        });
    }
    TForm2 form;
    TNormalCard* card;
};

struct NormalExample : ImportedExample {
    NormalExample()
        : ImportedExample("normal.Korva")
    {
    }
};

// Builds the host's first frame as a normal graph on a 297 x 210 mm page and decodes its records,
// so that anything "OK" hands back shows in the output.
std::vector<test::DecodedRecord> BuildPage(const NormalExample& ex)
{
    test::TestHost pages;
    TLoaderPageStore store(*ex.store);
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting = ex.host.frames;
    context.ScalarName = ex.host.names;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    EXPECT_EQ(CreateNormalGraph(context, 0, page), 0);
    return test::Decode(page->stream);
}

// Two pages match only if they have the same count and, record by record, the same code, values, n
// and text.
bool SameRecords(const std::vector<test::DecodedRecord>& a, const std::vector<test::DecodedRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].values != b[i].values || a[i].n != b[i].n || a[i].text != b[i].text)
            return false;
    return true;
}

TEST(NormalCard, ShowsTheExampleFrameAndStoresItBackUnchanged)
{
    NormalExample ex;
    ScriptedUiServices ui;
    const RFrameSetting before = ex.host.frames[0];
    Dialog d(ex.host);
    TNormalCard& c = *d.card;
    EXPECT_EQ(d.form.CardPanel1->ActiveCardIndex(), 2);
    EXPECT_TRUE(c.RadioButton5->Checked()); // x
    EXPECT_FALSE(c.RadioButton4->isEnabled()); // variables listed: the parameter is fixed
    EXPECT_EQ(c.ListBox1->Count(), 3);
    EXPECT_EQ(c.ListBox1->LineText(0), "Temperature");
    EXPECT_EQ(d.form.CurrentScalar, 0);
    EXPECT_TRUE(c.BitBtn10->isEnabled()); // a variable of t and x has selections
    EXPECT_FALSE(c.Label2->isVisibleTo(&c));
    EXPECT_FALSE(c.ComboBox3->isVisibleTo(&c));
    // The open lower bound is shown as the text "-1E35"; the test reads it back after "OK" as
    // kOpenRangeMin, so the value survives display and store.
    EXPECT_EQ(c.Edit3->text(), "-1E35");
    EXPECT_FALSE(c.Edit3->isEnabled());

    // "OK" stores the card back, and every vertical's format, factor, axis owner and selection
    // count is compared with a copy taken before opening.
    QTest::mouseClick(d.form.Button1, Qt::LeftButton);
    ASSERT_EQ(ex.host.frames.Length(), ex.document.FrameSetting.Length());
    const SGraphSetting& g = ex.host.frames[0].graph;
    EXPECT_EQ(g.horizontalParameter, before.graph.horizontalParameter);
    ASSERT_EQ(g.verticals.Length(), before.graph.verticals.Length());
    for (int i = 0; i < g.verticals.Length(); ++i) {
        const SVaxisScalar& a = g.verticals[i];
        const SVaxisScalar& b = before.graph.verticals[i];
        EXPECT_EQ(a.format.color, b.format.color) << i;
        EXPECT_EQ(a.format.lineStyle, b.format.lineStyle) << i;
        EXPECT_EQ(a.format.marker, b.format.marker) << i;
        EXPECT_EQ(a.format.markerInterval, b.format.markerInterval) << i;
        EXPECT_EQ(a.format.labelMode, b.format.labelMode) << i;
        EXPECT_EQ(a.factor, b.factor) << i;
        EXPECT_EQ(a.axisOwner, b.axisOwner) << i;
        EXPECT_EQ(a.selectionCount, b.selectionCount) << i;
    }
    EXPECT_EQ(g.rangeMin, kOpenRangeMin);
}

// Unparsable text falls back to defaults: factors go to 1, offsets to 0, and range bounds to the
// open bounds. The marker interval goes to 1 when it is empty or 0, and stays 7 when given 7.
TEST(NormalCard, BadNumberTextsStoreTheirDefaults)
{
    NormalExample ex;
    ScriptedUiServices ui;
    Dialog d(ex.host);
    TNormalCard& c = *d.card;
    c.LabeledEdit2->SetText("abc");
    c.LabeledEdit3->SetText("abc");
    c.Edit3->setText("abc");
    c.Edit4->setText("abc");
    c.LabeledEdit4->SetText("abc");
    c.LabeledEdit5->SetText("abc");
    struct Case {
        QString interval;
        int stored;
    };
    for (const Case& k : {Case {"", 1}, Case {"0", 1}, Case {"7", 7}}) {
        // Marker is ticked on each round so that the interval edit is read when storing.
        c.CheckBox2->SetChecked(true);
        c.LabeledEdit18->SetText(k.interval);
        c.Store(d.form.WorkingFrameSetting[0]);
        EXPECT_EQ(d.Graph().verticals[0].format.markerInterval, k.stored) << k.interval.toStdString();
    }
    const SGraphSetting& g = d.Graph();
    EXPECT_EQ(g.factor, 1.0);
    EXPECT_EQ(g.offset, 0.0);
    EXPECT_EQ(g.rangeMin, kOpenRangeMin);
    EXPECT_EQ(g.rangeMax, kOpenRangeMax);
    EXPECT_EQ(g.verticals[0].factor, 1.0);
    EXPECT_EQ(g.verticals[0].offset, 0.0);
}

TEST(NormalCard, PlusAddsVariablesWithColoursStylesAndOwnAxesAndMinusRemoves)
{
    NormalExample ex;
    ScriptedUiServices ui;
    // With no frames, the New click below makes the only frame, a normal plot over t.
    ex.host.frames = DynamicArray<RFrameSetting>();
    Dialog d(ex.host);
    QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton); // a new frame: normal, over t
    TNormalCard& c = *d.card;
    ASSERT_EQ(d.form.CardPanel1->ActiveCardIndex(), 2);
    EXPECT_TRUE(c.RadioButton4->Checked());
    EXPECT_TRUE(c.RadioButton4->isEnabled());
    EXPECT_EQ(d.Graph().horizontalAxis.label, "t");
    EXPECT_FALSE(c.BitBtn7->isEnabled());

    Dialog::PickOnOpen({0, 1, 2});
    // "+" is BitBtn6; the picker it opens gets rows 0, 1 and 2 chosen by PickOnOpen.
    QTest::mouseClick(c.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(ex.host.SelectedScalars().size(), 3u);
    ASSERT_EQ(d.Graph().verticals.Length(), 3);
    for (int i = 0; i < 3; ++i) {
        const SVaxisScalar& e = d.Graph().verticals[i];
        EXPECT_EQ(e.variable, i);
        // Each added variable owns its own axis and takes its index as its colour, with a solid
        // line, no marker (-1), an interval of 1 and label mode 2.
        EXPECT_EQ(e.axisOwner, i);
        EXPECT_EQ(e.format.color, i);
        EXPECT_EQ(e.format.lineStyle, 0);
        EXPECT_EQ(e.format.marker, -1);
        EXPECT_EQ(e.format.markerInterval, 1);
        EXPECT_EQ(e.format.labelMode, 2);
        EXPECT_EQ(e.axis.label, ex.host.names[i]);
        // Drawn over t, the selections run over the x grid, which is parameter 2 here, so there is
        // at least one of them.
        EXPECT_EQ(e.selectionParameters, 2); // the x grid
        EXPECT_GT(e.selectionCount, 0);
        EXPECT_EQ(e.selections.Length(), e.selectionCount);
    }
    EXPECT_EQ(d.form.CurrentScalar, 2);
    EXPECT_EQ(c.ListBox1->ItemIndex(), 2);
    // Once variables are listed, neither horizontal-parameter radio can be changed.
    EXPECT_FALSE(c.RadioButton4->isEnabled());
    EXPECT_FALSE(c.RadioButton5->isEnabled());
    EXPECT_TRUE(c.BitBtn8->isEnabled());

    // The third shares the second's axis; removing the first keeps that sharing in the new
    // numbering, and removing the second hands its axis to the one that shared it.
    d.Graph().verticals[2].axisOwner = 1;
    testing::ClickLine(c.ListBox1, 0);
    QTest::mouseClick(c.BitBtn7, Qt::LeftButton);
    ASSERT_EQ(d.Graph().verticals.Length(), 2);
    EXPECT_EQ(d.Graph().verticals[0].variable, 1);
    // Removing index 0 shifts every later owner index down by one, so the former third, owned by
    // 1, is now index 1 owned by 0.
    EXPECT_EQ(d.Graph().verticals[1].axisOwner, 0);
    EXPECT_EQ(d.form.CurrentScalar, 0);
    QTest::mouseClick(c.BitBtn7, Qt::LeftButton);
    ASSERT_EQ(d.Graph().verticals.Length(), 1);
    EXPECT_EQ(d.Graph().verticals[0].variable, 2);
    // Removing its owner hands the axis to the remaining variable, which owns itself at index 0.
    EXPECT_EQ(d.Graph().verticals[0].axisOwner, 0);
    QTest::mouseClick(c.BitBtn7, Qt::LeftButton);
    EXPECT_EQ(d.Graph().verticals.Length(), 0);
    EXPECT_EQ(d.form.CurrentScalar, -1);
    EXPECT_FALSE(c.BitBtn7->isEnabled());
    EXPECT_FALSE(c.ColorBox1->isEnabled());
    EXPECT_TRUE(c.RadioButton4->isEnabled());

    // The eleventh variable gets colour 0 again.
    for (int round = 0; round < 4; ++round) {
        Dialog::PickOnOpen({0, 1, 2});
        QTest::mouseClick(c.BitBtn6, Qt::LeftButton);
        for (int i = d.Graph().verticals.Length() - 3; i < d.Graph().verticals.Length(); ++i)
            d.Graph().verticals[i].variable = 100 + i; // listed no more: offered again
    }
    ASSERT_EQ(d.Graph().verticals.Length(), 12);
    EXPECT_EQ(d.Graph().verticals[10].format.color, 0);
}

TEST(NormalCard, LineAndMarkerRuleAndLabelControls)
{
    ScriptedUiServices ui;
    FakeKorvaHost host;
    // v = f(x): one curve, no selections.
    auto store
        = test::ImportStore("$1D\nrepeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof", "0 1 2\n1 2 3\n2 5 1\n");
    host.store = store.get();
    host.names = QStringList {"A", "B"};
    Dialog d(host);
    QTest::mouseClick(d.form.BitBtn1, Qt::LeftButton);
    TNormalCard& c = *d.card;
    // With x the only parameter, the x radio is checked and the t radio and the third radio are
    // disabled.
    EXPECT_TRUE(c.RadioButton5->Checked());
    EXPECT_FALSE(c.RadioButton4->isEnabled());
    EXPECT_FALSE(c.RadioButton6->isEnabled());
    Dialog::PickOnOpen({1});
    QTest::mouseClick(c.BitBtn6, Qt::LeftButton);
    ASSERT_EQ(d.Graph().verticals.Length(), 1);
    EXPECT_EQ(d.Graph().verticals[0].selectionCount, 0);
    // With no selections, the selection button is off and the label controls show, with ComboBox3
    // at index 2; choosing index 1 shows Edit1, whose text "abc" later stores as a position of
    // 0.5.
    EXPECT_FALSE(c.BitBtn10->isEnabled());
    EXPECT_TRUE(c.Label2->isVisibleTo(&c));
    EXPECT_EQ(c.ComboBox3->currentIndex(), 2);
    EXPECT_FALSE(c.Edit1->isVisibleTo(&c));
    testing::ChooseEntry(c.ComboBox3, 1);
    EXPECT_TRUE(c.Edit1->isVisibleTo(&c));
    c.Edit1->setText("abc");

    // Clearing "Line" while "Marker" is clear ticks "Marker" and frees its list and interval.
    EXPECT_TRUE(c.CheckBox1->Checked());
    EXPECT_FALSE(c.CheckBox2->Checked());
    EXPECT_FALSE(c.LabeledEdit18->isEnabled());
    // Line and marker are never both off: clearing Line ticks Marker, and clearing Marker again
    // ticks Line back.
    c.CheckBox1->click();
    EXPECT_TRUE(c.CheckBox2->Checked());
    EXPECT_TRUE(c.ComboBox2->isEnabled());
    EXPECT_TRUE(c.LabeledEdit18->isEnabled());
    EXPECT_FALSE(c.ComboBox1->isEnabled());
    c.CheckBox2->click();
    EXPECT_TRUE(c.CheckBox1->Checked());
    EXPECT_FALSE(c.CheckBox2->Checked());

    c.ColorBox1->SetItemIndex(4);
    c.ComboBox1->SetItemIndex(3);
    // Marker was cleared again above, so the stored marker is -1, and the label mode is the index
    // 1 chosen earlier.
    c.Store(d.form.WorkingFrameSetting[0]);
    const SLineFormat& f = d.Graph().verticals[0].format;
    EXPECT_EQ(f.color, 4);
    EXPECT_EQ(f.lineStyle, 3);
    EXPECT_EQ(f.marker, -1);
    EXPECT_EQ(f.labelMode, 1);
    EXPECT_EQ(f.labelPosition, 0.5);

    // The samples take the colour chosen in "Color : ", silver when the list is disabled.
    RecordingCanvas canvas;
    // Drawing entry 1 of the line-style list uses the pen colour of ColorBox1 entry 4, the colour
    // chosen above.
    c.ComboBox1->DrawEntry(canvas, QRect(0, 0, 60, 16), 1, TOwnerDrawState {});
    EXPECT_TRUE(
        canvas.Dump(TCanvasOp::SetPenColor).contains(QStringLiteral("SetPenColor %1").arg(c.ColorBox1->Color(4))));
}

// BitBtn10 opens the selection editor in mode 1 on the current variable; removing one chosen entry
// and pressing "OK" lowers the stored count by one.
TEST(NormalCard, SelectionOpensTheEditorOnTheCurrentVariable)
{
    NormalExample ex;
    ScriptedUiServices ui;
    Dialog d(ex.host);
    TNormalCard& c = *d.card;
    const int before = d.Graph().verticals[0].selectionCount;
    // At least two selections are needed, so one still remains after the removal.
    ASSERT_GT(before, 1);
    QTimer::singleShot(0, [] {
        ASSERT_NE(ModalDialog<TForm4>(), nullptr);
        EXPECT_EQ(ModalDialog<TForm4>()->Mode, 1);
        EXPECT_EQ(ModalDialog<TForm4>()->HorizontalBit, 2);
        EXPECT_EQ(ModalDialog<TForm4>()->windowTitle(), "selection of (t)");
        ModalDialog<TForm4>()->ListBox3->item(0)->setSelected(true);
        QTest::mouseClick(ModalDialog<TForm4>()->SpeedButton1, Qt::LeftButton);
        QTest::mouseClick(ModalDialog<TForm4>()->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(c.BitBtn10, Qt::LeftButton);
    EXPECT_EQ(d.Graph().verticals[0].selectionCount, before - 1);
}

TEST(NormalCard, OkAfterAnEditChangesTheBuiltPage)
{
    NormalExample ex;
    ScriptedUiServices ui;
    // Building twice first shows the page is the same from the same frames, so any difference
    // later comes from the edit.
    const auto original = BuildPage(ex);
    EXPECT_TRUE(SameRecords(original, BuildPage(ex)));
    {
        Dialog d(ex.host);
        TNormalCard& c = *d.card;
        testing::ClickLine(c.ListBox1, 2);
        EXPECT_EQ(d.form.CurrentScalar, 2);
        // A factor of 3 on the third variable must reach both the handed-back frame and the built
        // page.
        c.LabeledEdit4->SetText("3");
        QTest::mouseClick(d.form.Button1, Qt::LeftButton);
    }
    EXPECT_EQ(ex.host.frames[0].graph.verticals[2].factor, 3.0);
    EXPECT_TRUE(ex.host.redraw);
    EXPECT_FALSE(SameRecords(original, BuildPage(ex)));
}

} // namespace
} // namespace korva
