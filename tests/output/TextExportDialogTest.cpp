// "Export text file" offscreen: the frame list, the editor check box, file names next to the
// document, the overwrite questions and the closing messages.
#include "output/ui/TForm22.h"
#include "support/FakeKorvaHost.h"
#include "support/NameBytesFolder.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "tests/loader/ImportTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

class TextExportDialog : public testing::ImportFixture {
protected:
    void SetUp() override
    {
        store_ = ImportOk({"$1D", "repeat(grid(t)){t, repeat(variable){v}:end=feed}:end=eof"}, "0 1\n1 2\n");
        host.store = store_.get();
        host.names = {QStringLiteral("Level")};
        host.documentFile = dir_.filePath("run.Korva");
        host.frames.SetLength(3);
        for (int i = 0; i < 3; ++i) {
            host.frames[i].title = QStringLiteral("Title %1").arg(i + 1);
            host.frames[i].graph.verticals.SetLength(1);
            host.frames[i].graph.verticals[0].variable = 0;
        }
        // Frame 2 is a parametric plot whose running parameter is unset: it fails.
        host.frames[1].plotType = 1;
        host.frames[1].parametric.parameter = -1;
    }

    // Shows the dialog, selects the frames (from 0) and clicks "OK".
    void Export(std::initializer_list<int> frames, bool openEditor = false)
    {
        TForm22 dialog(nullptr, host);
        dialog.OpenEditor = [this](const QString& path) {
            opened.append(path);
            return editorStarts;
        };
        dialog.show();
        for (int i : frames)
            dialog.ListBox1->item(i)->setSelected(true);
        dialog.CheckBox1->setChecked(openEditor);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        // The dialog closes itself after every "OK".
        EXPECT_FALSE(dialog.isVisible());
    }
    QString File(int frame) const { return dir_.filePath(QStringLiteral("run_Frame-%1.TXT").arg(frame)); }
    void Touch(int frame) const
    {
        QFile f(File(frame));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    QByteArray Contents(int frame) const
    {
        QFile f(File(frame));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScriptedUiServices ui;
    FakeKorvaHost host;
    QStringList opened;
    bool editorStarts = true;
    std::unique_ptr<RKorvaDataLoader> store_;
};

TEST_F(TextExportDialog, ListsFramesAndOffersTheEditorForOneFrameOnly)
{
    TForm22 dialog(nullptr, host);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export text file");
    ASSERT_EQ(dialog.ListBox1->count(), 3);
    EXPECT_EQ(dialog.ListBox1->item(1)->text(), "Frame2 : Title 2");
    EXPECT_TRUE(dialog.CheckBox1->isHidden());
    dialog.ListBox1->item(0)->setSelected(true);
    EXPECT_FALSE(dialog.CheckBox1->isHidden());
    dialog.ListBox1->item(2)->setSelected(true);
    EXPECT_TRUE(dialog.CheckBox1->isHidden());
}

TEST_F(TextExportDialog, WritesTheChosenFramesNextToTheDocument)
{
    Export({0, 2});
    EXPECT_TRUE(Contents(1).startsWith("\xEF\xBB\xBF<!-- Normal -->\r\n<scalar Level>\r\n  0,1\r\n"));
    EXPECT_FALSE(QFile::exists(File(2)));
    EXPECT_TRUE(QFile::exists(File(3)));
    EXPECT_EQ(ui.Texts(), QStringList {"Completed"});
}

TEST_F(TextExportDialog, UntitledDocumentsWriteIntoTheCurrentFolder)
{
    host.documentFile.clear();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    Export({0});
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(dir_.filePath("_Frame-1.TXT")));
}

TEST_F(TextExportDialog, AFailingFrameIsReportedAndTheOthersWritten)
{
    // The failing frame is the last: no closing message.
    Export({0, 1});
    EXPECT_EQ(ui.Texts(), QStringList {"error in frame-2"});
    EXPECT_TRUE(QFile::exists(File(1)));
    EXPECT_FALSE(QFile::exists(File(2)));
    ui.ClearShown();
    // Only the last written frame decides the closing message.
    Export({1, 2});
    EXPECT_EQ(ui.Texts(), (QStringList {"error in frame-2", "Completed"}));
}

TEST_F(TextExportDialog, AFileThatCannotBeCreatedEndsTheExport)
{
    host.documentFile = dir_.filePath("no-such-folder/run.Korva");
    Export({0, 2});
    EXPECT_EQ(
        ui.Texts(), QStringList {"Cannot create file \"" + dir_.filePath("no-such-folder/run_Frame-1.TXT")
                        + "\": its folder does not exist."});
    EXPECT_EQ(ui.Shown()[0].kind, TUiKind::Exception);
    EXPECT_EQ(ui.HourglassDepth(), 0);
}

// The files of a document whose name is not UTF-8: the question is about the file of those bytes
// (the one a decoding of the name would make was written instead); a name with a line break is
// shown on one line.
TEST_F(TextExportDialog, NamesOfBytesAndLineBreaks)
{
    const test::NameBytesFolder names;
    names.Write("caf\xe9_Frame-1.TXT", "old");
    host.documentFile = names.Named("caf\xe9.Korva");
    ui.Answer(TModalResult::No);
    Export({0});
    EXPECT_EQ(ui.Texts(), QStringList {names.Path() + "/caf\\xE9_Frame-1.TXT already exists. Overwrite?"});
    EXPECT_EQ(names.Read("caf\xe9_Frame-1.TXT"), "old");
    EXPECT_EQ(names.Read("caf\xef\xbf\xbd_Frame-1.TXT"), "(none)");

    ui.ClearShown();
    host.documentFile = names.Named("no\nsuch/run.Korva");
    Export({0});
    EXPECT_EQ(ui.Texts(),
        QStringList {
            "Cannot create file \"" + names.Path() + "/no\\nsuch/run_Frame-1.TXT\": its folder does not exist."});
    EXPECT_EQ(EditorNotStartedMessage("/d/a\nb.TXT", "", "", ""),
        "can not use 'notepad': no program opened \"/d/a\\nb.TXT\". Korva tried the desktop's opener xdg-open, which "
        "is not installed, and VISUAL and EDITOR, which are not set. The file is written; open it with a text editor.");
}

TEST_F(TextExportDialog, OverwriteQuestions)
{
    Touch(1);
    Touch(3);
    const TMsgDlgButtons three = TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel;
    const TMsgDlgButtons five = three | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll;

    // One frame, answered No: nothing written and no message.
    ui.Answer(TModalResult::No);
    Export({0});
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].text, File(1) + " already exists. Overwrite?");
    EXPECT_EQ(ui.Shown()[0].buttons, three);
    EXPECT_EQ(ui.Shown()[0].type, TMsgDlgType::Warning);
    EXPECT_EQ(Contents(1), "old");

    // No to All: asked once, both old files kept, frame 2 (new) still written.
    ui.ClearShown();
    ui.Answer(TModalResult::NoToAll);
    Export({0, 2});
    EXPECT_EQ(ui.Texts(), QStringList {File(1) + " already exists. Overwrite?"});
    EXPECT_EQ(ui.Shown()[0].buttons, five);
    EXPECT_EQ(Contents(1), "old");
    EXPECT_EQ(Contents(3), "old");

    // Cancel ends at once.
    ui.ClearShown();
    ui.Answer(TModalResult::Cancel);
    Export({0, 2});
    EXPECT_EQ(ui.Texts().size(), 1);
    EXPECT_EQ(Contents(3), "old");

    // Yes to All: asked once, both replaced.
    ui.ClearShown();
    ui.Answer(TModalResult::YesToAll);
    Export({0, 2});
    EXPECT_EQ(ui.Texts(), (QStringList {File(1) + " already exists. Overwrite?", "Completed"}));
    EXPECT_TRUE(Contents(1).contains("<!-- Normal -->"));
    EXPECT_TRUE(Contents(3).contains("<!-- Normal -->"));
    EXPECT_TRUE(ui.ScriptDone());
}

TEST_F(TextExportDialog, OpensTheWrittenFileInTheEditor)
{
    Export({2}, true);
    EXPECT_EQ(opened, QStringList {File(3)});
    EXPECT_TRUE(ui.Texts().isEmpty());
    // No editor can be started, on a machine without the desktop's opener and without VISUAL
    // and EDITOR: the message says what was tried, not only the editor of another system.
    QTemporaryDir emptyPath;
    ScopedEnvironmentVariable path {"PATH", emptyPath.path().toLocal8Bit()};
    ScopedEnvironmentVariable visual {"VISUAL", ""};
    ScopedEnvironmentVariable editor {"EDITOR", ""};
    editorStarts = false;
    opened.clear();
    ui.Answer(TModalResult::Yes);
    Export({2}, true);
    EXPECT_EQ(opened, QStringList {File(3)});
    EXPECT_EQ(ui.Texts().last(),
        "can not use 'notepad': no program opened \"" + File(3)
            + "\". Korva tried the desktop's opener xdg-open, which is not installed, and VISUAL and EDITOR, which "
              "are not set. The file is written; open it with a text editor.");
    // Not after a failing frame.
    ui.ClearShown();
    opened.clear();
    Export({1}, true);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ui.Texts(), QStringList {"error in frame-2"});
}

// What the message names when the opener and the editors are there but none started.
TEST(TextExportEditorMessage, NamesWhatWasTried)
{
    const QString start = "can not use 'notepad': no program opened \"/d/run_Frame-1.TXT\". Korva tried ";
    const QString end = ". The file is written; open it with a text editor.";
    struct Case {
        const char* xdgOpen;
        const char* visual;
        const char* editor;
        const char* tried;
    };
    const Case cases[] = {
        {"", "", "", "the desktop's opener xdg-open, which is not installed, and VISUAL and EDITOR, which are not set"},
        {"/usr/bin/xdg-open", "", " ", "the desktop's opener /usr/bin/xdg-open, and VISUAL and EDITOR, which are not set"},
        {"/usr/bin/xdg-open", "gvim -f", "",
            "the desktop's opener /usr/bin/xdg-open, gvim -f from VISUAL, and EDITOR, which is not set"},
        {"", "", "mousepad", "the desktop's opener xdg-open, which is not installed, mousepad from EDITOR, and VISUAL, "
                             "which is not set"},
        {"", "kate", "mousepad",
            "the desktop's opener xdg-open, which is not installed, kate from VISUAL, and mousepad from EDITOR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorNotStartedMessage("/d/run_Frame-1.TXT", c.xdgOpen, c.visual, c.editor),
            start + QString::fromLatin1(c.tried) + end);
    }
}

} // namespace
} // namespace korva
