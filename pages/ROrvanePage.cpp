/*
 * Holds the page-side helpers that the replays use: unit-to-pixel lookup, the page-to-pixel
 * transform, and the angle and Bezier steps for drawing arcs. Each of the two replay entries
 * builds a new replay object over the page's display list and runs it, so no replay state is kept
 * from one call to the next.
 */
#include "pages/ROrvanePage.h"

#include "pages/CanvasReplay.h"
#include "pages/PostScriptReplay.h"

#include <cmath>

namespace korva {

// For example, "mm" at 96 dpi gives 96 / 25.4, about 3.78 pixels per unit. For an unknown unit,
// pixels is left untouched.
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
    // The page value is scaled by factor, shifted by the origin, and turned into pixels at zoom
    // percent, less the scroll offset. Adding 0.5 before cutting rounds non-negative results: x =
    // 10 at 3.78 px per unit and zoom 100 gives 38.
    return TruncSaturated((x * factor + originX) * unitPixels * 0.01 * zoom - offsetX + 0.5);
}

int ROrvaneCoord::PY(double y) const
{
    // Rows count down from the bottom edge. The sum is formed in long long so that it cannot
    // overflow before it is saturated.
    const long long row = static_cast<long long>(height) - offsetY
        - TruncSaturated((y * factor + originY) * unitPixels * 0.01 * zoom + 0.5);
    return TruncSaturated(static_cast<double>(row));
}

ROrvanePage::ROrvanePage(int index)
    : index(index)
{
}

void ROrvanePage::ClearRegion(TRegionBuffer* buffer) const
{
    buffer->paths.clear();
    buffer->paths.emplace_back();
    buffer->count = 0;
}

// Moves the difference onto the side that direction points to. For example, a = 5, b = 1 and
// direction 1 give -4 + 2π, about 2.28.
double ROrvanePage::AngleDiff(double a, double b, double direction) const
{
    double d = b - a;
    if (direction * d < 0)
        d += 2 * M_PI * direction;
    return d;
}

// Fills the four points of a cubic Bezier from angle a to a + da. The end points lie at radius r0
// and r1, and the inner points come from k and q fitted in |da|. radiusAt sets each inner point's
// radius by how far its angle has swept, so a spiral's control points lie between r0 and r1.
void ROrvanePage::getBezierControlPoint(
    double cx, double cy, double r0, double r1, double a, double da, double* xs, double* ys) const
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
    return TCanvasReplay(*this, *canvas, scrollX, scrollY, dpi, zoomPercent).Run();
}

int ROrvanePage::PSDraw(int /*reserved*/, FILE* file, int pageNumber)
{
    return TPostScriptReplay(*this, file, pageNumber).Write();
}

} // namespace korva
