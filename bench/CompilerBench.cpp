// Format compiler on large scripts: 40,000 END texts, IGNORE texts, grids and blocks over
// grids. Each must compile in well under a second; time per compile is the figure.
#include "loader/RKorvaDataLoader.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <cstdlib>

using namespace korva;

namespace {

constexpr int kItems = 40000;

QString TextList(int count)
{
    QString list;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += u',';
        list += QStringLiteral("'t%1'").arg(i);
    }
    return list;
}

QStringList EndTexts() { return {"$1D", "repeat(grid(x)){x,v}:end=(" + TextList(kItems) + ")"}; }

QStringList IgnoreClauses()
{
    QString line = QStringLiteral("repeat(grid(x)){x,v}:end=eof");
    for (int i = 0; i < kItems; ++i)
        line += QStringLiteral(":ignore=('i%1')").arg(i);
    return {"$1D", line};
}

QStringList IgnoreTexts() { return {"$1D", "repeat(grid(x)){x,v}:end=eof:ignore=(" + TextList(kItems) + ")"}; }

QStringList Grids()
{
    QStringList script = {"$1D"};
    for (int i = 0; i < kItems; ++i)
        script << QStringLiteral("repeat(grid%1(x)){x}:count(1)").arg(i);
    return script;
}

// Each grid opened, then a later block over each: every later block looks its entry up.
QStringList LaterBlocks()
{
    QStringList script = Grids();
    for (int i = 0; i < kItems; ++i)
        script << QStringLiteral("repeat(grid%1){v}").arg(i);
    return script;
}

void Compile(benchmark::State& state, QStringList (*make)())
{
    const QStringList script = make();
    for (auto _ : state) {
        RKorvaDataLoader loader(script, 5, 1, nullptr);
        const int result = loader.AssembleCode();
        if (result != 0) {
            state.SkipWithError("the script did not compile");
            break;
        }
        benchmark::DoNotOptimize(loader.Code().Length());
    }
}

BENCHMARK_CAPTURE(Compile, end_texts, EndTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, ignore_clauses, IgnoreClauses)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, ignore_texts, IgnoreTexts)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, grids, Grids)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compile, later_blocks, LaterBlocks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
