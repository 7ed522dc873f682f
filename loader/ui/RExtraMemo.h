#pragma once
// The format-script editor: a plain text control with its own undo and redo ring, a popup menu
// of editing commands, and find and replace dialogs whose "whole word" mode compares whole
// tokens of the script token scanner. Positions and lengths are counted in the text as its
// owner sees it, where every line break is CR LF (two characters).
#include <QDialog>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace korva {

struct SUndoStep {
    QString oldText; // what the edit removed
    QString newText; // what the edit put in its place
    int selStart = 0; // where the edit took place, line breaks counted as CR LF
};

// The find dialog (without the replace row) and the replace dialog. Both are modeless and
// search forward only. The action buttons stay disabled while the search text is empty.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(QWidget* parent, bool withReplace);

    QString FindText() const;
    void SetFindText(const QString& text);
    QString ReplaceText() const;
    int MatchCase() const;
    int WholeWord() const;
    void SetOptions(int matchCase, int wholeWord);

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr; // null in the find dialog
    QCheckBox* MatchCaseBox = nullptr;
    QCheckBox* WholeWordBox = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr; // null in the find dialog
    QPushButton* ReplaceAllButton = nullptr; // null in the find dialog

signals:
    void FindNext();
    void Replace(bool all);

private:
    void UpdateButtons();
};

class RExtraMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    RExtraMemo(QWidget* owner, const QString& faceName, int size, int undoDepth);
    ~RExtraMemo() override;

    // The text with CR LF line breaks, and the positions counted in it.
    QString Text() const;
    // Puts a text in from outside: records no step and leaves the history as it is.
    void SetText(const QString& text);
    QStringList Lines() const;
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    // Selects length characters from start; both are clamped to the text.
    void SetSelection(int start, int length);

    void EMUndo();
    void EMRedo();
    bool CanUndo() const { return UndoCurrent != UndoHead; }
    bool CanRedo() const { return UndoCurrent != UndoTail; }
    void incUndoCounter();
    void decUndoCounter();
    void EMCut();
    void EMCopy();
    void EMPaste();
    void EMSelectAll();
    void EMType(const QString& text);
    void EMReplace(
        int mode, const QString& findText, const QString& replaceText, int matchCase, int wholeWord, int replaceAll);

    void PopupMenuPopup();
    void PMUndoClick() { EMUndo(); }
    void PMRedoClick() { EMRedo(); }
    void PMCutClick() { EMCut(); }
    void PMCopyClick() { EMCopy(); }
    void PMPasteClick() { EMPaste(); }
    void PMSelectAllClick() { EMSelectAll(); }
    void PMFindClick();
    void PMFindSameClick();
    void PMReplaceClick();
    void PMReplaceSameClick();
    void EMFindDialogFind();
    void EMReplaceDialogReplace(bool replaceAll);
    void EMReplaceDialogFind();

    // Key handling: true when the key was swallowed.
    bool RExtraMemoKeyDown(int key);
    // A character typed (text is what it puts in).
    void RExtraMemoKeyPress(int character, const QString& text);

    QMenu* PopupMenu = nullptr;
    QAction* PMUndo = nullptr;
    QAction* PMRedo = nullptr;
    QAction* PMCut = nullptr;
    QAction* PMCopy = nullptr;
    QAction* PMPaste = nullptr;
    QAction* PMSelectAll = nullptr;
    QAction* PMFind = nullptr;
    QAction* PMFindSame = nullptr;
    QAction* PMReplace = nullptr;
    QAction* PMReplaceSame = nullptr;
    FindReplaceDialog* EMFindDialog = nullptr;
    FindReplaceDialog* EMReplaceDialog = nullptr;

    int UndoDepth = 0;
    std::vector<SUndoStep> UndoRing;
    int UndoHead = 0;
    int UndoCurrent = 0;
    int UndoTail = 0;
    int Edited = 0;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void RecordStep(const QString& newText);
    void ReplaceSelection(const QString& text);
    void ShowPopup(const QPoint& globalPos);
    void TakeOverReplaceOptions();
};

} // namespace korva
