// What the preferences dialog stores is what the start-up reader reads back.
#include "app/StartupSettings.h"
#include "output/Preferences.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ScopedEnvironment.h"

using namespace korva;

namespace {

class PreferenceReadBackTest : public ::testing::Test {
protected:
    // Builds one preference set that exercises the edges: face names with non-ASCII characters, a
    // comma and an empty one, the largest int as MaxValueCount, and pen widths with no short
    // decimal form.
    static TPreferenceValues Values(int fit, double ratio)
    {
        TPreferenceValues v;
        v.FitWindow = fit;
        v.StartupRatio = ratio;
        v.ThreadCount = 64;
        v.MaxValueCount = 2147483647;
        const QString faces[4] = {QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"),
            QStringLiteral("Liberation Sans"), QStringLiteral("Face, with comma"), QStringLiteral("")};
        for (int k = 0; k < 4; ++k)
            v.Fonts[k] = {k % 2 == 1, k < 2 ? 800 : 400, faces[k], QStringLiteral("PS-%1").arg(k)};
        v.ContourPen = {0.1, 0x00FFFFFF};
        // The width 1/3 is later compared with EXPECT_EQ, so the store must keep every bit of the
        // double.
        v.VectorPen = {1.0 / 3.0, 0x00808080};
        v.PlotLineWidth = 1e-3;
        return v;
    }

    // Gives each test its own configuration home; the last test plants a file under its Path().
    ScopedConfigHome config_;
};

TEST_F(PreferenceReadBackTest, EveryStoredValueReadsBackAtStartUp)
{
    const TPreferenceValues v = Values(0, 250);
    ASSERT_TRUE(SavePreferences(v));

    PlotTables tables;
    double lineWidth = 0;
    // An empty result means no key was missing; otherwise ReadPenFont names the first key it could
    // not find.
    EXPECT_EQ(ReadPenFont(tables, lineWidth), QString());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tables.PlotFont[k].italic, v.Fonts[k].italic);
        EXPECT_EQ(tables.PlotFont[k].weight, v.Fonts[k].weight);
        EXPECT_EQ(tables.PlotFont[k].faceName, v.Fonts[k].faceName);
        EXPECT_EQ(tables.PlotFont[k].psFont, v.Fonts[k].psFont);
    }
    // ContourPen comes back as pen 2 and VectorPen as pen 3.
    EXPECT_EQ(tables.PlotPen[2].width, 0.1);
    EXPECT_EQ(tables.PlotPen[2].color, 0x00FFFFFF);
    EXPECT_EQ(tables.PlotPen[3].width, 1.0 / 3.0);
    EXPECT_EQ(tables.PlotPen[3].color, 0x00808080);
    EXPECT_EQ(lineWidth, 1e-3);

    const TStartupWindowSetting window = ReadStartupWindow();
    EXPECT_EQ(window.FitWindow, 0);
    EXPECT_EQ(window.StartupRatio, 250.0);
    const TGeneralSetting general = ReadGeneralSetting();
    EXPECT_EQ(general.ThreadCount, 64);
    EXPECT_EQ(general.MaxValueCount, 2147483647);
}

TEST_F(PreferenceReadBackTest, AFittedWindowLeavesTheStoredRatioAlone)
{
    ASSERT_TRUE(SavePreferences(Values(0, 40)));
    ASSERT_TRUE(SavePreferences(Values(1, 300)));
    EXPECT_EQ(ReadStartupWindow().FitWindow, 1);
    // Reads the stored key directly, because ReadStartupWindow alone cannot show whether the
    // second save rewrote the ratio.
    Registry registry(true);
    ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", false));
    EXPECT_EQ(registry.ReadFloat("startup ratio"), 40.0);
}

TEST_F(PreferenceReadBackTest, AStoreThatCannotBeWrittenIsReported)
{
    // A file where the store's folder should be.
    QFile blocker(config_.Path() + "/Tamir");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(SavePreferences(Values(0, 100)));
    // The failed save stored nothing, so the reader falls back to its default of 4 rather than 64.
    EXPECT_EQ(ReadGeneralSetting().ThreadCount, 4);
}

} // namespace
