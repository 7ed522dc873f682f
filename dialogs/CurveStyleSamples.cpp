/*
 * Builds the item texts of the line-style and marker lists and draws one item's sample into an
 * owner-draw rectangle. Each drawer first clears the rectangle and sets the pen through Prepare,
 * then traces either RStyleLine's dash patterns or the marker_ptn point tables.
 */
#include "dialogs/CurveStyleSamples.h"

#include "pages/ROrvane.h"
#include "pages/RStyleLine.h"

#include <cmath>

namespace korva {

QStringList LineStyleItems()
{
    QStringList items {QStringLiteral("Line")};
    for (int k = 1; k <= 8; ++k)
        items << QStringLiteral("Dash %1").arg(k);
    return items;
}

QStringList MarkerItems()
{
    QStringList items;
    for (int k = 1; k <= mkMaxPTN; ++k)
        items << QStringLiteral("Mark %1").arg(k);
    return items;
}

namespace {

void Prepare(TCanvas& canvas, const TSampleRect& r, TColor color, bool disabled)
{
    canvas.FillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    canvas.SetPenColor(disabled ? kSampleDisabledColor : color);
    canvas.SetPenStyle(TPenStyle::Solid);
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

} // namespace

void DrawLineStyleSample(TCanvas& canvas, const TSampleRect& r, int item, TColor color, bool disabled)
{
    Prepare(canvas, r, color, disabled);
    const int y = (r.top + r.bottom) / 2;
    const int start = r.left + 3;
    const int end = r.right - 3;
    // Item 0 ("Line") and any negative item draw one solid stroke across the strip inset by 3
    // pixels.
    if (item <= 0) {
        canvas.MoveTo(start, y);
        canvas.LineTo(end, y);
        return;
    }
    const RStyleLine pattern(nullptr, 1.0);
    const int p = item - 1;
    const int count = pattern.GetPatternCount(p);
    if (count <= 0)
        return;
    // Pattern entries are offsets within one period, scaled by 1.5, and the last entry is the
    // period. Reaching it moves base on by one period. Even entries end a dash (LineTo) and odd
    // ones end a gap (MoveTo).
    const double length = 1.5 * pattern.GetPattern(p, count - 1);
    double base = 0;
    int i = 0;
    int x = Trunc(1.5 * pattern.GetPattern(p, i) + base + start);
    canvas.MoveTo(start, y);
    while (x < end) {
        if (i % 2 == 0)
            canvas.LineTo(x, y);
        else
            canvas.MoveTo(x, y);
        if (++i == count) {
            base += length;
            i = 0;
        }
        x = Trunc(1.5 * pattern.GetPattern(p, i) + base + start);
    }
    // A period cut off mid-dash still draws that dash up to end.
    if (i % 2 == 0 && canvas.PenPos().x < end)
        canvas.LineTo(end, y);
}

void DrawMarkerSample(TCanvas& canvas, const TSampleRect& r, int item, TColor color, bool disabled)
{
    Prepare(canvas, r, color, disabled);
    // Items outside the tables, or with no points, leave just the filled rectangle.
    if (item < 0 || item >= mkMaxPTN || marker_iptn[item] <= 0)
        return;
    const double s = r.bottom - 4 - r.top;
    const double base = r.bottom - 2;
    for (int k = 0; k < marker_iptn[item] && k < 20; ++k) {
        const double px = marker_ptn[item][k][0];
        const double py = marker_ptn[item][k][1];
        // Points are in units of the rectangle's height less 4, with y measured up from 2 pixels
        // above the bottom. An x above 5 marks a pen move, with its real x being x - 10. At most
        // 20 points are drawn.
        if (px > 5.0)
            canvas.MoveTo(Trunc((px - 10.0) * s + 3.0) + r.left, Trunc(base - py * s));
        else
            canvas.LineTo(Trunc(px * s + 3.0) + r.left, Trunc(base - py * s));
    }
}

} // namespace korva
