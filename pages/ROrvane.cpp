/*
 * Turns plotter-style drawing calls into binary records appended to a page's display list. Each
 * record is a 16-bit code followed by a fixed payload sized by kPayloadSize, holding doubles, an
 * int padded to 8 bytes, and for text records the UTF-16 units. pl_Initialize links the library to
 * its host and fills the host's pen and font tables. plsizeEx makes a page through the host and
 * writes its size record with pen 1 and font 1, so it comes before any other call on that page.
 * plexitEx writes the end record and then publishes the page as complete. Markers are expanded
 * into plot records, and numbers are formatted to text before they are recorded.
 */
#include "pages/ROrvane.h"

#include "platform/NumberText.h"

#include "platform/PainterCanvas.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace korva {

// Set by pl_Initialize, which stores null as well. pl_DeleteAllPage and plsizeEx do nothing while
// it is null, and plexitEx then skips only the cursor call.
TOrvaneHost* OrvaneMainForm = nullptr;

// Each row holds a marker's points in a unit box, and only the first marker_iptn entries of a row
// are read. A stored x above 5 means a pen-up point whose real x is the stored value minus 10.
const double marker_ptn[mkMaxPTN][20][2] = {
    {{10.3, 0.1}, {0.1, 0.3}, {0.1, 0.7}, {0.3, 0.9}, {0.7, 0.9}, {0.9, 0.7}, {0.9, 0.3}, {0.7, 0.1}, {0.3, 0.1},
        {10.5, 0.5}},
    {{10.1, 0.5}, {0.9, 0.5}, {10.5, 0.9}, {0.5, 0.1}},
    {{10.1, 0.5}, {0.9, 0.5}, {10.5, 0.9}, {0.5, 0.1}, {10.2, 0.2}, {0.8, 0.8}, {10.2, 0.8}, {0.8, 0.2}},
    {{10.0, 0.2}, {0.5, 0.9}, {1.0, 0.2}, {0.0, 0.2}, {10.5, 0.5}},
    {{10.1, 0.35}, {0.9, 0.35}, {10.1, 0.65}, {0.9, 0.65}, {10.35, 0.1}, {0.35, 0.9}, {10.65, 0.1}, {0.65, 0.9}},
    {{10.0, 0.5}, {0.5, 0.8}, {1.0, 0.5}, {0.5, 0.2}, {0.0, 0.5}, {10.5, 0.5}},
    {{10.1, 0.1}, {0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1}, {0.1, 0.1}, {10.5, 0.5}},
    {{10.5, 1.0}, {0.61225699, 0.6545085}, {0.97552826, 0.6545085}, {0.68163563, 0.440983}, {0.79389263, 0.0954915},
        {0.5, 0.30901699}, {0.20610737, 0.0954915}, {0.31836436, 0.440983}, {0.0244717, 0.6545085},
        {0.38774301, 0.6545085}, {0.5, 1.0}},
    {{10.45, 0.4}, {0.4, 0.45}, {0.4, 0.55}, {0.45, 0.6}, {0.55, 0.6}, {0.6, 0.55}, {0.6, 0.45}, {0.55, 0.4},
        {0.45, 0.4}, {10.5, 0.5}},
};
// Number of points read from each marker_ptn row; each count is within the row's 20 slots.
const int marker_iptn[mkMaxPTN] = {10, 4, 8, 5, 8, 6, 6, 11, 10};

namespace {

// Starts a record: the code, then room for its payload and extra bytes; returns the payload.
uint8_t* BeginRecord(ROrvanePage* page, int16_t code, size_t extra = 0)
{
    // Grow reserves the code, the payload and any extra bytes in one piece. PutInt16 writes the
    // code and returns the payload start, and the callers fill every payload field themselves.
    uint8_t* p = page->stream.Grow(2 + static_cast<size_t>(kPayloadSize[code]) + extra);
    return TDisplayList::PutInt16(p, code);
}

void RecordInt(ROrvanePage* page, int16_t code, int value) { TDisplayList::PutInt32(BeginRecord(page, code), value); }

// Values go in order at 8-byte steps, which is the order the decoder reads doubles back. The list
// must fit in the code's payload.
void RecordDoubles(ROrvanePage* page, int16_t code, std::initializer_list<double> values)
{
    uint8_t* p = BeginRecord(page, code);
    for (double v : values)
        p = TDisplayList::PutDouble(p, v);
}

// Text record of code 5, 6 or 7; the characters are written only for n > 0.
void RecordText(
    ROrvanePage* page, int16_t code, double x, double y, double height, const QString& text, double angle, int n)
{
    // n is clamped to the text length but stored as given. A negative n writes no characters and
    // the record keeps the negative count, which the decoder also reads as no characters.
    if (n > text.size())
        n = static_cast<int>(text.size());
    const size_t chars = n > 0 ? static_cast<size_t>(n) : 0;
    uint8_t* p = BeginRecord(page, code, 2 * chars);
    p = TDisplayList::PutDouble(p, x);
    p = TDisplayList::PutDouble(p, y);
    p = TDisplayList::PutDouble(p, height);
    p = TDisplayList::PutDouble(p, angle);
    p = TDisplayList::PutInt32(p, n);
    // Pads the int to 8 bytes so the payload keeps the size kPayloadSize gives.
    p = TDisplayList::PutZeros(p, 4);
    // n counts UTF-16 code units, so a cut can fall inside a surrogate pair.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (size_t i = 0; i < chars; ++i)
        p = TDisplayList::PutInt16(p, static_cast<int16_t>(units[i]));
}

// Screen face names as UTF-8 bytes, turned into QString by pl_Initialize.
const char* const kGothic = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
const char* const kMincho = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D";

} // namespace

void pl_Initialize(TOrvaneHost* mainWindow)
{
    OrvaneMainForm = mainWindow;
    if (!mainWindow)
        return;
    // Pen colours in the 0x00BBGGRR form of SPenEntry, one for each of the kPlotTableSize entries.
    static const int colors[kPlotTableSize]
        = {0x000000, 0x0000FF, 0xFF0000, 0x00FFFF, 0x008000, 0x000080, 0x800000, 0x00FF00, 0xFF00FF, 0x008080};
    PlotTables& tables = mainWindow->Tables();
    for (int i = 0; i < kPlotTableSize; ++i) {
        tables.PlotPen[i].width = 0.5;
        tables.PlotPen[i].color = colors[i];
        SFontEntry& font = tables.PlotFont[i];
        font.italic = false;
        font.weight = 400;
        // Even entries take the first face and its PostScript name, odd entries the second.
        const bool gothic = i % 2 == 0;
        font.faceName = QString::fromUtf8(gothic ? kGothic : kMincho);
        font.psFont = QString::fromLatin1(gothic ? "MS-PGothic" : "MS-PMincho");
    }
}

void pl_DeleteAllPage()
{
    if (!OrvaneMainForm)
        return;
    // The page control is hidden while the pages (each with its view) are destroyed, and shown
    // again before the list is emptied.
    OrvaneMainForm->SetPageControlVisible(false);
    std::vector<ROrvanePage*>& pages = OrvaneMainForm->Pages();
    for (ROrvanePage*& page : pages) {
        delete page;
        page = nullptr;
    }
    OrvaneMainForm->SetPageControlVisible(true);
    pages.clear();
}

ROrvanePage* plsizeEx(double width, double height, const QString& unit)
{
    if (!OrvaneMainForm)
        return nullptr;
    // Only the first page of a run sets the printer's orientation: landscape when it is wider than
    // it is tall, portrait when width equals height.
    if (OrvaneMainForm->Pages().empty())
        OrvaneMainForm->SetPrinterLandscape(width > height);
    ROrvanePage* page = OrvaneMainForm->NewPage(width, height, unit);
    if (!page)
        return nullptr;
    uint8_t* p = BeginRecord(page, kRecSize);
    p = TDisplayList::PutDouble(p, width);
    p = TDisplayList::PutDouble(p, height);
    // The unit field is 8 bytes: at most 7 Latin-1 bytes and zero padding, so it always ends in a
    // zero byte. For example, "mm" is stored as two letters and six zeros.
    const QByteArray text = unit.toLatin1().left(7);
    std::memcpy(p, text.constData(), static_cast<size_t>(text.size()));
    TDisplayList::PutZeros(p + text.size(), static_cast<size_t>(8 - text.size()));
    // Every page starts with pen 1 and font 1 recorded, so replays have both set before the first
    // drawing record.
    RecordInt(page, kRecPen, 1);
    RecordInt(page, kRecFont, 1);
    return page;
}

void plexitEx(ROrvanePage* page)
{
    // The end record is written before the complete flag is released, so a replay that sees the
    // flag also sees the end record.
    BeginRecord(page, kRecEnd);
    page->MarkComplete();
    if (OrvaneMainForm)
        OrvaneMainForm->RestoreDefaultCursor();
}

void plotEx(ROrvanePage* page, double x, double y, int ipen)
{
    uint8_t* p = BeginRecord(page, kRecPlot);
    p = TDisplayList::PutDouble(p, x);
    p = TDisplayList::PutDouble(p, y);
    p = TDisplayList::PutInt32(p, ipen);
    TDisplayList::PutZeros(p, 4);
}

void newpenEx(ROrvanePage* page, int pen) { RecordInt(page, kRecPen, pen); }
void plfontEx(ROrvanePage* page, int font) { RecordInt(page, kRecFont, font); }

void symbolEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n)
{
    if (n < 0) {
        // -INT_MIN cannot be formed, so INT_MIN becomes INT_MAX, which CenterSymbolEx clamps to
        // the last marker. For example, n = -2 draws marker 2.
        CenterSymbolEx(page, x, y, height, n == INT_MIN ? INT_MAX : -n, angle);
        return;
    }
    RecordText(page, kRecText, x, y, height, text, angle, n);
}

void mdsymbEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n)
{
    // Labels follow their curve in the direction it was drawn; one that would read upside down
    // is turned half round about its centre, which moves its anchor across the text's height.
    if (std::isfinite(angle) && std::fabs(std::remainder(angle, 360.0)) > 90.0) {
        // Degrees to radians. For example, angle 180 with height h gives remainder 180, so the
        // label is turned: y drops by h, x stays about the same, and the angle becomes 0. Angle
        // 270 gives remainder -90, so it is left as is.
        const double radians = angle * 0.0174532925199433;
        x -= height * std::sin(radians);
        y += height * std::cos(radians);
        angle = std::remainder(angle + 180.0, 360.0);
    }
    RecordText(page, kRecTextCentre, x, y, height, text, angle, n);
}

void rtsymbEx(ROrvanePage* page, double x, double y, double height, const QString& text, double angle, int n)
{
    RecordText(page, kRecTextRight, x, y, height, text, angle, n);
}

void CenterSymbolEx(ROrvanePage* page, double x, double y, double height, int marker, double angle)
{
    // Markers above mkMaxPTN draw the last figure, and markers below 1 draw nothing.
    const int m = std::min(marker, mkMaxPTN);
    if (m < 1)
        return;
    const double radians = angle * 0.0174532925199433;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const int count = marker_iptn[m - 1];
    for (int i = 0; i < count; ++i) {
        double px = marker_ptn[m - 1][i][0];
        const double py = marker_ptn[m - 1][i][1];
        const bool penUp = px > 5.0;
        if (penUp)
            px -= 10;
        // Points are taken relative to the box centre, then rotated and scaled by height, so (x,
        // y) is the figure's centre. The pen-up point (10.5, 0.5) moves the pen to (x, y) itself.
        const double u = px - 0.5;
        const double v = py - 0.5;
        plotEx(page, (c * u - s * v) * height + x, (s * u + c * v) * height + y, penUp ? 3 : 2);
    }
}

QString NumberText(double value, int format)
{
    // The tens of the format give the field width and the last digit gives the decimals. For
    // example, 62 formats 3.14159 as "  3.14".
    if (format >= 0) {
        const int w = format / 10;
        const int k = format % 10;
        if (k > 0)
            return QFormatC("%*.*f", w, k, value);
        // With no decimals the value is rounded half up and followed by a dot. The width is cut by
        // one for the dot: format 50 with 2.6 gives "   3.".
        return QFormatC("%*d.", w - 1, TruncSaturated(std::floor(value + 0.5)));
    }
    // A negative format rounds to a power of ten: -1 rounds to units, and -3 turns 1234 into 1200.
    // The negation is done in long long so that INT_MIN does not overflow.
    const double scale = std::pow(10.0, static_cast<double>(-static_cast<long long>(format) - 1));
    const double rounded = std::floor(value / scale + 0.5);
    return QFormatC("%d", TruncSaturated(rounded * scale));
}

void numberEx(ROrvanePage* page, double x, double y, double height, double value, double angle, int format)
{
    const QString text = NumberText(value, format);
    RecordText(page, kRecText, x, y, height, text, angle, static_cast<int>(text.size()));
}

void gentenEx(ROrvanePage* page, double dx, double dy) { RecordDoubles(page, kRecOrigin, {dx, dy}); }
void factorEx(ROrvanePage* page, double factor) { RecordDoubles(page, kRecFactor, {factor}); }

void circleEx(ROrvanePage* page, double x, double y, double a0, double a1, double r0, double r1, double d)
{
    // The seventh value is stored, but the replays only use the first six.
    RecordDoubles(page, kRecArc, {x, y, a0, a1, r0, r1, d});
}

void dashEx(ROrvanePage* page, double x1, double y1, double x2, double y2, double dash)
{
    RecordDoubles(page, kRecDash, {x1, y1, x2, y2, dash});
}

void pladdpEx(ROrvanePage* page, double x, double y) { RecordDoubles(page, kRecFillPoint, {x, y}); }
void plclptEx(ROrvanePage* page, int flag) { RecordInt(page, kRecCloseRing, flag); }

void plrgbpEx(ROrvanePage* page, double r, double g, double b, int flag)
{
    uint8_t* p = BeginRecord(page, kRecFill);
    p = TDisplayList::PutDouble(p, r);
    p = TDisplayList::PutDouble(p, g);
    p = TDisplayList::PutDouble(p, b);
    p = TDisplayList::PutInt32(p, flag);
    TDisplayList::PutZeros(p, 4);
}

// The colour is given as fractions, which the replays turn into a pen colour with
// ColorFromFractions.
void pl_SetRGBEx(ROrvanePage* page, double r, double g, double b) { RecordDoubles(page, kRecFreePenColor, {r, g, b}); }
void pl_SetWidthEx(ROrvanePage* page, double width) { RecordDoubles(page, kRecFreePenWidth, {width}); }

} // namespace korva

namespace korva {

double pl_TextWidthEx(ROrvanePage* page, const QString& text, int font, double height)
{
    // Returns 0 for empty text, a page with no font table, or a font outside 1 to kPlotTableSize.
    if (text.isEmpty() || !page->fonts || font < 1 || font > kPlotTableSize)
        return 0;
    // The text is measured at a height of 256 on a scratch image and scaled by height / 256, so
    // the width comes out in the units of height. Only the entry's face name is set on the log
    // font.
    QImage scratch(256, 256, QImage::Format_RGB32);
    PainterCanvas canvas(&scratch);
    TLogFont logFont;
    logFont.height = 256;
    logFont.faceName = page->fonts[font - 1].faceName;
    canvas.SetFont(logFont);
    return canvas.TextWidth(text) / 256.0 * height;
}

} // namespace korva
