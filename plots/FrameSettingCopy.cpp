#include "plots/FrameSettingCopy.h"

#include "plots/PlotKindDescriptor.h"

#include <algorithm>

namespace korva {
namespace {

void AxisCopy(const SAxisSetting& source, SAxisSetting& destination)
{
    destination.label = source.label;
    destination.logScale = source.logScale;
    destination.autoScale = source.autoScale;
    destination.flags = source.flags;
    destination.scale = source.scale;
}

// A fresh selection array for the destination. The source's array is held locally first so
// that a copy onto itself reads the old elements. A negative count (only a damaged record can
// carry one) is copied as no selections.
void SelectionArrayCopy(int sourceCount, const DynamicArray<RSelection>& sourceArray, int& destinationCount,
    DynamicArray<RSelection>& destinationArray)
{
    const DynamicArray<RSelection> from = sourceArray;
    const int count = std::max(0, sourceCount);
    DynamicArray<RSelection> fresh(count);
    for (int i = 0; i < count; ++i)
        SelectionCopy(&from[i], &fresh[i]);
    destinationArray = fresh;
    destinationCount = count;
}

} // namespace

void SelectionCopy(const RSelection* source, RSelection* destination)
{
    const RSelection from = *source;
    for (int k = 0; k < 3; ++k)
        destination->param.value[k] = from.param.value[k];
    destination->param.childCount = from.param.childCount;
    // The child grids from childCount on keep the destination's values; a count outside 0..2
    // (a damaged record) never reaches past the two entries.
    const int children = std::clamp(from.param.childCount, 0, 2);
    for (int k = 0; k < children; ++k)
        destination->param.childGrids[k] = from.param.childGrids[k];
    destination->param.index = from.param.index;
    destination->format = from.format;
}

void VaxisScalarCopy(const SVaxisScalar* source, SVaxisScalar* destination)
{
    const SVaxisScalar from = *source;
    destination->variable = from.variable;
    destination->axisOwner = from.axisOwner;
    destination->format = from.format;
    destination->selectionParameters = from.selectionParameters;
    SelectionArrayCopy(from.selectionCount, from.selections, destination->selectionCount, destination->selections);
    destination->factor = from.factor;
    destination->offset = from.offset;
    AxisCopy(from.axis, destination->axis);
}

void GraphSettingCopy(const SGraphSetting* source, SGraphSetting* destination)
{
    const SGraphSetting from = *source;
    destination->horizontalParameter = from.horizontalParameter;
    AxisCopy(from.horizontalAxis, destination->horizontalAxis);
    destination->factor = from.factor;
    destination->offset = from.offset;
    destination->rangeEnabled = from.rangeEnabled;
    destination->rangeMin = from.rangeMin;
    destination->rangeMax = from.rangeMax;
    destination->verticals.SetLength(from.verticals.Length());
    for (int i = 0; i < from.verticals.Length(); ++i)
        VaxisScalarCopy(&from.verticals[i], &destination->verticals[i]);
}

void ParamPlotCurveCopy(const SParamCurve* source, SParamCurve* destination)
{
    const SParamCurve from = *source;
    destination->horizontalVariable = from.horizontalVariable;
    destination->horizontalFactor = from.horizontalFactor;
    destination->horizontalOffset = from.horizontalOffset;
    SelectionCopy(&from.horizontalSelection, &destination->horizontalSelection);
    destination->verticalVariable = from.verticalVariable;
    destination->verticalFactor = from.verticalFactor;
    destination->verticalOffset = from.verticalOffset;
    SelectionCopy(&from.verticalSelection, &destination->verticalSelection);
    destination->format = from.format;
    destination->label = from.label;
}

void ParamPlotSettingCopy(const SParamPlotSetting* source, SParamPlotSetting* destination)
{
    const SParamPlotSetting from = *source;
    destination->parameter = from.parameter;
    destination->rangeEnabled = from.rangeEnabled;
    destination->rangeMin = from.rangeMin;
    destination->rangeMax = from.rangeMax;
    destination->curves.SetLength(from.curves.Length());
    for (int i = 0; i < from.curves.Length(); ++i)
        ParamPlotCurveCopy(&from.curves[i], &destination->curves[i]);
    AxisCopy(from.horizontalAxis, destination->horizontalAxis);
    AxisCopy(from.verticalAxis, destination->verticalAxis);
}

void ContourSettingCopy(const SContourSetting* source, SContourSetting* destination)
{
    const SContourSetting from = *source;
    destination->drawContour = from.drawContour;
    destination->variable = from.variable;
    destination->factor = from.factor;
    destination->offset = from.offset;
    destination->aspectRatio = from.aspectRatio;
    destination->paint = from.paint;
    destination->paintMode = from.paintMode;
    destination->line = from.line;
    destination->valueLabels = from.valueLabels;
    destination->autoLevels = from.autoLevels;
    destination->legend = from.legend;
    destination->xyScale = from.xyScale;
    destination->areaVariable = from.areaVariable;
    destination->areaMin = from.areaMin;
    destination->areaMax = from.areaMax;
    destination->areaScaleOnly = from.areaScaleOnly;
    SelectionArrayCopy(from.selectionCount, from.selections, destination->selectionCount, destination->selections);
    destination->levels.SetLength(from.levels.Length());
    for (int i = 0; i < from.levels.Length(); ++i)
        destination->levels[i] = from.levels[i];
    destination->vector = from.vector;
    destination->vectorHorizontal = from.vectorHorizontal;
    destination->vectorVertical = from.vectorVertical;
    destination->vectorRatio = from.vectorRatio;
    destination->vectorMax = from.vectorMax;
}

void FrameSettingCopy(const RFrameSetting* source, RFrameSetting* destination)
{
    const RFrameSetting from = *source;
    destination->plotType = from.plotType;
    destination->plot = from.plot;
    destination->title = from.title;
    DescriptorOf(from.BlockKind()).CopyBlock(from, *destination);
}

} // namespace korva
