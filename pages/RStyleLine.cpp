/*
 * Cuts segments into dash patterns, recording each dash end as a pen-down or pen-up plotEx. The
 * state in element and position runs on from one LineTo to the next, and MoveTo resets it. Each
 * pattern lists cumulative boundaries in pattern units, which scale stretches into page units.
 * Even elements are drawn and odd ones skipped.
 */
#include "pages/RStyleLine.h"

#include "pages/ROrvane.h"

#include <cmath>
#include <initializer_list>

namespace korva {

RStyleLine::RStyleLine(ROrvanePage* page, double scale)
    : page(page)
    , scale(scale)
{
    // Boundaries are cumulative: {7, 14} draws from 0 to 7, leaves a gap from 7 to 14, then
    // repeats.
    static const std::initializer_list<double> boundaries[8] = {
        {7, 14},
        {14, 16, 18, 20},
        {10, 12, 14, 16, 18, 20},
        {3, 4},
        {1, 2},
        {17, 18, 19, 20, 40},
        {15, 16, 17, 18, 19, 20, 40},
        {1, 4},
    };
    for (int p = 0; p < 8; ++p) {
        int k = 0;
        for (double b : boundaries[p])
            patterns[p][k++] = b;
        counts[p] = k;
    }
}

void RStyleLine::MoveTo(double x, double y)
{
    position = 0;
    element = 0;
    lastX = x;
    lastY = y;
}

void RStyleLine::LineTo(double x, double y, int style)
{
    // Each segment starts with a pen-up move to the last point.
    plotEx(page, lastX, lastY, 3);
    // A scale that is not positive, or an endless segment, would never let the pattern come to
    // the end: such a line is drawn solid.
    const double length0 = std::sqrt((x - lastX) * (x - lastX) + (y - lastY) * (y - lastY));
    if (style < 1 || style > 8 || !(scale > 0) || !std::isfinite(scale) || !std::isfinite(length0)) {
        plotEx(page, x, y, 2);
        lastX = x;
        lastY = y;
        return;
    }
    const int p = style - 1;
    double length = length0;
    const double ux = (x - lastX) / length;
    const double uy = (y - lastY) / length;
    // s is what is left of the current element. Style 1 at scale 1 over a length of 10: a draw
    // ends at 7, then the 3 remaining are pen-up, and position becomes 10, so the next segment
    // finishes the gap's last 4.
    double s = patterns[p][element] - position;
    while (length >= s * scale) {
        lastX += ux * s * scale;
        lastY += s * uy * scale;
        plotEx(page, lastX, lastY, element % 2 == 0 ? 2 : 3);
        length -= s * scale;
        position = patterns[p][element];
        if (++element >= counts[p]) {
            element = 0;
            position = 0;
        }
        s = patterns[p][element] - position;
    }
    plotEx(page, x, y, element % 2 == 0 ? 2 : 3);
    lastX = x;
    lastY = y;
    // Keeps the part of the element already used, in pattern units, for the next LineTo.
    position += length / scale;
}

double RStyleLine::GetPattern(int pattern, int k) const
{
    // Out-of-range arguments give 0 here and -1 from GetPatternCount.
    if (pattern < 0 || pattern > 7 || k < 0 || k > 19)
        return 0.0;
    return patterns[pattern][k];
}

int RStyleLine::GetPatternCount(int pattern) const
{
    if (pattern < 0 || pattern > 7)
        return -1;
    return counts[pattern];
}

} // namespace korva
