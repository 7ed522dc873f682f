// Export speed: pages per second of the export writers (BMP, JPEG and GIF at 96 and 300 dots
// per inch, one animated GIF, AVI with full frames and with Motion JPEG) over synthetic A4 graph
// pages, beside ImageMagick's convert turning PNGs of the same pages into the same formats (its
// time includes reading the PNGs). First it exports 50 pages at 300 dpi as JPEG and reports the
// growth of the peak resident memory, which stays near one page bitmap.
//
//   export_bench [PAGES]   (default 10 pages per timed run)
#include "HeadlessPages.h"
#include "output/PageExport.h"
#include "output/PageImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

using namespace korva;

namespace {

// A graph-like page: frame, grid, ten curves of 400 points in the graph colours, a band of
// filled cells in shaded colours and some text.
void DrawPage(int number)
{
    // An A4 landscape page, 297 × 210 mm; the frame below spans x 30..270 and y 20..190.
    ROrvanePage* page = plsizeEx(297, 210, QStringLiteral("mm"));
    const double colors[10][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1},
        {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
    newpenEx(page, 0);
    pl_SetRGBEx(page, 0, 0, 0);
    plotEx(page, 30, 20, 3);
    for (const auto& [x, y] : {std::pair {270.0, 20.0}, {270.0, 190.0}, {30.0, 190.0}, {30.0, 20.0}})
        plotEx(page, x, y, 2);
    // Nine dashed lines each way split the 240 × 170 frame into tenths: vertical lines at x =
    // 54..246 in steps of 24, horizontal lines at y = 37..173 in steps of 17.
    for (int g = 1; g < 10; ++g) {
        dashEx(page, 30 + 24 * g, 20, 30 + 24 * g, 190, 2);
        dashEx(page, 30, 20 + 17 * g, 270, 20 + 17 * g, 2);
    }
    // 60 cells 4 mm wide fill x 30..270 and y 20..40; cell 0 gets colour (0, 0.3, 1) and cell 59
    // gets about (0.98, 0.3, 0.02).
    for (int cell = 0; cell < 60; ++cell) {
        const double x = 30 + 4 * cell;
        pladdpEx(page, x, 20);
        pladdpEx(page, x + 4, 20);
        pladdpEx(page, x + 4, 40);
        pladdpEx(page, x, 40);
        plrgbpEx(page, cell / 60.0, 0.3, 1 - cell / 60.0, 0);
    }
    for (int c = 0; c < 10; ++c) {
        pl_SetRGBEx(page, colors[c][0], colors[c][1], colors[c][2]);
        // x runs from 30 to 270 over 400 points. Curve c has frequency 0.02·(c+1), and the page
        // number shifts its phase so that pages differ. The swing of ±60 around 110 decays to
        // about 0.45 of its size at i = 399, since exp(-0.798) ≈ 0.45. The first point takes code
        // 3 and the rest take 2.
        for (int i = 0; i < 400; ++i) {
            const double x = 30 + 240.0 * i / 399;
            const double y = 110 + 60 * std::sin(0.02 * i * (c + 1) + number) * std::exp(-0.002 * i);
            plotEx(page, x, y, i == 0 ? 3 : 2);
        }
    }
    pl_SetRGBEx(page, 0, 0, 0);
    symbolEx(page, 100, 197, 6, QStringLiteral("Benchmark page %1").arg(number), 0, 24);
    // Eleven axis numbers, 0.0 to 1.0, at x = 27 + 24t, below the frame.
    for (int t = 0; t <= 10; ++t)
        numberEx(page, 27 + 24 * t, 14, 3, t * 0.1, 0, 21);
    plexitEx(page);
}

class QuietUser : public TExportUser {
public:
    void Tell(const QString& message) override
    {
        // Drops only the AVI completion notice; every other message goes to stderr.
        if (message != "AVI File Completed")
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
    TModalResult Ask(const QString&, TMsgDlgButtons buttons) override
    {
        // Answers OK when it is offered and Yes otherwise, so no prompt stops the run.
        return buttons.Contains(TMsgDlgBtn::OK) ? TModalResult::OK : TModalResult::Yes;
    }
    void Progress(int) override { }
    std::optional<TAviCompressor> ChooseCompressor() override { return compressor; }
    TAviCompressor compressor;
};

// ru_maxrss is in KiB on Linux. It is a peak that never falls, so a difference shows only growth
// above the highest level reached before.
long PeakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Wall-clock seconds, measured from nanoseconds.
double Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    HeadlessApplication application(argc, argv);
    // A missing or non-numeric argument makes atoi return 0, which max raises to 1.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // DrawPage takes no host, yet the pages are read back from host.pages, so the host must exist
    // before the pages are drawn.
    HeadlessHost host;
    for (int i = 0; i < 50; ++i)
        DrawPage(i + 1);
    QTemporaryDir dir;
    QuietUser user;

    // Memory: 50 pages at 300 dpi, one bitmap at a time.
    {
        TExportRun run;
        run.format = TExportFormat::Jpeg;
        run.numbered = true;
        run.folder = dir.path() + "/mem/";
        QDir().mkpath(run.folder);
        run.base = "page";
        run.range = {0, 50, 1};
        run.options.resolution = 300;
        run.options.quality = 70;
        // Taken after all 50 pages are drawn, so the growth leaves out the page data and counts
        // only the export.
        const long before = PeakKiB();
        const double s = Seconds([&] { RunExport(host.pages, run, user); });
        const long growth = PeakKiB() - before;
        int w = 0, h = 0;
        PageImageSize(*host.pages[0], 300, w, h);
        std::printf("50 pages JPEG at 300 dpi: %.1f s, peak memory grew by %.0f MiB (one %d x %d bitmap is %.0f MiB)\n",
            s, growth / 1024.0, w, h, w * 4.0 * h / 1048576);
        QDir(run.folder).removeRecursively();
    }

    struct Case {
        const char* name;
        TExportFormat format;
        bool numbered;
        int dpi;
        TAviCompressor::Kind compressor;
        QString convertOut; // convert's output name pattern; empty: no counterpart
        QStringList convertArgs;
    };
    const Case cases[] = {
        {"BMP 96 dpi", TExportFormat::Bmp, true, 96, {}, "out-%d.bmp", {}},
        {"JPEG 96 dpi", TExportFormat::Jpeg, true, 96, {}, "out-%d.jpg", {"-quality", "70"}},
        {"GIF 96 dpi", TExportFormat::Gif, true, 96, {}, "out-%d.gif", {}},
        {"BMP 300 dpi", TExportFormat::Bmp, true, 300, {}, "out-%d.bmp", {}},
        {"JPEG 300 dpi", TExportFormat::Jpeg, true, 300, {}, "out-%d.jpg", {"-quality", "70"}},
        {"GIF 300 dpi", TExportFormat::Gif, true, 300, {}, "out-%d.gif", {}},
        {"animated GIF 96 dpi", TExportFormat::Gif, false, 96, {}, "anim.gif", {}},
        {"AVI 640x480 full frames", TExportFormat::Avi, false, 96, TAviCompressor::Uncompressed, {}, {}},
        {"AVI 640x480 Motion JPEG", TExportFormat::Avi, false, 96, TAviCompressor::MotionJpeg, {}, {}},
    };
    // Empty when convert is not on the path; the convert column then stays "n/a".
    const QString convert = QStandardPaths::findExecutable("convert");
    std::printf("%d pages per run; pages per second\n%-26s %10s %12s\n", count, "format", "Korva", "convert");
    for (const Case& c : cases) {
        const QString out = dir.path() + "/out/";
        // Cleared for each case, so files from the previous case neither add to the work nor
        // trigger overwrite questions.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        TExportRun run;
        run.format = c.format;
        run.numbered = c.numbered;
        run.folder = out;
        run.base = "page";
        run.range = {0, count, 1};
        run.options.resolution = c.dpi;
        run.options.quality = 70;
        // Used only by the AVI cases; the other cases leave the Kind value-initialised.
        user.compressor = TAviCompressor {c.compressor, 75};
        const double korva = Seconds([&] { RunExport(host.pages, run, user); });
        QString reference = "n/a";
        if (!convert.isEmpty() && !c.convertOut.isEmpty()) {
            const QString png = dir.path() + QStringLiteral("/png%1/").arg(c.dpi);
            // PNGs are rendered once per dpi outside the timing and reused by later cases;
            // zero-padded names such as p007.png make the name sort match page order.
            if (!QDir(png).exists()) {
                QDir().mkpath(png);
                for (int i = 0; i < count; ++i)
                    RenderPage(host.pages[static_cast<size_t>(i)], c.dpi)
                        .save(png + QStringLiteral("p%1.png").arg(i, 3, 10, QChar('0')));
            }
            QStringList args = QDir(png).entryList({"*.png"}, QDir::Files, QDir::Name);
            for (QString& file : args)
                file = png + file;
            // A %d pattern gives one output file per PNG, while "anim.gif" collects every input
            // into a single animated GIF.
            args << c.convertArgs << out + c.convertOut;
            // Blocks until convert exits, so the time includes process start and reading the PNGs.
            const double s = Seconds([&] { QProcess::execute(convert, args); });
            reference = QString::number(count / s, 'f', 2);
        }
        // Pages per second is count divided by seconds; for example, 10 pages in 2.5 s print 4.00.
        std::printf("%-26s %10.2f %12s\n", c.name, count / korva, reference.toUtf8().constData());
    }
    return 0;
}
