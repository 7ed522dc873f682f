/*
 * Drives the TForm7 data loader dialog against FakeHost, a TDataLoaderHost made of plain fields
 * that counts drops, starts and cancels but runs no loader thread. Tests that need import progress
 * call ImportPhaseChanged and ImportEnded on the form themselves. ScriptedUiServices answers file
 * pickers and message boxes in the order they were queued and records what was shown. WhenModal
 * answers real modal dialogs (TForm8 to TForm11) from a zero-delay timer. Each fixture works in
 * its own QTemporaryDir, and the format library is written under a user folder inside that
 * directory.
 */
#include "app/KorvaDocument.h"
#include "loader/FormatBlocks.h"
#include "loader/ui/FormatLibraryDialogs.h"
#include "loader/ui/RExtraMemo.h"
#include "loader/ui/TForm7.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"

#include "support/ScriptedUiServices.h"
#include "support/ModalDialogs.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>
#include <optional>

namespace korva {
namespace {

// Builds a one-parameter variable description on one grid. Two results differ only where number or
// gridCount differ, which is what the close checks compare.
SScalarTable Variable(int number, int gridCount)
{
    SScalarTable info;
    info.number = number;
    info.parameters = 1;
    info.independentParameters = 1;
    info.parameterCount = 1;
    info.gridCount = gridCount;
    info.grids[0] = 0;
    info.grids[1] = 7; // beyond the count: not compared
    info.xGrid = 0;
    return info;
}

// The main window as the dialog sees it; the store is a list of variable descriptions.
class FakeHost : public TDataLoaderHost {
public:
    // store holds one description per loaded variable: ScalarCount and ScalarInfo read it, and
    // DropData clears it.
    KorvaDocument document;
    bool loaded = false;
    std::vector<SScalarTable> store;
    // Starts true so OpensWithoutDataFile can show that opening the dialog clears it, and that
    // clicking Import sets it again.
    bool redraw = true;
    // While set, ImportBlocked reports true; ImportWaitsForPageBuild expects Import then to
    // neither drop nor start anything.
    bool blocked = false;
    int drops = 0;
    int cancels = 0;
    int starts = 0;
    // These fields record the arguments of the last StartDialogImport call, so tests can check
    // what the dialog passed on.
    QString startedFile;
    int startedEncoding = -1;
    QStringList startedScript;
    QString userFolder;

    KorvaDocument& Document() override { return document; }
    bool HasFrameSettings() const override { return !document.FrameSetting.Empty(); }
    void DropFrameSettings() override { document.FrameSetting.SetLength(0); }
    bool DataLoaded() const override { return loaded; }
    void SetDataLoaded(bool value) override { loaded = value; }
    // Counts the drop and clears both the store and the loaded flag. CloseCheckTable expects
    // exactly one drop, and only for the plot-setting answer.
    void DropData() override
    {
        ++drops;
        loaded = false;
        store.clear();
    }
    int ScalarCount() const override { return static_cast<int>(store.size()); }
    // at() throws on an index past the store, instead of reading past its end.
    SScalarTable ScalarInfo(int variable) const override { return store.at(static_cast<size_t>(variable)); }
    bool RedrawRequest() const override { return redraw; }
    void SetRedrawRequest(bool value) override { redraw = value; }
    bool ImportBlocked() const override { return blocked; }
    // Only records the request; the progress object and the dialog reference are not used.
    void StartDialogImport(
        const QString& file, int encoding, const QStringList& script, LoaderProgress*, TImportDialog&) override
    {
        ++starts;
        startedFile = file;
        startedEncoding = encoding;
        startedScript = script;
    }
    void CancelImport() override { ++cancels; }
    QString UserFolder() const override { return userFolder; }
};

class DataLoaderDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Pointing the user folder into the temporary directory keeps every format library write
        // inside it.
        host.userFolder = dir.path() + QStringLiteral("/Korva/");
    }

    QString WriteData(const QString& name, const QByteArray& bytes)
    {
        // The QFile closes when it leaves scope, so the data is on disk before the path is used. A
        // failed open is only recorded as a failure; it does not stop the test.
        const QString path = dir.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Makes count lines of the form "i 1.5", each ending in CRLF.
    QByteArray Lines(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += QByteArray::number(i) + " 1.5\r\n";
        return bytes;
    }

    // Tests set the host's document and flags before calling this, because they check the state
    // the dialog shows right after it opens.
    void Open()
    {
        form = std::make_unique<TForm7>(nullptr, host);
        form->show();
        ASSERT_NE(form->FormatEditor, nullptr);
    }

    // Runs the loader thread's part as a successful import would.
    void SucceedImport(std::vector<SScalarTable> variables)
    {
        form->ImportPhaseChanged(0);
        form->ImportPhaseChanged(1);
        host.store = std::move(variables);
        host.loaded = true;
        host.document.DataFile = host.startedFile;
        host.document.ImportFormat = host.startedScript;
        form->ImportEnded(2, 0, host.startedFile, QString());
    }

    // Answers the next modal dialog once it shows.
    void WhenModal(std::function<void()> answer)
    {
        // A zero-delay timer fires once an event loop runs, so the answer runs inside the modal
        // dialog's own loop. It must be queued before the call that opens the dialog.
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(); });
    }

    // Members are destroyed in reverse order, so form goes before the host and ui it refers to,
    // and dir goes last.
    QTemporaryDir dir;
    FakeHost host;
    ScriptedUiServices ui;
    std::unique_ptr<TForm7> form;
};

TEST_F(DataLoaderDialogTest, OpensWithoutDataFile)
{
    host.document.ImportFormat = {"$1D", "t"};
    Open();
    EXPECT_EQ(form->windowTitle(), "Korva data loader");
    EXPECT_EQ(form->Label1->text(), "Please click right button to select data file.");
    EXPECT_EQ(form->Label2->text(), "Click here ---->");
    EXPECT_EQ(form->StatusText(), "No data loaded");
    EXPECT_EQ(form->StatusColor, StatusRed);
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    // The editor joins the document's script lines with CRLF.
    EXPECT_EQ(form->FormatEditor->Text(), "$1D\r\nt");
    EXPECT_EQ(form->GroupBox2->title(), "Data format");
    EXPECT_TRUE(form->FormatEditor->isVisible());
    EXPECT_EQ(form->DataFileState, 0);
    EXPECT_FALSE(host.redraw);
    EXPECT_FALSE(form->ProgressBar1->isVisible());
    EXPECT_TRUE(form->SpeedButton1->isVisible());
    // The dialog counts 19 built-in formats.
    EXPECT_EQ(form->BuiltinFormatCount, 19);

    // Typing marks the script edited in the box's caption.
    form->FormatEditor->setFocus();
    // Typed text only reaches the editor if it has focus, so setFocus comes first; the edit then
    // adds "(edited)" to the group box caption.
    QTest::keyClicks(form->FormatEditor, "x");
    EXPECT_EQ(form->GroupBox2->title(), "Data format (edited)");
    EXPECT_EQ(form->Button1->text(), "Import");
    // Without a data file, Import starts nothing, yet it still sets the redraw request and shows
    // "No data file selected" as the status.
    form->Button1Click(); // no file: nothing starts
    EXPECT_EQ(host.starts, 0);
    EXPECT_TRUE(host.redraw);
    EXPECT_EQ(form->StatusText(), "No data file selected");
}

TEST_F(DataLoaderDialogTest, OpensOnMissingAndOnLoadedFile)
{
    host.document.DataFile = dir.path() + QStringLiteral("/missing.txt");
    Open();
    // A document file that does not exist shows "(Code:Auto)" and DataFileState -1, and Import
    // stays disabled.
    EXPECT_EQ(form->Label2->text(), "(Code:Auto)");
    EXPECT_EQ(form->DataFileState, -1);
    EXPECT_EQ(form->StatusText(), "No data loaded");
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    // The dialog is destroyed here so the next Open reads the changed document.
    form.reset();

    host.document.DataFile = WriteData("big.txt", Lines(1500));
    host.document.DataFileEncoding = 5;
    host.loaded = true;
    Open();
    // Encoding 5 is shown as UTF-8, and a file that is already loaded gives DataFileState 2.
    EXPECT_EQ(form->Label2->text(), "(Code:UTF-8)");
    EXPECT_EQ(form->DataFileState, 2);
    EXPECT_EQ(form->StatusColor, StatusLime);
    EXPECT_TRUE(form->StatusText().endsWith(" loaded"));
    // The not-loaded mark stays hidden when the data loaded is the document's own file.
    EXPECT_FALSE(form->SpeedButton1->isVisible());
    EXPECT_TRUE(form->Button1->isEnabled());
    // The preview of 1500 lines stops at 1000.
    EXPECT_EQ(form->Memo1->document()->blockCount(), 1000);
    EXPECT_EQ(form->Label1->toolTip(), host.document.DataFile);
}

// A data file whose name is not UTF-8 (from the command line or a document) was "Data file does
// not exist": the file of its bytes is the one there, and previews.
TEST_F(DataLoaderDialogTest, OpensOnADataFileNamedByBytes)
{
    // The byte 0xff is not valid UTF-8, so the file name has no plain QString form. It is made
    // with POSIX open, and NameText turns the bytes into the document's name.
    const QByteArray name = QFile::encodeName(dir.path()) + "/d\xff.txt";
    QFile file;
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    // AutoCloseHandle hands the descriptor to the QFile, which closes it on close().
    ASSERT_TRUE(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.write(Lines(3));
    file.close();
    host.document.DataFile = NameText(name);
    Open();
    // State 1 means a file is chosen but not loaded, against 2 for loaded and -1 for missing.
    EXPECT_EQ(form->DataFileState, 1);
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_EQ(form->Memo1->document()->blockCount(), 3);
    EXPECT_EQ(form->Memo1->document()->firstBlock().text(), "0 1.5");
    ::unlink(name.constData()); // Qt's removal of the folder cannot reach it
}

TEST_F(DataLoaderDialogTest, PreviewIsCappedInLinesAndBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int encoding;
        int blocks;
        qsizetype maxChars;
        const char* firstLine; // null: not checked
    };
    // Per case: the encoding the picker returns, the expected number of text blocks, an upper
    // bound on the preview's characters, and the first line when checked. The 8 MiB line must come
    // out as one block no longer than PreviewByteLimit characters.
    const Case cases[] = {
        {"three lines", Lines(3), 0, 3, 100, "0 1.5"},
        {"a thousand", Lines(1000), 2, 1000, 1 << 20, "0 1.5"},
        {"one huge line", QByteArray(8 << 20, 'x'), 5, 1, TForm7::PreviewByteLimit, nullptr},
        {"UTF-16 with its mark",
            QByteArray("\xFF\xFE"
                       "a\0b\0\r\0\n\0c\0",
                12),
            3, 2, 100, "ab"},
        {"UTF-8 guessed", QByteArray("\xEF\xBB\xBF\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF 1\r\n2\r\n"), 0, 2, 100,
            "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF 1"},
        {"empty file", QByteArray(), 0, 1, 0, ""},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queues the picker's answer (path and encoding) before the click that opens the picker.
        ui.AnswerFile(WriteData(QStringLiteral("preview.txt"), c.bytes), c.encoding);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form->Memo1->document()->blockCount(), c.blocks);
        EXPECT_LE(form->Memo1->toPlainText().size(), c.maxChars);
        if (c.firstLine) {
            EXPECT_EQ(form->Memo1->document()->firstBlock().text(), QString::fromUtf8(c.firstLine));
        }
        // The encoding picked in the file dialog is stored on the form as it was given.
        EXPECT_EQ(form->Encoding, c.encoding);
        EXPECT_EQ(form->DataFileState, 1);
        EXPECT_TRUE(form->Button1->isEnabled());
    }
}

// The preview read a copy of the file's head made where Qt puts temporary files: with TMPDIR
// naming a file the file there was "Data file does not exist" (without the right to write at the
// root of the file system, so too with TMPDIR naming nothing). It reads the head in memory now,
// and shows the file whatever TMPDIR names, making no file anywhere.
TEST_F(DataLoaderDialogTest, PreviewShowsTheFileWhateverTheTemporaryFolder)
{
    const QString data = WriteData(QStringLiteral("preview.txt"), Lines(3));
    const QString notAFolder = WriteData(QStringLiteral("not-a-folder"), "a file");
    QTemporaryDir temp;
    const struct {
        const char* what;
        std::optional<QByteArray> tmpdir; // nothing: unset
    } cases[] = {
        {"unset", std::nullopt},
        {"a folder", QFile::encodeName(temp.path())},
        {"a folder that does not exist", QFile::encodeName(dir.path() + QStringLiteral("/nonexistent"))},
        {"a file", QFile::encodeName(notAFolder)},
    };
    // The flag is kept apart from the value, so an unset TMPDIR can be told from an empty one when
    // it is restored.
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray savedTmp = qgetenv("TMPDIR");
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.tmpdir)
            qputenv("TMPDIR", *c.tmpdir);
        else
            qunsetenv("TMPDIR");
        // Clearing the memo first proves that this pick filled it again.
        form->Memo1->clear();
        ui.AnswerFile(data, 5);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        EXPECT_EQ(form->Memo1->toPlainText(), "0 1.5\n1 1.5\n2 1.5");
        EXPECT_NE(form->StatusText().toStdString(), "Data file does not exist");
        EXPECT_TRUE(form->Button1->isEnabled());
    }
    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");
    // Neither the folder TMPDIR named nor the test's own directory gains any entry beyond the two
    // files the test wrote.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        (QStringList {"not-a-folder", "preview.txt"}));
}

TEST_F(DataLoaderDialogTest, ChoosingAnotherFileShowsTheNotLoadedMark)
{
    const QString loaded = WriteData("a.txt", Lines(2));
    const QString other = WriteData("b.txt", Lines(2));
    host.document.DataFile = loaded;
    host.loaded = true;
    Open();
    // Picking a file other than the loaded one shows the not-loaded mark; picking the loaded file
    // again hides it.
    ui.AnswerFile(other, 0);
    form->BitBtn1Click();
    EXPECT_TRUE(form->SpeedButton1->isVisible());
    EXPECT_EQ(form->DataFileName, other);
    ui.AnswerFile(loaded, 0);
    form->BitBtn1Click();
    EXPECT_FALSE(form->SpeedButton1->isVisible());
    // When the picker is cancelled, the file already chosen is kept.
    ui.AnswerCancel();
    form->BitBtn1Click();
    EXPECT_EQ(form->DataFileName, loaded);
}

TEST_F(DataLoaderDialogTest, CheckSyntaxReportsCodeOnly)
{
    host.loaded = true;
    host.store = {Variable(0, 1)};
    Open();
    struct Case {
        QString script;
        const char* message;
    };
    // The header alone reports code -2. Built-in format 3, joined with CRLF as the editor holds
    // it, reports no errors. The bad script is matched on its prefix only.
    const Case cases[] = {
        {"$1D", "Error (code:-2)"},
        {BuiltinFormats()[3].lines.join("\r\n"), "No errors"},
        {"$1D\r\ny", "Error (code:"},
    };
    for (const Case& c : cases) {
        ui.ClearShown();
        form->FormatEditor->SetText(c.script);
        QTest::mouseClick(form->Button5, Qt::LeftButton);
        ASSERT_EQ(ui.Texts().size(), 1);
        EXPECT_TRUE(ui.Texts()[0].startsWith(c.message)) << ui.Texts()[0].toStdString();
    }
    // Checking syntax leaves the loaded store as it is.
    EXPECT_EQ(host.drops, 0);
    EXPECT_TRUE(host.loaded);
}

TEST_F(DataLoaderDialogTest, ImportCancelAndFailure)
{
    host.document.DataFile = WriteData("d.txt", Lines(3));
    host.document.DataFileEncoding = 2;
    host.loaded = true;
    host.store = {Variable(0, 1)};
    host.document.ImportFormat = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};
    Open();
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(host.drops, 1); // the old store goes before the thread starts
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(host.startedFile, host.document.DataFile);
    EXPECT_EQ(host.startedEncoding, 2);
    EXPECT_EQ(host.startedScript, host.document.ImportFormat);
    EXPECT_TRUE(host.redraw);
    EXPECT_EQ(form->DataFileState, 1);

    // Phase 0 turns Import into Cancel and disables Close and both group boxes while the import
    // runs.
    form->ImportPhaseChanged(0);
    EXPECT_EQ(form->Button1->text(), "Cancel");
    EXPECT_FALSE(form->Button2->isEnabled());
    EXPECT_FALSE(form->GroupBox1->isEnabled());
    EXPECT_FALSE(form->GroupBox2->isEnabled());
    EXPECT_EQ(form->StatusText(), "Assembling code ...");
    form->ImportPhaseChanged(1);
    EXPECT_EQ(form->StatusText(), "Importing data ...");
    EXPECT_EQ(form->StatusColor, StatusBlack);

    // Closing is refused while the import runs; "Cancel" sets the cancel flag.
    form->Button2Click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(ui.Texts(), QStringList {"Importing data NOT completed !"});
    // The second click goes to CancelImport and does not start another import.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(host.cancels, 1);
    EXPECT_EQ(host.starts, 1);

    // Queues the OK for the message box that ImportEnded shows with the full text.
    ui.Answer(TModalResult::OK);
    form->ImportEnded(1, 99, host.startedFile, "Error during importing data (CODE:1099);\n3 1.5");
    // The status shows the message's text up to ";\n", and the box shows the whole message.
    EXPECT_EQ(form->StatusText(), "Error during importing data (CODE:1099)");
    EXPECT_EQ(form->StatusColor, StatusRed);
    EXPECT_TRUE(form->SpeedButton1->isVisible());
    EXPECT_EQ(ui.Shown().back().kind, TUiKind::MessageDlg);
    EXPECT_EQ(ui.Shown().back().type, TMsgDlgType::Confirmation);
    EXPECT_EQ(form->Button1->text(), "Import");
    EXPECT_TRUE(form->Button2->isEnabled());
    EXPECT_TRUE(form->GroupBox2->isEnabled());

    // A format error; the next import starts again.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    form->ImportPhaseChanged(0);
    ui.Answer(TModalResult::OK);
    // After a format error, Import is clickable again, and it counts as the second start.
    form->ImportEnded(0, 4, host.startedFile, "Error in format (CODE:4);\n$1D");
    EXPECT_EQ(form->StatusText(), "Error in format (CODE:4)");
    EXPECT_EQ(host.starts, 2);

    // A failed import and "Close": no question, the dialog closes.
    form->Button2Click();
    EXPECT_FALSE(form->isVisible());
    // Every queued answer was used.
    EXPECT_TRUE(ui.ScriptDone());
}

TEST_F(DataLoaderDialogTest, ImportWaitsForPageBuild)
{
    host.document.DataFile = WriteData("d.txt", Lines(3));
    host.loaded = true;
    host.store = {Variable(0, 1)};
    Open();
    // While the host blocks imports, one message is shown and the old store is neither dropped nor
    // replaced.
    host.blocked = true;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(host.starts, 0);
    EXPECT_EQ(host.drops, 0);
    EXPECT_TRUE(host.loaded);
    EXPECT_EQ(ui.Texts().size(), 1);
    host.blocked = false;
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(host.starts, 1);
}

// How each case answers the TForm11 question; None means no question is expected.
enum class Caution { None, Cancel, CloseBox, Imported, Plot };

struct CloseCase {
    const char* name;
    bool loaded;
    int frames;
    int copyCount; // variables in the main window's copy
    bool differ; // the store's variables differ from the copy
    Caution answer;
    bool closes;
    bool copyRefreshed;
};

TEST_F(DataLoaderDialogTest, CloseCheckTable)
{
    // The question comes only when data is loaded, frame settings exist, the document's copy is
    // not empty, and the store differs from the copy in more than variable numbers. With no frame
    // settings, the copy is refreshed without asking. The Imported answer clears frames and names
    // and refreshes the copy. The Plot answer drops the data. Cancel and the close box keep the
    // dialog open.
    const CloseCase cases[] = {
        {"no data", false, 1, 2, true, Caution::None, true, false},
        {"no frame settings", true, 0, 2, true, Caution::None, true, true},
        {"empty copy", true, 1, 0, true, Caution::None, true, false},
        {"matching but numbers", true, 1, 2, false, Caution::None, true, false},
        {"cancel", true, 1, 2, true, Caution::Cancel, false, false},
        {"close box", true, 1, 2, true, Caution::CloseBox, false, false},
        {"imported data", true, 1, 2, true, Caution::Imported, true, true},
        {"plot setting", true, 1, 2, true, Caution::Plot, true, false},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is rebuilt for each case, so the user folder has to be set again.
        host = FakeHost();
        host.userFolder = dir.path() + QStringLiteral("/Korva/");
        host.document.DataFile = WriteData("d.txt", Lines(2));
        host.loaded = c.loaded;
        host.document.FrameSetting.SetLength(c.frames);
        host.document.ScalarName = {"a", "b"};
        for (int i = 0; i < c.copyCount; ++i)
            host.document.ScalarInfo.push_back(Variable(i, 1));
        host.document.ScalarInfoCount = c.copyCount;
        if (c.loaded) {
            // Same descriptions under other variable numbers, or one more grid.
            host.store = {Variable(5, 1), Variable(6, c.differ ? 2 : 1)};
        }
        Open();
        form->show();
        const QString file = host.document.DataFile;
        if (c.answer != Caution::None) {
            WhenModal([answer = c.answer] {
                TForm11* const caution = ModalDialog<TForm11>();
                ASSERT_NE(caution, nullptr);
                EXPECT_EQ(caution->windowTitle(), "Caution");
                // The first choice is checked when the question opens, which is why the retry at
                // the end clicks OK without choosing.
                EXPECT_TRUE(caution->RadioButton1->isChecked());
                // The question is shown whole in the user's font.
                for (QWidget* w : std::initializer_list<QWidget*> {caution->Label1, caution->Label2,
                         caution->RadioButton1, caution->RadioButton2, caution->Button1, caution->Button2}) {
                    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
                    EXPECT_TRUE(caution->rect().contains(w->geometry()));
                }
                switch (answer) {
                case Caution::Cancel:
                    QTest::mouseClick(caution->Button2, Qt::LeftButton);
                    break;
                case Caution::CloseBox:
                    caution->close();
                    break;
                case Caution::Plot:
                    caution->RadioButton2->setChecked(true);
                    [[fallthrough]];
                default:
                    QTest::mouseClick(caution->Button1, Qt::LeftButton);
                    break;
                }
            });
        }
        form->Button2Click();
        EXPECT_EQ(!form->isVisible(), c.closes);
        EXPECT_EQ(form->ConflictChoice, c.answer == Caution::Imported ? 1 : c.answer == Caution::Plot ? 0 : -1);
        // Only the store has variable number 5, so this tells whether the store's descriptions
        // were copied into the document.
        const bool refreshed = host.document.ScalarInfoCount == 2 && host.document.ScalarInfo[0].number == 5;
        EXPECT_EQ(refreshed, c.copyRefreshed);
        EXPECT_EQ(host.document.FrameSetting.Length(), c.answer == Caution::Imported ? 0 : c.frames);
        EXPECT_EQ(host.document.ScalarName.size(), c.answer == Caution::Imported ? 0 : 2);
        EXPECT_EQ(host.document.DataFile, file);
        EXPECT_EQ(host.loaded, c.loaded && c.answer != Caution::Plot);
        EXPECT_EQ(host.drops, c.answer == Caution::Plot ? 1 : 0);
        // After the dialog stays open, asking again and clicking OK with the default choice closes
        // it and clears the frame settings.
        if (!c.closes) {
            // Closing again asks again.
            WhenModal([] { QTest::mouseClick(ModalDialog<TForm11>()->Button1, Qt::LeftButton); });
            form->Button2Click();
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(host.document.FrameSetting.Length(), 0);
        }
        // Closing the dialog releases its format editor.
        EXPECT_EQ(form->FormatEditor, nullptr);
        form.reset();
    }
}

TEST_F(DataLoaderDialogTest, GetAndSaveFormatThroughTheDialog)
{
    Open();
    WhenModal([] {
        ASSERT_NE(ModalDialog<TForm8>(), nullptr);
        ModalDialog<TForm8>()->ListBox1->setCurrentRow(1);
        QTest::mouseClick(ModalDialog<TForm8>()->Button1, Qt::LeftButton);
    });
    // Marks the editor as edited, so the test can show that getting a format clears the "(edited)"
    // caption.
    form->FormatEditor->Edited = 1;
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_EQ(form->FormatIndex, 1);
    // Row 1 of the chooser is built-in format 1, "v=f(t)".
    EXPECT_EQ(form->FormatDescription, "v=f(t)");
    EXPECT_EQ(form->FormatEditor->Lines(), BuiltinFormats()[1].lines);
    EXPECT_EQ(form->GroupBox2->title(), "Data format");

    WhenModal([] {
        ASSERT_NE(ModalDialog<TForm9>(), nullptr);
        // The save dialog opens with the current format's description already filled in.
        EXPECT_EQ(ModalDialog<TForm9>()->LabeledEdit1->text(), "v=f(t)");
        ModalDialog<TForm9>()->LabeledEdit1->setText("my t");
        QTest::mouseClick(ModalDialog<TForm9>()->Button1, Qt::LeftButton);
    });
    const QString path = FormatLibraryPath(host.userFolder);
    // Written when "OK" is clicked: a program that ends before the data loader closes keeps it.
    const auto saved = [&] {
        FormatLibrary read;
        read.GetFormatText(path);
        QStringList names;
        for (int i = read.BuiltinFormatCount; i < static_cast<int>(read.FormatList.size()); ++i)
            names << read.FormatList[static_cast<size_t>(i)].description;
        return names;
    };
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_TRUE(form->FormatModified);
    EXPECT_EQ(saved(), QStringList {"my t"});
    form->Button2Click();
    EXPECT_EQ(saved(), QStringList {"my t"});
    form.reset();

    Open();
    // The 19 built-in formats plus the one saved user format.
    ASSERT_EQ(form->FormatList.size(), 20u);
    EXPECT_EQ(form->FormatList[19].description, "my t");
    EXPECT_EQ(form->FormatList[19].lines, BuiltinFormats()[1].lines);
    WhenModal([] {
        ASSERT_NE(ModalDialog<TForm10>(), nullptr);
        // Clicking SpeedButton3 and then OK leaves no user format, so the library file is removed
        // straight away.
        QTest::mouseClick(ModalDialog<TForm10>()->SpeedButton3, Qt::LeftButton);
        QTest::mouseClick(ModalDialog<TForm10>()->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(form->Button6, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path)); // no user format left, as soon as "OK" is clicked
    form->Button2Click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join(u'|').toStdString();
}

TEST_F(DataLoaderDialogTest, LibraryWriteFailureLetsTheUserStay)
{
    // A plain file stands where the user folder would have to be created, so the library cannot be
    // written.
    WriteData("blocker", "x");
    host.userFolder = dir.path() + QStringLiteral("/blocker/Korva/");
    Open();
    form->FormatList.push_back(SFormatText {"x", {"$1D"}, 1, 0});
    form->FormatModified = true;
    // When the write fails on close, Cancel keeps the dialog open and the format editor alive, and
    // OK closes it anyway.
    ui.Answer(TModalResult::Cancel);
    form->Button2Click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(form->FormatEditor, nullptr);
    ui.Answer(TModalResult::OK);
    form->Button2Click();
    EXPECT_FALSE(form->isVisible());
}

// "Save format" where the library cannot be written: "OK" says which file and why, the format
// stays in the list, and the data loader's close writes it once the way is clear.
TEST_F(DataLoaderDialogTest, SaveFormatSaysWhyTheLibraryCannotBeWritten)
{
    const QString blocker = WriteData("blocker", "x");
    host.userFolder = blocker + QStringLiteral("/Korva/");
    Open();
    WhenModal([] {
        ASSERT_NE(ModalDialog<TForm9>(), nullptr);
        QTest::keyClicks(ModalDialog<TForm9>()->LabeledEdit1, "mine");
        QTest::mouseClick(ModalDialog<TForm9>()->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    const QString path = FormatLibraryPath(host.userFolder);
    ASSERT_EQ(ui.Texts().size(), 1);
    // The expected prefix is the no-reason message with its last character cut and ": " added; the
    // test also requires some reason text after the prefix.
    const QString prefix = CannotWriteFileMessage(path, QString()).chopped(1) + QStringLiteral(": ");
    EXPECT_TRUE(ui.Texts()[0].startsWith(prefix) && ui.Texts()[0].size() > prefix.size() + 1)
        << ui.Texts()[0].toStdString();
    ASSERT_EQ(form->UserFormatCount(), 1);
    EXPECT_EQ(form->FormatList.back().description, "mine");
    EXPECT_TRUE(form->FormatModified);

    // Once the blocking file is gone, closing writes the library, with the saved format in it.
    ASSERT_TRUE(QFile::remove(blocker));
    form->Button2Click();
    EXPECT_FALSE(form->isVisible());
    FormatLibrary read;
    read.GetFormatText(path);
    ASSERT_EQ(read.UserFormatCount(), 1);
    EXPECT_EQ(read.FormatList.back().description, "mine");
}

TEST_F(DataLoaderDialogTest, Screenshot)
{
    // The image is saved only when KORVA_SCREENSHOT_DIR is set, but the grab must always produce
    // an image.
    const QByteArray folder = qgetenv("KORVA_SCREENSHOT_DIR");
    host.document.DataFile = WriteData("result.txt",
        "# time 0.0\r\n x        v1        v2\r\n 0.0  1.000  2.000\r\n 0.5  1.250  2.500\r\n 1.0  1.500  3.000\r\n");
    host.document.ImportFormat = BuiltinFormats()[0].lines;
    host.loaded = true;
    host.store = {Variable(0, 1)};
    Open();
    form->resize(565, 440);
    const QPixmap image = form->grab();
    EXPECT_FALSE(image.isNull());
    if (!folder.isEmpty()) {
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/data_loader_dialog.png")));
    }
}

} // namespace
} // namespace korva
