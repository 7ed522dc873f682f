/*
 * Passes each data loader dialog call on to the main window's fields: the document, the data
 * store, the redraw request, the running import, the user folder and the failed import script.
 * Dropping data and starting an import refresh the menu states, because the menus depend on the
 * data and busy flags.
 */
#include "app/ui/DataLoaderHost.h"

#include "app/ui/TKorvaMain.h"
#include "loader/RKorvaDataLoader.h"

namespace korva {

KorvaDocument& TMainDataLoaderHost::Document() { return main_.Document; }
// An empty frame-setting array means no frames are set.
bool TMainDataLoaderHost::HasFrameSettings() const { return !main_.Document.FrameSetting.Empty(); }
void TMainDataLoaderHost::DropFrameSettings() { main_.Document.FrameSetting.SetLength(0); }

bool TMainDataLoaderHost::DataLoaded() const { return main_.DataLoaded; }

void TMainDataLoaderHost::SetDataLoaded(bool loaded) { main_.DataLoaded = loaded; }

// Releasing the store, clearing the flag and refreshing the menus keeps Redraw, Frame Setting and
// Data disabled without data.
void TMainDataLoaderHost::DropData()
{
    main_.DataLoader.reset();
    main_.DataLoaded = false;
    main_.RefreshMenuStates();
}

int TMainDataLoaderHost::ScalarCount() const
{
    // The store answers a negative count when it holds no data.
    return main_.DataLoader ? std::max(main_.DataLoader->GetScalarCount(), 0) : 0;
}

// Without a store the default-constructed table is returned.
SScalarTable TMainDataLoaderHost::ScalarInfo(int variable) const
{
    SScalarTable info;
    if (main_.DataLoader)
        main_.DataLoader->GetScalarInfo(variable, &info);
    return info;
}

bool TMainDataLoaderHost::RedrawRequest() const { return main_.RedrawRequest; }

void TMainDataLoaderHost::SetRedrawRequest(bool request) { main_.RedrawRequest = request; }

bool TMainDataLoaderHost::ImportBlocked() const { return main_.Busy(); }

void TMainDataLoaderHost::StartDialogImport(const QString& dataFile, int encoding, const QStringList& script,
    LoaderProgress* progressBar, TImportDialog& dialog)
{
    // The thread is kept as the running import so that CancelImport can reach it, then the menus
    // are refreshed.
    main_.RunningImport = NewThread<TKVDLExecute>(false, dataFile, encoding, script, progressBar, imports_, dialog);
    main_.RefreshMenuStates();
}

void TMainDataLoaderHost::CancelImport()
{
    // Without a running import, cancelling does nothing.
    if (main_.RunningImport != nullptr)
        main_.RunningImport->Cancel();
}

QString TMainDataLoaderHost::UserFolder() const { return main_.UserFolder; }

QStringList TMainDataLoaderHost::FailedImportScript() const { return main_.FailedImportScript; }

void TMainDataLoaderHost::SetFailedImportScript(const QStringList& script) { main_.FailedImportScript = script; }

} // namespace korva
