// File > "Export" > "Text ..." and File > "Print ...": where they sit, when they can run, and
// that they open their dialogs on the main window's pages and frames.
#include "app/ui/TKorvaMain.h"
#include "output/ui/TForm18.h"
#include "output/ui/TForm22.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korva;

namespace {

class TextPrintCommands : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir_.path().toLocal8Bit()};
    ScriptedUiServices ui;
};

// Runs check on the modal dialog that action opens, then closes it.
template <typename Dialog> void WithDialog(QAction* action, const std::function<void(Dialog&)>& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        check(*dialog);
        dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(TextPrintCommands, NeedACompleteActivePage)
{
    TKorvaMain main;
    main.FormShow(QSize(1280, 800));
    ASSERT_NE(main.Export1, nullptr);
    EXPECT_EQ(main.Export1->title(), "Export");
    EXPECT_EQ(main.ExportText1->text(), "Text ...");
    EXPECT_EQ(main.Print1->text(), "Print ...");
    EXPECT_TRUE(main.File1->actions().contains(main.Export1->menuAction()));
    EXPECT_TRUE(main.File1->actions().contains(main.Print1));

    EXPECT_FALSE(main.Print1->isEnabled());
    EXPECT_FALSE(main.ExportText1->isEnabled());
    ROrvanePage* page = plsizeEx(297.0, 210.0, QStringLiteral("mm"));
    ASSERT_NE(page, nullptr);
    main.PageControl1->setCurrentIndex(0);
    main.RefreshMenuStates();
    EXPECT_FALSE(main.Print1->isEnabled()); // still being drawn
    main.Print1->trigger(); // refused: no dialog opens
    plexitEx(page);
    main.RefreshMenuStates();
    EXPECT_TRUE(main.Print1->isEnabled());
    EXPECT_TRUE(main.ExportText1->isEnabled());

    WithDialog<TForm18>(main.Print1, [](TForm18& dialog) {
        EXPECT_EQ(dialog.PageCount, 1);
        EXPECT_TRUE(dialog.Choice.Chosen(0));
    });
    main.Document.FrameSetting.SetLength(2);
    WithDialog<TForm22>(main.ExportText1, [](TForm22& dialog) { EXPECT_EQ(dialog.ListBox1->count(), 2); });
    EXPECT_TRUE(ui.Texts().isEmpty());
}

} // namespace
