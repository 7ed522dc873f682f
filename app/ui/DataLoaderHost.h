#pragma once
// The main window as the data loader dialog sees it: the document, the data store, the page
// build and the dialog's import thread.
#include "app/KorvaDocument.h"
#include "loader/ui/TForm7.h"

namespace korva {

class TKorvaMain;

class TMainDataLoaderHost final : public TDataLoaderHost {
public:
    TMainDataLoaderHost(TKorvaMain& main, TImportHost& imports)
        : main_(main)
        , imports_(imports)
    {
    }

    KorvaDocument& Document() override;
    bool HasFrameSettings() const override;
    void DropFrameSettings() override;
    bool DataLoaded() const override;
    void SetDataLoaded(bool loaded) override;
    void DropData() override;
    int ScalarCount() const override;
    SScalarTable ScalarInfo(int variable) const override;
    bool RedrawRequest() const override;
    void SetRedrawRequest(bool request) override;
    bool ImportBlocked() const override;
    void StartDialogImport(const QString& dataFile, int encoding, const QStringList& script,
        LoaderProgress* progressBar, TImportDialog& dialog) override;
    void CancelImport() override;
    QString UserFolder() const override;
    QStringList FailedImportScript() const override;
    void SetFailedImportScript(const QStringList& script) override;

private:
    TKorvaMain& main_;
    TImportHost& imports_;
};

} // namespace korva
