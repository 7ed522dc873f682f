// Page build speed-up over one worker: 16 pages, each a contour map of a smooth field over a
// 500 x 500 grid at 24 levels drawn with marching squares into the page's display list, as
// large examples give the contour builder. Each worker count is warmed up, then repeated; the
// run ends with a table of speed-ups and efficiencies over one worker. Run:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON
//   cmake --build build/release --target korva_bench_page_build
//   QT_QPA_PLATFORM=offscreen build/release/bench/korva_bench_page_build
#include "pages/ROrvane.h"
#include "plots/PageWorkers.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace korva;

namespace {

constexpr int kPages = 16;
constexpr int kGrid = 500;
constexpr int kLevels = 24;
// KORVA_BENCH_NO_DRAW=1 computes the pages without recording them, to tell the two costs apart.
const bool noDraw = qEnvironmentVariableIsSet("KORVA_BENCH_NO_DRAW");

// Draws the contour lines of field `seed` into the page and ends it.
int DrawContourPage(TOrvanePageCreate& worker)
{
    ROrvanePage* page = worker.Page;
    const double seed = 0.37 * (worker.FrameIndex + 1);
    std::vector<double> f(static_cast<size_t>(kGrid) * kGrid);
    for (int j = 0; j < kGrid; ++j)
        for (int i = 0; i < kGrid; ++i) {
            const double x = i / double(kGrid - 1) * 6.0, y = j / double(kGrid - 1) * 4.0;
            f[static_cast<size_t>(j) * kGrid + i]
                = std::sin(x * (1 + seed)) * std::cos(y * 1.3) + 0.5 * std::sin(x * y * 0.4 + seed);
        }
    const double sx = 210.0 / (kGrid - 1), sy = 160.0 / (kGrid - 1);
    auto at = [&](int i, int j) { return f[static_cast<size_t>(j) * kGrid + i]; };
    for (int l = 0; l < kLevels; ++l) {
        const double level = -1.5 + 3.0 * (l + 0.5) / kLevels;
        for (int j = 0; j + 1 < kGrid; ++j)
            for (int i = 0; i + 1 < kGrid; ++i) {
                const double v[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                const double px[4] = {double(i), double(i + 1), double(i + 1), double(i)};
                const double py[4] = {double(j), double(j), double(j + 1), double(j + 1)};
                double cx[4], cy[4];
                int n = 0;
                for (int e = 0; e < 4; ++e) {
                    const int k = (e + 1) % 4;
                    if ((v[e] < level) != (v[k] < level)) {
                        const double t = (level - v[e]) / (v[k] - v[e]);
                        cx[n] = 40 + (px[e] + t * (px[k] - px[e])) * sx;
                        cy[n] = 30 + (py[e] + t * (py[k] - py[e])) * sy;
                        ++n;
                    }
                }
                for (int s = 0; s + 1 < n && !noDraw; s += 2) {
                    plotEx(page, cx[s], cy[s], 3);
                    plotEx(page, cx[s + 1], cy[s + 1], 2);
                }
            }
    }
    plexitEx(page);
    return 0;
}

// The pages and the build's user-interface side, without windows.
class BenchHost : public TOrvaneHost, public TPageBuildHost {
public:
    BenchHost()
    {
        pl_Initialize(this);
        builders[PlotKind::ContourVector] = DrawContourPage;
    }
    ~BenchHost() override
    {
        pl_DeleteAllPage();
        OrvaneMainForm = nullptr;
    }

    PlotTables& Tables() override { return tables; }
    std::vector<ROrvanePage*>& Pages() override { return pages; }
    ROrvanePage* NewPage(double width, double height, const QString& unit) override
    {
        auto* page = new ROrvanePage(static_cast<int>(pages.size()) + 1);
        page->pens = tables.PlotPen;
        page->fonts = tables.PlotFont;
        page->pageWidth = width;
        page->pageHeight = height;
        page->unit = unit;
        pages.push_back(page);
        return page;
    }
    void SetPrinterLandscape(bool) override { }
    void SetPageControlVisible(bool) override { }
    void RestoreDefaultCursor() override { }

    int FramePlotType(int) const override { return 2; }
    const TPageBuilderTable& PageBuilders() const override { return builders; }
    bool PageComplete(ROrvanePage* page) const override { return page->IsComplete(); }
    void CompletePageWithMessage(ROrvanePage* page, const QString&) override { plexitEx(page); }
    void ReserveRecording(ROrvanePage* page, size_t bytes) override { page->stream.Reserve(bytes); }
    size_t RecordingSize(const ROrvanePage* page) const override { return page->stream.Size(); }
    void SetBuildProgress(const QString&, int) override { }
    void HideBuildProgress() override { }
    void RemovePagesFrom(int) override { }
    void PageBuildEnded() override { }

    // Builds kPages pages with the given number of workers and waits for the end.
    void Build(int workers)
    {
        pl_DeleteAllPage();
        build.PageQueue.SetLength(kPages);
        for (int j = 0; j < kPages; ++j)
            build.PageQueue[j] = ROrvaneQueue {j, 0, plsizeEx(297.0, 210.0, QStringLiteral("mm"))};
        build.ThreadCount = workers;
        CreatePageWorkers(build);
        NewThread<TWatchCreateAllPages>(false, build);
        WaitInEventLoop([this] { return !build.Running(); });
    }

    PlotTables tables;
    std::vector<ROrvanePage*> pages;
    TPageBuilderTable builders;
    TPageBuild build {*this};
};

// Seconds per build of each repetition, by worker count.
std::map<int, std::vector<double>>& Samples()
{
    static std::map<int, std::vector<double>> samples;
    return samples;
}

// Each worker count is measured after a build that is not timed (threads, allocator and page
// caches warm), over several repetitions, so that no count pays for a cold start.
void BM_PageBuild(benchmark::State& state)
{
    BenchHost host;
    const int workers = static_cast<int>(state.range(0));
    host.Build(workers);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        host.Build(workers);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Samples()[workers].push_back(seconds / static_cast<double>(state.iterations()));
    state.counters["pages/s"] = benchmark::Counter(double(kPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageBuild)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Speed-up and efficiency of each worker count over one worker, from the medians.
void PrintScaling()
{
    const auto& samples = Samples();
    const auto one = samples.find(1);
    if (one == samples.end() || one->second.empty())
        return;
    const double base = Median(one->second);
    std::printf("\n%8s %12s %12s %9s %11s\n", "workers", "median ms", "min ms", "speed-up", "efficiency");
    for (const auto& [workers, times] : samples) {
        const double median = Median(times);
        std::printf("%8d %12.1f %12.1f %8.2fx %10.0f%%\n", workers, median * 1000,
            *std::min_element(times.begin(), times.end()) * 1000, base / median, 100.0 * base / median / workers);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintScaling();
    return 0;
}
