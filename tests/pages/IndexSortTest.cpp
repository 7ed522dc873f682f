#include "pages/IndexSort.h"
#include "pages/VersionInfo.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korva;

TEST(VersionInfo, VersionIsTheOneCompiledIn)
{
    EXPECT_EQ(VersionInfo("korva"), 1000500);
    EXPECT_LE(VersionInfo(""), 1009999);
}

TEST(IndexSort, IndexSorts)
{
    const double keys[] = {3.0, 1.0, 2.0, 0.5};
    struct Case {
        double sign;
        std::vector<int> expected;
    } cases[] = {{1, {3, 1, 2, 0}}, {-1, {0, 2, 1, 3}}};
    for (const Case& c : cases) {
        DynamicArray<int> index(4);
        for (int i = 0; i < 4; ++i)
            index[i] = i;
        hsort(index, keys, c.sign); // the array is shared with the caller
        EXPECT_EQ(std::vector<int>(index.begin(), index.end()), c.expected) << c.sign;
    }
    DynamicArray<int> one(1);
    hsort(one, keys, 1);
    EXPECT_EQ(one[0], 0);
    hsort(DynamicArray<int>(), keys, 1);
}

TEST(IndexSort, HeapSortOfManyKeys)
{
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i)
        keys.push_back((i * 37) % 101 - 50.5);
    DynamicArray<int> index(200);
    for (int i = 0; i < 200; ++i)
        index[i] = i;
    hsort(index, keys.data(), 1);
    for (int i = 1; i < 200; ++i)
        EXPECT_LE(keys[index[i - 1]], keys[index[i]]);
}
