/*
 * Draws through a QPainter, either one made and owned for a paint device or one handed in by the
 * caller. The canvas keeps its own pen, brush, font, escapement and current position, and pushes
 * them into the painter as they change: any pen setting rebuilds the whole QPen, and any brush
 * setting rebuilds the brush. The pen mode is only stored, and becomes the composition mode when a
 * line, polyline, curve or rectangle is drawn, because text and fills switch the painter to plain
 * source-over. Construction runs Init, which puts the painter in step with the stored defaults.
 */
#include "platform/PainterCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace korva {

// The alpha is always opaque here, and FromQColor drops it the same way.
QColor ToQColor(TColor color) { return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)); }

TColor FromQColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }

namespace {

QPolygon ToPolygon(const std::vector<TPoint>& points)
{
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const TPoint& p : points)
        polygon.append(QPoint(p.x, p.y));
    return polygon;
}

// Copy draws over the destination as usual, and so does any value the switch does not list.
QPainter::CompositionMode CompositionFor(TPenMode mode)
{
    switch (mode) {
    case TPenMode::Xor:
        return QPainter::RasterOp_SourceXorDestination;
    case TPenMode::NotXor:
        return QPainter::RasterOp_NotSourceXorDestination;
    case TPenMode::Copy:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

} // namespace

// The painter begins on the device here and ends when ownPainter_ is destroyed with the canvas.
PainterCanvas::PainterCanvas(QPaintDevice* device)
    : ownPainter_(std::make_unique<QPainter>(device))
    , painter_(ownPainter_.get())
{
    Init();
}

// The painter is borrowed: ownPainter_ stays empty, so the caller keeps it alive and nothing here
// ends it.
PainterCanvas::PainterCanvas(QPainter* painter)
    : painter_(painter)
{
    Init();
}

PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::Init()
{
    // Without antialiasing, lines land on whole pixels; a transparent background leaves the gaps
    // of dotted and dashed lines showing what lies below.
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->setBackgroundMode(Qt::TransparentMode);
    font_ = MakeFont(TLogFont {});
    painter_->setFont(font_);
    ApplyPen();
    SetBrushStyle(brushStyle_);
}

QRect PainterCanvas::DeviceRect() const
{
    const QPaintDevice* device = painter_->device();
    return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

void PainterCanvas::ApplyPen()
{
    QPen pen(ToQColor(penColor_));
    // Qt's width 0 is the cosmetic one-pixel line, as the old canvas' width 0 was.
    pen.setWidth(std::max(0, penWidth_));
    // Widths 0 and 1 get flat caps and mitre joins, so a line stops at its end point; wider lines
    // get round caps and joins.
    if (penWidth_ <= 1) {
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    switch (penStyle_) {
    case TPenStyle::Solid:
        pen.setStyle(Qt::SolidLine);
        break;
    case TPenStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case TPenStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case TPenStyle::Clear:
        pen.setStyle(Qt::NoPen);
        break;
    }
    painter_->setPen(pen);
}

void PainterCanvas::ApplyMode() { painter_->setCompositionMode(CompositionFor(penMode_)); }

void PainterCanvas::SetPenColor(TColor color)
{
    penColor_ = color;
    ApplyPen();
}

void PainterCanvas::SetPenWidth(int width)
{
    penWidth_ = width;
    ApplyPen();
}

// The mode is only stored; ApplyMode sets it before each stroke, since TextOut and FillRect leave
// the painter in source-over.
void PainterCanvas::SetPenMode(TPenMode mode) { penMode_ = mode; }

void PainterCanvas::SetPenStyle(TPenStyle style)
{
    penStyle_ = style;
    ApplyPen();
}

void PainterCanvas::SetBrushColor(TColor color)
{
    brushColor_ = color;
    // The brush is rebuilt with the stored style, so a colour set while the style is Clear shows
    // once Solid is chosen.
    SetBrushStyle(brushStyle_);
}

void PainterCanvas::SetBrushStyle(TBrushStyle style)
{
    brushStyle_ = style;
    painter_->setBrush(style == TBrushStyle::Solid ? QBrush(ToQColor(brushColor_)) : QBrush(Qt::NoBrush));
}

QFont PainterCanvas::MakeFont(const TLogFont& logFont)
{
    QFont font(logFont.faceName);
    font.setStyleStrategy(QFont::PreferDefault);
    // Weight 0 stands for 400; any other weight is clamped into 100..900, so 1000 becomes 900.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(logFont.weight == 0 ? 400 : logFont.weight, 100, 900)));
    font.setItalic(logFont.italic);
    font.setUnderline(logFont.underline);
    font.setStrikeOut(logFont.strikeOut);
    font.setKerning(false);
    if (logFont.height < 0) {
        // A negative height is the character height without internal leading, Qt's em size.
        font.setPixelSize(std::max(1, -logFont.height));
        return font;
    }
    // A height of 0 gives a 16-pixel cell.
    const int cell = logFont.height == 0 ? 16 : logFont.height;
    // Qt's pixel size is the em height; scale it so that ascent + descent fills the cell.
    font.setPixelSize(cell);
    const qreal measured = QFontMetricsF(font).height();
    if (measured > 0) {
        // For example, with a cell of 16 and a measured height of 18.4, the size becomes
        // lround(256 / 18.4) = 14.
        const int size = std::max(1, static_cast<int>(std::lround(cell * cell / measured)));
        font.setPixelSize(size);
    }
    return font;
}

void PainterCanvas::SetFont(const TLogFont& font)
{
    font_ = MakeFont(font);
    // The escapement is kept in tenths of a degree for TextOut; the font itself is not rotated.
    escapement_ = font.escapement;
    painter_->setFont(font_);
}

void PainterCanvas::MoveTo(int x, int y) { pos_ = {x, y}; }

void PainterCanvas::LineTo(int x, int y)
{
    ApplyMode();
    painter_->drawLine(pos_.x, pos_.y, x, y);
    pos_ = {x, y};
}

void PainterCanvas::Polyline(const std::vector<TPoint>& points)
{
    if (points.empty())
        return;
    ApplyMode();
    painter_->drawPolyline(ToPolygon(points));
}

void PainterCanvas::PolyBezier(const TPoint points[4])
{
    QPainterPath path(QPointF(points[0].x, points[0].y));
    path.cubicTo(points[1].x, points[1].y, points[2].x, points[2].y, points[3].x, points[3].y);
    ApplyMode();
    painter_->strokePath(path, painter_->pen());
}

void PainterCanvas::TextOut(int x, int y, const QString& text)
{
    // (x, y) is the top left of the text cell, and the baseline is drawn at the ascent below it;
    // an escapement of 900 rotates by -90, turning the text upward.
    const QFontMetricsF metrics(font_, painter_->device());
    const qreal width = metrics.horizontalAdvance(text);
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->translate(x, y);
    // Escapement counts counter-clockwise; Qt's rotation, with y pointing down, clockwise.
    painter_->rotate(-escapement_ / 10.0);
    if (brushStyle_ == TBrushStyle::Solid)
        painter_->fillRect(QRectF(0, 0, width, metrics.ascent() + metrics.descent()), ToQColor(brushColor_));
    painter_->setPen(ToQColor(fontColor_));
    painter_->drawText(QPointF(0, metrics.ascent()), text);
    painter_->restore();
    // The position moves along x by the unrotated width, even when the text was drawn rotated.
    pos_ = {x + static_cast<int>(std::lround(width)), y};
}

int PainterCanvas::TextWidth(const QString& text)
{
    return QFontMetrics(font_, painter_->device()).horizontalAdvance(text);
}

int PainterCanvas::TextHeight(const QString&)
{
    // The height depends on the font alone, whatever the text.
    const QFontMetrics metrics(font_, painter_->device());
    return metrics.ascent() + metrics.descent();
}

void PainterCanvas::FillRect(const QRect& rect)
{
    // A fill has no outline and ignores the pen mode.
    if (brushStyle_ == TBrushStyle::Clear)
        return;
    painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_->fillRect(rect, painter_->brush());
}

void PainterCanvas::Rectangle(const QRect& rect)
{
    // Empty and inverted rectangles draw nothing, neither fill nor outline.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    ApplyMode();
    if (brushStyle_ == TBrushStyle::Solid)
        painter_->fillRect(rect, painter_->brush());
    // The brush is cleared for drawRect so that it strokes only, then restored afterwards.
    const QBrush brush = painter_->brush();
    painter_->setBrush(Qt::NoBrush);
    // The outline covers the rectangle's own pixels: right and bottom edges are the last
    // pixel inside, as drawRect would draw one pixel further out.
    painter_->drawRect(rect.adjusted(0, 0, -1, -1));
    painter_->setBrush(brush);
}

QRect PainterCanvas::ClipRect() const
{
    const QRect device = DeviceRect();
    if (!painter_->hasClipping())
        return device;
    // The clip's bounding rectangle is widened to the whole pixels it touches, then cut to the
    // device.
    return painter_->clipBoundingRect().toAlignedRect().intersected(device);
}

void PainterCanvas::SetClipPolygons(const std::vector<std::vector<TPoint>>& polygons)
{
    QPainterPath path;
    // With winding fill, overlapping polygons add to the clip rather than cancelling each other;
    // empty polygons are skipped.
    path.setFillRule(Qt::WindingFill);
    for (const auto& polygon : polygons) {
        if (polygon.empty())
            continue;
        path.addPolygon(ToPolygon(polygon));
        path.closeSubpath();
    }
    painter_->setClipPath(path);
}

void PainterCanvas::SetClipRect(const QRect& rect) { painter_->setClipRect(rect); }

// After this, ClipRect reports the whole device.
void PainterCanvas::ResetClip() { painter_->setClipping(false); }

} // namespace korva
