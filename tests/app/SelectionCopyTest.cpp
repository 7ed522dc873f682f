/*
 * Checks copying a page selection to an image. SelectAllCorners sets the four corners in
 * view.selection from the page size, the zoom and the scroll offsets. CopySelection renders the
 * rectangle between corners 0 and 2 into a QImage. It returns Copied only for a visible selection
 * of non-zero size on a page that plexitEx has finished; otherwise it returns NothingToCopy.
 */
#include "app/SelectionCopy.h"

#include "pages/PagesTestSupport.h"

#include <gtest/gtest.h>

using namespace korva;

namespace {

// An A4 landscape page in millimetres with a line across it.
ROrvanePage* DrawnPage(test::TestHost&, bool complete = true)
{
    ROrvanePage* page = plsizeEx(297.0, 210.0, "mm");
    plotEx(page, 10, 10, 3);
    plotEx(page, 280, 200, 2);
    if (complete)
        plexitEx(page);
    return page;
}

TEST(SelectionCopy, CopyAfterSelectAllIsTheWholePageOnWhite)
{
    test::TestHost host;
    ROrvanePage* page = DrawnPage(host);
    TPageViewState view;
    SelectAllCorners(*page, view, 0, 0);
    view.selectionVisible = true;
    EXPECT_EQ(view.selection[2].x, 1121);
    EXPECT_EQ(view.selection[2].y, 792);
    QImage image;
    ASSERT_EQ(CopySelection(*page, view, 0, 0, image), TCopyResult::Copied);
    // The image size is the span between corners 0 and 2.
    EXPECT_EQ(image.size(), QSize(1121, 792));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500); // the diagonal line
}

TEST(SelectionCopy, SelectAllFollowsScrollAndZoom)
{
    test::TestHost host;
    ROrvanePage* page = DrawnPage(host);
    TPageViewState view;
    // A zoom of 200 doubles the page size in pixels.
    view.zoom = 200;
    SelectAllCorners(*page, view, 30, 40);
    // Scrolling by (30, 40) moves corner 0 to (-30, -40).
    EXPECT_EQ(view.selection[0].x, -30);
    EXPECT_EQ(view.selection[0].y, -40);
    // The right edge is the zoomed page width less the scroll, less one pixel, truncated to int.
    EXPECT_EQ(view.selection[1].x, static_cast<int>(297 * page->unitPixels * 2 - 30 - 1.0));
    EXPECT_EQ(view.selection[3].y, static_cast<int>(210 * page->unitPixels * 2 - 40 - 1.0));
    EXPECT_EQ(view.selection[1].y, -40);
    EXPECT_EQ(view.selection[3].x, -30);
}

TEST(SelectionCopy, OnlyAVisibleNonEmptySelectionOfACompletePageIsCopied)
{
    test::TestHost host;
    ROrvanePage* page = DrawnPage(host);
    TPageViewState view;
    QImage image;
    view.selection[0] = {10, 10};
    view.selection[2] = {50, 60};
    // The corners are set, but the selection is hidden, so nothing is copied.
    EXPECT_EQ(CopySelection(*page, view, 0, 0, image), TCopyResult::NothingToCopy); // not shown
    view.selectionVisible = true;
    view.selection[2] = {10, 60};
    EXPECT_EQ(CopySelection(*page, view, 0, 0, image), TCopyResult::NothingToCopy); // no width
    // Swapped corners still give a 40 by 50 image, so CopySelection orders the corners itself.
    view.selection[0] = {50, 60}; // corners given the other way round
    view.selection[2] = {10, 10};
    ASSERT_EQ(CopySelection(*page, view, 0, 0, image), TCopyResult::Copied);
    EXPECT_EQ(image.size(), QSize(40, 50));

    ROrvanePage* unfinished = DrawnPage(host, false);
    SelectAllCorners(*unfinished, view, 0, 0);
    view.selectionVisible = true;
    // The selection is complete and visible, yet the unfinished page is refused.
    EXPECT_EQ(CopySelection(*unfinished, view, 0, 0, image), TCopyResult::NothingToCopy);
}

} // namespace
