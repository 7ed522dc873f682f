#pragma once
// Reading a page's display list record by record, and the walk over the records that every
// replay of a page shares: a replay says what each record family does on its target.
#include "pages/DisplayList.h"
#include "pages/ROrvanePage.h"

#include <QString>

#include <cmath>

namespace korva {

inline constexpr double kRadian = 0.0174532925199433;

// One record as read from the display list.
struct SRecord {
    int code = 0;
    double v[7] = {};
    int n = 0; // the int field (pen, font, flag, text count)
    const uint8_t* extra = nullptr; // unit bytes of a size record, characters of a text record
};

class TRecordDecoder {
public:
    explicit TRecordDecoder(const TDisplayList& list)
        : in_(list.Data(), list.Size())
    {
    }
    // Reads the next record; false when it cannot be read in full. Codes outside 1 to 17 carry
    // nothing.
    bool Next(SRecord& r);

private:
    TDisplayListReader in_;
};

// Whether every value of the record that a replay uses is finite.
bool UsedValuesFinite(const SRecord& r);
// The characters of a text record that are drawn (see kMaxDrawnText).
QString RecordText(const SRecord& r);
QString RecordUnit(const SRecord& r);
// 0x00BBGGRR from colour fractions.
int ColorFromFractions(double r, double g, double b);
// Pen table entry of pen n >= 1.
const SPenEntry& PenEntry(const SPenEntry* pens, int n);
// False for a dashed segment that cannot be drawn (no length or no dash).
bool DashDrawable(const SRecord& r);
// The message of a size record whose unit no recording call writes.
void NeverWritten();

// Arcs longer than this many degrees (a thousand turns) can only come from a broken list; they
// would keep the replay busy for ever.
inline constexpr double kMaxArcSpan = 360000.0;

// Walks an arc or spiral record as the replays draw it: straight pieces and Bezier pieces.
template <class Line, class Bezier> void ForEachArcPiece(const ROrvanePage& page, const double* v, Line line, Bezier bezier)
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
        page.getBezierControlPoint(cx, cy, r, r + t * rate, a, t * direction, xs, ys);
        bezier(xs, ys);
        px = xs[3];
        py = ys[3];
        a += t * direction;
        r += t * rate;
        span = t == span ? 0 : span - t;
    }
}

// One replay of a page's display list. Run reads every record through the decoder and hands
// each to the member of its family; the state a replay builds up (transform, fill path, free
// pen, fonts) belongs to the replay object and ends with it.
class TPageReplay {
public:
    explicit TPageReplay(const ROrvanePage& page);
    virtual ~TPageReplay() = default;
    TPageReplay(const TPageReplay&) = delete;
    TPageReplay& operator=(const TPageReplay&) = delete;

    // 0 when the end record was reached, 1 when no further record could be read.
    int Run();

protected:
    // Whether a record after the size record is acted on at all.
    virtual bool Accepts(const SRecord&) const { return true; }
    // Called before each record is read.
    virtual void BeforeRecord() { }
    // The replay's result, after the end record (0) or the last readable record (1).
    virtual int Finish(int result) { return result; }

    virtual void Size(const SRecord& r) = 0;
    virtual void Plot(const SRecord& r) = 0;
    virtual void Pen(const SRecord& r) = 0;
    virtual void Text(const SRecord& r) = 0;
    virtual void Origin(const SRecord& r) = 0;
    virtual void Factor(const SRecord& r) = 0;
    virtual void Arc(const SRecord& r) = 0;
    virtual void Dash(const SRecord& r) = 0;
    virtual void Font(const SRecord& r) = 0;
    virtual void Fill(const SRecord& r) = 0;
    virtual void FreePenColor(const SRecord& r) = 0;
    virtual void FreePenWidth(const SRecord& r) = 0;

    const ROrvanePage& page_;
    // The fill path: every replay gathers its points and rings alike.
    TRegionBuffer buffer_;
    // Set by the size record that the replay acted on; records before it are passed over.
    bool sized_ = false;

private:
    TRecordDecoder decoder_;
};

} // namespace korva
