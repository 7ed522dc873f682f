#pragma once
// The data loader dialog with its real loader thread, over a host that keeps a real store.
#include "app/KorvaDocument.h"
#include "loader/LoaderThreads.h"
#include "loader/ui/RExtraMemo.h"
#include "loader/ui/TForm7.h"
#include "platform/Thread.h"

#include "support/ScriptedUiServices.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace korva::testing {

// The main window with a real store, as both the dialog and its import thread see it.
class ImportingHost final : public TDataLoaderHost, public TImportHost {
public:
    KorvaDocument document;
    std::unique_ptr<RKorvaDataLoader> store;
    bool loaded = false;
    bool redraw = false;
    bool modified = false;
    // Non-null only from StartDialogImport until ImportEnded; ImportBlocked reports it, and
    // CancelImport uses it.
    TKVDLThread* running = nullptr;
    QString userFolder;

    // TDataLoaderHost
    KorvaDocument& Document() override { return document; }
    bool HasFrameSettings() const override { return !document.FrameSetting.Empty(); }
    // Truncating to length zero makes HasFrameSettings return false afterwards.
    void DropFrameSettings() override { document.FrameSetting.SetLength(0); }
    bool DataLoaded() const override { return loaded; }
    void SetDataLoaded(bool value) override { loaded = value; }
    void DropData() override
    {
        // With no store, ScalarCount returns 0 and ScalarInfo returns a default-built table.
        store.reset();
        loaded = false;
    }
    // A negative count from the store is clamped to 0.
    int ScalarCount() const override { return store ? std::max(store->GetScalarCount(), 0) : 0; }
    SScalarTable ScalarInfo(int variable) const override
    {
        SScalarTable info;
        if (store)
            store->GetScalarInfo(variable, &info);
        return info;
    }
    bool RedrawRequest() const override { return redraw; }
    void SetRedrawRequest(bool value) override { redraw = value; }
    bool ImportBlocked() const override { return running != nullptr; }
    void StartDialogImport(const QString& file, int encoding, const QStringList& script, LoaderProgress* progress,
        TImportDialog& dialog) override
    {
        // The host passes itself as the TImportHost, so the thread's results land in this object.
        running = NewThread<TKVDLExecute>(false, file, encoding, script, progress, *this, dialog);
    }
    void CancelImport() override
    {
        // Does nothing when no import is running.
        if (running)
            running->Cancel();
    }
    QString UserFolder() const override { return userFolder; }
    QStringList FailedImportScript() const override { return failedScript; }
    void SetFailedImportScript(const QStringList& script) override { failedScript = script; }
    QStringList failedScript;

    // TImportHost
    int64_t MaxValueCount() const override { return 1000000; }
    void SetDataLoader(std::unique_ptr<RKorvaDataLoader> value) override { store = std::move(value); }
    void SetImportedData(const QString& file, int encoding) override
    {
        document.DataFile = file;
        document.DataFileEncoding = encoding;
        loaded = true;
    }
    void SetImportFormat(const QStringList& script) override { document.ImportFormat = script; }
    void SetScalarInfo(std::vector<SScalarTable> info) override
    {
        // The count is taken before the move, since info is moved from on the next line.
        document.ScalarInfoCount = static_cast<int>(info.size());
        document.ScalarInfo = std::move(info);
    }
    void SetDocumentModified() override { modified = true; }
    void ShowImportPanel() override { }
    void HideImportPanel() override { }
    void ReleaseDocumentLock() override { }
    void CreateAllPages() override { }
    // Clearing this is one of the two conditions Import waits for.
    void ImportEnded() override { running = nullptr; }
};

// The data loader dialog shown over 20,000 lines of data and the real loader thread.
struct DialogImportSession {
    void Open()
    {
        // A failed ASSERT returns from Open early, so the dialog is never built.
        ASSERT_TRUE(dir.isValid());
        host.userFolder = dir.path() + QStringLiteral("/Korva/");
        host.document.DataFile = dir.path() + QStringLiteral("/data.txt");
        QFile file(host.document.DataFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each line is "i i*0.5 1" with CR LF; for example, i = 3 gives "3 1.5 1".
        for (int i = 0; i < 20000; ++i)
            file.write(QByteArray::number(i) + " " + QByteArray::number(i * 0.5) + " 1\r\n");
        file.close();
        host.document.ImportFormat = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};
        // Built last, because the dialog reads the host's file and format that were set above.
        form = std::make_unique<TForm7>(nullptr, host);
        form->show();
    }

    void Import()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        // Waits for both the host flag and no live threads, so the thread has fully exited before
        // the test checks results.
        WaitInEventLoop([this] { return host.running == nullptr && TThread::Alive() == 0; });
    }

    // Members are destroyed in reverse order, so the form goes before the host it refers to, and
    // the directory goes last.
    QTemporaryDir dir;
    ImportingHost host;
    ScriptedUiServices ui;
    std::unique_ptr<TForm7> form;
};

} // namespace korva::testing
