/*
 * Shows what the data loader holds and lets the user rename its variables. On the first show,
 * FormShow reads every variable's table and name through the host, adds one list line per variable
 * and selects the first. Each selection saves the name typed for the previously chosen variable,
 * then rebuilds the tree model from the chosen variable's grids. The model maps a TDataViewTree
 * onto Qt indexes and asks the tree for a row's text only when data() is called. OK copies the
 * edited names back into the host's list and sets the redraw request; Cancel or closing leaves the
 * host's names as they were.
 */
#include "dialogs/ui/TForm6.h"

#include "loader/RKorvaDataLoader.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ScopedDialog.h"
#include "plots/KorvaHost.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace korva {

namespace {

// Model ids: a grid node is its number + 1; a line below grid node g carries g | kLeafTag.
constexpr quintptr kLeafTag = quintptr(1) << (sizeof(quintptr) * 8 - 1);

} // namespace

TDataViewModel::TDataViewModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

// Wraps the change in a model reset, so the view drops every index it held and reads rows, parents
// and texts again afterwards.
void TDataViewModel::Change(const std::function<void(TDataViewTree&)>& change)
{
    beginResetModel();
    change(tree_);
    endResetModel();
}

void TDataViewModel::Clear()
{
    Change([](TDataViewTree& tree) { tree.Clear(); });
}

QModelIndex TDataViewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid()) {
        if (row >= tree_.TopCount())
            return QModelIndex();
        // Top rows carry their tree node number plus one, e.g. node 0 gets id 1; the minus one in
        // each lookup below undoes this.
        return createIndex(row, 0, static_cast<quintptr>(tree_.Top(row).index) + 1);
    }
    const quintptr id = parent.internalId();
    // A value line has no rows below it, so it cannot be a parent.
    if (id & kLeafTag)
        return QModelIndex();
    const int gridNode = static_cast<int>(id - 1);
    if (row >= tree_.ChildCount(gridNode))
        return QModelIndex();
    // A nested grid gets its own node id so it can have rows of its own; any other child is a
    // value line whose id keeps only its parent's node with the top bit set, e.g. a line under
    // node 3 gets id 3 | kLeafTag, and it finds itself again by its row.
    const TDataViewTree::Node child = tree_.Child(gridNode, row);
    if (child.kind == TDataViewTree::Kind::Grid)
        return createIndex(row, 0, static_cast<quintptr>(child.index) + 1);
    return createIndex(row, 0, static_cast<quintptr>(gridNode) | kLeafTag);
}

QModelIndex TDataViewModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    const quintptr id = child.internalId();
    int gridNode = -1;
    // A value line's parent is the grid node stored in its id; a grid's parent is looked up in the
    // tree, and a top grid, whose parent is below zero, has none.
    if (id & kLeafTag) {
        gridNode = static_cast<int>(id & ~kLeafTag);
    } else {
        gridNode = tree_.Parent(static_cast<int>(id - 1));
        if (gridNode < 0)
            return QModelIndex();
    }
    // The parent is rebuilt with the same node-plus-one id that index() gives a grid, at that
    // grid's row under its own parent.
    return createIndex(tree_.Row(gridNode), 0, static_cast<quintptr>(gridNode) + 1);
}

int TDataViewModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return tree_.TopCount();
    const quintptr id = parent.internalId();
    if (parent.column() != 0 || (id & kLeafTag))
        return 0;
    return tree_.ChildCount(static_cast<int>(id - 1));
}

int TDataViewModel::columnCount(const QModelIndex&) const { return 1; }

bool TDataViewModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TDataViewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return QVariant();
    const quintptr id = index.internalId();
    // A value line's text needs both the parent node and the row, since its id holds nothing more.
    if (id & kLeafTag) {
        const int gridNode = static_cast<int>(id & ~kLeafTag);
        return tree_.Text(gridNode, tree_.Child(gridNode, index.row()));
    }
    return tree_.GridText(static_cast<int>(id - 1));
}

TForm6::TForm6(QWidget* owner, TKorvaHost& host)
    : QDialog(owner)
    , host_(host)
{
    setWindowTitle(QStringLiteral("Data"));
    ApplyDialogLook(this, Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("Total data count : "), this);
    ListBox1 = new TListBox(this);
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::Monospace);
    listFont.setPixelSize(12);
    ListBox1->setFont(listFont); // the lines line up their columns with blanks
    LabeledEdit1 = new TLabeledEdit(QStringLiteral("Variable name : "), this);

    Label2 = new QLabel(QStringLiteral("parameters"), this);
    TreeView1 = new QTreeView(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true); // rows are laid out without asking each one
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setFont(listFont);
    TreeModel = new TDataViewModel(this);
    TreeView1->setModel(TreeModel);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setAutoDefault(false);

    // The variables with the name edit under them; the chosen one's parameters beside them.
    auto* variables = new QVBoxLayout;
    variables->setSpacing(2);
    variables->addWidget(Label1);
    variables->addWidget(ListBox1, 1);
    variables->addSpacing(8);
    variables->addLayout(LabeledEditCell(LabeledEdit1));
    auto* parameters = new QVBoxLayout;
    parameters->setSpacing(2);
    parameters->addWidget(Label2);
    parameters->addWidget(TreeView1, 1);
    parameters->addSpacing(8);
    parameters->addLayout(ButtonRow({Button1, Button2}));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 12);
    layout->setSpacing(12);
    layout->addLayout(variables, 1);
    layout->addLayout(parameters, 1);
    FixDialogSize(this, QSize(537, 347));

    connect(ListBox1, &TListBox::Click, this, &TForm6::ListBox1Click);
    connect(LabeledEdit1, &QLineEdit::textChanged, this, &TForm6::LabeledEdit1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
}

TForm6::~TForm6() = default;

void TForm6::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show that the program itself causes fills the dialog; a spontaneous show from
    // the window system, or any later one, keeps the user's edits.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TForm6::done(int result)
{
    // Releases the copies before the dialog ends, whether accept or reject brought it here.
    FormClose();
    QDialog::done(result);
}

void TForm6::FormShow()
{
    // Cleared on opening; within this dialog only OK sets it again, so ShowDataDialog reports a
    // rebuild only after OK.
    host_.SetRedrawRequest(false);
    ListBox1->ClearLines();
    TreeModel->Clear();
    ScalarName.clear();
    ScalarInfo.clear();
    const RKorvaDataLoader* store = host_.DataLoader();
    // Without a loader the dialog shows a total of zero and an empty list.
    const int total = store ? store->GetTotalDataCount() : 0;
    Label1->setText(QStringLiteral("Total data count : ") + QString::number(total));
    const int count = store ? store->GetScalarCount() : 0;
    if (count > 0) {
        ScalarInfo.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            SScalarTable& info = ScalarInfo[static_cast<size_t>(i)];
            store->GetScalarInfo(i, &info);
            ScalarName << host_.GetScalarName(i);
            ListBox1->AddLine(ScalarListLine(i, info, ScalarName.back()));
        }
    }
    // With no variables the selection is -1, and ListBox1Click then only clears the tree.
    ListBox1->SetItemIndex(ListBox1->Count() > 0 ? 0 : -1);
    // Matching CurrentIndex to the selection first keeps ListBox1Click from writing the name
    // field's old text over the first variable's name.
    CurrentIndex = ListBox1->ItemIndex();
    ListBox1Click();
    Button1->setFocus();
}

void TForm6::ListBox1Click()
{
    TreeModel->Clear();
    const int selected = ListBox1->ItemIndex();
    // The field still holds the name for the variable chosen before; that name is saved before the
    // field shows the new variable's name.
    if (CurrentIndex >= 0 && CurrentIndex != selected && CurrentIndex < ScalarName.size())
        ScalarName[CurrentIndex] = LabeledEdit1->Text();
    if (selected < 0 || selected >= static_cast<int>(ScalarInfo.size()))
        return;
    CurrentIndex = selected;
    LabeledEdit1->SetText(ScalarName.value(selected));
    const SScalarTable& info = ScalarInfo[static_cast<size_t>(selected)];
    const RKorvaDataLoader* store = host_.DataLoader();
    if (!store)
        return;
    // The description comes from the store, but a damaged one must not send the view past
    // its three grid slots.
    const int grids = std::clamp(info.gridCount, 0, 3);
    const TLoaderGridSource<RKorvaDataLoader> source(*store);
    // The tree is built inside one reset, so the view never reads a half-built tree.
    TreeModel->Change([&](TDataViewTree& tree) { tree.Build(source, info.grids, grids); });
}

void TForm6::LabeledEdit1Change()
{
    // Only the list line changes; ScalarName takes the text when another variable is chosen or on
    // OK.
    if (CurrentIndex >= 0 && CurrentIndex < static_cast<int>(ScalarInfo.size()))
        ListBox1->SetLineText(
            CurrentIndex, ScalarListLine(CurrentIndex, ScalarInfo[static_cast<size_t>(CurrentIndex)], LabeledEdit1->Text()));
}

void TForm6::DisplayGridInfo(int grid)
{
    const RKorvaDataLoader* store = host_.DataLoader();
    if (!store)
        return;
    const TLoaderGridSource<RKorvaDataLoader> source(*store);
    TreeModel->Change([&](TDataViewTree& tree) { tree.Build(source, &grid, 1); });
}

void TForm6::Button1Click()
{
    // The name typed for the last chosen variable is saved only here, since no later selection
    // would save it.
    if (CurrentIndex >= 0 && CurrentIndex < ScalarName.size())
        ScalarName[CurrentIndex] = LabeledEdit1->Text();
    QStringList& names = host_.ScalarName();
    names.clear();
    // The host's list is replaced, with at most one name per list line.
    for (int i = 0; i < ListBox1->Count() && i < ScalarName.size(); ++i)
        names << ScalarName[i];
    host_.SetDocumentModified();
    host_.SetRedrawRequest(true);
    accept();
}

void TForm6::Button2Click() { reject(); }

void TForm6::FormClose()
{
    // Runs once; a later call finds the copies already cleared.
    if (closed_)
        return;
    closed_ = true;
    ScalarInfo.clear();
    ScalarName.clear();
}

bool ShowDataDialog(QWidget* owner, TKorvaHost& host)
{
    // The temporary dialog is gone by the next line, so the answer is read from the host, where
    // FormShow cleared the flag and OK set it.
    TScopedDialog<TForm6>(std::in_place, owner, host).Exec();
    return host.RedrawRequest();
}

} // namespace korva
