// Legend bar, x and y rulers and vector arrows of the contour plotter.
#include "pages/ROrvane.h"
#include "platform/NumberText.h"
#include "plots/RContour.h"
#include "plots/RGraphCommon.h"

#include <algorithm>
#include <cmath>

namespace korva {

namespace {

void Text(void (*call)(ROrvanePage*, double, double, double, const QString&, double, int), ROrvanePage* page, double x,
    double y, double h, const QString& text, double angle)
{
    call(page, x, y, h, text, angle, static_cast<int>(text.size()));
}

} // namespace

void RContour::DrawLegend(ROrvanePage* page, int mode)
{
    const int n = static_cast<int>(level.size());
    if (n == 0)
        return;
    plfontEx(page, 3);
    const double u = LegendBarWidth();
    const double xL = LegendBarLeft();
    const double xR = xL + u;
    const double H = y1 - y0;
    auto band = [&](int k, double fraction) {
        const double bottom = y0 + k * H / (n + 1);
        const double top = y0 + (k + 1) * H / (n + 1);
        pladdpEx(page, xR, bottom);
        pladdpEx(page, xR, top);
        pladdpEx(page, xL, top);
        pladdpEx(page, xL, bottom);
        plclptEx(page, 0);
        if (std::abs(mode) > 0) {
            double r, g, b;
            FloatToColor(mode, fraction, r, g, b);
            plrgbpEx(page, r, g, b, 0);
        }
    };
    band(0, 0.0);
    if (mode >= 0) {
        plotEx(page, xL, y0, 3);
        plotEx(page, xR, y0, 2);
    }
    for (int i = 0; i < n; ++i) {
        const double yb = y0 + (i + 1) * H / (n + 1);
        band(i + 1, static_cast<double>(i + 1) / n);
        if (mode >= 0) {
            plotEx(page, xL, yb, 3);
            plotEx(page, xR, yb, 2);
        }
        Text(symbolEx, page, xR + 0.2 * u, yb - 0.25 * u, 0.5 * u, GeneralFormat(level[static_cast<size_t>(i)]), 0);
    }
    if (mode >= 0) {
        plotEx(page, xL, y0, 3);
        plotEx(page, xL, y1, 2);
        plotEx(page, xR, y1, 2);
        plotEx(page, xR, y0, 2);
    }
    plfontEx(page, 1);
}

void RContour::DrawXYscale(ROrvanePage* page, double unit)
{
    const double d = RulerGap();
    const double h = 0.5 * d;
    plfontEx(page, 3);
    pl_SetWidthEx(page, 1.0);
    newpenEx(page, 0);

    // X ruler, d below the data.
    const double xa = PageX(xMin), xe = PageX(xMax);
    const double yb = PageY(yMin) - d, yc = yb - h;
    plotEx(page, xa, yc, 3);
    plotEx(page, xa, yb, 2);
    plotEx(page, xe, yb, 2);
    plotEx(page, xe, yc, 2);
    RScaleData sc;
    AutoScaling(xMin / unit, xMax / unit, 0, 5, &sc);
    double p = std::pow(10.0, sc.exponent);
    for (int k = 0; k <= sc.majorCount; ++k) {
        const double v = (sc.min + sc.interval * k) * p * unit;
        if (xMin <= v && v <= xMax) {
            const double X = PageX(v);
            plotEx(page, X, yb, 3);
            plotEx(page, X, yc, 2);
            Text(mdsymbEx, page, X, yb - 2.2 * h, h, GeneralFormat(sc.min + sc.interval * k), 0);
        }
    }
    newpenEx(page, 1);
    int m = static_cast<int>(std::floor(sc.interval / sc.minorInterval + 0.5));
    if (m >= 2) {
        for (int k = 0; k < sc.majorCount; ++k) {
            for (int j = 1; j < m; ++j) {
                const double v = (static_cast<double>(j) / m * sc.interval * p + (sc.min + sc.interval * k) * p) * unit;
                if (xMin <= v && v <= xMax) {
                    plotEx(page, PageX(v), yb, 3);
                    plotEx(page, PageX(v), yb - 0.5 * h, 2);
                }
            }
        }
    }
    {
        const double xr = xa + 0.97 * (xe - xa);
        const double ye = yc - d - h;
        if (sc.exponent != 0 && sc.exponent != 1)
            Text(symbolEx, page, xr, ye + 0.5 * h, 0.7 * h, QFormatC(" %d", sc.exponent), 0);
        if (sc.exponent != 0)
            Text(rtsymbEx, page, xr, ye, h, QStringLiteral("x10"), 0);
    }

    // Y ruler, d left of the data.
    pl_SetWidthEx(page, 1.0);
    newpenEx(page, 0);
    const double xb = PageX(xMin) - d, xc = xb - h;
    const double ya = PageY(yMin), ye = PageY(yMax);
    plotEx(page, xc, ya, 3);
    plotEx(page, xb, ya, 2);
    plotEx(page, xb, ye, 2);
    plotEx(page, xc, ye, 2);
    AutoScaling(yMin, yMax, 0, 5, &sc);
    p = std::pow(10.0, sc.exponent);
    for (int k = 0; k <= sc.majorCount; ++k) {
        const double v = (sc.min + sc.interval * k) * p;
        if (yMin <= v && v <= yMax) {
            const double Y = PageY(v);
            plotEx(page, xb, Y, 3);
            plotEx(page, xc, Y, 2);
            Text(mdsymbEx, page, xb - 1.2 * h, Y, h, GeneralFormat(sc.min + sc.interval * k), 90);
        }
    }
    newpenEx(page, 1);
    m = static_cast<int>(std::floor(sc.interval / sc.minorInterval + 0.5));
    if (m >= 2) {
        for (int k = 0; k < sc.majorCount; ++k) {
            for (int j = 1; j < m; ++j) {
                const double v = static_cast<double>(j) / m * sc.interval * p + (sc.min + sc.interval * k) * p;
                if (yMin <= v && v <= yMax) {
                    plotEx(page, xb, PageY(v), 3);
                    plotEx(page, xb - 0.5 * h, PageY(v), 2);
                }
            }
        }
    }
    {
        const double x = xb - d - h;
        const double y = ya + 0.97 * (ye - ya);
        if (sc.exponent != 0 && sc.exponent != 1)
            Text(symbolEx, page, x - 0.5 * h, y, 0.7 * h, QFormatC(" %d", sc.exponent), 90);
        if (sc.exponent != 0)
            Text(rtsymbEx, page, x, y, h, QStringLiteral("x10"), 90);
    }
    plfontEx(page, 1);
}

double RContour::ArrowUnit() const
{
    // An arrow of length vmax is `ratio` times the longest cell edge on the page. Without a cell
    // (vectors alone, nodes that give no cell, or a triangulation of none but thin cells along
    // its rim) there is no edge to measure by, and every arrow would shrink to a point: the
    // legend bar's width, 5 % of the frame side that the data fills, stands in for it.
    const double none = LegendBarWidth();
    const double cells = maxEdge > 0.0 ? maxEdge * scale : none;
    // Triangulated nodes whose hull is narrower on the page than a hundredth of that (a tenth of
    // a millimetre) show as a line: their cells, however many, have no size to show, and their
    // edges run along the line at the nodes' spacing or across the page. The arrows take the
    // size without cells there, and go over to the cells' size as the hull widens to a tenth of
    // it, so that the size follows the nodes without a jump and the same way in any direction.
    const double wide = hullWidth_ * scale, from = 0.01 * none, to = 0.1 * none;
    if (hullWidth_ < 0.0 || !(wide < to))
        return cells;
    const double share = std::max(0.0, (wide - from) / (to - from));
    return none + (cells - none) * share;
}

void RContour::ArrowArea(double reach, double& left, double& bottom, double& right, double& top) const
{
    left = rulersDrawn_ ? PageX(xMin) - RulerGap() : x0;
    bottom = rulersDrawn_ ? PageY(yMin) - RulerGap() : y0;
    right = legendDrawn_ ? LegendBarLeft() : x1;
    top = outlineDrawn_ ? std::min(y1, std::max(PageY(yMax), PageY(yMin) + reach)) : y1;
}

namespace {

struct Box {
    double left, bottom, right, top;
    bool Holds(double x, double y) const { return left <= x && x <= right && bottom <= y && y <= top; }
};

// Draws the part of the line from a to b that lies in the box, if any.
void ClippedLine(ROrvanePage* page, const Box& box, double ax, double ay, double bx, double by)
{
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by))
        return;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.left, box.right - ax, ay - box.bottom, box.top - ay};
    double from = 0.0, to = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return;
        } else if (p[i] < 0.0) {
            from = std::max(from, q[i] / p[i]);
        } else {
            to = std::min(to, q[i] / p[i]);
        }
    }
    if (from > to)
        return;
    plotEx(page, from > 0.0 ? ax + from * dx : ax, from > 0.0 ? ay + from * dy : ay, 3);
    plotEx(page, to < 1.0 ? ax + to * dx : bx, to < 1.0 ? ay + to * dy : by, 2);
}

} // namespace

void RContour::DrawVector(ROrvanePage* page, double ratio, double vmax)
{
    if (vmax == 0.0) {
        for (const RContourVector& v : vector)
            vmax = std::max(vmax, std::sqrt(v.vx * v.vx + v.vy * v.vy));
    }
    const double factor = vmax > 0.0 ? ArrowUnit() / vmax * ratio : 1.0;
    // Arrows reaching past the frame would run over the legend, the rulers or the title, or
    // stand above the data's top.
    Box box {};
    ArrowArea(vmax * factor, box.left, box.bottom, box.right, box.top);
    newpenEx(page, 4);
    for (const RContourVector& v : vector) {
        const double Tx = PageX(v.x), Ty = PageY(v.y);
        const double Dx = v.vx * factor, Dy = v.vy * factor;
        const double Ex = Tx + Dx, Ey = Ty + Dy;
        const double Ax = Tx + 0.8 * Dx + 0.1 * -Dy, Ay = Ty + 0.8 * Dy + 0.1 * Dx;
        const double Bx = Tx + 0.8 * Dx - 0.1 * -Dy, By = Ty + 0.8 * Dy - 0.1 * Dx;
        if (box.Holds(Tx, Ty) && box.Holds(Ex, Ey) && box.Holds(Ax, Ay) && box.Holds(Bx, By)) {
            plotEx(page, Tx, Ty, 3);
            plotEx(page, Ex, Ey, 2);
            plotEx(page, Ax, Ay, 3);
            plotEx(page, Ex, Ey, 2);
            plotEx(page, Bx, By, 2);
        } else {
            ClippedLine(page, box, Tx, Ty, Ex, Ey);
            // A head belongs at its tip: with the tip cut away, a barb left standing would be a
            // stray line of its own.
            if (box.Holds(Ex, Ey)) {
                ClippedLine(page, box, Ax, Ay, Ex, Ey);
                ClippedLine(page, box, Ex, Ey, Bx, By);
            }
        }
    }
    newpenEx(page, 1);
}

} // namespace korva
