// Tagged text export of a contour frame on separate x and y grids (N x N points at 3 selected
// times: every value is looked up through the store's address index, not by a scan over all
// values), and the print dialog opening on 100 pages with its visible thumbnails drawn.
// Target: the 500 x 500 export under 2 s. Run:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON
//   cmake --build build/release --target korva_bench_text_export
//   QT_QPA_PLATFORM=offscreen build/release/bench/korva_bench_text_export
#include "loader/RKorvaDataLoader.h"
#include "output/TextExport.h"
#include "output/ui/TForm18.h"
#include "plots/KorvaHost.h"
#include "plots/LoaderPageStore.h"
#include "tools/HeadlessPages.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <map>
#include <memory>

using namespace korva;

namespace {

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// v = f(t, x, y) on an n x n grid at t = 0, 1 and 2, imported once per size.
const RKorvaDataLoader& Store(int n)
{
    static std::map<int, std::unique_ptr<RKorvaDataLoader>> stores;
    auto& store = stores[n];
    if (store)
        return *store;
    QByteArray data = QByteArray::number(n) + " " + QByteArray::number(n) + "\n";
    for (int axis = 0; axis < 2; ++axis) {
        for (int i = 0; i < n; ++i)
            data += QByteArray::number(i * 0.01) + (i + 1 < n ? " " : "\n");
    }
    for (int t = 0; t < 3; ++t) {
        data += QByteArray::number(t) + "\n";
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                data += QByteArray::number(std::sin(i * 0.01 + t) * std::cos(j * 0.02), 'g', 8) + "\n";
    }
    const QString path = Folder().filePath(QStringLiteral("grid-%1.txt").arg(n));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        std::abort();
    file.close();
    store = std::make_unique<RKorvaDataLoader>(
        QStringList {"$2D", "n1,n2", "repeat(grid1(x)){x}:count(n1)", "repeat(grid2(y)){y}:count(n2)",
            "repeat(grid(t)){", "t", "repeat(grid1){", "repeat(grid2){", "repeat(variable){v}:end=feed", "}", "}",
            "}:end=eof"},
        5, int64_t(3) * n * n + 10, nullptr);
    if (store->AssembleCode() != 0 || store->LoadData(path) != 0)
        std::abort();
    return *store;
}

void BM_ContourTextExport(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const RKorvaDataLoader& loader = Store(n);
    const TLoaderContourStore<RKorvaDataLoader> contourStore(loader);
    TTextExportSource source;
    source.contourStore = &contourStore;
    source.scalarName = [](int) { return QStringLiteral("V1"); };
    SContourSetting contour;
    contour.variable = 0;
    contour.selectionCount = 3;
    contour.selections.SetLength(3);
    for (int s = 0; s < 3; ++s)
        contour.selections[s].param.value[0] = s;
    const QString path = Folder().filePath(QStringLiteral("out-%1.TXT").arg(n));
    for (auto _ : state) {
        if (TextContourFrame(path, contour, source) != kTextWritten)
            state.SkipWithError("export failed");
    }
    state.counters["lines"] = 3.0 * n * n;
}
BENCHMARK(BM_ContourTextExport)->Arg(100)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The main window's page list as the print dialog sees it.
class PageListHost : public TKorvaHost {
public:
    RKorvaDataLoader* DataLoader() override { return nullptr; }
    DynamicArray<RFrameSetting>& FrameSetting() override { return frames; }
    QStringList& ScalarName() override { return names; }
    QString GetScalarName(int) const override { return QString(); }
    QString DocumentFile() const override { return QString(); }
    void SetDocumentModified() override { }
    bool RedrawRequest() const override { return false; }
    void SetRedrawRequest(bool) override { }
    std::vector<SSelectedScalar>& SelectedScalars() override { return selected; }
    bool& SelectedScalarsOK() override { return selectedOK; }
    std::vector<ROrvanePage*>& Pages() override { return pages.pages; }
    int ActivePageIndex() const override { return 0; }
    PlotTables& Tables() override { return pages.tables; }
    double& PlotLineWidth() override { return lineWidth; }
    int& ThreadCount() override { return threads; }
    int64_t& MaxValueCount() override { return capacity; }
    int& FitWindow() override { return fit; }
    double& StartupRatio() override { return ratio; }
    bool Busy() const override { return false; }
    void CreateAllPages() override { }

    HeadlessHost pages;
    DynamicArray<RFrameSetting> frames;
    QStringList names;
    std::vector<SSelectedScalar> selected;
    bool selectedOK = false;
    double lineWidth = 0.5;
    int threads = 1;
    int64_t capacity = 0;
    int fit = 1;
    double ratio = 100;
};

void BM_PrintDialogOpen(benchmark::State& state)
{
    PageListHost host;
    // Pages of a thousand short strokes and a caption each.
    for (int p = 0; p < 100; ++p) {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        for (int k = 0; k < 1000; ++k)
            plotEx(page, 40 + (k % 210), 30 + std::fmod(k * 0.37 + p, 160.0), k % 2 ? 2 : 3);
        symbolEx(page, 40, 195, 5, QStringLiteral("Page %1").arg(p + 1), 0, 7);
        plexitEx(page);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    for (auto _ : state) {
        TForm18 dialog(nullptr, host, printer);
        dialog.show();
        // Draws what a user sees first: the thumbnails in view.
        benchmark::DoNotOptimize(dialog.grab());
    }
}
BENCHMARK(BM_PrintDialogOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
