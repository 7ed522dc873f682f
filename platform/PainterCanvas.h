#pragma once
// TCanvas over a QPainter, on any paint device (an image, a widget, the printer). Drawing is
// aliased, as on the old canvas. Lines are drawn with flat ends for thin pens, so the end
// point of a one-pixel LineTo is left out as the old canvas does; wide pens get round ends.
#include "platform/Canvas.h"

#include <QFont>
#include <QPainter>

#include <memory>

class QPaintDevice;

namespace korva {

class PainterCanvas final : public TCanvas {
public:
    // Paints on the device with a painter of its own, active for the canvas' lifetime.
    explicit PainterCanvas(QPaintDevice* device);
    // Paints through a painter that is already active (a paint event's); it must outlive the canvas.
    explicit PainterCanvas(QPainter* painter);
    ~PainterCanvas() override;
    PainterCanvas(const PainterCanvas&) = delete;
    PainterCanvas& operator=(const PainterCanvas&) = delete;

    QPainter* Painter() const { return painter_; }
    // The QFont made by the last SetFont.
    const QFont& Font() const { return font_; }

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
    void SetFontColor(TColor color) override { fontColor_ = color; }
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

    // A QFont whose ascent + descent is about the logical font's cell height.
    static QFont MakeFont(const TLogFont& font);

private:
    void Init();
    void ApplyPen();
    void ApplyMode();
    QRect DeviceRect() const;

    std::unique_ptr<QPainter> ownPainter_;
    QPainter* painter_ = nullptr;
    TColor penColor_ = clBlack;
    int penWidth_ = 1;
    TPenMode penMode_ = TPenMode::Copy;
    TPenStyle penStyle_ = TPenStyle::Solid;
    TColor brushColor_ = clWhite;
    TBrushStyle brushStyle_ = TBrushStyle::Solid;
    TColor fontColor_ = clBlack;
    QFont font_;
    int escapement_ = 0;
    TPoint pos_;
};

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

} // namespace korva
