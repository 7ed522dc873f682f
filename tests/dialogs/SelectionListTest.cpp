/*
 * Tests for the selection-list helpers: a tolerant bisection search on one component, insertion
 * with a default format, masked and paired scans, the mapping from masks to components and names,
 * common-value queries over a group of rows, row removal and stable sorting. Lists come from
 * ListOf, which fills one parameter component per row. The insertion test feeds each position from
 * FindValueSorted straight into InsertNewSelection, so the list must stay ascending without any
 * separate sort.
 */
#include "dialogs/SelectionList.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

// Builds one default RSelection per value and sets only value[component], which is component 1
// unless given, so the other components keep their defaults.
std::vector<RSelection> ListOf(std::initializer_list<double> values, int component = 1)
{
    std::vector<RSelection> list;
    for (double v : values) {
        RSelection s;
        s.param.value[component] = v;
        list.push_back(s);
    }
    return list;
}

TEST(SelectionList, BisectionFindsTheInsertPositionOrTheDuplicate)
{
    const std::vector<RSelection> list = ListOf({10, 20, 30});
    struct Case {
        double value;
        bool found;
        int position;
    };
    // When a value is not found, the position is the insert index: 25 gives 2, 5 gives 0 and 35
    // gives 3, the end. A gap of 1e-11 from 20 still matches row 1, while a gap of 1e-9 gives
    // insert position 2, so the tolerance falls between those two gaps here.
    const Case cases[] = {
        {25, false, 2},
        {5, false, 0},
        {35, false, 3},
        {20 + 1e-11, true, 1},
        {20 + 1e-9, false, 2},
        {10, true, 0},
        {30, true, 2},
        {15, false, 1},
    };
    for (const Case& c : cases) {
        // Starting at -7 shows that both the found and the not-found paths overwrite position.
        int position = -7;
        EXPECT_EQ(FindValueSorted(list, 1, c.value, kSelectionTolerance, position), c.found) << c.value;
        EXPECT_EQ(position, c.position) << c.value;
    }
    int position = -7;
    // An empty list reports not found with insert position 0.
    EXPECT_FALSE(FindValueSorted({}, 1, 3.0, kSelectionTolerance, position));
    EXPECT_EQ(position, 0);
}

TEST(SelectionList, InsertingAtTheBisectionPositionKeepsTheListAscending)
{
    std::vector<RSelection> list;
    // The duplicate 4.0 is found on its second pass and skipped, so eight inputs leave seven rows.
    // Each insert carries v in component 1 and -1 in components 0 and 2.
    for (double v : {7.0, 1.0, 9.0, 4.0, 4.0, 0.5, 12.0, 8.0}) {
        int position = 0;
        const double values[3] = {-1.0, v, -1.0};
        if (!FindValueSorted(list, 1, v, kSelectionTolerance, position))
            InsertNewSelection(list, position, values);
    }
    std::vector<double> got;
    for (const RSelection& s : list)
        got.push_back(s.param.value[1]);
    EXPECT_EQ(got, (std::vector<double> {0.5, 1, 4, 7, 8, 9, 12}));
}

TEST(SelectionList, AnInsertedSelectionTakesTheDefaultFormatInFull)
{
    // The neighbours get a non-default label and marker interval, so a format copied from either
    // row would show up in the new one.
    std::vector<RSelection> list = ListOf({1, 3});
    list[0].format.label = "a";
    list[0].format.markerInterval = 4;
    list[1].format.label = "b";
    const double v[3] = {-1.0, 2.0, -1.0};
    InsertNewSelection(list, 1, v);
    ASSERT_EQ(list.size(), 3u);
    const RSelection& s = list[1];
    EXPECT_EQ(s.format.label, "");
    EXPECT_EQ(s.format.markerInterval, kNotOverridden);
    EXPECT_EQ(s.format.color, kNotOverridden);
    EXPECT_EQ(s.format.lineStyle, kNotOverridden);
    EXPECT_EQ(s.format.marker, kNotOverridden);
    EXPECT_EQ(s.format.labelMode, 2);
    EXPECT_EQ(s.format.labelPosition, 0.5);
    // The index equals the insertion position 1 here, and the old row "b" has moved down to
    // position 2.
    EXPECT_EQ(s.param.index, 1);
    EXPECT_EQ(s.param.childCount, 0);
    EXPECT_EQ(s.param.childGrids[0], -1);
    EXPECT_EQ(list[2].format.label, "b");
}

TEST(SelectionList, ScansCompareOnlyTheGridsComponents)
{
    // Row 0 has 99 in component 0, which no probe matches. The tIgnored probe still finds row 0,
    // showing that mask 6 compares only components 1 and 2.
    std::vector<RSelection> list(2);
    list[0].param.value[1] = 1;
    list[0].param.value[2] = 2;
    list[0].param.value[0] = 99;
    list[1].param.value[1] = 3;
    list[1].param.value[2] = 4;
    int position = -1;
    const double same[3] = {-1, 3 + 5e-11, 4};
    // A difference of 5e-11 in component 1 is within tolerance; a miss leaves position at the list
    // size, 2.
    EXPECT_TRUE(FindValueMasked(list, 6, same, kSelectionTolerance, position));
    EXPECT_EQ(position, 1);
    const double tIgnored[3] = {0, 1, 2};
    EXPECT_TRUE(FindValueMasked(list, 6, tIgnored, kSelectionTolerance, position));
    EXPECT_EQ(position, 0);
    const double other[3] = {-1, 3, 4.001};
    EXPECT_FALSE(FindValueMasked(list, 6, other, kSelectionTolerance, position));
    EXPECT_EQ(position, 2);

    // FindValuePair compares value[1] with 3 and value[2] with 4 and matches row 1. With the
    // components swapped it compares value[2] with 3 and value[1] with 4, so no row matches.
    EXPECT_TRUE(FindValuePair(list, 1, 2, 3, 4, kSelectionTolerance, position));
    EXPECT_EQ(position, 1);
    EXPECT_FALSE(FindValuePair(list, 2, 1, 3, 4, kSelectionTolerance, position));
    EXPECT_EQ(position, 2);
}

TEST(SelectionList, MasksGiveComponentsAndNames)
{
    struct Case {
        int mask;
        int component;
        const char* name;
    };
    // Single bits 1, 2 and 4 map to components 0, 1 and 2. The combined mask 6, mask 16 and mask 0
    // all give component 0 but keep their own names.
    const Case cases[]
        = {{1, 0, "(t)"}, {2, 1, "(x)"}, {4, 2, "(y)"}, {6, 0, "(x,y)"}, {16, 0, "(element)"}, {0, 0, "()"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ComponentOfMask(c.mask), c.component) << c.mask;
        EXPECT_EQ(SelectionGridName(c.mask), QString::fromLatin1(c.name)) << c.mask;
    }
}

TEST(SelectionList, CommonValuesShowTheSharedValueOrTheMixedOne)
{
    // Each Common* query returns the one value all listed rows share, or the matching kMixed*
    // marker when they differ. A single row yields its own value, even kNotOverridden, and three
    // rows left at their defaults share kNotOverridden.
    std::vector<RSelection> list(3);
    list[0].format.color = 3;
    list[1].format.color = kNotOverridden;
    list[2].format.color = 3;
    list[0].format.labelPosition = 0.25;
    list[2].format.labelPosition = 0.75;
    list[0].format.label = "same";
    list[2].format.label = "same";
    EXPECT_EQ(CommonColor(list, {0, 1}), kMixedInt);
    EXPECT_EQ(CommonColor(list, {0, 2}), 3);
    EXPECT_EQ(CommonColor(list, {1}), kNotOverridden);
    EXPECT_EQ(CommonLabelPosition(list, {0, 2}), kMixedDouble);
    EXPECT_EQ(CommonLabel(list, {0, 2}), "same");
    EXPECT_EQ(CommonLabel(list, {0, 1}), kMixedText);
    EXPECT_EQ(CommonMarkerInterval(list, {0, 1, 2}), kNotOverridden);
}

TEST(SelectionList, RemoveKeepsTheOtherRowsInOrder)
{
    std::vector<RSelection> list = ListOf({0, 1, 2, 3});
    // Removing indices 0 and 2 leaves the values 1 and 3, still in their old order.
    RemoveRows(list, {0, 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].param.value[1], 1);
    EXPECT_EQ(list[1].param.value[1], 3);
}

TEST(SelectionList, SortingPutsAStoredListInAscendingOrderStably)
{
    // The two rows with value 1 keep their relative order after sorting, which their labels show.
    std::vector<RSelection> list = ListOf({3, 1, 2, 1});
    list[1].format.label = "first one";
    list[3].format.label = "second one";
    SortByComponent(list, 1);
    EXPECT_EQ(list[0].format.label, "first one");
    EXPECT_EQ(list[1].format.label, "second one");
    EXPECT_EQ(list[2].param.value[1], 2);
    EXPECT_EQ(list[3].param.value[1], 3);
}

} // namespace
} // namespace korva
