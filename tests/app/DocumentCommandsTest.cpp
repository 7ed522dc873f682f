/*
 * Drives the document commands (New, Open, Save, Save As, the close question and the command-line
 * open) through the rig's fake main window and scripted dialogs. Each test then checks the texts
 * shown, the calls the window recorded, its caption, file name and modified flag, and who holds
 * the document lock. Answers are queued on ui before a command runs and are used in the order the
 * command asks, so the order of Answer, AnswerFile and AnswerCancel calls must match the order of
 * the questions. Locks are checked from outside with a fresh RMutex, where a true Inquire is read
 * as the file being free and false as it being held.
 */
#include "DocumentCommandsRig.h"
#include "app/DocumentCommands.h"

#include "app/DocumentFile.h"
#include "app/RMutex.h"
#include "platform/OutputTarget.h"
#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace korva;
using namespace korva::test;

namespace {

// Each test gets a new temporary folder holding data.txt, a fake window and commands bound to it.
// The rig's destructor puts the working folder back, since loading a document makes its folder
// current.
class DocumentCommandsTest : public ::testing::Test, protected DocumentCommandsRig {
protected:
    void SetUp() override { Prepare(); }
};

TEST_F(DocumentCommandsTest, OpenTakesTheLockReadsAndImports)
{
    // The document names the rig's existing data.txt, so opening it goes on to the import rather
    // than to the data loader.
    const QString path = WriteDocument("Run.Korva", dataFile, "$1D");
    // A modified document makes Open ask the save question first, so its No is queued before the
    // file answer that OpenThroughMenu adds.
    window.modified = true;
    // A status left over from before, which a successful open is expected to clear.
    window.status = "Changed";
    ui.Answer(TModalResult::No);
    OpenThroughMenu(path);
    // Texts holds only the save question, while Shown also records the file dialog as its second
    // entry, whose extension and filter are checked next.
    EXPECT_EQ(ui.Texts(), QStringList({"Save current document?"}));
    EXPECT_EQ(ui.Shown()[0].title, QStringLiteral("Korva"));
    EXPECT_EQ(ui.Shown()[0].buttons, TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel);
    EXPECT_EQ(ui.Shown()[1].file.defaultExt, QStringLiteral("Korva"));
    EXPECT_EQ(ui.Shown()[1].text, QStringLiteral("Korva document file (*.Korva)|*.Korva"));
    // The old document's pages go once the new one is read: the build with no data empties them.
    EXPECT_EQ(window.calls, QStringList({"drop data", "pages", "import " + dataFile}));
    // The caption is the base name without folder or extension, so Run.Korva gives Run.
    EXPECT_EQ(window.caption, QStringLiteral("Run"));
    EXPECT_EQ(window.documentFile, path);
    EXPECT_FALSE(window.modified);
    EXPECT_TRUE(window.status.isEmpty());
    EXPECT_EQ(window.document.ImportFormat, QStringList({"$1D"}));
    // The window keeps the lock on the opened document for as long as it stays open.
    EXPECT_TRUE(window.mutex.Holding());

    // The same document again, here or under another spelling: refused, nothing changes.
    window.calls.clear();
    ui.ClearShown();
    // An upper-cased spelling still matches the open document, so the comparison ignores letter
    // case. No save question comes first because the successful open cleared the modified flag.
    QString other = path.toUpper();
    OpenThroughMenu(other);
    EXPECT_EQ(ui.Texts(), QStringList({"'" + other + "' has been already opened."}));
    // The refusal comes before anything is dropped: there is no window call, and the file name
    // stays the same.
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(window.documentFile, path);
}

TEST_F(DocumentCommandsTest, FailedOpenKeepsTheOpenDocumentAndSaveWritesItBack)
{
    const QString path = WriteDocument("Mine.Korva", dataFile, "$1D");
    OpenThroughMenu(path);
    // Unsaved edits, which each failed open below must leave untouched along with the name,
    // caption and modified flag.
    window.document.ImportFormat = {"$1D", "edited"};
    window.modified = true;

    struct Case {
        QString file;
        QString message;
    };
    // newer.Korva carries a version above the newest the reader accepts, junk.Korva has no header
    // line, and absent.Korva does not exist. The first two share one message.
    const Case cases[] = {
        {WriteRaw("newer.Korva", "$KORVA,02000000\r\n"), "invalid Korva file"},
        {WriteRaw("junk.Korva", "hello\r\n"), "invalid Korva file"},
        {Path("absent.Korva"),
            "already opened\nCannot open the document \"" + Path("absent.Korva") + "\": it does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ui.ClearShown();
        window.calls.clear();
        // No is answered to the save question each round, so the edits stay only in memory and are
        // still there for the final save.
        ui.Answer(TModalResult::No);
        OpenThroughMenu(c.file);
        EXPECT_EQ(ui.Texts(), QStringList({"Save current document?", c.message}));
        // There are no window calls at all, so the old pages are dropped only once the new
        // document has been read.
        EXPECT_TRUE(window.calls.isEmpty());
        EXPECT_EQ(window.documentFile, path);
        EXPECT_EQ(window.caption, QStringLiteral("Mine"));
        EXPECT_TRUE(window.modified);
        EXPECT_EQ(window.document.ImportFormat, QStringList({"$1D", "edited"}));
        // The failed file's lock was given back; the open document's is still held.
        EXPECT_TRUE(RMutex().Inquire(c.file));
        EXPECT_FALSE(RMutex().Inquire(path));
    }

    // The save question of the next command writes what the user had, where it came from.
    ui.ClearShown();
    // Yes at the close question writes the edits to the document's own file, untouched by the
    // failed opens that came after it.
    ui.Answer(TModalResult::Yes);
    EXPECT_TRUE(commands.CanClose());
    EXPECT_EQ(Read(path).ImportFormat, QStringList({"$1D", "edited"}));
    EXPECT_FALSE(window.modified);
}

TEST_F(DocumentCommandsTest, MissingDataFileOpensTheDataLoader)
{
    for (bool asksForPages : {false, true}) {
        SCOPED_TRACE(asksForPages);
        // A different file per round, because the first round's document stays open and opening it
        // again would be refused as already opened.
        const QString path = WriteDocument(asksForPages ? "b.Korva" : "a.Korva", Path("gone.txt"), "$1D");
        window.calls.clear();
        ui.ClearShown();
        window.loaderAsksForPages = asksForPages;
        OpenThroughMenu(path);
        EXPECT_EQ(ui.Texts(), QStringList({"Data file is missing! \"" + Path("gone.txt") + "\""}));
        // The loader comes after one page build, and CreateAllPages runs a second time only when
        // ShowDataLoaderDialog returns true.
        QStringList expected = {"drop data", "pages", "data loader"};
        if (asksForPages)
            expected << "pages";
        EXPECT_EQ(window.calls, expected);
        EXPECT_EQ(window.documentFile, path);
    }
}

TEST_F(DocumentCommandsTest, SaveQuestionAnswers)
{
    const QString path = WriteDocument("Doc.Korva", dataFile, "$1D");
    OpenThroughMenu(path);
    window.calls.clear();
    // The in-memory script now differs from the file's $1D, so a save can be told apart from no
    // save.
    window.document.ImportFormat = {"$2D"};

    // Cancel stops New; No goes on without saving.
    window.modified = true;
    // Cancel at New's save question leaves the file name and the window calls as they were.
    ui.Answer(TModalResult::Cancel);
    commands.New();
    EXPECT_EQ(window.documentFile, path);
    EXPECT_TRUE(window.calls.isEmpty());
    ui.Answer(TModalResult::Cancel);
    EXPECT_FALSE(commands.CanClose());
    // No lets the close go on without writing, and it leaves the modified flag set, which is why
    // the New below still asks.
    ui.Answer(TModalResult::No);
    EXPECT_TRUE(commands.CanClose());
    EXPECT_EQ(Read(path).ImportFormat, QStringList({"$1D"}));

    // Yes saves, then New goes on: untitled, lock given up, data dropped, pages cleared.
    ui.Answer(TModalResult::Yes);
    commands.New();
    EXPECT_EQ(Read(path).ImportFormat, QStringList({"$2D"}));
    EXPECT_EQ(window.calls, QStringList({"drop data", "pages"}));
    EXPECT_TRUE(window.documentFile.isEmpty());
    EXPECT_EQ(window.caption, QStringLiteral("Untitled"));
    // New gives up the lock: the window no longer holds it, and a fresh RMutex finds the file
    // free.
    EXPECT_FALSE(window.mutex.Holding());
    EXPECT_TRUE(window.document.ImportFormat.isEmpty());
    EXPECT_TRUE(RMutex().Inquire(path));

    // Untitled and modified: Yes runs Save As; cancelling it stops New and the close.
    window.document.ImportFormat = {"$1D", "new"};
    window.modified = true;
    window.calls.clear();
    // With the document untitled, Yes opens the Save As dialog, and AnswerCancel closes that
    // dialog, so New stops before dropping any data.
    ui.Answer(TModalResult::Yes);
    ui.AnswerCancel();
    commands.New();
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(window.document.ImportFormat, QStringList({"$1D", "new"}));
    // The same pair of answers makes the close question return false.
    ui.Answer(TModalResult::Yes);
    ui.AnswerCancel();
    EXPECT_FALSE(commands.CanClose());

    // New without unsaved changes asks nothing.
    window.modified = false;
    ui.ClearShown();
    commands.New();
    EXPECT_TRUE(ui.Shown().empty());
    // ScriptDone confirms that every queued answer was used, so no answer was left over for a
    // question that never came.
    EXPECT_TRUE(ui.ScriptDone());
}

TEST_F(DocumentCommandsTest, SaveAsTakesTheNewLockAndRefusesTheOpenDocument)
{
    const QString first = Path("first.Korva");
    window.document.ImportFormat = {"$1D"};
    window.modified = true;
    ui.AnswerFile(first);
    // Save on an untitled document falls through to Save As, which takes first.Korva from the
    // queued file answer.
    commands.Save(); // untitled: Save As
    EXPECT_TRUE(window.saveSucceeded);
    EXPECT_EQ(window.documentFile, first);
    EXPECT_EQ(window.caption, QStringLiteral("first"));
    EXPECT_FALSE(window.modified);
    // Korva asks itself, about the name it writes, not the dialog about the name typed.
    EXPECT_FALSE(ui.Shown()[0].file.overwritePrompt);
    // The lock on the new name is held once Save As succeeds.
    EXPECT_FALSE(RMutex().Inquire(first));

    // Onto the open document: refused; Save still writes it.
    ui.ClearShown();
    ui.AnswerFile(first);
    // Save As onto the open document's own name is refused like a second open and leaves
    // saveSucceeded false.
    commands.SaveAs();
    EXPECT_EQ(ui.Texts(), QStringList({"'" + first + "' has been already opened."}));
    EXPECT_FALSE(window.saveSucceeded);
    window.document.ImportFormat = {"$2D"};
    commands.Save();
    EXPECT_TRUE(window.saveSucceeded);
    EXPECT_EQ(Read(first).ImportFormat, QStringList({"$2D"}));

    // A place that cannot be written: the new lock goes back, the old name and lock stay.
    ui.ClearShown();
    // The folder is missing, so the write fails, with CannotWriteFileMessage giving the reason
    // text.
    const QString bad = Path("no/such/folder/x.Korva");
    ui.AnswerFile(bad);
    commands.SaveAs();
    EXPECT_EQ(ui.Texts(), QStringList({CannotWriteFileMessage(bad, QStringLiteral("its folder does not exist"))}));
    EXPECT_FALSE(window.saveSucceeded);
    EXPECT_EQ(window.documentFile, first);
    // The lock taken on bad for the attempt is released again.
    EXPECT_TRUE(RMutex().Inquire(bad));

    // A new name: the old lock is given up, the new one held.
    const QString second = Path("second.Korva");
    ui.AnswerFile(second);
    commands.SaveAs();
    EXPECT_EQ(window.documentFile, second);
    // The old file is free again, and the new one is held.
    EXPECT_TRUE(RMutex().Inquire(first));
    EXPECT_FALSE(RMutex().Inquire(second));
}

TEST_F(DocumentCommandsTest, SaveFailureKeepsTheDocumentModified)
{
    window.documentFile = Path("gone/x.Korva");
    window.modified = true;
    // A file name is already set, so Save opens no dialog, and the error message is the only text
    // shown.
    commands.Save();
    EXPECT_EQ(
        ui.Texts(), QStringList({CannotWriteFileMessage(window.documentFile, QStringLiteral("its folder does not exist"))}));
    EXPECT_TRUE(window.modified);
    EXPECT_FALSE(window.saveSucceeded);
    ui.ClearShown();
    // Yes retries the save, which fails again in the same way.
    ui.Answer(TModalResult::Yes);
    EXPECT_FALSE(commands.CanClose()); // a failed save keeps the window open
}

// A save that was refused said "unexpected error" (File > Save) or "Specified file is in use."
// (Save As) whatever the cause; Save As replaced the user's own read-only file.
TEST_F(DocumentCommandsTest, SaveAndSaveAsSayWhyTheFileCannotBeWritten)
{
    // held stays open through every case, so each failed Save As must fall back to its name and
    // leave its lock alone.
    const QString held = WriteDocument("held.Korva", dataFile, "$1D");
    OpenThroughMenu(held);
    const QString readOnly = WriteDocument("read-only.Korva", dataFile, "$0D");
    // 0444 makes the file read-only for everyone, and the stat at the end checks that no case
    // changed these mode bits.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    // A folder with a document's name, as a Save As target that is not a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.Korva"));
    const QString big = WriteDocument("big.Korva", dataFile, "$0D");
    const struct {
        const char* what;
        bool saveAs;
        QString path;
        QString why;
        bool fileLimit; // writes fail past a few bytes
    } cases[] = {
        {"Save As onto a read-only file", true, readOnly, RefusalText(OutputTarget::ReadOnly), false},
        {"Save As onto a folder", true, Path("folder.Korva"), RefusalText(OutputTarget::Folder), false},
        {"Save As where no folder is", true, Path("none/x.Korva"), QStringLiteral("its folder does not exist"), false},
        {"Save onto a read-only file", false, readOnly, RefusalText(OutputTarget::ReadOnly), false},
        {"Save with writes that fail", false, big, QStringLiteral("the file grows too large"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The target's bytes before the attempt, or empty when it cannot be read, for the
        // comparison after the failed write.
        const QByteArray before = [&] {
            QFile file(c.path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        ui.ClearShown();
        window.modified = true;
        window.document.ImportFormat = {"$2D"};
        const bool limit = c.fileLimit;
        // RLIMIT_FSIZE caps the size of files this process writes, and SIGXFSZ is ignored so that
        // a write past the cap fails with an error instead of ending the process. Eight bytes is
        // less than the header line alone.
        struct rlimit old { };
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        if (limit) {
            const struct rlimit small = {8, old.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // Save As asks its own overwrite question only for an existing file, answered here with
        // OK. The folder and the missing folder get no question.
        const bool asked = c.saveAs && QFileInfo(c.path).isFile(); // "already exists. Overwrite?"
        if (c.saveAs) {
            ui.AnswerFile(c.path);
            if (asked)
                ui.Answer(TModalResult::OK);
            commands.SaveAs();
        } else {
            // Save writes to the window's current name, so the target is set there directly and
            // reset to held at the end of the round.
            window.documentFile = c.path;
            commands.Save();
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
        QStringList texts {CannotWriteFileMessage(c.path, c.why)};
        if (asked)
            texts.prepend(c.path + QStringLiteral(" already exists. Overwrite?"));
        EXPECT_EQ(ui.Texts(), texts);
        EXPECT_FALSE(window.saveSucceeded);
        EXPECT_TRUE(window.modified);
        if (c.saveAs) {
            EXPECT_EQ(window.documentFile, held) << "the old name is kept";
            EXPECT_TRUE(RMutex().Inquire(c.path)) << "the new lock is given back";
        }
        QFile file(c.path);
        EXPECT_EQ(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), before) << "the file is left";
        window.documentFile = held;
    }
    struct stat status { };
    // Read-only permission bits are checked after all cases, including two attempts onto that
    // file.
    ASSERT_EQ(::stat(QFile::encodeName(readOnly).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST_F(DocumentCommandsTest, CommandLineRefusalsEndTheProgram)
{
    const QString path = WriteDocument("Held.Korva", dataFile, "$1D");
    // A second RMutex takes the lock on path, so the start-up open finds the document held
    // elsewhere.
    RMutex other;
    other.CatchDocumentFile(other.Inquire(path));
    struct Case {
        QString argument;
        QString message;
    };
    // notes.txt is never created, so it is refused by its name alone. junk.KORVA gets past the
    // name check in upper case and then fails on its content.
    const Case cases[] = {
        {Path("notes.txt"), "This is not a Korva document file."},
        {path, "'" + path + "' has been already opened."},
        {Path("absent.Korva"),
            "already opened\nCannot open the document \"" + Path("absent.Korva") + "\": it does not exist."},
        {WriteRaw("junk.KORVA", "junk\r\n"), "invalid Korva file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // A new window and commands for each case, as at start-up with nothing open. Every refusal
        // ends in Terminate and leaves no lock held.
        FakeWindow fresh;
        TDocumentCommands startup(fresh);
        ui.ClearShown();
        startup.OpenCommandLine({c.argument});
        EXPECT_EQ(ui.Texts(), QStringList({c.message}));
        EXPECT_EQ(fresh.calls, QStringList({"terminate"}));
        EXPECT_FALSE(fresh.mutex.Holding());
    }
}

TEST_F(DocumentCommandsTest, CommandLineDataFileAndEncoding)
{
    // An empty data file in a subfolder, named on the command line with a backslash separator,
    // which resolves to data/run1.txt in the temporary folder.
    QDir(dir.path()).mkpath("data");
    QFile run(Path("data/run1.txt"));
    ASSERT_TRUE(run.open(QIODevice::WriteOnly));
    run.close();
    const QString path = WriteDocument("doc.korva", Path("other.txt"), "$1D");
    // The second argument replaces the document's own data file other.txt, which does not exist,
    // and the third sets the encoding to 5.
    commands.OpenCommandLine({path, "data\\run1.txt", "5"});
    EXPECT_TRUE(ui.Shown().empty());
    // At start-up the import is the only window call, with no drop data or page build before it.
    EXPECT_EQ(window.calls, QStringList({"import " + Path("data/run1.txt")}));
    EXPECT_EQ(window.document.DataFileEncoding, 5);
    EXPECT_EQ(window.caption, QStringLiteral("doc"));
    EXPECT_TRUE(window.mutex.Holding());

    // The data file named by the document is missing: the data loader is the way on.
    FakeWindow second;
    TDocumentCommands startup(second);
    startup.OpenCommandLine({WriteDocument("m.Korva", Path("gone.txt"), "$1D")});
    EXPECT_EQ(ui.Texts(), QStringList({"Data file is missing! \"" + Path("gone.txt") + "\""}));
    // Unlike the menu open, no drop data or pages call comes before the loader, and the loader
    // declines pages by default.
    EXPECT_EQ(second.calls, QStringList({"data loader"}));

    // An encoding that is no number is the conversion error of start-up.
    FakeWindow third;
    TDocumentCommands bad(third);
    ui.ClearShown();
    // x1 is no number, so the failure is shown as a single exception entry rather than a message,
    // and the program ends.
    bad.OpenCommandLine({WriteDocument("e.Korva", dataFile, "$1D"), dataFile, "x1"});
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].kind, TUiKind::Exception);
    EXPECT_EQ(third.calls, QStringList({"terminate"}));
}

} // namespace
