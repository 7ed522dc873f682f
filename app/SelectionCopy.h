#pragma once
// Edit > "Select All" and "Copy" on a page: the selection rectangle that covers the whole page
// at its zoom, and the bitmap of the page under the selection, as the clipboard gets it.
#include "pages/PageViewState.h"
#include "pages/ROrvanePage.h"

#include <QImage>

#include <optional>

namespace korva {

// Corners of the whole page at the view's zoom in paint-box pixels, for the scroll bars at
// (scrollX, scrollY).
void SelectAllCorners(const ROrvanePage& page, TPageViewState& view, int scrollX, int scrollY);

enum class TCopyResult { Copied, NothingToCopy, LackOfMemory };

// The page under the view's selection, replayed at 96 dots per inch and the view's zoom on
// white. Nothing to copy when the page is not complete, the selection is not shown or is empty,
// or the replay did not reach the end of the list; lack of memory when the bitmap cannot be made.
TCopyResult CopySelection(const ROrvanePage& page, const TPageViewState& view, int scrollX, int scrollY, QImage& image);

} // namespace korva
