#pragma once
// The variable picker's answer: the candidate rows cut down to the highlighted ones.
#include "plots/KorvaHost.h"

#include <vector>

namespace korva {

// Moves the rows whose flag is set to the front, in their order, and cuts the list to them.
// Flags beyond the list count as not set; an empty list stays empty.
void KeepHighlightedRows(std::vector<SSelectedScalar>& rows, const std::vector<bool>& highlighted);

} // namespace korva
