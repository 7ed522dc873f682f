#include "loader/ui/RExtraMemo.h"

#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace korva {
namespace {

class ExtraMemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_unique<QWidget>();
        memo = new RExtraMemo(owner.get(), QStringLiteral("ＭＳ ゴシック"), 9, 1000);
        owner->resize(300, 200);
        memo->resize(300, 200);
        owner->show();
        memo->setFocus();
    }

    void Type(const QString& text) { QTest::keyClicks(memo, text); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(memo, key, modifiers); }
    void Put(const QString& text, int caret)
    {
        memo->SetText(text);
        memo->SetSelection(caret, 0);
    }

    ScriptedUiServices ui;
    std::unique_ptr<QWidget> owner;
    RExtraMemo* memo = nullptr;
};

TEST_F(ExtraMemoTest, RingKeepsDepthLessOneSteps)
{
    // A small ring wraps the same way as the dialog's ring of 1000.
    constexpr int kDepth = 10;
    auto* small = new RExtraMemo(owner.get(), QStringLiteral("ＭＳ ゴシック"), 9, kDepth);
    small->show();
    small->setFocus();
    QTest::keyClicks(small, QString(25, u'a'));
    ASSERT_EQ(small->Text().size(), 25);
    int undone = 0;
    while (small->CanUndo() && undone < 100) {
        QTest::keyClick(small, Qt::Key_Z, Qt::ControlModifier);
        ++undone;
    }
    EXPECT_EQ(undone, kDepth - 1);
    EXPECT_EQ(small->Text(), QString(25 - (kDepth - 1), u'a'));
    QTest::keyClick(small, Qt::Key_Z, Qt::ControlModifier); // one more undo does nothing
    EXPECT_EQ(small->Text(), QString(25 - (kDepth - 1), u'a'));
    // Everything undone can be redone.
    for (int i = 0; i < kDepth - 1; ++i)
        small->EMRedo();
    EXPECT_EQ(small->Text(), QString(25, u'a'));
    EXPECT_FALSE(small->CanRedo());
}

TEST_F(ExtraMemoTest, LineBreaksCountTwoAndBackspaceTakesThePair)
{
    Type("ab");
    Key(Qt::Key_Return);
    Type("cd");
    EXPECT_EQ(memo->Text(), "ab\r\ncd");
    EXPECT_EQ(memo->SelStart(), 6);
    EXPECT_EQ(memo->Lines(), QStringList({"ab", "cd"}));
    const SUndoStep& enter = memo->UndoRing[2];
    EXPECT_EQ(enter.newText, "\r\n");
    EXPECT_EQ(enter.selStart, 2);

    memo->SetSelection(4, 0); // start of the second line
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo->Text(), "abcd");
    EXPECT_EQ(memo->SelStart(), 2);
    const SUndoStep& back = memo->UndoRing[memo->UndoCurrent - 1];
    EXPECT_EQ(back.oldText, "\r\n");
    EXPECT_EQ(back.selStart, 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "ab\r\ncd");

    // A selection over a line break is taken as CR LF.
    memo->SetSelection(1, 4);
    EXPECT_EQ(memo->SelText(), "b\r\nc");
    EXPECT_EQ(memo->SelLength(), 4);
}

TEST_F(ExtraMemoTest, KeyRules)
{
    // Backspace at the very start records nothing but marks the text edited.
    Put("xy", 0);
    memo->Edited = 0;
    Key(Qt::Key_Backspace);
    EXPECT_EQ(memo->Text(), "xy");
    EXPECT_FALSE(memo->CanUndo());
    EXPECT_EQ(memo->Edited, 1);

    // Delete, also with Shift, and the control's own editing shortcuts change nothing.
    memo->SetSelection(1, 0);
    for (auto [key, modifiers] : std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> {
             {Qt::Key_Delete, Qt::NoModifier},
             {Qt::Key_Delete, Qt::ShiftModifier},
             {Qt::Key_Backspace, Qt::ControlModifier},
             {Qt::Key_Delete, Qt::ControlModifier},
             {Qt::Key_K, Qt::ControlModifier},
             {Qt::Key_Y, Qt::ControlModifier},
             {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
             {Qt::Key_Insert, Qt::ShiftModifier},
         }) {
        Key(key, modifiers);
        EXPECT_EQ(memo->Text(), "xy") << key;
    }
    EXPECT_FALSE(memo->CanUndo());

    // Tab goes in as text; a selection is replaced by what is typed, in one step.
    Key(Qt::Key_Tab);
    EXPECT_EQ(memo->Text(), "x\ty");
    memo->SetSelection(0, 2);
    Type("Q");
    EXPECT_EQ(memo->Text(), "Qy");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "x\ty");

    // Undo then typing gives up the redo.
    EXPECT_TRUE(memo->CanRedo());
    Type("z");
    EXPECT_FALSE(memo->CanRedo());
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(memo->Text().size(), 4);
}

TEST_F(ExtraMemoTest, ClipboardCommandsAndMenuEnabling)
{
    Put("one two", 0);
    memo->PopupMenuPopup();
    EXPECT_FALSE(memo->PMUndo->isEnabled());
    EXPECT_FALSE(memo->PMCut->isEnabled());
    EXPECT_FALSE(memo->PMCopy->isEnabled());
    EXPECT_EQ(memo->PopupMenu->actions().size(), 12);

    memo->SetSelection(0, 4);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "two");
    EXPECT_EQ(QApplication::clipboard()->text(), "one ");
    memo->SetSelection(3, 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "twoone ");
    memo->PopupMenuPopup();
    EXPECT_TRUE(memo->PMUndo->isEnabled());
    EXPECT_FALSE(memo->PMRedo->isEnabled());
    EXPECT_TRUE(memo->PMPaste->isEnabled());

    Key(Qt::Key_Z, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "one two");

    // Pasted line breaks of any kind become CR LF, so the step's length fits the text.
    QApplication::clipboard()->setText("a\nb\rc");
    memo->SetSelection(3, 0);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "onea\r\nb\r\nc two");
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "one two");
    // Cut and copy without a selection do nothing, also through their shortcuts.
    memo->SetSelection(2, 0);
    QApplication::clipboard()->setText("kept");
    Key(Qt::Key_X, Qt::ControlModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_EQ(memo->Text(), "one two");
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(memo->SelLength(), 7);
}

TEST_F(ExtraMemoTest, OutsideTextKeepsHistoryAndEditedFlag)
{
    Type("abc");
    memo->Edited = 0;
    memo->SetText("$1D\r\nt");
    EXPECT_EQ(memo->Edited, 0);
    EXPECT_TRUE(memo->CanUndo()); // the history stays and applies to the new text
    memo->EMUndo();
    EXPECT_EQ(memo->Edited, 1);
}

struct SearchCase {
    const char* name;
    const char* text;
    int caret;
    const char* find;
    int matchCase;
    int wholeWord;
    int selStart; // -1: "No match strings"
    int selLength;
};

TEST_F(ExtraMemoTest, FindCases)
{
    const SearchCase cases[] = {
        {"plain after caret", "grid grid1 grid", 1, "grid", 1, 0, 5, 4},
        {"whole word skips grid1", "grid grid1 grid", 1, "grid", 1, 1, 11, 4},
        {"whole word rest of a word", "grid", 2, "id", 1, 1, 2, 2},
        {"several tokens never match", "a b", 0, "a b", 0, 1, -1, 0},
        {"bracket token never matches", "f(x)", 0, "f(", 0, 1, -1, 0},
        {"folds a to z only", "Grid", 0, "gRID", 0, 0, 0, 4},
        {"no folding beyond a to z", "\u00e9t\u00e9", 0, "\u00c9T", 0, 0, -1, 0},
        {"match case", "Grid grid", 0, "grid", 1, 0, 5, 4},
        {"positions over line breaks", "ab\r\ncd\r\ncd", 0, "cd", 0, 0, 4, 2},
        {"wraps only from the end", "x y x", 5, "x", 0, 0, 0, 1},
        {"no wrap from the middle", "x y z", 2, "x", 0, 0, -1, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.ClearShown();
        Put(QString::fromUtf8(c.text), c.caret);
        memo->EMReplace(0, QString::fromUtf8(c.find), QString(), c.matchCase, c.wholeWord, 0);
        if (c.selStart < 0) {
            EXPECT_EQ(ui.Texts(), QStringList {"No match strings"});
        } else {
            EXPECT_TRUE(ui.Texts().isEmpty());
            EXPECT_EQ(memo->SelStart(), c.selStart);
            EXPECT_EQ(memo->SelLength(), c.selLength);
        }
    }
}

TEST_F(ExtraMemoTest, FindSameWalksTheMatches)
{
    Put("v v v.", 0);
    // With no search text, "Find Same" opens the find dialog.
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(memo->EMFindDialog->isVisible());
    EXPECT_FALSE(memo->EMFindDialog->FindNextButton->isEnabled());
    memo->EMFindDialog->FindEdit->setText("v");
    EXPECT_TRUE(memo->EMFindDialog->FindNextButton->isEnabled());
    QTest::mouseClick(memo->EMFindDialog->FindNextButton, Qt::LeftButton);
    EXPECT_FALSE(memo->EMFindDialog->isVisible());
    EXPECT_EQ(memo->SelStart(), 0);
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(memo->SelStart(), 2);
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(memo->SelStart(), 4);
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(ui.Texts(), QStringList {"No match strings"});
    // Not at the end of the text: no wrap, the same answer.
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(ui.Texts().size(), 2);
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(memo->SelStart(), 0);
    EXPECT_EQ(memo->SelLength(), 1);
}

TEST_F(ExtraMemoTest, ReplaceAllFromCaretOrWholeTextIsOneStep)
{
    // From the middle: only the matches after the caret.
    Put("a.a.a.a", 3);
    memo->EMReplace(1, "a", "bb", 0, 0, 1);
    EXPECT_EQ(memo->Text(), "a.a.bb.bb");
    EXPECT_EQ(ui.Texts().last(), "2 replaced.");
    // From the very end: the search wraps and takes them all.
    Put("a.a.a.a", 7);
    memo->EMReplace(1, "A", "c", 0, 0, 1);
    EXPECT_EQ(memo->Text(), "c.c.c.c");
    EXPECT_EQ(ui.Texts().last(), "4 replaced.");
    EXPECT_EQ(memo->SelStart(), 7);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "a.a.a.a");
    Key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "c.c.c.c");
    // A replacement that holds the search text does not loop.
    Put("ab", 2);
    memo->EMReplace(1, "a", "aa", 0, 0, 1);
    EXPECT_EQ(memo->Text(), "aab");
    // Nothing found: the count is still reported, the text unchanged.
    Put("xyz", 0);
    memo->EMReplace(1, "q", "r", 0, 0, 1);
    EXPECT_EQ(memo->Text(), "xyz");
    EXPECT_EQ(ui.Texts().last(), "0 replaced.");
    // An empty search text does nothing at all.
    ui.ClearShown();
    const int current = memo->UndoCurrent;
    memo->EMReplace(1, "", "r", 0, 0, 1);
    memo->EMReplace(0, "", "", 0, 0, 0);
    EXPECT_TRUE(ui.Texts().isEmpty());
    EXPECT_EQ(memo->UndoCurrent, current);
}

TEST_F(ExtraMemoTest, ReplaceDialogFlow)
{
    Put("n1 n2 n1 n1", 0);
    memo->PMReplaceClick();
    FindReplaceDialog* dialog = memo->EMReplaceDialog;
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->ReplaceAllButton->isEnabled());
    dialog->FindEdit->setText("n1");
    dialog->ReplaceEdit->setText("count");
    dialog->WholeWordBox->setChecked(true);
    EXPECT_TRUE(dialog->ReplaceButton->isEnabled());
    // "Replace" replaces the match at the caret and selects the next one.
    QTest::mouseClick(dialog->ReplaceButton, Qt::LeftButton);
    EXPECT_EQ(memo->Text(), "count n2 n1 n1");
    EXPECT_EQ(memo->SelStart(), 9);
    EXPECT_EQ(memo->SelLength(), 2);
    // The find dialog continues the same search.
    EXPECT_EQ(memo->EMFindDialog->FindText(), "n1");
    EXPECT_EQ(memo->EMFindDialog->WholeWord(), 1);
    // "Replace Same" replaces the selected match.
    Key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), "count n2 count n1");
    QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(memo->Text(), "count n2 count count");
    EXPECT_EQ(ui.Texts().last(), "1 replaced.");
    memo->EMUndo();
    memo->EMUndo();
    memo->EMUndo();
    EXPECT_EQ(memo->Text(), "n1 n2 n1 n1");
}

} // namespace
} // namespace korva
