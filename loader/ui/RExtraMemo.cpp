/*
 * Implements the format-script editor, a QPlainTextEdit whose document keeps one '\n' per line
 * break while every position, length and text it hands out counts line breaks as CR LF. Every
 * change of text first stores a ring slot, through RecordStep or directly, and then goes through
 * ReplaceSelection. Each SUndoStep therefore holds a start, the old text and the new text, and
 * undo selects the new text and puts the old text back. Ctrl keys and the popup menu lead to the
 * same handlers, and both FindReplaceDialogs signal into EMReplace.
 */
#include "loader/ui/RExtraMemo.h"

#include "loader/FormatBlocks.h"
#include "loader/ScriptTokens.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace korva {
namespace {

// The document holds one '\n' per line break where the owner's text holds CR LF.
QString ToDocumentText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        // The LF of a CR LF pair is skipped and a lone CR also becomes '\n', so "a\r\nb\rc" gives
        // "a\nb\nc".
        if (c == u'\r') {
            if (i + 1 < size && text[i + 1] == u'\n')
                ++i;
            out += u'\n';
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            out += u'\n';
        } else {
            out += c;
        }
    }
    return out;
}

// Line breaks of any kind as CR LF, the form positions are counted in.
QString ToOwnerText(const QString& text)
{
    // Normalizing first keeps an existing CR LF from being doubled: "a\r\nb" and "a\nb" both give
    // "a\r\nb".
    QString out = ToDocumentText(text);
    out.replace(u'\n', QStringLiteral("\r\n"));
    return out;
}

// Each '\n' before the document position counts 2: in "ab\ncd", position 4 (the d) gives 1+1+2+1 =
// 5, the index of d in "ab\r\ncd". A position past the end is clamped to the document's size.
int TextPosition(const QString& documentText, int documentPosition)
{
    int position = 0;
    const int end = std::min<int>(documentPosition, static_cast<int>(documentText.size()));
    for (int i = 0; i < end; ++i)
        position += documentText[i] == u'\n' ? 2 : 1;
    return position;
}

// A position that falls between CR and LF stays before the line break.
int DocumentPosition(const QString& documentText, int textPosition)
{
    // With "ab\ncd", owner positions 2 and 3 (CR and LF) both give 2, position 4 gives 3, and 6 or
    // more gives the size, 5.
    int position = 0;
    const int size = static_cast<int>(documentText.size());
    for (int i = 0; i < size; ++i) {
        const int width = documentText[i] == u'\n' ? 2 : 1;
        if (position + width > textPosition)
            return i;
        position += width;
    }
    return size;
}

// Only the letters a to z are folded.
QString FoldAsciiCase(const QString& text)
{
    // Folding keeps the length, so an index into the folded string is also an index into the
    // original; EMReplace searches the folded haystack and edits the real text at the same index.
    QString out = text;
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return out;
}

int Length(const QString& text) { return static_cast<int>(text.size()); }

// The first match of key at or after position p: a plain occurrence in haystack, or with
// wholeWord a token of text equal to key.
int FindFrom(const QString& text, const QString& haystack, int p, const QString& key, bool matchCase, bool wholeWord)
{
    // When case is ignored, the caller has already folded both haystack and key, so indexOf needs
    // no case option.
    if (!wholeWord)
        return static_cast<int>(haystack.indexOf(key, p));
    QString token;
    int kind = 0;
    int position = p;
    while (position < Length(text)) {
        // getToken returns the position after the token, or -1 at the end, so a match starts at
        // that position minus the key's length.
        int next = getToken(text, position, token, &kind);
        if (next < 0)
            break;
        // The token is folded here, because the caller folded only the key.
        if ((matchCase ? token : FoldAsciiCase(token)) == key)
            return next - Length(key);
        // Taking at least position + 1 makes the scan advance even when getToken does not move.
        position = std::max(next, position + 1);
    }
    return -1;
}

// Keys that only move the caret or the selection; keyPressEvent passes them to the control itself.
bool IsNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

FindReplaceDialog::FindReplaceDialog(QWidget* parent, bool withReplace)
    : QDialog(parent)
{
    setWindowTitle(withReplace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    auto* form = new QFormLayout;
    FindEdit = new QLineEdit(this);
    form->addRow(QStringLiteral("Find what:"), FindEdit);
    if (withReplace) {
        // ReplaceEdit, ReplaceButton and ReplaceAllButton exist only in the replace dialog, and
        // ReplaceText and UpdateButtons check them for null.
        ReplaceEdit = new QLineEdit(this);
        form->addRow(QStringLiteral("Replace with:"), ReplaceEdit);
    }
    WholeWordBox = new QCheckBox(QStringLiteral("Match whole word only"), this);
    MatchCaseBox = new QCheckBox(QStringLiteral("Match case"), this);
    form->addRow(WholeWordBox);
    form->addRow(MatchCaseBox);

    auto* buttons = new QVBoxLayout;
    FindNextButton = new QPushButton(QStringLiteral("Find Next"), this);
    FindNextButton->setDefault(true);
    buttons->addWidget(FindNextButton);
    connect(FindNextButton, &QPushButton::clicked, this, &FindReplaceDialog::FindNext);
    if (withReplace) {
        ReplaceButton = new QPushButton(QStringLiteral("Replace"), this);
        ReplaceAllButton = new QPushButton(QStringLiteral("Replace All"), this);
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        // Both buttons raise Replace, passing true for Replace All.
        connect(ReplaceButton, &QPushButton::clicked, this, [this] { emit Replace(false); });
        connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { emit Replace(true); });
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(FindEdit, &QLineEdit::textChanged, this, &FindReplaceDialog::UpdateButtons);
    UpdateButtons();
}

QString FindReplaceDialog::FindText() const { return FindEdit->text(); }
void FindReplaceDialog::SetFindText(const QString& text) { FindEdit->setText(text); }
QString FindReplaceDialog::ReplaceText() const { return ReplaceEdit ? ReplaceEdit->text() : QString(); }
int FindReplaceDialog::MatchCase() const { return MatchCaseBox->isChecked() ? 1 : 0; }
int FindReplaceDialog::WholeWord() const { return WholeWordBox->isChecked() ? 1 : 0; }

void FindReplaceDialog::SetOptions(int matchCase, int wholeWord)
{
    MatchCaseBox->setChecked(matchCase != 0);
    WholeWordBox->setChecked(wholeWord != 0);
}

void FindReplaceDialog::UpdateButtons()
{
    // An empty search text matches nowhere useful, and replacing it would never advance.
    const bool enabled = !FindEdit->text().isEmpty();
    FindNextButton->setEnabled(enabled);
    if (ReplaceButton) {
        ReplaceButton->setEnabled(enabled);
        ReplaceAllButton->setEnabled(enabled);
    }
}

// UndoDepth is at least 2 and sets the ring's size; with one slot, incUndoCounter would leave
// UndoCurrent equal to UndoHead after every step.
RExtraMemo::RExtraMemo(QWidget* owner, const QString& faceName, int size, int undoDepth)
    : QPlainTextEdit(owner)
    , UndoDepth(std::max(undoDepth, 2))
    , UndoRing(static_cast<size_t>(UndoDepth))
{
    QFont font(faceName);
    font.setPointSize(size);
    setFont(font);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    // Every edit goes through the ring; the control's own history, drops and menu stay off.
    setUndoRedoEnabled(false);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // The inactive highlight copies the active one, so a match selected by Find stays visible
    // while a find dialog has the focus.
    QPalette colours = palette();
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);

    PopupMenu = new QMenu(this);
    auto add = [this](const char* caption, const char* shortcut, void (RExtraMemo::*handler)()) {
        QString text = QString::fromUtf8(caption);
        // The shortcut follows a tab, which QMenu shows in its shortcut column; no real shortcut
        // is bound, because keyPressEvent handles these keys.
        if (*shortcut)
            text += u'\t' + QString::fromUtf8(shortcut);
        QAction* action = PopupMenu->addAction(text);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    PMUndo = add("Undo", "Ctrl+Z", &RExtraMemo::PMUndoClick);
    PMRedo = add("Redo", "Ctrl+B", &RExtraMemo::PMRedoClick);
    PopupMenu->addSeparator();
    PMCut = add("Cut", "Ctrl+X", &RExtraMemo::PMCutClick);
    PMCopy = add("Copy", "Ctrl+C", &RExtraMemo::PMCopyClick);
    PMPaste = add("Paste", "Ctrl+V", &RExtraMemo::PMPasteClick);
    PMSelectAll = add("SelectAll", "Ctrl+A", &RExtraMemo::PMSelectAllClick);
    PopupMenu->addSeparator();
    PMFind = add("Find...", "Ctrl+F", &RExtraMemo::PMFindClick);
    PMFindSame = add("Find Same", "Ctrl+G", &RExtraMemo::PMFindSameClick);
    PMReplace = add("Replace...", "", &RExtraMemo::PMReplaceClick);
    PMReplaceSame = add("Replace Same", "Ctrl+T", &RExtraMemo::PMReplaceSameClick);
    connect(PopupMenu, &QMenu::aboutToShow, this, &RExtraMemo::PopupMenuPopup);

    // The dialogs are children of the editor and live as long as it does, so their texts and
    // options carry over from one opening to the next.
    EMFindDialog = new FindReplaceDialog(this, false);
    EMReplaceDialog = new FindReplaceDialog(this, true);
    connect(EMFindDialog, &FindReplaceDialog::FindNext, this, &RExtraMemo::EMFindDialogFind);
    connect(EMReplaceDialog, &FindReplaceDialog::FindNext, this, &RExtraMemo::EMReplaceDialogFind);
    connect(EMReplaceDialog, &FindReplaceDialog::Replace, this, &RExtraMemo::EMReplaceDialogReplace);
}

RExtraMemo::~RExtraMemo() = default;

QString RExtraMemo::Text() const
{
    // toPlainText gives '\n' line breaks, which are widened here to CR LF.
    QString text = toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void RExtraMemo::SetText(const QString& text) { setPlainText(ToDocumentText(text)); }

QStringList RExtraMemo::Lines() const { return SplitScriptLines(Text()); }

int RExtraMemo::SelStart() const { return TextPosition(toPlainText(), textCursor().selectionStart()); }

int RExtraMemo::SelLength() const
{
    const QTextCursor cursor = textCursor();
    const QString text = toPlainText();
    // The length is measured in owner positions, so a selected line break counts 2: selecting
    // "b\nc" gives 4.
    return TextPosition(text, cursor.selectionEnd()) - TextPosition(text, cursor.selectionStart());
}

QString RExtraMemo::SelText() const
{
    QString text = textCursor().selectedText();
    // selectedText marks line breaks with U+2029, which are turned into CR LF here.
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

void RExtraMemo::SetSelection(int start, int length)
{
    const QString text = toPlainText();
    // A negative start or length counts as 0, and an end past the text stops at the document's end
    // through DocumentPosition.
    start = std::max(start, 0);
    const int end = start + std::max(length, 0);
    QTextCursor cursor = textCursor();
    cursor.setPosition(DocumentPosition(text, start));
    cursor.setPosition(DocumentPosition(text, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RExtraMemo::ReplaceSelection(const QString& text)
{
    QTextCursor cursor = textCursor();
    // The text goes in with '\n' line breaks, and the caret ends after it with no selection.
    cursor.insertText(ToDocumentText(text));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RExtraMemo::incUndoCounter()
{
    // Reaching the head drops the oldest step: with depth 3 and head 0, moving from current 2 to 0
    // pushes head to 1.
    UndoCurrent = (UndoCurrent + 1) % UndoDepth;
    if (UndoCurrent == UndoHead)
        UndoHead = (UndoCurrent + 1) % UndoDepth;
}

void RExtraMemo::decUndoCounter() { UndoCurrent = UndoCurrent == 0 ? UndoDepth - 1 : UndoCurrent - 1; }

void RExtraMemo::RecordStep(const QString& newText)
{
    // RecordStep must run before the edit, because it stores the selection about to be replaced
    // (its owner-form text and start) as the step's old side.
    SUndoStep& step = UndoRing[static_cast<size_t>(UndoCurrent)];
    step.newText = newText;
    step.oldText = SelText();
    step.selStart = SelStart();
    incUndoCounter();
    UndoTail = UndoCurrent;
}

void RExtraMemo::EMUndo()
{
    if (!CanUndo())
        return;
    // EMUndo steps back first, then selects the step's new text by its owner-form length from the
    // stored start and writes the old text over it.
    decUndoCounter();
    const SUndoStep& step = UndoRing[static_cast<size_t>(UndoCurrent)];
    Edited = 1;
    SetSelection(step.selStart, Length(step.newText));
    ReplaceSelection(step.oldText);
}

void RExtraMemo::EMRedo()
{
    if (!CanRedo())
        return;
    // Redo uses the slot at UndoCurrent before moving past it, selecting the old text's span and
    // writing the new text, the reverse of EMUndo.
    const SUndoStep& step = UndoRing[static_cast<size_t>(UndoCurrent)];
    Edited = 1;
    SetSelection(step.selStart, Length(step.oldText));
    ReplaceSelection(step.newText);
    UndoCurrent = (UndoCurrent + 1) % UndoDepth;
}

void RExtraMemo::EMCut()
{
    if (!textCursor().hasSelection())
        return;
    Edited = 1;
    // The step is recorded while the selection is still the text being cut, before the clipboard
    // copy and the removal.
    RecordStep(QString());
    QApplication::clipboard()->setText(SelText());
    ReplaceSelection(QString());
}

void RExtraMemo::EMCopy()
{
    if (textCursor().hasSelection())
        QApplication::clipboard()->setText(SelText());
}

void RExtraMemo::EMPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    // Going through EMType makes a paste one step, with its line breaks turned into CR LF.
    EMType(data->text());
}

void RExtraMemo::EMSelectAll() { selectAll(); }

void RExtraMemo::EMType(const QString& typed)
{
    // The step stores the owner form of the text, so its length matches the positions EMUndo
    // selects.
    const QString text = ToOwnerText(typed);
    Edited = 1;
    RecordStep(text);
    ReplaceSelection(text);
}

void RExtraMemo::EMReplace(
    int mode, const QString& findText, const QString& replacement, int matchCase, int wholeWord, int replaceAll)
{
    const QString replaceText = ToOwnerText(replacement);
    // mode 0 finds and mode 1 replaces; replaceAll counts only in mode 1.
    const bool all = mode == 1 && replaceAll != 0;
    if (findText.isEmpty()) {
        // Nothing to look for; a replace-all would never move on.
        setFocus();
        return;
    }
    QString text = Text();
    // For replace-all, the whole text before any change becomes the old side; the new side and
    // start 0 are set after the loop, so a single undo restores the document.
    if (all)
        UndoRing[static_cast<size_t>(UndoCurrent)].oldText = text;
    const QString key = matchCase ? findText : FoldAsciiCase(findText);
    QString haystack = matchCase ? text : FoldAsciiCase(text);
    // Find searches after the current selection, so repeating it moves past the match it selected.
    // Replace starts at the selection, so a selected match is itself replaced. A start at or past
    // the end goes back to 0.
    int p = SelStart() + (mode == 0 ? SelLength() : 0);
    if (p >= Length(text))
        p = 0;
    int count = 0;
    for (;;) {
        const int at = FindFrom(text, haystack, p, key, matchCase != 0, wholeWord != 0);
        if (at < 0) {
            if (all)
                break;
            UiServices::Instance().ShowMessage(QStringLiteral("No match strings"));
            if (mode == 1)
                Edited = 1;
            setFocus();
            return;
        }
        if (!all) {
            // A single replace selects the match, records it as one step and leaves the caret
            // after the replacement.
            SetSelection(at, Length(findText));
            if (mode == 1) {
                Edited = 1;
                RecordStep(replaceText);
                ReplaceSelection(replaceText);
                SetSelection(at + Length(replaceText), 0);
            }
            setFocus();
            return;
        }
        // text and haystack get the same edit at the same index and stay aligned; searching on
        // after the replacement keeps it from matching again. With "x ab ab", start 0 and "ab" to
        // "c", matches at 2 and 4 give "x c c", p reaches 5 (the length) and count is 2.
        text.replace(at, findText.size(), replaceText);
        haystack.replace(at, findText.size(), matchCase ? replaceText : FoldAsciiCase(replaceText));
        p = at + Length(replaceText);
        ++count;
        if (p >= Length(text))
            break;
    }
    Edited = 1;
    if (count > 0) {
        // The document is rewritten by one insert over all of it, and the caret goes after the
        // last replacement.
        QTextCursor cursor = textCursor();
        cursor.select(QTextCursor::Document);
        cursor.insertText(ToDocumentText(text));
        setTextCursor(cursor);
        SetSelection(p, 0);
    }
    // The step is recorded even with no match; with start 0 and the whole old text, undo selects
    // the entire new text and writes the old text back.
    SUndoStep& step = UndoRing[static_cast<size_t>(UndoCurrent)];
    step.newText = text;
    step.selStart = 0;
    incUndoCounter();
    UndoTail = UndoCurrent;
    UiServices::Instance().ShowMessage(QString::number(count) + QStringLiteral(" replaced."));
    setFocus();
}

void RExtraMemo::PopupMenuPopup()
{
    // The items are enabled to match the state at the moment the menu opens.
    const bool selected = textCursor().hasSelection();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    PMUndo->setEnabled(CanUndo());
    PMRedo->setEnabled(CanRedo());
    PMCut->setEnabled(selected);
    PMCopy->setEnabled(selected);
    PMPaste->setEnabled(data && data->hasText());
}

void RExtraMemo::PMFindClick()
{
    EMFindDialog->show();
    EMFindDialog->raise();
    EMFindDialog->activateWindow();
}

void RExtraMemo::PMFindSameClick()
{
    // With no search text yet, Find Same opens the dialog instead of searching.
    if (EMFindDialog->FindText().isEmpty()) {
        PMFindClick();
        return;
    }
    EMReplace(0, EMFindDialog->FindText(), QString(), EMFindDialog->MatchCase(), EMFindDialog->WholeWord(), 0);
}

void RExtraMemo::PMReplaceClick()
{
    EMReplaceDialog->show();
    EMReplaceDialog->raise();
    EMReplaceDialog->activateWindow();
}

void RExtraMemo::PMReplaceSameClick()
{
    if (EMReplaceDialog->FindText().isEmpty()) {
        PMReplaceClick();
        return;
    }
    EMReplace(1, EMReplaceDialog->FindText(), EMReplaceDialog->ReplaceText(), EMReplaceDialog->MatchCase(),
        EMReplaceDialog->WholeWord(), 0);
}

void RExtraMemo::EMFindDialogFind()
{
    EMFindDialog->close();
    EMReplace(0, EMFindDialog->FindText(), QString(), EMFindDialog->MatchCase(), EMFindDialog->WholeWord(), 0);
}

void RExtraMemo::TakeOverReplaceOptions()
{
    // Copies the replace dialog's text and options into the find dialog, so Find Same (Ctrl+G)
    // continues the last replace search.
    EMFindDialog->SetFindText(EMReplaceDialog->FindText());
    EMFindDialog->SetOptions(EMReplaceDialog->MatchCase(), EMReplaceDialog->WholeWord());
}

void RExtraMemo::EMReplaceDialogReplace(bool replaceAll)
{
    // The values are read before Replace All closes the dialog.
    const QString findText = EMReplaceDialog->FindText();
    const QString replaceText = EMReplaceDialog->ReplaceText();
    const int matchCase = EMReplaceDialog->MatchCase();
    const int wholeWord = EMReplaceDialog->WholeWord();
    if (replaceAll)
        EMReplaceDialog->close();
    EMReplace(1, findText, replaceText, matchCase, wholeWord, replaceAll ? 1 : 0);
    // After a single replace, a find from the caret selects the next match, ready for the next
    // Replace press.
    if (!replaceAll)
        EMReplace(0, findText, replaceText, matchCase, wholeWord, 0);
    TakeOverReplaceOptions();
}

void RExtraMemo::EMReplaceDialogFind()
{
    EMReplace(0, EMReplaceDialog->FindText(), EMReplaceDialog->ReplaceText(), EMReplaceDialog->MatchCase(),
        EMReplaceDialog->WholeWord(), 0);
    TakeOverReplaceOptions();
}

// Delete is swallowed: keyPressEvent returns at once and the control never sees the key.
bool RExtraMemo::RExtraMemoKeyDown(int key) { return key == Qt::Key_Delete; }

void RExtraMemo::RExtraMemoKeyPress(int character, const QString& text)
{
    Edited = 1;
    // Enter inserts CR LF as one recorded step.
    if (character == 13) {
        RecordStep(QStringLiteral("\r\n"));
        ReplaceSelection(QStringLiteral("\r\n"));
    } else if (character == 8) {
        // With no selection at the very start there is nothing to erase.
        const int start = SelStart();
        if (start == 0 && SelLength() == 0)
            return;
        if (SelLength() == 0) {
            // With no selection, the character before the caret is selected in document positions,
            // so the deletion is recorded like any selected text.
            const QString documentText = toPlainText();
            const int caret = textCursor().position();
            int from = caret - 1;
            // A surrogate pair goes as one character, so no half of it is left behind.
            if (from > 0 && documentText[from].isLowSurrogate() && documentText[from - 1].isHighSurrogate())
                --from;
            QTextCursor cursor = textCursor();
            cursor.setPosition(caret);
            cursor.setPosition(from, QTextCursor::KeepAnchor);
            setTextCursor(cursor);
        }
        RecordStep(QString());
        ReplaceSelection(QString());
    } else if (character == 9 || character >= 32) {
        RecordStep(text);
        ReplaceSelection(text);
    }
}

bool RExtraMemo::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The editing shortcuts belong to this control while it has the focus.
        auto* key = static_cast<QKeyEvent*>(e);
        // Shift is left out of the test, so Ctrl+Shift+Z counts as Ctrl+Z. Accepting the override
        // makes Qt deliver these keys to keyPressEvent rather than to shortcuts elsewhere in the
        // window.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_Z:
            case Qt::Key_B:
            case Qt::Key_X:
            case Qt::Key_C:
            case Qt::Key_V:
            case Qt::Key_A:
            case Qt::Key_F:
            case Qt::Key_G:
            case Qt::Key_T:
                e->accept();
                return true;
            default:
                break;
            }
        }
    }
    return QPlainTextEdit::event(e);
}

void RExtraMemo::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (RExtraMemoKeyDown(key))
        return;
    // Shift is masked out, so shifted characters are typed below and shifted navigation keys still
    // extend the selection in the base control.
    const Qt::KeyboardModifiers modifiers = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Z:
            PMUndoClick();
            return;
        case Qt::Key_B:
            PMRedoClick();
            return;
        case Qt::Key_X:
            PMCutClick();
            return;
        case Qt::Key_C:
            PMCopyClick();
            return;
        case Qt::Key_V:
            PMPasteClick();
            return;
        case Qt::Key_A:
            PMSelectAllClick();
            return;
        case Qt::Key_F:
            PMFindClick();
            return;
        case Qt::Key_G:
            PMFindSameClick();
            return;
        case Qt::Key_T:
            PMReplaceSameClick();
            return;
        default:
            break;
        }
    }
    if (IsNavigationKey(key)) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (modifiers != Qt::NoModifier) {
        // The control's own editing shortcuts would bypass the history.
        e->ignore();
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        RExtraMemoKeyPress(13, QString());
        return;
    case Qt::Key_Backspace:
        RExtraMemoKeyPress(8, QString());
        return;
    case Qt::Key_Tab:
        RExtraMemoKeyPress(9, QStringLiteral("\t"));
        return;
    default:
        break;
    }
    // Only the first character is checked and passed as the code, but the whole text is inserted
    // as one step.
    const QString text = e->text();
    if (text.isEmpty() || text[0].unicode() < 32) {
        e->ignore();
        return;
    }
    RExtraMemoKeyPress(text[0].unicode(), text);
}

void RExtraMemo::mousePressEvent(QMouseEvent* e)
{
    // Ctrl+click opens the popup menu instead of placing the caret.
    if (e->modifiers() & Qt::ControlModifier) {
        ShowPopup(e->globalPosition().toPoint());
        return;
    }
    QPlainTextEdit::mousePressEvent(e);
}

void RExtraMemo::contextMenuEvent(QContextMenuEvent* e) { ShowPopup(e->globalPos()); }

void RExtraMemo::ShowPopup(const QPoint& globalPos) { PopupMenu->exec(globalPos); }

void RExtraMemo::inputMethodEvent(QInputMethodEvent* e)
{
    // A finished commit with no composition pending becomes one recorded step; text still being
    // composed is left to the control.
    if (!e->commitString().isEmpty() && e->preeditString().isEmpty()) {
        EMType(e->commitString());
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

// Only mime data that holds text is accepted.
bool RExtraMemo::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void RExtraMemo::insertFromMimeData(const QMimeData* source)
{
    // A paste by the platform (the selection clipboard) is one recorded step like "Paste".
    if (source->hasText())
        EMType(source->text());
}

} // namespace korva
