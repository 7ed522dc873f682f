/*
 * Fits the data box into the canvas at one scale and converts between data and pixels both ways.
 * calcScaleData must run after the bounds and canvas size are set; until then scale 0 makes calcX
 * and calcY return 0.
 */
#include "dialogs/RCoord.h"

#include <cmath>

namespace korva {

RCoord::RCoord(int width, int height)
    : width(width)
    , height(height)
{
}

void RCoord::calcScaleData()
{
    if (!(xMax >= xMin && yMax >= yMin))
        return;
    const double f = 1.0 - margin;
    const double dx = xMax - xMin;
    const double dy = yMax - yMin;
    const double w = width;
    const double h = height;
    // Compares dy/h with dx/w. For a 500 by 400 canvas, margin 0.2 and a box 0..10 by 0..4, the
    // width fit wins with scale 40 and yOrigin -2, so y 0 lands on pixel 280.
    if (dy * w * f > dx * f * h) {
        scale = f * h / dy;
        yOrigin = yMin;
        xOrigin = xMin - 0.5 * (f * w / scale - dx);
    } else if (xMax > xMin) {
        scale = f * w / dx;
        xOrigin = xMin;
        yOrigin = yMin - 0.5 * (f * h / scale - dy);
    } else {
        scale = 1.0;
        xOrigin = xMin - 0.5 * f * w;
        yOrigin = yMin - 0.5 * f * h;
    }
}

namespace {

// Pixel of a data value; far-off values are held inside the int range.
int ToPixel(double v)
{
    const double t = std::trunc(v);
    // Written negated, so NaN also maps to the low limit.
    if (!(t > -1e9))
        return -1000000000;
    if (t > 1e9)
        return 1000000000;
    return static_cast<int>(t);
}

} // namespace

int RCoord::calcPX(double x) const { return ToPixel(0.5 * width * margin + (x - xOrigin) * scale + 0.5); }

int RCoord::calcPY(double y) const { return ToPixel((1.0 - 0.5 * margin) * height - (y - yOrigin) * scale + 0.5); }

double RCoord::calcX(int px) const
{
    if (scale == 0)
        return 0;
    return (px - 0.5 * width * margin) / scale + xOrigin;
}

double RCoord::calcY(int py) const
{
    if (scale == 0)
        return 0;
    return ((height - py) - 0.5 * height * margin) / scale + yOrigin;
}

} // namespace korva
