// Every built-in format script imports a small data file of its layout.
#include "loader/FormatBlocks.h"
#include "loader/RKorvaDataLoader.h"
#include "tests/loader/StoreInvariants.h"

#include <gtest/gtest.h>

namespace korva {
namespace {

struct Expected {
    int grids;
    int variables;
    int values;
    double valueSum;
    // The first variable's description.
    int parameters;
    int independentParameters;
    int selectionKind;
    int selectionMask;
};

TEST(BuiltinImport, EveryBuiltinFormatImportsItsLayout)
{
    const Expected expected[] = {
        {1, 2, 4, 10, 2, 2, 0, 0}, // v=f(x)
        {1, 2, 4, 10, 1, 1, 0, 0}, // v=f(t)
        {2, 2, 8, 132, 3, 3, 2, 3}, // v=f(t,x)
        {2, 2, 8, 36, 6, 6, 2, 6}, // v=f(x,y)
        {1, 2, 6, 21, 6, 0, 0, 0}, // v=f([x,y])
        {2, 1, 4, 10, 6, 0, 0, 0}, // [x,y] with element, value on grid
        {2, 2, 4, 62, 16, 16, 0, 0}, // [x,y] with element, value on element
        {3, 2, 16, 152, 7, 7, 3, 7}, // v=f(t,x,y)
        {2, 2, 12, 78, 7, 1, 1, 6}, // v=f(t,[x,y])
        {3, 2, 12, 78, 7, 1, 1, 6}, // t,[x,y] with element, value on grid
        {3, 2, 4, 26, 17, 17, 1, 16}, // t,[x,y] with element, value on element
        {1, 2, 4, 62, 2, 2, 0, 0}, // ZEMB-1D without time
        {3, 2, 8, 132, 3, 3, 2, 3}, // ZEMB-1D with time
        {2, 2, 12, 210, 3, 3, 2, 3}, // ZEMB-1D ASCII
        {1, 2, 6, 96, 6, 0, 0, 0}, // ZEMB-2D without time
        {3, 2, 8, 132, 7, 1, 1, 6}, // ZEMB-2D with time
        {3, 2, 12, 210, 7, 1, 1, 6}, // ZEMB-2D ASCII
        {2, 2, 4, 100, 16, 16, 0, 0}, // Tecplot last step
        {5, 2, 8, 204, 17, 17, 1, 16}, // Tecplot with time steps
    };
    const std::vector<FormatBlock> formats = BuiltinFormats();
    ASSERT_EQ(formats.size(), std::size(expected));
    for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(formats[i].description.toStdString());
        const QString data
            = QStringLiteral(KORVA_TEST_DATA_DIR "/import/builtin_%1.txt").arg(i + 1, 2, 10, QChar(u'0'));
        RKorvaDataLoader loader(formats[i].lines, 0, 10000000, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        ASSERT_EQ(loader.LoadData(data), 0) << [&] {
            QString message;
            loader.GetLoaderErrorMsg(message);
            return message.toStdString();
        }();
        EXPECT_EQ(testing::CheckStoreInvariants(loader), "");
        const Expected& e = expected[i];
        EXPECT_EQ(loader.Grids().Length(), e.grids);
        EXPECT_EQ(loader.GetScalarCount(), e.variables);
        EXPECT_EQ(loader.GetTotalDataCount(), e.values);
        double sum = 0.0;
        for (int v = 0; v < loader.GetTotalDataCount(); ++v)
            sum += loader.GetScalar(v);
        EXPECT_EQ(sum, e.valueSum);
        SScalarTable d;
        ASSERT_EQ(loader.GetScalarInfo(0, &d), 0);
        EXPECT_EQ(d.parameters, e.parameters);
        EXPECT_EQ(d.independentParameters, e.independentParameters);
        EXPECT_EQ(d.selectionKind, e.selectionKind);
        EXPECT_EQ(d.selectionMask, e.selectionMask);
    }
}

} // namespace
} // namespace korva
