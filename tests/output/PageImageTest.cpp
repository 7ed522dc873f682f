#include "output/PageImage.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korva;
using namespace korva::test;

namespace {

TEST(PageImage, SizeIsTruncatedFromInchesTimesResolution)
{
    const double mm = 96.0 / 25.4;
    struct Case {
        double w, h, u, dpi;
        bool ok;
        int width, height;
    } cases[] = {
        {297, 210, mm, 96, true, 1122, 793},
        {297, 210, mm, 300, true, 3507, 2480},
        {297, 210, mm, 1, true, 11, 8},
        {210, 297, mm, 96, true, 793, 1122},
        {297, 210, mm, 1600, true, 18708, 13228},
        // Beyond the pixel memory allowed, beyond a side's limit, far beyond int, nothing.
        {297, 210, mm, 2000, false, 0, 0},
        {297, 210, mm, 3000, false, 0, 0},
        {297, 210, mm, 2e9, false, 0, 0},
        {297, 210, mm, 0, false, 0, 0},
        {297, 210, std::numeric_limits<double>::quiet_NaN(), 96, false, 0, 0},
        {1, 1, mm, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        EXPECT_EQ(PageImageSize(c.w, c.h, c.u, c.dpi, width, height), c.ok) << c.w << " " << c.dpi;
        if (c.ok) {
            EXPECT_EQ(width, c.width) << c.dpi;
            EXPECT_EQ(height, c.height) << c.dpi;
        }
    }
}

// A page image that can never be made says its size, the limit it passes and the highest
// resolution that fits (the renderer said only that the file could not be written).
TEST(PageImage, RefusalNamesTheSizeTheLimitAndTheResolutionThatFits)
{
    ExportPages fixture(0);
    struct Case {
        double w, h, dpi;
        QString refusal; // without the resolution that fits
        int fits; // 0: no resolution given
    } cases[] = {
        {297, 210, 96, {}, 0},
        {297, 210, 1600, {}, 0},
        {297, 210, 2000, "23385 x 16535 pixels at 2000 dpi, but an image can hold at most 268435456 pixels (1 GB)",
            1666},
        {210, 297, 2400, "19842 x 28062 pixels at 2400 dpi, but an image can hold at most 268435456 pixels (1 GB)",
            1666},
        {2000, 10, 600, "47244 x 236 pixels at 600 dpi, but an image can be at most 32767 pixels wide and high", 416},
        {1, 1, 1, "0 x 0 pixels at 1 dpi, but an image needs at least one pixel each way", 0},
    };
    for (const Case& c : cases) {
        ROrvanePage* page = plsizeEx(c.w, c.h, QStringLiteral("mm"));
        plexitEx(page);
        const QString refusal = PageImageRefusal(*page, c.dpi);
        int width = 0;
        int height = 0;
        EXPECT_EQ(refusal.isEmpty(), PageImageSize(*page, c.dpi, width, height)) << c.dpi;
        if (c.fits == 0) {
            EXPECT_EQ(refusal, c.refusal);
            continue;
        }
        EXPECT_EQ(refusal, c.refusal + QStringLiteral("; this page fits at up to %1 dpi").arg(c.fits));
        EXPECT_TRUE(PageImageSize(*page, c.fits, width, height)) << c.fits;
        EXPECT_FALSE(PageImageSize(*page, c.fits + 1, width, height)) << c.fits;
    }
}

// The headless renderer used to start its replay without the exports' current position, so a
// page that draws a line before it first moves came out otherwise in the rendered pages.
TEST(PageImage, RenderedPagesStartWhereTheExportsStart)
{
    ExportPages fixture(0);
    ROrvanePage* page = plsizeEx(297, 210, QStringLiteral("mm"));
    newpenEx(page, 1);
    plotEx(page, 100, 100, 2);
    plexitEx(page);
    const QImage image = RenderPage(page, 96);
    ScriptedExportUser user;
    QImage bitmap;
    ASSERT_EQ(CreateBitmap(fixture.pages(), 0, 96, bitmap, user), 0);
    EXPECT_EQ(bitmap, image);
    // The line runs from the bottom left corner.
    bool drawnNearCorner = false;
    for (int x = 0; x < 6; ++x)
        for (int y = 786; y < 793; ++y)
            drawnNearCorner = drawnNearCorner || image.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_TRUE(drawnNearCorner);
}

TEST(PageImage, BitmapFailuresAreReportedNotReplayed)
{
    ExportPages fixture(1);
    ROrvanePage* unfinished = plsizeEx(297, 210, QStringLiteral("mm"));
    plotEx(unfinished, 10, 10, 3);
    fixture.pages().push_back(nullptr);
    struct Case {
        int page, dpi, result;
        const char* message;
    } cases[] = {
        {0, 5000, 1, "lack of memory"},
        {0, 2147483647, 1, "lack of memory"},
        {1, 96, 3, "Error occurred (Drawing)"}, // a worker is still drawing it
        {2, 96, 3, "Error occurred (Drawing)"},
        {7, 96, 3, "Error occurred (Drawing)"},
    };
    for (const Case& c : cases) {
        ScriptedExportUser user;
        QImage image;
        EXPECT_EQ(CreateBitmap(fixture.pages(), c.page, c.dpi, image, user), c.result) << c.page;
        EXPECT_EQ(user.ui.Texts(), QStringList {c.message}) << c.page;
        EXPECT_TRUE(image.isNull());
    }
    plexitEx(unfinished);
}

} // namespace
