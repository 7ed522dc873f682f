#pragma once
// The "Data" dialog on a fake host, its list clicked and its grid tree read as a user sees them.
#include "dialogs/ui/TForm6.h"
#include "platform/ui/DialogControls.h"
#include "support/FakeKorvaHost.h"
#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"

#include <QTreeView>

#include <memory>

namespace korva::test {

// "Data" opened on a store through a fake host.
class DataViewDialogRig {
public:
    void Open(RKorvaDataLoader* store)
    {
        host.store = store;
        host.redraw = true;
        form = std::make_unique<TForm6>(nullptr, host);
        form->show();
    }
    // A click on the variable's line.
    void Choose(int line) { testing::ClickLine(form->ListBox1, line); }
    // Top-level texts of the tree and, for each, its first few child texts.
    QStringList Top() const
    {
        QStringList texts;
        const QAbstractItemModel* model = form->TreeView1->model();
        for (int r = 0; r < model->rowCount(); ++r)
            texts << model->index(r, 0).data().toString();
        return texts;
    }
    QString Child(int top, int row) const
    {
        const QAbstractItemModel* model = form->TreeView1->model();
        return model->index(row, 0, model->index(top, 0)).data().toString();
    }
    int ChildCount(int top) const
    {
        const QAbstractItemModel* model = form->TreeView1->model();
        return model->rowCount(model->index(top, 0));
    }

    ScriptedUiServices ui;
    FakeKorvaHost host;
    std::unique_ptr<TForm6> form;
};

} // namespace korva::test
