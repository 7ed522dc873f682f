/*
 * Builds the main window's Qt controls in code, runs its start-up once on the first show, and
 * hosts page builds, pages and tool modes. The constructor makes the widgets, then the menus, then
 * registers cursors and page builders; the first showEvent runs FormShow, which reads preferences,
 * sizes the window and clears the document before opening any command-line document.
 * CreateAllPages deletes the pages, queues the frames' pages, takes the build's inputs into
 * BuildContext and starts the workers and a watcher thread; PageBuildEnded re-enables what the
 * build locked. ownedPages_ owns the pages, PageList mirrors it, and a tab's index is its page's
 * index in PageList.
 */
#include "app/ui/TKorvaMain.h"

#include "app/StartupSettings.h"
#include "loader/RKorvaDataLoader.h"
#include "pages/ui/ROrvanePageView.h"
#include "pages/ui/ScreenCursors.h"
#include "platform/Paths.h"
#include "platform/UiServices.h"
#include "platform/ui/QtUiServices.h"
#include "plots/ContourPages.h"
#include "plots/GraphPages.h"
#include "plots/LoaderPageStore.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <cstring>

// Kept outside namespace korva because Q_INIT_RESOURCE cannot be used inside a namespace; it makes
// the "ui" resources that the icons and cursors load through ":/" paths reachable.
static void InitUiResources() { Q_INIT_RESOURCE(ui); }

namespace korva {

// The destructor clears this only while it still points at the window being destroyed.
TKorvaMain* KorvaMain = nullptr;

namespace {

// Used both by setMinimumSize and by FormShow's clamp of the start-up size.
constexpr int kMinimumWidth = 540;
constexpr int kMinimumHeight = 396;

// Null for a null page, and qobject_cast also gives null when the view is missing or is not an
// ROrvanePageView, so callers test only the result.
ROrvanePageView* ViewOf(ROrvanePage* page)
{
    return page ? qobject_cast<ROrvanePageView*>(page->view.data()) : nullptr;
}

// Index 0 names ":/images/0"; the tool buttons take indices 0 to 2.
QIcon ImageListIcon(int index) { return QIcon(QStringLiteral(":/images/%1").arg(index)); }

void RegisterCursors()
{
    // The cursor pictures are 32 pixels square; the pan cursors' hot spot is their centre,
    // the magnifiers' the centre of the lens.
    const QPoint hotSpots[4] = {{15, 15}, {15, 15}, {11, 11}, {11, 11}};
    // Cursor numbers 1 to 4 match hotSpots[0] to [3]; a picture that fails to load is skipped,
    // leaving that number unregistered.
    for (int n = 1; n <= 4; ++n) {
        const QPixmap picture(QStringLiteral(":/cursors/CURSOR%1").arg(n));
        if (!picture.isNull())
            RegisterScreenCursor(n, QCursor(picture, hotSpots[n - 1].x(), hotSpots[n - 1].y()));
    }
}

} // namespace

TKorvaMain::TKorvaMain(QWidget* owner)
    : QMainWindow(owner)
{
    // Must precede BuildControls, which loads the tool icons from these resources.
    InitUiResources();
    BuildControls();
    // After BuildControls: the commands add items to File1 to Help1 and wrap ProgressBar1.
    BuildMenuCommands();
    QApplication::setApplicationName(QStringLiteral("Korva"));
    RegisterCursors();
    ToolMode = 0;
    // Qualified so the free function is called, not hidden by the member of the same name.
    UserFolder = korva::UserFolder();
    pl_Initialize(this);
    // Fills the builder table; the contour-vector entry assigned next overrides anything it put
    // there for that kind.
    SetGraphPageBuilders(Builders, BuildContext);
    // A build runs only while data is loaded and reads the store and the frame settings only.
    Builders[PlotKind::ContourVector] = [this](TOrvanePageCreate& worker) {
        const TLoaderContourStore<RKorvaDataLoader> store(*DataLoader);
        return CreateContourVector(store, Document.FrameSetting, worker);
    };
}

TKorvaMain::~TKorvaMain()
{
    // Both the import's and the build's threads are stopped and waited for before the pages and
    // the store they use are freed.
    CancelRunningWork();
    // The pages own their tabs; they go while the page control still exists.
    pl_DeleteAllPage();
    // Like KorvaMain, cleared only when it still points here.
    if (OrvaneMainForm == this)
        OrvaneMainForm = nullptr;
    if (KorvaMain == this)
        KorvaMain = nullptr;
}

void TKorvaMain::BuildControls()
{
    setWindowTitle(QStringLiteral("Untitled"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setFont(QFont(QStringLiteral("Tahoma")));

    // Menus: each command adds its items; those that replace what a page build reads are
    // registered with LockDuringPageBuild.
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    Edit1 = menuBar()->addMenu(QStringLiteral("&Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Plot1 = menuBar()->addMenu(QStringLiteral("&Plot"));
    Plot1->setObjectName(QStringLiteral("Plot1"));
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));

    ToolBar1 = addToolBar(QStringLiteral("Tools"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Pointers to the three fields, so the loop stores each new button in its own member.
    QToolButton** buttons[3] = {&ToolButton1, &ToolButton2, &ToolButton3};
    const char* tips[3] = {"Select", "Pan", "Zoom"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(ToolBar1);
        button->setObjectName(QStringLiteral("ToolButton%1").arg(i + 1));
        button->setIcon(ImageListIcon(i));
        button->setToolTip(QString::fromLatin1(tips[i]));
        button->setCheckable(true);
        group->addButton(button);
        ToolBar1->addWidget(button);
        *buttons[i] = button;
    }
    // Matches ToolMode 0 set by the constructor; the exclusive group keeps exactly one checked
    // afterwards.
    ToolButton1->setChecked(true);
    connect(ToolButton1, &QToolButton::clicked, this, &TKorvaMain::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TKorvaMain::ToolButton2Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TKorvaMain::ToolButton3Click);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setDocumentMode(true);
    setCentralWidget(PageControl1);
    // The lambda drops currentChanged's index argument; PageControl1Change reads the active page
    // itself.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });

    // Panel 0 shows the document status, panels 1 and 2 are handed to every page view by NewPage;
    // stretch 1 on the last lets it take the rest of the bar.
    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel(this);
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanel[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Progress panel over the status bar's left end.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(2, 1, 2, 1);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setMinimumWidth(90);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(150);
    Button1 = new QPushButton(QStringLiteral("Cancel"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &TKorvaMain::Button1Click);
    // The form's cancel button: Esc presses it while it can take the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Esc does nothing while the panel is hidden or its button is disabled.
    connect(escape, &QShortcut::activated, this, [this] {
        if (Panel1->isVisible() && Button1->isEnabled())
            Button1->click();
    });
    // Hidden until a build or an import shows it.
    Panel1->hide();
}

void TKorvaMain::PlaceProgressPanel()
{
    const QSize size = Panel1->sizeHint();
    // With the status bar hidden the panel is placed from the window's height, with no centring
    // offset.
    const int barTop = statusBar()->isVisible() ? statusBar()->geometry().top() : height();
    const int barHeight = statusBar()->isVisible() ? statusBar()->height() : size.height();
    // Centred on the bar vertically: a bar at top 500 and 22 high with an 18-high panel gives y =
    // 500 + (22 - 18) / 2 = 502.
    Panel1->setGeometry(0, barTop + (barHeight - size.height()) / 2, size.width(), size.height());
    Panel1->raise();
}

void TKorvaMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show runs start-up; later shows after hiding do not reset the document.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TKorvaMain::FormShow()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without any screen the window is sized as for 1024 by 768.
    FormShow(screen ? screen->size() : QSize(1024, 768));
}

void TKorvaMain::FormShow(QSize screenSize)
{
    // Set here too, so a direct call (as tests make) keeps showEvent from running start-up a
    // second time.
    shown_ = true;
    // Defaults first, so entries ReadPenFont cannot read keep a default value.
    ResetPenFont();
    GetPenFont();
    GetStartupWindow();
    // Uses the fit mode and ratio just read; the ratio it returns replaces StartupRatio, which
    // each new page view starts with.
    const TStartupWindow window = StartupWindowSize({FitWindow, StartupRatio}, screenSize.width(), screenSize.height());
    StartupRatio = window.startupRatio;
    // Clamped to the minimum size: a computed 500 by 300 becomes 540 by 396.
    resize(std::max(window.width, kMinimumWidth), std::max(window.height, kMinimumHeight));
    GetSetting();

    DocumentFile.clear();
    // The pages go before the document and the data loader they were drawn from are replaced.
    pl_DeleteAllPage();
    Document = KorvaDocument();
    DataLoader.reset();
    DataLoaded = DocumentModified = RedrawRequest = false;

    SetToolButtonsEnabled(false);
    Panel1->hide();
    // Kept when one already exists, since TMainWindowHosts::DocumentMutex may have created it
    // earlier.
    if (!DocumentMutex)
        DocumentMutex = std::make_unique<RMutex>();
    RefreshMenuStates();
    // Last, once the mutex exists and the document state has been reset.
    if (!CommandLine.isEmpty())
        OpenCommandLineDocument(CommandLine);
}

void TKorvaMain::ResetPenFont() { korva::ResetPenFont(Plot, PlotLineWidth); }

void TKorvaMain::GetPenFont()
{
    // Returns the names of entries that could not be read; empty means all were read.
    const QString failed = ReadPenFont(Plot, PlotLineWidth);
    if (!failed.isEmpty())
        UiServices::Instance().ShowMessage(QStringLiteral("Invalid Pen or Font:") + failed);
}

void TKorvaMain::GetStartupWindow()
{
    const TStartupWindowSetting setting = ReadStartupWindow();
    FitWindow = setting.FitWindow;
    StartupRatio = setting.StartupRatio;
}

void TKorvaMain::GetSetting()
{
    const TGeneralSetting setting = ReadGeneralSetting();
    MaxValueCount = setting.MaxValueCount;
    // Stored as read; CreateAllPages clamps it before a build uses it.
    ThreadCount = setting.ThreadCount;
}

void TKorvaMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The status bar moves with the window, so the panel is placed again.
    PlaceProgressPanel();
    FormResize();
}

void TKorvaMain::FormResize()
{
    ROrvanePage* page = ActivePage();
    // Only a complete page's scroll bars are recalculated.
    if (page && page->IsComplete())
        if (ROrvanePageView* view = ViewOf(page))
            view->CalcBarSize();
}

void TKorvaMain::closeEvent(QCloseEvent* event)
{
    // The import's and the build's threads read and write the document: they end before the
    // save question can write it.
    CancelRunningWork();
    // When start-up has set Terminated the save question is skipped and the window closes at once.
    if (!Terminated && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TKorvaMain::FormClose()
{
    closed_ = true;
    // TMainWindowHosts::DocumentMutex creates a new mutex if one is asked for after this.
    DocumentMutex.reset();
}

// Three fallbacks: a document name, then "V" plus the store's variable number, then "V" plus
// scalar + 1. With two names, scalar 3 and a store whose entry 3 has number 7 it gives "V7"; with
// no store "V4".
QString TKorvaMain::GetScalarName(int scalar) const
{
    if (scalar >= 0 && scalar < Document.ScalarName.size())
        return Document.ScalarName[scalar];
    if (DataLoader && scalar >= 0 && scalar < DataLoader->ScalarTable().Length())
        return QStringLiteral("V") + QString::number(DataLoader->ScalarTable()[scalar].number);
    return QStringLiteral("V") + QString::number(scalar + 1); // no store: the caller's mistake, kept harmless
}

ROrvanePage* TKorvaMain::ActivePage() const
{
    const int index = PageControl1->currentIndex();
    // currentIndex is -1 with no tabs; the size check also covers a tab count that differs from
    // the list.
    if (index < 0 || index >= static_cast<int>(PageList.size()))
        return nullptr;
    return PageList[static_cast<size_t>(index)];
}

ROrvanePageView* TKorvaMain::ActiveView() const { return ViewOf(ActivePage()); }

// ---- page build ----

void TKorvaMain::CreateAllPages()
{
    if (PageBuildRunning())
        return; // one build at a time; its inputs stay as they are until it ends
    // Marks the build as what Button1 cancels.
    BusyState = 1;
    SetToolButtonsEnabled(false);
    // Pages go before the checks, so empty frame settings or no data leave no pages at all.
    pl_DeleteAllPage();
    if (Document.FrameSetting.Empty() || !DataLoader) {
        // The commands that need a page are off at once, not only when a menu opens next.
        RefreshMenuStates();
        return;
    }
    PageBuild.PageQueue = DynamicArray<ROrvaneQueue>();
    // The page-size callback calls plsizeEx with 297 by 210 mm.
    if (!QueueFramePages(
            Document.FrameSetting, [] { return plsizeEx(297.0, 210.0, QStringLiteral("mm")); }, PageBuild.PageQueue))
        return;
    // A fresh store over the current loader for every build; BuildContext takes the frame
    // settings, names and line width here, at the build's start.
    PageStore = std::make_unique<TLoaderPageStore>(*DataLoader);
    BuildContext.DataLoader = PageStore.get();
    BuildContext.FrameSetting = Document.FrameSetting;
    BuildContext.ScalarName = Document.ScalarName;
    BuildContext.PlotLineWidth = PlotLineWidth;
    // The clamped count is also written back to ThreadCount.
    PageBuild.ThreadCount = ThreadCount = ClampThreadCount(ThreadCount);
    CreatePageWorkers(PageBuild);
    // LockDuringPageBuild registered these; PageBuildEnded enables them again.
    for (QAction* action : lockedActions_)
        action->setEnabled(false);
    Panel1->show();
    PlaceProgressPanel();
    NewThread<TWatchCreateAllPages>(false, PageBuild);
    RefreshMenuStates();
}

ROrvanePage* TKorvaMain::NewPage(double width, double height, const QString& unit)
{
    // Page numbers count from 1: the first page is 1, the next 2.
    ownedPages_.push_back(std::make_unique<ROrvanePage>(static_cast<int>(PageList.size()) + 1));
    ROrvanePage* page = ownedPages_.back().get();
    PageList.push_back(page);
    // The view gets the tab widget as parent, the shared ToolMode and two status panels; the code
    // below relies on it setting page->view, since ViewOf(page) is dereferenced without a check.
    new ROrvanePageView(PageControl1, page, &ToolMode, StatusPanel[1], StatusPanel[2], StartupRatio);
    page->pens = Plot.PlotPen;
    page->fonts = Plot.PlotFont;
    page->pageWidth = width;
    page->pageHeight = height;
    double factor = 0;
    // Units convert at 96 pixels per inch; an unknown unit shows a message, closes the window and
    // gives null.
    if (!UnitPixelsFor(unit, 96.0, factor)) {
        UiServices::Instance().ShowMessage(QStringLiteral("Unrecognized unit :") + unit);
        close();
        return nullptr;
    }
    page->unitPixels = factor;
    page->unit = unit;
    ROrvanePageView* view = ViewOf(page);
    const double zoom = view->State().zoom;
    // The 0.01 treats zoom as a percentage: width 297, factor 4 and zoom 100 give 297 * 4 * 0.01 *
    // 100 + 0.5 = 1188.5, truncated to 1188 pixels.
    view->SetPageRange(
        static_cast<int>(width * factor * 0.01 * zoom + 0.5), static_cast<int>(height * factor * 0.01 * zoom + 0.5));
    view->CalcBarSize();
    return page;
}

void TKorvaMain::Button1Click()
{
    // BusyState picks what Cancel stops: 1 is a page build, 0 an import.
    if (BusyState == 1) {
        if (PageBuild.Dispatcher)
            PageBuild.Dispatcher->Terminate();
    } else if (BusyState == 0) {
        // The flag lives with the import's thread, not in a store the thread may be freeing.
        if (RunningImport)
            RunningImport->Cancel();
    }
}

void TKorvaMain::CancelPageBuildAndWait()
{
    // Returns at once when no build runs.
    if (!PageBuildRunning())
        return;
    PageBuild.Dispatcher->Terminate();
    // The dispatcher calls on this thread while it stops its workers.
    WaitInEventLoop([this] { return !PageBuildRunning(); });
}

void TKorvaMain::LockDuringPageBuild(QAction* action)
{
    lockedActions_.push_back(action);
    // The initial state follows whether a build is already running.
    action->setEnabled(!PageBuildRunning());
}

int TKorvaMain::FramePlotType(int frameIndex) const { return Document.FrameSetting[frameIndex].plotType; }

bool TKorvaMain::PageComplete(ROrvanePage* page) const { return page->IsComplete(); }

void TKorvaMain::ReserveRecording(ROrvanePage* page, size_t bytes) { page->stream.Reserve(bytes); }

size_t TKorvaMain::RecordingSize(const ROrvanePage* page) const { return page->stream.Size(); }

// A page that cannot show its plot shows a message in its place, and is ended like any other.
// What the builder drew before it failed goes, and with it the memory it held (all of it, when
// memory ran out): only the page's size record stays.
void TKorvaMain::CompletePageWithMessage(ROrvanePage* page, const QString& message)
{
    // The size record is taken as the stream's first 2 + payload bytes; a stream no longer than
    // that is left as it is.
    const size_t sizeRecord = 2 + static_cast<size_t>(kPayloadSize[kRecSize]);
    if (page->stream.Size() > sizeRecord) {
        TDisplayList start;
        std::memcpy(start.Grow(sizeRecord), page->stream.Data(), sizeRecord);
        // Moving the new list in frees the old buffer.
        page->stream = std::move(start);
    }
    newpenEx(page, 1);
    plfontEx(page, 1);
    // The message is drawn with pen 1 and font 1 at 20, 190 with height 5, then the page is ended.
    symbolEx(page, 20.0, 190.0, 5.0, message, 0.0, static_cast<int>(message.size()));
    plexitEx(page);
}

void TKorvaMain::SetBuildProgress(const QString& label, int position)
{
    Label1->setText(label);
    // The bar's range is 0 to 100.
    ProgressBar1->setValue(position);
}

void TKorvaMain::HideBuildProgress() { Panel1->hide(); }

void TKorvaMain::RemovePagesFrom(int first)
{
    SetPageControlVisible(false);
    DeletePagesFrom(first);
    SetPageControlVisible(true);
}

void TKorvaMain::DeletePagesFrom(int first)
{
    // A negative first counts as 0; pages go from the back, so with 5 pages and first 2 pages 5, 4
    // and 3 are deleted.
    while (static_cast<int>(ownedPages_.size()) > std::max(first, 0)) {
        // Off the list first: a tab closing with its page may look at the list.
        const std::unique_ptr<ROrvanePage> page = std::move(ownedPages_.back());
        ownedPages_.pop_back();
        PageList.resize(ownedPages_.size());
    }
    // Also makes the lists equal when the loop deletes nothing.
    PageList.resize(ownedPages_.size());
}

void TKorvaMain::PageBuildEnded()
{
    SetToolButtonsEnabled(true);
    for (QAction* action : lockedActions_)
        action->setEnabled(true);
    FormResize();
    if (ROrvanePageView* view = ViewOf(ActivePage()))
        view->Repaint();
    // PageBuildRunning may still be true here; PageBuild.Gone refreshes the menus again once the
    // dispatcher is gone.
    RefreshMenuStates();
}

void TKorvaMain::SetToolButtonsEnabled(bool enabled)
{
    for (QToolButton* button : {ToolButton1, ToolButton2, ToolButton3})
        button->setEnabled(enabled);
}

void TKorvaMain::SetPrinterLandscape(bool landscape)
{
    PlatformPrinter().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void TKorvaMain::SetPageControlVisible(bool visible) { PageControl1->setVisible(visible); }

// Runs on a worker when it has finished a page: the active page shows it as soon as it is done.
void TKorvaMain::RestoreDefaultCursor()
{
    // Queued to the window's thread, since Qt widgets may only be touched from the GUI thread; the
    // active page is redrawn only once it is complete.
    QMetaObject::invokeMethod(
        this,
        [this] {
            ROrvanePage* page = ActivePage();
            if (page && page->IsComplete()) {
                FormResize();
                if (ROrvanePageView* view = ViewOf(page))
                    view->Repaint();
            }
            RefreshMenuStates();
        },
        Qt::QueuedConnection);
}

// ---- tool modes ----

void TKorvaMain::SetToolMode(int mode, int cursor, bool hideSelection)
{
    // Stored even without a view, so PageControl1Change applies it to the next page shown.
    ToolMode = mode;
    ROrvanePageView* view = ViewOf(ActivePage());
    if (!view)
        return;
    if (hideSelection)
        view->HideSelection();
    // Cursor 0 means the arrow; other numbers are those RegisterCursors registered.
    if (cursor == 0)
        view->PaintBox()->setCursor(Qt::ArrowCursor);
    else
        view->PaintBox()->setCursor(ScreenCursor(cursor));
}

// Select: mode 0, arrow, the selection stays.
void TKorvaMain::ToolButton1Click() { SetToolMode(0, 0, false); }

// Pan: mode 1 with cursor 1.
void TKorvaMain::ToolButton2Click() { SetToolMode(1, 1, true); }

// Zoom: mode 2 with cursor 3; Shift turns it into mode 3.
void TKorvaMain::ToolButton3Click() { SetToolMode(2, 3, true); }

void TKorvaMain::PageControl1Change()
{
    RefreshMenuStates();
    ROrvanePage* page = ActivePage();
    ROrvanePageView* view = ViewOf(page);
    if (!view)
        return;
    if (page->IsComplete())
        view->CalcBarSize();
    // Mode 3 also gets cursor 3 here, not the Shift cursor 4 that keyPressEvent sets.
    if (ToolMode == 2 || ToolMode == 3) {
        view->PaintBox()->setCursor(ScreenCursor(3));
        view->HideSelection();
    } else if (ToolMode == 1) {
        view->PaintBox()->setCursor(ScreenCursor(1));
        view->HideSelection();
    } else {
        view->PaintBox()->setCursor(Qt::ArrowCursor);
    }
}

void TKorvaMain::keyPressEvent(QKeyEvent* event)
{
    // Holding Shift in zoom mode switches to mode 3 and cursor 4; releasing it returns to mode 2
    // and cursor 3.
    if (event->key() == Qt::Key_Shift && ToolMode == 2) {
        ToolMode = 3;
        if (ROrvanePageView* view = ViewOf(ActivePage()))
            view->PaintBox()->setCursor(ScreenCursor(4));
    }
    QMainWindow::keyPressEvent(event);
}

void TKorvaMain::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift && ToolMode == 3) {
        ToolMode = 2;
        if (ROrvanePageView* view = ViewOf(ActivePage()))
            view->PaintBox()->setCursor(ScreenCursor(3));
    }
    QMainWindow::keyReleaseEvent(event);
}

} // namespace korva
