// File > "Preference ...": closed to running work, and the pages are rebuilt after "OK"; Help >
// "Version" and "Check Update ..." open their dialogs.
#include "app/ui/TKorvaMain.h"

#include "loader/RKorvaDataLoader.h"
#include "output/WebSite.h"
#include "output/ui/TForm19.h"
#include "output/ui/TForm20.h"
#include "output/ui/TForm23.h"
#include "platform/Registry.h"
#include "support/ModalDialogs.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace korva;

namespace {

// SetUp leaves a shown window with one plotted frame, an empty data store, and builders that only
// count, sleep delayMs and end the page. A rebuild is therefore seen in built and PageList without
// drawing anything.
class PreferenceMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = std::make_unique<TKorvaMain>();
        main->FormShow(QSize(1920, 1080));
        main->Document.FrameSetting.SetLength(1);
        main->Document.FrameSetting[0].plot = true;
        main->DataLoader = std::make_unique<RKorvaDataLoader>(QStringList(), 0, 10, nullptr);
        for (auto& builder : main->Builders)
            builder = [this](TOrvanePageCreate& worker) {
                ++built;
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                plexitEx(worker.Page);
                return 0;
            };
    }
    // Running work is cancelled before the window is destroyed. This is needed because the
    // builders capture the fixture and touch built from worker threads.
    void TearDown() override
    {
        main->CancelRunningWork();
        main.reset();
    }
    // Runs the command, answering the dialog (when it opens) with the given button.
    bool RunCommand(bool ok)
    {
        // The zero-delay timer fires inside the modal dialog's own event loop. When the command
        // opens no dialog, it finds none and leaves opened false. "2" is typed as the new thread
        // count, which the tests later read back from ThreadCount.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (ModalDialog<TForm19>() == nullptr)
                return;
            opened = true;
            ModalDialog<TForm19>()->LabeledEdit1->setText("2");
            (ok ? ModalDialog<TForm19>()->Button1 : ModalDialog<TForm19>()->Button2)->click();
        });
        main->Preference1->trigger();
        QApplication::processEvents(); // the answer must not outlive the command
        return opened;
    }

    QTemporaryDir dir_;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir_.path().toLocal8Bit()};
    ScriptedUiServices ui;
    std::unique_ptr<TKorvaMain> main;
    std::atomic<int> built {0};
    int delayMs = 0;
};

// Button2 closes the dialog without applying: ThreadCount stays at its default of 4 and nothing is
// built. Button1 applies the 2 and starts a build of the single page.
TEST_F(PreferenceMenuTest, OkRebuildsThePagesCancelDoesNot)
{
    ASSERT_TRUE(main->Preference1->isEnabled());
    EXPECT_TRUE(RunCommand(false));
    EXPECT_FALSE(main->PageBuildRunning());
    EXPECT_EQ(built, 0);
    EXPECT_EQ(main->ThreadCount, 4);

    EXPECT_TRUE(RunCommand(true));
    EXPECT_EQ(main->ThreadCount, 2);
    WaitInEventLoop([this] { return !main->PageBuildRunning(); });
    EXPECT_EQ(built, 1);
    EXPECT_EQ(main->PageList.size(), 1u);
}

// The 300 ms builder keeps the build running while the menu is checked. RefreshMenuStates is
// called explicitly before each check of Preference1.
TEST_F(PreferenceMenuTest, ClosedWhileAPageBuildRuns)
{
    delayMs = 300;
    main->CreateAllPages();
    ASSERT_TRUE(main->PageBuildRunning());
    main->RefreshMenuStates();
    EXPECT_FALSE(main->Preference1->isEnabled());
    // The command is triggered directly even though its menu entry is disabled. No dialog opens,
    // so ThreadCount stays at 4.
    EXPECT_FALSE(RunCommand(true)); // a shortcut fired anyway: nothing opens
    EXPECT_EQ(main->ThreadCount, 4);
    WaitInEventLoop([this] { return !main->PageBuildRunning(); });
    main->RefreshMenuStates();
    EXPECT_TRUE(main->Preference1->isEnabled());
}

// Each dialog is answered from a zero-delay timer that records what it showed and presses its
// closing button. After the trigger returns, the dialog must be gone.
TEST_F(PreferenceMenuTest, HelpOpensTheAboutBoxAndTheUpdateCheck)
{
    {
        // Nothing listens there: the check never leaves this machine.
        Registry registry(false);
        ASSERT_TRUE(registry.OpenKey("Software\\Tamir\\Korva", true));
        ASSERT_TRUE(registry.WriteString(kUpdateSiteValue, "http://127.0.0.1:1/"));
    }
    EXPECT_EQ(main->Version1->text(), "Version");
    EXPECT_EQ(main->CheckUpdate1->text(), "Check Update ...");
    QString shown;
    QTimer::singleShot(0, [&] {
        if (ModalDialog<TForm20>() != nullptr) {
            shown = ModalDialog<TForm20>()->windowTitle();
            ModalDialog<TForm20>()->Button1->click();
        }
    });
    main->Version1->trigger();
    EXPECT_EQ(shown, "About Korva");
    EXPECT_FALSE(DialogExists<TForm20>());

    QTimer::singleShot(0, [&] {
        if (ModalDialog<TForm23>() != nullptr) {
            shown = ModalDialog<TForm23>()->SpeedButton1->text();
            ModalDialog<TForm23>()->SpeedButton3->click();
        }
    });
    main->CheckUpdate1->trigger();
    EXPECT_EQ(shown, "Checking update...");
    EXPECT_FALSE(DialogExists<TForm23>());
    // A depth of zero means every hourglass the update check started was ended again, even though
    // the check could not reach its site.
    EXPECT_EQ(ui.HourglassDepth(), 0);
}

} // namespace
