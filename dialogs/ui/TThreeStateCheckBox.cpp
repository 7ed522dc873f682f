/*
 * Draws a check box by hand with three states beside a text label: 1 as a tick, -1 as a filled
 * square and 0 as empty. A 13-pixel child paints through PaintBoxPaint. An event filter on that
 * child and on the label turns a left release inside either into PaintBoxClick, and turns hover
 * into a highlighted frame. Clicks and SetState call OnClick after the new state is set. The box
 * starts not checkable, with a grey frame, and ignores the mouse.
 */
#include "dialogs/ui/TThreeStateCheckBox.h"

#include "platform/PainterCanvas.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace korva {

namespace {

// Frame colour of a box that cannot be checked, whatever the hover state.
constexpr TColor kGreyFrame = 0xC0C0C0;

class TBoxWidget final : public QWidget {
public:
    TBoxWidget(TThreeStateCheckBox* owner)
        : QWidget(owner)
        , owner_(owner)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        PainterCanvas canvas(&painter);
        owner_->PaintBoxPaint(canvas);
    }

private:
    TThreeStateCheckBox* owner_;
};

TColor HighlightColor(const QWidget* widget)
{
    const QColor c = widget->palette().color(QPalette::Active, QPalette::Highlight);
    return RGBColor(c.red(), c.green(), c.blue());
}

} // namespace

TThreeStateCheckBox::TThreeStateCheckBox(QWidget* owner)
    : QWidget(owner)
    , caption_(QStringLiteral("ThreeStateCheckBox"))
{
    PaintBox = new TBoxWidget(this);
    PaintBox->setGeometry(0, 0, 13, 13);
    Label = new QLabel(caption_, this);
    Label->setGeometry(16, 0, Label->sizeHint().width(), 13);
    PaintBox->installEventFilter(this);
    Label->installEventFilter(this);
    SetCheckable(false);
}

TThreeStateCheckBox::~TThreeStateCheckBox() = default;

void TThreeStateCheckBox::PaintBoxPaint(TCanvas& canvas) const
{
    const TColor frame = checkable_ ? FrameColor : kGreyFrame;
    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(frame);
    canvas.SetBrushStyle(TBrushStyle::Solid);
    canvas.SetBrushColor(clWhite);
    canvas.Rectangle(QRect(0, 0, 13, 13));
    // State 1 draws a tick with a 2-pixel pen, -1 draws a 7-pixel square in the frame colour, and
    // 0 leaves the box white.
    if (state_ == 1) {
        canvas.SetPenWidth(2);
        canvas.MoveTo(2, 6);
        canvas.LineTo(5, 9);
        canvas.LineTo(11, 3);
        canvas.SetPenWidth(1);
    } else if (state_ == -1) {
        canvas.SetBrushColor(frame);
        canvas.FillRect(QRect(3, 3, 7, 7));
        canvas.SetBrushColor(clWhite);
    }
}

void TThreeStateCheckBox::PaintBoxClick()
{
    // Style 0 cycles 1, 0, -1 and back to 1; style 1 toggles, and a -1 left by SetState becomes 1.
    if (style_ == 0)
        state_ = state_ >= 0 ? state_ - 1 : 1;
    else
        state_ = state_ == 1 ? 0 : 1;
    update();
    PaintBox->update();
    // The handler runs after the repaint request and sees the new state.
    if (OnClick)
        OnClick(this);
}

void TThreeStateCheckBox::PaintBoxMouseEnter()
{
    FrameColor = HighlightColor(this);
    PaintBox->update();
}

void TThreeStateCheckBox::PaintBoxMouseLeave()
{
    FrameColor = clBlack;
    PaintBox->update();
}

void TThreeStateCheckBox::SetState(int state)
{
    // A value outside -1..1 is ignored with no callback but still repaints; a valid value calls
    // OnClick even when it is unchanged.
    if (state >= -1 && state <= 1) {
        state_ = state;
        if (OnClick)
            OnClick(this);
    }
    update();
    PaintBox->update();
}

void TThreeStateCheckBox::SetStyle(int style)
{
    if (style == 0 || style == 1)
        style_ = style;
    update();
}

void TThreeStateCheckBox::SetCaption(const QString& caption)
{
    caption_ = caption;
    Label->setText(caption);
    Label->resize(Label->sizeHint().width(), 13);
    update();
}

void TThreeStateCheckBox::SetCheckable(bool checkable)
{
    checkable_ = checkable;
    PaintBox->setEnabled(checkable);
    Label->setEnabled(checkable);
    if (!checkable)
        FrameColor = clBlack; // a disabled box gets no leave event
    update();
    PaintBox->update();
}

void TThreeStateCheckBox::ThreeStateCheckBoxCanResize(int&, int& newHeight, bool& resize)
{
    // Centres the 13-pixel box and the label vertically: a height of 21 gives top 4, so the box
    // covers rows 4 to 16.
    const int top = newHeight / 2 - 6;
    PaintBox->move(0, top);
    Label->move(16, top);
    resize = true;
}

void TThreeStateCheckBox::resizeEvent(QResizeEvent* event)
{
    int width = event->size().width();
    int height = event->size().height();
    bool resize = true;
    ThreeStateCheckBoxCanResize(width, height, resize);
    QWidget::resizeEvent(event);
}

bool TThreeStateCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    // A box that is not checkable takes no clicks and no hover.
    if ((watched == PaintBox || watched == Label) && checkable_) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            // A release outside the widget cancels the click, but every release is consumed while
            // the box is checkable.
            if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
                PaintBoxClick();
            return true;
        }
        case QEvent::Enter:
            PaintBoxMouseEnter();
            break;
        case QEvent::Leave:
            PaintBoxMouseLeave();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korva
