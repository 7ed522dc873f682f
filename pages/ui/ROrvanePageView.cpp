/*
 * Shows one page in a tab: the constructor builds a paint box with a vertical bar beside it and a
 * horizontal bar plus corner below, and registers itself as the page's view. Scroll state lives in
 * h_ and v_ and is copied into the Qt bars by SyncBars, while user scrolling comes back through
 * SBHScroll/SBVScroll and SetPosition. PBPaint replays the page into a cached image and draws the
 * selection rectangle over it; paint box mouse events act according to the shared tool mode. Every
 * zoom change is checked by ZoomFits and applied by ApplyZoom, which resizes the page range and
 * the bars.
 */
#include "pages/ui/ROrvanePageView.h"

#include "pages/CanvasReplay.h"
#include "pages/ui/ScreenCursors.h"
#include "platform/NumberText.h"
#include "platform/PainterCanvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korva {

namespace {

// Zoom percentages stepped through by clicks; past either end the zoom doubles or halves. Example:
// 150 zooms in to 200 and out to 100, 800 zooms in to 1600, 20 out to 10.
constexpr double kZoomLevels[] = {20, 50, 100, 200, 400, 800};
// Width of the vertical bar, height of the bottom panel and width of the corner, so the corner
// sits under the vertical bar.
constexpr int kBarThickness = 17;
constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kFirstPenColor = 0xF0CAA6;
constexpr TColor kSelectionColor = 0x008080;
constexpr TColor kZoomBandColor = 0x808000;

// Compared with *toolMode, an int read through the pointer the view was given, so the mode can
// change outside the view.
enum ToolMode { kSelect = 0, kPan = 1, kZoom = 2, kZoomOut = 3 };

int Trunc(double v) { return TruncSaturated(v); }

QWidget* Panel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setContentsMargins(0, 0, 0, 0);
    return panel;
}

} // namespace

double NextZoomIn(double zoom)
{
    for (double level : kZoomLevels)
        if (level > zoom)
            return level;
    return zoom * 2;
}

double NextZoomOut(double zoom)
{
    for (auto it = std::rbegin(kZoomLevels); it != std::rend(kZoomLevels); ++it)
        if (*it < zoom)
            return *it;
    return zoom / 2;
}

// The drawing surface: hands its paint and mouse events to the view.
class TPaintBox : public QWidget {
public:
    TPaintBox(ROrvanePageView* view, QWidget* parent)
        : QWidget(parent)
        , view_(view)
    {
        // Move events arrive without a pressed button, so the position panel follows the hovering
        // mouse.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        view_->PBPaint(painter);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        view_->PBMouseDown(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        view_->PBMouseMove(e->position().toPoint().x(), e->position().toPoint().y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        view_->PBMouseUp(e->button(), e->position().toPoint().x(), e->position().toPoint().y());
    }

private:
    ROrvanePageView* view_;
};

ROrvanePageView::ROrvanePageView(
    QTabWidget* pageControl, ROrvanePage* page, int* toolMode, QLabel* zoomPanel, QLabel* positionPanel, double zoom)
    : QWidget(nullptr)
    , page_(page)
    , zoomPanel_(zoomPanel)
    , positionPanel_(positionPanel)
{
    state_.toolMode = toolMode;
    state_.zoom = zoom;
    const QString n = QString::number(page->index);
    setObjectName(QStringLiteral("KTabSheet") + n);

    auto* sheetLayout = new QVBoxLayout(this);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    clientPanel_ = Panel(this);
    sheetLayout->addWidget(clientPanel_);

    // Paint box and vertical bar side by side above the bottom panel, which holds the
    // horizontal bar and the corner.
    auto* clientLayout = new QVBoxLayout(clientPanel_);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    auto* upper = new QHBoxLayout;
    upper->setSpacing(0);
    paintBox_ = new TPaintBox(this, clientPanel_);
    paintBox_->setObjectName(QStringLiteral("KPaintBox") + n);
    paintBox_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    verticalBar_ = new QScrollBar(Qt::Vertical, clientPanel_);
    verticalBar_->setObjectName(QStringLiteral("KScrollBarV") + n);
    verticalBar_->setFixedWidth(kBarThickness);
    verticalBar_->setFocusPolicy(Qt::NoFocus);
    upper->addWidget(paintBox_, 1);
    upper->addWidget(verticalBar_);
    clientLayout->addLayout(upper, 1);

    bottomPanel_ = Panel(clientPanel_);
    bottomPanel_->setFixedHeight(kBarThickness);
    auto* bottomLayout = new QHBoxLayout(bottomPanel_);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    horizontalBar_ = new QScrollBar(Qt::Horizontal, bottomPanel_);
    horizontalBar_->setObjectName(QStringLiteral("KScrollBarH") + n);
    horizontalBar_->setFocusPolicy(Qt::NoFocus);
    cornerPanel_ = Panel(bottomPanel_);
    cornerPanel_->setFixedWidth(kBarThickness);
    bottomLayout->addWidget(horizontalBar_, 1);
    bottomLayout->addWidget(cornerPanel_);
    clientLayout->addWidget(bottomPanel_);

    h_.smallChange = v_.smallChange = 8;
    // syncing_ is set while SyncBars writes the bars, so values it pushes are not fed back; user
    // scrolls pass through SBHScroll/SBVScroll, which limit the position and shift the selection,
    // then through SetPosition.
    connect(horizontalBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            SetPosition(h_, SBHScroll(value));
    });
    connect(verticalBar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!syncing_)
            SetPosition(v_, SBVScroll(value));
    });

    // The destructor clears this link only while it still points at this view.
    page_->view = this;
    pageControl->addTab(this, QStringLiteral("Page") + n);
    UpdateCursor();
    SyncBars();
}

ROrvanePageView::~ROrvanePageView()
{
    if (page_->view == this)
        page_->view = nullptr;
}

QWidget* ROrvanePageView::PaintBox() const { return paintBox_; }

int ROrvanePageView::BoxWidth() const { return paintBox_->width(); }

int ROrvanePageView::BoxHeight() const { return paintBox_->height(); }

void ROrvanePageView::Repaint() { paintBox_->update(); }

void ROrvanePageView::SyncBars()
{
    syncing_ = true;
    for (auto [bar, state] : {std::pair {horizontalBar_, &h_}, std::pair {verticalBar_, &v_}}) {
        // QScrollBar's document length is maximum - minimum + pageStep, so the bar's maximum is
        // state max - pageStep + 1: max 1000 with page 300 gives 0 to 701. A disabled bar's range
        // collapses to min.
        const int pageStep = std::max(state->pageSize, 1);
        // A disabled bar shows no thumb: the whole page is in view along it.
        bar->setRange(state->min, state->enabled ? std::max(state->min, state->max - pageStep + 1) : state->min);
        bar->setPageStep(pageStep);
        bar->setSingleStep(std::max(state->smallChange, 1));
        bar->setValue(state->position);
        bar->setEnabled(state->enabled);
    }
    syncing_ = false;
}

// The old scroll bar keeps its position within min and max; a change repaints the page.
void ROrvanePageView::SetPosition(TScrollBarState& bar, int position)
{
    // Clamped to the full range, not to max minus the page size; PBPaint pulls back a position
    // past the page's end.
    position = std::clamp(position, bar.min, std::max(bar.min, bar.max));
    const bool changed = position != bar.position;
    bar.position = position;
    SyncBars();
    if (changed) {
        if (&bar == &h_)
            SBHChange();
        else
            SBVChange();
    }
}

void ROrvanePageView::SetPageRange(int horizontalMax, int verticalMax)
{
    // Resets both positions but leaves enabled and the page sizes as they were.
    h_.min = v_.min = 0;
    h_.max = std::max(horizontalMax, 0);
    v_.max = std::max(verticalMax, 0);
    h_.position = v_.position = 0;
    SyncBars();
}

void ROrvanePageView::CalcBarSize()
{
    // A bar is enabled only when the page extent in pixels exceeds the box; then page size and
    // large change become the box size and the small change half of it plus one (box 400 gives
    // 201). A disabled bar goes back to position 0.
    for (auto [state, box] : {std::pair {&h_, BoxWidth()}, std::pair {&v_, BoxHeight()}}) {
        if (state->max > box) {
            state->enabled = true;
            state->largeChange = box;
            state->smallChange = box / 2 + 1;
            state->pageSize = box;
        } else {
            state->enabled = false;
            state->position = 0;
        }
    }
    SyncBars();
}

void ROrvanePageView::UpdateCursor()
{
    switch (*state_.toolMode) {
    case kPan:
        paintBox_->setCursor(ScreenCursor(1));
        break;
    case kZoom:
        paintBox_->setCursor(ScreenCursor(3));
        break;
    case kZoomOut:
        paintBox_->setCursor(ScreenCursor(4));
        break;
    default:
        paintBox_->setCursor(Qt::ArrowCursor);
        break;
    }
}

void ROrvanePageView::HideSelection()
{
    if (state_.selectionVisible) {
        state_.selectionVisible = false;
        Repaint();
    }
}

void ROrvanePageView::PBPaint(QPainter& painter)
{
    // Nothing is drawn, not even the background, until the page is complete.
    if (!page_->IsComplete())
        return;
    const int boxW = BoxWidth();
    const int boxH = BoxHeight();
    // Scrolled past the page's end (the page shrank or the box grew): show the page's end at
    // the box's far edge, keeping the selection over the same part of the page.
    auto fitEnd = [](TScrollBarState& bar, int box, auto moveCorner) {
        // Example: max 1000, position 800, box 300 leaves 200 of page for 300 of box, so the
        // selection moves right by 100, the position becomes 700 and 300 is returned. With the bar
        // disabled the position is 0 and the page extent itself is returned.
        if (bar.max - bar.position < box && bar.enabled) {
            moveCorner(box - bar.max + bar.position);
            bar.position = bar.max - box;
        }
        return std::min(box, bar.max - bar.position);
    };
    const int farX = fitEnd(h_, boxW, [this](int d) {
        for (TPoint& p : state_.selection)
            p.x += d;
    });
    const int farY = fitEnd(v_, boxH, [this](int d) {
        for (TPoint& p : state_.selection)
            p.y += d;
    });
    // fitEnd may have moved a position, so the bars are updated before painting.
    SyncBars();

    // The page is replayed into the cache only when the box size, zoom or a scroll position
    // changed; the selection is drawn over the cached image afterwards, so moving it never replays
    // the page.
    if (cache_.size() != QSize(boxW, boxH) || cacheZoom_ != state_.zoom || cacheX_ != h_.position
        || cacheY_ != v_.position) {
        cache_ = QImage(std::max(boxW, 1), std::max(boxH, 1), QImage::Format_RGB32);
        PainterCanvas canvas(&cache_);
        canvas.SetBrushStyle(TBrushStyle::Solid);
        canvas.SetBrushColor(kSilver);
        // Silver fills the whole box; the page's visible part, farX by farY, goes to the replay as
        // its background rectangle.
        canvas.FillRect(QRect(0, 0, boxW, boxH));
        canvas.SetPenColor(kFirstPenColor);
        ReplayPage(*page_, canvas,
            TPageTarget(96.0, v_.max, state_.zoom)
                .Scrolled(h_.position, v_.position)
                .OnBackground(QRect(0, 0, std::max(farX, 0), std::max(farY, 0))));
        cacheZoom_ = state_.zoom;
        cacheX_ = h_.position;
        cacheY_ = v_.position;
    }
    painter.drawImage(0, 0, cache_);

    // The rectangle shows while dragging in select or zoom mode, or while a finished selection is
    // kept; it is drawn in XOR with a dashed pen, closed through all four corners.
    const bool band = state_.dragging && (*state_.toolMode == kSelect || *state_.toolMode == kZoom);
    if (state_.selectionVisible || band) {
        PainterCanvas canvas(&painter);
        canvas.SetPenStyle(TPenStyle::Dash);
        canvas.SetPenMode(TPenMode::Xor);
        canvas.SetPenColor(state_.dragging && *state_.toolMode == kZoom ? kZoomBandColor : kSelectionColor);
        canvas.SetBrushStyle(TBrushStyle::Clear);
        const TPoint* s = state_.selection;
        canvas.Polyline({s[0], s[1], s[2], s[3], s[0]});
    }
    if (zoomPanel_)
        zoomPanel_->setText(QString::number(Trunc(state_.zoom + 0.5)) + QLatin1Char('%'));
}

void ROrvanePageView::PBMouseDown(Qt::MouseButton, int x, int y)
{
    TPageViewState& s = state_;
    switch (*s.toolMode) {
    case kZoom:
        s.savedPenColor = kSelectionColor;
        [[fallthrough]];
    case kSelect:
        // All four corners start at the press point; the mouse button does not matter here.
        for (TPoint& corner : s.selection)
            corner = TPoint {x, y};
        s.dragging = true;
        s.selectionVisible = false;
        Repaint();
        break;
    case kPan:
        s.panPoint = TPoint {x, y};
        paintBox_->setCursor(ScreenCursor(2));
        s.dragging = true;
        break;
    default:
        break;
    }
}

void ROrvanePageView::PBMouseMove(int x, int y)
{
    TPageViewState& s = state_;
    const int mode = *s.toolMode;
    // selection[0] is the anchor and [2] follows the mouse; [1] and [3] complete the rectangle.
    // Repaints only when that corner moved.
    if ((mode == kSelect || mode == kZoom) && s.dragging && !(s.selection[2] == TPoint {x, y})) {
        s.selection[2] = TPoint {x, y};
        s.selection[1] = TPoint {x, s.selection[0].y};
        s.selection[3] = TPoint {s.selection[0].x, y};
        Repaint();
    } else if (mode == kPan && s.dragging) {
        // Pan scrolls by the mouse's movement since the last event; SetPosition clamps at the
        // page's ends.
        SetPosition(h_, s.panPoint.x - x + h_.position);
        SetPosition(v_, s.panPoint.y - y + v_.position);
        s.panPoint = TPoint {x, y};
    }
    ShowPosition(x, y);
}

void ROrvanePageView::ShowPosition(int x, int y)
{
    if (!positionPanel_)
        return;
    const ROrvanePage& p = *page_;
    const TPageViewState& s = state_;
    // Box pixel plus scroll offset, divided by zoom / 100 and by unitPixels, gives page units; y
    // is measured up from the page's bottom. Example: zoom 200, unitPixels 4, x 100 at position
    // 300 gives 50.
    const double pageX = (x + h_.position) * 100.0 / s.zoom / p.unitPixels;
    const double pageY = p.pageHeight - (y + v_.position) * 100.0 / s.zoom / p.unitPixels;
    positionPanel_->setText(QFormatC("%10.3f,%10.3f  ", pageX, pageY) + p.unit);
}

void ROrvanePageView::PBMouseUp(Qt::MouseButton button, int x, int y)
{
    TPageViewState& s = state_;
    switch (*s.toolMode) {
    case kSelect:
        // A click without movement leaves no visible selection.
        if (s.selection[0].x != s.selection[2].x || s.selection[0].y != s.selection[2].y)
            s.selectionVisible = true;
        s.dragging = false;
        Repaint();
        break;
    case kPan:
        SetPosition(h_, s.panPoint.x - x + h_.position);
        SetPosition(v_, s.panPoint.y - y + v_.position);
        s.dragging = false;
        paintBox_->setCursor(ScreenCursor(1));
        break;
    case kZoom:
        if (button == Qt::RightButton) {
            ZoomOut(x, y);
            break;
        }
        s.selectionVisible = false;
        // A drag of more than 2 pixels in either direction zooms to the rectangle; anything
        // smaller counts as a click. The right button zooms out instead.
        if (std::abs(s.selection[0].x - s.selection[2].x) > 2 || std::abs(s.selection[0].y - s.selection[2].y) > 2)
            RectangleZoom();
        else
            ClickZoom(x, y);
        s.dragging = false;
        Repaint();
        break;
    case kZoomOut:
        ZoomOut(x, y);
        break;
    default:
        break;
    }
}

bool ROrvanePageView::ZoomFits(double zoom) const
{
    const double w = page_->pageWidth * page_->unitPixels * zoom * 0.01;
    const double h = page_->pageHeight * page_->unitPixels * zoom * 0.01;
    // False as well for NaN or infinite zoom; both page sides in pixels must stay below
    // kMaxPagePixels.
    return std::isfinite(zoom) && zoom > 0 && w < kMaxPagePixels && h < kMaxPagePixels;
}

void ROrvanePageView::ApplyZoom(double zoom, int hPosition, int vPosition)
{
    state_.zoom = zoom;
    // Bar maximums become the page's size in pixels at the new zoom; CalcBarSize then decides
    // which bars are enabled.
    h_.max = Trunc(page_->pageWidth * page_->unitPixels * zoom * 0.01);
    v_.max = Trunc(page_->pageHeight * page_->unitPixels * zoom * 0.01);
    h_.position = std::clamp(hPosition, h_.min, std::max(h_.min, h_.max));
    v_.position = std::clamp(vPosition, v_.min, std::max(v_.min, v_.max));
    CalcBarSize();
    Repaint();
}

// The page point under the mouse stays under the mouse.
void ROrvanePageView::ClickZoom(int x, int y)
{
    const double z = state_.zoom;
    const double next = NextZoomIn(z);
    if (!ZoomFits(next))
        return;
    // (position + x) is the page pixel under the mouse; scaling it by next / z and subtracting x
    // keeps it there. Example: zoom 100 to 200, position 50, x 100: 150 becomes 300, position 200.
    // ApplyZoom clamps negatives to 0.
    ApplyZoom(next, Trunc((h_.position + x) / z * 100 * next * 0.01 + 0.5) - x,
        Trunc((v_.position + y) / z * 100 * next * 0.01 + 0.5) - y);
}

// The rectangle's longer side, relative to the box, fills the box; its top left corner comes
// to the box's top left corner. Ratios are compared in floating point, and a rectangle or box
// without area changes nothing.
void ROrvanePageView::RectangleZoom()
{
    const TPoint* s = state_.selection;
    const int left = std::min(s[0].x, s[2].x);
    const int top = std::min(s[0].y, s[2].y);
    const double w = std::abs(s[0].x - s[2].x);
    const double h = std::abs(s[0].y - s[2].y);
    const double boxW = BoxWidth();
    const double boxH = BoxHeight();
    if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0)
        return;
    const double z = state_.zoom;
    // Example: box 800 by 600, rectangle 200 by 100 at zoom 100: 2 > 1.33, so the width fits and
    // the zoom becomes 400.
    const double next = w / h > boxW / boxH ? boxW * z / w : boxH * z / h;
    if (!ZoomFits(next))
        return;
    ApplyZoom(next, Trunc((left + h_.position) / z * 100 * next * 0.01 + 0.5),
        Trunc((top + v_.position) / z * 100 * next * 0.01 + 0.5));
}

void ROrvanePageView::ZoomOut(int x, int y)
{
    const ROrvanePage& p = *page_;
    TPageViewState& s = state_;
    // The selection and drag end even when the zoom out is refused.
    s.selectionVisible = false;
    s.dragging = false;
    const double z = s.zoom;
    const double next = NextZoomOut(z);
    if (!ZoomFits(next))
        return;
    const int hPosition = std::max(Trunc((h_.position + x) / z * 100 * next * 0.01 + 0.5) - x, 0);
    const int vPosition = std::max(Trunc((v_.position + y) / z * 100 * next * 0.01 + 0.5) - y, 0);
    // The page extent at the new zoom; CalcBarSize replaces it with the box size where the bar is
    // enabled.
    h_.pageSize = Trunc(p.pageWidth * p.unitPixels * next * 0.01);
    v_.pageSize = Trunc(p.pageHeight * p.unitPixels * next * 0.01);
    ApplyZoom(next, hPosition, vPosition);
}

void ROrvanePageView::SBHChange() { Repaint(); }

void ROrvanePageView::SBVChange() { Repaint(); }

int ROrvanePageView::ScrollTo(TScrollBarState& bar, int position, bool horizontal)
{
    // Keeps position + pageSize <= max + 1. The selection moves by the opposite of the scroll so
    // it stays over the same part of the page: scrolling from 100 to 150 moves it 50 pixels left
    // or up.
    if (position + bar.pageSize > bar.max + 1)
        position = bar.max + 1 - bar.pageSize;
    const int d = bar.position - position;
    for (TPoint& p : state_.selection)
        (horizontal ? p.x : p.y) += d;
    return position;
}

int ROrvanePageView::SBHScroll(int position) { return ScrollTo(h_, position, true); }

int ROrvanePageView::SBVScroll(int position) { return ScrollTo(v_, position, false); }

} // namespace korva
