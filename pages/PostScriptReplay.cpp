/*
 * Writes one page of the display list as PostScript text. TPageReplay's Run hands each record to
 * the overrides here, which append operators to out_; BeforeRecord and Finish write out_ to the
 * file. Write runs the whole replay under the C numeric locale, so numbers use a '.' decimal
 * point. The size record emits the page comment, defines the u procedure that turns page units
 * into points and clips to the page, and coordinates after it are written as number-u pairs.
 * Strokes are deferred: a pen change, move, arc, dash or fill first strokes the path built so far.
 */
#include "pages/PostScriptReplay.h"

#include "platform/CodePage.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <locale.h>

namespace korva {

namespace {

// The C conventions for the numbers of one PostScript page, whatever the user's locale.
class CNumericScope {
public:
    CNumericScope()
    {
        // The C locale object is made once; uselocale changes only the calling thread and returns
        // the locale to restore.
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
    // Padded to 15 characters while even -1.0000000E+30 takes 14, every number starts with a
    // space, which lets the code below join numbers and operators directly; e.g. 1.5 becomes "
    // 1.5000000E+00".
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
        // The u <= 0x20 test comes first, so strchr is never asked for NUL, which it would find as
        // the terminator.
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
    // CP1252 is used when the code page has no iconv name; if iconv cannot open, ASCII passes and
    // everything else becomes '?'.
    iconv_t cd = iconv_open(codePage.isEmpty() ? "CP1252" : codePage.constData(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (QChar c : text)
            out.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
        return out;
    }
    for (QChar c : text) {
        // Each UTF-16 unit is converted on its own from its two little-endian bytes.
        char16_t unit = c.unicode();
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char converted[8];
        char* inPtr = in;
        size_t inLeft = 2;
        char* outPtr = converted;
        size_t outLeft = sizeof converted;
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
            // After a failed conversion the converter state is reset, so the next character starts
            // afresh.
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
        // Every byte becomes a three-digit octal escape, so parentheses, backslashes and high
        // bytes cannot end or alter the string literal; 'A' (0x41) becomes \101.
        const char escape[4] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
            static_cast<char>('0' + (b & 7))};
        out.append(escape, 4);
    }
    return out;
}

std::string PSColor(int color)
{
    color &= 0xFFFFFF;
    // The low byte gives the first setrgbcolor operand and the third byte the last, each divided
    // by 255; e.g. 0x00FF00 gives 0, 1, 0.
    return PSNum((color % 256) / 255.0) + PSNum(((color / 256) % 256) / 255.0) + PSNum(((color / 65536) % 256) / 255.0);
}

// The text is written out in pieces of about this size.
constexpr size_t kFlushBytes = 65536;

} // namespace

TPostScriptReplay::TPostScriptReplay(const ROrvanePage& page, FILE* file, int pageNumber)
    : TPageReplay(page)
    , file_(file)
    , pageNumber_(pageNumber)
{
}

int TPostScriptReplay::Write()
{
    const CNumericScope numeric;
    return Run();
}

void TPostScriptReplay::XY(double x, double y, const char* tail)
{
    AppendNum(out_, x);
    out_ += " u";
    AppendNum(out_, y);
    out_ += " u";
    out_ += tail;
}

void TPostScriptReplay::BeforeRecord()
{
    // Once the text passes kFlushBytes it is written and cleared, keeping the buffer near that
    // size.
    if (out_.size() > kFlushBytes) {
        std::fwrite(out_.data(), 1, out_.size(), file_);
        out_.clear();
    }
}

int TPostScriptReplay::Finish(int result)
{
    // A list that ended early gets no final stroke or showpage.
    if (result == 0)
        out_ += "stroke showpage\n";
    std::fwrite(out_.data(), 1, out_.size(), file_);
    out_.clear();
    return result;
}

void TPostScriptReplay::Size(const SRecord& r)
{
    const double* v = r.v;
    double points = 0;
    if (UnitPixelsFor(RecordUnit(r), 72, points))
        pointsPerUnit_ = points;
    else
        NeverWritten();
    page_.ClearRegion(&buffer_);
    out_ += FormatC("%%%%Page: %d\n", pageNumber_);
    out_ += "0.24 setlinewidth\n";
    out_ += "/u {" + PSNum(pointsPerUnit_) + " mul } def\n";
    // A page wider than tall is turned a quarter turn and shifted by its height; the "0" and the
    // space-led number form translate's two operands.
    if (v[0] > v[1])
        out_ += "90 rotate 0" + PSNum(-v[1]) + " u translate\n";
    // The page rectangle becomes the clip path for everything drawn after it.
    out_ += "newpath 0 0 moveto 0" + PSNum(v[1]) + " u lineto\n";
    XY(v[0], v[1], " lineto\n");
    out_ += PSNum(v[0]) + " u 0 lineto closepath clip newpath\n";
    sized_ = true;
}

void TPostScriptReplay::Plot(const SRecord& r)
{
    // A move strokes the path so far and starts a new one; a negative code then translates the
    // origin to the point.
    if (r.n == 3 || r.n == -3) {
        out_ += "stroke newpath";
        XY(r.v[0], r.v[1], " moveto\n");
    } else if (r.n == 2 || r.n == -2) {
        XY(r.v[0], r.v[1], " lineto\n");
    }
    if (r.n < 0)
        XY(r.v[0], r.v[1], " translate\n");
}

void TPostScriptReplay::Pen(const SRecord& r)
{
    double width;
    int color;
    if (r.n == 0) {
        width = freePenWidth_;
        color = freePenColor_;
    } else if (r.n > 0 && page_.pens) {
        width = PenEntry(page_.pens, r.n).width;
        color = PenEntry(page_.pens, r.n).color;
    } else {
        return;
    }
    // Non-finite or negative widths are written as 0.
    if (!std::isfinite(width) || width < 0)
        width = 0;
    // Stroking first keeps the previous width and colour on the lines already drawn.
    out_ += "stroke newpath" + PSNum(width) + " setlinewidth" + PSColor(color) + " setrgbcolor\n";
}

void TPostScriptReplay::Text(const SRecord& r)
{
    if (r.n <= 0)
        return;
    static const char* const procs[3] = {" sm\n", " msm\n", " rsm\n"};
    const double* v = r.v;
    out_ += PSNum(-v[3]) + " (" + Escaped(AnsiBytes(RecordText(r))) + ")\n";
    // The record code picks sm for plain, msm for centred and rsm for right-aligned text, after
    // the negated angle, the text, the angle, x, y and height.
    out_ += PSNum(v[3]) + PSNum(v[0]) + PSNum(v[1]) + PSNum(v[2]) + procs[r.code - kRecText];
}

void TPostScriptReplay::Origin(const SRecord& r) { XY(r.v[0], r.v[1], " translate\n"); }

void TPostScriptReplay::Factor(const SRecord& r)
{
    // A zero factor would make the coordinate system singular for the rest of the page.
    if (r.v[0] != 0)
        out_ += PSNum(r.v[0]) + PSNum(r.v[0]) + " scale\n";
}

void TPostScriptReplay::Arc(const SRecord& r)
{
    out_ += "stroke newpath";
    XY(r.v[0], r.v[1], " moveto\n");
    // Line pieces only need their end, as the path is already at their start; a curve's point 0 is
    // the current point, so points 1 to 3 make the curveto.
    ForEachArcPiece(
        page_, r.v, [this](double, double, double x1, double y1) { XY(x1, y1, " lineto\n"); },
        [this](const double* xs, const double* ys) {
            XY(xs[1], ys[1], "");
            XY(xs[2], ys[2], "");
            XY(xs[3], ys[3], " curveto\n");
        });
}

void TPostScriptReplay::Dash(const SRecord& r)
{
    if (!DashDrawable(r))
        return;
    // The dash is its own path, stroked with on and off lengths both d units, then the pattern
    // goes back to solid.
    out_ += "stroke newpath";
    XY(r.v[0], r.v[1], " moveto");
    XY(r.v[2], r.v[3], " lineto\n");
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on the chained string sum.
    out_ += '[';
    out_ += PSNum(r.v[4]);
    out_ += " u ] 0 setdash stroke [] 0 setdash\n";
}

void TPostScriptReplay::Font(const SRecord& r)
{
    QString name;
    if (r.n >= 1 && page_.fonts)
        name = page_.fonts[(r.n - 1) % kPlotTableSize].psFont;
    out_ += "/ff {/" + PSFontName(name) + " findfont} def\n";
}

void TPostScriptReplay::Fill(const SRecord& r)
{
    if (buffer_.count == 0)
        return;
    out_ += "stroke newpath\n";
    for (const SPath& ring : buffer_.paths) {
        const size_t count = ring.points.size();
        for (size_t i = 0; i < count; ++i) {
            // Rings with a nonzero flag are written backwards; each ring is a closed subpath of
            // one fill.
            const SPoint& p = ring.points[ring.flag == 0 ? i : count - 1 - i];
            XY(p.x, p.y, i == 0 ? " moveto\n" : " lineto\n");
        }
        if (count > 0)
            out_ += "closepath\n";
    }
    // currentrgbcolor pushes the pen colour, the fill uses the record's colour, and the last
    // setrgbcolor takes the pen colour back off the stack.
    out_ += "currentrgbcolor" + PSNum(r.v[0]) + PSNum(r.v[1]) + PSNum(r.v[2]) + " setrgbcolor\n";
    out_ += "fill setrgbcolor\n";
    page_.ClearRegion(&buffer_);
}

// Only stored: the colour and width reach the output at the next pen 0 record.
void TPostScriptReplay::FreePenColor(const SRecord& r) { freePenColor_ = ColorFromFractions(r.v[0], r.v[1], r.v[2]); }

void TPostScriptReplay::FreePenWidth(const SRecord& r) { freePenWidth_ = r.v[0]; }

} // namespace korva
