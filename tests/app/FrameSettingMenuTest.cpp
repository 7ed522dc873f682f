// Plot > "Frame Setting ...": disabled without data and while an import or a page build runs;
// "OK" in the dialog rebuilds the pages, "Cancel" does not.
#include "app/DocumentFile.h"
#include "app/ui/TKorvaMain.h"
#include "dialogs/ui/TForm2.h"
#include "loader/RKorvaDataLoader.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace korva {
namespace {

class FrameSettingMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedDir = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(savedDir); }

    // A document with one normal-plot frame over a large data file, so that its import and
    // page build take a while.
    QString WriteDocument()
    {
        QFile data(dir.filePath("data.txt"));
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        QByteArray text;
        for (int i = 0; i < 60000; ++i)
            text += QByteArray::number(i) + " 1 2\n";
        data.write(text);
        data.close();
        KorvaDocument doc;
        doc.DataFile = dir.filePath("data.txt");
        doc.ImportFormat = QStringList {
            QStringLiteral("$1D"), QStringLiteral("repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof")};
        doc.FrameSetting.SetLength(1);
        EXPECT_EQ(savefile(doc, dir.filePath("Run.Korva")), kSaveOk);
        return dir.filePath("Run.Korva");
    }

    static void WaitUntilIdle(TKorvaMain& main)
    {
        WaitInEventLoop([&] { return !main.Busy(); });
        QTest::qWait(100);
    }

    // Runs the menu entry; the dialog, once open, is closed with the given button.
    static void RunFrameSetting(TKorvaMain& main, bool ok)
    {
        QTimer::singleShot(0, [ok] {
            ASSERT_NE(Form2, nullptr);
            (ok ? Form2->Button1 : Form2->Button2)->click();
        });
        main.PlotSetting1->trigger();
    }

    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    QString savedDir;
    ScriptedUiServices ui;
};

TEST_F(FrameSettingMenu, DisabledWhileWorkRunsAndRebuildsAfterOk)
{
    const QString path = WriteDocument();
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_FALSE(main.PlotSetting1->isEnabled()); // no data
    ui.AnswerFile(path);
    main.Open1->trigger();
    ASSERT_TRUE(main.Busy());
    EXPECT_FALSE(main.PlotSetting1->isEnabled());
    main.PlotSetting1Click(); // a shortcut that fires anyway opens nothing
    EXPECT_EQ(Form2, nullptr);
    WaitUntilIdle(main);
    ASSERT_TRUE(main.DataLoaded);
    EXPECT_TRUE(main.PlotSetting1->isEnabled());
    EXPECT_FALSE(main.DocumentModified);

    RunFrameSetting(main, false);
    EXPECT_FALSE(main.Busy()); // no rebuild after "Cancel"
    EXPECT_FALSE(main.DocumentModified);

    RunFrameSetting(main, true);
    EXPECT_TRUE(main.DocumentModified);
    EXPECT_EQ(main.StatusPanel[0]->text(), QStringLiteral("Changed"));
    EXPECT_TRUE(main.Busy()); // the pages are being rebuilt
    EXPECT_FALSE(main.PlotSetting1->isEnabled());
    WaitUntilIdle(main);
    EXPECT_EQ(main.PageList.size(), 1u);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

} // namespace
} // namespace korva
