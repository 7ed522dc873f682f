// korva-render: opens a ".Korva" document, imports its data file, builds every page of every
// frame marked for plotting and writes each page as an image and all of them as PostScript.
//
//   korva-render [--dpi N] [--save FILE] [--export text] [--print FILE] [EXPORT OPTIONS] DOCUMENT OUTDIR
//
// Writes OUTDIR/page-N.png (N from 1, replayed at N dots per inch, zoom 100, on white) and
// OUTDIR/pages.ps (export header and prolog, then every page body), and prints one line per
// page: "page N frame F kind K". --save writes the document back to FILE. Exit status 0 when
// everything was written, 1 when the document, its import or an output failed (with the
// program's message) or memory ran out ("not enough memory to " and what it was doing, such as
// "draw page 3"), 2 for a usage error, 3 when everything was written but a page drew the
// message of data it could not use ("Invalid data", or a parametric curve over two grids)
// instead of its plot: "page N frame F: " and the message on stderr.
//
// --print FILE prints every page through the program's print path into the PDF file FILE, on
// A4 sheets turned as the pages ask; the print path's messages go to stderr and make the exit
// status 1. Two outputs of the run on one file (--save, --print, the files it writes in OUTDIR and
// standard output where it is a file that takes the tool's lines, under any of their names, a
// link that points at nothing yet standing for the file it would make), or an output on the
// document, its data file or the preferences, are a usage error, found before anything is
// written. An output that fails after others were written names those on stderr ("korva-render:
// written before the failure: ..."). While --save or --print is standard output (under any
// name), the tool's own lines go to stderr.
//
// --export text also writes the tagged text file of every frame marked for plotting as
// OUTDIR/<document name>_Frame-N.TXT and prints "text frame N FILE" for each; a frame whose
// data cannot be gathered prints "error in frame-N" and makes the exit status 1.
//
// Export options write through the export dialog's writers instead of the images above (--save
// and --export text are written as well):
//   --export bmp|jpeg|gif|gif-animation|ps|avi   the format
//   --range FROM-TO[/STEP]   pages FROM to TO (from 1), every STEP-th; default what the export
//                            dialog offers: the page itself for a one-page document, else all pages
//   --quality N              JPEG quality (0 to 100, default 70; also Motion JPEG's)
//   --width N --height N --fps N   video frame size and rate (default 640, 480, 30)
//   --compressor dib|mjpg    video frames: full 32-bit frames (default) or Motion JPEG
// --dpi is the images' resolution, in whole dots per inch. The files are named as the dialog
// names them after the document (OUTDIR/NAME_1.bmp, OUTDIR/NAME.GIF, OUTDIR/NAME.PS, ...);
// existing files are overwritten.
//
// --help (or -h) prints the usage on stdout and ends with status 0, doing nothing else. A wrong
// command line is named on stderr before the usage: an unknown option, an option without its
// value, a value it does not take with what it takes, a name missing or one too many. Options
// that change nothing in the run (--range without an export format, --quality where nothing is
// JPEG, the video options without --export avi, --dpi with --export ps or avi) are said on stderr.
#include "CommandLine.h"
#include "HeadlessPages.h"
#include "OutOfMemory.h"
#include "OutputNames.h"
#include "StandardOutput.h"
#include "TestHold.h"
#include "app/DocumentFile.h"
#include "app/StartupSettings.h"
#include "loader/DataFileMessage.h"
#include "loader/RKorvaDataLoader.h"
#include "output/AviWriter.h"
#include "output/PageExport.h"
#include "output/PostScriptProlog.h"
#include "output/PrintJob.h"
#include "output/TextExport.h"
#include "platform/OutputTarget.h"
#include "platform/Registry.h"
#include "plots/ContourPages.h"
#include "plots/GraphPages.h"
#include "plots/LoaderPageStore.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <optional>

using namespace korva;

namespace {

// The capacity of a data store when no preference says otherwise.
constexpr int64_t kDefaultCapacity = 10000000;

void Print(FILE* stream, const QString& text) { WriteToolLine(stream, text); }

// The highest resolution taken.
constexpr int kMaxDpi = 2400;

const TToolLine& RenderLine()
{
    static const TToolLine line {"korva-render",
        {{QStringLiteral("--dpi"), QStringLiteral("1 to %1").arg(kMaxDpi)},
            {QStringLiteral("--save"), QStringLiteral("a file name")},
            {QStringLiteral("--print"), QStringLiteral("a file name")},
            {QStringLiteral("--export"), QStringLiteral("bmp, jpeg, gif, gif-animation, ps, avi or text")},
            {QStringLiteral("--range"),
                QStringLiteral("FROM-TO or FROM-TO/STEP, whole numbers: FROM and STEP from 1, TO not below FROM")},
            {QStringLiteral("--quality"), QStringLiteral("0 to 100")},
            {QStringLiteral("--width"), QStringLiteral("1 to %1").arg(kMaxImageSide)},
            {QStringLiteral("--height"), QStringLiteral("1 to %1").arg(kMaxImageSide)},
            {QStringLiteral("--fps"), QStringLiteral("1 to %1").arg(kAviMaxFps)},
            {QStringLiteral("--compressor"), QStringLiteral("dib or mjpg")}},
        {QStringLiteral("DOCUMENT"), QStringLiteral("OUTDIR")}, 2, false,
        QStringLiteral(
            "usage: korva-render [--dpi N] [--save FILE] [--export text] [--print FILE]\n"
            "                    [--export FORMAT [--range FROM-TO[/STEP]] [--quality N]\n"
            "                     [--width N] [--height N] [--fps N] [--compressor dib|mjpg]] DOCUMENT OUTDIR\n"
            "\n"
            "Builds every page of the document DOCUMENT and writes them into the folder OUTDIR: each as\n"
            "page-N.png and all of them as pages.ps, or, with --export FORMAT, as the export names them.\n"
            "  --dpi N                 dots per inch of the images, 1 to %1 (default 96)\n"
            "  --save FILE             also write the document to FILE\n"
            "  --print FILE            also print every page into the PDF file FILE\n"
            "  --export text           also write the tagged text file of every frame marked for plotting\n"
            "  --export FORMAT         write the pages as bmp, jpeg, gif, gif-animation, ps or avi instead\n"
            "  --range FROM-TO[/STEP]  export pages FROM to TO (from 1), every STEP-th (default all)\n"
            "  --quality N             JPEG quality, 0 to 100 (default 70; Motion JPEG 75)\n"
            "  --width N, --height N   video frame size, 1 to %2 pixels (default 640 x 480)\n"
            "  --fps N                 video frame rate, 1 to %3 (default 30)\n"
            "  --compressor dib|mjpg   video frames: full frames (default) or Motion JPEG\n"
            "  --help, -h              print this usage and do nothing else\n"
            "\n"
            "Exit status 0: everything was written; 1: the document, its import or an output failed, or\n"
            "memory ran out; 2: a wrong command line; 3: everything was written, but a page shows the\n"
            "message of data it could not use instead of its plot.")
            .arg(kMaxDpi)
            .arg(kMaxImageSide)
            .arg(kAviMaxFps)};
    return line;
}

// What korva-render says of a document it could not open: the reason alone, where there is one.
QString DocumentOpenFailure(const QString& path, const QString& given)
{
    const QString reason = DocumentOpenReason(path, given);
    // It opens now: the program's own word for a document it could not open.
    return reason.isEmpty() ? QStringLiteral("already opened") : reason;
}

// --- tagged text export ---
bool IsTextExport(const QString& option, const QString& value) { return option == "--export" && value == "text"; }

// The text file of frame i (from 0) in outDir.
QString TextExportPath(const QString& documentPath, const QString& outDir, int i)
{
    return TextExportFileName(outDir + u'/' + QFileInfo(documentPath).completeBaseName(), i);
}

// An output written whole: a failure after it names it, so that it is not taken for the earlier
// file left as it was.
void Wrote(TToolPhase& phase, const QString& label) { phase.Wrote("korva-render", label.toStdString()); }

// Status 1 for a failure, with the line that names what was written before it.
int Failed(const TToolPhase& phase)
{
    if (!phase.WrittenLine().empty())
        Print(stderr, QString::fromStdString(phase.WrittenLine()));
    return 1;
}

// Writes the text file of every plotted frame, under its name in files (by frame index); false
// when any frame failed. Each file written whole is noted in phase.
bool WriteTextExports(const std::map<int, TRunOutput>& files, const TPageBuildContext& context,
    const TPageStore& graphStore, const TContourStore& contourStore, TToolPhase& phase)
{
    TTextExportSource source;
    source.graphStore = &graphStore;
    source.contourStore = &contourStore;
    source.scalarName = [&context](int variable) { return GetScalarName(context, variable); };
    bool ok = true;
    for (const auto& [i, file] : files) {
        const QString& path = file.path;
        QString why;
        const int result = TextExportFrame(path, context.FrameSetting[i], source, &why);
        if (result == kTextCannotWrite) {
            Print(stderr, WithReason(QStringLiteral("Cannot write ") + path, why));
            return false;
        }
        if (result != kTextWritten) {
            Print(stderr, QStringLiteral("error in frame-") + QString::number(i + 1));
            ok = false;
            continue;
        }
        Wrote(phase, file.label);
        Print(ToolLines(), QStringLiteral("text frame %1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
    }
    return ok;
}
// --- end of tagged text export ---

// --- export options ---

struct TRenderExport {
    QString format; // empty: no export
    bool rangeGiven = false;
    int from = 1;
    int to = 1;
    int step = 1;
    bool qualityGiven = false;
    TExportOptions options;
    TAviCompressor::Kind compressor = TAviCompressor::Uncompressed;
};

bool ToInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// Takes an export option and its value: 1 taken, 0 not an export option, -1 a bad value.
int TakeExportOption(const QString& option, const QString& value, TRenderExport& e)
{
    static const QStringList formats {"bmp", "jpeg", "gif", "gif-animation", "ps", "avi"};
    if (option == "--export") {
        e.format = value;
        return formats.contains(value) ? 1 : -1;
    }
    if (option == "--range") {
        const QStringList span = value.section('/', 0, 0).split('-');
        const QString step = value.contains('/') ? value.section('/', 1) : QStringLiteral("1");
        e.rangeGiven = true;
        if (span.size() != 2 || !ToInt(span[0], e.from) || !ToInt(span[1], e.to) || !ToInt(step, e.step))
            return -1;
        return e.from >= 1 && e.to >= e.from && e.step >= 1 ? 1 : -1;
    }
    int number = 0;
    if (option == "--compressor") {
        if (value != "dib" && value != "mjpg")
            return -1;
        e.compressor = value == "mjpg" ? TAviCompressor::MotionJpeg : TAviCompressor::Uncompressed;
        return 1;
    }
    int* target = option == "--quality" ? &e.options.quality
        : option == "--width"           ? &e.options.width
        : option == "--height"          ? &e.options.height
        : option == "--fps"             ? &e.options.fps
                                        : nullptr;
    if (target == nullptr)
        return 0;
    const bool quality = target == &e.options.quality;
    if (!ToInt(value, number) || number < (quality ? 0 : 1) || (quality && number > 100))
        return -1;
    *target = number;
    e.qualityGiven = e.qualityGiven || quality;
    return 1;
}

// Why the video asked for can never be written, known before anything is imported or drawn;
// the export itself gives the same message where it is reached.
QString VideoRefusal(const TRenderExport& e)
{
    if (e.format != "avi")
        return QString();
    const TExportOptions& o = e.options;
    QString refusal = AviOptionsRefusal(o.width, o.height, o.fps);
    if (refusal.isEmpty() && e.compressor == TAviCompressor::Uncompressed && !AviFullFramesFit(1, o.width, o.height))
        refusal = AviTooBigMessage();
    return refusal;
}

// Every overwrite question answered yes. The writers tell a window's user of failures and of a
// finished video alike: the tool keeps what it is told and prints it when the export failed,
// where it holds the reasons; a success says nothing of the writers' own.
class TRenderExportUser : public TExportUser {
public:
    explicit TRenderExportUser(TAviCompressor compressor)
        : compressor_(compressor)
    {
    }
    const QStringList& Told() const { return told_; }
    void Tell(const QString& message) override { told_.append(message); }
    TModalResult Ask(const QString&, TMsgDlgButtons buttons) override
    {
        return buttons.Contains(TMsgDlgBtn::OK) ? TModalResult::OK : TModalResult::Yes;
    }
    void Progress(int) override { }
    std::optional<TAviCompressor> ChooseCompressor() override { return compressor_; }
    // A window says "lack of memory" alone; the tool names the page and the file, and a size no
    // memory would hold as the page images name it.
    void TellNoImage(const QString& path, int pageIndex, const QString& refusal) override
    {
        told_.append(refusal.isEmpty()
                ? QStringLiteral("not enough memory to export page %1 into \"%2\"").arg(pageIndex + 1).arg(path)
                : QStringLiteral("Cannot make the image of page %1: %2").arg(pageIndex + 1).arg(refusal));
    }

private:
    TAviCompressor compressor_;
    QStringList told_;
};

// Whether the range asked for lies within the document's count pages.
bool ExportRangeFits(const TRenderExport& e, int count) { return !e.rangeGiven || e.to <= count; }

// The export of count pages into outDir, as the dialog would run it.
TExportRun ExportRun(const TRenderExport& e, int count, const QString& base, const QString& outDir, double dpi)
{
    TExportRun run;
    run.folder = outDir + QLatin1Char('/');
    run.base = base;
    // A one-page document leaves the dialog only "Current page", which names its files without
    // a page number and writes a GIF as one frame of an animation.
    const TRangeMode mode = e.rangeGiven ? TRangeMode::From : count == 1 ? TRangeMode::Current : TRangeMode::All;
    run.range = e.rangeGiven ? TPageRange {e.from - 1, e.to, e.step} : TPageRange {0, count, 1};
    run.options = e.options;
    run.options.resolution = static_cast<int>(dpi);
    run.options.title = base;
    if (!e.qualityGiven)
        run.options.quality = 70;
    if (e.format == "bmp")
        run.format = TExportFormat::Bmp;
    else if (e.format == "jpeg")
        run.format = TExportFormat::Jpeg;
    else if (e.format == "ps")
        run.format = TExportFormat::PostScript;
    else if (e.format == "avi")
        run.format = TExportFormat::Avi;
    else
        run.format = TExportFormat::Gif;
    PageText(run.format, mode, e.format == "gif-animation", &run.numbered);
    return run;
}

// Writes the export run; 0 when every file was written. The name of each file written whole is
// added to written.
int WriteExport(const TRenderExport& e, const TExportRun& run, const std::vector<ROrvanePage*>& pages,
    QStringList& written)
{
    TRenderExportUser user(TAviCompressor {e.compressor, e.qualityGiven ? e.options.quality : 75});
    if (RunExport(pages, run, user, &written) == 0)
        return 0;
    for (const QString& message : user.Told())
        Print(stderr, message);
    return 1;
}

// --- end of export options ---

// --- printing ---

// The print path's messages on stderr, counted; it asks nothing of the tool.
class TStderrUi final : public WindowlessUiServices {
public:
    int Shown() const { return shown_; }
    void Note(const QString& text) override
    {
        Print(stderr, text);
        ++shown_;
    }

private:
    int shown_ = 0;
};

// Prints every page into the PDF file path as File > "Print ..." prints all pages, on A4 sheets
// turned as the first page asked; false when anything failed.
bool PrintToPdf(const HeadlessHost& host, const QString& path)
{
    if (host.pages.empty()) {
        Print(stderr, QStringLiteral("Print error: the document has no page to print."));
        return false;
    }
    TStderrUi ui;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(host.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setOutputFileName(path);
    std::vector<int> all(host.pages.size());
    std::iota(all.begin(), all.end(), 0);
    const int printed = PrintPages(printer, host.pages, all);
    return printed == static_cast<int>(all.size()) && ui.Shown() == 0;
}

// --- end of printing ---

// --- the tool's own files ---

// A stdio stream that hands its bytes to the output file as they are.
FILE* OpenStream(TOutputFile& file)
{
    cookie_io_functions_t io {};
    io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
        return static_cast<TOutputFile*>(cookie)->Write(data, static_cast<qint64>(size)) ? static_cast<ssize_t>(size)
                                                                                         : 0;
    };
    return fopencookie(&file, "w", io);
}

// Writes the image as a PNG file; false, with why, when it cannot.
bool WritePng(const QImage& image, const QString& path, QString& why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    TOutputFile file(path, TOutputFile::Devices::Refuse);
    if (file.Open() && file.Write(bytes.constData(), bytes.size()) && file.Commit())
        return true;
    why = file.Failure();
    return false;
}

// The tool's own files in outDir.
QString PagesPostScriptPath(const QString& outDir) { return outDir + QStringLiteral("/pages.ps"); }
QString PageImagePath(const QString& outDir, int number) { return outDir + QStringLiteral("/page-%1.png").arg(number); }

// --- end of the tool's own files ---

// What the run asks for, and what it will write.
struct TRenderRun {
    QString savePath; // as given, then absolute
    QString printPath;
    QString saveGiven;
    QString printGiven;
    QString outDir; // absolute
    QString outDirGiven;
};

// The files named on the command line.
std::vector<TRunOutput> NamedOutputs(const TRenderRun& r)
{
    return {{r.savePath, QStringLiteral("--save \"%1\"").arg(r.saveGiven)},
        {r.printPath, QStringLiteral("--print \"%1\"").arg(r.printGiven)}};
}

// Every file the run writes, named once: compared before the first byte, then written under
// these names. A label names its file in messages, a file in OUTDIR under OUTDIR as given.
struct TRunFiles {
    TRunOutput save;
    TRunOutput print;
    TRunOutput pagesPostScript; // no path with an export
    std::vector<TRunOutput> pageImages; // page N at N - 1
    std::optional<TExportRun> exportRun; // none without an export, or with a range past the pages
    std::vector<TRunOutput> exportFiles;
    std::map<int, TRunOutput> textFiles; // by frame index

    // Every output, in the order its collisions are told.
    std::vector<TRunOutput> All() const
    {
        std::vector<TRunOutput> all {save, print, pagesPostScript};
        all.insert(all.end(), pageImages.begin(), pageImages.end());
        all.insert(all.end(), exportFiles.begin(), exportFiles.end());
        for (const auto& text : textFiles)
            all.push_back(text.second);
        const std::vector<TRunOutput> lines = ToolLinesFile();
        all.insert(all.end(), lines.begin(), lines.end());
        return all;
    }
    // The label of the export file path.
    QString ExportLabel(const QString& path) const
    {
        for (const TRunOutput& file : exportFiles)
            if (file.path == path)
                return file.label;
        return path;
    }
};

TRunFiles RunFiles(const TRenderRun& r, const TRenderExport& e, int images, int pageCount, bool exportText,
    const QString& documentPath, const DynamicArray<RFrameSetting>& frames, double dpi)
{
    const auto inOutDir = [&r](const QString& kind, const QString& path) {
        const QString folder = r.outDirGiven.endsWith(u'/') ? r.outDirGiven : r.outDirGiven + u'/';
        return TRunOutput {path, QStringLiteral("the %1 \"%2%3\"").arg(kind, folder, QFileInfo(path).fileName())};
    };
    TRunFiles files;
    const std::vector<TRunOutput> named = NamedOutputs(r);
    files.save = named[0];
    files.print = named[1];
    if (e.format.isEmpty()) {
        files.pagesPostScript = inOutDir(QStringLiteral("page file"), PagesPostScriptPath(r.outDir));
        for (int number = 1; number <= images; ++number)
            files.pageImages.push_back(inOutDir(QStringLiteral("page file"), PageImagePath(r.outDir, number)));
    } else if (ExportRangeFits(e, pageCount)) {
        files.exportRun = ExportRun(e, pageCount, QFileInfo(documentPath).completeBaseName(), r.outDir, dpi);
        for (const TExportFile& file : ExportFiles(*files.exportRun))
            files.exportFiles.push_back(inOutDir(QStringLiteral("export file"), file.path));
    }
    if (exportText)
        for (int i = 0; i < frames.Length(); ++i)
            if (frames[i].plot)
                files.textFiles[i] = inOutDir(QStringLiteral("text file"), TextExportPath(documentPath, r.outDir, i));
    return files;
}

// The files the run reads: the document, the data file it names (as the import opens it) and the
// preferences the pens and fonts come from.
std::vector<TRunOutput> RunInputs(const QString& documentGiven, const QString& dataFile)
{
    std::vector<TRunOutput> inputs {{documentGiven, QStringLiteral("the document \"%1\"").arg(documentGiven)}};
    if (!dataFile.isEmpty())
        inputs.push_back({dataFile, QStringLiteral("the data file \"%1\"").arg(dataFile)});
    const QString preferences = Registry::FilePath();
    inputs.push_back({preferences, QStringLiteral("the preferences file \"%1\"").arg(preferences)});
    return inputs;
}

// A wrong command line: two of the outputs, or an output and an input, on one file.
int OutputsRefused(const QString& why) { return WrongCommandLine(RenderLine(), why); }

// Options that change nothing in this run: said before it starts, which goes on.
void NoteIdleOptions(const TToolArguments& given, const TRenderExport& e)
{
    const auto note = [&given](const char* option, const QString& when) {
        if (given.Given(QLatin1String(option)))
            NoEffect(RenderLine(), QStringLiteral("%1 has no effect %2").arg(QLatin1String(option), when));
    };
    const bool video = e.format == QLatin1String("avi");
    if (e.format.isEmpty())
        note("--range", QStringLiteral("without --export bmp, jpeg, gif, gif-animation, ps or avi"));
    if (e.format != QLatin1String("jpeg") && !(video && e.compressor == TAviCompressor::MotionJpeg))
        note("--quality", QStringLiteral("without --export jpeg, or --export avi with --compressor mjpg"));
    if (!video)
        for (const char* option : {"--width", "--height", "--fps", "--compressor"})
            note(option, QStringLiteral("without --export avi"));
    // PostScript keeps the pages' drawing as it is, and a video's frames take their size from
    // --width and --height.
    if (video || e.format == QLatin1String("ps"))
        note("--dpi", QStringLiteral("with --export ") + e.format);
}

int RenderMain(TToolPhase& phase, int argc, char** argv)
{
    TToolArguments given;
    if (const std::optional<int> status = ReadToolLine(RenderLine(), argc, argv, given))
        return *status;
    double dpi = 96;
    TRenderRun run;
    QString& savePath = run.savePath;
    QString& printPath = run.printPath;
    bool exportText = false;
    TRenderExport exportRequest;
    for (const auto& [option, value] : given.options) {
        if (option == "--dpi") {
            bool ok = false;
            dpi = value.toDouble(&ok);
            if (!ok || !(dpi >= 1 && dpi <= kMaxDpi))
                return RefusedValue(RenderLine(), option, value);
        } else if (option == "--save" || option == "--print") {
            // An empty name would otherwise read as the option not given.
            if (value.isEmpty())
                return RefusedValue(RenderLine(), option, value);
            (option == "--save" ? savePath : printPath) = value;
        } else if (IsTextExport(option, value)) {
            exportText = true;
        } else if (TakeExportOption(option, value, exportRequest) < 0) {
            return RefusedValue(RenderLine(), option, value);
        }
    }
    const QStringList& args = given.names;
    NoteIdleOptions(given, exportRequest);
    DropQtRuntimeFolderWords();
    // Qt takes none of the tool's arguments.
    int qtArgc = 1;
    HeadlessApplication application(qtArgc, argv);
    run.saveGiven = savePath;
    run.printGiven = printPath;
    run.outDirGiven = args[1];
    // The second file written would take the first one's place, and an output on the document
    // the place of what is read. The names given are compared here, before any work; the files
    // the document makes and the data file it names, once it is read.
    if (const QString why = OutputsOnOneFile(NamedOutputs(run), RunInputs(args[0], {})); !why.isEmpty())
        return OutputsRefused(why);
    if (const QString refusal = VideoRefusal(exportRequest); !refusal.isEmpty()) {
        Print(stderr, refusal);
        return 1;
    }
    // A file written onto standard output holds that file alone.
    if (!RouteToolLines("korva-render", {savePath, printPath}, false))
        return 1;
    // The document reader changes the current folder: every path is made absolute first.
    const QString documentPath = QFileInfo(args[0]).absoluteFilePath();
    // Output names are not cleaned as text: ".." after a link is a step of the walk.
    run.outDir = AbsoluteOutputName(args[1]);
    const QString& outDir = run.outDir;
    if (!savePath.isEmpty())
        savePath = AbsoluteOutputName(savePath);
    if (!printPath.isEmpty())
        printPath = AbsoluteOutputName(printPath);

    phase.Enter("read the document");
    KorvaDocument document;
    const int loaded = loadfile(documentPath, document);
    if (loaded != kLoadOk) {
        Print(stderr,
            loaded == kLoadCannotOpen ? DocumentOpenFailure(documentPath, args[0])
                                      : QStringLiteral("invalid Korva file"));
        return 1;
    }

    phase.Enter("import the data");
    RKorvaDataLoader loader(document.ImportFormat, document.DataFileEncoding, kDefaultCapacity, nullptr);
    int result = loader.AssembleCode();
    const bool compiled = result == 0;
    if (compiled)
        result = loader.LoadData(document.DataFile);
    if (result != 0) {
        QString message;
        loader.GetLoaderErrorMsg(message);
        // The loader's message shows no line for a file it could not open: name the file. (A
        // format error shares the code's number.)
        if (compiled && result == kImportOpenFailed)
            message = NameUnopenedDataFile(message, document.DataFile);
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
    // Every file of the run is known now, before the first is written, and written under the
    // names compared here.
    const TRunFiles files = RunFiles(run, exportRequest, jobs.Length(), static_cast<int>(host.pages.size()), exportText,
        documentPath, document.FrameSetting, dpi);
    if (const QString why = OutputsOnOneFile(files.All(), RunInputs(args[0], document.DataFile)); !why.isEmpty())
        return OutputsRefused(why);
    // A range past the last page is refused before the print job writes anything.
    if (!exportRequest.format.isEmpty() && !ExportRangeFits(exportRequest, static_cast<int>(host.pages.size()))) {
        Print(stderr, QStringLiteral("Invalid page number"));
        return 1;
    }
    // Pages whose builder found their data unusable and drew its message instead: the files are
    // still written, but the result is not sound.
    bool unsoundPages = false;
    for (int i = 0; i < jobs.Length(); ++i) {
        const ROrvaneQueue& job = jobs[i];
        phase.Enter("draw page", i + 1);
        const std::optional<PlotKind> kind = document.FrameSetting[job.frameIndex].Kind();
        const char* failure = nullptr;
        if (kind == PlotKind::Normal) {
            CreateNormalGraph(context, job.frameIndex, job.page);
        } else if (kind == PlotKind::Parametric) {
            if (CreateParametricPlot(context, job.frameIndex, job.page) != 0)
                failure = kParameterGridsDifferMessage;
        } else if (kind == PlotKind::ContourVector) {
            if (CreateContourVector(contourStore, document.FrameSetting[job.frameIndex], job.subIndex, job.page) != 0)
                failure = kInvalidDataMessage;
        } else {
            plexitEx(job.page);
        }
        if (failure != nullptr) {
            Print(stderr, QStringLiteral("page %1 frame %2: %3").arg(i + 1).arg(job.frameIndex).arg(failure));
            unsoundPages = true;
        }
    }
    const int soundStatus = unsoundPages ? 3 : 0;

    // The folder is made as the files in it will be written: not through a link they refuse.
    if (QString why; !MakeOutputFolder(outDir, why)) {
        Print(stderr, WithReason(QStringLiteral("Cannot create ") + outDir, why));
        return 1;
    }
    phase.Enter("print the pages");
    // What was printed comes before the files, where they share standard output's file.
    FlushToolLines();
    if (!printPath.isEmpty()) {
        if (!PrintToPdf(host, printPath))
            return 1;
        Wrote(phase, files.print.label);
    }
    if (files.exportRun) {
        for (int i = 0; i < jobs.Length(); ++i)
            Print(ToolLines(),
                QStringLiteral("page %1 frame %2 kind %3")
                    .arg(i + 1)
                    .arg(jobs[i].frameIndex)
                    .arg(document.FrameSetting[jobs[i].frameIndex].plotType));
        // The page lines come before what the export may say, where both go to one file.
        FlushToolLines();
        phase.Enter("export the pages");
        QStringList exported;
        const int result = WriteExport(exportRequest, *files.exportRun, host.pages, exported);
        for (const QString& path : exported)
            Wrote(phase, files.ExportLabel(path));
        if (result != 0)
            return Failed(phase);
    } else {
        // The tool's own files go through the same target rules as every export.
        const QString& psPath = files.pagesPostScript.path;
        TOutputFile psFile(psPath, TOutputFile::Devices::Refuse);
        std::unique_ptr<FILE, int (*)(FILE*)> ps(psFile.Open() ? OpenStream(psFile) : nullptr, std::fclose);
        if (!ps || !WritePostScriptProlog(ps.get(), QFileInfo(documentPath).fileName())) {
            Print(stderr, QStringLiteral("PostScript file open error!"));
            Print(stderr, CannotWriteFileMessage(psPath, psFile.Failure()));
            return Failed(phase);
        }
        for (int i = 0; i < jobs.Length(); ++i) {
            const ROrvaneQueue& job = jobs[i];
            const int number = i + 1;
            phase.Enter("write page", number);
            const QImage image = RenderPage(job.page, dpi);
            const QString& png = files.pageImages[static_cast<size_t>(i)].path;
            QString why;
            if (image.isNull()) {
                // A size beyond an image's limits is said as such; else the memory ran out.
                const QString refusal = PageImageRefusal(*job.page, dpi);
                Print(stderr,
                    refusal.isEmpty()
                        ? QStringLiteral("not enough memory to draw page %1").arg(number)
                        : QStringLiteral("Cannot make the image of page %1: %2").arg(number).arg(refusal));
                return Failed(phase);
            }
            if (!WritePng(image, png, why)) {
                Print(stderr, CannotWriteFileMessage(png, why));
                return Failed(phase);
            }
            Wrote(phase, files.pageImages[static_cast<size_t>(i)].label);
            job.page->PSDraw(0, ps.get(), number);
            Print(ToolLines(),
                QStringLiteral("page %1 frame %2 kind %3")
                    .arg(number)
                    .arg(job.frameIndex)
                    .arg(document.FrameSetting[job.frameIndex].plotType));
        }
        const bool psWritten = std::ferror(ps.get()) == 0;
        if (std::fclose(ps.release()) != 0 || !psWritten || !psFile.Commit()) {
            Print(stderr, CannotWriteFileMessage(psPath, psFile.Failure()));
            return Failed(phase);
        }
        Wrote(phase, files.pagesPostScript.label);
    }

    phase.Enter("export the text");
    if (!WriteTextExports(files.textFiles, context, store, contourStore, phase))
        return Failed(phase);

    phase.Enter("save the document");
    if (!savePath.isEmpty()) {
        FlushToolLines();
        QString refusal;
        const int saved = savefile(document, savePath, &refusal);
        if (saved != kSaveOk) {
            Print(stderr, refusal.isEmpty() ? QStringLiteral("unexpected error") : refusal);
            return Failed(phase);
        }
    }
    return soundStatus;
}

} // namespace

int main(int argc, char** argv)
{
    HoldStandardDescriptors();
    InstallTestHold();
    const int status = RunOutOfMemoryGuarded([&](TToolPhase& phase) { return RenderMain(phase, argc, argv); });
    return StandardOutputWritten("korva-render", status, 1);
}
