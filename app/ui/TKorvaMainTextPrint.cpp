// The main window's File > "Export" > "Text ..." and File > "Print ..." commands. Both need a
// complete active page; printing uses the printer chosen with "Page Setup ...".
#include "app/ui/TKorvaMain.h"
#include "output/ui/TForm18.h"
#include "output/ui/TForm22.h"
#include "platform/ui/QtUiServices.h"

#include <QAction>
#include <QMenu>

namespace korva {

void TKorvaMain::BuildTextPrintCommands()
{
    // The "Export" submenu sits above "Page Setup ..."; whichever export command comes first
    // creates it.
    Export1 = File1->findChild<QMenu*>(QStringLiteral("Export1"), Qt::FindDirectChildrenOnly);
    if (Export1 == nullptr) {
        Export1 = new QMenu(QStringLiteral("Export"), File1);
        Export1->setObjectName(QStringLiteral("Export1"));
        File1->insertMenu(PageSetup1, Export1);
    }
    ExportText1 = Export1->addAction(QStringLiteral("Text ..."));
    ExportText1->setObjectName(QStringLiteral("ExportText1"));
    connect(ExportText1, &QAction::triggered, this, &TKorvaMain::ExportText1Click);
    Print1 = new QAction(QStringLiteral("Print ..."), File1);
    Print1->setObjectName(QStringLiteral("Print1"));
    File1->addAction(Print1); // after "Page Setup ..."
    connect(Print1, &QAction::triggered, this, &TKorvaMain::Print1Click);
}

void TKorvaMain::RefreshTextPrintStates(const TMenuFlags& flags)
{
    if (ExportText1 != nullptr)
        ExportText1->setEnabled(flags.activePageComplete);
    if (Print1 != nullptr)
        Print1->setEnabled(flags.activePageComplete);
}

void TKorvaMain::ExportText1Click()
{
    if (!MenuFlags().activePageComplete)
        return;
    ShowTextExportDialog(this, Host());
    RefreshMenuStates();
}

void TKorvaMain::Print1Click()
{
    if (!MenuFlags().activePageComplete)
        return;
    ShowPrintDialog(this, Host(), PlatformPrinter());
    RefreshMenuStates();
}

} // namespace korva
