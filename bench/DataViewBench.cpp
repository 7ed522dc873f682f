// Data view benchmark: "Data ..." on a store of 1,000,000 coupled x-y grid points (two
// variables over one t value and the grid). It times opening the dialog (variable lines and
// the first variable's grid tree, shown and painted) and a click on the other variable, and
// reports the peak resident size; then it opens the grid's node and scrolls to its end.
//
//   korva_dataview_bench [POINTS]
//
// Prints "import_seconds S", "open_seconds S", "click_seconds S", "expand_seconds S",
// "tree_rows N" and "peak_kb_before K", "peak_kb_shown K" (after the click) and "peak_kb_after K"
// (after opening the node).
#include "dialogs/ui/TForm6.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/ui/DialogControls.h"
#include "plots/KorvaHost.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeView>

#include <sys/resource.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace korva;

namespace {

long PeakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The main window as the dialog sees it: the store and the names, nothing else.
class BenchHost final : public TKorvaHost {
public:
    RKorvaDataLoader* DataLoader() override { return store; }
    DynamicArray<RFrameSetting>& FrameSetting() override { return frames; }
    QStringList& ScalarName() override { return names; }
    QString GetScalarName(int variable) const override { return QStringLiteral("V%1").arg(variable + 1); }
    QString DocumentFile() const override { return QString(); }
    void SetDocumentModified() override { }
    bool RedrawRequest() const override { return redraw; }
    void SetRedrawRequest(bool request) override { redraw = request; }
    std::vector<SSelectedScalar>& SelectedScalars() override { return selected; }
    bool& SelectedScalarsOK() override { return selectedOK; }
    std::vector<ROrvanePage*>& Pages() override { return pages; }
    int ActivePageIndex() const override { return -1; }
    PlotTables& Tables() override { return tables; }
    double& PlotLineWidth() override { return lineWidth; }
    int& ThreadCount() override { return threads; }
    int64_t& MaxValueCount() override { return capacity; }
    int& FitWindow() override { return fit; }
    double& StartupRatio() override { return ratio; }
    bool Busy() const override { return false; }
    void CreateAllPages() override { }

    RKorvaDataLoader* store = nullptr;
    DynamicArray<RFrameSetting> frames;
    QStringList names;
    bool redraw = false;
    std::vector<SSelectedScalar> selected;
    bool selectedOK = false;
    std::vector<ROrvanePage*> pages;
    PlotTables tables {};
    double lineWidth = 0.5;
    int threads = 1;
    int64_t capacity = 0;
    int fit = 1;
    double ratio = 100.0;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const long points = argc > 1 ? std::atol(argv[1]) : 1000000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.txt"));
    {
        std::FILE* file = std::fopen(path.toLocal8Bit().constData(), "wb");
        if (!file)
            return 1;
        std::fprintf(file, "%ld\n", points);
        for (long i = 0; i < points; ++i)
            std::fprintf(file, "%ld %ld\n", i % 1000, i / 1000);
        std::fprintf(file, "0\n");
        for (long i = 0; i < points; ++i)
            std::fprintf(file, "%ld %ld\n", i, -i);
        std::fclose(file);
    }
    const QStringList script = {QStringLiteral("$2D"), QStringLiteral("n1"),
        QStringLiteral("repeat(grid1(x,y)){x,y}:count(n1)"), QStringLiteral("repeat(grid(t)){"), QStringLiteral("t"),
        QStringLiteral("repeat(grid1){repeat(variable){v}:end=feed}"), QStringLiteral("}:end=eof")};
    auto start = std::chrono::steady_clock::now();
    RKorvaDataLoader store(script, 5, 4 * points + 16, nullptr);
    if (store.AssembleCode() != 0 || store.LoadData(path) != 0) {
        std::fprintf(stderr, "import failed\n");
        return 1;
    }
    std::printf("import_seconds %.3f\n", Seconds(start));
    std::printf("peak_kb_before %ld\n", PeakKilobytes());

    BenchHost host;
    host.store = &store;
    start = std::chrono::steady_clock::now();
    auto form = std::make_unique<TForm6>(nullptr, host);
    form->show();
    QApplication::processEvents();
    std::printf("open_seconds %.3f\n", Seconds(start));
    const QAbstractItemModel* model = form->TreeView1->model();
    long rows = 0;
    for (int r = 0; r < model->rowCount(); ++r)
        rows += 1 + model->rowCount(model->index(r, 0));
    std::printf("tree_rows %ld\n", rows);

    start = std::chrono::steady_clock::now();
    form->ListBox1->SetItemIndex(1);
    form->ListBox1Click();
    QApplication::processEvents();
    std::printf("click_seconds %.3f\n", Seconds(start));
    std::printf("peak_kb_shown %ld\n", PeakKilobytes());
    // Opening the node with every grid point, scrolled to its end.
    start = std::chrono::steady_clock::now();
    form->TreeView1->expandAll();
    form->TreeView1->scrollToBottom();
    QApplication::processEvents();
    std::printf("expand_seconds %.3f\n", Seconds(start));
    std::printf("peak_kb_after %ld\n", PeakKilobytes());
    form->reject();
    return 0;
}
