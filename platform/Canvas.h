#pragma once
// The drawing surface the program draws on: a small canvas with a current position, an
// integer pen, a brush, a font made from logical-font fields and a clip region. One
// implementation paints through QPainter; a recording one lets tests check the calls.
#include <QRect>
#include <QString>

#include <vector>

namespace korva {

// Colour as R + 256 * G + 65536 * B.
using TColor = int;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

inline TColor RGBColor(int r, int g, int b) { return r + 256 * g + 65536 * b; }
inline int ColorRed(TColor c) { return c & 0xFF; }
inline int ColorGreen(TColor c) { return (c >> 8) & 0xFF; }
inline int ColorBlue(TColor c) { return (c >> 16) & 0xFF; }

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

enum class TPenMode { Copy, Xor, NotXor };
enum class TPenStyle { Solid, Dot, Clear, Dash };
enum class TBrushStyle { Solid, Clear };

// Logical font: height is the character cell height in pixels, escapement in tenths of a
// degree counter-clockwise, weight 400 normal and 700 bold.
struct TLogFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int orientation = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 1;
    int outPrecision = 4;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0;
    QString faceName;
    friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    virtual void SetPenColor(TColor color) = 0;
    virtual TColor PenColor() const = 0;
    // Width in pixels; 0 draws the thinnest line the device has.
    virtual void SetPenWidth(int width) = 0;
    virtual int PenWidth() const = 0;
    virtual void SetPenMode(TPenMode mode) = 0;
    virtual TPenMode PenMode() const = 0;
    virtual void SetPenStyle(TPenStyle style) = 0;
    virtual TPenStyle PenStyle() const = 0;

    virtual void SetBrushColor(TColor color) = 0;
    virtual TColor BrushColor() const = 0;
    virtual void SetBrushStyle(TBrushStyle style) = 0;
    virtual TBrushStyle BrushStyle() const = 0;

    // Makes a font from the logical font the canvas font; its colour stays.
    virtual void SetFont(const TLogFont& font) = 0;
    virtual void SetFontColor(TColor color) = 0;
    virtual TColor FontColor() const = 0;

    virtual void MoveTo(int x, int y) = 0;
    // A line from the current position to (x, y), not drawing (x, y) itself; moves there.
    virtual void LineTo(int x, int y) = 0;
    virtual TPoint PenPos() const = 0;
    virtual void Polyline(const std::vector<TPoint>& points) = 0;
    // A cubic Bezier from points[0] to points[3]; the current position does not change.
    virtual void PolyBezier(const TPoint points[4]) = 0;
    // Text whose top-left corner, rotated with the font's escapement, is at (x, y); a solid
    // brush paints the text's background. The current position moves to (x + width, y).
    virtual void TextOut(int x, int y, const QString& text) = 0;
    virtual int TextWidth(const QString& text) = 0;
    virtual int TextHeight(const QString& text) = 0;
    virtual void FillRect(const QRect& rect) = 0;
    // Outline in the pen, inside in the brush (left, top inclusive; right, bottom exclusive).
    virtual void Rectangle(const QRect& rect) = 0;

    // Current clip as a bounding rectangle (the whole surface when no clip is set).
    virtual QRect ClipRect() const = 0;
    // Clip to the union of the polygons under the non-zero winding rule.
    virtual void SetClipPolygons(const std::vector<std::vector<TPoint>>& polygons) = 0;
    virtual void SetClipRect(const QRect& rect) = 0;
    virtual void ResetClip() = 0;
};

} // namespace korva
