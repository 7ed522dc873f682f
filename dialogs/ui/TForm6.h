#pragma once
// "Data": what the data store holds after an import (the total value count, one line per
// variable with its parameters, the chosen variable's grids with every grid value) and the
// user's names of the variables, which replace the document's names on "OK".
#include "dialogs/DataView.h"
#include "loader/DataStoreRecords.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeView;

namespace korva {

class RKorvaDataLoader;
class TKorvaHost;
class TLabeledEdit;
class TListBox;

// The grid tree as the tree view reads it: texts are made only for the lines on screen, so a
// grid of a million values shows at once.
class TDataViewModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TDataViewModel(QObject* parent = nullptr);

    // Changes the tree in one step (the view is told once).
    void Change(const std::function<void(TDataViewTree&)>& change);
    void Clear();
    const TDataViewTree& Tree() const { return tree_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
    TDataViewTree tree_;
};

class TForm6 : public QDialog {
    Q_OBJECT
public:
    TForm6(QWidget* owner, TKorvaHost& host);
    ~TForm6() override;

    void FormShow();
    void ListBox1Click();
    // The name field changed: the chosen variable's line shows the name as typed.
    void LabeledEdit1Change();
    // Adds one grid with its values and nested grids at the top of the tree.
    void DisplayGridInfo(int grid);
    void Button1Click();
    void Button2Click();
    void FormClose();

    std::vector<SScalarTable> ScalarInfo;
    QStringList ScalarName;
    int CurrentIndex = -1;

    QLabel* Label1 = nullptr;
    TListBox* ListBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QTreeView* TreeView1 = nullptr;
    TDataViewModel* TreeModel = nullptr;
    TLabeledEdit* LabeledEdit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    TKorvaHost& host_;
    bool shown_ = false;
    bool closed_ = false;
};

// Plot > "Data ...": creates the dialog, shows it modally and releases it. True when
// the pages are to be rebuilt.
bool ShowDataDialog(QWidget* owner, TKorvaHost& host);

} // namespace korva
