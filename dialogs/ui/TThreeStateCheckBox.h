#pragma once
// A check box of our own that can also show a mixed state: a painted 13 x 13 box with its
// caption beside it. Style 0 cycles checked -> unchecked -> mixed on clicks, style 1 toggles
// between checked and unchecked. Not checkable greys the frame and ignores the mouse.
#include "platform/Canvas.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace korva {

class TThreeStateCheckBox : public QWidget {
    Q_OBJECT
public:
    explicit TThreeStateCheckBox(QWidget* owner);
    ~TThreeStateCheckBox() override;

    int State() const { return state_; }
    int Style() const { return style_; }
    QString Caption() const { return caption_; }
    bool Checkable() const { return checkable_; }
    // -1, 0 or 1 is taken and OnClick runs, also when the state does not change; other values
    // are ignored.
    void SetState(int state);
    void SetStyle(int style);
    void SetCaption(const QString& caption);
    void SetCheckable(bool checkable);

    // Runs after each click, once the state has advanced, and after each accepted SetState.
    std::function<void(TThreeStateCheckBox* sender)> OnClick;

    // Draws the box on a canvas at (0, 0).
    void PaintBoxPaint(TCanvas& canvas) const;
    void PaintBoxClick();
    void PaintBoxMouseEnter();
    void PaintBoxMouseLeave();
    // Centres box and caption vertically in a control of the new height.
    void ThreeStateCheckBoxCanResize(int& newWidth, int& newHeight, bool& resize);

    QWidget* PaintBox = nullptr;
    QLabel* Label = nullptr;
    TColor FrameColor = clBlack;

    // The form designer's palette has no counterpart here.
    static void Register() { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int state_ = 0;
    int style_ = 0;
    QString caption_;
    bool checkable_ = false;
};

} // namespace korva
