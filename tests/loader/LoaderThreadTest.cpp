/*
 * Tests the two import threads, the document's silent import and the data loader dialog's import.
 * Each test runs a thread against fake window, dialog and progress bar objects that record what
 * the thread does to them, then waits in the event loop until the thread has deleted itself.
 * Cancels and memory failures are injected through hooks that the fakes call from inside the run:
 * when the panel is shown, when a phase changes, and when the bar moves. The tests then compare
 * the recorded call lists, the host's data fields and the texts the scripted user-interface
 * services showed. Cases looped in one fixture share these records, so each case resets the flags
 * and lists it checks before it starts its thread.
 */
#include "loader/LoaderThreads.h"

#include "support/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <thread>

using namespace korva;

namespace {

// The main window as the imports see it: records what they did to it.
class FakeHost final : public TImportHost {
public:
    // The capacity the thread uses for the store it makes; a test sets it to 0 so that the store
    // cannot be made.
    int64_t MaxValueCount() const override { return capacity; }
    // Records "no store" when the old store is cleared and "store" when a new one is handed over,
    // so the call list shows both.
    void SetDataLoader(std::unique_ptr<RKorvaDataLoader> store) override
    {
        DataLoader = std::move(store);
        Calls << (DataLoader ? "store" : "no store");
    }
    // Only a successful import reaches this, so the failure tests find DataLoaded still false.
    void SetImportedData(const QString& dataFile, int encoding) override
    {
        DataFile = dataFile;
        DataFileEncoding = encoding;
        DataLoaded = true;
    }
    void SetImportFormat(const QStringList& script) override { ImportFormat = script; }
    void SetScalarInfo(std::vector<SScalarTable> info) override { ScalarInfo = std::move(info); }
    void SetDocumentModified() override { Calls << "modified"; }
    // onPanelShown lets a test act at the moment the panel appears; the cancel test presses Cancel
    // here, before any store exists.
    void ShowImportPanel() override
    {
        Calls << "panel shown";
        if (onPanelShown)
            onPanelShown();
    }
    void HideImportPanel() override { Calls << "panel hidden"; }
    void ReleaseDocumentLock() override { Calls << "lock released"; }
    void CreateAllPages() override { Calls << "pages"; }
    void ImportEnded() override { Ended = true; }

    int64_t capacity = 1000000;
    std::function<void()> onPanelShown;

    std::unique_ptr<RKorvaDataLoader> DataLoader;
    // These starting values act as markers: a failed or silent import must leave the document's
    // file and script as they are.
    QString DataFile = QStringLiteral("old.txt");
    int DataFileEncoding = 0;
    bool DataLoaded = false;
    QStringList ImportFormat = {QStringLiteral("old script")};
    std::vector<SScalarTable> ScalarInfo;
    QStringList Calls;
    bool Ended = false;
};

// The dialog's side of its import: records the reports.
class FakeDialog final : public TImportDialog {
public:
    QString ImportDataFileName() const override { return QStringLiteral("chosen.txt"); }
    int ImportEncoding() const override { return 5; }
    // Phase 0 is compiling and phase 1 importing; the hooks run Cancel at the start of the chosen
    // phase.
    void ImportPhaseChanged(int phase) override
    {
        Calls << QStringLiteral("phase %1").arg(phase);
        if (phase == 0 && onCompiling)
            onCompiling();
        if (phase == 1 && onImporting)
            onImporting();
    }
    // Phase and result go into one text, so a test compares them together, as in "ended 1 98".
    void ImportEnded(int phase, int result, const QString& dataFile, const QString& message) override
    {
        Calls << QStringLiteral("ended %1 %2").arg(phase).arg(result);
        EndedFile = dataFile;
        Message = message;
    }

    std::function<void()> onCompiling;
    std::function<void()> onImporting;
    QStringList Calls;
    QString EndedFile;
    QString Message;
};

// Records the bar's changes. With holdFirstMove set, the first move of the bar waits on the
// loader thread until the test has pressed Cancel, so the cancel lands in the middle of reading.
class FakeProgress final : public LoaderProgress {
public:
    void SetRange(int, int) override { }
    void SetPosition(int) override
    {
        // This is checked before moves is counted up, so a value of 3 throws on the third call.
        // The default of 0 never matches, because moves + 1 is at least 1.
        if (moves + 1 == outOfMemoryAtMove)
            throw std::bad_alloc(); // as memory running out in the middle of reading
        // moves is already 1 here, so the test's wait for moves > 0 can end while this loader
        // thread spins until released is set.
        if (++moves == 1 && holdFirstMove) {
            WakeUiWaiters(); // the test waits for this move
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void SetVisible(bool visible) override { Visible = visible; }
    // These are atomic because the test thread writes them while the loader thread reads them.
    std::atomic<int> moves {0};
    std::atomic<bool> holdFirstMove {false};
    std::atomic<int> outOfMemoryAtMove {0};
    std::atomic<bool> released {false};
    std::atomic<bool> Visible {true};
};

// The thread classes with a note of their deletion, so a test can wait until the thread has
// freed itself.
template <class Base> class Probe final : public Base {
public:
    template <class... Args>
    explicit Probe(bool* deleted, Args&&... args)
        : Base(std::forward<Args>(args)...)
        , deleted_(deleted)
    {
    }
    // The thread deletes itself, so this destructor is where the fixture learns the run has ended.
    // The flag it points to is a fixture member and outlives the thread.
    ~Probe() override { *deleted_ = true; }

private:
    bool* deleted_;
};

// Each line holds x and then any number of values, so "0 1 2" gives one grid point and two values;
// this is why ScalarInfo has two entries.
const QStringList kScript
    = {QStringLiteral("$1D"), QStringLiteral("repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof")};

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString WriteData(const QByteArray& text)
    {
        // The name is always the same, so each call replaces the previous file.
        const QString path = dir.path() + QStringLiteral("/data.txt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    // A data file long enough that an import is still running when the test cancels it.
    QString WriteLongData()
    {
        QByteArray text;
        // 200,000 lines, each holding its index and two values.
        for (int i = 0; i < 200000; ++i)
            text += QByteArray::number(i) + " 1 2\n";
        return WriteData(text);
    }

    // suspended lets a test install a hook that uses the returned pointer before the thread runs.
    // The object is never deleted here; it deletes itself.
    Probe<TKVDLExecuteSilent>* StartSilent(const QString& dataFile, const QStringList& script, bool suspended = false)
    {
        auto* thread = new Probe<TKVDLExecuteSilent>(&deleted, true, dataFile, 0, script, &progress, host);
        if (!suspended)
            thread->Start();
        return thread;
    }
    Probe<TKVDLExecute>* StartDialog(const QString& dataFile, const QStringList& script)
    {
        auto* thread = new Probe<TKVDLExecute>(&deleted, false, dataFile, 1, script, &progress, host, dialog);
        thread->Start();
        return thread;
    }
    void WaitUntilGone()
    {
        // Returns only once the Probe destructor has set deleted.
        WaitInEventLoop([this] { return deleted; });
    }

    QTemporaryDir dir;
    ScriptedUiServices ui;
    FakeHost host;
    FakeDialog dialog;
    FakeProgress progress;
    // Looped tests reset this before each thread; otherwise WaitUntilGone would return at once.
    bool deleted = false;
};

TEST_F(LoaderThreadTest, DocumentImportHandsTheStoreOverAndBuildsThePages)
{
    const QString data = WriteData("0 1 2\n1 3 4\n");
    StartSilent(data, kScript);
    WaitUntilGone();
    EXPECT_TRUE(host.Ended);
    // On success the panel is hidden before the store is handed over and the pages are built.
    EXPECT_EQ(host.Calls, QStringList({"no store", "panel shown", "panel hidden", "store", "pages"}));
    ASSERT_TRUE(host.DataLoader);
    EXPECT_EQ(host.DataLoader->Loaded(), 1);
    EXPECT_EQ(host.DataFile, data);
    EXPECT_TRUE(host.DataLoaded);
    EXPECT_EQ(host.ImportFormat, QStringList({"old script"})); // the document's script stays
    ASSERT_EQ(host.ScalarInfo.size(), 2u);
    EXPECT_EQ(host.ScalarInfo[0].number, 1);
    EXPECT_EQ(host.ScalarInfo[1].number, 2);
    EXPECT_EQ(host.ScalarInfo[0].gridCount, 1);
    EXPECT_EQ(host.ScalarInfo[0].grids[0], 0);
    // grids holds more slots than gridCount uses.
    EXPECT_EQ(host.ScalarInfo[0].grids[1], 0); // slots beyond the count are 0
    EXPECT_EQ(host.ScalarInfo[0].grids[2], 0);
    EXPECT_TRUE(progress.Visible);
    EXPECT_TRUE(ui.Shown().empty());
}

TEST_F(LoaderThreadTest, DocumentImportFailuresReleaseTheLockWithoutAStore)
{
    struct Case {
        const char* name;
        QStringList script;
        bool missingFile;
        QString message; // empty: nothing shown
    };
    // An empty message means no dialog is expected, so no answer is queued for that case.
    const Case cases[] = {
        {"format error", {"$1D", "x y"}, false, "Error in format (CODE:13);\nx y"},
        {"nothing after the header", {"$1D"}, false, ""},
        {"data file gone", kScript, true, "Error during importing data (CODE:1003);\nCannot open the data file \""},
        // Format error 3 shares the number of a file that cannot be opened: no file is named.
        {"format error 3", {"$1D", "repeat(grid(x)){x}:cout(2)"}, true, "Error in format (CODE:3);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.Calls.clear();
        host.Ended = false;
        deleted = false;
        ui.ClearShown();
        if (!c.message.isEmpty())
            ui.Answer(TModalResult::OK);
        StartSilent(c.missingFile ? dir.path() + QStringLiteral("/none.txt") : WriteData("0 1 2\n"), c.script);
        WaitUntilGone();
        EXPECT_TRUE(host.Ended);
        // On failure the lock is released before the panel is hidden, and no store is handed over.
        EXPECT_EQ(host.Calls, QStringList({"no store", "panel shown", "lock released", "panel hidden"}));
        EXPECT_FALSE(host.DataLoader);
        EXPECT_EQ(host.DataFile, QStringLiteral("old.txt"));
        EXPECT_FALSE(host.DataLoaded);
        EXPECT_TRUE(progress.Visible);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.Shown().empty());
        } else {
            ASSERT_EQ(ui.Shown().size(), 1u);
            EXPECT_EQ(ui.Shown()[0].kind, TUiKind::MessageDlg);
            EXPECT_EQ(ui.Shown()[0].type, TMsgDlgType::Confirmation);
            EXPECT_EQ(ui.Shown()[0].buttons, TMsgDlgButtons(TMsgDlgBtn::OK));
            EXPECT_TRUE(ui.Shown()[0].text.startsWith(c.message)) << ui.Shown()[0].text.toStdString();
            // The format error 3 case also lacks its file, yet it fails while compiling, so its
            // message never names the data file.
            EXPECT_EQ(ui.Shown()[0].text.contains("data file"), c.missingFile && c.script == kScript);
        }
    }
}

TEST_F(LoaderThreadTest, StoreThatCannotBeMadeIsAFailureWithItsMessage)
{
    host.capacity = 0;
    ui.Answer(TModalResult::OK);
    StartSilent(WriteData("0 1 2\n"), kScript);
    WaitUntilGone();
    EXPECT_EQ(host.Calls, QStringList({"no store", "panel shown", "lock released", "panel hidden"}));
    EXPECT_EQ(ui.Texts().size(), 1);
}

// Memory running out in the middle of reading a file large enough for the reading threads: the
// failure reaches the window as the import's message, and nothing is left of the import.
TEST_F(LoaderThreadTest, ImportsThatRunOutOfMemory)
{
    const QString data = WriteLongData();
    // The third move of the bar throws std::bad_alloc, partway through the long file.
    progress.outOfMemoryAtMove = 3;
    {
        SCOPED_TRACE("document import");
        ui.Answer(TModalResult::OK);
        StartSilent(data, kScript);
        WaitUntilGone();
        EXPECT_EQ(host.Calls, QStringList({"no store", "panel shown", "lock released", "panel hidden"}));
        EXPECT_FALSE(host.DataLoader);
        EXPECT_EQ(ui.Texts(), QStringList {"not enough memory to import the data"});
    }
    {
        SCOPED_TRACE("data loader dialog's import");
        deleted = false;
        // outOfMemoryAtMove is still 3, so resetting moves makes the dialog's import fail at its
        // own third move.
        progress.moves = 0;
        StartDialog(data, kScript);
        WaitUntilGone();
        // In the dialog, the memory failure is result 98 in phase 1.
        EXPECT_EQ(dialog.Calls.last(), "ended 1 98");
        EXPECT_EQ(dialog.Message, "not enough memory to import the data");
        EXPECT_FALSE(host.DataLoader);
        EXPECT_EQ(host.ImportFormat, QStringList({"old script"}));
    }
}

// Cancel pressed before the store exists, while it compiles, as the import begins and while it
// reads: every one ends the import with the cancel code and leaves no store behind.
TEST_F(LoaderThreadTest, CancelBeforeTheStoreExistsStopsTheImport)
{
    Probe<TKVDLExecuteSilent>* thread = nullptr;
    // The lambda captures thread by reference, so it sees the pointer assigned below; for this
    // reason the thread is created suspended and started only afterwards.
    host.onPanelShown = [&] { thread->Cancel(); };
    ui.Answer(TModalResult::OK);
    thread = StartSilent(WriteLongData(), kScript, true);
    thread->Start();
    WaitUntilGone();
    EXPECT_FALSE(host.DataLoader);
    EXPECT_EQ(host.Calls.last(), QStringLiteral("panel hidden"));
    ASSERT_EQ(ui.Texts().size(), 1);
    // Code 1099 is the cancel result 99 plus 1000, the offset that import error messages carry.
    EXPECT_TRUE(ui.Texts()[0].startsWith("Error during importing data (CODE:1099);\n"));
}

TEST_F(LoaderThreadTest, DialogCancelWhileCompilingOrImporting)
{
    // Cancel is pressed in phase 0 while compiling, in phase 1 as importing begins, and in phase 2
    // while the bar moves in the middle of reading.
    for (int phase : {0, 1, 2}) {
        SCOPED_TRACE(phase);
        Probe<TKVDLExecute>* thread = nullptr;
        deleted = false;
        host.Ended = false;
        dialog.Calls.clear();
        // The hooks for the other phases are cleared, so a lambda from an earlier iteration,
        // holding a stale pointer, cannot fire.
        dialog.onCompiling = phase == 0 ? std::function<void()>([&] { thread->Cancel(); }) : nullptr;
        dialog.onImporting = phase == 1 ? std::function<void()>([&] { thread->Cancel(); }) : nullptr;
        progress.moves = 0;
        progress.holdFirstMove = phase == 2;
        progress.released = false;
        thread = StartDialog(WriteLongData(), kScript);
        if (phase == 2) {
            // In the middle of reading: cancel from the user-interface thread once the bar moved.
            WaitInEventLoop([&] { return progress.moves > 0 || deleted; });
            ASSERT_FALSE(deleted) << "the import ended before its bar moved";
            thread->Cancel();
            // The bar is released only after Cancel, so the reading goes on and runs into the
            // cancel.
            progress.released = true;
        }
        WaitUntilGone();
        EXPECT_TRUE(host.Ended);
        EXPECT_FALSE(host.DataLoader);
        EXPECT_EQ(host.ImportFormat, QStringList({"old script"})); // the document keeps its script
        // A cancel during compiling still reports phase 1 before it ends with 99.
        EXPECT_EQ(dialog.Calls, QStringList({"phase 0", "phase 1", "ended 1 99"}));
        EXPECT_TRUE(dialog.Message.startsWith("Error during importing data (CODE:1099);\n"));
    }
}

TEST_F(LoaderThreadTest, DialogImportReportsItsPhasesAndMakesTheScriptTheDocuments)
{
    const QString data = WriteData("0 1 2\n1 3 4\n");
    StartDialog(data, kScript);
    WaitUntilGone();
    // A successful dialog import ends in phase 2 with result 0.
    EXPECT_EQ(dialog.Calls, QStringList({"phase 0", "phase 1", "ended 2 0"}));
    EXPECT_EQ(dialog.EndedFile, data);
    EXPECT_TRUE(dialog.Message.isEmpty());
    ASSERT_TRUE(host.DataLoader);
    EXPECT_EQ(host.ImportFormat, kScript);
    // The data file and encoding come from the dialog's ImportDataFileName and ImportEncoding, not
    // from the path the thread was given.
    EXPECT_EQ(host.DataFile, QStringLiteral("chosen.txt"));
    EXPECT_EQ(host.DataFileEncoding, 5);
    EXPECT_TRUE(host.DataLoaded);
    // The dialog's import marks the document modified and builds no pages.
    EXPECT_EQ(host.Calls, QStringList({"no store", "store", "modified"}));
    EXPECT_TRUE(ui.Shown().empty());
}

TEST_F(LoaderThreadTest, DialogImportFailuresReportPhaseResultAndMessage)
{
    struct Case {
        QStringList script;
        QString ended;
        QString message;
    };
    const Case cases[] = {
        {{"$1D", "x y"}, "ended 0 13", "Error in format (CODE:13);\nx y"},
        {{"$1D"}, "ended 0 -2", "Error in format (CODE:-2);\n$1D"},
        {{"$1D", "repeat(grid(x)){x}:count(5)"}, "ended 1 2", "Error during importing data (CODE:1002);\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ended.toStdString());
        deleted = false;
        dialog.Calls.clear();
        StartDialog(WriteData("0\n1\n"), c.script);
        WaitUntilGone();
        EXPECT_EQ(dialog.Calls.last(), c.ended);
        EXPECT_TRUE(dialog.Message.startsWith(c.message)) << dialog.Message.toStdString();
        EXPECT_FALSE(host.DataLoader);
        EXPECT_EQ(host.ImportFormat, QStringList({"old script"})); // the document keeps its script
        EXPECT_EQ(host.DataFile, QStringLiteral("old.txt")); // and its data file
        EXPECT_FALSE(host.DataLoaded);
    }
}

} // namespace
