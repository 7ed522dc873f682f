// File > "Export" > "Image ...": enabled only while the active page is complete, and opening
// the export dialog over the main window's pages and document.
#include "app/ui/TKorvaMain.h"
#include "output/ui/TForm17.h"
#include "support/ModalDialogs.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korva;

namespace {

TEST(ExportMenu, ImageExportFollowsTheActivePageAndOpensTheDialog)
{
    // Settings the main window saves go under this temporary folder, not the user's own
    // configuration.
    QTemporaryDir config;
    ScopedEnvironmentVariable configHome {"XDG_CONFIG_HOME", config.path().toLocal8Bit()};
    ScriptedUiServices ui;
    {
        TKorvaMain main;
        main.FormShow(QSize(1280, 1024));
        ASSERT_NE(main.Export1, nullptr);
        EXPECT_EQ(main.Export1->title(), "Export");
        EXPECT_EQ(main.ExportImage1->text(), "Image ...");
        EXPECT_TRUE(main.File1->actions().contains(main.Export1->menuAction()));
        main.RefreshMenuStates();
        // With no pages yet, the export menu stays disabled.
        EXPECT_FALSE(main.Export1->menuAction()->isEnabled());

        ROrvanePage* first = plsizeEx(297, 210, QStringLiteral("mm"));
        ROrvanePage* second = plsizeEx(297, 210, QStringLiteral("mm"));
        // Only the second page is finished here, so the menu follows the first page, which is
        // still open.
        plexitEx(second);
        main.RefreshMenuStates();
        EXPECT_FALSE(main.Export1->menuAction()->isEnabled()); // the first tab is still being drawn
        plexitEx(first);
        main.RefreshMenuStates();
        EXPECT_TRUE(main.Export1->menuAction()->isEnabled());

        // The dialog's base name comes from this path: "/data/run.Korva" gives "run", without
        // folder or extension.
        main.DocumentFile = "/data/run.Korva";
        QString base;
        int formats = 0;
        // The dialog is modal, so these checks are queued with a zero timer and run inside
        // trigger() once it opens; clicking Button2 closes it so that trigger() can return.
        QTimer::singleShot(0, [&] {
            ASSERT_NE(ModalDialog<TForm17>(), nullptr);
            base = ModalDialog<TForm17>()->Edit1->text();
            formats = static_cast<int>(ModalDialog<TForm17>()->RadioGroup1Items.size());
            ModalDialog<TForm17>()->Button2->click();
        });
        main.ExportImage1->trigger();
        // Closing the dialog leaves none behind.
        EXPECT_FALSE(DialogExists<TForm17>());
        EXPECT_EQ(base, "run");
        EXPECT_EQ(formats, 5);
    }
}

} // namespace
