#pragma once
// The frame settings dialog's rules that need no window: the frame list's line texts, the
// defaults of a frame's block by kind, and the kind a new frame gets.
#include "loader/DataStoreRecords.h"
#include "plots/RFrameSetting.h"

#include <QString>

#include <vector>

namespace korva {

// "Frame" + (index + 1) + " : " + title, no blank between the word and the number.
QString FrameListLine(int index, const QString& title);

// The kind a new frame gets: contour and vector when a variable depends on y or on elements,
// else a normal plot.
PlotKind NewFramePlotKind(int parameterBits);

// Resets the block of the frame's kind (BlockKind) to its defaults; the other blocks, the
// title and the plot flag stay.
void DefaultFrameBlock(RFrameSetting& frame, int independentBits);

// The ten graph colours, as the graph plotter draws them.
std::vector<int> GraphLineColors();

} // namespace korva
