/*
 * Picks axis scales from a data range, maps a number to a colour and formats numbers as text.
 * AutoScaling turns a minimum and maximum into a first tick, major and minor intervals, a tick
 * count and a power-of-ten exponent. On unusable input it falls back to a fixed default scale and
 * returns false. The functions share no state.
 */
#include "plots/RGraphCommon.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace korva {
namespace {

// x / 10^exponent, using the exact power of ten on whichever side keeps it exact, so that
// values such as 3 / 10^-1 come out as 30 rather than 30.000000000000004.
double DividePowerOfTen(double x, int exponent)
{
    return exponent >= 0 ? x / std::pow(10.0, exponent) : x * std::pow(10.0, -exponent);
}

// The scale AutoScaling falls back to: one decade in tenths when logarithmic.
void DefaultScale(int log, RScaleData* out)
{
    if (log != 0)
        *out = RScaleData {0.0, 1.0, 0.1, 1, 0};
    else
        *out = RScaleData {0.0, 0.2, 0.1, 5, 0};
}

} // namespace

bool AutoScaling(double min, double max, int log, int divisions, RScaleData* out)
{
    if (!std::isfinite(min) || !std::isfinite(max) || divisions < 1) {
        DefaultScale(log, out);
        return false;
    }
    if (min > max)
        std::swap(min, max);
    double lo = min;
    double hi = max;
    // A zero or negative bound gives log10(0), which is minus infinity, so the range falls back to
    // the default scale.
    if (log != 0) {
        lo = std::log10(std::max(0.0, min));
        hi = std::log10(std::max(0.0, max));
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            DefaultScale(log, out);
            return false;
        }
    }
    double m = std::max(std::fabs(lo), std::fabs(hi));
    if (m == 0)
        m = 1;
    // A range that is flat relative to its size, such as 5 to 5, is widened by one on each side so
    // that the step is above zero.
    if ((hi - lo) / m < 1e-7) {
        lo -= 1;
        hi += 1;
    }
    const double step = (hi - lo) / divisions;
    if (!std::isfinite(step) || step <= 0) {
        DefaultScale(log, out);
        return false;
    }
    // For example, 0 to 37 with 5 divisions gives step 7.4, exponent 0 and s 7.4, so interval 5,
    // first 0, top 37 and intervals 7.
    int exponent = log != 0 ? 0 : static_cast<int>(std::floor(std::log10(step)));
    double interval;
    double minorInterval;
    const double s = DividePowerOfTen(step, exponent);
    if (log != 0) {
        interval = 1;
        minorInterval = 0.1;
    } else if (s >= 7.5) {
        interval = 1;
        minorInterval = 0.2;
        ++exponent;
    } else if (s >= 4) {
        interval = 5;
        minorInterval = 1;
    } else if (s >= 1.5) {
        interval = 2;
        minorInterval = 1;
    } else {
        interval = 1;
        minorInterval = 0.2;
    }
    const double first = std::floor(DividePowerOfTen(lo, exponent) / interval) * interval;
    const double top = DividePowerOfTen(hi, exponent);
    const double intervals = std::trunc((top - first) / interval);
    if (!std::isfinite(first) || !(intervals >= 0 && intervals < INT_MAX)) {
        DefaultScale(log, out);
        return false;
    }
    int majorCount = static_cast<int>(intervals);
    // This adds a last tick that reaches or passes the top, so that 37 gets 8 majors ending at 40.
    if (top > first + majorCount * interval)
        ++majorCount;
    *out = RScaleData {first, interval, minorInterval, majorCount, exponent};
    return true;
}

void FloatToColor(int mode, double v, double& r, double& g, double& b)
{
    // Modes 1 and -1 give grey; other modes run from blue at v 0, through green at 0.5, to red at
    // 1.
    if (mode == 1 || mode == -1) {
        r = g = b = v;
        return;
    }
    auto clamp = [](double x) { return std::clamp(x, 0.0, 1.0); };
    const double d = v - 0.5;
    r = clamp(4 * d);
    g = clamp(2 - 4 * std::fabs(d));
    b = clamp(4 * (0.5 - v));
}

QString GeneralFormat(double v)
{
    // Tiny rounding residue such as -1e-40 prints as 0.
    if (std::fabs(v) < 1e-35)
        v = 0;
    return QFormatC("%.8g", v).trimmed();
}

} // namespace korva
