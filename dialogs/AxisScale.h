#pragma once
// The axis scale dialog's logic that needs no window: the preview of an axis drawn from the
// fields as they stand (with the enabling of the fields it decides), the conversion of the
// fields into an axis block, and the sharing of vertical axes among the variables of a plot.
#include "platform/Canvas.h"
#include "plots/RFrameSetting.h"

#include <QString>

namespace korva {

// The dialog's fields as they stand.
struct TAxisFields {
    QString label;
    bool gridLine = false;
    bool outsideTick = false;
    bool minorTick = false;
    bool logScale = false;
    bool fixedScale = false;
    bool shared = false; // "Use same axis" is ticked
    QString min, interval, minorInterval, majorCount, exponent;
};

// What a drawing decided. When a fixed-scale field did not convert the drawing stopped after
// the axis line: drawn is false, "OK" is disabled and the enabling stays as it was.
struct TAxisPreviewResult {
    bool drawn = false;
    bool clearFixedScale = false; // "Log scale" is ticked: "Fixed scale" is cleared
    bool fixedScaleEnabled = false;
    bool numbersEnabled = false; // "Min", "Interval", "# of Major tick", "Exponent"
    bool minorIntervalEnabled = false;
};

// Draws the sample axis on a strip `width` pixels wide (y downwards, the axis at y = 30):
// ticks, grid lines, minor ticks, tick texts, the exponent and the label. Never loops without
// bound: ticks closer than a pixel are left out, a minor interval that is not positive means
// no minor ticks, and a scale without span draws no ticks.
TAxisPreviewResult DrawAxisPreview(TCanvas& canvas, int width, const TAxisFields& fields);

// The axis block the fields describe: label, flags, log, automatic and the five numbers,
// converted in the order min, interval, minor interval, major count, exponent. Raises
// EConvertError for the first number that does not convert, before anything is written.
SAxisSetting AxisFromFields(const TAxisFields& fields);

// Vertical axes of a normal plot: entry n draws against the axis of verticals[n].axisOwner,
// an entry that owns its axis has axisOwner == its own index.

// The index whose axis entry n draws against; n itself when its owner is out of range or does
// not own an axis (a damaged document), -1 for an n outside the list.
int AxisOwnerOf(const DynamicArray<SVaxisScalar>& verticals, int n);
// Entry n uses the axis of entry owner (which must own its axis); entries that used n's axis
// follow to owner, so that every entry still draws against an axis that exists.
void ShareAxis(DynamicArray<SVaxisScalar>& verticals, int n, int owner);
// Entry n owns its axis, set to axis.
void OwnAxis(DynamicArray<SVaxisScalar>& verticals, int n, const SAxisSetting& axis);

} // namespace korva
