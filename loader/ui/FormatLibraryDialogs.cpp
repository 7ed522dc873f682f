/*
 * Builds the three format-library dialogs with fixed geometry, and each one refills its list from
 * the shared FormatLibrary in FormShow whenever the program shows it. Built-in formats fill the
 * first BuiltinFormatCount entries of FormatList and user formats follow them, so row r of a list
 * of user formats is entry BuiltinFormatCount + r. TForm8 leaves its choice in FormatIndex. TForm9
 * appends a format or overwrites one in place. TForm10 edits a private copy of the user formats
 * and writes it back only on OK. Both saving dialogs write the library file before they close.
 */
#include "loader/ui/FormatLibraryDialogs.h"

#include "platform/OutputTarget.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogControls.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

namespace korva {

namespace {

// Fixed-size dialog with only a system menu.
void SetUpFixedDialog(QDialog* dialog, const QString& caption, int width, int height)
{
    dialog->setWindowTitle(caption);
    dialog->setFixedSize(width, height);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// The default button is made auto-default and the other button is not, so Enter presses OK even
// while the focus is on Cancel.
QPushButton* AddButton(QDialog* dialog, const QString& caption, int x, int y, bool isDefault)
{
    auto* button = new QPushButton(caption, dialog);
    button->setGeometry(x, y, 75, 25);
    button->setDefault(isDefault);
    button->setAutoDefault(isDefault);
    return button;
}

// Writes the library file at once, as a document is saved: a format the user saved is kept
// whatever happens to the program before the data loader closes. A failure is said; the
// change stays marked, and the data loader's close tries again.
void WriteLibraryNow(const FormatLibrary& library)
{
    // Without a library folder there is no file to write, and the change stays in memory only.
    if (!library.LibraryFolder)
        return;
    QString why;
    // why receives the reason for a failed save so the message can show it; any other result shows
    // nothing.
    if (library.SaveFormatText(*library.LibraryFolder, &why) == FormatLibrarySaved::Failed)
        UiServices::Instance().ShowMessage(CannotWriteFileMessage(FormatLibraryPath(*library.LibraryFolder), why));
}

} // namespace

TForm8::TForm8(QWidget* owner, FormatLibrary& library)
    : QDialog(owner)
    , library_(library)
{
    SetUpFixedDialog(this, QStringLiteral("Select data format"), 404, 322);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(8, 8, 388, 265);
    Button1 = AddButton(this, QStringLiteral("OK"), 240, 285, true);
    Button2 = AddButton(this, QStringLiteral("Cancel"), 321, 285, false);
    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
}

void TForm8::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only a show made by the program refills the list; a spontaneous show from the window system,
    // such as restoring a minimized window, keeps the user's current row.
    if (!e->spontaneous())
        FormShow();
}

void TForm8::FormShow()
{
    // The index is reset first, so Cancel, or OK on an empty list, leaves FormatIndex at -1 for
    // the caller.
    library_.FormatIndex = -1;
    ListBox1->clear();
    for (const SFormatText& entry : library_.FormatList)
        ListBox1->addItem(entry.isUser ? QStringLiteral("* ") + entry.description : entry.description);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    Button1->setFocus();
}

void TForm8::Button1Click()
{
    const int row = ListBox1->currentRow();
    // With no valid row, FormatIndex stays -1, but the dialog is still accepted.
    if (row >= 0 && row < static_cast<int>(library_.FormatList.size()))
        library_.FormatIndex = row;
    accept();
}

void TForm8::Button2Click() { reject(); }

TForm9::TForm9(QWidget* owner, FormatLibrary& library, const QStringList& script)
    : QDialog(owner)
    , library_(library)
    , script_(script)
{
    SetUpFixedDialog(this, QStringLiteral("Save format script"), 397, 281);
    RadioButton1 = new QRadioButton(QStringLiteral("Add new format"), this);
    RadioButton1->setGeometry(8, 8, 200, 20);
    LabeledEdit1Label = new QLabel(QStringLiteral("Description :"), this);
    LabeledEdit1Label->setGeometry(24, 34, 80, 21);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setGeometry(104, 34, 285, 21);
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    RadioButton2 = new QRadioButton(QStringLiteral("Replace selected format"), this);
    RadioButton2->setGeometry(8, 64, 200, 20);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(24, 88, 365, 150);
    Button1 = AddButton(this, QStringLiteral("OK"), 233, 248, true);
    Button2 = AddButton(this, QStringLiteral("Cancel"), 314, 248, false);
    connect(RadioButton1, &QRadioButton::clicked, this, &TForm9::RadioButton1Click);
    // Both radio buttons share one handler that reads both states, so either click updates the
    // edit field and the list together.
    connect(RadioButton2, &QRadioButton::clicked, this, &TForm9::RadioButton1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm9::Button2Click);
}

void TForm9::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm9::FormShow()
{
    library_.FormatIndex = -1;
    ListBox1->clear();
    for (size_t i = static_cast<size_t>(library_.BuiltinFormatCount); i < library_.FormatList.size(); ++i)
        ListBox1->addItem(QStringLiteral("* ") + library_.FormatList[i].description);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    LabeledEdit1->setText(library_.FormatDescription);
    // Adding a new format is the starting choice; RadioButton1Click then enables only the
    // description field.
    RadioButton1->setChecked(true);
    RadioButton1Click();
    Button1->setFocus();
}

void TForm9::RadioButton1Click()
{
    LabeledEdit1->setEnabled(RadioButton1->isChecked());
    ListBox1->setEnabled(RadioButton2->isChecked());
}

void TForm9::Button1Click()
{
    // A line "\END" would close the block early when the library is read back, and the rest of
    // the script would be lost.
    if (HasBlockEndLine(script_)) {
        UiServices::Instance().ShowMessage(
            QStringLiteral("This format script cannot be saved: it holds a line \"\\END\", which ends a format in "
                           "the format library. Change that line first."));
        return;
    }
    if (RadioButton1->isChecked()) {
        // The new format goes after all existing ones, with the description exactly as typed,
        // empty included.
        library_.FormatList.push_back(SFormatText {LabeledEdit1->text(), script_, 1, 0});
    } else {
        // Replacing swaps only the lines, and the chosen format keeps its description; when there
        // are no user formats the row is invalid and nothing is replaced.
        const int row = ListBox1->currentRow();
        if (row >= 0 && row < library_.UserFormatCount())
            library_.FormatList[static_cast<size_t>(library_.BuiltinFormatCount + row)].lines = script_;
    }
    library_.FormatModified = true;
    WriteLibraryNow(library_);
    accept();
}

void TForm9::Button2Click() { reject(); }

TForm10::TForm10(QWidget* owner, FormatLibrary& library)
    : QDialog(owner)
    , library_(library)
{
    SetUpFixedDialog(this, QStringLiteral("Maintenance user format"), 472, 349);
    ListBox1 = new TListBox(this);
    ListBox1->setGeometry(8, 8, 353, 233);
    BitBtn1 = new QToolButton(this);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BitBtn1->setGeometry(372, 8, 33, 33);
    BitBtn2 = new QToolButton(this);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    BitBtn2->setGeometry(372, 48, 33, 33);
    SpeedButton3 = new QPushButton(QStringLiteral("Delete"), this);
    SpeedButton3->setGeometry(372, 96, 89, 25);
    LabeledEdit1Label = new QLabel(QStringLiteral("Description :"), this);
    LabeledEdit1Label->setGeometry(8, 252, 80, 21);
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setGeometry(88, 252, 273, 21);
    LabeledEdit1Label->setBuddy(LabeledEdit1);
    SpeedButton4 = new QPushButton(QStringLiteral("Confirm"), this);
    SpeedButton4->setGeometry(372, 250, 89, 25);
    Button1 = AddButton(this, QStringLiteral("OK"), 305, 314, true);
    Button2 = AddButton(this, QStringLiteral("Cancel"), 386, 314, false);
    connect(ListBox1, &TListBox::Click, this, &TForm10::ListBox1Click);
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm10::LabeledEdit1Change);
    connect(SpeedButton4, &QPushButton::clicked, this, &TForm10::SpeedButton4Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TForm10::SpeedButton3Click);
    connect(BitBtn1, &QToolButton::clicked, this, &TForm10::BitBtn1Click);
    connect(BitBtn2, &QToolButton::clicked, this, &TForm10::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm10::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm10::Button2Click);
}

void TForm10::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TForm10::FormShow()
{
    // The dialog works on copies with their deleted flags cleared, so nothing reaches the library
    // before OK and Cancel just drops UserFormats.
    UserFormats.clear();
    for (size_t i = static_cast<size_t>(library_.BuiltinFormatCount); i < library_.FormatList.size(); ++i) {
        SFormatText copy = library_.FormatList[i];
        copy.deleted = 0;
        UserFormats.push_back(copy);
    }
    {
        // Signals are blocked while the list is filled and its row is set; ListBox1Click then runs
        // once by hand to set the buttons and the description.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->clear();
        for (const SFormatText& entry : UserFormats)
            ListBox1->addItem(entry.description);
        // With no user formats this is -1, which also clears the list's current row.
        SelectedFormat = UserFormats.empty() ? -1 : 0;
        ListBox1->setCurrentRow(SelectedFormat);
    }
    ListBox1Click();
    Button1->setFocus();
}

void TForm10::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    const int count = static_cast<int>(UserFormats.size());
    // With no valid row every editing control is disabled and SelectedFormat becomes -1, so the
    // button handlers do nothing.
    if (row < 0 || row >= count) {
        BitBtn1->setEnabled(false);
        BitBtn2->setEnabled(false);
        SpeedButton3->setEnabled(false);
        SpeedButton4->setEnabled(false);
        LabeledEdit1->setEnabled(false);
        SelectedFormat = -1;
        return;
    }
    const SFormatText& entry = UserFormats[static_cast<size_t>(row)];
    SpeedButton3->setEnabled(true);
    // Up needs a row above and down needs a row below: with 3 rows and row 2 selected, up is on
    // and down is off.
    BitBtn1->setEnabled(row > 0);
    BitBtn2->setEnabled(row < count - 1);
    // setText fires textChanged, which enables Confirm through LabeledEdit1Change, so Confirm is
    // disabled afterwards to light up only for the user's own typing. A format marked deleted
    // cannot be renamed until it is restored.
    LabeledEdit1->setText(entry.description);
    LabeledEdit1->setEnabled(entry.deleted == 0);
    SpeedButton4->setEnabled(false);
    SelectedFormat = row;
}

void TForm10::LabeledEdit1Change() { SpeedButton4->setEnabled(true); }

void TForm10::SpeedButton4Click()
{
    if (SelectedFormat < 0 || SelectedFormat >= static_cast<int>(UserFormats.size()))
        return;
    UserFormats[static_cast<size_t>(SelectedFormat)].description = LabeledEdit1->text();
    DisplayUserDescription();
}

void TForm10::SpeedButton3Click()
{
    if (SelectedFormat < 0 || SelectedFormat >= static_cast<int>(UserFormats.size()))
        return;
    int& deleted = UserFormats[static_cast<size_t>(SelectedFormat)].deleted;
    // Delete toggles, so pressing it again on a deleted row restores that row.
    deleted = deleted ? 0 : 1;
    DisplayUserDescription();
}

void TForm10::SetRowText(int row)
{
    const SFormatText& entry = UserFormats[static_cast<size_t>(row)];
    // Deleted rows show "~DELETED~" in front of the description until OK drops them.
    ListBox1->item(row)->setText(entry.deleted ? QStringLiteral("~DELETED~") + entry.description : entry.description);
}

void TForm10::DisplayUserDescription()
{
    if (SelectedFormat >= 0 && SelectedFormat < static_cast<int>(UserFormats.size()))
        SetRowText(SelectedFormat);
    // Running ListBox1Click again applies a toggled deletion to the edit field and turns Confirm
    // off after a rename.
    ListBox1Click();
}

void TForm10::Exchange(int row, int other)
{
    const int count = static_cast<int>(UserFormats.size());
    // Moving up from row 0, moving down from the last row, or moving with no selection
    // (SelectedFormat -1) gives an index out of range and is ignored.
    if (row < 0 || row >= count || other < 0 || other >= count)
        return;
    std::swap(UserFormats[static_cast<size_t>(row)], UserFormats[static_cast<size_t>(other)]);
    SetRowText(row);
    SetRowText(other);
    SelectedFormat = other;
    {
        // The selection follows the moved format with the list's signals blocked; ListBox1Click
        // then sets the buttons for the new row.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->setCurrentRow(other);
    }
    ListBox1Click();
}

// With SelectedFormat 2, up swaps rows 2 and 1 and leaves row 1 selected.
void TForm10::BitBtn1Click() { Exchange(SelectedFormat, SelectedFormat - 1); }

void TForm10::BitBtn2Click() { Exchange(SelectedFormat, SelectedFormat + 1); }

void TForm10::Button1Click()
{
    // Built-in entries stay. User formats are rebuilt in this dialog's order, dropping those
    // marked deleted and storing the rest with the flag cleared.
    library_.FormatList.resize(static_cast<size_t>(library_.BuiltinFormatCount));
    for (const SFormatText& entry : UserFormats) {
        if (!entry.deleted)
            library_.FormatList.push_back(SFormatText {entry.description, entry.lines, entry.isUser, 0});
    }
    library_.FormatModified = true;
    WriteLibraryNow(library_);
    accept();
}

void TForm10::Button2Click() { reject(); }

} // namespace korva
