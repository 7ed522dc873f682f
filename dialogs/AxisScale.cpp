/*
 * Draws a one-line preview of an axis from a dialog's field texts and converts the same fields
 * into an axis setting. DrawAxisPreview picks a scale (four fixed decades for a log axis, the
 * converted fields for a fixed axis, otherwise 0 to 1 in steps of 0.2), reports which controls
 * should be enabled, then draws ticks, numbers, minor ticks, the exponent and the label.
 * AxisOwnerOf, ShareAxis and OwnAxis keep each vertical's axisOwner index pointing at a vertical
 * whose own axisOwner is itself.
 */
#include "dialogs/AxisScale.h"

#include "platform/Conversion.h"
#include "platform/NumberText.h"

#include <cmath>

namespace korva {

namespace {

// These are the y of the axis line and the blank margin at each end; tick and label heights are
// fixed pixel rows near this line.
constexpr int kAxisY = 30;
constexpr int kMargin = 14;

// The defaults are the scale previewed for an axis that is neither log nor fixed: 0 to 1 in 5
// majors of 0.2.
struct TScaleInUse {
    double min = 0.0;
    double max = 1.0;
    double interval = 0.2;
    int majorCount = 5;
    double minorInterval = 0.1;
    int exponent = 0;
};

// Integer part of a pixel position that is known to lie within a few strip widths.
int Pixel(double x) { return static_cast<int>(std::trunc(x)); }

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

} // namespace

TAxisPreviewResult DrawAxisPreview(TCanvas& canvas, int width, const TAxisFields& fields)
{
    TAxisPreviewResult result;
    canvas.SetPenColor(clBlack);
    canvas.SetPenWidth(1);
    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetBrushStyle(TBrushStyle::Clear);
    Line(canvas, kMargin, kAxisY, width - kMargin, kAxisY);

    TScaleInUse scale;
    if (fields.logScale) {
        // Log preview spans four decades from 10^0 to 10^4, with one major tick per decade.
        scale = {0.0, 4.0, 1.0, 4, 0.1, 0};
    } else if (fields.fixedScale) {
        // A field that does not convert stops the drawing here.
        if (!TryStrToFloat(fields.min, scale.min) || !TryStrToInt(fields.majorCount, scale.majorCount)
            || !TryStrToFloat(fields.interval, scale.interval)
            || !TryStrToFloat(fields.minorInterval, scale.minorInterval)
            || !TryStrToInt(fields.exponent, scale.exponent))
            return result;
        // For example, min 0 with 5 majors of 0.2 gives max 1.0.
        scale.max = scale.majorCount * scale.interval + scale.min;
    }

    // The fixed option is offered only for a linear, unshared axis. The number fields also need
    // fixed on, and the minor interval also needs minor ticks.
    result.clearFixedScale = fields.logScale;
    const bool fixed = fields.fixedScale && !fields.logScale;
    result.fixedScaleEnabled = !fields.logScale && !fields.shared;
    result.numbersEnabled = fixed && !fields.shared;
    result.minorIntervalEnabled = fixed && fields.minorTick && !fields.shared;

    const double span = scale.max - scale.min;
    // Width 300 on the default scale gives (300-28)/1 = 272 px per unit, so majors are 54.4 px
    // apart.
    const double s = (width - 2 * kMargin) / span; // pixels per unit
    const double majorPixels = std::fabs(scale.interval * s);
    // No span, or ticks under a pixel apart: the axis line alone.
    if (scale.majorCount >= 0 && span != 0.0 && std::isfinite(s) && majorPixels >= 1.0) {
        // A positive length draws ticks below the line (outside), a negative one above it; minor
        // ticks are int(4.2) = 4 px long.
        const int tick = fields.outsideTick ? 6 : -6;
        const int minorTick = static_cast<int>(0.7 * tick);
        int minorSteps = 0;
        const double minorPixels = scale.minorInterval * std::fabs(s);
        if (scale.minorInterval > 0.0 && minorPixels >= 1.0) {
            // The ratio is rounded to the nearest integer: 0.2/0.1 + 0.5 = 2.5 becomes 2 steps,
            // which is one minor tick between majors. It stays 0 when minor ticks would be under a
            // pixel apart.
            const double ratio = scale.interval / scale.minorInterval + 0.5;
            if (std::isfinite(ratio) && ratio >= 0.0)
                minorSteps = static_cast<int>(ratio); // at most the major spacing in pixels
        }
        for (int i = 0; i <= scale.majorCount; ++i) {
            // With 272 px per unit, i = 1 lands at int(0.2*272 + 14) = 68.
            const int x = Pixel(i * scale.interval * s + kMargin);
            if (fields.gridLine) {
                canvas.SetPenStyle(TPenStyle::Dot);
                Line(canvas, x, kAxisY, x, 0);
                canvas.SetPenStyle(TPenStyle::Solid);
            }
            Line(canvas, x, kAxisY, x, kAxisY + tick);
            // A log axis labels each major 1, 10, 100 and so on; each number is centred on its
            // tick.
            const QString text = fields.logScale ? FloatToStr(std::pow(10.0, i * scale.interval))
                                                 : FloatToStr(i * scale.interval + scale.min);
            canvas.TextOut(x - canvas.TextWidth(text) / 2, 38, text);
            if (i >= 1 && fields.minorTick) {
                if (fields.logScale) {
                    for (int k = 2; k <= 9; ++k) {
                        // Decade i-1 gets ticks at log10(k) for k = 2 to 9, so k = 2 sits 0.301 of
                        // the way along it.
                        const int xm = Pixel(((i - 1) + std::log10(static_cast<double>(k))) * s + kMargin);
                        Line(canvas, xm, kAxisY, xm, kAxisY + minorTick);
                    }
                } else if (minorSteps >= 2) {
                    for (int k = 1; k <= minorSteps - 1; ++k) {
                        // These are minor ticks between major i-1 and major i.
                        const int xm = Pixel(((i - 1) * scale.interval + k * scale.minorInterval) * s + kMargin);
                        Line(canvas, xm, kAxisY, xm, kAxisY + minorTick);
                    }
                }
            }
        }
    }

    if (scale.exponent != 0) {
        canvas.TextOut(width - 34, 54, QStringLiteral("x10"));
        // A "x10" mark is drawn for any nonzero exponent; the number itself is left out when the
        // exponent is 1.
        if (scale.exponent != 1)
            canvas.TextOut(width - 14, 48, QString::number(scale.exponent));
    }
    // The label is centred and drawn even when the scale produced no ticks.
    canvas.TextOut((width - canvas.TextWidth(fields.label)) / 2, 60, fields.label);
    result.drawn = true;
    return result;
}

SAxisSetting AxisFromFields(const TAxisFields& fields)
{
    SAxisSetting axis;
    axis.label = fields.label;
    // Flag bits: 1 is grid line, 2 is minor tick, 4 is outside tick.
    axis.flags = (fields.gridLine ? 1 : 0) | (fields.outsideTick ? 4 : 0) | (fields.minorTick ? 2 : 0);
    axis.logScale = fields.logScale ? 1 : 0;
    axis.autoScale = fields.fixedScale ? 0 : 1;
    // Scale numbers are converted even for an auto-scaled axis.
    axis.scale.min = StrToFloat(fields.min);
    axis.scale.interval = StrToFloat(fields.interval);
    axis.scale.minorInterval = StrToFloat(fields.minorInterval);
    axis.scale.majorCount = StrToInt(fields.majorCount);
    axis.scale.exponent = StrToInt(fields.exponent);
    return axis;
}

// Returns -1 for an out-of-range n. It returns n itself when its owner index is out of range or
// points at a vertical that is not its own owner; only one level is followed.
int AxisOwnerOf(const DynamicArray<SVaxisScalar>& verticals, int n)
{
    if (n < 0 || n >= verticals.Length())
        return -1;
    const int owner = verticals[n].axisOwner;
    if (owner < 0 || owner >= verticals.Length() || verticals[owner].axisOwner != owner)
        return n;
    return owner;
}

// Does nothing for out-of-range indices or owner == n. Verticals that shared n's axis are moved to
// the new owner first, so none is left pointing at a non-owner. For example, if 2 and 3 point at
// 1, then ShareAxis(1, 0) makes 1, 2 and 3 all point at 0.
void ShareAxis(DynamicArray<SVaxisScalar>& verticals, int n, int owner)
{
    if (n < 0 || n >= verticals.Length() || owner < 0 || owner >= verticals.Length() || owner == n)
        return;
    for (int i = 0; i < verticals.Length(); ++i)
        if (i != n && verticals[i].axisOwner == n)
            verticals[i].axisOwner = owner;
    verticals[n].axisOwner = owner;
}

// n becomes its own owner with the given axis, and verticals that pointed at n keep sharing it.
void OwnAxis(DynamicArray<SVaxisScalar>& verticals, int n, const SAxisSetting& axis)
{
    if (n < 0 || n >= verticals.Length())
        return;
    verticals[n].axisOwner = n;
    verticals[n].axis = axis;
}

} // namespace korva
