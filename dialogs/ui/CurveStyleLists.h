#pragma once
// The owner-drawn line-style and marker lists of the settings dialogs: each draws its samples
// in the colour chosen in the colour box it is tied to, and in silver while disabled.
#include "platform/ui/DialogControls.h"

namespace korva {

class TCurveStyleList : public TOwnerDrawComboBox {
    Q_OBJECT
public:
    // Ties the list to the colour box whose selected colour the samples take (null: black).
    void SetColorBox(const TColorBox* colorBox) { colorBox_ = colorBox; }
    const TColorBox* ColorBox() const { return colorBox_; }
    // The pen colour of an enabled sample.
    TColor SampleColor() const;

protected:
    TCurveStyleList(QWidget* parent, const TColorBox* colorBox);
    // Prepares the brush the item's background is filled with: the highlight colour for the
    // chosen line of the open list, the base colour otherwise.
    void PrepareBrush(TCanvas& canvas, const TOwnerDrawState& state) const;

private:
    const TColorBox* colorBox_;
};

// "Line", then "Dash " followed by 1 to 8; item k draws line style k.
class TLineStyleList : public TCurveStyleList {
    Q_OBJECT
public:
    explicit TLineStyleList(QWidget* parent = nullptr, const TColorBox* colorBox = nullptr);
};

// "Mark " followed by 1 to 9; item k draws marker k + 1.
class TMarkerList : public TCurveStyleList {
    Q_OBJECT
public:
    explicit TMarkerList(QWidget* parent = nullptr, const TColorBox* colorBox = nullptr);
};

} // namespace korva
