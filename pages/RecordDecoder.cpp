/*
 * Reads display-list records back into SRecord and passes them to a replay's handlers. Next reads
 * the code, then kPayloadSize bytes, the leading doubles with any int after them, and for text the
 * UTF-16 units. Run calls BeforeRecord and Next in turn until the end record or the end of the
 * data. It skips unknown codes, records before the page is sized other than the size record, and
 * records that Accepts rejects. The free functions convert record fields for the handlers.
 */
#include "pages/RecordDecoder.h"

#include "platform/UiServices.h"

#include <algorithm>

namespace korva {

namespace {

// Shaping a text of millions of characters takes minutes and no page could show it anyway.
constexpr int kMaxDrawnText = 4096;

// Leading doubles of each record code, and whether an int field follows them.
constexpr int kDoubles[18] = {0, 2, 0, 2, 0, 4, 4, 4, 2, 1, 7, 5, 0, 2, 0, 3, 3, 1};
// The int field sits right after the doubles, at offset 8 times their count.
constexpr bool kHasInt[18] = {false, false, false, true, true, true, true, true, false, false, false, false, true,
    false, true, true, false, false};
// Doubles each reader actually uses (the arc's seventh value is stored only).
constexpr int kUsedDoubles[18] = {0, 2, 0, 2, 0, 4, 4, 4, 2, 1, 6, 5, 0, 2, 0, 3, 3, 1};

} // namespace

bool TRecordDecoder::Next(SRecord& r)
{
    const uint8_t* p = nullptr;
    // False only when the data runs out, as for a page still being written.
    if (!in_.Take(2, p))
        return false;
    r.code = TDisplayList::GetInt16(p);
    // An unknown code consumes only its two code bytes, and true lets Run skip it and read on.
    if (r.code < 1 || r.code > 17)
        return true;
    if (!in_.Take(static_cast<size_t>(kPayloadSize[r.code]), p))
        return false;
    for (int i = 0; i < kDoubles[r.code]; ++i)
        r.v[i] = TDisplayList::GetDouble(p + 8 * i);
    if (kHasInt[r.code])
        r.n = TDisplayList::GetInt32(p + 8 * kDoubles[r.code]);
    // The size record's 8 unit bytes follow its two doubles.
    if (r.code == kRecSize)
        r.extra = p + 16;
    if ((r.code == kRecText || r.code == kRecTextCentre || r.code == kRecTextRight) && r.n > 0) {
        if (!in_.Take(2 * static_cast<size_t>(r.n), r.extra))
            return false;
    }
    return true;
}

bool UsedValuesFinite(const SRecord& r)
{
    // Only the doubles a reader uses are checked, so the arc's seventh value is not checked.
    for (int i = 0; i < kUsedDoubles[r.code]; ++i)
        if (!std::isfinite(r.v[i]))
            return false;
    return true;
}

// At most kMaxDrawnText characters; the record itself keeps the whole text.
QString RecordText(const SRecord& r)
{
    // For example, 5000 stored units give 4096. If unit 4095 is a high surrogate, 4095 are kept.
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
    // strnlen keeps the read within the 8-byte field.
    return QString::fromLatin1(bytes, static_cast<qsizetype>(strnlen(bytes, 8)));
}

// Pens 1 to 10 map to entries 0 to 9, and pen 11 wraps to entry 0.
const SPenEntry& PenEntry(const SPenEntry* pens, int n) { return pens[(n - 1) % kPlotTableSize]; }

int ColorFromFractions(double r, double g, double b)
{
    // For example, (1.0, 0.5, 0) gives 255 + 256 × 127 = 32767, since floor(127.5) is 127. The
    // result is in the 0x00BBGGRR form of SPenEntry.
    auto component = [](double f) { return std::clamp(TruncSaturated(std::floor(f * 255)), 0, 255); };
    return component(r) + 256 * component(g) + 65536 * component(b);
}

bool DashDrawable(const SRecord& r)
{
    const double length = std::sqrt((r.v[2] - r.v[0]) * (r.v[2] - r.v[0]) + (r.v[3] - r.v[1]) * (r.v[3] - r.v[1]));
    // False for a zero-length or non-finite line, or a dash length that is not positive.
    return std::isfinite(length) && length > 0 && r.v[4] > 0;
}

void NeverWritten()
{
    if (UiServices::HasInstance())
        UiServices::Instance().ShowMessage(QStringLiteral("This is never written."));
}

TPageReplay::TPageReplay(const ROrvanePage& page)
    : page_(page)
    , decoder_(page.stream)
{
}

// BeforeRecord runs before each read. Fill points and ring closes go straight into buffer_ here,
// so each replay's Fill finds the rings already built.
int TPageReplay::Run()
{
    SRecord r;
    for (;;) {
        BeforeRecord();
        if (!decoder_.Next(r))
            return Finish(1);
        if (r.code == kRecEnd)
            return Finish(0);
        if (r.code < 1 || r.code > 17 || (!sized_ && r.code != kRecSize) || !Accepts(r))
            continue;
        switch (r.code) {
        case kRecSize:
            Size(r);
            break;
        case kRecPlot:
            Plot(r);
            break;
        case kRecPen:
            Pen(r);
            break;
        case kRecText:
        case kRecTextCentre:
        case kRecTextRight:
            Text(r);
            break;
        case kRecOrigin:
            Origin(r);
            break;
        case kRecFactor:
            Factor(r);
            break;
        case kRecArc:
            Arc(r);
            break;
        case kRecDash:
            Dash(r);
            break;
        case kRecFont:
            Font(r);
            break;
        case kRecFillPoint:
            buffer_.AddPoint(r.v[0], r.v[1]);
            break;
        case kRecCloseRing:
            buffer_.CloseRing(r.n);
            break;
        case kRecFill:
            Fill(r);
            break;
        case kRecFreePenColor:
            FreePenColor(r);
            break;
        case kRecFreePenWidth:
            FreePenWidth(r);
            break;
        default:
            break;
        }
    }
}

} // namespace korva
