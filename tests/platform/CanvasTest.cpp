// Pixel checks of the painter canvas on an image, and the recording canvas' log and state.
#include "platform/PainterCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QFontDatabase>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace korva {
namespace {

// An RGB32 image filled white, so any non-white pixel is ink laid down by the canvas.
QImage WhiteImage(int width = 200, int height = 200)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The whole pixel value must equal white, so even faint anti-aliased ink counts as non-white.
bool IsWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

// A circle of n vertices around (cx, cy); clockwise or counter-clockwise on the screen.
std::vector<TPoint> Ring(int cx, int cy, int r, bool clockwise)
{
    std::vector<TPoint> points;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        // Screen y points down, so increasing angles run clockwise on the screen and negated ones
        // counter-clockwise; each vertex is rounded to whole pixels.
        const double a = (clockwise ? i : -i) * 2 * M_PI / n;
        points.push_back(
            {cx + static_cast<int>(std::lround(r * std::cos(a))), cy + static_cast<int>(std::lround(r * std::sin(a)))});
    }
    return points;
}

// The fill the replay does: clip to the polygons, fill the clip rectangle, restore.
void FillRegion(TCanvas& canvas, const std::vector<std::vector<TPoint>>& polygons, TColor color)
{
    // The clip rectangle is read before the polygons replace it, so the fill covers the whole
    // former clip area and the old clip can be put back afterwards.
    const QRect saved = canvas.ClipRect();
    canvas.SetBrushStyle(TBrushStyle::Solid);
    canvas.SetBrushColor(color);
    canvas.SetClipPolygons(polygons);
    canvas.FillRect(saved);
    canvas.SetClipRect(saved);
}

TEST(PainterCanvas, RingsFillByNonZeroWinding)
{
    struct Case {
        bool innerClockwise;
        bool holeFilled;
    };
    // The outer ring is clockwise. An inner ring running the other way cancels the winding inside
    // it and leaves a hole. One running the same way winds twice and stays filled.
    for (const Case& c : {Case {false, false}, Case {true, true}}) {
        QImage image = WhiteImage();
        {
            PainterCanvas canvas(&image);
            FillRegion(canvas, {Ring(100, 100, 80, true), Ring(100, 100, 40, c.innerClockwise)}, RGBColor(255, 0, 0));
            // FillRegion has put back the full-image clip it found.
            EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 200, 200));
        }
        SCOPED_TRACE(c.innerClockwise ? "same direction" : "opposite directions");
        // Point (100, 40) lies 60 pixels above the centre, between the radii 40 and 80.
        EXPECT_EQ(image.pixel(100, 40), qRgb(255, 0, 0)); // in the ring
        EXPECT_EQ(image.pixel(100, 100) == qRgb(255, 0, 0), c.holeFilled);
        EXPECT_TRUE(IsWhite(image, 5, 5)); // outside the outer ring
        EXPECT_TRUE(IsWhite(image, 100, 190));
    }
}

TEST(PainterCanvas, ClipRectFollowsTheClip)
{
    QImage image = WhiteImage();
    PainterCanvas canvas(&image);
    EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 200, 200));
    // The clip rectangle becomes the polygon's bounding box: x 10 to 60 and y 20 to 80 give
    // QRect(10, 20, 50, 60).
    canvas.SetClipPolygons({{{10, 20}, {60, 20}, {60, 80}, {10, 80}}});
    EXPECT_EQ(canvas.ClipRect(), QRect(10, 20, 50, 60));
    canvas.SetClipRect(QRect(5, 5, 30, 30));
    EXPECT_EQ(canvas.ClipRect(), QRect(5, 5, 30, 30));
    // Without a clip the rectangle is the whole image again.
    canvas.ResetClip();
    EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 200, 200));
}

TEST(PainterCanvas, XorTwiceRestoresPixels)
{
    QImage image = WhiteImage();
    PainterCanvas canvas(&image);
    canvas.SetBrushColor(RGBColor(0, 0, 255));
    // The left half turns blue and the right half stays white, so the XOR outline crosses two
    // backgrounds.
    canvas.FillRect(QRect(0, 0, 100, 200));
    const QImage before = image.copy();
    canvas.SetPenMode(TPenMode::Xor);
    canvas.SetPenColor(0x008080);
    canvas.SetBrushStyle(TBrushStyle::Clear);
    const std::vector<TPoint> outline = {{20, 20}, {150, 20}, {150, 120}, {20, 120}, {20, 20}};
    // The clear brush keeps the closed outline from filling its inside, so only edge pixels
    // change.
    canvas.Polyline(outline);
    EXPECT_NE(canvas.Painter()->device(), nullptr);
    EXPECT_NE(image, before);
    // 0x008080 is red 0x80, green 0x80: on white that gives (127, 127, 255), on blue (128, 128, 255).
    EXPECT_EQ(image.pixel(150, 21), qRgb(127, 127, 255));
    EXPECT_EQ(image.pixel(20, 50), qRgb(128, 128, 255));
    // XOR with the same colour undoes itself, so drawing the outline again restores every pixel.
    canvas.Polyline(outline);
    EXPECT_EQ(image, before);
}

TEST(PainterCanvas, ThinPensDrawOnePixelAndLeaveOutTheEndPoint)
{
    // Width 0 and width 1 must both give one-pixel lines.
    for (int width : {0, 1}) {
        QImage image = WhiteImage(40, 40);
        {
            PainterCanvas canvas(&image);
            canvas.SetPenWidth(width);
            canvas.MoveTo(5, 10);
            canvas.LineTo(25, 10);
            EXPECT_EQ(canvas.PenPos(), (TPoint {25, 10}));
        }
        SCOPED_TRACE(width);
        int inked = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                inked += IsWhite(image, x, y) ? 0 : 1;
        // The line from x 5 to x 25 inks x 5 to 24 on row 10, which is 20 pixels with the end
        // point left blank, while PenPos still moves to the end point.
        EXPECT_EQ(inked, 20);
        EXPECT_FALSE(IsWhite(image, 5, 10));
        EXPECT_FALSE(IsWhite(image, 24, 10));
        EXPECT_TRUE(IsWhite(image, 25, 10));
    }
}

TEST(PainterCanvas, WidePenAndBezierKeepThePosition)
{
    QImage image = WhiteImage();
    PainterCanvas canvas(&image);
    canvas.SetPenWidth(5);
    canvas.MoveTo(7, 8);
    // The cubic's midpoint is ((20 + 3 * 60 + 3 * 140 + 180) / 8, (100 + 3 * 20 + 3 * 20 + 100) /
    // 8) = (100, 40), its highest point; the 5-pixel pen also covers y 42.
    const TPoint bezier[4] = {{20, 100}, {60, 20}, {140, 20}, {180, 100}};
    canvas.PolyBezier(bezier);
    // PolyBezier draws from its own first point and leaves the pen where MoveTo put it.
    EXPECT_EQ(canvas.PenPos(), (TPoint {7, 8}));
    EXPECT_FALSE(IsWhite(image, 100, 40)); // the curve's top, about y = 40
    EXPECT_FALSE(IsWhite(image, 100, 42));
    EXPECT_TRUE(IsWhite(image, 100, 60));
    // Nothing below the curve is filled; only the stroke is drawn.
    EXPECT_TRUE(IsWhite(image, 100, 100));
}

TEST(PainterCanvas, FontCellHeightAndWeight)
{
    QImage image = WhiteImage();
    PainterCanvas canvas(&image);
    TLogFont font;
    font.faceName = QStringLiteral("DejaVu Sans");
    // font.height is taken as the cell height: TextHeight must match it within a tenth, and within
    // at least one pixel.
    for (int height : {10, 24, 60}) {
        font.height = height;
        canvas.SetFont(font);
        EXPECT_NEAR(canvas.TextHeight(QStringLiteral("Ag")), height, std::max(1, height / 10)) << height;
    }
    EXPECT_EQ(canvas.Font().weight(), QFont::Normal);
    // Weight 700 maps to QFont::Bold, while the default weight gave QFont::Normal above.
    font.weight = 700;
    font.italic = true;
    canvas.SetFont(font);
    EXPECT_EQ(canvas.Font().weight(), QFont::Bold);
    EXPECT_TRUE(canvas.Font().italic());
    EXPECT_GT(canvas.TextWidth(QStringLiteral("WWWW")), canvas.TextWidth(QStringLiteral("W")));
}

// Bounding box of the non-white pixels.
QRect Ink(const QImage& image)
{
    // Unions of 1 by 1 rectangles; an image with no ink leaves box empty.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!IsWhite(image, x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(PainterCanvas, TextIsAnchoredAtItsRotatedTopLeftCorner)
{
    TLogFont font;
    font.faceName = QStringLiteral("DejaVu Sans");
    font.height = 30;
    struct Case {
        int escapement;
        // Expected ink relative to the anchor (100, 100).
        bool right, below, left, above;
    };
    // Escapement 900 turns the text to run upward, so its cell grows right of and above the
    // anchor. -900 runs it downward, so the cell grows left of and below the anchor. 0 keeps it
    // right and below.
    for (const Case& c : {Case {0, true, true, false, false}, Case {900, true, false, false, true},
             Case {-900, false, true, true, false}}) {
        QImage image = WhiteImage();
        PainterCanvas canvas(&image);
        font.escapement = c.escapement;
        canvas.SetFont(font);
        canvas.SetBrushStyle(TBrushStyle::Clear);
        canvas.TextOut(100, 100, QStringLiteral("HHHH"));
        const int width = canvas.TextWidth(QStringLiteral("HHHH"));
        // Whatever the escapement, the pen moves along x by the unrotated text width.
        EXPECT_EQ(canvas.PenPos(), (TPoint {100 + width, 100}));
        const QRect ink = Ink(image);
        SCOPED_TRACE(c.escapement);
        // The edge checks mean nothing on an empty box, so the ASSERT ends this case when nothing
        // was drawn.
        ASSERT_FALSE(ink.isEmpty());
        if (c.right) {
            EXPECT_GE(ink.left(), 100);
        }
        if (c.left) {
            EXPECT_LT(ink.right(), 100);
        }
        if (c.below) {
            EXPECT_GE(ink.top(), 100);
        }
        if (c.above) {
            EXPECT_LT(ink.bottom(), 100);
        }
        // The long side follows the text direction.
        EXPECT_EQ(ink.width() > ink.height(), c.escapement == 0);
        // Within the cell: at 90 degrees the glyphs lie between x = 100 and 100 + cell.
        EXPECT_LE(std::max(ink.width(), ink.height()), width + 1);
    }
}

TEST(PainterCanvas, SolidBrushPaintsTheTextBackground)
{
    QImage image = WhiteImage();
    PainterCanvas canvas(&image);
    TLogFont font;
    font.height = 20;
    canvas.SetFont(font);
    canvas.SetBrushColor(RGBColor(0, 255, 0));
    // The brush is solid by default, so the dot's whole cell is painted green; pixel (11, 11) lies
    // in the cell.
    canvas.TextOut(10, 10, QStringLiteral("."));
    EXPECT_EQ(image.pixel(11, 11), qRgb(0, 255, 0));
    // With a clear brush the same spot in the second cell stays white.
    canvas.SetBrushStyle(TBrushStyle::Clear);
    canvas.TextOut(10, 50, QStringLiteral("."));
    EXPECT_TRUE(IsWhite(image, 11, 51));
}

TEST(PainterCanvas, RectangleOutlineStaysInside)
{
    QImage image = WhiteImage(40, 40);
    {
        PainterCanvas canvas(&image);
        canvas.SetBrushStyle(TBrushStyle::Clear);
        // With a clear brush only the outline is drawn. It covers exactly the rectangle's own
        // pixels, x and y 10 through 19, with nothing outside and nothing inside.
        canvas.Rectangle(QRect(10, 10, 10, 10));
    }
    EXPECT_EQ(Ink(image), QRect(10, 10, 10, 10));
    EXPECT_TRUE(IsWhite(image, 15, 15));
}

TEST(RecordingCanvas, RecordsCallsAndKeepsState)
{
    // The recording canvas logs each call as text and tracks pen, font, position and clip itself;
    // 300 by 200 is the surface size that bounds its clip rectangle.
    RecordingCanvas canvas(300, 200);
    canvas.SetPenColor(0x123456);
    canvas.SetPenWidth(0);
    canvas.MoveTo(1, 2);
    canvas.LineTo(3, 4);
    const TPoint bezier[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    canvas.PolyBezier(bezier);
    TLogFont font;
    font.height = 10;
    font.escapement = 900;
    font.faceName = QStringLiteral("Tahoma");
    canvas.SetFont(font);
    canvas.TextOut(50, 60, QStringLiteral("abc"));
    canvas.SetClipPolygons({{{10, 10}, {20, 10}, {20, 30}}, {{5, 40}, {8, 40}, {8, 41}}});
    // The clip rectangle spans both polygons: x 5 to 20 and y 10 to 41 give QRect(5, 10, 15, 31).
    EXPECT_EQ(canvas.ClipRect(), QRect(5, 10, 15, 31));
    canvas.FillRect(canvas.ClipRect());
    canvas.SetClipRect(QRect(0, 0, 500, 500));

    // Colours are logged in decimal, so 0x123456 appears as 1193046. The SetFont entry shows
    // height 10 and escapement 900, then 400 and 0 for the fields left at their defaults, then the
    // face name.
    EXPECT_EQ(canvas.Dump(),
        (QStringList {
            "SetPenColor 1193046",
            "SetPenWidth 0",
            "MoveTo 1 2",
            "LineTo 3 4",
            "PolyBezier 0 0 1 1 2 2 3 3",
            "SetFont 10 900 400 0 Tahoma",
            "TextOut 50 60 abc",
            "SetClipPolygons | 10 10 20 10 20 30 | 5 40 8 40 8 41",
            "FillRect 5 10 15 31",
            "SetClipRect 0 0 500 500",
        }));
    // Dump with an operation keeps only the entries of that kind.
    EXPECT_EQ(canvas.Dump(TCanvasOp::LineTo), QStringList {"LineTo 3 4"});
    EXPECT_EQ(canvas.PenColor(), 0x123456);
    EXPECT_EQ(canvas.PenWidth(), 0);
    EXPECT_EQ(canvas.LogFont(), font);
    // Three characters measure 15 here, and TextOut at x 50 moved the pen to 50 + 15 = 65.
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("abc")), 15);
    EXPECT_EQ(canvas.PenPos(), (TPoint {65, 60})); // text moves the position, the Bezier did not
    // The 500 by 500 clip is cut down to the 300 by 200 surface.
    EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 300, 200));
    canvas.ResetClip();
    // ResetClip drops the clip, yet ClipRect still reports the full surface.
    EXPECT_FALSE(canvas.HasClip());
    EXPECT_EQ(canvas.ClipRect(), QRect(0, 0, 300, 200));
}

} // namespace
} // namespace korva
