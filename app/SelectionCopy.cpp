/*
 * Works out the "Select All" rectangle from the page size, its unit pixels and the zoom, and
 * renders the part of a complete page under the selection into an RGB32 bitmap for the clipboard.
 * SelectAllCorners fills all four corners, and CopySelection reads only corners 0 and 2 as
 * opposite corners.
 */
#include "app/SelectionCopy.h"

#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"

#include <cstdlib>
#include <new>

namespace korva {

void SelectAllCorners(const ROrvanePage& page, TPageViewState& view, int scrollX, int scrollY)
{
    // Corners are in paint-box pixels, so the page's top left sits at minus the scroll offsets.
    const int sx = -scrollX;
    const int sy = -scrollY;
    const double u = page.unitPixels;
    const double z = view.zoom;
    // Zoom is in percent, and the last pixel is inclusive: a 297 wide page at 3.78 unit pixels and
    // zoom 100, unscrolled, gives 1122.66 - 1 = 1121 after truncation.
    const int x2 = TruncSaturated(page.pageWidth * u * z * 0.01 + sx - 1.0);
    const int y2 = TruncSaturated(u * page.pageHeight * z * 0.01 + sy - 1.0);
    view.selection[0] = {sx, sy};
    view.selection[1] = {x2, sy};
    view.selection[2] = {x2, y2};
    view.selection[3] = {sx, y2};
}

TCopyResult CopySelection(const ROrvanePage& page, const TPageViewState& view, int scrollX, int scrollY, QImage& image)
{
    if (!page.IsComplete() || !view.selectionVisible)
        return TCopyResult::NothingToCopy;
    const TPoint& a = view.selection[0];
    const TPoint& c = view.selection[2];
    // abs and min accept a selection dragged in any direction.
    const int w = std::abs(c.x - a.x);
    const int h = std::abs(c.y - a.y);
    if (w <= 0 || h <= 0)
        return TCopyResult::NothingToCopy;
    const int left = std::min(a.x, c.x);
    const int top = std::min(a.y, c.y);
    QImage bitmap;
    try {
        // A failed allocation can throw or give a null image, and both count as lack of memory.
        bitmap = QImage(w, h, QImage::Format_RGB32);
    } catch (const std::bad_alloc&) {
        return TCopyResult::LackOfMemory;
    }
    if (bitmap.isNull())
        return TCopyResult::LackOfMemory;
    int drawn = 1;
    {
        // The canvas is destroyed at the end of this scope, before the bitmap is moved out.
        PainterCanvas canvas(&bitmap);
        // Adding the scroll offsets back turns the selection's paint-box position into page
        // position.
        drawn = ReplayPage(page, canvas,
            TPageTarget(96, h, view.zoom).Scrolled(left + scrollX, top + scrollY).OnBackground(QRect(0, 0, w, h)));
    }
    // A non-zero result means the replay stopped early, and image keeps what it held.
    if (drawn != 0)
        return TCopyResult::NothingToCopy;
    image = std::move(bitmap);
    return TCopyResult::Copied;
}

} // namespace korva
