#include "app/KorvaDocument.h"
// The data loader dialog with its real loader thread: import, a format error and Cancel.
#include "loader/LoaderThreads.h"
#include "loader/ui/RExtraMemo.h"
#include "loader/ui/TForm7.h"

#include "support/ScriptedUiServices.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

// The main window with a real store, as both the dialog and its import thread see it.
class ImportingHost final : public TDataLoaderHost, public TImportHost {
public:
    KorvaDocument document;
    std::unique_ptr<RKorvaDataLoader> store;
    bool loaded = false;
    bool redraw = false;
    bool modified = false;
    TKVDLThread* running = nullptr;
    QString userFolder;

    // TDataLoaderHost
    KorvaDocument& Document() override { return document; }
    bool HasFrameSettings() const override { return !document.FrameSetting.Empty(); }
    void DropFrameSettings() override { document.FrameSetting.SetLength(0); }
    bool DataLoaded() const override { return loaded; }
    void SetDataLoaded(bool value) override { loaded = value; }
    void DropData() override
    {
        store.reset();
        loaded = false;
    }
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
        running = NewThread<TKVDLExecute>(false, file, encoding, script, progress, *this, dialog);
    }
    void CancelImport() override
    {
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
        document.ScalarInfoCount = static_cast<int>(info.size());
        document.ScalarInfo = std::move(info);
    }
    void SetDocumentModified() override { modified = true; }
    void ShowImportPanel() override { }
    void HideImportPanel() override { }
    void ReleaseDocumentLock() override { }
    void CreateAllPages() override { }
    void ImportEnded() override { running = nullptr; }
};

class DataLoaderDialogImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.userFolder = dir.path() + QStringLiteral("/Korva/");
        host.document.DataFile = dir.path() + QStringLiteral("/data.txt");
        QFile file(host.document.DataFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20000; ++i)
            file.write(QByteArray::number(i) + " " + QByteArray::number(i * 0.5) + " 1\r\n");
        file.close();
        host.document.ImportFormat = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};
        form = std::make_unique<TForm7>(nullptr, host);
        form->show();
    }

    void Import()
    {
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        WaitInEventLoop([this] { return host.running == nullptr && TThread::Alive() == 0; });
    }

    QTemporaryDir dir;
    ImportingHost host;
    ScriptedUiServices ui;
    std::unique_ptr<TForm7> form;
};

TEST_F(DataLoaderDialogImportTest, ImportsThenReportsFormatErrorAndCancel)
{
    Import();
    EXPECT_EQ(form->StatusColor, StatusLime);
    EXPECT_TRUE(form->StatusText().endsWith(" loaded"));
    EXPECT_EQ(form->DataFileState, 2);
    ASSERT_TRUE(host.loaded);
    EXPECT_EQ(host.ScalarCount(), 2);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(host.document.ImportFormat, form->FormatEditor->Lines());
    EXPECT_EQ(form->Button1->text(), "Import");
    EXPECT_TRUE(ui.Texts().isEmpty());

    // A format error: the store is gone, the document's script is empty.
    form->FormatEditor->SetText("$1D\r\nrepeat(");
    ui.Answer(TModalResult::OK);
    Import();
    EXPECT_EQ(form->StatusColor, StatusRed);
    EXPECT_TRUE(form->StatusText().startsWith("Error in format (CODE:"));
    EXPECT_FALSE(host.loaded);
    EXPECT_EQ(host.store, nullptr);
    EXPECT_TRUE(host.document.ImportFormat.isEmpty());
    ASSERT_EQ(ui.Texts().size(), 1);

    // "Cancel" right after "Import": the import stops with 1099.
    form->FormatEditor->SetText("$1D\r\nrepeat(grid(x)){x, v}:end=eof");
    ui.ClearShown();
    ui.Answer(TModalResult::OK);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->Button1->text(), "Cancel");
    EXPECT_FALSE(form->Button2->isEnabled());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    WaitInEventLoop([this] { return host.running == nullptr && TThread::Alive() == 0; });
    EXPECT_EQ(form->StatusText(), "Error during importing data (CODE:1099)");
    ASSERT_EQ(ui.Texts().size(), 1);
    EXPECT_TRUE(ui.Texts()[0].startsWith("Error during importing data (CODE:1099);\n"));
    EXPECT_FALSE(host.loaded);

    // Nothing loaded now: the dialog closes without a question.
    form->Button2Click();
    EXPECT_FALSE(form->isVisible());
}

// The script typed for an import that failed comes back in the editor at the next opening,
// while the document's script stays empty; a successful import then uses the document's.
TEST_F(DataLoaderDialogImportTest, ScriptOfAFailedImportComesBackAtTheNextOpening)
{
    const struct {
        const char* what;
        QString script;
    } failures[] = {
        {"format error", "$1D\r\nrepeat(grid(x)){x, v}:end=("},
        {"import error", "$1D\r\nrepeat(grid(t)){t}:count(99999999)"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        form->FormatEditor->SetText(f.script);
        const QStringList typed = form->FormatEditor->Lines();
        ui.Answer(TModalResult::OK);
        Import();
        EXPECT_EQ(form->StatusColor, StatusRed);
        EXPECT_TRUE(host.document.ImportFormat.isEmpty());
        ui.Answer(TModalResult::OK); // nothing loaded: closing asks nothing, an answer does no harm
        form->Button2Click();
        form = std::make_unique<TForm7>(nullptr, host);
        form->show();
        EXPECT_EQ(form->FormatEditor->Lines(), typed);
    }
    const QStringList good = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};
    form->FormatEditor->SetText(good.join("\r\n"));
    Import();
    ASSERT_TRUE(host.loaded);
    EXPECT_EQ(host.document.ImportFormat, good);
    EXPECT_TRUE(host.failedScript.isEmpty());
}

} // namespace
} // namespace korva
