/*
 * Replays a page's display list onto a TCanvas. TPageReplay's Run hands each record to the
 * overrides here, which turn page coordinates into pixels through co_ and draw on the canvas. The
 * size record sets the unit, page size, scroll offsets and zoom in co_ and clips drawing to the
 * page; once it has run, Finish gives the caller's clip back. Pen, font and free-pen records only
 * change the canvas or logFont_ state that later line, arc and text records draw with. ReplayPage
 * prepares the canvas the same way for every target before it runs a replay.
 */
#include "pages/CanvasReplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korva {

namespace {

// Largest pen width and text height in pixels the replay hands to the canvas: the widest pen
// the painter accepts, and a text height far above any legible zoom whose glyphs the painter
// can still cache (colour glyphs are cached at full size).
constexpr int kMaxPixelSize = 32767;
constexpr int kMaxTextPixels = 2048;
// Dashed segments with more dashes than this can only come from a broken list.
constexpr double kMaxDashes = 100000.0;

// Converts a width in points to pixels at the given dpi and zoom percent, clamped to
// 0..kMaxPixelSize; e.g. 2 points at 144 dpi and zoom 50 give 2 * 144 / 72 * 0.5 = 2 pixels.
int PenPixels(double points, double dpi, double zoom)
{
    return std::clamp(TruncSaturated(points * dpi / 72 * zoom * 0.01), 0, kMaxPixelSize);
}

// Moves the origin by (dx, dy) at the current factor; a move that would make it infinite is
// passed over.
void MoveOrigin(ROrvaneCoord& co, double dx, double dy)
{
    const double ox = co.originX + dx * co.factor, oy = co.originY + dy * co.factor;
    if (std::isfinite(ox) && std::isfinite(oy)) {
        co.originX = ox;
        co.originY = oy;
    }
}

} // namespace

TCanvasReplay::TCanvasReplay(
    const ROrvanePage& page, TCanvas& canvas, int scrollX, int scrollY, double dpi, double zoom)
    : TPageReplay(page)
    , canvas_(canvas)
    , scrollX_(scrollX)
    , scrollY_(scrollY)
    , dpi_(dpi)
    , zoom_(zoom)
    , callerClip_(canvas.ClipRect())
{
    // Until a size record names the unit, one unit is a millimetre: dpi / 25.4 pixels.
    co_.unitPixels = dpi / 25.4;
}

int TCanvasReplay::Finish(int result)
{
    // The clip is only replaced in Size, so a page without a size record leaves the caller's clip
    // as it was.
    if (sized_)
        canvas_.SetClipRect(callerClip_);
    return result;
}

void TCanvasReplay::ApplyPen(TColor color, int width)
{
    // The font colour follows the pen, so texts are drawn in the current pen's colour.
    canvas_.SetPenColor(color);
    canvas_.SetPenWidth(width);
    canvas_.SetFontColor(color);
}

void TCanvasReplay::Line(double x0, double y0, double x1, double y1)
{
    canvas_.MoveTo(co_.PX(x0), co_.PY(y0));
    canvas_.LineTo(co_.PX(x1), co_.PY(y1));
}

void TCanvasReplay::Size(const SRecord& r)
{
    if (!UsedValuesFinite(r))
        return;
    const double* v = r.v;
    double pixels = 0;
    if (UnitPixelsFor(RecordUnit(r), dpi_, pixels))
        co_.unitPixels = pixels;
    else
        NeverWritten();
    // The page's pixel size is its extent in units times pixels per unit times zoom / 100; e.g.
    // 210 units at 4 pixels per unit and zoom 50 give 420.
    co_.width = TruncSaturated(v[0] * co_.unitPixels * zoom_ * 0.01);
    co_.height = TruncSaturated(co_.unitPixels * v[1] * zoom_ * 0.01);
    // A new size starts a fresh coordinate system (factor 1, origin at zero, the target's scroll
    // offsets) and drops any fill region collected before.
    co_.factor = 1;
    co_.originX = co_.originY = 0;
    co_.offsetX = scrollX_;
    co_.offsetY = scrollY_;
    co_.zoom = zoom_;
    page_.ClearRegion(&buffer_);
    // normalized() orders the corners whichever way PX and PY map them, and intersecting with
    // callerClip_ keeps drawing inside what the caller allowed.
    const QRect pageRect(QPoint(co_.PX(0), co_.PY(v[1])), QPoint(co_.PX(v[0]), co_.PY(0)));
    canvas_.SetClipRect(callerClip_.intersected(pageRect.normalized()));
    sized_ = true;
}

void TCanvasReplay::Plot(const SRecord& r)
{
    if (!UsedValuesFinite(r))
        return;
    const int px = co_.PX(r.v[0]), py = co_.PY(r.v[1]);
    // Codes 2 and -2 draw to the point, 3 and -3 move to it; a negative code then also shifts the
    // origin by the point, after the line or move was made in the old origin.
    if (r.n == 2 || r.n == -2)
        canvas_.LineTo(px, py);
    else if (r.n == 3 || r.n == -3)
        canvas_.MoveTo(px, py);
    if (r.n < 0)
        MoveOrigin(co_, r.v[0], r.v[1]);
}

void TCanvasReplay::Pen(const SRecord& r)
{
    if (r.n == 0) {
        // The free pen gets no one-pixel floor, unlike table pens, so its width can be 0.
        ApplyPen(freePenColor_, PenPixels(freePenWidth_, dpi_, zoom_));
    } else if (r.n > 0 && page_.pens) {
        const SPenEntry& pen = PenEntry(page_.pens, r.n);
        ApplyPen(pen.color, std::max(1, PenPixels(pen.width, dpi_, zoom_)));
    } else {
        return; // a negative pen or no pen table: the record is passed over
    }
    // Remembered so that free-pen colour and width records take effect at once only while pen 0 is
    // current.
    currentPen_ = r.n;
}

void TCanvasReplay::Text(const SRecord& r)
{
    if (r.n <= 0 || !UsedValuesFinite(r))
        return;
    const QString text = RecordText(r);
    const double x = r.v[0], y = r.v[1], h = r.v[2], angle = r.v[3];
    // Text height in pixels with + 0.5 rounding, kept within 1..kMaxTextPixels; e.g. h = 5 units
    // at 4 pixels per unit, factor 1 and zoom 150 gives 30 before rounding.
    logFont_.height
        = std::clamp(TruncSaturated(co_.unitPixels * h * co_.factor * co_.zoom * 0.01 + 0.5), 1, kMaxTextPixels);
    // Escapement is in tenths of a degree; the 0.05 rounds a positive angle to the nearest tenth,
    // e.g. 29.96 becomes 300.1 before conversion.
    logFont_.escapement = TruncSaturated((angle + 0.05) * 10);
    logFont_.charSet = 1;
    canvas_.SetFont(logFont_);
    const double s = std::sin(angle * kRadian), c = std::cos(angle * kRadian);
    // The anchor is moved one text height along the perpendicular of the baseline, (-sin, cos) of
    // the angle.
    double X = x - h * s, Y = y + h * c;
    if (r.code != kRecText) {
        const double W = canvas_.TextWidth(text);
        // The measured pixel width back in page units: 200 pixels at zoom 100, 4 pixels per unit
        // and factor 1 are 50 units, so centred text moves 25 units back along the baseline and
        // right-aligned text 50.
        const double wp = W / co_.zoom * 100 / co_.unitPixels / co_.factor;
        const double shift = r.code == kRecTextCentre ? wp / 2 : wp;
        X -= shift * c;
        Y -= shift * s;
    }
    canvas_.TextOut(co_.PX(X), co_.PY(Y), text);
}

void TCanvasReplay::Origin(const SRecord& r) { MoveOrigin(co_, r.v[0], r.v[1]); }

void TCanvasReplay::Factor(const SRecord& r)
{
    if (std::isfinite(r.v[0]))
        co_.factor = r.v[0];
}

void TCanvasReplay::Arc(const SRecord& r)
{
    if (!UsedValuesFinite(r))
        return;
    ForEachArcPiece(
        page_, r.v, [this](double x0, double y0, double x1, double y1) { Line(x0, y0, x1, y1); },
        [this](const double* xs, const double* ys) {
            TPoint points[4];
            for (int i = 0; i < 4; ++i)
                points[i] = TPoint {co_.PX(xs[i]), co_.PY(ys[i])};
            canvas_.PolyBezier(points);
        });
}

void TCanvasReplay::Dash(const SRecord& r)
{
    if (!UsedValuesFinite(r) || !DashDrawable(r))
        return;
    const double x1 = r.v[0], y1 = r.v[1], x2 = r.v[2], y2 = r.v[3], d = r.v[4];
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
    // Each loop step draws a dash of length d and skips a gap of d, so dashes counts dash-and-gap
    // pairs.
    const double dashes = length / (2 * d);
    if (dashes > kMaxDashes) {
        // Dashes far finer than any device can show: the segment is drawn solid.
        Line(x1, y1, x2, y2);
        return;
    }
    double px = x1, py = y1;
    // The step count is capped at the pair count plus two; e.g. length 10 and d = 2 give 2.5 pairs
    // and a cap of 4, with dashes 0-2, 4-6 and 8-10 before the next start, 12, lies past the end.
    for (long limit = static_cast<long>(dashes) + 2; limit > 0; --limit) {
        const double qx = px + d * ux, qy = py + d * uy;
        // A negative rest means the dash would overshoot, so the last dash is cut to end exactly
        // at (x2, y2).
        const double rest = (x2 - qx) * ux + (y2 - qy) * uy;
        const double ex = rest >= 0 ? qx : x2, ey = rest >= 0 ? qy : y2;
        Line(px, py, ex, ey);
        px = ex + d * ux;
        py = ey + d * uy;
        // The negated test also stops the loop on a NaN projection.
        if (!((x2 - px) * ux + (y2 - py) * uy > 0))
            break;
    }
}

void TCanvasReplay::Font(const SRecord& r)
{
    if (r.n >= 1 && page_.fonts) {
        // Font numbers wrap around the table, and the face only reaches the canvas at the next
        // text record's SetFont.
        const SFontEntry& font = page_.fonts[(r.n - 1) % kPlotTableSize];
        logFont_.weight = font.weight;
        logFont_.italic = font.italic;
        logFont_.faceName = font.faceName;
    }
}

void TCanvasReplay::Fill(const SRecord& r)
{
    const int color = ColorFromFractions(r.v[0], r.v[1], r.v[2]);
    if (buffer_.count == 0)
        return;
    std::vector<std::vector<TPoint>> polygons;
    polygons.reserve(buffer_.paths.size());
    // Each ring becomes a pixel polygon: non-finite points are dropped and rings with a nonzero
    // flag are reversed.
    for (const SPath& ring : buffer_.paths) {
        if (ring.points.empty())
            continue;
        std::vector<TPoint> polygon;
        polygon.reserve(ring.points.size());
        for (const SPoint& point : ring.points)
            if (std::isfinite(point.x) && std::isfinite(point.y))
                polygon.push_back(TPoint {co_.PX(point.x), co_.PY(point.y)});
        if (ring.flag != 0)
            std::reverse(polygon.begin(), polygon.end());
        polygons.push_back(std::move(polygon));
    }
    const QRect savedClip = canvas_.ClipRect();
    const TBrushStyle savedStyle = canvas_.BrushStyle();
    const TColor savedColor = canvas_.BrushColor();
    canvas_.SetBrushStyle(TBrushStyle::Solid);
    canvas_.SetBrushColor(color);
    // The region is painted by clipping to the polygons and filling the whole previous clip
    // rectangle; clip and brush are then put back.
    canvas_.SetClipPolygons(polygons);
    canvas_.FillRect(savedClip);
    canvas_.SetClipRect(savedClip);
    canvas_.SetBrushColor(savedColor);
    canvas_.SetBrushStyle(savedStyle);
    // The collected region is emptied so the next fill starts from new points.
    page_.ClearRegion(&buffer_);
}

void TCanvasReplay::FreePenColor(const SRecord& r)
{
    freePenColor_ = ColorFromFractions(r.v[0], r.v[1], r.v[2]);
    // While a numbered pen is current the colour is only stored; a later pen 0 record applies it.
    if (currentPen_ == 0) {
        canvas_.SetPenColor(freePenColor_);
        canvas_.SetFontColor(freePenColor_);
    }
}

void TCanvasReplay::FreePenWidth(const SRecord& r)
{
    freePenWidth_ = r.v[0];
    if (currentPen_ == 0)
        canvas_.SetPenWidth(PenPixels(freePenWidth_, dpi_, zoom_));
}

int ReplayPage(const ROrvanePage& page, TCanvas& canvas, const TPageTarget& target)
{
    if (!target.background.isEmpty()) {
        canvas.SetBrushStyle(TBrushStyle::Solid);
        canvas.SetBrushColor(target.backgroundColor);
        canvas.FillRect(target.background);
    }
    canvas.SetPenWidth(1);
    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenMode(TPenMode::Copy);
    // The starting current position, from which a first line drawn without a move begins.
    canvas.MoveTo(0, target.bottom);
    // A solid brush gives texts a box of the background colour behind them; a clear brush draws
    // them over what is there.
    if (target.solidBrush) {
        canvas.SetBrushStyle(TBrushStyle::Solid);
        canvas.SetBrushColor(target.backgroundColor);
    } else {
        canvas.SetBrushStyle(TBrushStyle::Clear);
    }
    return TCanvasReplay(page, canvas, target.scrollX, target.scrollY, target.dpi, target.zoom).Run();
}

} // namespace korva
