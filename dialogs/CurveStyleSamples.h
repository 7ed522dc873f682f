#pragma once
// The samples of the line-style and marker lists, drawn on a canvas so that the lists of every
// dialog draw them alike and tests can check them on a recording canvas.
#include "platform/Canvas.h"

#include <QString>
#include <QStringList>

namespace korva {

// Pen colour of a sample drawn in the disabled state.
constexpr TColor kSampleDisabledColor = 0xC0C0C0;

// Item texts: "Line", "Dash 1" ... "Dash 8"; "Mark 1" ... "Mark 9".
QStringList LineStyleItems();
QStringList MarkerItems();

// An item's rectangle with exclusive right and bottom edges, as the owner-draw event gives it.
struct TSampleRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Fills the rectangle with the canvas's current brush and draws item `item` of the list in
// `color`, or in silver when `disabled`.
void DrawLineStyleSample(TCanvas& canvas, const TSampleRect& r, int item, TColor color, bool disabled);
void DrawMarkerSample(TCanvas& canvas, const TSampleRect& r, int item, TColor color, bool disabled);

} // namespace korva
