/*
 * A modal picker over the host's hand-over list of candidate variables. On the first show that the
 * program triggers, FormShow lists each candidate's name in order and clears SelectedScalarsOK.
 * Closing any way other than OK therefore leaves the answer false. OK marks, for each candidate
 * row, whether its line is highlighted, has KeepHighlightedRows trim the host list to those rows,
 * and then sets the flag. ShowVariablePicker sets the caption and runs the dialog.
 */
#include "dialogs/ui/TForm3.h"

#include "dialogs/VariablePicker.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva {

TForm3::TForm3(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ListBox1 = new QListWidget(this);
    // Extended selection lets Shift and Ctrl pick several variables at once.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(ButtonRow({Button1, Button2}, Qt::AlignHCenter));
    // Wider than the old resource's 196 pixels: the title bar shows "Select variable(s)" whole.
    FixDialogSize(this, QSize(256, 317));
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
}

TForm3::~TForm3()
{
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm3::FormShow()
{
    ListBox1->clear();
    for (const SSelectedScalar& row : host_.SelectedScalars())
        ListBox1->addItem(row.name);
    // The flag is reset before the user acts, so Cancel or the close box reports no answer.
    host_.SelectedScalarsOK() = false;
}

void TForm3::Button1Click()
{
    std::vector<SSelectedScalar>& rows = host_.SelectedScalars();
    // The list and the host rows are indexed in step. Rows with no list line keep the flag false.
    std::vector<bool> highlighted(rows.size(), false);
    for (int i = 0; i < ListBox1->count() && i < static_cast<int>(rows.size()); ++i)
        highlighted[static_cast<size_t>(i)] = ListBox1->item(i)->isSelected();
    KeepHighlightedRows(rows, highlighted);
    host_.SelectedScalarsOK() = true;
    accept();
}

void TForm3::Button2Click() { reject(); }

void ShowVariablePicker(QWidget* owner, TKorvaHost& host)
{
    TScopedDialog<TForm3> dialog(std::in_place, owner, host);
    // The caption is set between construction and exec.
    dialog->setWindowTitle(QStringLiteral("Select variable(s)"));
    dialog.Exec();
}

} // namespace korva
