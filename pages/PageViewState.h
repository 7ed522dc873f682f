#pragma once
// What the user has done on one page's view: the tool in use, a drag under way, the selection
// rectangle and the zoom. The page's view owns it; Edit > "Select All" and "Copy" set and read
// it without needing the window.
#include "platform/Canvas.h"

namespace korva {

struct TPageViewState {
    // The main window's tool mode, shared by every page: 0 select, 1 pan, 2 zoom, 3 zoom out
    // while Shift is held in zoom mode.
    int* toolMode = nullptr;
    bool dragging = false;
    // The pen colour saved while a zoom rectangle is dragged.
    int savedPenColor = 0;
    // In percent.
    double zoom = 100;
    // A closed outline in paint-box pixels: corner 0 where the drag began, corner 2 where it is
    // now, corners 1 and 3 the two others.
    TPoint selection[4] = {};
    // The last mouse position of a pan drag.
    TPoint panPoint;
    // The selection is drawn and valid (Copy uses it).
    bool selectionVisible = false;
};

} // namespace korva
