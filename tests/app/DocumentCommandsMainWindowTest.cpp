// The document and menu commands in the main window: opening with its import and page build,
// Cancel, the menu states while work runs, Copy after Select All, the close query and the
// command line.
#include "MainWindowDocumentsRig.h"
#include "app/DocumentFile.h"
#include "app/ui/TKorvaMain.h"
#include "loader/RKorvaDataLoader.h"
#include "pages/ui/ROrvanePageView.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

class DocumentCommandsMainWindowTest : public ::testing::Test, protected MainWindowDocumentsRig {
protected:
    void SetUp() override { Prepare(); }
};

TEST_F(DocumentCommandsMainWindowTest, OpenImportsUnderTheLockAndBuildsThePages)
{
    const QString path = WriteDocument("Run.Korva", WriteData("data.txt", "0 1 2\n1 3 4\n"));
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_FALSE(main.Save1->isEnabled());
    EXPECT_FALSE(main.Draw1->isEnabled());
    ui.AnswerFile(path);
    main.Open1->trigger();
    // While the import runs, nothing may start another one or replace the document.
    EXPECT_TRUE(main.Busy());
    EXPECT_FALSE(main.Open1->isEnabled());
    EXPECT_FALSE(main.New1->isEnabled());
    main.New1Click(); // a shortcut that fires anyway does nothing
    EXPECT_EQ(main.DocumentFile, path);
    WaitUntilIdle(main);

    EXPECT_EQ(main.windowTitle(), QStringLiteral("Run"));
    ASSERT_TRUE(main.DataLoader);
    EXPECT_EQ(main.DataLoader->Loaded(), 1);
    EXPECT_TRUE(main.DataLoaded);
    EXPECT_EQ(main.Document.ScalarInfoCount, 2);
    EXPECT_EQ(main.PageList.size(), 1u);
    EXPECT_FALSE(main.Panel1->isVisible());
    EXPECT_TRUE(main.Open1->isEnabled());
    EXPECT_TRUE(main.Draw1->isEnabled());
    EXPECT_FALSE(RMutex().Inquire(path));
    EXPECT_TRUE(ui.Texts().isEmpty());

    // The same document once more, in this instance: refused.
    ui.AnswerFile(path);
    main.Open1->trigger();
    EXPECT_EQ(ui.Texts(), QStringList({"'" + path + "' has been already opened."}));
}

// Save As of a name typed with another extension, or none: the document was written under that
// name, over a data file of the same name after a question about it, and could not be opened
// again. It is written as the name with ".Korva", and the question is about that name.
TEST_F(DocumentCommandsMainWindowTest, SaveAsWritesADocumentNameWhateverIsTyped)
{
    const QByteArray data = "0 1 2\n1 3 4\n";
    const QString victim = WriteData("victim.out", data);
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    main.Document.ImportFormat = {"$1D", "saved"};
    const struct {
        const char* typed;
        const char* written;
    } names[] = {
        {"victim.out", "victim.out.Korva"},
        {"plain", "plain.Korva"},
        {"dot.", "dot.Korva"},
        {"upper.KORVA", "upper.KORVA"},
        {"lower.korva", "lower.korva"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.typed);
        ui.ClearShown();
        ui.AnswerFile(Path(name.typed));
        main.SaveAs1->trigger();
        EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join(u'|').toStdString(); // nothing there yet: no question
        EXPECT_EQ(main.DocumentFile, Path(name.written));
        KorvaDocument read;
        ASSERT_EQ(loadfile(Path(name.written), read), kLoadOk);
        EXPECT_EQ(read.ImportFormat, QStringList({"$1D", "saved"}));
    }
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), data);

    // The same name again: the question names the document that would be replaced; Cancel
    // writes nothing and keeps the document's name and lock.
    const QString written = Path("victim.out.Korva");
    main.Document.ImportFormat = {"$1D", "again"};
    ui.ClearShown();
    ui.AnswerFile(victim);
    ui.Answer(TModalResult::Cancel);
    main.SaveAs1->trigger();
    EXPECT_EQ(ui.Texts(), QStringList({written + " already exists. Overwrite?"}));
    EXPECT_EQ(main.DocumentFile, Path("lower.korva"));
    EXPECT_TRUE(RMutex().Inquire(written));
    EXPECT_FALSE(RMutex().Inquire(Path("lower.korva")));
    KorvaDocument read;
    ASSERT_EQ(loadfile(written, read), kLoadOk);
    EXPECT_EQ(read.ImportFormat, QStringList({"$1D", "saved"}));

    ui.ClearShown();
    ui.AnswerFile(victim);
    ui.Answer(TModalResult::OK);
    main.SaveAs1->trigger();
    EXPECT_EQ(ui.Texts(), QStringList({written + " already exists. Overwrite?"}));
    EXPECT_EQ(main.DocumentFile, written);
    ASSERT_EQ(loadfile(written, read), kLoadOk);
    EXPECT_EQ(read.ImportFormat, QStringList({"$1D", "again"}));
    EXPECT_TRUE(ui.ScriptDone());
}

TEST_F(DocumentCommandsMainWindowTest, CancelDuringTheImportGivesTheLockUp)
{
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += QByteArray::number(i) + " 1 2\n";
    const QString path = WriteDocument("Long.Korva", WriteData("long.txt", text));
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    ui.AnswerFile(path);
    ui.Answer(TModalResult::OK);
    main.Open1->trigger();
    ASSERT_TRUE(main.Busy());
    main.Button1->click();
    WaitUntilIdle(main);
    ASSERT_EQ(ui.Texts().size(), 1);
    EXPECT_TRUE(ui.Texts()[0].startsWith("Error during importing data (CODE:1099);\n"));
    EXPECT_FALSE(main.DataLoader);
    EXPECT_TRUE(main.PageList.empty());
    EXPECT_FALSE(main.Panel1->isVisible());
    EXPECT_TRUE(RMutex().Inquire(path)); // the document counts as closed
    EXPECT_EQ(main.DocumentFile, path); // but stays open in the window
}

TEST_F(DocumentCommandsMainWindowTest, CopyAfterSelectAllIsTheWholeA4Page)
{
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    ASSERT_DOUBLE_EQ(main.StartupRatio, 100);
    ROrvanePage* page = plsizeEx(297.0, 210.0, QStringLiteral("mm"));
    ASSERT_NE(page, nullptr);
    main.PageControl1->setCurrentIndex(0);
    EXPECT_FALSE(main.Copy1->isEnabled()); // the page is still being drawn
    EXPECT_FALSE(main.SelectAll1->isEnabled());
    plotEx(page, 20, 20, 3);
    plotEx(page, 270, 190, 2);
    plexitEx(page);
    main.RefreshMenuStates();
    ASSERT_TRUE(main.SelectAll1->isEnabled());

    QApplication::clipboard()->clear();
    main.Copy1->trigger(); // no selection shown: nothing copied
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
    main.SelectAll1->trigger();
    const auto* view = qobject_cast<ROrvanePageView*>(page->view.data());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->State().selectionVisible);
    main.Copy1->trigger();
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(1121, 792));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(DocumentCommandsMainWindowTest, CloseQueryAnswers)
{
    const QString saved = Path("Saved.Korva");
    struct Case {
        const char* name;
        std::vector<TModalResult> answers; // the question, then a save dialog when untitled
        bool untitled;
        bool closes;
    };
    const Case cases[] = {
        {"Cancel keeps the window", {TModalResult::Cancel}, false, false},
        {"No closes without saving", {TModalResult::No}, false, true},
        {"Yes saves and closes", {TModalResult::Yes}, false, true},
        {"Yes with the Save As cancelled keeps the window", {TModalResult::Yes, TModalResult::Cancel}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(saved);
        TKorvaMain main;
        main.FormShow(QSize(1920, 1080));
        if (!c.untitled)
            main.DocumentFile = saved;
        main.DocumentModified = true;
        ui.Answer(c.answers[0]);
        if (c.answers.size() > 1)
            ui.AnswerCancel();
        EXPECT_EQ(main.close(), c.closes);
        EXPECT_TRUE(ui.ScriptDone());
        EXPECT_EQ(QFile::exists(saved), c.answers[0] == TModalResult::Yes && !c.untitled);
        main.DocumentModified = false;
    }
}

TEST_F(DocumentCommandsMainWindowTest, CommandLineDocument)
{
    {
        TKorvaMain main;
        main.CommandLine = {Path("notes.txt")};
        main.FormShow(QSize(1920, 1080));
        EXPECT_EQ(ui.Texts(), QStringList({"This is not a Korva document file."}));
        EXPECT_TRUE(main.Terminated);
    }
    {
        // The data file is missing: the data loader is the way on, and its rebuild request counts.
        ui.ClearShown();
        int opened = 0;
        TKorvaMain main;
        main.DataLoaderDialog = [&] {
            ++opened;
            return false;
        };
        const QString path = WriteDocument("NoData.Korva", Path("gone.txt"));
        main.CommandLine = {path};
        main.FormShow(QSize(1920, 1080));
        EXPECT_EQ(ui.Texts(), QStringList({"Data file is missing! \"" + Path("gone.txt") + "\""}));
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(main.Terminated);
        EXPECT_EQ(main.windowTitle(), QStringLiteral("NoData"));
        EXPECT_FALSE(RMutex().Inquire(path));
    }
    {
        // With a data file as the second argument, relative to the document's folder.
        ui.ClearShown();
        QDir(dir.path()).mkpath(QStringLiteral("sub"));
        WriteData("sub/run1.txt", "0 1 2\n");
        TKorvaMain main;
        main.CommandLine = {WriteDocument("Args.Korva", Path("gone.txt")), QStringLiteral("sub\\run1.txt"), "0"};
        main.FormShow(QSize(1920, 1080));
        WaitUntilIdle(main);
        EXPECT_TRUE(ui.Texts().isEmpty());
        EXPECT_EQ(main.Document.DataFile, Path("sub/run1.txt"));
        EXPECT_TRUE(main.DataLoaded);
        EXPECT_EQ(main.PageList.size(), 1u);
    }
}

// The window says what is wrong with a document it cannot open, or with the data file beside
// it, in the words korva-render uses, after the program's own word for the document.
TEST_F(DocumentCommandsMainWindowTest, MessagesSayWhatIsWrongWithTheDocumentOrItsDataFile)
{
    {
        SCOPED_TRACE("a document that does not exist, on the command line");
        QDir::setCurrent(dir.path());
        TKorvaMain main;
        main.CommandLine = {QStringLiteral("nosuch.Korva")};
        main.FormShow(QSize(1920, 1080));
        ASSERT_EQ(ui.Shown().size(), 1u);
        EXPECT_EQ(ui.Shown()[0].kind, TUiKind::Message);
        EXPECT_EQ(ui.Shown()[0].text,
            QStringLiteral("already opened\nCannot open the document \"nosuch.Korva\": it does not exist."));
        EXPECT_TRUE(main.Terminated);
        EXPECT_TRUE(RMutex().Inquire(Path("nosuch.Korva")));
    }
    {
        SCOPED_TRACE("a folder chosen in File > Open");
        ui.ClearShown();
        QDir(dir.path()).mkpath(QStringLiteral("folder.Korva"));
        TKorvaMain main;
        main.FormShow(QSize(1920, 1080));
        ui.AnswerFile(Path("folder.Korva"));
        main.Open1->trigger();
        EXPECT_EQ(ui.Texts(),
            QStringList(
                {"already opened\nCannot open the document \"" + Path("folder.Korva") + "\": it is a folder."}));
        EXPECT_EQ(main.windowTitle(), QStringLiteral("Untitled"));
    }
    const QString empty = WriteData("empty.txt", QByteArray());
    const QString path = WriteDocument("Empty.Korva", empty);
    const QString expected = "Error during importing data (CODE:1003);\nThe data file \"" + empty + "\" is empty.";
    {
        SCOPED_TRACE("an empty data file, the document on the command line");
        ui.ClearShown();
        ui.Answer(TModalResult::OK);
        TKorvaMain main;
        main.CommandLine = {path};
        main.FormShow(QSize(1920, 1080));
        WaitUntilIdle(main);
        ASSERT_EQ(ui.Shown().size(), 1u);
        EXPECT_EQ(ui.Shown()[0].kind, TUiKind::MessageDlg);
        EXPECT_EQ(ui.Shown()[0].text, expected);
        EXPECT_EQ(ui.Shown()[0].type, TMsgDlgType::Confirmation);
        EXPECT_EQ(ui.Shown()[0].buttons, TMsgDlgButtons(TMsgDlgBtn::OK));
        EXPECT_FALSE(main.DataLoaded);
        EXPECT_TRUE(main.PageList.empty());
        // A failed import gives the document's lock up.
        EXPECT_TRUE(RMutex().Inquire(path));
    }
    {
        SCOPED_TRACE("an empty data file, the document opened from the menu");
        ui.ClearShown();
        TKorvaMain main;
        main.FormShow(QSize(1920, 1080));
        ui.AnswerFile(path);
        ui.Answer(TModalResult::OK);
        main.Open1->trigger();
        WaitUntilIdle(main);
        EXPECT_EQ(ui.Texts(), QStringList({expected}));
        EXPECT_FALSE(main.DataLoaded);
    }
}

} // namespace
