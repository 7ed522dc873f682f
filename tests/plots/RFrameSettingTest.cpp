/*
 * Checks two rules of copying: a `DynamicArray` that changes length moves to a new array, and a
 * plain assignment of `RFrameSetting` shares its nested arrays. Growing copies the old elements
 * plainly, so any arrays nested inside them stay shared, and it gives the new elements their
 * defaults. Text members are held by value, so they do not follow a copy.
 */
#include "plots/RFrameSetting.h"

#include <gtest/gtest.h>

using namespace korva;

TEST(RFrameSetting, GrowingKeepsOldElementsAndAddsDefaults)
{
    DynamicArray<SVaxisScalar> verticals(2);
    verticals[0].variable = 4;
    verticals[1].variable = 7;
    verticals[1].selectionCount = 2;
    verticals[1].selections.SetLength(2);
    verticals[1].selections[0].param.index = 12;
    const DynamicArray<SVaxisScalar> before = verticals;

    // Growing from 2 to 3 moves to new storage, yet element 1's selections still share storage
    // with `before`.
    verticals.SetLength(3);
    EXPECT_FALSE(verticals.SharesWith(before)) << "growth makes a new array";
    EXPECT_EQ(verticals[0].variable, 4);
    EXPECT_EQ(verticals[1].variable, 7);
    EXPECT_EQ(verticals[1].selectionCount, 2);
    EXPECT_TRUE(verticals[1].selections.SharesWith(before[1].selections)) << "carried over by plain copy";
    EXPECT_EQ(verticals[2].variable, -1);
    EXPECT_EQ(verticals[2].axisOwner, -1);
    EXPECT_EQ(verticals[2].factor, 1.0);
    EXPECT_EQ(verticals[2].offset, 0.0);
    EXPECT_EQ(verticals[2].selectionCount, 0);
    EXPECT_TRUE(verticals[2].selections.Empty());

    // Since growth left `before` on the old storage, this write must not reach it.
    verticals[0].variable = 99;
    EXPECT_EQ(before[0].variable, 4) << "a holder of the old array keeps the old elements";

    // Shrinking keeps the leading element as it was last written, here 99 rather than the original
    // 4.
    verticals.SetLength(1);
    EXPECT_EQ(verticals.Length(), 1);
    EXPECT_EQ(verticals[0].variable, 99);
}

TEST(RFrameSetting, PlainCopySharesListsAndSelections)
{
    RFrameSetting a;
    a.title = "A";
    a.graph.verticals.SetLength(1);
    a.graph.verticals[0].selectionCount = 1;
    a.graph.verticals[0].selections.SetLength(1);
    a.contour.levels.SetLength(2);
    a.contour.selectionCount = 1;
    a.contour.selections.SetLength(1);

    RFrameSetting b;
    // Assignment copies the array handles, so writes through `b`'s lists, levels and selections
    // land in `a`'s as well.
    b = a;
    b.title = "B";
    b.graph.verticals[0].selections[0].format.label = "through B";
    b.contour.levels[1] = 5.0;
    b.contour.selections[0].param.index = 3;
    EXPECT_EQ(a.title, "A") << "text is held by value";
    EXPECT_EQ(a.graph.verticals[0].selections[0].format.label, "through B");
    EXPECT_EQ(a.contour.levels[1], 5.0);
    EXPECT_EQ(a.contour.selections[0].param.index, 3);

    // Self-assignment must neither reset the text nor break the sharing set up above.
    b = b; // self-assignment changes nothing
    EXPECT_EQ(b.title, "B");
    EXPECT_TRUE(b.graph.verticals.SharesWith(a.graph.verticals));
}
