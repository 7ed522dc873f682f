// Plot > "Data ...": enabled only while loaded data exists and no import or page build runs;
// its "OK" stores the names and the pages are built again.
#include "app/DocumentFile.h"
#include "app/ui/TKorvaMain.h"
#include "dialogs/ui/TForm6.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/ui/DialogControls.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korva;

namespace {

class DataMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedDir = QDir::currentPath();
    }
    void TearDown() override { QDir::setCurrent(savedDir); }

    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir.path().toLocal8Bit()};
    QString savedDir;
    ScriptedUiServices ui;
};

TEST_F(DataMenuTest, DataIsDisabledWhileWorkRunsAndItsOkRebuildsThePages)
{
    const QString data = dir.path() + QStringLiteral("/data.txt");
    {
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0 1 2\n1 3 4\n");
    }
    KorvaDocument doc;
    doc.DataFile = data;
    doc.ImportFormat = QStringList {
        QStringLiteral("$1D"), QStringLiteral("repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof")};
    doc.FrameSetting.SetLength(1);
    const QString path = dir.path() + QStringLiteral("/Names.Korva");
    ASSERT_EQ(savefile(doc, path), kSaveOk);

    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_FALSE(main.Data1->isEnabled()); // no data yet
    ui.AnswerFile(path);
    main.Open1->trigger();
    ASSERT_TRUE(main.Busy()); // the import runs
    EXPECT_FALSE(main.Data1->isEnabled());
    WaitInEventLoop([&] { return !main.Busy(); });
    QTest::qWait(100);
    ASSERT_TRUE(main.Data1->isEnabled());
    ASSERT_EQ(main.PageList.size(), 1u);
    ASSERT_EQ(main.PageControl1->count(), 1);
    main.PageControl1->widget(0)->setProperty("beforeData", true);

    // "OK" with one name typed.
    QTimer::singleShot(0, [] {
        ASSERT_NE(ModalDialog<TForm6>(), nullptr);
        ModalDialog<TForm6>()->LabeledEdit1->SetText(QStringLiteral("Height"));
        ModalDialog<TForm6>()->Button1->click();
    });
    main.Data1->trigger();
    EXPECT_FALSE(DialogExists<TForm6>());
    EXPECT_EQ(main.Document.ScalarName, (QStringList {"Height", "V2"}));
    EXPECT_TRUE(main.DocumentModified);
    // The page-building command ran: the page list is new and a build is under way or done.
    WaitInEventLoop([&] { return !main.Busy(); });
    ASSERT_EQ(main.PageControl1->count(), 1);
    EXPECT_FALSE(main.PageControl1->widget(0)->property("beforeData").isValid());

    // During a page build the command is off, and a shortcut that fires anyway does nothing.
    main.CreateAllPages();
    if (main.Busy()) {
        EXPECT_FALSE(main.Data1->isEnabled());
        main.Data1Click();
        EXPECT_FALSE(DialogExists<TForm6>());
    }
    WaitInEventLoop([&] { return !main.Busy(); });
}

} // namespace
