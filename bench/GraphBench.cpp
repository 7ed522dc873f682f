// Graph page speed: build and render a page of one curve of a million points to a PNG at 150
// dots per inch, once smooth and once noisy, and draw the same curve with matplotlib to a PNG of
// the same size. Prints the median of a few runs of each, with the default allocator and again
// with huge pages advised for large blocks on both sides.
//
// Then a page of many curves over one imported store (ManyCurves.h: a variable over 800 time
// points x 5,000 x points, one selection per time point, with one x grid for all times and with
// an x grid in every time block): 1, 100 and 800 curves of the same data, each in a process of
// its own that imports the data file, builds the page and exports it as a BMP at 96 dots per
// inch as korva-render --export bmp does, with the time of each step, the CPU time and the
// process's peak memory. bench/run_many_curves.sh compares korva-render on these documents with
// korva-dump.
//
//   graph_bench [OUTDIR]   (the PNGs are kept in OUTDIR when given)
//   graph_bench --many-curves [DIR]   only the many-curves case (its files kept in DIR)
//   graph_bench --write-curves DIR    only writes the many-curves data files and documents
//   KORVA_BENCH_GRAPH_LIST=1 graph_bench   (the curve gathered through the whole result list)
#include "HeadlessPages.h"
#include "ManyCurves.h"
#include "app/DocumentFile.h"
#include "app/StartupSettings.h"
#include "loader/RKorvaDataLoader.h"
#include "plots/GraphPages.h"
#include "output/PageExport.h"
#include "plots/LoaderPageStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace korva;

namespace {

constexpr int kPoints = 1000000;
constexpr double kDpi = 150;
constexpr int kRepeats = 5;

// One variable over x.
class CurveStore : public TPageStore {
public:
    std::vector<double> x, y;

    int GetScalarInfo(int variable, SScalarTable* out) const override
    {
        if (variable != 0)
            return -1;
        *out = SScalarTable();
        out->number = 1;
        out->parameters = 2;
        out->xGrid = 0;
        return 0;
    }
    // A fresh result list per call, as the data loader's query gives.
    int CollectSelectionScalar(int, int mode, const RParam*, DynamicArray<RParam>& out) const override
    {
        out = DynamicArray<RParam>(static_cast<int>(x.size()));
        RParam* q = out.begin();
        for (size_t i = 0; i < x.size(); ++i) {
            q[i].value[mode] = x[i];
            q[i].index = static_cast<int>(i);
        }
        return 0;
    }
    // The entries in blocks, as the data loader gathers a curve; with KORVA_BENCH_GRAPH_LIST set,
    // through the whole list, as the builder once took them.
    void VisitSelectionScalar(int variable, int mode, const RParam* selection, const ParamBlockVisitor& visit) const override
    {
        if (qEnvironmentVariableIsSet("KORVA_BENCH_GRAPH_LIST")) {
            TPageStore::VisitSelectionScalar(variable, mode, selection, visit);
            return;
        }
        constexpr int kBlock = 256;
        RParam block[kBlock];
        const int n = static_cast<int>(x.size());
        for (int first = 0; first < n; first += kBlock) {
            const int count = std::min(kBlock, n - first);
            for (int k = 0; k < count; ++k) {
                block[k] = RParam();
                block[k].value[mode] = x[static_cast<size_t>(first + k)];
                block[k].index = first + k;
            }
            visit(block, count, n);
        }
    }
    int CollectSelectionScalarOnElement(int, const RParam*, DynamicArray<RParam>& out) const override
    {
        out = DynamicArray<RParam>();
        return 0;
    }
    double GetScalar(int index) const override { return y[static_cast<size_t>(index)]; }
};

double KorvaSeconds(const CurveStore& store, const QString& png, QSize& size, double* parts)
{
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting.SetLength(1);
    RFrameSetting& frame = context.FrameSetting[0];
    frame.title = "Benchmark";
    frame.graph.verticals.SetLength(1);
    SVaxisScalar& u = frame.graph.verticals[0];
    u.variable = 0;
    u.axisOwner = 0;
    u.format.color = 1;
    u.format.lineStyle = 0;
    u.format.marker = -1;
    u.format.markerInterval = 1;
    u.format.labelMode = 0;
    struct Run {
        double total, parts[4];
    };
    std::vector<Run> runs;
    for (int r = 0; r < kRepeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        HeadlessHost host;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        CreateNormalGraph(context, 0, page);
        const double built = timer.nsecsElapsed() * 1e-9;
        const QImage image = RenderPage(page, kDpi);
        const double drawn = timer.nsecsElapsed() * 1e-9;
        image.save(png, "PNG");
        const double total = timer.nsecsElapsed() * 1e-9;
        runs.push_back({total, {built, drawn - built, total - drawn, static_cast<double>(page->stream.Size())}});
        size = image.size();
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.total < b.total; });
    const Run& median = runs[runs.size() / 2];
    std::copy(std::begin(median.parts), std::end(median.parts), parts);
    return median.total;
}

double MatplotlibSeconds(const CurveStore& store, const QString& dir, const QString& png, QSize size)
{
    const QString data = dir + "/curve.bin";
    QFile file(data);
    if (!file.open(QIODevice::WriteOnly))
        return NAN;
    std::vector<double> xy;
    xy.reserve(2 * store.x.size());
    for (size_t i = 0; i < store.x.size(); ++i) {
        xy.push_back(store.x[i]);
        xy.push_back(store.y[i]);
    }
    file.write(reinterpret_cast<const char*>(xy.data()), static_cast<qint64>(xy.size() * sizeof(double)));
    file.close();
    QProcess python;
    python.start(QStringLiteral(KORVA_BENCH_PYTHON),
        {QStringLiteral(KORVA_BENCH_DIR "/graph_matplotlib.py"), data, QString::number(size.width()),
            QString::number(size.height()), QString::number(kDpi), png, QString::number(kRepeats)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "matplotlib run failed: %s\n", python.readAllStandardError().constData());
        return NAN;
    }
    return python.readAllStandardOutput().trimmed().toDouble();
}

// Runs the comparison in a child process whose allocator, and that of the matplotlib process it
// starts, advises transparent huge pages for large blocks. On machines where every first touch
// of a 4 KiB page is costly, that cost otherwise outweighs the drawing on both sides.
void RunWithHugePages(const char* self, const QString& out)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(self), {"--pass", "huge pages (glibc.malloc.hugetlb=1) for both", out});
    child.waitForFinished(-1);
}

// --- many curves over one store ---

const std::vector<int> kCurveCounts = {1, 100, 800};
constexpr bench::ManyCurvesLayout kLayouts[] = {bench::ManyCurvesLayout::SharedGrid, bench::ManyCurvesLayout::GridPerTime};

bool WriteAllManyCurves(const QString& dir)
{
    for (const bench::ManyCurvesLayout layout : kLayouts) {
        bench::ManyCurvesShape shape;
        shape.layout = layout;
        if (!bench::WriteManyCurves(dir, shape, kCurveCounts))
            return false;
    }
    return true;
}

// Peak resident memory and CPU seconds (user and system) of this process so far.
void Usage(double& peakMegabytes, double& cpuSeconds)
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    peakMegabytes = usage.ru_maxrss / 1024.0;
    cpuSeconds
        = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The export's messages on stderr; it asks nothing here (the folder is empty or overwritten).
class QuietExportUser : public TExportUser {
public:
    void Tell(const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
    TModalResult Ask(const QString&, TMsgDlgButtons buttons) override
    {
        return buttons.Contains(TMsgDlgBtn::OK) ? TModalResult::OK : TModalResult::Yes;
    }
    void Progress(int) override { }
    std::optional<TAviCompressor> ChooseCompressor() override { return TAviCompressor {}; }
};

// In a child process, the way korva-render --export bmp and the program go: imports the
// document's data, builds its page and exports it as a BMP at 96 dots per inch through the
// export dialog's writer into outDir. Prints the seconds of each step and in all, the CPU
// seconds, the display list's size and the peak memory.
int RunCurvesDocument(const QString& documentPath, const QString& outDir)
{
    QElapsedTimer timer;
    timer.start();
    KorvaDocument document;
    if (loadfile(documentPath, document) != kLoadOk) {
        std::fprintf(stderr, "cannot read %s\n", QFile::encodeName(documentPath).constData());
        return 1;
    }
    RKorvaDataLoader loader(document.ImportFormat, document.DataFileEncoding, 10000000, nullptr);
    if (loader.AssembleCode() != 0 || loader.LoadData(document.DataFile) != 0) {
        std::fprintf(stderr, "cannot import %s\n", QFile::encodeName(document.DataFile).constData());
        return 1;
    }
    const double imported = timer.nsecsElapsed() * 1e-9;
    TLoaderPageStore store(loader);
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting = document.FrameSetting;
    context.ScalarName = document.ScalarName;
    // The pens, fonts and line width the program starts with, as korva-render takes them.
    HeadlessHost host;
    ResetPenFont(host.tables, context.PlotLineWidth);
    ReadPenFont(host.tables, context.PlotLineWidth);
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    CreateNormalGraph(context, 0, page);
    const double built = timer.nsecsElapsed() * 1e-9;
    TExportRun run;
    run.format = TExportFormat::Bmp;
    run.folder = outDir + QLatin1Char('/');
    run.base = QFileInfo(documentPath).completeBaseName();
    run.range = TPageRange {0, 1, 1};
    run.options.resolution = 96;
    run.options.title = run.base;
    PageText(run.format, TRangeMode::Current, false, &run.numbered);
    QuietExportUser user;
    if (RunExport(host.pages, run, user) != 0)
        return 1;
    const double total = timer.nsecsElapsed() * 1e-9;
    double peak = 0, cpu = 0;
    Usage(peak, cpu);
    std::printf("%.3f %.3f %.3f %.3f %.3f %.1f %.1f\n", imported, built - imported, total - built, total, cpu,
        static_cast<double>(page->stream.Size()) / 1e6, peak);
    return 0;
}

// Writes the data of both layouts in dir and runs each curve count in a child process a few
// times; the run of least CPU time is shown, as the others waited for a busy machine.
void ManyCurves(const char* self, const QString& dir)
{
    if (!WriteAllManyCurves(dir))
        return;
    constexpr int kRuns = 3;
    const bench::ManyCurvesShape shape;
    std::printf("many curves: a variable over %d t x %d x, one selection per t, page exported as a BMP at 96 dpi, "
                "best of %d\n",
        shape.times, shape.points, kRuns);
    std::printf("%-10s %-7s %9s %9s %9s %9s %9s %9s %9s\n", "layout", "curves", "import s", "build s", "export s",
        "total s", "cpu s", "list MB", "peak MB");
    for (const bench::ManyCurvesLayout layout : kLayouts) {
        const char* name = layout == bench::ManyCurvesLayout::SharedGrid ? "shared x" : "x per t";
        for (int curves : kCurveCounts) {
            QStringList best;
            for (int run = 0; run < kRuns; ++run) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(QString::fromLocal8Bit(self),
                    {"--curves-run", bench::ManyCurvesDocumentPath(dir, curves, layout), dir});
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    break;
                const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
                if (f.size() == 7 && (best.isEmpty() || f[4].toDouble() < best[4].toDouble()))
                    best = f;
            }
            if (best.isEmpty()) {
                std::printf("%-10s %-7d failed\n", name, curves);
                continue;
            }
            std::printf("%-10s %-7d", name, curves);
            for (const QString& field : best)
                std::printf(" %9s", qPrintable(field));
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}

// --- end of many curves ---

} // namespace

int main(int argc, char** argv)
{
    HeadlessApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == "--curves-run")
        return RunCurvesDocument(args[1], args[2]);
    if (args.size() == 2 && args[0] == "--write-curves") {
        QDir().mkpath(args[1]);
        return WriteAllManyCurves(args[1]) ? 0 : 1;
    }
    if (!args.isEmpty() && args[0] == "--many-curves") {
        QTemporaryDir scratch;
        const QString dir = args.size() >= 2 ? args[1] : scratch.path();
        QDir().mkpath(dir);
        ManyCurves(argv[0], dir);
        return 0;
    }
    QString pass = QStringLiteral("default allocator");
    const bool child = args.size() >= 2 && args[0] == "--pass";
    if (child) {
        pass = args[1];
        args = args.mid(2);
    }
    QTemporaryDir dir;
    const QString out = !args.isEmpty() ? args[0] : dir.path();
    QDir().mkpath(out);
    std::printf(
        "graph page, %d points, %.0f dpi, median of %d, %s\n", kPoints, kDpi, kRepeats, pass.toLocal8Bit().constData());
    std::printf("%-8s %12s %14s %8s\n", "curve", "korva (s)", "matplotlib (s)", "ratio");
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    bool met = true;
    for (const char* kind : {"smooth", "noisy"}) {
        CurveStore store;
        store.x.resize(kPoints);
        store.y.resize(kPoints);
        for (int i = 0; i < kPoints; ++i) {
            store.x[static_cast<size_t>(i)] = i * 1e-5;
            store.y[static_cast<size_t>(i)] = kind[0] == 's' ? std::sin(i * 1e-5) : noise(random);
        }
        QSize size;
        double parts[4] = {};
        const double korva = KorvaSeconds(store, out + "/korva-" + kind + ".png", size, parts);
        const double mpl = MatplotlibSeconds(store, dir.path(), out + "/matplotlib-" + kind + ".png", size);
        const double ratio = korva / mpl;
        met = met && ratio <= 0.5;
        std::printf("%-8s %12.3f %14.3f %8.2f   (korva: build %.3f, replay %.3f, png %.3f; display list %.1f MB)\n",
            kind, korva, mpl, ratio, parts[0], parts[1], parts[2], parts[3] / 1e6);
    }
    std::printf("target korva <= 0.5 x matplotlib: %s\n\n", met ? "met" : "not met");
    std::fflush(stdout);
    if (child)
        return 0;
    RunWithHugePages(argv[0], out);
    std::printf("\n");
    ManyCurves(argv[0], out);
    return 0;
}
