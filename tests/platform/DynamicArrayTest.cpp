/*
 * Tests DynamicArray's reference behaviour. Plain copies share one element buffer and a use count.
 * SetLength always makes a new buffer, copying the common prefix and zero-filling the rest. Length
 * zero drops the buffer. An index outside 0..Length-1 aborts with a message naming the index and
 * the bounds.
 */
#include "platform/DynamicArray.h"

#include <gtest/gtest.h>

using korva::DynamicArray;

TEST(DynamicArray, PlainCopySharesElements)
{
    DynamicArray<int> a(3);
    a[0] = 7;
    DynamicArray<int> b = a;
    b[1] = 9;
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_EQ(a[1], 9);
    EXPECT_EQ(a.UseCount(), 2);
}

TEST(DynamicArray, SetLengthMakesNewArrayKeepingPrefix)
{
    struct Case {
        int from;
        int to;
    };
    // The cases grow, shrink and keep the length. Even an unchanged length gives a new buffer that
    // no longer shares.
    for (Case c : {Case {3, 5}, Case {5, 2}, Case {4, 4}}) {
        DynamicArray<int> a(c.from);
        for (int i = 0; i < c.from; ++i)
            a[i] = i + 1;
        DynamicArray<int> shared = a;
        a.SetLength(c.to);
        EXPECT_FALSE(a.SharesWith(shared)) << c.from << "->" << c.to;
        ASSERT_EQ(a.Length(), c.to);
        ASSERT_EQ(shared.Length(), c.from);
        for (int i = 0; i < c.to; ++i)
            EXPECT_EQ(a[i], i < c.from ? i + 1 : 0);
        a[0] = 100;
        EXPECT_EQ(shared[0], 1);
    }
}

TEST(DynamicArray, ZeroLengthReleasesAndEmptyArraysShareNothing)
{
    DynamicArray<double> a(2);
    DynamicArray<double> b = a;
    a.SetLength(0);
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(b.Length(), 2);
    // Once a has let go, b is the only owner of the old buffer.
    EXPECT_EQ(b.UseCount(), 1);
    DynamicArray<double> e1, e2;
    // Empty arrays hold no buffer, so two of them share nothing.
    EXPECT_FALSE(e1.SharesWith(e2));
    EXPECT_EQ(e1.begin(), e1.end());
}

TEST(DynamicArrayDeathTest, BadIndexAborts)
{
    DynamicArray<int> a(2);
    EXPECT_DEATH(a[2], "index 2 outside 0..1");
    EXPECT_DEATH(a[-1], "index -1 outside");
    DynamicArray<int> empty;
    EXPECT_DEATH(empty[0], "outside");
}
