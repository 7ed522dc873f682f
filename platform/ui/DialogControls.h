#pragma once
// Controls for the settings dialogs, with the handler rules those dialogs count on:
//  - a check box whose state the dialog's code changes (SetChecked), and a radio button the
//    code checks, run Click as if the user had clicked them;
//  - selecting a list line or a combo entry from code (SetItemIndex) runs no handler: Click of
//    a list and Select of a combo come from the user only;
//  - a dialog that fills its controls sets its updating flag meanwhile (TUpdatingScope), and
//    its change handlers return at once while it is set.
// Edit texts follow the old edits: OnChange (textChanged) runs for code and user changes alike.
#include "platform/Canvas.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>

#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace korva {

// Sets a dialog's updating flag for its lifetime and restores the previous value.
class TUpdatingScope {
public:
    explicit TUpdatingScope(bool& flag)
        : flag_(flag)
        , previous_(flag)
    {
        flag_ = true;
    }
    ~TUpdatingScope() { flag_ = previous_; }
    TUpdatingScope(const TUpdatingScope&) = delete;
    TUpdatingScope& operator=(const TUpdatingScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TCheckBox(const QString& caption, QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    // A change of state runs Click, as a click would; setting the same state runs nothing.
    void SetChecked(bool checked);

signals:
    // The user clicked, or the code changed the state.
    void Click();
};

class TRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit TRadioButton(const QString& caption, QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    // Checking an unchecked button runs Click (its group's other buttons are cleared without
    // a handler); clearing runs nothing.
    void SetChecked(bool checked);

signals:
    // The button became checked by the user or by SetChecked(true).
    void Click();

private:
    bool setting_ = false;
};

// A list whose Click comes from the user only: every click on a line (the current one too) and
// every keyboard move of the selection. Single selection unless the dialog sets another mode.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);
    int ItemIndex() const { return currentRow(); }
    // Selects a line (-1: none) without running Click.
    void SetItemIndex(int index);
    int Count() const { return count(); }
    // Changes of the lines never run Click, even when they move the selection.
    void AddLine(const QString& text);
    void SetLineText(int index, const QString& text);
    void DeleteLine(int index);
    void ClearLines();
    QString LineText(int index) const;

signals:
    // The user clicked a line, or moved the selection with the mouse or the keyboard.
    void Click();

protected:
    // Runs a change of the list from code: no handler runs.
    void Quietly(const std::function<void()>& change);
    bool quiet_ = false;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The current line and the selected lines, to tell whether a gesture moved the selection.
    std::vector<int> SelectionState() const;
    // Runs the view's own handling of an event; true when it moved the selection.
    bool MovesSelection(const std::function<void()>& handle);
    bool pressedOnLine_ = false;
    bool movedSincePress_ = false;
};

// A list whose lines carry check marks.
class TCheckListBox : public TListBox {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);
    void AddLine(const QString& text, bool checked);
    bool Checked(int index) const;
    // Sets a mark from code: no handler runs.
    void SetChecked(int index, bool checked);

signals:
    // The user ticked or cleared a mark (mouse or space bar). A click on a mark also makes its
    // line current: Click follows ClickCheck.
    void ClickCheck(int index);
};

// Several pages in one place, one of them shown.
class TCardPanel : public QStackedWidget {
    Q_OBJECT
public:
    explicit TCardPanel(QWidget* parent = nullptr);
    int AddCard(QWidget* card);
    // Replaces the card at an index; the old card is deleted.
    void ReplaceCard(int index, QWidget* card);
    int ActiveCardIndex() const { return currentIndex(); }
    void SetActiveCardIndex(int index) { setCurrentIndex(index); }
    QWidget* Card(int index) const { return widget(index); }
};

// What an owner-drawn entry is drawn for.
struct TOwnerDrawState {
    bool selected = false; // highlighted in the open list
    bool disabled = false; // the control is disabled: draw in silver
    bool face = false; // the closed control's face, not a list line
};

// Draws entry `index` into `rect` of the canvas.
using TDrawItem = std::function<void(TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state)>;

// A drop-down list whose entries, and the closed face showing the selected one, are drawn by
// one callback. Select comes from the user only.
class TOwnerDrawComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TOwnerDrawComboBox(QWidget* parent = nullptr);
    void SetDrawItem(TDrawItem draw);
    const TDrawItem& DrawItem() const { return draw_; }
    int ItemIndex() const { return currentIndex(); }
    // Selects an entry (-1: none) without running Select.
    void SetItemIndex(int index);
    void SetItemHeight(int height);
    int ItemHeight() const { return itemHeight_; }
    // Draws one entry on a canvas as the control would (tests and the face use it).
    void DrawEntry(TCanvas& canvas, const QRect& rect, int index, const TOwnerDrawState& state) const;

signals:
    // The user chose an entry.
    void Select(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TDrawItem draw_;
    int itemHeight_ = 16;
};

// An owner-drawn combo of colours without names: each entry a swatch of its colour.
class TColorBox : public TOwnerDrawComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    // Empties the box and lists the colours, entry i holding colours[i]; selects nothing.
    void SetColors(const std::vector<TColor>& colors);
    TColor Color(int index) const;
    // The colour of the selected entry; black when none is selected.
    TColor Selected() const;
    // Draws a swatch: the colour inside a frame, silver frame and fill when disabled.
    static void DrawSwatch(TCanvas& canvas, const QRect& rect, TColor color, const TOwnerDrawState& state);

private:
    std::vector<TColor> colors_;
};

// An edit that keeps every character it is given, typed, pasted or set by the dialog: a plain
// line edit cuts its text at 32,767 characters without a word.
class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent = nullptr);
};

// An edit with its caption label above it (the label follows the edit's geometry and
// visibility).
class TLabeledEdit : public TEdit {
    Q_OBJECT
public:
    TLabeledEdit(const QString& caption, QWidget* parent);
    QLabel* EditLabel() const { return label_; }
    QString Text() const { return text(); }
    // Sets the text; textChanged (the old OnChange) runs as for typing.
    void SetText(const QString& text) { setText(text); }
    void setVisible(bool visible) override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void PlaceLabel();
    QLabel* label_;
};

// The edit with its caption above it, as one cell of a layout.
QVBoxLayout* LabeledEditCell(TLabeledEdit* edit);

// A surface drawn by its OnPaint callback on a canvas, on the window's background.
class TDrawBox : public QWidget {
    Q_OBJECT
public:
    explicit TDrawBox(QWidget* parent = nullptr);
    std::function<void(TCanvas& canvas)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Silver, the colour of disabled samples.
constexpr TColor clSilver = 0xC0C0C0;

} // namespace korva
