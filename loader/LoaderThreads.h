#pragma once
// The import threads. An import compiles a format script and runs it over a data file into a
// new data store, off the user-interface thread, with progress and Cancel:
//   TKVDLExecuteSilent imports the data file of a document that was just opened, showing its
//   progress in the main window's panel; TKVDLExecute imports for the data loader dialog,
//   showing its phases in the dialog.
// Each thread frees itself when it ends; its termination handler runs on the user-interface
// thread. The thread keeps the store it makes to itself until then: the termination handler
// hands a good store to the main window and deletes a failed one, so nothing the user-interface
// thread can reach is ever freed under it, and Cancel goes to a flag of the thread that outlives
// every store.
#include "loader/LoaderProgress.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/Thread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace korva {

// Result of an import that reported success but left no data (the store answers a negative
// variable count). Not one of the interpreter's codes.
inline constexpr int kImportNoData = 98;

// What an import needs of the main window. Every call runs on the user-interface thread.
class TImportHost {
public:
    virtual ~TImportHost() = default;

    // Capacity of a new store's value array.
    virtual int64_t MaxValueCount() const = 0;
    // The main window's data store becomes `store` (null: none); the one it held is deleted.
    virtual void SetDataLoader(std::unique_ptr<RKorvaDataLoader> store) = 0;
    // After a successful import: the data file and its encoding, and data counts as loaded.
    virtual void SetImportedData(const QString& dataFile, int encoding) = 0;
    // The document's format script.
    virtual void SetImportFormat(const QStringList& script) = 0;
    // The copy of the store's variable descriptions that the frame settings are made for.
    virtual void SetScalarInfo(std::vector<SScalarTable> info) = 0;
    // The document has unsaved changes; the status bar says "Changed".
    virtual void SetDocumentModified() = 0;
    // Import of an opened document: Cancel now stops the import, the progress panel shows
    // "Importing ...".
    virtual void ShowImportPanel() = 0;
    virtual void HideImportPanel() = 0;
    // Gives up the lock of the open document.
    virtual void ReleaseDocumentLock() = 0;
    // The page-building command.
    virtual void CreateAllPages() = 0;
    // The running import has ended; its thread object must not be used any more.
    virtual void ImportEnded() = 0;
};

// The data loader dialog as its import reports to it. Every call runs on the user-interface
// thread; the dialog outlives the import (it stays open while one runs).
class TImportDialog {
public:
    virtual ~TImportDialog() = default;

    // The chosen data file and encoding, which become the document's after a successful import.
    virtual QString ImportDataFileName() const = 0;
    virtual int ImportEncoding() const = 0;
    // The import is compiling (0) or importing (1).
    virtual void ImportPhaseChanged(int phase) = 0;
    // The import has ended in `phase` (2 imported) with its result and message.
    virtual void ImportEnded(int phase, int result, const QString& dataFile, const QString& message) = 0;
};

// What the two threads share: the fields, the import itself and Cancel.
class TKVDLThread : public TThread {
public:
    // User-interface thread: stops the import at the interpreter's next instruction. Pressed
    // before the store exists, it takes effect as soon as the store is made.
    void Cancel();
    bool CancelRequested() const { return cancel_.load(); }

    // Fields, as the import leaves them for the termination handler.
    const QString DataFile;
    const int Encoding;
    const QStringList FormatScript; // a copy: the caller's list may change while the import runs
    int Phase = 0; // 0 compiling, 1 importing, 2 imported
    int Result = 0; // 0 success, else the format or import error code
    LoaderProgress* const ProgressBar; // not owned
    QString Message; // error message of a failed compile or import

protected:
    TKVDLThread(bool createSuspended, const QString& dataFile, int encoding, const QStringList& formatScript,
        LoaderProgress* progressBar, int64_t capacity);
    ~TKVDLThread() override;

    // Makes the store, compiles and imports, setting Phase, Result and Message. A failed store
    // is kept for the termination handler to delete.
    void RunImport();
    // Runs on the loader thread after the store was made and after compiling succeeded.
    virtual void PhaseChanged() { }

    // The store of this import, from RunImport until the termination handler takes it.
    std::unique_ptr<RKorvaDataLoader> store_;

private:
    const int64_t capacity_;
    std::atomic<bool> cancel_ {false};
    std::atomic<RKorvaDataLoader*> live_ {nullptr}; // store_ once it may be cancelled
};

class TKVDLExecuteSilent : public TKVDLThread {
public:
    // Start with NewThread; `host` (the main window) must outlive the thread.
    TKVDLExecuteSilent(bool createSuspended, const QString& dataFile, int encoding, const QStringList& formatScript,
        LoaderProgress* progressBar, TImportHost& host);

    void KVDLTerminate(TThread* sender);

protected:
    void Execute() override;

private:
    TImportHost& host_;
};

class TKVDLExecute : public TKVDLThread {
public:
    // Start with NewThread; `host` and `dialog` must outlive the thread.
    TKVDLExecute(bool createSuspended, const QString& dataFile, int encoding, const QStringList& formatScript,
        LoaderProgress* progressBar, TImportHost& host, TImportDialog& dialog);

    void UpdateStatusBar();
    void KVDLTerminate(TThread* sender);

protected:
    void Execute() override;
    void PhaseChanged() override;

private:
    TImportHost& host_;
    TImportDialog& dialog_;
};

// The store's variable descriptions as the main window keeps them: the grid slots beyond each
// description's grid count are 0. Empty for a store without data.
std::vector<SScalarTable> CopyScalarInfo(const RKorvaDataLoader& store);

} // namespace korva
