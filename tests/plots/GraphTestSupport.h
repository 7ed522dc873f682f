#pragma once
// Reading a graph page's display list back as plain drawing items.
#include "pages/PagesTestSupport.h"

#include <QString>

#include <vector>

namespace korva::test {

struct PageText {
    int code; // kRecText left, kRecTextCentre, kRecTextRight
    double x, y, height, angle;
    QString text;
    int font; // font selected when it was drawn
};

struct PageLine {
    double xa, ya, xb, yb;
    int pen;
};

// Texts, drawn line pieces (a draw after the previous plot position) and dashed lines of a
// decoded display list, from record `first` on.
struct PageItems {
    std::vector<PageText> texts;
    std::vector<PageLine> lines;
    std::vector<std::vector<double>> dashes;
    int moves = 0;

    explicit PageItems(const std::vector<DecodedRecord>& records, size_t first = 0)
    {
        int font = 1;
        int pen = 1;
        double cx = 0, cy = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const DecodedRecord& r = records[i];
            if (r.code == kRecFont)
                font = r.n;
            if (r.code == kRecPen)
                pen = r.n;
            if (i < first)
                continue;
            switch (r.code) {
            case kRecText:
            case kRecTextCentre:
            case kRecTextRight:
                texts.push_back(PageText {r.code, r.values[0], r.values[1], r.values[2], r.values[3], r.text, font});
                break;
            case kRecPlot:
                if (r.n == 2)
                    lines.push_back(PageLine {cx, cy, r.values[0], r.values[1], pen});
                else
                    ++moves;
                cx = r.values[0];
                cy = r.values[1];
                break;
            case kRecDash:
                dashes.push_back(r.values);
                break;
            default:
                break;
            }
        }
    }

    std::vector<PageText> TextsOf(const QString& text) const
    {
        std::vector<PageText> found;
        for (const PageText& t : texts)
            if (t.text == text)
                found.push_back(t);
        return found;
    }
};

} // namespace korva::test
