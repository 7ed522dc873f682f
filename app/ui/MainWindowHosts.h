/*
 * Adapts one TKorvaMain reference to the host interfaces: TMainWindowHosts serves both
 * TDocumentHost and TImportHost, and TMainWindowKorvaHost serves TKorvaHost. Each object holds
 * only that reference, so it must not outlive the main window, and it cannot be assigned.
 */
#pragma once
// The main window as the document commands and the imports see it.
#include "app/DocumentCommands.h"
#include "loader/LoaderThreads.h"
#include "plots/KorvaHost.h"

namespace korva {

class TKorvaMain;

// A single object serves both interfaces, so the document commands and the imports reach the same
// window through it.
class TMainWindowHosts final : public TDocumentHost, public TImportHost {
public:
    explicit TMainWindowHosts(TKorvaMain& main)
        : main_(main)
    {
    }

    // TDocumentHost
    KorvaDocument& Document() override;
    // The lock is handed out by reference, so taking and releasing it changes the window's own
    // RMutex.
    RMutex& DocumentMutex() override;
    QString DocumentFile() const override;
    void SetDocumentFile(const QString& path) override;
    bool DocumentModified() const override;
    void SetDocumentModified(bool modified) override;
    bool SaveSucceeded() const override;
    void SetSaveSucceeded(bool succeeded) override;
    void DropData() override;
    void SetCaption(const QString& caption) override;
    void SetStatusText(const QString& text) override;
    void CreateAllPages() override;
    void StartDocumentImport() override;
    bool ShowDataLoaderDialog() override;
    void Terminate() override;

    // TImportHost
    int64_t MaxValueCount() const override;
    void SetDataLoader(std::unique_ptr<RKorvaDataLoader> store) override;
    void SetImportedData(const QString& dataFile, int encoding) override;
    void SetImportFormat(const QStringList& script) override;
    void SetScalarInfo(std::vector<SScalarTable> info) override;
    // TImportHost's form takes no argument, unlike TDocumentHost's SetDocumentModified(bool)
    // above.
    void SetDocumentModified() override;
    void ShowImportPanel() override;
    void HideImportPanel() override;
    void ReleaseDocumentLock() override;
    void ImportEnded() override;

private:
    TKorvaMain& main_;
};

// The main window as the settings dialogs, the exports and the preferences see it.
class TMainWindowKorvaHost final : public TKorvaHost {
public:
    explicit TMainWindowKorvaHost(TKorvaMain& main)
        : main_(main)
    {
    }

    RKorvaDataLoader* DataLoader() override;
    DynamicArray<RFrameSetting>& FrameSetting() override;
    QStringList& ScalarName() override;
    QString GetScalarName(int variable) const override;
    QString DocumentFile() const override;
    void SetDocumentModified() override;
    bool RedrawRequest() const override;
    void SetRedrawRequest(bool request) override;
    std::vector<SSelectedScalar>& SelectedScalars() override;
    // These accessors return references, so dialogs and preferences write the window's fields
    // directly.
    bool& SelectedScalarsOK() override;
    std::vector<ROrvanePage*>& Pages() override;
    int ActivePageIndex() const override;
    PlotTables& Tables() override;
    double& PlotLineWidth() override;
    int& ThreadCount() override;
    int64_t& MaxValueCount() override;
    int& FitWindow() override;
    double& StartupRatio() override;
    // Settings dialogs and exports can check here whether an import or a page build is still
    // running.
    bool Busy() const override;
    void CreateAllPages() override;

private:
    TKorvaMain& main_;
};

} // namespace korva
