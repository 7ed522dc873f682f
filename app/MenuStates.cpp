#include "app/MenuStates.h"

namespace korva {

TMenuStates MenuStates(const TMenuFlags& flags)
{
    TMenuStates states;
    const bool idle = !flags.busy;
    states.New = idle;
    states.Open = idle;
    states.Save = idle && flags.documentModified;
    states.SaveAs = idle;
    states.ImportData = idle;
    states.Copy = flags.activePageComplete;
    states.SelectAll = flags.activePageComplete;
    states.Redraw = idle && flags.dataLoaded;
    states.FrameSetting = idle && flags.dataLoaded;
    states.Data = idle && flags.dataLoaded;
    // The running threads read the fonts, pens, widths and counts the preferences change.
    states.Preference = idle;
    states.Export = flags.activePageComplete;
    return states;
}

} // namespace korva
