// "Data": the variable lines, the grid tree and the variable names.
#include "DataViewDialogRig.h"
#include "dialogs/ui/TForm6.h"
#include "platform/ui/DialogControls.h"

#include "dialogs/DialogTestSupport.h"
#include "support/FakeKorvaHost.h"
#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"
#include "support/StoreDamage.h"

#include "platform/NumberText.h"
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Protected inheritance from the rig gives each test direct use of host, form, Open, Top, Child
// and ChildCount.
class DataViewDialogTest : public ::testing::Test, protected test::DataViewDialogRig { };

TEST_F(DataViewDialogTest, ShowsTheStoreAndTheChosenVariablesGrids)
{
    auto store = testing::ImportExample(QStringLiteral("contour-grid"));
    host.names = {QStringLiteral("Pressure"), QStringLiteral("Flow x")};
    Open(store.get());
    // Open sets host.redraw to true before building the form, so false here shows that the dialog
    // cleared it.
    EXPECT_FALSE(host.redraw); // cleared on opening
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Data"));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Total data count : %1").arg(store->GetTotalDataCount()));
    ASSERT_EQ(form->ListBox1->Count(), 3);
    // Each line ends with the variable's name, where it has one of its own.
    const QString names[] = {QStringLiteral("Pressure"), QStringLiteral("Flow x"), QString()};
    // Each line is ScalarLineText followed by the name. host.names has only two entries, so the
    // third line ends with an empty name after a trailing space.
    for (int i = 0; i < 3; ++i) {
        SScalarTable info;
        store->GetScalarInfo(i, &info);
        EXPECT_EQ(form->ListBox1->LineText(i), ScalarLineText(i, info) + names[i]);
    }
    EXPECT_EQ(form->ListBox1->LineText(0), QStringLiteral("No.   1 : V1(t,x,y) Pressure"));
    EXPECT_EQ(form->ListBox1->LineText(2), QStringLiteral("No.   3 : V3(t,x,y) "));
    // The first variable is chosen on opening, and its name fills the edit.
    EXPECT_EQ(form->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(form->LabeledEdit1->Text(), QStringLiteral("Pressure"));

    // A t grid with the example's t values, and the coupled x-y grid with one line per node.
    ASSERT_EQ(Top(), (QStringList {"(t)", "(x,y)"}));
    // info.grids[1] is the variable's x-y grid. A zero result means the grid's node count is
    // valid.
    int mask = 0, count = 0, table = -1;
    SScalarTable info;
    store->GetScalarInfo(0, &info);
    ASSERT_EQ(store->GetGridInfo(info.grids[1], mask, count, table, nullptr), 0);
    EXPECT_EQ(ChildCount(1), count);
    std::vector<RParam> points(static_cast<size_t>(count));
    store->GetGridValues(info.grids[1], points);
    // Each child formats x and y with %12.5E, so zero shows as " 0.00000E+00", padded to twelve
    // characters.
    EXPECT_EQ(Child(1, 1), QFormatC("%12.5E,%12.5E", points[1].value[1], points[1].value[2]));
    EXPECT_EQ(Child(1, 0), QStringLiteral(" 0.00000E+00, 0.00000E+00"));
}

TEST_F(DataViewDialogTest, CancelChangesNothing)
{
    auto store = testing::ImportExample(QStringLiteral("contour-grid"));
    host.names = {QStringLiteral("Pressure")};
    Open(store.get());
    // The edited name must be dropped by cancel, leaving the host's names, modified flag and
    // redraw flag unchanged.
    form->LabeledEdit1->SetText(QStringLiteral("other"));
    form->Button2->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(host.names, QStringList {"Pressure"});
    EXPECT_FALSE(host.modified);
    EXPECT_FALSE(host.redraw);
}

TEST_F(DataViewDialogTest, ElementVariablesShowTheirPolygonCount)
{
    auto store = testing::ImportExample(QStringLiteral("contour-elements"));
    Open(store.get());
    ASSERT_GT(form->ListBox1->Count(), 0);
    SScalarTable info;
    store->GetScalarInfo(0, &info);
    // Bit 16 in the variable's parameters marks an element variable, which the list line reports
    // as "element".
    EXPECT_TRUE(info.parameters & 16);
    EXPECT_TRUE(form->ListBox1->LineText(0).endsWith(QStringLiteral("element) ")));
    int table = -1;
    // Looks for the grid whose mask is 16 and keeps its element table; if several match, the last
    // one wins.
    for (int k = 0; k < info.gridCount; ++k) {
        int mask = 0, count = 0, elementTable = -1;
        if (store->GetGridInfo(info.grids[k], mask, count, elementTable, nullptr) == 0 && mask == 16)
            table = elementTable;
    }
    int vertexGrid = -1, polygons = 0;
    ASSERT_EQ(store->GetElementInfo(table, vertexGrid, polygons), 0);
    EXPECT_GT(polygons, 0);
    const QStringList top = Top();
    const qsizetype at = top.indexOf(QStringLiteral("(element)"));
    ASSERT_GE(at, 0) << top.join(u'|').toStdString();
    EXPECT_EQ(ChildCount(static_cast<int>(at)), 1);
    // The element node has a single child naming the range from element 1 to the polygon count.
    EXPECT_EQ(Child(static_cast<int>(at), 0), QStringLiteral("element1-%1").arg(polygons));
}

TEST_F(DataViewDialogTest, ACyclicChildLinkInADamagedStoreEndsTheTree)
{
    auto store = testing::ImportExample(QStringLiteral("contour-grid"));
    SScalarTable info;
    store->GetScalarInfo(0, &info);
    // The t grid's first value claims the t grid itself as its nested grid.
    ASSERT_TRUE(StoreDamage::Points(*store, info.grids[0]).AddChild(0, info.grids[0]));
    Open(store.get());
    ASSERT_EQ(Top().first(), QStringLiteral("(t)"));
    // The test requires only that the tree is built, with the t node first and more than one
    // child.
    EXPECT_GT(ChildCount(0), 1);
}

TEST_F(DataViewDialogTest, NoVariablesLeavesEverythingEmptyAndOkEmptiesTheNames)
{
    testing::TempImport temp;
    // A variable-free script: the store is loaded but holds no variable.
    auto store = temp.Import({QStringLiteral("$1D"), QStringLiteral("n1")}, "3\r\n");
    ASSERT_EQ(store->GetScalarCount(), 0);
    host.names = {QStringLiteral("stale")};
    Open(store.get());
    EXPECT_EQ(form->ListBox1->Count(), 0);
    // With no variables, no line is current and CurrentIndex is -1.
    EXPECT_EQ(form->CurrentIndex, -1);
    EXPECT_TRUE(form->LabeledEdit1->Text().isEmpty());
    EXPECT_TRUE(Top().isEmpty());
    // OK writes back the empty list of names and marks the host modified, which removes the stale
    // name.
    form->Button1->click();
    EXPECT_TRUE(host.names.isEmpty());
    EXPECT_TRUE(host.modified);
}

} // namespace
} // namespace korva
