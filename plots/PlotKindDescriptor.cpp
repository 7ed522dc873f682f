/*
 * Builds the single table of plot kind descriptors, giving each kind its page-count rule and a
 * deep copy of its own block of the frame setting, and hands out entries by kind. The table is
 * built once, on first use, and lasts for the rest of the program.
 */
#include "plots/PlotKindDescriptor.h"

#include "plots/FrameSettingCopy.h"

#include <algorithm>

namespace korva {

namespace {

PlotKindTable<PlotKindDescriptor> MakeDescriptors()
{
    PlotKindTable<PlotKindDescriptor> table;
    // Normal and Parametric frames give exactly one page each; the two differ only in which block
    // their copy touches.
    table[PlotKind::Normal] = {PlotKind::Normal, [](const RFrameSetting&) { return 1; },
        [](const RFrameSetting& source, RFrameSetting& destination) {
            GraphSettingCopy(&source.graph, &destination.graph);
        }};
    table[PlotKind::Parametric] = {PlotKind::Parametric, [](const RFrameSetting&) { return 1; },
        [](const RFrameSetting& source, RFrameSetting& destination) {
            ParamPlotSettingCopy(&source.parametric, &destination.parametric);
        }};
    // One page per contour selection, and one for a frame without selections.
    table[PlotKind::ContourVector]
        = {PlotKind::ContourVector, [](const RFrameSetting& frame) { return std::max(1, frame.contour.selectionCount); },
            [](const RFrameSetting& source, RFrameSetting& destination) {
                ContourSettingCopy(&source.contour, &destination.contour);
            }};
    return table;
}

} // namespace

const PlotKindDescriptor& DescriptorOf(PlotKind kind)
{
    // Built on the first call only; every later call returns a reference into this same table.
    static const PlotKindTable<PlotKindDescriptor> descriptors = MakeDescriptors();
    return descriptors[kind];
}

} // namespace korva
