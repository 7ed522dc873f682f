#include "pages/ROrvanePage.h"

#include "platform/CodePage.h"
#include "platform/NumberText.h"
#include "platform/UiServices.h"

#include <QRect>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <iconv.h>
#include <locale.h>
#include <string>

namespace korva {

namespace {

constexpr double kRadian = 0.0174532925199433;
// Largest pen width and text height in pixels the replay hands to the canvas: the widest pen
// the painter accepts, and a text height far above any legible zoom whose glyphs the painter
// can still cache (colour glyphs are cached at full size).
constexpr int kMaxPixelSize = 32767;
constexpr int kMaxTextPixels = 2048;
constexpr int kMaxDrawnText = 4096;
// Arcs longer than this many degrees (a thousand turns) and dashed segments with more dashes
// than this can only come from a broken list; they would keep the replay busy for ever.
constexpr double kMaxArcSpan = 360000.0;
constexpr double kMaxDashes = 100000.0;

// One record as read from the display list.
struct SRecord {
    int code = 0;
    double v[7] = {};
    int n = 0; // the int field (pen, font, flag, text count)
    const uint8_t* extra = nullptr; // unit bytes of a size record, characters of a text record
};

// Leading doubles of each record code, and whether an int field follows them.
constexpr int kDoubles[18] = {0, 2, 0, 2, 0, 4, 4, 4, 2, 1, 7, 5, 0, 2, 0, 3, 3, 1};
constexpr bool kHasInt[18] = {false, false, false, true, true, true, true, true, false, false, false, false, true,
    false, true, true, false, false};
// Doubles each reader actually uses (the arc's seventh value is stored only).
constexpr int kUsedDoubles[18] = {0, 2, 0, 2, 0, 4, 4, 4, 2, 1, 6, 5, 0, 2, 0, 3, 3, 1};

// Reads the next record; false when it cannot be read in full. Codes outside 1 to 17 carry
// nothing.
bool ReadRecord(TDisplayListReader& in, SRecord& r)
{
    const uint8_t* p = nullptr;
    if (!in.Take(2, p))
        return false;
    r.code = TDisplayList::GetInt16(p);
    if (r.code < 1 || r.code > 17)
        return true;
    if (!in.Take(static_cast<size_t>(kPayloadSize[r.code]), p))
        return false;
    for (int i = 0; i < kDoubles[r.code]; ++i)
        r.v[i] = TDisplayList::GetDouble(p + 8 * i);
    if (kHasInt[r.code])
        r.n = TDisplayList::GetInt32(p + 8 * kDoubles[r.code]);
    if (r.code == kRecSize)
        r.extra = p + 16;
    if ((r.code == kRecText || r.code == kRecTextCentre || r.code == kRecTextRight) && r.n > 0) {
        if (!in.Take(2 * static_cast<size_t>(r.n), r.extra))
            return false;
    }
    return true;
}

bool UsedValuesFinite(const SRecord& r)
{
    for (int i = 0; i < kUsedDoubles[r.code]; ++i)
        if (!std::isfinite(r.v[i]))
            return false;
    return true;
}

// The characters of a text record that are drawn: at most kMaxDrawnText of them, since shaping
// a text of millions of characters takes minutes and no page could show it anyway. The record
// itself keeps the whole text.
QString RecordText(const SRecord& r)
{
    int n = std::min(r.n, kMaxDrawnText);
    if (n < r.n && n > 0
        && QChar::isHighSurrogate(static_cast<char16_t>(TDisplayList::GetInt16(r.extra + 2 * (n - 1)))))
        --n; // no half of a surrogate pair at the cut
    QString text(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        text[i] = QChar(static_cast<char16_t>(TDisplayList::GetInt16(r.extra + 2 * i)));
    return text;
}

QString RecordUnit(const SRecord& r)
{
    const char* bytes = reinterpret_cast<const char*>(r.extra);
    return QString::fromLatin1(bytes, static_cast<qsizetype>(strnlen(bytes, 8)));
}

// Pen table entry of pen n >= 1.
const SPenEntry& PenEntry(const SPenEntry* pens, int n) { return pens[(n - 1) % kPlotTableSize]; }

int ColorFromFractions(double r, double g, double b)
{
    auto component = [](double f) { return std::clamp(TruncSaturated(std::floor(f * 255)), 0, 255); };
    return component(r) + 256 * component(g) + 65536 * component(b);
}

int PenPixels(double points, double dpi, double zoom)
{
    return std::clamp(TruncSaturated(points * dpi / 72 * zoom * 0.01), 0, kMaxPixelSize);
}

void NeverWritten()
{
    if (UiServices::HasInstance())
        UiServices::Instance().ShowMessage(QStringLiteral("This is never written."));
}

// Walks an arc or spiral record as the readers draw it: straight pieces and Bezier pieces.
template <class Line, class Bezier> void ForEachArcPiece(ROrvanePage* page, const double* v, Line line, Bezier bezier)
{
    const double x = v[0], y = v[1], a0 = v[2], a1 = v[3], r0 = v[4], r1 = v[5];
    double span = std::fabs(a1 - a0);
    if (!(span > 0) || span > kMaxArcSpan || !(r0 > 0))
        return;
    const double cx = x - r0 * std::cos(a0 * kRadian);
    const double cy = y - r0 * std::sin(a0 * kRadian);
    const double rate = (r1 - r0) / span;
    const double direction = a1 >= a0 ? 1 : -1;
    double a = a0;
    double r = r0;
    double px = x, py = y;
    double xs[4], ys[4];
    while (span > 0) {
        if (span < 1) {
            line(px, py, cx + r1 * std::cos(a1 * kRadian), cy + r1 * std::sin(a1 * kRadian));
            return;
        }
        double t = span;
        if (span > 90)
            t = 90;
        else if (span > 25 && span < 45)
            t = span / 2;
        page->getBezierControlPoint(cx, cy, r, r + t * rate, a, t * direction, xs, ys);
        bezier(xs, ys);
        px = xs[3];
        py = ys[3];
        a += t * direction;
        r += t * rate;
        span = t == span ? 0 : span - t;
    }
}

// Number of dashes of a dashed segment the readers may draw; 0 when the segment is degenerate.
bool DashDrawable(const SRecord& r)
{
    const double length = std::sqrt((r.v[2] - r.v[0]) * (r.v[2] - r.v[0]) + (r.v[3] - r.v[1]) * (r.v[3] - r.v[1]));
    return std::isfinite(length) && length > 0 && r.v[4] > 0;
}

} // namespace

bool UnitPixelsFor(const QString& unit, double dpi, double& pixels)
{
    const QString u = unit.toUpper();
    if (u == QLatin1String("MM"))
        pixels = dpi / 25.4;
    else if (u == QLatin1String("CM"))
        pixels = dpi / 2.54;
    else if (u == QLatin1String("IN"))
        pixels = dpi;
    else if (u == QLatin1String("FT"))
        pixels = 12 * dpi;
    else if (u == QLatin1String("M"))
        pixels = dpi / 0.0254;
    else
        return false;
    return true;
}

int ROrvaneCoord::PX(double x) const
{
    return TruncSaturated((x * factor + originX) * unitPixels * 0.01 * zoom - offsetX + 0.5);
}

int ROrvaneCoord::PY(double y) const
{
    const long long row = static_cast<long long>(height) - offsetY
        - TruncSaturated((y * factor + originY) * unitPixels * 0.01 * zoom + 0.5);
    return TruncSaturated(static_cast<double>(row));
}

ROrvanePage::ROrvanePage(int index, int* toolMode, double zoom)
    : index(index)
    , toolMode(toolMode)
    , zoom(zoom)
{
}

void ROrvanePage::ClearRegion(TRegionBuffer* buffer)
{
    buffer->paths.clear();
    buffer->paths.emplace_back();
    buffer->count = 0;
}

double ROrvanePage::AngleDiff(double a, double b, double direction)
{
    double d = b - a;
    if (direction * d < 0)
        d += 2 * M_PI * direction;
    return d;
}

void ROrvanePage::getBezierControlPoint(
    double cx, double cy, double r0, double r1, double a, double da, double* xs, double* ys)
{
    const double alpha = a * kRadian;
    const double alpha1 = (a + da) * kRadian;
    const double delta = da * kRadian;
    const double sgn = da < 0 ? -1 : 1;
    const double d = std::fabs(da);
    double k, q;
    if (d < 40) {
        k = 0.99998 + 1.2123e-05 * d - 5.271e-07 * d * d;
        q = 0.010882 + 0.0074014 * d;
    } else {
        k = 1.0021 - 0.00010893 * d + 2.0738e-06 * d * d - 1.3931e-08 * d * d * d;
        q = -0.042572 + 0.0065922 * d;
    }
    const double ca = std::cos(alpha), sa = std::sin(alpha);
    const double ca1 = std::cos(alpha1), sa1 = std::sin(alpha1);
    auto radiusAt = [&](double u, double v) {
        double theta = std::atan2(v, u) - alpha;
        if (sgn * theta < 0)
            theta += 2 * M_PI * sgn;
        return theta / delta * (r1 - r0) + r0;
    };
    xs[0] = cx + r0 * ca;
    ys[0] = cy + r0 * sa;
    double u = k * r0 * ca - sgn * q * r0 * sa;
    double v = k * r0 * sa + sgn * q * r0 * ca;
    double rho = radiusAt(u, v);
    xs[1] = cx + u * rho / r0;
    ys[1] = cy + v * rho / r0;
    u = k * r0 * ca1 + sgn * q * r0 * sa1;
    v = k * r0 * sa1 - sgn * q * r0 * ca1;
    rho = radiusAt(u, v);
    xs[2] = cx + u * rho / r0;
    ys[2] = cy + v * rho / r0;
    xs[3] = cx + r1 * ca1;
    ys[3] = cy + r1 * sa1;
}

int ROrvanePage::DrawCanvas(TCanvas* canvas, int /*reserved*/, int scrollX, int scrollY, double dpi, double zoomPercent)
{
    TDisplayListReader in(stream.Data(), stream.Size());
    ROrvaneCoord co;
    co.unitPixels = dpi / 25.4;
    TRegionBuffer buffer;
    // Drawing is kept inside the page: from the size record on, the canvas is clipped to the
    // page's rectangle; the caller's clip comes back at the end.
    const QRect callerClip = canvas->ClipRect();
    bool sized = false;
    auto finish = [&](int result) {
        if (sized)
            canvas->SetClipRect(callerClip);
        return result;
    };
    auto applyPen = [&](TColor color, int width) {
        canvas->SetPenColor(color);
        canvas->SetPenWidth(width);
        canvas->SetFontColor(color);
    };

    SRecord r;
    for (;;) {
        if (!ReadRecord(in, r))
            return finish(1);
        if (r.code == kRecEnd)
            return finish(0);
        if (r.code < 1 || r.code > 17 || (!sized && r.code != kRecSize))
            continue;
        const double* v = r.v;
        switch (r.code) {
        case kRecSize: {
            if (!UsedValuesFinite(r))
                break;
            double pixels = 0;
            if (UnitPixelsFor(RecordUnit(r), dpi, pixels))
                co.unitPixels = pixels;
            else
                NeverWritten();
            co.width = TruncSaturated(v[0] * co.unitPixels * zoomPercent * 0.01);
            co.height = TruncSaturated(co.unitPixels * v[1] * zoomPercent * 0.01);
            co.factor = 1;
            co.originX = co.originY = 0;
            co.offsetX = scrollX;
            co.offsetY = scrollY;
            co.zoom = zoomPercent;
            ClearRegion(&buffer);
            const QRect pageRect(QPoint(co.PX(0), co.PY(v[1])), QPoint(co.PX(v[0]), co.PY(0)));
            canvas->SetClipRect(callerClip.intersected(pageRect.normalized()));
            sized = true;
            break;
        }
        case kRecPlot: {
            if (!UsedValuesFinite(r))
                break;
            const int px = co.PX(v[0]), py = co.PY(v[1]);
            if (r.n == 2 || r.n == -2)
                canvas->LineTo(px, py);
            else if (r.n == 3 || r.n == -3)
                canvas->MoveTo(px, py);
            if (r.n < 0) {
                const double ox = co.originX + v[0] * co.factor, oy = co.originY + v[1] * co.factor;
                if (std::isfinite(ox) && std::isfinite(oy)) {
                    co.originX = ox;
                    co.originY = oy;
                }
            }
            break;
        }
        case kRecPen:
            if (r.n == 0) {
                applyPen(freePenColor, PenPixels(freePenWidth, dpi, zoomPercent));
            } else if (r.n > 0 && pens) {
                const SPenEntry& pen = PenEntry(pens, r.n);
                applyPen(pen.color, std::max(1, PenPixels(pen.width, dpi, zoomPercent)));
            } else {
                break; // a negative pen or no pen table: the record is passed over
            }
            currentPen = r.n;
            break;
        case kRecText:
        case kRecTextCentre:
        case kRecTextRight: {
            if (r.n <= 0 || !UsedValuesFinite(r))
                break;
            const QString text = RecordText(r);
            const double x = v[0], y = v[1], h = v[2], angle = v[3];
            logFont.height
                = std::clamp(TruncSaturated(co.unitPixels * h * co.factor * co.zoom * 0.01 + 0.5), 1, kMaxTextPixels);
            logFont.escapement = TruncSaturated((angle + 0.05) * 10);
            logFont.charSet = 1;
            canvas->SetFont(logFont);
            const double s = std::sin(angle * kRadian), c = std::cos(angle * kRadian);
            double X = x - h * s, Y = y + h * c;
            if (r.code != kRecText) {
                const double W = canvas->TextWidth(text);
                const double wp = W / co.zoom * 100 / co.unitPixels / co.factor;
                const double shift = r.code == kRecTextCentre ? wp / 2 : wp;
                X -= shift * c;
                Y -= shift * s;
            }
            canvas->TextOut(co.PX(X), co.PY(Y), text);
            break;
        }
        case kRecOrigin: {
            const double ox = co.originX + v[0] * co.factor, oy = co.originY + v[1] * co.factor;
            if (std::isfinite(ox) && std::isfinite(oy)) {
                co.originX = ox;
                co.originY = oy;
            }
            break;
        }
        case kRecFactor:
            if (std::isfinite(v[0]))
                co.factor = v[0];
            break;
        case kRecArc: {
            if (!UsedValuesFinite(r))
                break;
            ForEachArcPiece(
                this, v,
                [&](double x0, double y0, double x1, double y1) {
                    canvas->MoveTo(co.PX(x0), co.PY(y0));
                    canvas->LineTo(co.PX(x1), co.PY(y1));
                },
                [&](const double* xs, const double* ys) {
                    TPoint points[4];
                    for (int i = 0; i < 4; ++i)
                        points[i] = TPoint {co.PX(xs[i]), co.PY(ys[i])};
                    canvas->PolyBezier(points);
                });
            break;
        }
        case kRecDash: {
            if (!UsedValuesFinite(r) || !DashDrawable(r))
                break;
            const double x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3], d = v[4];
            const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
            const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
            const double dashes = length / (2 * d);
            if (dashes > kMaxDashes) {
                // Dashes far finer than any device can show: the segment is drawn solid.
                canvas->MoveTo(co.PX(x1), co.PY(y1));
                canvas->LineTo(co.PX(x2), co.PY(y2));
                break;
            }
            double px = x1, py = y1;
            for (long limit = static_cast<long>(dashes) + 2; limit > 0; --limit) {
                const double qx = px + d * ux, qy = py + d * uy;
                const double rest = (x2 - qx) * ux + (y2 - qy) * uy;
                const double ex = rest >= 0 ? qx : x2, ey = rest >= 0 ? qy : y2;
                canvas->MoveTo(co.PX(px), co.PY(py));
                canvas->LineTo(co.PX(ex), co.PY(ey));
                px = ex + d * ux;
                py = ey + d * uy;
                if (!((x2 - px) * ux + (y2 - py) * uy > 0))
                    break;
            }
            break;
        }
        case kRecFont:
            if (r.n >= 1 && fonts) {
                const SFontEntry& font = fonts[(r.n - 1) % kPlotTableSize];
                logFont.weight = font.weight;
                logFont.italic = font.italic;
                logFont.faceName = font.faceName;
            }
            break;
        case kRecFillPoint:
            buffer.AddPoint(v[0], v[1]);
            break;
        case kRecCloseRing:
            buffer.CloseRing(r.n);
            break;
        case kRecFill: {
            const int color = ColorFromFractions(v[0], v[1], v[2]);
            if (buffer.count == 0)
                break;
            std::vector<std::vector<TPoint>> polygons;
            polygons.reserve(buffer.paths.size());
            for (const SPath& ring : buffer.paths) {
                if (ring.points.empty())
                    continue;
                std::vector<TPoint> polygon;
                polygon.reserve(ring.points.size());
                for (const SPoint& point : ring.points)
                    if (std::isfinite(point.x) && std::isfinite(point.y))
                        polygon.push_back(TPoint {co.PX(point.x), co.PY(point.y)});
                if (ring.flag != 0)
                    std::reverse(polygon.begin(), polygon.end());
                polygons.push_back(std::move(polygon));
            }
            const QRect savedClip = canvas->ClipRect();
            const TBrushStyle savedStyle = canvas->BrushStyle();
            const TColor savedColor = canvas->BrushColor();
            canvas->SetBrushStyle(TBrushStyle::Solid);
            canvas->SetBrushColor(color);
            canvas->SetClipPolygons(polygons);
            canvas->FillRect(savedClip);
            canvas->SetClipRect(savedClip);
            canvas->SetBrushColor(savedColor);
            canvas->SetBrushStyle(savedStyle);
            ClearRegion(&buffer);
            break;
        }
        case kRecFreePenColor:
            freePenColor = ColorFromFractions(v[0], v[1], v[2]);
            if (currentPen == 0) {
                canvas->SetPenColor(freePenColor);
                canvas->SetFontColor(freePenColor);
            }
            break;
        case kRecFreePenWidth:
            freePenWidth = v[0];
            if (currentPen == 0)
                canvas->SetPenWidth(PenPixels(freePenWidth, dpi, zoomPercent));
            break;
        default:
            break;
        }
    }
}

namespace {

// The C conventions for the numbers of one PostScript page, whatever the user's locale.
class CNumericScope {
public:
    CNumericScope()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        previous_ = uselocale(c);
    }
    ~CNumericScope() { uselocale(previous_); }
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t previous_;
};

// Appends a PostScript number: "%15.7E" of a finite value of PostScript's real range (a broken
// list could hold others, and a file never receives inf or NaN). Runs under CNumericScope.
void AppendNum(std::string& out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    v = std::clamp(v, -1e30, 1e30);
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%15.7E", v);
    out.append(buffer, static_cast<size_t>(std::max(n, 0)));
}

std::string PSNum(double v)
{
    std::string text;
    AppendNum(text, v);
    return text;
}

// A font name as a PostScript name: only regular characters (printable ASCII except the
// delimiters), else a font every interpreter has.
std::string PSFontName(const QString& name)
{
    const QByteArray bytes = name.toLatin1();
    bool regular = name.size() <= 127;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u >= 0x7F || std::strchr("()<>[]{}/%", static_cast<char>(u)))
            regular = false;
    }
    return regular ? std::string(bytes.constData(), static_cast<size_t>(bytes.size())) : std::string("Helvetica");
}

// The text as 8-bit bytes of the ANSI code page; characters it cannot hold become '?'.
std::string AnsiBytes(const QString& text)
{
    std::string out;
    const QByteArray codePage = IconvNameOfCodePage(AnsiCodePage());
    iconv_t cd = iconv_open(codePage.isEmpty() ? "CP1252" : codePage.constData(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (QChar c : text)
            out.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
        return out;
    }
    for (QChar c : text) {
        char16_t unit = c.unicode();
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char converted[8];
        char* inPtr = in;
        size_t inLeft = 2;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out.push_back('?');
        } else {
            out.append(converted, static_cast<size_t>(outPtr - converted));
        }
    }
    iconv_close(cd);
    return out;
}

std::string Escaped(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size() * 4);
    for (unsigned char b : bytes) {
        const char escape[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
            static_cast<char>('0' + (b & 7))};
        out.append(escape, 4);
    }
    return out;
}

std::string PSColor(int color)
{
    color &= 0xFFFFFF;
    return PSNum((color % 256) / 255.0) + PSNum(((color / 256) % 256) / 255.0) + PSNum(((color / 65536) % 256) / 255.0);
}

} // namespace

int ROrvanePage::PSDraw(int /*reserved*/, FILE* file, int pageNumber)
{
    TDisplayListReader in(stream.Data(), stream.Size());
    TRegionBuffer buffer;
    double pointsPerUnit = 72 / 25.4;
    bool sized = false;
    std::string out;
    auto flush = [&](int result) {
        std::fwrite(out.data(), 1, out.size(), file);
        return result;
    };
    const CNumericScope numeric;
    // "x u y u" followed by the tail.
    auto xy = [&out](double x, double y, const char* tail) {
        AppendNum(out, x);
        out += " u";
        AppendNum(out, y);
        out += " u";
        out += tail;
    };

    SRecord r;
    for (;;) {
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), file);
            out.clear();
        }
        if (!ReadRecord(in, r))
            return flush(1);
        if (r.code == kRecEnd) {
            out += "stroke showpage\n";
            return flush(0);
        }
        // Records before the page's size, and records with values no file may hold, are passed
        // over: the rest of the page stays valid PostScript.
        if (r.code < 1 || r.code > 17 || (!sized && r.code != kRecSize) || !UsedValuesFinite(r))
            continue;
        const double* v = r.v;
        switch (r.code) {
        case kRecSize: {
            double points = 0;
            if (UnitPixelsFor(RecordUnit(r), 72, points))
                pointsPerUnit = points;
            else
                NeverWritten();
            ClearRegion(&buffer);
            out += FormatC("%%%%Page: %d\n", pageNumber);
            out += "0.24 setlinewidth\n";
            out += "/u {" + PSNum(pointsPerUnit) + " mul } def\n";
            if (v[0] > v[1])
                out += "90 rotate 0" + PSNum(-v[1]) + " u translate\n";
            out += "newpath 0 0 moveto 0" + PSNum(v[1]) + " u lineto\n";
            xy(v[0], v[1], " lineto\n");
            out += PSNum(v[0]) + " u 0 lineto closepath clip newpath\n";
            sized = true;
            break;
        }
        case kRecPlot:
            if (r.n == 3 || r.n == -3) {
                out += "stroke newpath";
                xy(v[0], v[1], " moveto\n");
            } else if (r.n == 2 || r.n == -2) {
                xy(v[0], v[1], " lineto\n");
            }
            if (r.n < 0)
                xy(v[0], v[1], " translate\n");
            break;
        case kRecPen: {
            double width;
            int color;
            if (r.n == 0) {
                width = freePenWidth;
                color = freePenColor;
            } else if (r.n > 0 && pens) {
                width = PenEntry(pens, r.n).width;
                color = PenEntry(pens, r.n).color;
            } else {
                break;
            }
            if (!std::isfinite(width) || width < 0)
                width = 0;
            out += "stroke newpath" + PSNum(width) + " setlinewidth" + PSColor(color) + " setrgbcolor\n";
            break;
        }
        case kRecText:
        case kRecTextCentre:
        case kRecTextRight: {
            if (r.n <= 0)
                break;
            static const char* const procs[3] = {" sm\n", " msm\n", " rsm\n"};
            out += PSNum(-v[3]) + " (" + Escaped(AnsiBytes(RecordText(r))) + ")\n";
            out += PSNum(v[3]) + PSNum(v[0]) + PSNum(v[1]) + PSNum(v[2]) + procs[r.code - kRecText];
            break;
        }
        case kRecOrigin:
            xy(v[0], v[1], " translate\n");
            break;
        case kRecFactor:
            // A zero factor would make the coordinate system singular for the rest of the page.
            if (v[0] != 0)
                out += PSNum(v[0]) + PSNum(v[0]) + " scale\n";
            break;
        case kRecArc:
            out += "stroke newpath";
            xy(v[0], v[1], " moveto\n");
            ForEachArcPiece(
                this, v, [&](double, double, double x1, double y1) { xy(x1, y1, " lineto\n"); },
                [&](const double* xs, const double* ys) {
                    xy(xs[1], ys[1], "");
                    xy(xs[2], ys[2], "");
                    xy(xs[3], ys[3], " curveto\n");
                });
            break;
        case kRecDash:
            if (!DashDrawable(r))
                break;
            out += "stroke newpath";
            xy(v[0], v[1], " moveto");
            xy(v[2], v[3], " lineto\n");
            out += "[" + PSNum(v[4]) + " u ] 0 setdash stroke [] 0 setdash\n";
            break;
        case kRecFont: {
            QString name;
            if (r.n >= 1 && fonts)
                name = fonts[(r.n - 1) % kPlotTableSize].psFont;
            out += "/ff {/" + PSFontName(name) + " findfont} def\n";
            break;
        }
        case kRecFillPoint:
            buffer.AddPoint(v[0], v[1]);
            break;
        case kRecCloseRing:
            buffer.CloseRing(r.n);
            break;
        case kRecFill: {
            if (buffer.count == 0)
                break;
            out += "stroke newpath\n";
            for (const SPath& ring : buffer.paths) {
                const size_t count = ring.points.size();
                for (size_t i = 0; i < count; ++i) {
                    const SPoint& p = ring.points[ring.flag == 0 ? i : count - 1 - i];
                    xy(p.x, p.y, i == 0 ? " moveto\n" : " lineto\n");
                }
                if (count > 0)
                    out += "closepath\n";
            }
            out += "currentrgbcolor" + PSNum(v[0]) + PSNum(v[1]) + PSNum(v[2]) + " setrgbcolor\n";
            out += "fill setrgbcolor\n";
            ClearRegion(&buffer);
            break;
        }
        case kRecFreePenColor:
            freePenColor = ColorFromFractions(v[0], v[1], v[2]);
            break;
        case kRecFreePenWidth:
            freePenWidth = v[0];
            break;
        default:
            break;
        }
    }
}

} // namespace korva
