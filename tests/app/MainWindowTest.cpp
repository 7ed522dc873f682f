// The main window: start-up from the preferences, the page-building command with its pages,
// progress and Cancel, and closing while a build runs.
#include "app/ui/TKorvaMain.h"

#include "loader/RKorvaDataLoader.h"
#include "pages/PagesTestSupport.h"
#include "pages/ui/ROrvanePageView.h"
#include "platform/Registry.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

using namespace korva;

namespace {

// Each test gets its own config home and scripted UI services for its whole run. Preferences
// written by WriteKey are what a window made later in the test reads in FormShow, and ui.Texts()
// gathers the messages that window shows.
class MainWindowTest : public ::testing::Test {
protected:
    // Writes each name/value pair as a string under the program's key, opening it with the create
    // flag set. The ASSERT_TRUE returns from this helper on failure, and the test body then goes
    // on with whatever preferences were already there.
    void WriteKey(const std::vector<std::pair<QString, QString>>& values)
    {
        Registry registry(false);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Tamir\\Korva"), true));
        for (const auto& [name, value] : values)
            registry.WriteString(name, value);
    }

    ScopedConfigHome config_;
    ScriptedUiServices ui;
};

// A window after start-up, holding a data store and the given frame settings, with a builder
// for every plot type that draws a frame and a line and can be slowed down or made to throw.
struct Fixture {
    // Frames are copied into Document.FrameSetting in the order given. The loader, built from an
    // empty script, gives the build a data store; NothingToBuild shows that without one every page
    // is dropped. Every entry of Builders is replaced, so no real plotting code runs.
    explicit Fixture(std::initializer_list<RFrameSetting> frames)
    {
        main.FormShow(QSize(1920, 1080));
        main.Document.FrameSetting.SetLength(static_cast<int>(frames.size()));
        int i = 0;
        for (const RFrameSetting& frame : frames)
            main.Document.FrameSetting[i++] = frame;
        main.DataLoader = std::make_unique<RKorvaDataLoader>(QStringList(), 0, 10, nullptr);
        for (auto& builder : main.Builders)
            builder = [this](TOrvanePageCreate& worker) {
                ++built;
                if (delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                // throwFrame and outOfMemoryFrame start at -1, which matches no frame index, so by
                // default every page takes the normal path below.
                if (worker.FrameIndex == throwFrame)
                    throw std::runtime_error("no data");
                if (worker.FrameIndex == outOfMemoryFrame) {
                    // A thousand drawing records are written before bad_alloc is thrown. The
                    // out-of-memory test can then check that none of them survive in the page's
                    // stream.
                    for (int k = 0; k < 1000; ++k)
                        plotEx(worker.Page, 20 + k * 0.1, 20, 2);
                    throw std::bad_alloc();
                }
                // On the normal path, two plotEx calls and plexitEx end the page. Returning 0
                // leaves the page complete.
                plotEx(worker.Page, 20, 20, 3);
                plotEx(worker.Page, 270, 190, 2);
                plexitEx(worker.Page);
                return 0;
            };
    }
    // Polls PageBuildRunning inside the event loop instead of blocking, so the window keeps
    // handling events while the build finishes.
    void WaitForBuild()
    {
        WaitInEventLoop([this] { return !main.PageBuildRunning(); });
    }

    TKorvaMain main;
    // Atomic because the builders increment it from the worker threads while the test thread reads
    // it.
    std::atomic<int> built {0};
    // A per-page sleep that keeps the build running long enough for the tests to look at it
    // mid-way, press Cancel or close the window.
    int delayMs = 0;
    int throwFrame = -1;
    int outOfMemoryFrame = -1;
};

// The selection count is set both in selectionCount and as the length of the selections array. In
// these tests, plot type 2 with n selections gives n pages and other plotted frames give one. For
// example, Frame(0), Frame(1, false), Frame(2, true, 3) gives 1 + 0 + 3 = 4 pages.
RFrameSetting Frame(int plotType, bool plot = true, int selections = 0)
{
    RFrameSetting frame;
    frame.plotType = plotType;
    frame.plot = plot;
    frame.contour.selectionCount = selections;
    frame.contour.selections.SetLength(selections);
    return frame;
}

// Hand-outs shown in the progress label ("Page n"); the label may skip numbers between polls.
int HandedOutShown(const TKorvaMain& main) { return main.Label1->text().mid(5).toInt(); }

// True only when all three tool buttons are enabled, so EXPECT_FALSE on it passes as soon as any
// one of them is disabled.
bool ToolButtonsEnabled(const TKorvaMain& main)
{
    return main.ToolButton1->isEnabled() && main.ToolButton2->isEnabled() && main.ToolButton3->isEnabled();
}

// With no stored preferences, every value comes from the built-in defaults. On a 1920x1080 screen
// that gives a 1164x946 window at ratio 100.
TEST_F(MainWindowTest, FirstStartWithoutPreferences)
{
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_EQ(main.windowTitle(), "Untitled");
    EXPECT_EQ(main.size(), QSize(1164, 946));
    EXPECT_DOUBLE_EQ(main.StartupRatio, 100);
    EXPECT_EQ(main.FitWindow, 0);
    EXPECT_EQ(main.ThreadCount, 4);
    EXPECT_EQ(main.MaxValueCount, 10000000);
    EXPECT_DOUBLE_EQ(main.PlotLineWidth, 0.5);
    EXPECT_EQ(main.Plot.PlotFont[0].faceName, QString::fromUtf8("ＭＳ Ｐゴシック"));
    EXPECT_EQ(main.Plot.PlotFont[1].psFont, "MS-PGothic");
    EXPECT_EQ(main.Plot.PlotFont[2].faceName, QString::fromUtf8("ＭＳ Ｐ明朝"));
    EXPECT_EQ(main.Plot.PlotFont[3].psFont, "MS-PMincho");
    EXPECT_DOUBLE_EQ(main.Plot.PlotPen[2].width, 0.5);
    EXPECT_EQ(main.Plot.PlotPen[3].color, 0);
    EXPECT_EQ(main.PageControl1->count(), 0);
    EXPECT_FALSE(ToolButtonsEnabled(main));
    EXPECT_FALSE(main.Panel1->isVisible());
    EXPECT_TRUE(ui.Texts().isEmpty());
}

// Pen and font keys are numbered from one while the arrays count from zero. "#003 Width" lands in
// PlotPen[2] and "#004 Color" in PlotPen[3]. A stored ThreadCount of 300 comes back as 64.
TEST_F(MainWindowTest, FittedWindowAndStoredPensAndFonts)
{
    WriteKey({{"fit window", "1"}, {"#001 Italic", "1"}, {"#001 Weight", "700"}, {"#001 FaceName", "Tahoma"},
        {"#001 PSFont", "Helvetica"}, {"#002 Italic", "0"}, {"#002 Weight", "400"}, {"#003 Italic", "0"},
        {"#003 Weight", "400"}, {"#004 Italic", "1"}, {"#004 Weight", "400"}, {"#003 Width", "1.5"},
        {"#003 Color", "255"}, {"#004 Width", "0.25"}, {"#004 Color", "65280"}, {"Plot Line Width", "0.75"},
        {"ThreadCount", "300"}});
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_TRUE(ui.Texts().isEmpty());
    EXPECT_EQ(main.size(), QSize(1297, 1040));
    EXPECT_NEAR(main.StartupRatio, 111.881, 0.001);
    EXPECT_TRUE(main.Plot.PlotFont[0].italic);
    EXPECT_EQ(main.Plot.PlotFont[0].weight, 700);
    EXPECT_EQ(main.Plot.PlotFont[0].faceName, "Tahoma");
    EXPECT_EQ(main.Plot.PlotFont[1].faceName, ""); // a missing name reads as empty text
    EXPECT_TRUE(main.Plot.PlotFont[3].italic);
    EXPECT_DOUBLE_EQ(main.Plot.PlotPen[2].width, 1.5);
    EXPECT_EQ(main.Plot.PlotPen[3].color, 65280);
    EXPECT_DOUBLE_EQ(main.PlotLineWidth, 0.75);
    EXPECT_EQ(main.ThreadCount, 64);
}

// Reading stops at the first bad value, "#002 Weight". Everything before it is kept. The bad
// weight keeps its default of 400, and nothing after it is applied: "#003 Italic" stays false and
// "Plot Line Width" stays at 0.5.
TEST_F(MainWindowTest, BadPenOrFontValueEndsTheReadingWithAMessage)
{
    WriteKey({{"#001 Italic", "1"}, {"#001 Weight", "700"}, {"#002 Italic", "1"}, {"#002 Weight", "bold"},
        {"#003 Italic", "1"}, {"Plot Line Width", "2"}});
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    EXPECT_EQ(ui.Texts(), QStringList {"Invalid Pen or Font:#002 Weight"});
    EXPECT_TRUE(main.Plot.PlotFont[0].italic);
    EXPECT_EQ(main.Plot.PlotFont[0].weight, 700);
    EXPECT_TRUE(main.Plot.PlotFont[1].italic);
    EXPECT_EQ(main.Plot.PlotFont[1].weight, 400);
    EXPECT_FALSE(main.Plot.PlotFont[2].italic);
    EXPECT_DOUBLE_EQ(main.PlotLineWidth, 0.5);
}

// One page for Frame(0), none for the unplotted frame, and three for the three selections makes
// four tabs. All four exist before the slowed builders finish.
TEST_F(MainWindowTest, BuildMakesEveryPageAtOnceAndDrawsThemInTheBackground)
{
    Fixture f({Frame(0), Frame(1, false), Frame(2, true, 3)});
    f.delayMs = 20;
    f.main.CreateAllPages();
    // The tabs exist at once, before any page is drawn.
    ASSERT_EQ(f.main.PageList.size(), 4u);
    EXPECT_EQ(f.main.PageControl1->count(), 4);
    EXPECT_EQ(f.main.PageControl1->tabText(3), "Page4");
    EXPECT_TRUE(f.main.Panel1->isVisibleTo(&f.main));
    EXPECT_TRUE(f.main.PageBuildRunning());
    EXPECT_FALSE(ToolButtonsEnabled(f.main));
    const auto* view = qobject_cast<ROrvanePageView*>(f.main.PageList[0]->view.data());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->HorizontalBar().max, 1123);
    EXPECT_EQ(view->VerticalBar().max, 794);
    f.main.CreateAllPages(); // refused while the build runs
    EXPECT_EQ(f.main.PageList.size(), 4u);

    // After the wait, each builder has run exactly once, every page is complete, the progress
    // panel is hidden and the tool buttons are enabled again.
    f.WaitForBuild();
    EXPECT_EQ(f.built, 4);
    for (ROrvanePage* page : f.main.PageList)
        EXPECT_TRUE(page->IsComplete());
    EXPECT_FALSE(f.main.Panel1->isVisibleTo(&f.main));
    EXPECT_EQ(f.main.Label1->text(), "Page 4");
    EXPECT_EQ(f.main.ProgressBar1->value(), 100);
    EXPECT_TRUE(ToolButtonsEnabled(f.main));
    EXPECT_EQ(f.main.BusyState, 1);
}

TEST_F(MainWindowTest, NothingToBuild)
{
    // No data store: every page goes, the tool buttons stay disabled, no thread starts.
    Fixture f({Frame(0)});
    f.main.CreateAllPages();
    f.WaitForBuild();
    ASSERT_EQ(f.main.PageList.size(), 1u);
    // The first build succeeded with one page. Dropping the store and building again then shows
    // that the existing page is removed rather than kept.
    f.main.DataLoader.reset();
    f.main.CreateAllPages();
    EXPECT_TRUE(f.main.PageList.empty());
    EXPECT_EQ(f.main.PageControl1->count(), 0);
    EXPECT_FALSE(f.main.PageBuildRunning());
    EXPECT_FALSE(ToolButtonsEnabled(f.main));

    // Nothing marked for plotting: no page, and the build ends at once.
    Fixture g({Frame(0, false), Frame(2, false, 2)});
    g.main.CreateAllPages();
    g.WaitForBuild();
    EXPECT_TRUE(g.main.PageList.empty());
    EXPECT_TRUE(ToolButtonsEnabled(g.main));
    EXPECT_EQ(g.built, 0);
}

// Twelve pages on two workers, each slowed by 30 ms. Cancel is pressed once at least three pages
// are shown as handed out. Only pages whose builder ran are kept, which is why built must equal
// the number of pages left.
TEST_F(MainWindowTest, CancelKeepsTheHandedOutPagesAndRemovesTheRest)
{
    Fixture f({Frame(2, true, 12)});
    f.main.ThreadCount = 2;
    f.delayMs = 30;
    f.main.CreateAllPages();
    ASSERT_EQ(f.main.PageControl1->count(), 12);
    WaitInEventLoop([&] { return HandedOutShown(f.main) >= 3; });
    QTest::mouseClick(f.main.Button1, Qt::LeftButton);
    QTest::mouseClick(f.main.Button1, Qt::LeftButton); // a second press only repeats the request
    f.WaitForBuild();
    const size_t kept = f.main.PageList.size();
    EXPECT_GE(kept, 3u);
    EXPECT_LE(kept, 8u);
    EXPECT_EQ(f.main.PageControl1->count(), static_cast<int>(kept));
    for (ROrvanePage* page : f.main.PageList)
        EXPECT_TRUE(page->IsComplete());
    EXPECT_EQ(f.built, static_cast<int>(kept));
    EXPECT_TRUE(ToolButtonsEnabled(f.main));
}

// One frame throws, one has no builder at all, and one runs out of memory. Each of the four pages
// must still end complete.
TEST_F(MainWindowTest, FailingOrMissingBuilderStillCompletesItsPage)
{
    Fixture f({Frame(0), Frame(1), Frame(2), Frame(0)});
    f.throwFrame = 1;
    f.outOfMemoryFrame = 3;
    f.main.Builders[PlotKind::ContourVector] = nullptr;
    f.main.ThreadCount = 0; // clamped to one worker when the build starts
    f.main.CreateAllPages();
    f.WaitForBuild();
    EXPECT_EQ(f.main.ThreadCount, 1);
    ASSERT_EQ(f.main.PageList.size(), 4u);
    for (ROrvanePage* page : f.main.PageList)
        EXPECT_TRUE(page->IsComplete());
    // Memory ran out on the last page: what it drew before is gone, and it says why.
    std::vector<int> codes;
    QStringList texts;
    // The record codes of the last page are collected in order, keeping the text of each text
    // record so the message can be compared.
    for (const auto& r : korva::test::Decode(f.main.PageList[3]->stream)) {
        codes.push_back(r.code);
        if (r.code == kRecText)
            texts.append(r.text);
    }
    EXPECT_EQ(codes, (std::vector<int> {kRecSize, kRecPen, kRecFont, kRecText, kRecEnd}));
    EXPECT_EQ(texts, QStringList {"not enough memory to draw this page"});
}

TEST_F(MainWindowTest, ClosingDuringABuildCancelsItAndWaitsForTheThreads)
{
    // The initializer list is spelled out because std::make_unique cannot deduce a braced list.
    // The fixture is heap-held so it can be destroyed after the close, inside the test.
    auto f = std::make_unique<Fixture>(std::initializer_list<RFrameSetting> {Frame(2, true, 40)});
    f->delayMs = 20;
    f->main.show();
    f->main.CreateAllPages();
    WaitInEventLoop([&] { return HandedOutShown(f->main) >= 2; });
    // close() must cancel the build and wait for the workers before it returns. Otherwise, the
    // checks below would race with threads still drawing.
    f->main.close();
    EXPECT_FALSE(f->main.PageBuildRunning());
    EXPECT_LT(f->main.PageList.size(), 40u);
    for (ROrvanePage* page : f->main.PageList)
        EXPECT_TRUE(page->IsComplete());
    f.reset(); // the window and its pages go; no thread is left to touch them
}

// The zoom text is read after grab() makes the view paint. ToolButton3 sets tool mode 2, in which
// a click on the page takes 100% to 200%. ToolButton1 sets it back to 0.
TEST_F(MainWindowTest, ActivePageShowsTheZoomAndFollowsTheToolMode)
{
    Fixture f({Frame(0), Frame(0)});
    f.main.show();
    f.main.CreateAllPages();
    f.WaitForBuild();
    QApplication::processEvents();
    auto* view = qobject_cast<ROrvanePageView*>(f.main.PageList[0]->view.data());
    view->PaintBox()->grab();
    EXPECT_EQ(f.main.StatusPanel[1]->text(), "100%");
    f.main.ToolButton3->click();
    EXPECT_EQ(f.main.ToolMode, 2);
    QTest::mouseClick(view->PaintBox(), Qt::LeftButton, {}, QPoint(10, 10));
    view->PaintBox()->grab();
    EXPECT_EQ(f.main.StatusPanel[1]->text(), "200%");
    f.main.PageControl1->setCurrentIndex(1);
    EXPECT_EQ(f.main.ActivePage(), f.main.PageList[1]);
    f.main.ToolButton1->click();
    EXPECT_EQ(f.main.ToolMode, 0);
    // Saves a picture of the window only when KORVA_SCREENSHOT names a file.
    if (qEnvironmentVariableIsSet("KORVA_SCREENSHOT"))
        f.main.grab().save(qEnvironmentVariable("KORVA_SCREENSHOT"));
}

} // namespace

namespace {

// The window takes scalar names by index from Document.ScalarName. An index past the end of that
// list falls back to "V" and the variable's number from the store.
TEST_F(MainWindowTest, ScalarNamesComeFromTheListOrTheVariableNumber)
{
    TKorvaMain main;
    main.FormShow(QSize(1920, 1080));
    // A store whose variables are V4, V7 and V12.
    QTemporaryDir dir;
    QFile data(dir.filePath("data.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("0 1 2 3\n");
    data.close();
    main.DataLoader = std::make_unique<RKorvaDataLoader>(
        QStringList {"$1D", "repeat(grid(x)){x, v4, v7, v12}:end=eof"}, 5, 10, nullptr);
    // The script must assemble before LoadData. The data line gives x and one value each for v4,
    // v7 and v12.
    ASSERT_EQ(main.DataLoader->AssembleCode(), 0);
    ASSERT_EQ(main.DataLoader->LoadData(data.fileName()), 0);
    main.Document.ScalarName = QStringList {"Pressure", "Velocity"};
    EXPECT_EQ(main.GetScalarName(0), "Pressure");
    EXPECT_EQ(main.GetScalarName(1), "Velocity");
    // The list holds two names, so index 2 falls back to V12, the third variable.
    EXPECT_EQ(main.GetScalarName(2), "V12");
}

} // namespace
