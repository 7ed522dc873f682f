/*
 * Passes the graph line colours from the frame setting rules to the box.
 */
#include "dialogs/ui/GraphColorBox.h"

#include "dialogs/FrameSettingRules.h"
#include "platform/ui/DialogControls.h"

namespace korva {

void FillGraphColors(TColorBox* box) { box->SetColors(GraphLineColors()); }

} // namespace korva
