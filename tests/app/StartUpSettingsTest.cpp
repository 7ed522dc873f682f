// Start-up preferences and the first window's size and zoom.
#include "app/StartupSettings.h"

#include "platform/Registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ScopedEnvironment.h"

#include <cmath>
#include <limits>

using namespace korva;

namespace {

// Points the registry at an empty folder for the test's lifetime.
class PreferencesTest : public ::testing::Test {
protected:
    // Opens the application's key on the given registry, with the second argument true, and hands
    // back the same registry. A failed open is recorded as a non-fatal expectation, so the test
    // goes on, and later reads then show the mismatch.
    static Registry& Key(Registry& registry)
    {
        EXPECT_TRUE(registry.OpenKey(QStringLiteral("Software\\Tamir\\Korva"), true));
        return registry;
    }

    // Google Test builds a new fixture for each TEST_F, so every test gets its own scoped
    // configuration home and starts without the values another test wrote.
    ScopedConfigHome config_;
};

TEST(StartUpWindow, SizesAndStartZoomFollowTheScreen)
{
    // fit and ratio form the setting passed to StartupWindowSize. screenW and screenH are the
    // screen size. width, height and zoom are the window and starting zoom it must return.
    struct Case {
        int fit;
        double ratio;
        int screenW, screenH;
        int width, height;
        double zoom;
    };
    // Traced halvings: 400 on 1920x1080 halves twice (400, 200, 100) and lands on the same window
    // as 100. 100 on 1024x768 halves once to 50. 150 on 1920x1200 halves once to 75 because its
    // 1343-pixel height does not fit in 1200, even though its 1725-pixel width fits in 1920.
    const Case cases[] = {
        // Fitted: the height limits on a wide screen, the width on a narrow one.
        {1, 100, 1920, 1080, 1297, 1040, 888 * 25.4 / 96.0 / 210.0 * 100.0},
        {1, 100, 1024, 1280, 1024, 847, 983 * 25.4 / 96.0 / 297.0 * 100.0},
        // A ratio that does not fit is halved until page and window fit.
        {0, 400, 1920, 1080, 1164, 946, 100},
        {0, 100, 1920, 1080, 1164, 946, 100},
        {0, 100, 1024, 768, 602, 549, 50},
        // The height alone can force a halving: 150 percent is 1725 wide but 1343 high.
        {0, 150, 1920, 1200, 883, 747, 75},
        {0, 100, 1600, 900, 602, 549, 50},
    };
    for (const Case& c : cases) {
        // Every row fails on the same source line, so the trace adds the row's inputs to any
        // failure message.
        SCOPED_TRACE(testing::Message() << c.fit << " " << c.ratio << " " << c.screenW << "x" << c.screenH);
        const TStartupWindow w = StartupWindowSize({c.fit, c.ratio}, c.screenW, c.screenH);
        EXPECT_EQ(w.width, c.width);
        EXPECT_EQ(w.height, c.height);
        // The fitted rows expect zoom values computed in floating point, so the zoom is compared
        // within 1e-9 rather than exactly.
        EXPECT_NEAR(w.startupRatio, c.zoom, 1e-9);
    }
}

TEST(StartUpWindow, DegenerateScreensAndRatiosStillEnd)
{
    // Smaller than the window's own parts: halving ends once the page is below a pixel.
    const TStartupWindow tiny = StartupWindowSize({0, 100}, 30, 30);
    // A zoom strictly between 0 and 1 shows that halving stopped on its own, neither reaching zero
    // nor continuing without end.
    EXPECT_GT(tiny.startupRatio, 0);
    EXPECT_LT(tiny.startupRatio, 1);
    // A fitted window on a screen only 20 pixels wide must still give a positive zoom.
    const TStartupWindow fitted = StartupWindowSize({1, 100}, 20, 100);
    EXPECT_GT(fitted.startupRatio, 0);
    // Zero, negative, infinite and NaN ratios are each replaced by 100 before the window is sized.
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        const TStartupWindow w = StartupWindowSize({0, bad}, 1920, 1080);
        EXPECT_DOUBLE_EQ(w.startupRatio, 100);
    }
}

TEST_F(PreferencesTest, MissingKeyGivesTheDefaults)
{
    // The configuration folder is empty, so every value read here takes its default.
    const TStartupWindowSetting window = ReadStartupWindow();
    EXPECT_EQ(window.FitWindow, 0);
    EXPECT_DOUBLE_EQ(window.StartupRatio, 100);
    const TGeneralSetting general = ReadGeneralSetting();
    EXPECT_EQ(general.MaxValueCount, 10000000);
    EXPECT_EQ(general.ThreadCount, 4);
}

TEST_F(PreferencesTest, StoredValuesAreReadAndBadOnesKeepTheirDefaults)
{
    struct Case {
        const char* fit; // null: not written
        const char* ratio; // null: not written
        int expectFit;
        double expectRatio;
    };
    // The ratio counts only when the fit value reads as 0. With fit "1", or with a fit that is
    // unreadable or missing, the stored 250 is ignored and 100 is returned. The row with "12.5"
    // shows that a fractional ratio is kept as stored.
    const Case cases[] = {
        {"0", "250", 0, 250},
        {"1", "250", 1, 100},
        {"0", "0", 0, 100},
        {"0", "-20", 0, 100},
        {"0", "inf", 0, 100},
        {"0", "nan", 0, 100},
        {"0", "big", 0, 100},
        {"x", "250", 0, 100},
        {"0", nullptr, 0, 100},
        {nullptr, "250", 0, 100},
        {"0", "12.5", 0, 12.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fit ? c.fit : "-") << " " << (c.ratio ? c.ratio : "-"));
        // The file is deleted for each row, so a value written by an earlier row cannot stand in
        // for one this row leaves unwritten.
        QFile::remove(Registry::FilePath());
        {
            // The inner block ends this registry's lifetime before ReadStartupWindow runs.
            Registry registry(false);
            Key(registry);
            registry.WriteString("MaxValueCount", "1"); // makes the key exist
            if (c.fit)
                registry.WriteString("fit window", c.fit);
            if (c.ratio)
                registry.WriteString("startup ratio", c.ratio);
        }
        const TStartupWindowSetting s = ReadStartupWindow();
        EXPECT_EQ(s.FitWindow, c.expectFit);
        EXPECT_DOUBLE_EQ(s.StartupRatio, c.expectRatio);
    }
}

TEST_F(PreferencesTest, CapacityAndWorkerCountAreCheckedWhereTheyAreRead)
{
    struct Case {
        const char* maxValues;
        const char* threads;
        int64_t expectMax;
        int expectThreads;
    };
    // MaxValueCount keeps any positive number (1 and 2000000000 are both kept); zero, negative or
    // non-numeric text gives 10000000. ThreadCount is clamped to 1..64: 0 and -3 become 1, 65 and
    // 1000 become 64, and unreadable text gives 4.
    const Case cases[] = {
        {"5000", "8", 5000, 8},
        {"0", "0", 10000000, 1},
        {"-7", "-3", 10000000, 1},
        {"text", "65", 10000000, 64},
        {"1", "1000", 1, 64},
        {"2000000000", "x", 2000000000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxValues << " " << c.threads);
        {
            // The file is not removed between rows here, because every row writes both values and
            // so replaces what the previous row left.
            Registry registry(false);
            Key(registry);
            registry.WriteString("MaxValueCount", c.maxValues);
            registry.WriteString("ThreadCount", c.threads);
        }
        const TGeneralSetting s = ReadGeneralSetting();
        EXPECT_EQ(s.MaxValueCount, c.expectMax);
        EXPECT_EQ(s.ThreadCount, c.expectThreads);
    }
}

} // namespace
