#pragma once
// A TCanvas that draws nothing: it records every call with its arguments and keeps the state
// a real canvas keeps (pen, brush, font, clip, current position), so tests can check the
// exact pixel coordinates a drawing routine produces.
//
// Text measures by a fixed rule, independent of installed fonts: each UTF-16 unit is
// max(1, cell height / 2) pixels wide, and a text is max(1, cell height) pixels high.
#include "platform/Canvas.h"

#include <QStringList>

namespace korva {

enum class TCanvasOp {
    SetPenColor,
    SetPenWidth,
    SetPenMode,
    SetPenStyle,
    SetBrushColor,
    SetBrushStyle,
    SetFont,
    SetFontColor,
    MoveTo,
    LineTo,
    Polyline,
    PolyBezier,
    TextOut,
    FillRect,
    Rectangle,
    SetClipPolygons,
    SetClipRect,
    ResetClip,
};

struct TCanvasCall {
    TCanvasOp op = TCanvasOp::MoveTo;
    // Numbers in the order of the call's arguments: a colour, a width or an enum value as
    // int; points as x, y pairs; a rectangle as left, top, width, height.
    std::vector<int> args;
    QString text; // TextOut
    TLogFont font; // SetFont
    std::vector<std::vector<TPoint>> polygons; // SetClipPolygons
    // One line: the op's name and its arguments, e.g. "LineTo 10 20" or "TextOut 5 7 Hi".
    QString ToString() const;
};

class RecordingCanvas final : public TCanvas {
public:
    explicit RecordingCanvas(int width = 1000, int height = 1000);

    const std::vector<TCanvasCall>& Calls() const { return calls_; }
    // Every call as ToString(), optionally only those of one op.
    QStringList Dump() const;
    QStringList Dump(TCanvasOp op) const;
    void Clear() { calls_.clear(); }
    const TLogFont& LogFont() const { return font_; }
    // Clip polygons set last (empty when the clip is a rectangle or none).
    const std::vector<std::vector<TPoint>>& ClipPolygons() const { return clipPolygons_; }
    bool HasClip() const { return hasClip_; }

    void SetPenColor(TColor color) override;
    TColor PenColor() const override { return penColor_; }
    void SetPenWidth(int width) override;
    int PenWidth() const override { return penWidth_; }
    void SetPenMode(TPenMode mode) override;
    TPenMode PenMode() const override { return penMode_; }
    void SetPenStyle(TPenStyle style) override;
    TPenStyle PenStyle() const override { return penStyle_; }

    void SetBrushColor(TColor color) override;
    TColor BrushColor() const override { return brushColor_; }
    void SetBrushStyle(TBrushStyle style) override;
    TBrushStyle BrushStyle() const override { return brushStyle_; }

    void SetFont(const TLogFont& font) override;
    void SetFontColor(TColor color) override;
    TColor FontColor() const override { return fontColor_; }

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    TPoint PenPos() const override { return pos_; }
    void Polyline(const std::vector<TPoint>& points) override;
    void PolyBezier(const TPoint points[4]) override;
    void TextOut(int x, int y, const QString& text) override;
    int TextWidth(const QString& text) override;
    int TextHeight(const QString& text) override;
    void FillRect(const QRect& rect) override;
    void Rectangle(const QRect& rect) override;

    QRect ClipRect() const override;
    void SetClipPolygons(const std::vector<std::vector<TPoint>>& polygons) override;
    void SetClipRect(const QRect& rect) override;
    void ResetClip() override;

private:
    TCanvasCall& Add(TCanvasOp op, std::vector<int> args = {});

    std::vector<TCanvasCall> calls_;
    QRect device_;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TPenMode penMode_ = TPenMode::Copy;
    TPenStyle penStyle_ = TPenStyle::Solid;
    TColor brushColor_ = clWhite;
    TBrushStyle brushStyle_ = TBrushStyle::Solid;
    TColor fontColor_ = clBlack;
    TLogFont font_;
    TPoint pos_;
    bool hasClip_ = false;
    QRect clip_;
    std::vector<std::vector<TPoint>> clipPolygons_;
};

const char* CanvasOpName(TCanvasOp op);

} // namespace korva
