#include "loader/RKorvaDataLoader.h"
#include "tests/loader/ImportTestSupport.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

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

class LoaderLifecycle : public testing::ImportFixture { };

// The store answers only while it holds a complete import: a later import that fails, or a
// compile of another script, takes the answers away, and the message then tells why.
TEST_F(LoaderLifecycle, QueriesAnswerOnlyForACompleteImport)
{
    const QStringList script = {"$1D", "repeat(grid(x)){x, v1}:end=eof"};
    RKorvaDataLoader loader(script, 5, 100, nullptr);
    EXPECT_EQ(loader.GetScalarCount(), -2) << "nothing imported yet";
    ASSERT_EQ(loader.AssembleCode(), 0);
    ASSERT_EQ(loader.LoadData(WriteFile("0 1\n1 2\n")), 0);
    EXPECT_EQ(loader.GetTotalDataCount(), 2);
    EXPECT_EQ(Message(loader), "");

    EXPECT_EQ(loader.LoadData(WriteFile("0 1\n1 x\n", "bad.txt")), 2);
    EXPECT_EQ(loader.GetTotalDataCount(), -2);
    EXPECT_EQ(Message(loader), "Error during importing data (CODE:1002);\n1 x");

    ASSERT_EQ(loader.LoadData(WriteFile("0 1\n")), 0);
    EXPECT_EQ(loader.GetTotalDataCount(), 1);
    ASSERT_EQ(loader.AssembleCode(), 0);
    EXPECT_EQ(loader.GetTotalDataCount(), -2) << "a new program, nothing imported with it";
}

} // namespace
} // namespace korva
