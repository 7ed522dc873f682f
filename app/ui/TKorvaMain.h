#pragma once
// The main window: the hub that holds the open document, the data store, the pages, the state
// of the current page build and the preferences read at start-up. It is the drawing-page
// library's host (pages and their tabs) and the page build's host (progress, page removal).
#include "app/KorvaDocument.h"
#include "pages/ROrvane.h"
#include "plots/PageWorkers.h"

#include <QMainWindow>

#include <cstdint>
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

class TKorvaMain : public QMainWindow, public TOrvaneHost, public TPageBuildHost {
    Q_OBJECT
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

    // TOrvaneHost
    PlotTables& Tables() override { return Plot; }
    std::vector<ROrvanePage*>& Pages() override { return PageList; }
    ROrvanePage* NewPage(double width, double height, const QString& unit) override;
    void SetPrinterLandscape(bool landscape) override;
    void SetPageControlVisible(bool visible) override;
    void RestoreDefaultCursor() override;

    // TPageBuildHost
    int FramePlotType(int frameIndex) const override;
    const TPageBuilderTable& PageBuilders() const override { return Builders; }
    bool PageComplete(ROrvanePage* page) const override;
    void CompletePageWithMessage(ROrvanePage* page, const QString& message) override;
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

    // State.
    std::vector<ROrvanePage*> PageList;
    int ToolMode = 0;
    PlotTables Plot; // PlotPen and PlotFont
    double PlotLineWidth = 0.5;
    int ThreadCount = kDefaultThreadCount;
    TPageBuild PageBuild{*this}; // PageQueue, Workers, StartEvents, DoneEvents, Dispatcher
    // The page builders by plot type; a type without one gets a page that says so.
    TPageBuilderTable Builders;
    QString UserFolder;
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

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void PlaceProgressPanel();
    void SetToolMode(int mode, int cursor, bool hideSelection);
    void DeletePagesFrom(int first);

    bool shown_ = false;
    bool closed_ = false;
    std::vector<QAction*> lockedActions_;
};

// The program's single main window.
extern TKorvaMain* KorvaMain;

} // namespace korva
