#pragma once
// A page list standing in for the main window, a decoder of display lists and a replay that
// lists the canvas calls.
#include "pages/ROrvane.h"
#include "platform/RecordingCanvas.h"
#include "tools/HeadlessPages.h"

#include <QStringList>

#include <atomic>
#include <vector>

namespace korva::test {

// The headless page list of the tools, recording what the page library asks of the main window.
class TestHost : public HeadlessHost {
public:
    void SetPrinterLandscape(bool landscape) override { orientations.push_back(landscape); }
    void SetPageControlVisible(bool visible) override { visibility.push_back(visible); }
    void RestoreDefaultCursor() override { ++cursorResets; }

    std::vector<bool> orientations;
    std::vector<bool> visibility;
    std::atomic<int> cursorResets {0}; // pages end on worker threads
};

// One decoded record: its code, doubles, int field and text.
struct DecodedRecord {
    int code = 0;
    std::vector<double> values;
    int n = 0;
    QString text;
};

inline std::vector<DecodedRecord> Decode(const TDisplayList& list)
{
    static const int doubles[18] = {0, 2, 0, 2, 0, 4, 4, 4, 2, 1, 7, 5, 0, 2, 0, 3, 3, 1};
    static const bool hasInt[18] = {false, false, false, true, true, true, true, true, false, false, false, false, true,
        false, true, true, false, false};
    std::vector<DecodedRecord> records;
    const uint8_t* p = list.Data();
    const uint8_t* end = p + list.Size();
    while (p + 2 <= end) {
        DecodedRecord r;
        r.code = TDisplayList::GetInt16(p);
        p += 2;
        if (r.code >= 1 && r.code <= 17) {
            const uint8_t* payload = p;
            for (int i = 0; i < doubles[r.code]; ++i)
                r.values.push_back(TDisplayList::GetDouble(payload + 8 * i));
            if (hasInt[r.code])
                r.n = TDisplayList::GetInt32(payload + 8 * doubles[r.code]);
            p += kPayloadSize[r.code];
            if (r.code >= 5 && r.code <= 7)
                for (int i = 0; i < r.n; ++i, p += 2)
                    r.text += QChar(static_cast<char16_t>(TDisplayList::GetInt16(p)));
        }
        records.push_back(r);
    }
    return records;
}

// Replays the page onto a recording canvas and gives the calls of the listed ops.
inline QStringList Replay(ROrvanePage* page, std::initializer_list<TCanvasOp> ops, double dpi = 25.4,
    double zoom = 100, int scrollX = 0, int scrollY = 0, int* result = nullptr)
{
    RecordingCanvas canvas(4000, 4000);
    const int r = page->DrawCanvas(&canvas, 0, scrollX, scrollY, dpi, zoom);
    if (result)
        *result = r;
    QStringList lines;
    for (const TCanvasCall& call : canvas.Calls())
        for (TCanvasOp op : ops)
            if (call.op == op)
                lines << call.ToString();
    return lines;
}

} // namespace korva::test
