#pragma once
// The replay of a page onto a canvas, and the one way every target (page images, video frames,
// print thumbnails, the printer, the clipboard copy, the page view, the headless renderer) sets
// up its canvas and replays a page.
#include "pages/RecordDecoder.h"
#include "platform/Canvas.h"

#include <QRect>

namespace korva {

class TCanvasReplay : public TPageReplay {
public:
    TCanvasReplay(const ROrvanePage& page, TCanvas& canvas, int scrollX, int scrollY, double dpi, double zoom);

    // The free pen, the current pen and the font as the records left them.
    double FreePenWidthNow() const { return freePenWidth_; }
    int FreePenColorNow() const { return freePenColor_; }
    int CurrentPen() const { return currentPen_; }
    const TLogFont& LogFont() const { return logFont_; }

protected:
    int Finish(int result) override;

    void Size(const SRecord& r) override;
    void Plot(const SRecord& r) override;
    void Pen(const SRecord& r) override;
    void Text(const SRecord& r) override;
    void Origin(const SRecord& r) override;
    void Factor(const SRecord& r) override;
    void Arc(const SRecord& r) override;
    void Dash(const SRecord& r) override;
    void Font(const SRecord& r) override;
    void Fill(const SRecord& r) override;
    void FreePenColor(const SRecord& r) override;
    void FreePenWidth(const SRecord& r) override;

private:
    void ApplyPen(TColor color, int width);
    void Line(double x0, double y0, double x1, double y1);

    TCanvas& canvas_;
    const int scrollX_;
    const int scrollY_;
    const double dpi_;
    const double zoom_;
    ROrvaneCoord co_;
    // Drawing is kept inside the page: from the size record on, the canvas is clipped to the
    // page's rectangle; the caller's clip comes back at the end.
    const QRect callerClip_;
    double freePenWidth_ = 1.0;
    int freePenColor_ = clBlack;
    int currentPen_ = 0;
    TLogFont logFont_;
};

// Where a page is replayed: the resolution, zoom and scroll offsets of the replay, the row of
// the canvas' starting current position (its bottom), the rectangle painted in the
// background colour first (none when empty), and whether texts keep a box of the background
// colour behind them (video frames do; every other target draws texts on a clear brush).
struct TPageTarget {
    TPageTarget(double dpi, int bottom, double zoom = 100)
        : dpi(dpi)
        , zoom(zoom)
        , bottom(bottom)
    {
    }
    TPageTarget& Scrolled(int x, int y)
    {
        scrollX = x;
        scrollY = y;
        return *this;
    }
    TPageTarget& OnBackground(const QRect& rect, TColor color = clWhite)
    {
        background = rect;
        backgroundColor = color;
        return *this;
    }
    TPageTarget& WithSolidBrush()
    {
        solidBrush = true;
        return *this;
    }

    double dpi;
    double zoom;
    int bottom;
    int scrollX = 0;
    int scrollY = 0;
    QRect background;
    TColor backgroundColor = clWhite;
    bool solidBrush = false;
};

// Paints the background, sets the canvas up as every target does (pen 1, solid, copy, current
// position (0, bottom), clear brush unless the target asks for a solid one) and replays the
// page. 0 when the whole page was drawn, 1 when its list ended early.
int ReplayPage(const ROrvanePage& page, TCanvas& canvas, const TPageTarget& target);

} // namespace korva
