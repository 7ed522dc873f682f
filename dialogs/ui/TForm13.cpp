/*
 * Lets the user pick the t values for a contour frame. FormShow copies up to selectionCount of the
 * frame's selections into SelectionList and sorts them. It then reads the t grid of ContourScalar
 * from the store into GridValues and ListBox1, with row i showing GridValues[i]. Select passes
 * each highlighted grid value to the shared InsertSelectedParameter and counts the refusals;
 * Remove drops the highlighted entries. Only OK writes SelectionList back into frame_. done runs
 * FormClose on every way out to release the grid values, and ContourScalar must be set before the
 * dialog is shown.
 */
#include "dialogs/ui/TForm13.h"

#include "dialogs/ParameterValues.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/UiServices.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva {

namespace {

bool AnySelected(const QListWidget* list) { return !list->selectedItems().isEmpty(); }

} // namespace

TForm13::TForm13(QWidget* owner, TKorvaHost& host, SContourSetting& frame)
    : QDialog(owner)
    , host_(host)
    , frame_(frame)
{
    setWindowTitle(QStringLiteral("selection of (t)"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("(t)"), this);
    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Label2 = new QLabel(QStringLiteral("Selected parameters"), this);
    ListBox2 = new QListWidget(this);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SpeedButton1 = new QPushButton(QStringLiteral("Select"), this);
    SpeedButton1->setAutoDefault(false);
    SpeedButton2 = new QPushButton(QStringLiteral("Remove"), this);
    SpeedButton2->setAutoDefault(false);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);

    // The grid's values and the selected ones, the buttons that move values between them in the
    // middle.
    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(SpeedButton1);
    moves->addSpacing(12);
    moves->addWidget(SpeedButton2);
    moves->addStretch(2);
    auto* lists = new QGridLayout;
    lists->setVerticalSpacing(2);
    lists->addWidget(Label1, 0, 0);
    lists->addWidget(Label2, 0, 2);
    lists->addWidget(ListBox1, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(ListBox2, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 10);
    layout->setSpacing(12);
    layout->addLayout(lists, 1);
    layout->addLayout(ButtonRow({Button1, Button2}));
    FixDialogSize(this, QSize(339, 326));

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm13::ListBox1Click);
    connect(ListBox2, &QListWidget::itemSelectionChanged, this, &TForm13::ListBox2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm13::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TForm13::SpeedButton2Click);
    connect(Button1, &QPushButton::clicked, this, &TForm13::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm13::Button2Click);
}

TForm13::~TForm13() = default;

void TForm13::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm13::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TForm13::FormShow()
{
    SelectionList.clear();
    // The min guards against a stored count larger than the array. On OK the count written back is
    // simply the size of the list.
    const int count = std::min(frame_.selectionCount, frame_.selections.Length());
    for (int i = 0; i < count; ++i)
        SelectionList.push_back(frame_.selections[i]);
    // A document may list its values in any order; the search below needs them ascending.
    SortSelectionsByT(SelectionList);

    GridValues.clear();
    GridValueCount = 0;
    if (const RKorvaDataLoader* store = host_.DataLoader()) {
        SScalarTable info;
        int mask = 0;
        int points = 0;
        int table = -1;
        // The grid is read only when the scalar's info loads, it has a t grid and that grid
        // reports points. The buffer is sized to points before the fetch, and a failed fetch
        // clears it, leaving GridValueCount 0 and the left list empty.
        if (store->GetScalarInfo(ContourScalar, &info) == 0 && info.tGrid >= 0
            && store->GetGridInfo(info.tGrid, mask, points, table, nullptr) == 0 && points > 0) {
            GridValues.assign(static_cast<size_t>(points), RParam {});
            if (store->GetGridValues(info.tGrid, GridValues) == 0)
                GridValueCount = points;
            else
                GridValues.clear();
        }
    }

    ListBox1->clear();
    for (int i = 0; i < GridValueCount; ++i)
        ListBox1->addItem(ParameterValueText(GridValues[static_cast<size_t>(i)].value[0]));
    DisplaySelectedParameters();
    SpeedButton1->setEnabled(AnySelected(ListBox1));
    Button1->setFocus();
}

void TForm13::DisplaySelectedParameters()
{
    ListBox2->clear();
    for (const RSelection& s : SelectionList)
        ListBox2->addItem(ParameterValueText(s.param.value[0]));
    // Rebuilt rows start unhighlighted, so after every rebuild Remove is disabled until the user
    // picks a row.
    SpeedButton2->setEnabled(AnySelected(ListBox2));
}

void TForm13::ListBox1Click() { SpeedButton1->setEnabled(AnySelected(ListBox1)); }

void TForm13::ListBox2Click() { SpeedButton2->setEnabled(AnySelected(ListBox2)); }

int TForm13::InsertSelectedParameter(const double* values)
{
    return korva::InsertSelectedParameter(SelectionList, values);
}

int TForm13::FindValueInSelParam(double value, double tolerance, int& position) const
{
    return korva::FindValueInSelParam(SelectionList, value, tolerance, position);
}

void TForm13::SpeedButton1Click()
{
    int refused = 0;
    // The loop is bounded by both the row count and GridValueCount. Values already listed are
    // counted as refused, and a single message covers them all after the loop.
    for (int i = 0; i < ListBox1->count() && i < GridValueCount; ++i) {
        if (ListBox1->item(i)->isSelected())
            refused += InsertSelectedParameter(GridValues[static_cast<size_t>(i)].value);
    }
    if (refused > 0)
        UiServices::Instance().ShowMessage(
            QStringLiteral("Some selected values already exist in the Selection List.\nThey were ignored."));
    DisplaySelectedParameters();
}

void TForm13::SpeedButton2Click()
{
    // Row i of ListBox2 is SelectionList[i], because DisplaySelectedParameters lists them in
    // order. Entries with no row are kept, and an empty display clears the list outright.
    if (ListBox2->count() == 0) {
        SelectionList.clear();
    } else {
        std::vector<RSelection> kept;
        for (int i = 0; i < static_cast<int>(SelectionList.size()); ++i) {
            if (i >= ListBox2->count() || !ListBox2->item(i)->isSelected())
                kept.push_back(SelectionList[static_cast<size_t>(i)]);
        }
        SelectionList = std::move(kept);
    }
    DisplaySelectedParameters();
}

void TForm13::Button1Click()
{
    const int count = static_cast<int>(SelectionList.size());
    // A fresh array is built and assigned, so the frame's old selections are replaced in full. The
    // count matches the new length, so a zero count empties the frame's selections.
    DynamicArray<RSelection> selections;
    selections.SetLength(count);
    for (int i = 0; i < count; ++i)
        selections[i] = SelectionList[static_cast<size_t>(i)];
    frame_.selections = selections;
    frame_.selectionCount = count;
    accept();
}

void TForm13::Button2Click() { reject(); }

void TForm13::FormClose()
{
    // This runs through done, so OK, Cancel and the window's close button all release the grid
    // values.
    GridValues.clear();
    GridValueCount = 0;
}

void ShowContourValuesDialog(QWidget* owner, TKorvaHost& host, SContourSetting& frame, int contourScalar)
{
    TScopedDialog<TForm13> dialog(std::in_place, owner, host, frame);
    dialog->ContourScalar = contourScalar;
    dialog.Exec();
}

} // namespace korva
