// korva-render: opens a ".Korva" document, imports its data file, builds every page of every
// frame marked for plotting and writes each page as an image and all of them as PostScript.
//
//   korva-render [--dpi N] [--save FILE] [--export text] DOCUMENT OUTDIR
//
// Writes OUTDIR/page-N.png (N from 1, replayed at N dots per inch, zoom 100, on white) and
// OUTDIR/pages.ps (export header and prolog, then every page body), and prints one line per
// page: "page N frame F kind K". --save writes the document back to FILE. Exit status 0 when
// everything was written, 1 when the document, its import or an output failed (with the
// program's message), 2 for a usage error.
//
// --export text also writes the tagged text file of every frame marked for plotting as
// OUTDIR/<document name>_Frame-N.TXT and prints "text frame N FILE" for each; a frame whose
// data cannot be gathered prints "error in frame-N" and makes the exit status 1.
#include "HeadlessPages.h"
#include "app/DocumentFile.h"
#include "app/StartupSettings.h"
#include "loader/RKorvaDataLoader.h"
#include "output/PostScriptProlog.h"
#include "output/TextExport.h"
#include "plots/ContourPages.h"
#include "plots/GraphPages.h"
#include "plots/LoaderPageStore.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>

using namespace korva;

namespace {

// The capacity of a data store when no preference says otherwise.
constexpr int64_t kDefaultCapacity = 10000000;

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
}

int Usage()
{
    Print(stderr, "usage: korva-render [--dpi N] [--save FILE] [--export text] DOCUMENT OUTDIR");
    return 2;
}

// --- tagged text export ---
bool IsTextExport(const QString& option, const QString& value) { return option == "--export" && value == "text"; }

// Writes the text file of every plotted frame into outDir; false when any frame failed.
bool WriteTextExports(const QString& documentPath, const TPageBuildContext& context, const TPageStore& graphStore,
    const TContourStore& contourStore, const QString& outDir)
{
    TTextExportSource source;
    source.graphStore = &graphStore;
    source.contourStore = &contourStore;
    source.scalarName = [&context](int variable) { return GetScalarName(context, variable); };
    const QString base = outDir + u'/' + QFileInfo(documentPath).completeBaseName();
    bool ok = true;
    for (int i = 0; i < context.FrameSetting.Length(); ++i) {
        if (!context.FrameSetting[i].plot)
            continue;
        const QString path = TextExportFileName(base, i);
        const int result = TextExportFrame(path, context.FrameSetting[i], source);
        if (result == kTextCannotWrite) {
            Print(stderr, QStringLiteral("Cannot write ") + path);
            return false;
        }
        if (result != kTextWritten) {
            Print(stderr, QStringLiteral("error in frame-") + QString::number(i + 1));
            ok = false;
            continue;
        }
        Print(stdout, QStringLiteral("text frame %1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    }
    return ok;
}
// --- end of tagged text export ---

} // namespace

int main(int argc, char** argv)
{
    HeadlessApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    double dpi = 96;
    QString savePath;
    bool exportText = false;
    while (!args.isEmpty() && args.first().startsWith("--")) {
        const QString option = args.takeFirst();
        if (args.isEmpty())
            return Usage();
        const QString value = args.takeFirst();
        if (option == "--dpi") {
            bool ok = false;
            dpi = value.toDouble(&ok);
            if (!ok || !(dpi >= 1 && dpi <= 2400))
                return Usage();
        } else if (option == "--save") {
            savePath = value;
        } else if (IsTextExport(option, value)) {
            exportText = true;
        } else {
            return Usage();
        }
    }
    if (args.size() != 2)
        return Usage();
    // The document reader changes the current folder: every path is made absolute first.
    const QString documentPath = QFileInfo(args[0]).absoluteFilePath();
    const QString outDir = QFileInfo(args[1]).absoluteFilePath();
    if (!savePath.isEmpty())
        savePath = QFileInfo(savePath).absoluteFilePath();

    KorvaDocument document;
    const int loaded = loadfile(documentPath, document);
    if (loaded != kLoadOk) {
        Print(stderr,
            loaded == kLoadCannotOpen ? QStringLiteral("already opened") : QStringLiteral("invalid Korva file"));
        return 1;
    }

    RKorvaDataLoader loader(document.ImportFormat, document.DataFileEncoding, kDefaultCapacity, nullptr);
    int result = loader.AssembleCode();
    if (result == 0)
        result = loader.LoadData(document.DataFile);
    if (result != 0) {
        QString message;
        loader.GetLoaderErrorMsg(message);
        // The loader's message shows no line for a file it could not open: name the file.
        if (result == kImportOpenFailed)
            message = message.trimmed() + QStringLiteral("\nCannot open the data file \"%1\".").arg(document.DataFile);
        Print(stderr, message);
        return 1;
    }

    TLoaderPageStore store(loader);
    TPageBuildContext context;
    context.DataLoader = &store;
    context.FrameSetting = document.FrameSetting;
    context.ScalarName = document.ScalarName;

    const TLoaderContourStore<RKorvaDataLoader> contourStore(loader);

    // The pages the page-building command makes, in its order, with the pens and fonts the
    // program starts with.
    HeadlessHost host;
    ResetPenFont(host.tables, context.PlotLineWidth);
    const QString unreadable = ReadPenFont(host.tables, context.PlotLineWidth);
    if (!unreadable.isEmpty())
        Print(stderr, QStringLiteral("Invalid Pen or Font:") + unreadable);
    DynamicArray<ROrvaneQueue> jobs;
    QueueFramePages(
        document.FrameSetting, [] { return plsizeEx(297.0, 210.0, QStringLiteral("mm")); }, jobs);
    for (const ROrvaneQueue& job : jobs) {
        const int kind = document.FrameSetting[job.frameIndex].plotType;
        if (kind == 0)
            CreateNormalGraph(context, job.frameIndex, job.page);
        else if (kind == 1)
            CreateParametricPlot(context, job.frameIndex, job.page);
        else if (kind == 2)
            CreateContourVector(contourStore, document.FrameSetting[job.frameIndex], job.subIndex, job.page);
        else
            plexitEx(job.page);
    }

    if (!QDir().mkpath(outDir)) {
        Print(stderr, QStringLiteral("Cannot create ") + outDir);
        return 1;
    }
    const QByteArray psPath = QFile::encodeName(outDir + "/pages.ps");
    std::unique_ptr<FILE, int (*)(FILE*)> ps(std::fopen(psPath.constData(), "w"), std::fclose);
    if (!ps || !WritePostScriptProlog(ps.get(), QFileInfo(documentPath).fileName())) {
        Print(stderr, QStringLiteral("PostScript file open error!"));
        return 1;
    }
    for (int i = 0; i < jobs.Length(); ++i) {
        const ROrvaneQueue& job = jobs[i];
        const int number = i + 1;
        const QImage image = RenderPage(job.page, dpi);
        const QString png = outDir + QStringLiteral("/page-%1.png").arg(number);
        if (image.isNull() || !image.save(png, "PNG")) {
            Print(stderr, QStringLiteral("Cannot write ") + png);
            return 1;
        }
        job.page->PSDraw(0, ps.get(), number);
        Print(stdout,
            QStringLiteral("page %1 frame %2 kind %3")
                .arg(number)
                .arg(job.frameIndex)
                .arg(document.FrameSetting[job.frameIndex].plotType));
    }
    if (std::fflush(ps.get()) != 0 || std::ferror(ps.get())) {
        Print(stderr, QStringLiteral("Cannot write ") + QString::fromLocal8Bit(psPath));
        return 1;
    }

    if (exportText && !WriteTextExports(documentPath, context, store, contourStore, outDir))
        return 1;

    if (!savePath.isEmpty()) {
        QString refusal;
        const int saved = savefile(document, savePath, &refusal);
        if (saved != kSaveOk) {
            Print(stderr, saved == kSaveRefused ? refusal : QStringLiteral("unexpected error"));
            return 1;
        }
    }
    return 0;
}
