// The variable picker: the candidates from the main window's hand-over list, cut down to the
// highlighted rows on "OK".
#include "dialogs/VariablePicker.h"
#include "dialogs/ui/TForm3.h"
#include "support/FakeKorvaHost.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Renders each row as "name:variable" so whole results compare as one string list.
QStringList Names(const std::vector<SSelectedScalar>& rows)
{
    QStringList names;
    for (const SSelectedScalar& row : rows)
        names << QStringLiteral("%1:%2").arg(row.name).arg(row.variable);
    return names;
}

TEST(VariablePicker, KeepsTheHighlightedRowsInListOrder)
{
    struct Case {
        const char* name;
        std::vector<bool> highlighted;
        QStringList expected;
    };
    // The last case has fewer flags than rows; the row without a flag is dropped along with the
    // unflagged one, leaving only b.
    const Case cases[] = {
        {"third and first", {true, false, true}, {"a:4", "c:9"}},
        {"none", {false, false, false}, {}},
        {"all", {true, true, true}, {"a:4", "b:7", "c:9"}},
        {"flags short of the list", {false, true}, {"b:7"}},
    };
    for (const Case& c : cases) {
        std::vector<SSelectedScalar> rows = {{"a", 4}, {"b", 7}, {"c", 9}};
        KeepHighlightedRows(rows, c.highlighted);
        EXPECT_EQ(Names(rows), c.expected) << c.name;
    }
}

TEST(VariablePicker, OkAnswersWithTheHighlightedRowsAndCancelWithNothing)
{
    FakeKorvaHost host;
    host.selected = {{"Temperature", 0}, {"Growth", 1}, {"Level", 2}};
    host.selectedOK = true; // cleared when the picker opens
    {
        // The form lists host.selected by name in ListBox1 and writes its answer back into host.
        TForm3 form(nullptr, host);
        form.show();
        EXPECT_FALSE(host.selectedOK);
        ASSERT_EQ(form.ListBox1->count(), 3);
        EXPECT_EQ(form.ListBox1->item(2)->text(), QStringLiteral("Level"));
        // The resource's height; wider than its 196 pixels so that the title fits.
        EXPECT_EQ(form.height(), 317);
        EXPECT_GE(form.width(), 196);
        // Row 2 is highlighted before row 0, yet the answer follows list order.
        form.ListBox1->item(2)->setSelected(true);
        form.ListBox1->item(0)->setSelected(true);
        form.Button1->click();
        EXPECT_TRUE(host.selectedOK);
        EXPECT_EQ(Names(host.selected), QStringList({"Temperature:0", "Level:2"}));
    }
    {
        TForm3 form(nullptr, host);
        form.show();
        form.ListBox1->item(1)->setSelected(true);
        // Cancel clears selectedOK and leaves the two rows from the previous OK untouched.
        form.Button2->click();
        EXPECT_FALSE(host.selectedOK);
        EXPECT_EQ(host.selected.size(), 2u);
    }
    // With no candidates, OK still reports success, with an empty result.
    host.selected.clear();
    {
        TForm3 form(nullptr, host);
        form.show();
        EXPECT_EQ(form.ListBox1->count(), 0);
        form.Button1->click();
        EXPECT_TRUE(host.selectedOK);
        EXPECT_TRUE(host.selected.empty());
    }
}

} // namespace
} // namespace korva
