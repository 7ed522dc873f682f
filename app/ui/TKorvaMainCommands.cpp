// The main window's document and menu commands: File, Edit, Plot > "Redraw" and Help, their
// enabled states, and the main window's side of the document commands and the imports.
#include "app/HelpCommands.h"
#include "app/SelectionCopy.h"
#include "app/ui/DataLoaderHost.h"
#include "app/ui/TKorvaMain.h"
#include "dialogs/ui/TForm2.h"
#include "dialogs/ui/TForm6.h"
#include "loader/RKorvaDataLoader.h"
#include "output/ExportTypes.h"
#include "pages/ui/ROrvanePageView.h"
#include "platform/UiServices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QWidget>

namespace korva {

void TKorvaMain::BuildMenuCommands()
{
    // Needs ProgressBar1, so BuildControls must have run first.
    importProgress_ = std::make_unique<TProgressBarProgress>(ProgressBar1);
    // The build's running state ends when its dispatcher is gone, after PageBuildEnded.
    PageBuild.Gone = [this] { RefreshMenuStates(); };
    // Adds one item to a menu, stores it in its field and connects it; an empty key sequence sets
    // no shortcut.
    const auto add = [this](QMenu* menu, QAction*& action, const char* name, const char* caption, QKeySequence shortcut,
                         void (TKorvaMain::*handler)()) {
        action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
    };
    add(File1, New1, "New1", "New", QKeySequence(Qt::CTRL | Qt::Key_N), &TKorvaMain::New1Click);
    add(File1, Open1, "Open1", "Open ...", QKeySequence(Qt::CTRL | Qt::Key_O), &TKorvaMain::Open1Click);
    File1->addSeparator();
    add(File1, Save1, "Save1", "Save", QKeySequence(Qt::CTRL | Qt::Key_S), &TKorvaMain::Save1Click);
    add(File1, SaveAs1, "SaveAs1", "Save As ...", {}, &TKorvaMain::SaveAs1Click);
    add(File1, ImportData1, "ImportData1", "Import Data ...", {}, &TKorvaMain::ImportData1Click);
    // A fresh host is made for each opening of the dialog.
    DataLoaderDialog = [this] {
        TMainDataLoaderHost host(*this, hosts_);
        return ShowDataLoaderDialog(this, host);
    };
    // Places the Export submenu after Import Data; BuildTextPrintCommands puts its items after
    // Page Setup.
    BuildExportImageCommand();
    File1->addSeparator();
    add(File1, Preference1, "Preference1", "Preference ...", {}, &TKorvaMain::Preference1Click);
    File1->addSeparator();
    add(File1, PageSetup1, "PageSetup1", "Page Setup ...", {}, &TKorvaMain::PageSetup1Click);
    BuildTextPrintCommands();
    File1->addSeparator();
    add(File1, Exit1, "Exit1", "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), &TKorvaMain::Exit1Click);
    add(Edit1, Copy1, "Copy1", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), &TKorvaMain::Copy1Click);
    add(Edit1, SelectAll1, "SelectAll1", "Select All", {}, &TKorvaMain::SelectAll1Click);
    add(Plot1, PlotSetting1, "PlotSetting1", "Frame Setting ...", {}, &TKorvaMain::PlotSetting1Click);
    add(Plot1, Data1, "Data1", "Data ...", {}, &TKorvaMain::Data1Click);
    add(Plot1, Draw1, "Draw1", "Redraw", {}, &TKorvaMain::Draw1Click);
    add(Help1, UsersManual1, "UsersManual1", "User's Manual", {}, &TKorvaMain::UsersManual1Click);
    add(Help1, Version1, "Version1", "Version", {}, &TKorvaMain::Version1Click);
    add(Help1, CheckUpdate1, "CheckUpdate1", "Check Update ...", {}, &TKorvaMain::CheckUpdate1Click);
    Help1->addSeparator();
    add(Help1, VisitWebsite1, "VisitWebsite1", "Visit Website", {}, &TKorvaMain::VisitWebsite1Click);
    // Every menu refreshes its items' states just before it opens.
    for (QMenu* menu : {File1, Edit1, Plot1, Help1})
        connect(menu, &QMenu::aboutToShow, this, &TKorvaMain::RefreshMenuStates);
    // The first call that passes RefreshMenuStates' guard, since New1 now exists.
    RefreshMenuStates();
}

TMenuFlags TKorvaMain::MenuFlags() const
{
    TMenuFlags flags;
    const ROrvanePage* page = ActivePage();
    flags.activePageComplete = page != nullptr && page->IsComplete();
    flags.documentModified = DocumentModified;
    // Needs a store that reports loaded data, not just a store.
    flags.dataLoaded = DataLoader != nullptr && DataLoader->Loaded() != 0;
    flags.busy = Busy();
    return flags;
}

void TKorvaMain::RefreshMenuStates()
{
    // Returns until BuildMenuCommands has made the actions; PageBuild.Gone and FormShow can call
    // this too.
    if (New1 == nullptr)
        return;
    const TMenuFlags flags = MenuFlags();
    const TMenuStates states = MenuStates(flags);
    New1->setEnabled(states.New);
    Open1->setEnabled(states.Open);
    Save1->setEnabled(states.Save);
    SaveAs1->setEnabled(states.SaveAs);
    ImportData1->setEnabled(states.ImportData);
    Copy1->setEnabled(states.Copy);
    SelectAll1->setEnabled(states.SelectAll);
    Draw1->setEnabled(states.Redraw);
    Preference1->setEnabled(states.Preference);
    // The text export and print items take their states from the same flags.
    RefreshTextPrintStates(flags);
    Data1->setEnabled(states.Data);
    PlotSetting1->setEnabled(states.FrameSetting);
    // Skipped when the Export submenu was never built.
    if (Export1 != nullptr)
        Export1->menuAction()->setEnabled(states.Export);
}

void TKorvaMain::CancelRunningWork()
{
    // ImportEnded clears RunningImport, which ends this wait; the page build is stopped and waited
    // for afterwards.
    if (RunningImport != nullptr) {
        RunningImport->Cancel();
        WaitInEventLoop([this] { return RunningImport == nullptr; });
    }
    CancelPageBuildAndWait();
}

// Each command checks its own state too: a shortcut can fire before a menu state is refreshed.

void TKorvaMain::New1Click()
{
    // The same check guards New, Open, Save As, Import Data, Data, Frame Setting, Copy and Select
    // All.
    if (!MenuStates(MenuFlags()).New)
        return;
    commands_.New();
    RefreshMenuStates();
}

void TKorvaMain::PlotSetting1Click()
{
    if (!MenuStates(MenuFlags()).FrameSetting)
        return;
    // The pages are rebuilt only when the dialog reports a change that needs it.
    if (ShowFrameSettings(this, Host()))
        CreateAllPages();
    RefreshMenuStates();
}

void TKorvaMain::ImportData1Click()
{
    if (!MenuStates(MenuFlags()).ImportData)
        return;
    // Gives false when no data loader dialog has been connected, so nothing is rebuilt.
    if (hosts_.ShowDataLoaderDialog())
        CreateAllPages();
    RefreshMenuStates();
}

void TKorvaMain::Data1Click()
{
    if (!MenuStates(MenuFlags()).Data)
        return;
    if (ShowDataDialog(this, Host()))
        CreateAllPages();
    RefreshMenuStates();
}

void TKorvaMain::Open1Click()
{
    if (!MenuStates(MenuFlags()).Open)
        return;
    commands_.Open();
    RefreshMenuStates();
}

void TKorvaMain::Save1Click()
{
    // Also run by the save question, whatever the menu state.
    if (Busy())
        return;
    commands_.Save();
    RefreshMenuStates();
}

void TKorvaMain::SaveAs1Click()
{
    if (!MenuStates(MenuFlags()).SaveAs)
        return;
    commands_.SaveAs();
    RefreshMenuStates();
}

// Runs whatever the menu states are.
void TKorvaMain::PageSetup1Click() { UiServices::Instance().PrinterSetup(); }

// Goes through closeEvent, which stops running work and asks the close question.
void TKorvaMain::Exit1Click() { close(); }

bool TKorvaMain::FormCloseQuery() { return commands_.CanClose(); }

void TKorvaMain::OpenCommandLineDocument(const QStringList& arguments)
{
    commands_.OpenCommandLine(arguments);
    RefreshMenuStates();
}

void TKorvaMain::Copy1Click()
{
    ROrvanePage* page = ActivePage();
    ROrvanePageView* view = ActiveView();
    // A non-null view implies a non-null page, since ViewOf gives null for a null page.
    if (view == nullptr || !MenuStates(MenuFlags()).Copy)
        return;
    QImage image;
    // The selection is copied from the page with the current scroll positions; nothing to copy
    // leaves the clipboard as it was.
    switch (CopySelection(*page, view->State(), view->HorizontalBar().position, view->VerticalBar().position, image)) {
    case TCopyResult::Copied:
        QApplication::clipboard()->setImage(image);
        break;
    case TCopyResult::LackOfMemory:
        UiServices::Instance().ShowMessage(LackOfMemoryMessage());
        break;
    case TCopyResult::NothingToCopy:
        break;
    }
}

void TKorvaMain::SelectAll1Click()
{
    ROrvanePage* page = ActivePage();
    ROrvanePageView* view = ActiveView();
    if (view == nullptr || !MenuStates(MenuFlags()).SelectAll)
        return;
    // An existing selection is hidden before the new one covering the whole page is set, marked
    // visible and drawn.
    if (view->State().selectionVisible)
        view->HideSelection();
    SelectAllCorners(*page, view->State(), view->HorizontalBar().position, view->VerticalBar().position);
    view->State().selectionVisible = true;
    view->Repaint();
}

void TKorvaMain::UsersManual1Click() { OpenUsersManual(); }

void TKorvaMain::VisitWebsite1Click() { VisitWebsite(); }

// ---- the main window as the document commands see it ----

KorvaDocument& TMainWindowHosts::Document() { return main_.Document; }

RMutex& TMainWindowHosts::DocumentMutex()
{
    // Created on demand, so a caller after FormClose gets a new mutex.
    if (!main_.DocumentMutex)
        main_.DocumentMutex = std::make_unique<RMutex>();
    return *main_.DocumentMutex;
}

QString TMainWindowHosts::DocumentFile() const { return main_.DocumentFile; }
void TMainWindowHosts::SetDocumentFile(const QString& path) { main_.DocumentFile = path; }
bool TMainWindowHosts::DocumentModified() const { return main_.DocumentModified; }
void TMainWindowHosts::SetDocumentModified(bool modified) { main_.DocumentModified = modified; }
bool TMainWindowHosts::SaveSucceeded() const { return main_.SaveSucceeded; }
void TMainWindowHosts::SetSaveSucceeded(bool succeeded) { main_.SaveSucceeded = succeeded; }

void TMainWindowHosts::DropData()
{
    // Frees the store; MenuFlags then reports no data.
    main_.DataLoader.reset();
    main_.DataLoaded = false;
    // The script of a failed import belongs to the document it was typed for.
    main_.FailedImportScript.clear();
}

void TMainWindowHosts::SetCaption(const QString& caption) { main_.setWindowTitle(caption); }
void TMainWindowHosts::SetStatusText(const QString& text) { main_.StatusPanel[0]->setText(text); }
void TMainWindowHosts::CreateAllPages() { main_.CreateAllPages(); }

void TMainWindowHosts::StartDocumentImport()
{
    const KorvaDocument& doc = main_.Document;
    // Cancel reaches the import from its start, not only once its thread has shown the panel:
    // opening a document has just emptied the pages through the page-building command.
    main_.BusyState = 0;
    // RunningImport holds the thread until ImportEnded clears it; the document's data file,
    // encoding and format script are passed in.
    main_.RunningImport = NewThread<TKVDLExecuteSilent>(
        false, doc.DataFile, doc.DataFileEncoding, doc.ImportFormat, main_.importProgress_.get(), *this);
    main_.RefreshMenuStates();
}

bool TMainWindowHosts::ShowDataLoaderDialog()
{
    if (!main_.DataLoaderDialog)
        return false;
    // Cleared first, so only a redraw request made during this dialog counts along with its return
    // value.
    main_.RedrawRequest = false;
    const bool redraw = main_.DataLoaderDialog();
    return redraw || main_.RedrawRequest;
}

void TMainWindowHosts::Terminate()
{
    main_.Terminated = true;
    // Start-up runs before the message loop: the window closes once the loop runs.
    QMetaObject::invokeMethod(&main_, &QWidget::close, Qt::QueuedConnection);
}

// ---- the main window as the imports see it ----

int64_t TMainWindowHosts::MaxValueCount() const { return main_.MaxValueCount; }

// Replaces and frees any previous store.
void TMainWindowHosts::SetDataLoader(std::unique_ptr<RKorvaDataLoader> store) { main_.DataLoader = std::move(store); }

void TMainWindowHosts::SetImportedData(const QString& dataFile, int encoding)
{
    main_.Document.DataFile = dataFile;
    main_.Document.DataFileEncoding = encoding;
    main_.DataLoaded = true;
}

void TMainWindowHosts::SetImportFormat(const QStringList& script) { main_.Document.ImportFormat = script; }

void TMainWindowHosts::SetScalarInfo(std::vector<SScalarTable> info)
{
    // The count is taken before the move, after which info is not read again.
    main_.Document.ScalarInfoCount = static_cast<int>(info.size());
    main_.Document.ScalarInfo = std::move(info);
}

void TMainWindowHosts::SetDocumentModified()
{
    main_.DocumentModified = true;
    // Status panel 0 shows the change, and the menus refresh for the Save state.
    main_.StatusPanel[0]->setText(QStringLiteral("Changed"));
    main_.RefreshMenuStates();
}

void TMainWindowHosts::ShowImportPanel()
{
    // An import shown by its thread is what Cancel stops.
    main_.BusyState = 0;
    main_.Label1->setText(QStringLiteral("Importing ..."));
    main_.Panel1->show();
    main_.PlaceProgressPanel();
}

void TMainWindowHosts::HideImportPanel() { main_.Panel1->hide(); }

// Goes through DocumentMutex(), which creates a mutex if none exists.
void TMainWindowHosts::ReleaseDocumentLock() { DocumentMutex().ReleaseDocumentFile(); }

void TMainWindowHosts::ImportEnded()
{
    // Ends Busy and CancelRunningWork's wait.
    main_.RunningImport = nullptr;
    main_.RefreshMenuStates();
}

// ---- the main window as the settings dialogs, exports and preferences see it ----

RKorvaDataLoader* TMainWindowKorvaHost::DataLoader() { return main_.DataLoaded ? main_.DataLoader.get() : nullptr; }
DynamicArray<RFrameSetting>& TMainWindowKorvaHost::FrameSetting() { return main_.Document.FrameSetting; }
QStringList& TMainWindowKorvaHost::ScalarName() { return main_.Document.ScalarName; }
QString TMainWindowKorvaHost::GetScalarName(int variable) const { return main_.GetScalarName(variable); }
QString TMainWindowKorvaHost::DocumentFile() const { return main_.DocumentFile; }
// Routed through hosts_, so the status text and menus update as well.
void TMainWindowKorvaHost::SetDocumentModified() { main_.hosts_.SetDocumentModified(); }
bool TMainWindowKorvaHost::RedrawRequest() const { return main_.RedrawRequest; }
void TMainWindowKorvaHost::SetRedrawRequest(bool request) { main_.RedrawRequest = request; }
std::vector<SSelectedScalar>& TMainWindowKorvaHost::SelectedScalars() { return main_.SelectedScalars; }
bool& TMainWindowKorvaHost::SelectedScalarsOK() { return main_.SelectedScalarsOK; }
std::vector<ROrvanePage*>& TMainWindowKorvaHost::Pages() { return main_.PageList; }
int TMainWindowKorvaHost::ActivePageIndex() const
{
    // -1 without a tab widget, as with no tabs.
    return main_.PageControl1 ? main_.PageControl1->currentIndex() : -1;
}
PlotTables& TMainWindowKorvaHost::Tables() { return main_.Plot; }
double& TMainWindowKorvaHost::PlotLineWidth() { return main_.PlotLineWidth; }
int& TMainWindowKorvaHost::ThreadCount() { return main_.ThreadCount; }
int64_t& TMainWindowKorvaHost::MaxValueCount() { return main_.MaxValueCount; }
int& TMainWindowKorvaHost::FitWindow() { return main_.FitWindow; }
double& TMainWindowKorvaHost::StartupRatio() { return main_.StartupRatio; }
bool TMainWindowKorvaHost::Busy() const { return main_.Busy(); }
void TMainWindowKorvaHost::CreateAllPages() { main_.CreateAllPages(); }

} // namespace korva
