// Contour speed: (a) triangulating 100,000 uniform random points, against scipy's Delaunay;
// (b) a contour page of those points with 20 levels, painted bands, lines and value labels,
// built and rendered to a PNG at 150 dots per inch, against matplotlib's Triangulation,
// tricontourf, tricontour and clabel to a PNG of the same size; (c) the same page with an arrow
// at every point, Korva alone (what the arrows add to the page). Best of three runs of each side in
// one process (the triangulation after one untimed run on both sides),
// once as the process starts and once more with huge pages advised to malloc on both sides
// (first touches of fresh memory weigh heavily on virtual machines).
#include "HeadlessPages.h"
#include "plots/ContourPages.h"
#include "plots/RDelaunay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

using namespace korva;

namespace {

constexpr int kPoints = 100000;
constexpr double kDpi = 150;
constexpr int kLevels = 20;

// Three variables on one coupled x-y grid without element tables, whose points are
// triangulated: the contoured value (0) and the two components of a vector field (1 and 2).
class ScatterStore : public TContourStore {
public:
    std::vector<double> x, y, v, u, w;

    int GetScalarInfo(int variable, SScalarTable* out) const override
    {
        if (variable < 0 || variable > 2)
            return -1;
        *out = SScalarTable();
        out->parameters = 6;
        out->independentParameters = 2;
        out->xGrid = 0;
        return 0;
    }
    int GetGridInfo(int grid, int& mask, int& count, int& table, SGridIndex* parent) const override
    {
        if (grid != 0)
            return -1;
        mask = 6;
        count = static_cast<int>(x.size());
        table = -1;
        *parent = {-1, -1};
        return 0;
    }
    int GetGridValues(int grid, std::vector<RParam>& out) const override
    {
        if (grid != 0)
            return -1;
        out.resize(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            out[i].value[0] = -1;
            out[i].value[1] = x[i];
            out[i].value[2] = y[i];
        }
        return 0;
    }
    int GetElementInfo(int, int&, int&) const override { return -1; }
    int GetElementValues(int, std::vector<SPolygon>&) const override { return -1; }
    int GetElementIndex(int, const RParam*, double, int&, SGridIndex*) const override { return 1; }
    int GetCoupledXYIndex(int variable, const RParam*, double, int& grid, SGridIndex* pi, int& tableCount,
        std::vector<int>& tables) const override
    {
        if (variable < 0 || variable > 2)
            return -1;
        grid = 0;
        *pi = {-1, -1};
        tableCount = 0;
        tables.clear();
        return 0;
    }
    int GetXYIndex(int, const RParam*, double, int&, int&, SGridIndex*) const override { return 1; }
    int GetCoupledXYScalar(int variable, int, SGridIndex, std::span<double> out) const override
    {
        const std::vector<double>& values = variable == 1 ? u : variable == 2 ? w : v;
        for (size_t i = 0; i < values.size() && i < out.size(); ++i)
            out[i] = values[i];
        return static_cast<int>(values.size());
    }
    double GetScalarByParameterIndex(int, SGridIndex, SGridIndex, SGridIndex) const override { return 0.0; }
    int GetElementScalar(int, int, SGridIndex, std::span<double>) const override { return 0; }
};

// The last figure the reference prints: its best time in seconds.
double Reference(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral(KORVA_BENCH_PYTHON),
        QStringList {QStringLiteral(KORVA_BENCH_DIR "/contour_reference.py")} + arguments);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "reference run failed: %s\n", python.readAllStandardError().constData());
        return NAN;
    }
    return python.readAllStandardOutput().trimmed().split(' ').last().toDouble();
}

std::vector<double> Levels()
{
    std::vector<double> levels;
    for (int i = 0; i < kLevels; ++i)
        levels.push_back(-0.95 + 1.9 * i / (kLevels - 1));
    return levels;
}

constexpr int kRepeats = 3;

struct PageTimes {
    double total = INFINITY, built = 0, drawn = 0; // seconds, of the best run
    size_t listBytes = 0;
    QSize size;
};

// The best of `repeats` runs of building the frame's page and rendering it to a PNG.
PageTimes TimePage(const TContourStore& store, const RFrameSetting& frame, int repeats, const QString& png)
{
    PageTimes best;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        HeadlessHost host;
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        CreateContourVector(store, frame, 0, page);
        const double b = timer.nsecsElapsed() * 1e-9;
        const QImage image = RenderPage(page, kDpi);
        const double d = timer.nsecsElapsed() * 1e-9;
        image.save(png, "PNG");
        const double total = timer.nsecsElapsed() * 1e-9;
        if (total < best.total) {
            best.total = total;
            best.built = b;
            best.drawn = d - b;
            best.listBytes = page->stream.Size();
        }
        best.size = image.size();
    }
    return best;
}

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

} // namespace

int main(int argc, char** argv)
{
    HeadlessApplication app(argc, argv);
    QTemporaryDir dir;
    const bool child = argc > 2 && std::strcmp(argv[1], "--pass") == 0;
    const char* pass = child ? argv[2] : "default allocation";
    const QString out = child ? (argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.path())
                              : (argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path());
    const int repeats = kRepeats;
    QDir().mkpath(out);
    std::printf("contour benchmark, best of %d, %s\n", repeats, pass);

    ScatterStore store;
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < kPoints; ++i) {
        const double x = u(random), y = u(random);
        store.x.push_back(x);
        store.y.push_back(y);
        store.v.push_back(std::sin(6 * x) * std::cos(5 * y));
        store.u.push_back(std::cos(3 * y));
        store.w.push_back(std::sin(3 * x));
    }
    const QString data = dir.path() + "/points.bin";
    {
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < kPoints; ++i) {
            const double row[3]
                = {store.x[static_cast<size_t>(i)], store.y[static_cast<size_t>(i)], store.v[static_cast<size_t>(i)]};
            file.write(reinterpret_cast<const char*>(row), sizeof row);
        }
    }

    // (a) Triangulation; like the reference, one untimed run first.
    double korvaTriangulation = INFINITY;
    size_t cells = 0;
    for (int r = -1; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        RTriangleMesh mesh;
        mesh.tolerance = 1e-8;
        RDelaunay delaunay(&mesh);
        delaunay.CreateMeshByPoint(kPoints, store.x.data(), store.y.data());
        if (r >= 0)
            korvaTriangulation = std::min(korvaTriangulation, timer.nsecsElapsed() * 1e-9);
        cells = mesh.cell.size();
    }
    const double scipy = Reference({QStringLiteral("delaunay"), data, QString::number(repeats)});
    std::printf("(a) triangulation of %d random points (%zu cells): korva %.3f s, scipy %.3f s, %.2f x as fast\n",
        kPoints, cells, korvaTriangulation, scipy, scipy / korvaTriangulation);

    // (b) Contour page built and rendered to PNG.
    RFrameSetting frame;
    frame.SetKind(PlotKind::ContourVector);
    frame.title = "Benchmark";
    SContourSetting& c = frame.contour;
    c.variable = 0;
    c.paint = 1;
    c.paintMode = 0;
    c.line = 1;
    c.valueLabels = 1;
    c.autoLevels = 0;
    c.legend = 1;
    const std::vector<double> levels = Levels();
    c.levels.SetLength(kLevels);
    for (int i = 0; i < kLevels; ++i)
        c.levels[i] = levels[static_cast<size_t>(i)];
    const PageTimes plain = TimePage(store, frame, repeats, out + "/korva-contour.png");
    QStringList arguments {QStringLiteral("contour"), data, QString::number(plain.size.width()),
        QString::number(plain.size.height()), QString::number(kDpi), out + "/matplotlib-contour.png",
        QString::number(repeats)};
    for (double level : levels)
        arguments << QString::number(level, 'g', 17);
    const double mpl = Reference(arguments);
    std::printf("(b) contour page, %d levels, %dx%d PNG: korva %.3f s (build %.3f, replay %.3f, display list %.1f MB), "
                "matplotlib %.3f s, %.2f x as fast\n",
        kLevels, plain.size.width(), plain.size.height(), plain.total, plain.built, plain.drawn, plain.listBytes / 1e6,
        mpl, mpl / plain.total);

    // (c) The same page with an arrow at every point.
    c.vector = 1;
    c.vectorHorizontal = 1;
    c.vectorVertical = 2;
    const PageTimes arrows = TimePage(store, frame, repeats, out + "/korva-contour-vectors.png");
    std::printf("(c) the same page with %d arrows: korva %.3f s (build %.3f, replay %.3f, display list %.1f MB)\n",
        kPoints, arrows.total, arrows.built, arrows.drawn, arrows.listBytes / 1e6);
    const bool met = scipy / korvaTriangulation >= 3 && mpl / plain.total >= 3;
    std::printf("target at least 3 x as fast in both: %s\n", met ? "met" : "not met");
    std::fflush(stdout);
    if (!child)
        RunWithHugePages(argv[0], out);
    return 0;
}
