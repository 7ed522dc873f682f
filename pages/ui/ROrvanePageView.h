#pragma once
// The widget side of a drawing page: its tab in the main window's page control, with a paint
// box and two scroll bars. The user zooms, pans and drags a selection rectangle on it. The page
// owns its view; destroying the view removes its tab.
//
// The scroll bars keep the old scroll-bar model (position from 0 to the page's size in pixels,
// page size = the visible part) and show it through Qt scroll bars. The selection and rubber
// band are drawn over the page in XOR mode by every paint, from the view's state.
#include "pages/PageViewState.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollBar;
class QTabWidget;

namespace korva {

class ROrvanePage;
class TPaintBox;

// The zoom levels the zoom tool steps through; beyond them the zoom doubles or halves.
double NextZoomIn(double zoom);
double NextZoomOut(double zoom);
// A zoom that makes the page this many pixels wide or high is refused.
inline constexpr double kMaxPagePixels = 2000000000.0;

// One scroll bar in the old model: the position may lie anywhere from min to max.
struct TScrollBarState {
    int min = 0;
    int max = 0;
    int position = 0;
    int pageSize = 0;
    int largeChange = 1;
    int smallChange = 1;
    bool enabled = true;
};

class ROrvanePageView : public QWidget {
    Q_OBJECT
public:
    // Makes the tab "Page<n>" with its controls on pageControl and gives it to the page. The
    // view follows the tool mode at toolMode and opens at the zoom given.
    ROrvanePageView(QTabWidget* pageControl, ROrvanePage* page, int* toolMode, QLabel* zoomPanel, QLabel* positionPanel,
        double zoom);
    ~ROrvanePageView() override;

    ROrvanePage* Page() const { return page_; }
    TPageViewState& State() { return state_; }
    const TPageViewState& State() const { return state_; }
    QWidget* PaintBox() const;
    QScrollBar* HorizontalScrollBar() const { return horizontalBar_; }
    QScrollBar* VerticalScrollBar() const { return verticalBar_; }
    const TScrollBarState& HorizontalBar() const { return h_; }
    const TScrollBarState& VerticalBar() const { return v_; }

    // Sets a bar's range for the page at the current zoom, at position 0 (a new page).
    void SetPageRange(int horizontalMax, int verticalMax);
    void CalcBarSize();
    // Follows the main window's tool mode.
    void UpdateCursor();
    // Removes a shown selection outline.
    void HideSelection();
    void Repaint();

    // Handlers of the paint box and the scroll bars, in paint-box pixels.
    void PBPaint(QPainter& painter);
    void PBMouseDown(Qt::MouseButton button, int x, int y);
    void PBMouseMove(int x, int y);
    void PBMouseUp(Qt::MouseButton button, int x, int y);
    void SBHChange();
    void SBVChange();
    // The position the user asks for, cut to the page; moves the selection along.
    int SBHScroll(int position);
    int SBVScroll(int position);

private:
    void SetPosition(TScrollBarState& bar, int position);
    void SyncBars();
    int BoxWidth() const;
    int BoxHeight() const;
    int ScrollTo(TScrollBarState& bar, int position, bool horizontal);
    bool ZoomFits(double zoom) const;
    void ApplyZoom(double zoom, int hPosition, int vPosition);
    void ClickZoom(int x, int y);
    void RectangleZoom();
    void ZoomOut(int x, int y);
    void ShowPosition(int x, int y);

    ROrvanePage* page_;
    TPageViewState state_;
    QLabel* zoomPanel_;
    QLabel* positionPanel_;
    QWidget* clientPanel_ = nullptr;
    QWidget* bottomPanel_ = nullptr;
    QWidget* cornerPanel_ = nullptr;
    TPaintBox* paintBox_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    TScrollBarState h_;
    TScrollBarState v_;
    bool syncing_ = false;

    // The last replay, kept while zoom, scroll position and size stay.
    QImage cache_;
    double cacheZoom_ = 0;
    int cacheX_ = -1;
    int cacheY_ = -1;
};

} // namespace korva
