// The page view: its tab and controls, scroll bars, zoom tool, pan, selection and the position
// readout, on an A4 landscape page in millimetres.
#include "pages/ROrvane.h"
#include "pages/ui/ROrvanePageView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace korva;

namespace {

constexpr double kMm = 96.0 / 25.4;

// A page control holding one page whose paint box has the size asked for.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override { Make(800, 600); }
    void TearDown() override { delete page; }

    void Make(int boxWidth, int boxHeight, double zoom = 100, bool complete = true)
    {
        delete page;
        page = new ROrvanePage(1);
        page->pens = tables.PlotPen;
        page->fonts = tables.PlotFont;
        page->unitPixels = kMm;
        page->unit = QStringLiteral("mm");
        page->pageWidth = 297;
        page->pageHeight = 210;
        view = new ROrvanePageView(&tabs, page, &toolMode, &zoomPanel, &positionPanel, zoom);
        view->SetPageRange(
            static_cast<int>(297 * kMm * 0.01 * zoom + 0.5), static_cast<int>(210 * kMm * 0.01 * zoom + 0.5));
        tabs.show();
        // The layout decides the paint box's size: grow the page control by what is missing.
        for (int i = 0; i < 3 && view->PaintBox()->size() != QSize(boxWidth, boxHeight); ++i) {
            tabs.resize(tabs.size() + QSize(boxWidth, boxHeight) - view->PaintBox()->size());
            QApplication::processEvents();
        }
        ASSERT_EQ(view->PaintBox()->size(), QSize(boxWidth, boxHeight));
        view->CalcBarSize();
        if (complete)
            Complete();
    }
    // Ends the display list: a size record, a line along the page's bottom, the end record.
    void Complete()
    {
        page->stream = TDisplayList();
        uint8_t* p = page->stream.Grow(2 + kPayloadSize[kRecSize]);
        p = TDisplayList::PutInt16(p, kRecSize);
        p = TDisplayList::PutDouble(p, 297);
        p = TDisplayList::PutDouble(p, 210);
        std::memcpy(p, "mm\0\0\0\0\0\0", 8);
        plotEx(page, 10, 10, 3);
        plotEx(page, 280, 10, 2);
        plexitEx(page);
    }
    // Mouse events go to the paint box as the window system would deliver them.
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::NoButton)
    {
        const QPointF at(x, y);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
        QMouseEvent event(type, at, view->PaintBox()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view->PaintBox(), &event);
    }
    void Press(int x, int y, Qt::MouseButton button = Qt::LeftButton) { Mouse(QEvent::MouseButtonPress, x, y, button); }
    void Move(int x, int y) { Mouse(QEvent::MouseMove, x, y); }
    void Release(int x, int y, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonRelease, x, y, button);
    }
    void Drag(int x0, int y0, int x1, int y1, Qt::MouseButton button = Qt::LeftButton)
    {
        Press(x0, y0, button);
        Move(x1, y1);
        Release(x1, y1, button);
    }
    QImage Grab()
    {
        QImage image = view->PaintBox()->grab().toImage();
        return image;
    }

    PlotTables tables;
    int toolMode = 0;
    QTabWidget tabs;
    QLabel zoomPanel;
    QLabel positionPanel;
    ROrvanePage* page = nullptr;
    ROrvanePageView* view = nullptr;
};

TEST_F(PageViewTest, TabAndControlsAreNamedAfterThePageNumber)
{
    EXPECT_EQ(tabs.tabText(0), "Page1");
    EXPECT_EQ(view->objectName(), "KTabSheet1");
    EXPECT_EQ(view->HorizontalScrollBar()->objectName(), "KScrollBarH1");
    EXPECT_EQ(view->VerticalScrollBar()->objectName(), "KScrollBarV1");
    EXPECT_EQ(view->PaintBox()->objectName(), "KPaintBox1");
    EXPECT_EQ(view->VerticalScrollBar()->width(), 17);
    // The page owns its view: destroying the page removes the tab.
    delete page;
    page = nullptr;
    EXPECT_EQ(tabs.count(), 0);
}

TEST_F(PageViewTest, ScrollBarsFitThePaintBox)
{
    const TScrollBarState& h = view->HorizontalBar();
    EXPECT_EQ(h.max, 1123);
    EXPECT_TRUE(h.enabled);
    EXPECT_EQ(h.pageSize, 800);
    EXPECT_EQ(h.largeChange, 800);
    EXPECT_EQ(h.smallChange, 401);
    EXPECT_EQ(view->HorizontalScrollBar()->maximum(), 1123 - 800 + 1);
    EXPECT_EQ(view->VerticalBar().max, 794);

    Make(1200, 900);
    EXPECT_FALSE(view->HorizontalBar().enabled);
    EXPECT_EQ(view->HorizontalBar().position, 0);
    EXPECT_FALSE(view->HorizontalScrollBar()->isEnabled());
}

TEST_F(PageViewTest, ZoomToolStepsThroughTheLevels)
{
    struct Case {
        double from;
        Qt::MouseButton button;
        double to;
    };
    const Case cases[] = {
        {100, Qt::LeftButton, 200},
        {75, Qt::LeftButton, 100},
        {800, Qt::LeftButton, 1600},
        {30, Qt::LeftButton, 50},
        {100, Qt::RightButton, 50},
        {20, Qt::RightButton, 10},
        {15, Qt::RightButton, 7.5},
        {1600, Qt::RightButton, 800},
        {30, Qt::RightButton, 20},
    };
    toolMode = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.button == Qt::RightButton ? " right" : " left"));
        view->State().zoom = c.from;
        Drag(100, 100, 102, 98, c.button); // 2 pixels: still a click
        EXPECT_DOUBLE_EQ(view->State().zoom, c.to);
        EXPECT_EQ(toolMode, 2);
        EXPECT_FALSE(view->State().dragging);
    }
    toolMode = 3; // zoom out while Shift is held: any button
    view->State().zoom = 100;
    Drag(10, 10, 10, 10, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view->State().zoom, 50);
}

TEST_F(PageViewTest, ClickZoomKeepsThePointUnderTheMouse)
{
    toolMode = 2;
    Drag(100, 50, 100, 50);
    EXPECT_DOUBLE_EQ(view->State().zoom, 200);
    EXPECT_EQ(view->HorizontalBar().max, 2245);
    EXPECT_EQ(view->VerticalBar().max, 1587);
    EXPECT_EQ(view->HorizontalBar().position, 100); // pixel 100 became 200, shown at x 100
    EXPECT_EQ(view->VerticalBar().position, 50);
    EXPECT_EQ(view->HorizontalBar().pageSize, 800);
}

TEST_F(PageViewTest, RectangleZoomFillsTheBoxWithTheRectangle)
{
    toolMode = 2;
    Drag(200, 100, 300, 150); // 100 x 50 in 800 x 600: the width decides
    EXPECT_DOUBLE_EQ(view->State().zoom, 800);
    EXPECT_EQ(view->HorizontalBar().position, 1600);
    EXPECT_EQ(view->VerticalBar().position, 800);

    view->State().zoom = 100;
    Drag(0, 0, 30, 300); // narrow and tall: the height decides
    EXPECT_DOUBLE_EQ(view->State().zoom, 200);

    // A 3-pixel drag is a rectangle; a flat one has no area and changes nothing.
    view->State().zoom = 100;
    Drag(10, 10, 13, 13);
    EXPECT_DOUBLE_EQ(view->State().zoom, 100 * 600 / 3.0);
    view->State().zoom = 100;
    Press(10, 10);
    Move(60, 10);
    Release(60, 10);
    EXPECT_DOUBLE_EQ(view->State().zoom, 100);
}

TEST_F(PageViewTest, ZoomThatMakesThePageTooLargeIsRefused)
{
    toolMode = 2;
    view->State().zoom = 1.0e8; // twice this is over 2,000,000,000 pixels wide
    Drag(5, 5, 5, 5);
    EXPECT_DOUBLE_EQ(view->State().zoom, 1.0e8);
    view->State().zoom = 5.0e7; // 1e8 is not
    Drag(5, 5, 5, 5);
    EXPECT_DOUBLE_EQ(view->State().zoom, 1.0e8);
    Drag(0, 0, 3, 3); // a rectangle zoom is held to the same limit
    EXPECT_DOUBLE_EQ(view->State().zoom, 1.0e8);
}

TEST_F(PageViewTest, PositionPanelShowsThePagePointUnderTheMouse)
{
    Move(0, 793);
    EXPECT_EQ(positionPanel.text(), "     0.000,     0.185  mm");
    Move(0, 0);
    EXPECT_EQ(positionPanel.text(), "     0.000,   210.000  mm");
}

TEST_F(PageViewTest, SelectionDragAndClick)
{
    Drag(10, 20, 110, 70);
    EXPECT_TRUE(view->State().selectionVisible);
    EXPECT_EQ(view->State().selection[0], (TPoint {10, 20}));
    EXPECT_EQ(view->State().selection[1], (TPoint {110, 20}));
    EXPECT_EQ(view->State().selection[2], (TPoint {110, 70}));
    EXPECT_EQ(view->State().selection[3], (TPoint {10, 70}));
    Drag(50, 50, 50, 50); // a click leaves no selection
    EXPECT_FALSE(view->State().selectionVisible);
}

TEST_F(PageViewTest, ScrollingCutsToThePageAndCarriesTheSelection)
{
    Drag(10, 20, 110, 70);
    view->HorizontalScrollBar()->setValue(100);
    EXPECT_EQ(view->HorizontalBar().position, 100);
    EXPECT_EQ(view->State().selection[0], (TPoint {-90, 20}));
    // Asked beyond the page's end, the position is cut to max + 1 - page size.
    EXPECT_EQ(view->SBHScroll(1000), 1123 + 1 - 800);
    EXPECT_EQ(view->SBVScroll(1000), 794 + 1 - 600);
}

TEST_F(PageViewTest, PanMovesTheViewAndStaysWithinThePage)
{
    toolMode = 1;
    Press(400, 300);
    Move(300, 250);
    EXPECT_EQ(view->HorizontalBar().position, 100);
    EXPECT_EQ(view->VerticalBar().position, 50);
    Release(-2000, -2000);
    EXPECT_EQ(view->HorizontalBar().position, 1123);
    EXPECT_EQ(view->VerticalBar().position, 794);
    EXPECT_FALSE(view->State().dragging);
    // The next paint brings the page's end to the box's far edge.
    Grab();
    EXPECT_EQ(view->HorizontalBar().position, 1123 - 800);
    EXPECT_EQ(view->VerticalBar().position, 794 - 600);
}

TEST_F(PageViewTest, IncompletePageStaysBlankAndCompletePageIsDrawnOnWhite)
{
    Make(800, 600, 100, false);
    zoomPanel.setText("untouched");
    const QImage blank = Grab();
    EXPECT_EQ(zoomPanel.text(), "untouched");
    EXPECT_NE(blank.pixel(10, 10), qRgb(255, 255, 255));

    Make(1200, 900);
    const QImage drawn = Grab();
    EXPECT_EQ(zoomPanel.text(), "100%");
    EXPECT_EQ(drawn.pixel(5, 5), qRgb(255, 255, 255)); // the page
    EXPECT_EQ(drawn.pixel(1150, 850), qRgb(0xC0, 0xC0, 0xC0)); // beyond it
    const int lineY = 794 - static_cast<int>(10 * kMm);
    bool line = false;
    for (int dy = -4; dy <= 4; ++dy)
        line = line || drawn.pixel(500, lineY + dy) != qRgb(255, 255, 255);
    EXPECT_TRUE(line);
}

TEST_F(PageViewTest, MouseEventsReachTheHandlers)
{
    toolMode = 2;
    QTest::mouseClick(view->PaintBox(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_DOUBLE_EQ(view->State().zoom, 200);
    QTest::mouseClick(view->PaintBox(), Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_DOUBLE_EQ(view->State().zoom, 100);
}

} // namespace
