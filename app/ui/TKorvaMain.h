#pragma once
// The main window: the hub that holds the open document, the data store, the pages, the state
// of the current page build and the preferences read at start-up. It is the drawing-page
// library's host (pages and their tabs) and the page build's host (progress, page removal).
#include "app/KorvaDocument.h"
#include "app/MenuStates.h"
#include "app/RMutex.h"
#include "app/ui/MainWindowHosts.h"
#include "loader/ui/ProgressBarProgress.h"
#include "pages/ROrvane.h"
#include "plots/BuildContext.h"
#include "plots/PageWorkers.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace korva {

class RKorvaDataLoader;
class ROrvanePageView;

class TKorvaMain : public QMainWindow, public TOrvaneHost, public TPageBuildHost {
    Q_OBJECT
    friend class TMainWindowHosts;
    friend class TMainWindowKorvaHost;

public:
    explicit TKorvaMain(QWidget* owner = nullptr);
    ~TKorvaMain() override;

    // Start-up, run once when the window is first shown; screenSize is the screen the window
    // is sized for (tests pass their own).
    void FormShow(QSize screenSize);
    void FormShow();
    void ResetPenFont();
    void GetPenFont();
    void GetStartupWindow();
    void GetSetting();
    void FormResize();
    void FormClose();

    QString GetScalarName(int scalar) const;

    // The page-building command: new pages with their tabs at once, drawn by the workers.
    void CreateAllPages();
    // "Cancel" of the progress panel.
    void Button1Click();
    void Draw1Click() { CreateAllPages(); }
    // A build's threads are running: nothing they read may be replaced or freed.
    bool PageBuildRunning() const { return PageBuild.Running(); }
    // Asks a running build to stop and waits until it has ended, handling events meanwhile.
    void CancelPageBuildAndWait();
    // Actions that replace or free what a build reads; disabled while one runs.
    void LockDuringPageBuild(QAction* action);

    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void PageControl1Change();
    void SetToolButtonsEnabled(bool enabled);
    // The page of the active tab, or null.
    ROrvanePage* ActivePage() const;
    // The view of that page, or null.
    ROrvanePageView* ActiveView() const;

    // Document and menu commands (TKorvaMainCommands.cpp).
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void ImportData1Click();
    void PlotSetting1Click();
    // Plot > "Data ...": the data view, then a rebuild when it asked for one.
    void Data1Click();
    void PageSetup1Click();
    void Exit1Click();
    void Copy1Click();
    void SelectAll1Click();
    void UsersManual1Click();
    void VisitWebsite1Click();
    // File > "Preference ...", Help > "Version" and Help > "Check Update ..." (TKorvaMainPreference.cpp).
    void Preference1Click();
    void Version1Click();
    void CheckUpdate1Click();
    // File > "Export" > "Text ..." and File > "Print ..." (TKorvaMainTextPrint.cpp).
    void ExportText1Click();
    void Print1Click();
    // File > "Export" > "Image ..." (TKorvaMainExport.cpp).
    void ExportImageClick();
    // The close query: true when the window may close.
    bool FormCloseQuery();
    // The document named on the command line (start-up with arguments).
    void OpenCommandLineDocument(const QStringList& arguments);
    // The flags the menu states depend on, and their application to the menu items.
    TMenuFlags MenuFlags() const;
    void RefreshMenuStates();
    // An import or a page build is running.
    bool Busy() const { return PageBuildRunning() || RunningImport != nullptr; }
    // Stops a running import and a running page build and waits until both have ended.
    void CancelRunningWork();

    // TOrvaneHost
    PlotTables& Tables() override { return Plot; }
    std::vector<ROrvanePage*>& Pages() override { return PageList; }
    void DeletePagesFrom(int first) override;
    ROrvanePage* NewPage(double width, double height, const QString& unit) override;
    void SetPrinterLandscape(bool landscape) override;
    void SetPageControlVisible(bool visible) override;
    void RestoreDefaultCursor() override;

    // TPageBuildHost
    int FramePlotType(int frameIndex) const override;
    const TPageBuilderTable& PageBuilders() const override { return Builders; }
    bool PageComplete(ROrvanePage* page) const override;
    void CompletePageWithMessage(ROrvanePage* page, const QString& message) override;
    void ReserveRecording(ROrvanePage* page, size_t bytes) override;
    size_t RecordingSize(const ROrvanePage* page) const override;
    void SetBuildProgress(const QString& label, int position) override;
    void HideBuildProgress() override;
    void RemovePagesFrom(int first) override;
    void PageBuildEnded() override;

    // Controls.
    QLabel* StatusPanel[3] = {};
    QTabWidget* PageControl1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button1 = nullptr;
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Plot1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* ImportData1 = nullptr;
    QAction* PageSetup1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* SelectAll1 = nullptr;
    QAction* Draw1 = nullptr;
    QAction* PlotSetting1 = nullptr;
    QAction* Data1 = nullptr;
    QAction* UsersManual1 = nullptr;
    QAction* VisitWebsite1 = nullptr;
    QAction* Preference1 = nullptr;
    QAction* Version1 = nullptr;
    QAction* CheckUpdate1 = nullptr;
    QMenu* Export1 = nullptr; // File > "Export"
    QAction* ExportImage1 = nullptr;
    QAction* ExportText1 = nullptr;
    QAction* Print1 = nullptr;

    // State.
    // The pages in tab order. ownedPages_ owns them; this list is the view the page library
    // and the dialogs take, kept equal to it by NewPage and DeletePagesFrom.
    std::vector<ROrvanePage*> PageList;
    int ToolMode = 0;
    PlotTables Plot; // PlotPen and PlotFont
    double PlotLineWidth = 0.5;
    int ThreadCount = kDefaultThreadCount;
    TPageBuild PageBuild {*this}; // PageQueue, Workers, StartEvents, DoneEvents, Dispatcher
    // The page builders by plot type; a type without one gets a page that says so.
    TPageBuilderTable Builders;
    // What the graph builders read during a build: the store's queries, the frame settings,
    // the variable names and the curve width, taken when a build starts.
    std::unique_ptr<TPageStore> PageStore;
    TPageBuildContext BuildContext;
    QString UserFolder;
    // The data loader dialog's script after its last import failed (for this session only).
    QStringList FailedImportScript;
    std::unique_ptr<RKorvaDataLoader> DataLoader;
    bool DocumentModified = false;
    bool RedrawRequest = false;
    bool DataLoaded = false;
    QString DocumentFile;
    bool SaveSucceeded = false;
    int64_t MaxValueCount = 10000000;
    KorvaDocument Document; // data file, encoding, format script, names, frame settings, creators
    int BusyState = 0;
    int FitWindow = 0;
    double StartupRatio = 100.0;
    std::unique_ptr<RMutex> DocumentMutex; // created by FormShow, deleted by FormClose
    // Arguments of the program (without its name), opened by start-up.
    QStringList CommandLine;
    // The import of an opened document while it runs; Cancel stops it.
    TKVDLThread* RunningImport = nullptr;
    // Opens the data loader dialog modally; true when it asked for the pages to be rebuilt.
    // Connected by the data loader dialog; until then nothing opens.
    std::function<bool()> DataLoaderDialog;
    // Start-up refused the command-line document: the program ends.
    bool Terminated = false;
    // The variable picker's hand-over list and result.
    std::vector<SSelectedScalar> SelectedScalars;
    bool SelectedScalarsOK = false;
    // The main window as the settings dialogs, exports and preferences see it.
    TKorvaHost& Host() { return korvaHost_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void BuildMenuCommands();
    void BuildTextPrintCommands();
    void RefreshTextPrintStates(const TMenuFlags& flags);
    void BuildExportImageCommand();
    void PlaceProgressPanel();
    void SetToolMode(int mode, int cursor, bool hideSelection);

    bool shown_ = false;
    bool closed_ = false;
    std::vector<QAction*> lockedActions_;
    std::vector<std::unique_ptr<ROrvanePage>> ownedPages_; // see PageList
    TMainWindowHosts hosts_ {*this};
    TMainWindowKorvaHost korvaHost_ {*this};
    TDocumentCommands commands_ {hosts_};
    std::unique_ptr<TProgressBarProgress> importProgress_; // over ProgressBar1
};

// The program's single main window.
extern TKorvaMain* KorvaMain;

} // namespace korva
