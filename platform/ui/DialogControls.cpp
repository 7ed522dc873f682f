/*
 * Wraps Qt widgets so dialogs follow the program's event rules. The user's own changes raise
 * Click. SetChecked on check boxes and radio buttons also raises it, while Quietly lets list
 * changes made by code pass without events. Owner-drawn combos send both the closed face and the
 * open list's lines through DrawEntry, which draws on a PainterCanvas with the installed callback
 * and otherwise falls back to plain text; the colour box installs a swatch callback. The labelled
 * edit keeps a separate caption widget in step with its position, visibility and enabled state,
 * and the paint box hands a canvas to OnPaint.
 */
#include "platform/ui/DialogControls.h"

#include "platform/PainterCanvas.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <limits>

namespace korva {

namespace {

// Paints the open list's lines through the combo's draw callback.
class TOwnerDrawDelegate final : public QStyledItemDelegate {
public:
    // The combo is the delegate's QObject parent, so Qt deletes the delegate along with the combo.
    explicit TOwnerDrawDelegate(TOwnerDrawComboBox* combo)
        : QStyledItemDelegate(combo)
        , combo_(combo)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TOwnerDrawState state;
        state.selected = (option.state & QStyle::State_Selected) != 0;
        state.disabled = !combo_->isEnabled();
        // save and restore keep whatever the callback changes on the painter from carrying over to
        // the next line the view paints.
        painter->save();
        // The background is filled before the callback runs, so a callback that draws only text
        // still shows the selection highlight.
        painter->fillRect(option.rect, state.selected ? option.palette.highlight() : option.palette.base());
        PainterCanvas canvas(painter);
        combo_->DrawEntry(canvas, option.rect, index.row(), state);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Every line gets the combo's ItemHeight, whatever the text's own height would be.
        size.setHeight(combo_->ItemHeight());
        return size;
    }

private:
    TOwnerDrawComboBox* combo_;
};

} // namespace

// ---- check box and radio button ----

TCheckBox::TCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent)
{
    // clicked comes only from the user, so this Click is the user's click; SetChecked raises Click
    // itself for changes made by code.
    connect(this, &QCheckBox::clicked, this, &TCheckBox::Click);
}

void TCheckBox::SetChecked(bool checked)
{
    // Setting the state it already has raises no Click.
    if (isChecked() == checked)
        return;
    setChecked(checked);
    emit Click();
}

TRadioButton::TRadioButton(const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // setting_ keeps the toggle inside SetChecked from raising Click, since SetChecked raises
        // it once itself. Unchecking never raises Click.
        if (on && !setting_)
            emit Click();
    });
}

void TRadioButton::SetChecked(bool checked)
{
    if (isChecked() == checked)
        return;
    setting_ = true;
    setChecked(checked);
    setting_ = false;
    if (checked)
        emit Click();
}

// ---- lists ----

TListBox::TListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

std::vector<int> TListBox::SelectionState() const
{
    // The current row comes first and then every selected row, so a change of the current row
    // alone also counts as a move.
    std::vector<int> state {currentRow()};
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            state.push_back(i);
    return state;
}

bool TListBox::MovesSelection(const std::function<void()>& handle)
{
    const std::vector<int> before = SelectionState();
    handle();
    return SelectionState() != before;
}

// Click is raised on the release, once per click: a press on a line already selected in a
// multiple-selection list changes the selection only on the release.
void TListBox::mousePressEvent(QMouseEvent* event)
{
    // Only a left-button press on a line counts as pressed on a line.
    QListWidgetItem* line = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    pressedOnLine_ = line != nullptr;
    // Below the last line a single-selection list keeps its line selected.
    if (!line && selectionMode() == QAbstractItemView::SingleSelection) {
        // The press is accepted without reaching the base view, so the selection stays. Focus is
        // taken here because the view never sees the press.
        movedSincePress_ = false;
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // Records whether the press itself moved the selection, so that the release raises Click even
    // when the release changes nothing.
    movedSincePress_ = MovesSelection([&] {
        QListWidget::mousePressEvent(event);
        // The view keeps a press on a check mark to itself; the mark's line becomes current all
        // the same, as a click anywhere else on the line makes it.
        if (line && selectionMode() == QAbstractItemView::SingleSelection && currentItem() != line)
            setCurrentItem(line);
    });
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click also counts as a press on a line, and it keeps any move already recorded by
    // the press before it.
    pressedOnLine_ = event->button() == Qt::LeftButton && itemAt(event->position().toPoint()) != nullptr;
    movedSincePress_ = MovesSelection([&] { QListWidget::mouseDoubleClickEvent(event); }) || movedSincePress_;
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging across lines marks a move, so the release raises Click.
    if (MovesSelection([&] { QListWidget::mouseMoveEvent(event); }))
        movedSincePress_ = true;
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool moved = MovesSelection([&] { QListWidget::mouseReleaseEvent(event); });
    // A press below the last line of a single-selection list that changed nothing raises no Click.
    // A press on a line always raises one on release, even when that line was already selected.
    const bool click = pressedOnLine_ || movedSincePress_ || moved;
    // Both flags are cleared, so the next release is judged only by its own press.
    pressedOnLine_ = false;
    movedSincePress_ = false;
    if (click && !quiet_)
        emit Click();
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // A key raises Click only when it changes the current row or the selection, so Up on the first
    // line raises nothing.
    if (MovesSelection([&] { QListWidget::keyPressEvent(event); }) && !quiet_)
        emit Click();
}

void TListBox::Quietly(const std::function<void()>& change)
{
    // Restores the previous flag instead of false, so a nested Quietly leaves the outer one still
    // quiet.
    const bool previous = quiet_;
    quiet_ = true;
    change();
    quiet_ = previous;
}

void TListBox::SetItemIndex(int index)
{
    Quietly([&] {
        // An index out of range, including -1, leaves no current row and no selection.
        if (index < 0 || index >= count()) {
            setCurrentRow(-1);
            clearSelection();
        } else {
            setCurrentRow(index);
        }
    });
}

void TListBox::AddLine(const QString& text)
{
    Quietly([&] { addItem(text); });
}

void TListBox::SetLineText(int index, const QString& text)
{
    if (QListWidgetItem* line = item(index))
        Quietly([&] { line->setText(text); });
}

void TListBox::DeleteLine(int index)
{
    if (index < 0 || index >= count())
        return;
    // takeItem removes the line and gives it up to the caller, so it is deleted here.
    Quietly([&] { delete takeItem(index); });
}

void TListBox::ClearLines()
{
    Quietly([&] { clear(); });
}

QString TListBox::LineText(int index) const
{
    const QListWidgetItem* line = item(index);
    return line ? line->text() : QString();
}

TCheckListBox::TCheckListBox(QWidget* parent)
    : TListBox(parent)
{
    // itemChanged also fires for text changes. The program's own changes run under Quietly, so
    // only the user's edits, such as toggling a check mark, raise ClickCheck.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* line) {
        if (!quiet_)
            emit ClickCheck(row(line));
    });
}

void TCheckListBox::AddLine(const QString& text, bool checked)
{
    Quietly([&] {
        auto* line = new QListWidgetItem(text);
        line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
        line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        addItem(line);
    });
}

bool TCheckListBox::Checked(int index) const
{
    const QListWidgetItem* line = item(index);
    // A missing line reads as unchecked.
    return line && line->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int index, bool checked)
{
    if (QListWidgetItem* line = item(index))
        Quietly([&] { line->setCheckState(checked ? Qt::Checked : Qt::Unchecked); });
}

// ---- card panel ----

TCardPanel::TCardPanel(QWidget* parent)
    : QStackedWidget(parent)
{
}

int TCardPanel::AddCard(QWidget* card) { return addWidget(card); }

void TCardPanel::ReplaceCard(int index, QWidget* card)
{
    QWidget* old = widget(index);
    const int active = currentIndex();
    // Inserting at index pushes the old card to index + 1, where it is then removed and deleted.
    // An index past the end has no old card, and the new one is appended.
    insertWidget(index, card);
    if (old) {
        removeWidget(old);
        delete old;
    }
    // Inserting and removing can shift the page shown. Restoring the index keeps the same page
    // active, and if the old card was active, the new card takes its place.
    setCurrentIndex(active);
}

// ---- owner-drawn combo ----

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // The delegate paints the open list's lines. activated comes only from the user's choices, and
    // it goes to Select.
    setItemDelegate(new TOwnerDrawDelegate(this));
    connect(this, &QComboBox::activated, this, &TOwnerDrawComboBox::Select);
}

void TOwnerDrawComboBox::SetDrawItem(TDrawItem draw)
{
    draw_ = std::move(draw);
    update();
}

void TOwnerDrawComboBox::SetItemIndex(int index)
{
    // currentIndexChanged is not a handler here; activated (Select) is the user's choice.
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TOwnerDrawComboBox::SetItemHeight(int height)
{
    // The height is at least 1 pixel. doItemsLayout makes the open list ask each line's size hint
    // again.
    itemHeight_ = std::max(1, height);
    view()->doItemsLayout();
}

void TOwnerDrawComboBox::DrawEntry(TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state) const
{
    // Index -1, meaning nothing is selected, leaves the face blank.
    if (index < 0 || index >= count())
        return;
    if (draw_) {
        draw_(canvas, rect, index, state);
        return;
    }
    canvas.SetFontColor(state.disabled ? clSilver : clBlack);
    canvas.SetBrushStyle(TBrushStyle::Clear);
    // The default drawing is the entry's text, 2 pixels in and 1 pixel down, in silver when
    // disabled.
    canvas.TextOut(rect.left() + 2, rect.top() + 1, itemText(index));
}

void TOwnerDrawComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so the style draws only the frame and the arrow; DrawEntry then
    // paints the edit field itself.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect face = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    TOwnerDrawState state;
    state.disabled = !isEnabled();
    state.face = true;
    painter.save();
    // Clipping to the edit field keeps the callback from drawing over the arrow.
    painter.setClipRect(face);
    PainterCanvas canvas(static_cast<QPainter*>(&painter));
    DrawEntry(canvas, face, currentIndex(), state);
    painter.restore();
}

// ---- colour box ----

TColorBox::TColorBox(QWidget* parent)
    : TOwnerDrawComboBox(parent)
{
    SetDrawItem([this](TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state) {
        DrawSwatch(canvas, rect, Color(index), state);
    });
}

void TColorBox::SetColors(const std::vector<TColor>& colors)
{
    clear();
    // The entries are empty strings because only their count matters; the swatch callback draws
    // each one from colors_ by its index.
    colors_ = colors;
    for (size_t i = 0; i < colors_.size(); ++i)
        addItem(QString());
    // After a new list nothing is selected, and Selected answers clBlack, as Color does for any
    // index out of range.
    setCurrentIndex(-1);
}

TColor TColorBox::Color(int index) const
{
    return index >= 0 && index < static_cast<int>(colors_.size()) ? colors_[static_cast<size_t>(index)] : clBlack;
}

TColor TColorBox::Selected() const { return Color(currentIndex()); }

void TColorBox::DrawSwatch(TCanvas& canvas, const QRect& rect, TColor color, const TOwnerDrawState& state)
{
    // With a 2-pixel margin, a rectangle 4 pixels or less across or high draws nothing.
    const QRect swatch = rect.adjusted(2, 2, -2, -2);
    if (swatch.isEmpty())
        return;
    canvas.SetPenStyle(TPenStyle::Solid);
    canvas.SetPenWidth(1);
    canvas.SetPenColor(state.disabled ? clSilver : clBlack);
    canvas.SetBrushStyle(TBrushStyle::Solid);
    // A disabled swatch is filled silver whatever its colour.
    canvas.SetBrushColor(state.disabled ? clSilver : color);
    canvas.Rectangle(swatch);
}

// ---- edits ----

TEdit::TEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Lifts QLineEdit's default limit on length.
    setMaxLength(std::numeric_limits<int>::max());
}

TLabeledEdit::TLabeledEdit(const QString& caption, QWidget* parent)
    : TEdit(parent)
    , label_(new QLabel(caption, parent))
{
    // The label shares the edit's parent instead of being its child, so it can sit above the edit,
    // outside the edit's rectangle.
    label_->setBuddy(this);
}

void TLabeledEdit::PlaceLabel()
{
    label_->adjustSize();
    // Puts the caption just above the edit with a one-pixel gap, left edges lined up.
    label_->move(x(), y() - label_->height() - 1);
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

QVBoxLayout* LabeledEditCell(TLabeledEdit* edit)
{
    // For layouts, stacks the caption above the edit, with the same one-pixel gap that PlaceLabel
    // leaves.
    auto* cell = new QVBoxLayout;
    cell->setSpacing(1); // where the edit places its caption itself
    cell->addWidget(edit->EditLabel());
    cell->addWidget(edit);
    return cell;
}

void TLabeledEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    // As a sibling, the caption would not follow the edit's visibility by itself, so it is shown
    // and hidden here together with the edit.
    label_->setVisible(visible);
}

void TLabeledEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The caption greys out along with the edit.
    if (event->type() == QEvent::EnabledChange)
        label_->setEnabled(isEnabled());
}

// ---- paint box ----

TDrawBox::TDrawBox(QWidget* parent)
    : QWidget(parent)
{
}

void TDrawBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PainterCanvas canvas(&painter);
    // The widget's own font, as a logical font of its character height.
    TLogFont logFont;
    // QFontInfo gives the pixel size actually used even when the font was set in points; a size of
    // 13 becomes a height of -13.
    logFont.height = -std::max(1, QFontInfo(font()).pixelSize());
    logFont.faceName = font().family();
    canvas.SetFont(logFont);
    // Without OnPaint, the box paints nothing of its own.
    if (OnPaint)
        OnPaint(canvas);
}

} // namespace korva
