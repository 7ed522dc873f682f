#pragma once
// Deep copies of frame settings: the destination gets its own lists and selection arrays, so
// that changing one record never shows in the other. The settings dialogs work on such copies
// and throw them away on Cancel. Source first, destination second; the destination must be a
// constructed record. Only the block of the source's kind is copied; the destination's other
// blocks keep what they hold. Copying a record onto itself is harmless.
#include "plots/RFrameSetting.h"

namespace korva {

void FrameSettingCopy(const RFrameSetting* source, RFrameSetting* destination);
void GraphSettingCopy(const SGraphSetting* source, SGraphSetting* destination);
void VaxisScalarCopy(const SVaxisScalar* source, SVaxisScalar* destination);
void ParamPlotSettingCopy(const SParamPlotSetting* source, SParamPlotSetting* destination);
void ParamPlotCurveCopy(const SParamCurve* source, SParamCurve* destination);
void ContourSettingCopy(const SContourSetting* source, SContourSetting* destination);
void SelectionCopy(const RSelection* source, RSelection* destination);

} // namespace korva
