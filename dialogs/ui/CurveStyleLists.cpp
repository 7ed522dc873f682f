/*
 * Each style list fills its items from the shared item texts, selects the first, and installs a
 * draw callback. The callback fills the background with PrepareBrush's brush, then draws the
 * sample for that index in SampleColor(), passing the disabled state. The colour is read at every
 * paint, so a new colour shows only after a repaint.
 */
#include "dialogs/ui/CurveStyleLists.h"

#include "dialogs/CurveStyleSamples.h"

namespace korva {

namespace {

// Converts a QRect to left, top, right, bottom, with right = left + width and bottom = top +
// height, one past QRect's own right() and bottom(). Example: a 10 by 5 rect at (2, 3) gives {2,
// 3, 12, 8}.
TSampleRect SampleRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

TColor ToColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

} // namespace

TCurveStyleList::TCurveStyleList(QWidget* parent, const TColorBox* colorBox)
    : TOwnerDrawComboBox(parent)
    , colorBox_(colorBox)
{
}

TColor TCurveStyleList::SampleColor() const { return colorBox_ ? colorBox_->Selected() : clBlack; }

void TCurveStyleList::PrepareBrush(TCanvas& canvas, const TOwnerDrawState& state) const
{
    canvas.SetBrushStyle(TBrushStyle::Solid);
    canvas.SetBrushColor(
        ToColor(state.selected && !state.face ? palette().highlight().color() : palette().base().color()));
}

TLineStyleList::TLineStyleList(QWidget* parent, const TColorBox* colorBox)
    : TCurveStyleList(parent, colorBox)
{
    addItems(LineStyleItems());
    SetItemIndex(0);
    SetDrawItem([this](TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state) {
        PrepareBrush(canvas, state);
        DrawLineStyleSample(canvas, SampleRect(rect), index, SampleColor(), state.disabled);
    });
}

TMarkerList::TMarkerList(QWidget* parent, const TColorBox* colorBox)
    : TCurveStyleList(parent, colorBox)
{
    addItems(MarkerItems());
    SetItemIndex(0);
    SetDrawItem([this](TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state) {
        PrepareBrush(canvas, state);
        DrawMarkerSample(canvas, SampleRect(rect), index, SampleColor(), state.disabled);
    });
}

} // namespace korva
