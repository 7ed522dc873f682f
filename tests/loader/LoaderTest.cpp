#include "loader/RKorvaDataLoader.h"

#include <gtest/gtest.h>

#include <thread>

namespace korva {
namespace {

TEST(Loader, ConstructionState)
{
    RKorvaDataLoader loader({"$1D", "x"}, 5, 10000000, nullptr);
    EXPECT_EQ(loader.Script, QStringList({"$1D", "x"}));
    EXPECT_EQ(loader.Encoding, 5);
    EXPECT_EQ(loader.Capacity, 10000000);
    EXPECT_EQ(loader.Compiled, 0);
    EXPECT_EQ(loader.Dimension, -1);
    EXPECT_EQ(loader.Loaded, 0);
    EXPECT_FALSE(loader.CancelFlag.load());
    EXPECT_EQ(loader.StoredValueCount(), 0);
    EXPECT_EQ(loader.Depth, 0);
    EXPECT_TRUE(loader.Code.Empty());
}

TEST(Loader, ValueCapacityIsALimitNotAnAllocation)
{
    RKorvaDataLoader loader({}, 0, 2147483647, nullptr);
    EXPECT_LT(loader.StoreBytes(), 4096);
    DataValueArray values(2147483647);
    EXPECT_EQ(values.AllocatedBytes(), 0);
    values[2147483646] = 2.5;
    EXPECT_EQ(values.AllocatedBytes(), DataValueArray::kChunkSize * static_cast<int64_t>(sizeof(double)));
    const DataValueArray& reader = values;
    EXPECT_EQ(reader[2147483646], 2.5);
}

TEST(Loader, ErrorMessageWordings)
{
    RKorvaDataLoader loader({"$1D", "x"}, 0, 1, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    // A failed import names the data line.
    loader.ErrorCode = 99;
    loader.DataLine = "1.0 2.0";
    QString message;
    loader.GetLoaderErrorMsg(message);
    EXPECT_EQ(message, "Error during importing data (CODE:1099);\n1.0 2.0");
    // After a successful import there is nothing to say.
    loader.ErrorCode = 0;
    loader.Loaded = 1;
    loader.GetLoaderErrorMsg(message);
    EXPECT_EQ(message, "");
}

TEST(Loader, CancelFlagCanBeSetFromAnotherThread)
{
    RKorvaDataLoader loader({}, 0, 1, nullptr);
    std::thread other([&loader] { loader.CancelFlag = true; });
    other.join();
    EXPECT_TRUE(loader.CancelFlag.load());
}

TEST(StoreRecords, NewRecordsHaveTheirDefaults)
{
    DynamicArray<RParam> points(2);
    EXPECT_EQ(points[1].value[0], -1.0);
    EXPECT_EQ(points[1].value[2], -1.0);
    EXPECT_EQ(points[1].childCount, 0);
    EXPECT_EQ(points[1].childGrids[0], -1);
    EXPECT_EQ(points[1].childGrids[1], -1);
    EXPECT_EQ(points[1].index, -1);

    RGrid grid;
    grid.points = points;
    RGrid copy = grid;
    copy.points[0].value[1] = 4.0;
    EXPECT_EQ(grid.points[0].value[1], 4.0);
}

} // namespace
} // namespace korva
