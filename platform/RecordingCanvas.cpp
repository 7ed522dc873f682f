/*
 * Records each TCanvas call as a TCanvasCall in calls_ while keeping the pen, brush, font,
 * position and clip state a real canvas would keep, so a getter read after a setter returns what
 * was set. Every setter and drawing call goes through Add, which appends the op and its integer
 * arguments. Add returns the new call, so SetFont, TextOut and SetClipPolygons can attach the
 * font, text or polygons that do not fit in args. Dump turns the list into one ToString line per
 * call for tests to compare. The clip is held as hasClip_, clip_ and clipPolygons_, and every clip
 * rectangle is cut down to the device rectangle.
 */
#include "platform/RecordingCanvas.h"

#include <algorithm>
#include <climits>

namespace korva {

const char* CanvasOpName(TCanvasOp op)
{
    switch (op) {
    case TCanvasOp::SetPenColor:
        return "SetPenColor";
    case TCanvasOp::SetPenWidth:
        return "SetPenWidth";
    case TCanvasOp::SetPenMode:
        return "SetPenMode";
    case TCanvasOp::SetPenStyle:
        return "SetPenStyle";
    case TCanvasOp::SetBrushColor:
        return "SetBrushColor";
    case TCanvasOp::SetBrushStyle:
        return "SetBrushStyle";
    case TCanvasOp::SetFont:
        return "SetFont";
    case TCanvasOp::SetFontColor:
        return "SetFontColor";
    case TCanvasOp::MoveTo:
        return "MoveTo";
    case TCanvasOp::LineTo:
        return "LineTo";
    case TCanvasOp::Polyline:
        return "Polyline";
    case TCanvasOp::PolyBezier:
        return "PolyBezier";
    case TCanvasOp::TextOut:
        return "TextOut";
    case TCanvasOp::FillRect:
        return "FillRect";
    case TCanvasOp::Rectangle:
        return "Rectangle";
    case TCanvasOp::SetClipPolygons:
        return "SetClipPolygons";
    case TCanvasOp::SetClipRect:
        return "SetClipRect";
    case TCanvasOp::ResetClip:
        return "ResetClip";
    }
    // Reached only when op holds a value that is none of the enumerators, for instance an int cast
    // to TCanvasOp.
    return "?";
}

QString TCanvasCall::ToString() const
{
    QString line = QString::fromLatin1(CanvasOpName(op));
    // Arguments follow the name, separated by spaces: a LineTo with args {10, 20} becomes "LineTo
    // 10 20".
    for (int value : args)
        line += QLatin1Char(' ') + QString::number(value);
    if (op == TCanvasOp::SetFont) {
        // The font fields come after the (empty) args in the order height, escapement, weight,
        // italic as 0 or 1, and face name, which comes last.
        line += QStringLiteral(" %1 %2 %3 %4 %5")
                    .arg(font.height)
                    .arg(font.escapement)
                    .arg(font.weight)
                    .arg(font.italic ? 1 : 0)
                    .arg(font.faceName);
    }
    // Each polygon starts with " |", so one triangle reads "SetClipPolygons | 0 0 10 0 0 10".
    for (const auto& polygon : polygons) {
        line += QStringLiteral(" |");
        for (const TPoint& p : polygon)
            line += QStringLiteral(" %1 %2").arg(p.x).arg(p.y);
    }
    // The text is appended as it is, after the coordinates, so it may contain spaces.
    if (op == TCanvasOp::TextOut)
        line += QLatin1Char(' ') + text;
    return line;
}

// The device rectangle starts at 0,0. ClipRect returns it while no clip is set, and every clip is
// intersected with it.
RecordingCanvas::RecordingCanvas(int width, int height)
    : device_(0, 0, width, height)
{
}

QStringList RecordingCanvas::Dump() const
{
    QStringList lines;
    for (const TCanvasCall& call : calls_)
        lines.append(call.ToString());
    return lines;
}

QStringList RecordingCanvas::Dump(TCanvasOp op) const
{
    QStringList lines;
    for (const TCanvasCall& call : calls_)
        if (call.op == op)
            lines.append(call.ToString());
    return lines;
}

TCanvasCall& RecordingCanvas::Add(TCanvasOp op, std::vector<int> args)
{
    // The returned reference is valid only until the next push_back.
    calls_.push_back(TCanvasCall {op, std::move(args), {}, {}, {}});
    return calls_.back();
}

void RecordingCanvas::SetPenColor(TColor color)
{
    penColor_ = color;
    Add(TCanvasOp::SetPenColor, {color});
}

void RecordingCanvas::SetPenWidth(int width)
{
    penWidth_ = width;
    Add(TCanvasOp::SetPenWidth, {width});
}

void RecordingCanvas::SetPenMode(TPenMode mode)
{
    penMode_ = mode;
    Add(TCanvasOp::SetPenMode, {static_cast<int>(mode)});
}

void RecordingCanvas::SetPenStyle(TPenStyle style)
{
    penStyle_ = style;
    Add(TCanvasOp::SetPenStyle, {static_cast<int>(style)});
}

void RecordingCanvas::SetBrushColor(TColor color)
{
    brushColor_ = color;
    Add(TCanvasOp::SetBrushColor, {color});
}

void RecordingCanvas::SetBrushStyle(TBrushStyle style)
{
    brushStyle_ = style;
    Add(TCanvasOp::SetBrushStyle, {static_cast<int>(style)});
}

void RecordingCanvas::SetFont(const TLogFont& font)
{
    font_ = font;
    Add(TCanvasOp::SetFont).font = font;
}

void RecordingCanvas::SetFontColor(TColor color)
{
    fontColor_ = color;
    Add(TCanvasOp::SetFontColor, {color});
}

void RecordingCanvas::MoveTo(int x, int y)
{
    pos_ = {x, y};
    Add(TCanvasOp::MoveTo, {x, y});
}

void RecordingCanvas::LineTo(int x, int y)
{
    pos_ = {x, y};
    Add(TCanvasOp::LineTo, {x, y});
}

void RecordingCanvas::Polyline(const std::vector<TPoint>& points)
{
    std::vector<int> args;
    for (const TPoint& p : points) {
        args.push_back(p.x);
        args.push_back(p.y);
    }
    Add(TCanvasOp::Polyline, std::move(args));
}

void RecordingCanvas::PolyBezier(const TPoint points[4])
{
    Add(TCanvasOp::PolyBezier,
        {points[0].x, points[0].y, points[1].x, points[1].y, points[2].x, points[2].y, points[3].x, points[3].y});
}

void RecordingCanvas::TextOut(int x, int y, const QString& text)
{
    Add(TCanvasOp::TextOut, {x, y}).text = text;
    // The call is recorded first, then the position moves to the text's end on the same row: with
    // font height 14, "Hi" is 2 × 7 = 14 wide, so the position becomes x + 14, y.
    pos_ = {x + TextWidth(text), y};
}

int RecordingCanvas::TextWidth(const QString& text)
{
    // Each UTF-16 unit is height / 2 wide, at least 1: height 15 gives 7 and height 0 gives 1. The
    // product is formed in long long and capped at INT_MAX, so very long text cannot overflow.
    const long long width = static_cast<long long>(text.size()) * std::max(1, font_.height / 2);
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int RecordingCanvas::TextHeight(const QString&) { return std::max(1, font_.height); }

void RecordingCanvas::FillRect(const QRect& rect)
{
    // A QRect's width is right − left + 1, so the recorded width counts both edge pixels.
    Add(TCanvasOp::FillRect, {rect.left(), rect.top(), rect.width(), rect.height()});
}

void RecordingCanvas::Rectangle(const QRect& rect)
{
    Add(TCanvasOp::Rectangle, {rect.left(), rect.top(), rect.width(), rect.height()});
}

QRect RecordingCanvas::ClipRect() const { return hasClip_ ? clip_ : device_; }

void RecordingCanvas::SetClipPolygons(const std::vector<std::vector<TPoint>>& polygons)
{
    // The bounds start inverted, so with no points at all left stays greater than right.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const auto& polygon : polygons)
        for (const TPoint& p : polygon) {
            left = std::min(left, p.x);
            top = std::min(top, p.y);
            right = std::max(right, p.x);
            bottom = std::max(bottom, p.y);
        }
    hasClip_ = true;
    // The bounding box's right and bottom edges are taken as exclusive: points (0,0) and (10,10)
    // give QRect(0, 0, 10, 10). With no points the clip becomes an empty QRect, but hasClip_ is
    // still set, so ClipRect returns that empty rectangle and not the device.
    clip_ = left <= right ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(device_) : QRect();
    clipPolygons_ = polygons;
    Add(TCanvasOp::SetClipPolygons).polygons = polygons;
}

void RecordingCanvas::SetClipRect(const QRect& rect)
{
    hasClip_ = true;
    clip_ = rect.intersected(device_);
    clipPolygons_.clear();
    // The call records the rectangle as requested, not as it was cut to the device.
    Add(TCanvasOp::SetClipRect, {rect.left(), rect.top(), rect.width(), rect.height()});
}

void RecordingCanvas::ResetClip()
{
    hasClip_ = false;
    clip_ = QRect();
    clipPolygons_.clear();
    Add(TCanvasOp::ResetClip);
}

} // namespace korva
