#pragma once
// What each plot kind does in the page build and the deep copy. The page builders themselves
// are supplied at run time in a TPageBuilderTable (PageWorkers.h) keyed by the same kind; the
// layers above keep their own tables keyed by PlotKind (text export, settings cards, document
// fields), since this layer may not see them.
#include "plots/PlotKind.h"
#include "plots/RFrameSetting.h"

namespace korva {

struct PlotKindDescriptor {
    PlotKind kind;
    // The pages one frame of this kind gets.
    int (*PageCount)(const RFrameSetting& frame);
    // Deep copy of this kind's block; the destination's other blocks stay.
    void (*CopyBlock)(const RFrameSetting& source, RFrameSetting& destination);
};

const PlotKindDescriptor& DescriptorOf(PlotKind kind);

} // namespace korva
