// Settings dialog speed: the default selections of a variable over a grid of a million
// values, and opening "Frame Settings" on a document of 100 frames with 1,000 selections each
// (working copy, frame list, first frame shown), offscreen.
//
//   korva_bench_dialogs [benchmark options]
#include "dialogs/DefaultSelection.h"
#include "dialogs/ui/TForm2.h"
#include "loader/RKorvaDataLoader.h"
#include "support/FakeKorvaHost.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace korva;

namespace {

// One variable of t and x whose selections are made over an x grid of n irregular values;
// the values are copied out on every query, as the data store does.
class LargeGridStore final : public TSelectionGridStore {
public:
    explicit LargeGridStore(int n)
        : values_(static_cast<size_t>(n))
    {
        // The sine term spreads the values over about ±1000 in no order, and the small rising term
        // varies them further; for example, i = 1 gives sin(0.37)·1000 + 0.001 ≈ 361.6. Only
        // value[1] is set.
        for (int i = 0; i < n; ++i)
            values_[static_cast<size_t>(i)].value[1] = std::sin(i * 0.37) * 1000.0 + i * 0.001;
    }
    // Ignores the variable and index asked for: every query answers grid1 = 0 and grid2 = -1 and
    // returns 0.
    int GetGridSelectionIndex(int, int, int& grid1, int& grid2) const override
    {
        grid1 = 0;
        grid2 = -1;
        return 0;
    }
    // count gives the full grid size, so the selection code sees all n values; the SGridIndex
    // output is left untouched.
    int GetGridInfo(int, int& mask, int& count, int& table, SGridIndex*) const override
    {
        mask = 2;
        count = static_cast<int>(values_.size());
        table = -1;
        return 0;
    }
    // Copies field by field on each call, so each query costs a pass over all million entries, and
    // that pass is part of what is timed.
    int GetGridValues(int, std::vector<RParam>& out) const override
    {
        out.resize(values_.size());
        for (size_t i = 0; i < values_.size(); ++i) {
            out[i].value[0] = values_[i].value[0];
            out[i].value[1] = values_[i].value[1];
            out[i].value[2] = values_[i].value[2];
            out[i].childCount = values_[i].childCount;
        }
        return 0;
    }
    // The element queries return -1, unlike the 0 of the grid queries, so only the grid path takes
    // part.
    int GetElementInfo(int, int&, int&) const override { return -1; }
    int GetElementValues(int, std::vector<SPolygon>&) const override { return -1; }

private:
    std::vector<RParam> values_;
};

// The store is built once, outside the timed loop, so only SetDefaultSelection is measured.
void DefaultSelectionMillion(benchmark::State& state)
{
    const LargeGridStore store(1000000);
    for (auto _ : state) {
        int count = 0, parameters = 0;
        // A fresh array on each iteration, so selections from an earlier pass do not build up.
        DynamicArray<RSelection> selections;
        SetDefaultSelection(store, 0, 1, count, selections, parameters);
        benchmark::DoNotOptimize(count);
        // Fewer than two selections marks the run as failed rather than reporting a time for empty
        // work.
        if (count < 2)
            state.SkipWithError("no selections");
    }
}
BENCHMARK(DefaultSelectionMillion)->Unit(benchmark::kMillisecond);

void OpenFrameSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile data(dir.filePath("data.txt"));
    if (!data.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no data file");
        return;
    }
    // Three lines of four numbers: a small file, so the import is cheap and the frame settings
    // carry the load.
    data.write("0 1 2 3\n1 4 5 6\n2 7 8 9\n");
    data.close();
    RKorvaDataLoader store(
        {QStringLiteral("$1D"), QStringLiteral("repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof")}, 5, 1000,
        nullptr);
    // AssembleCode must succeed before LoadData is tried; a nonzero result from either stops the
    // benchmark.
    if (store.AssembleCode() != 0 || store.LoadData(dir.filePath("data.txt")) != 0) {
        state.SkipWithError("import failed");
        return;
    }
    FakeKorvaHost host;
    host.store = &store;
    // 100 frames, each with 2 verticals of 500 selections, give 1,000 selections per frame and
    // 100,000 labels in all.
    host.frames.SetLength(100);
    for (int f = 0; f < 100; ++f) {
        RFrameSetting& frame = host.frames[f];
        frame.title = QStringLiteral("Frame %1").arg(f);
        frame.graph.horizontalParameter = 1;
        frame.graph.verticals.SetLength(2);
        for (int v = 0; v < 2; ++v) {
            SVaxisScalar& vertical = frame.graph.verticals[v];
            vertical.variable = v;
            vertical.axisOwner = 0;
            vertical.selectionCount = 500;
            vertical.selections.SetLength(500);
            for (int s = 0; s < 500; ++s) {
                vertical.selections[s].param.value[1] = s;
                vertical.selections[s].format.label = QStringLiteral("x=%1").arg(s);
            }
        }
    }
    // Each iteration builds, shows and leaves one dialog. Form2 points at the stack form only
    // while it lives; it is reset before the form is destroyed at the end of the scope, so the
    // global never dangles.
    for (auto _ : state) {
        TForm2 form(nullptr, host);
        Form2 = &form;
        form.show();
        benchmark::DoNotOptimize(form.WorkingFrameSetting.Length());
        form.Button2->click();
        Form2 = nullptr;
    }
}
BENCHMARK(OpenFrameSettings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Overwrite flag 0 keeps a platform the caller already chose. It must be set before
    // QApplication, which picks its platform plugin when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Set after QApplication, whose construction on Unix takes the locale from the environment, so
    // numbers use '.' as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
