// File > "Export" > "Image ...": the export dialog over the main window's pages.
#include "app/ui/TKorvaMain.h"
#include "output/ui/TForm17.h"

#include <QAction>
#include <QMenu>

namespace korva {

void TKorvaMain::BuildExportImageCommand()
{
    // Export1 may already exist if the text export command was built first; otherwise the submenu
    // is appended to File1 here, and the object name lets the text/print builder find it instead
    // of making a second one.
    if (Export1 == nullptr) {
        Export1 = File1->addMenu(QStringLiteral("Export"));
        Export1->setObjectName(QStringLiteral("Export1"));
    }
    ExportImage1 = Export1->addAction(QStringLiteral("Image ..."));
    ExportImage1->setObjectName(QStringLiteral("ExportImage1"));
    connect(ExportImage1, &QAction::triggered, this, &TKorvaMain::ExportImageClick);
}

void TKorvaMain::ExportImageClick()
{
    // Checks the flags again because the action can still fire while disabled.
    if (!MenuStates(MenuFlags()).Export)
        return;
    ShowExportDialog(this, Host());
    // The dialog may change what the menu allows, so states are recomputed afterwards.
    RefreshMenuStates();
}

} // namespace korva
