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
#include "RunPlan.h"
#include "StandardOutput.h"
#include "ToolMain.h"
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
#include <QFileInfo>
#include <QPrinter>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

// FROM-TO or FROM-TO/STEP, each a whole number: FROM and STEP from 1, TO not below FROM.
bool ReadRange(const QString& value, int& from, int& to, int& step)
{
    const QStringList span = value.section(u'/', 0, 0).split(u'-');
    const QStringList parts = value.split(u'/');
    if (span.size() != 2 || parts.size() > 2)
        return false;
    const std::optional<int> first = WholeNumber(span[0], 1, 2147483647);
    const std::optional<int> last = WholeNumber(span[1], 1, 2147483647);
    const std::optional<int> every = parts.size() == 2 ? WholeNumber(parts[1], 1, 2147483647) : std::optional<int>(1);
    if (!first || !last || !every || *last < *first)
        return false;
    from = *first;
    to = *last;
    step = *every;
    return true;
}

const TToolLine& RenderLine()
{
    static const TToolLine line {"korva-render",
        {NumberOption(QStringLiteral("--dpi"), 1, kMaxDpi), OutputOption(QStringLiteral("--save")),
            OutputOption(QStringLiteral("--print")),
            ChoiceOption(QStringLiteral("--export"),
                {QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("gif-animation"),
                    QStringLiteral("ps"), QStringLiteral("avi"), QStringLiteral("text")}),
            {QStringLiteral("--range"),
                QStringLiteral("FROM-TO or FROM-TO/STEP, whole numbers: FROM and STEP from 1, TO not below FROM"),
                [](const QString& value) {
                    int from = 0, to = 0, step = 0;
                    return ReadRange(value, from, to, step);
                }},
            NumberOption(QStringLiteral("--quality"), 0, 100), NumberOption(QStringLiteral("--width"), 1, kMaxImageSide),
            NumberOption(QStringLiteral("--height"), 1, kMaxImageSide), NumberOption(QStringLiteral("--fps"), 1, kAviMaxFps),
            ChoiceOption(QStringLiteral("--compressor"), {QStringLiteral("dib"), QStringLiteral("mjpg")})},
        {QStringLiteral("DOCUMENT"), QStringLiteral("OUTDIR")}, 2,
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
            "  --version               print the version and do nothing else\n"
            "Options may stand before or after the names; --opt=value is --opt value; -- ends the\n"
            "options. DOCUMENT - reads standard input; --save - and --print - write standard output.\n"
            "\n"
            "Exit status 0: everything was written; 1: the document, its import or an output failed, or\n"
            "memory ran out; 2: a wrong command line; 3: everything was written, but a page shows the\n"
            "message of data it could not use instead of its plot.")
            .arg(kMaxDpi)
            .arg(kMaxImageSide)
            .arg(kAviMaxFps)};
    return line;
}

// The document's name without its folder and last suffix, as the export dialog names its files;
// a document without a name of its own as a new document.
QString DocumentBaseName(const QString& documentPath) { return QFileInfo(documentPath).completeBaseName(); }

// A line of the tool's own on standard error.
void Complain(const QString& text) { ToolComplaint(RenderLine().tool, text); }

// The name an output's messages give it: absolute, as the system takes it ("-" is standard output).
QString OutputPath(const QString& name)
{
    return name == QLatin1String("-") ? QStringLiteral("/dev/stdout") : AbsoluteOutputName(name);
}

// --- tagged text export ---
// The text file of frame i (from 0) in outDir.
QString TextExportPath(const QString& documentPath, const QString& outDir, int i)
{
    return TextExportFileName(outDir + u'/' + DocumentBaseName(documentPath), i);
}

// Writes the text file of every plotted frame through its output (by frame index); false when
// any frame failed, the reason on standard error. Each file written whole is noted in phase.
bool WriteTextExports(const TRunPlan& plan, const std::map<int, const TRunOutput*>& files,
    const TPageBuildContext& context, const TPageStore& graphStore, const TContourStore& contourStore,
    TToolPhase& phase)
{
    TTextExportSource source;
    source.graphStore = &graphStore;
    source.contourStore = &contourStore;
    source.scalarName = [&context](int variable) { return GetScalarName(context, variable); };
    bool ok = true;
    for (const auto& [i, file] : files) {
        const QString& path = file->path;
        QString why;
        const int result = TextExportFrame(plan.Name(*file), context.FrameSetting[i], source, &why);
        if (result == kTextCannotWrite) {
            Complain(WithReason(QStringLiteral("Cannot write ") + ShownName(path), why));
            return false;
        }
        if (result != kTextWritten) {
            Complain(QStringLiteral("error in frame-") + QString::number(i + 1));
            ok = false;
            continue;
        }
        phase.Wrote(file->label.toStdString());
        Print(ToolLines(), QStringLiteral("text frame %1 %2").arg(i + 1).arg(ShownName(QFileInfo(path).fileName())));
    }
    return ok;
}
// --- end of tagged text export ---

// --- export options ---

// The export asked for, from the options given (each value checked as the command line was read).
TRenderExport ExportRequest(const TToolArguments& given)
{
    TRenderExport e;
    for (const auto& [option, value] : given.options)
        if (option == QLatin1String("--export") && value != QLatin1String("text"))
            e.format = value;
    if (const std::optional<QString> range = given.Value(QStringLiteral("--range")))
        e.rangeGiven = ReadRange(*range, e.from, e.to, e.step);
    e.qualityGiven = given.Given(QStringLiteral("--quality"));
    e.options.quality = given.Number(QStringLiteral("--quality"), e.options.quality);
    e.options.width = given.Number(QStringLiteral("--width"), e.options.width);
    e.options.height = given.Number(QStringLiteral("--height"), e.options.height);
    e.options.fps = given.Number(QStringLiteral("--fps"), e.options.fps);
    if (given.Value(QStringLiteral("--compressor")) == QStringLiteral("mjpg"))
        e.compressor = TAviCompressor::MotionJpeg;
    return e;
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
        Complain(message);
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
        Complain(text);
        ++shown_;
    }

private:
    int shown_ = 0;
};

// Prints every page into the PDF file as File > "Print ..." prints all pages, on A4 sheets turned
// as the first page asked; false when anything failed.
bool PrintToPdf(const HeadlessHost& host, const TOutputName& file)
{
    if (host.pages.empty()) {
        Complain(QStringLiteral("Print error: the document has no page to print."));
        return false;
    }
    TStderrUi ui;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(host.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setOutputFileName(file.path);
    std::vector<int> all(host.pages.size());
    std::iota(all.begin(), all.end(), 0);
    const int printed = PrintPages(printer, host.pages, all, &file);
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
bool WritePng(const QImage& image, const TOutputName& name, QString& why)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    TOutputFile file(name, TOutputFile::Devices::Refuse);
    if (file.Open() && file.Write(bytes.constData(), bytes.size()) && file.Commit())
        return true;
    why = file.Failure();
    return false;
}

// --- end of the tool's own files ---

// Every file the run writes, named once: compared before the first byte, then written through
// what was compared. A label names its file in messages, a file in OUTDIR under OUTDIR as given.
struct TRunFiles {
    const TRunOutput* save = nullptr;
    const TRunOutput* print = nullptr;
    const TRunOutput* pagesPostScript = nullptr; // none with an export
    std::vector<const TRunOutput*> pageImages; // page N at N - 1
    std::optional<TExportRun> exportRun; // none without an export, or with a range past the pages
    std::map<QString, const TRunOutput*> exportFiles; // by the name the export gives the file
    std::map<int, const TRunOutput*> textFiles; // by frame index
};

// "--save "x"" and the like; the files in OUTDIR as "the page file "o/page-1.png"".
QString OptionLabel(const char* option, const QString& name)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(option), ShownName(name));
}

// The files the run makes in OUTDIR, added to the plan in the order they are told.
void PlanFolderFiles(TRunPlan& plan, TRunFiles& files, const QString& outDirGiven, const QString& outDir,
    const TRenderExport& e, int images, int pageCount, bool exportText, const QString& documentPath,
    const DynamicArray<RFrameSetting>& frames, double dpi)
{
    const QString folder = outDirGiven.endsWith(u'/') ? outDirGiven : outDirGiven + u'/';
    // Each says what its writer says of a file it cannot open.
    using TMessage = std::function<QString(const QString& path, const QString& why)>;
    const auto inOutDir = [&](const QString& kind, const QString& path, TMessage message,
                              TOutputFile::Devices devices = TOutputFile::Devices::Refuse) -> const TRunOutput* {
        const QString leaf = QFileInfo(path).fileName();
        TRunOutput& output
            = plan.InFolder(QStringLiteral("the %1 \"%2\"").arg(kind, ShownName(folder + leaf)), leaf, path);
        output.message = std::move(message);
        output.devices = devices;
        return &output;
    };
    const QString pageFile = QStringLiteral("page file");
    if (e.format.isEmpty()) {
        files.pagesPostScript
            = inOutDir(pageFile, outDir + QStringLiteral("/pages.ps"), [](const QString& path, const QString& why) {
                  return QStringLiteral("PostScript file open error!\n") + CannotWriteFileMessage(path, why);
              });
        for (int number = 1; number <= images; ++number)
            files.pageImages.push_back(
                inOutDir(pageFile, outDir + QStringLiteral("/page-%1.png").arg(number), &CannotWriteFileMessage));
    } else if (ExportRangeFits(e, pageCount)) {
        files.exportRun = ExportRun(e, pageCount, DocumentBaseName(documentPath), outDir, dpi);
        const TExportFormat format = files.exportRun->format;
        // The export writers write a device named as the window's export does.
        for (const TExportFile& file : ExportFiles(*files.exportRun))
            files.exportFiles[file.path] = inOutDir(
                QStringLiteral("export file"), file.path,
                [format](const QString& path, const QString& why) { return ExportOpenFailure(format, path, why); },
                TOutputFile::Devices::WriteInPlace);
    }
    if (exportText)
        for (int i = 0; i < frames.Length(); ++i)
            if (frames[i].plot)
                files.textFiles[i] = inOutDir(QStringLiteral("text file"), TextExportPath(documentPath, outDir, i),
                    [](const QString& path, const QString& why) {
                        return WithReason(QStringLiteral("Cannot write ") + path, why);
                    });
}

// Options that change nothing in this run: said before it starts, which goes on.
void NoteIdleOptions(const TToolArguments& given, const TRenderExport& e)
{
    const TToolLine& line = RenderLine();
    const bool video = e.format == QLatin1String("avi");
    if (e.format.isEmpty())
        NoteNoEffect(line, given, QStringLiteral("--range"), QStringLiteral("without --export bmp, jpeg, gif, gif-animation, ps or avi"));
    if (e.format != QLatin1String("jpeg") && !(video && e.compressor == TAviCompressor::MotionJpeg))
        NoteNoEffect(line, given, QStringLiteral("--quality"),
            QStringLiteral("without --export jpeg, or --export avi with --compressor mjpg"));
    if (!video)
        for (const char* option : {"--width", "--height", "--fps", "--compressor"})
            NoteNoEffect(line, given, QLatin1String(option), QStringLiteral("without --export avi"));
    // PostScript keeps the pages' drawing as it is, and a video's frames take their size from
    // --width and --height.
    if (video || e.format == QLatin1String("ps"))
        NoteNoEffect(line, given, QStringLiteral("--dpi"), QStringLiteral("with --export ") + e.format);
}

// The import of the document's data; false with the loader's message on standard error.
bool ImportData(RKorvaDataLoader& loader, const TInputName& data)
{
    int result = loader.AssembleCode();
    const bool compiled = result == 0;
    if (compiled)
        result = loader.LoadData(data);
    if (result == 0)
        return true;
    QString message;
    loader.GetLoaderErrorMsg(message);
    // The loader's message shows no line for a file it could not open: name the file. (A format
    // error shares the code's number.)
    if (compiled && result == kImportOpenFailed)
        message = NameUnopenedDataFile(message, data);
    Complain(message);
    return false;
}

// The page line of job i, as the tool prints it for each page written.
QString PageLine(const KorvaDocument& document, const DynamicArray<ROrvaneQueue>& jobs, int i)
{
    return QStringLiteral("page %1 frame %2 kind %3")
        .arg(i + 1)
        .arg(jobs[i].frameIndex)
        .arg(document.FrameSetting[jobs[i].frameIndex].plotType);
}

// One run of the tool: what the command line asked for, the files read and written, the document
// and its pages. Each step answers the exit status where the run ends there.
class TRender {
public:
    TRender(const TToolArguments& given, TToolPhase& phase)
        : given_(given)
        , phase_(phase)
        , request_(ExportRequest(given))
        , dpi_(given.Number(QStringLiteral("--dpi"), 96))
    {
        for (const auto& [option, value] : given.options)
            exportText_ = exportText_ || (option == QLatin1String("--export") && value == QLatin1String("text"));
    }

    // Every name of the run read once, before the document reader changes the current folder:
    // the document and the preferences opened, the outputs named walked, OUTDIR walked; those
    // named compared, before any work.
    std::optional<int> PlanNamedFiles()
    {
        NoteIdleOptions(given_, request_);
        const QString& documentGiven = given_.names[0];
        documentShown_ = documentGiven == QLatin1String("-") ? documentGiven : ShownName(documentGiven);
        // A document on standard input may come through a pipe; a named one is a file.
        document_ = &plan_.Input(documentGiven,
            documentGiven == QLatin1String("-") ? QStringLiteral("standard input")
                                                 : OptionLabel("the document", documentGiven),
            documentGiven == QLatin1String("-"));
        // A document on standard input has no name of its own: its data file's name starts from
        // the current folder, and its files are named as a new document's.
        documentPath_ = documentGiven == QLatin1String("-") ? AbsoluteOutputName(QStringLiteral("Untitled"))
                                                            : QFileInfo(documentGiven).absoluteFilePath();
        const QString preferences = Registry::FilePath();
        plan_.Input(preferences, OptionLabel("the preferences file", preferences), false);
        // Compared, and any refusal told, in one order whatever the order they were given in.
        if (const std::optional<QString> save = given_.Value(QStringLiteral("--save"))) {
            TRunOutput& output = plan_.Output(OptionLabel("--save", *save), *save, OutputPath(*save));
            output.devices = TOutputFile::Devices::Refuse;
            files_.save = &output;
        }
        if (const std::optional<QString> print = given_.Value(QStringLiteral("--print"))) {
            TRunOutput& output = plan_.Output(OptionLabel("--print", *print), *print, OutputPath(*print));
            output.message = [](const QString& path, const QString& why) { return CannotPrintToFileMessage(path, why); };
            files_.print = &output;
        }
        outDirGiven_ = given_.names[1];
        outDir_ = AbsoluteOutputName(outDirGiven_);
        plan_.Folder(outDirGiven_, outDir_);
        if (const QString why = plan_.Collision(); !why.isEmpty())
            return WrongCommandLine(Tool(), why);
        if (const QString refusal = VideoRefusal(request_); !refusal.isEmpty())
            return ReportFailure(Tool(), phase_, refusal, 1);
        // A file written onto standard output holds that file alone.
        if (!plan_.RouteToolLines(Tool().tool))
            return 1;
        return std::nullopt;
    }

    // The document, read through the descriptor opened for it, and its data, through the one
    // opened for the data file it names.
    std::optional<int> Read()
    {
        if (!document_->Opened())
            return ReportFailure(Tool(), phase_,
                QStringLiteral("Cannot open the document \"%1\": %2.").arg(documentShown_, document_->failure), 1);
        phase_.Enter("read the document");
        // The reader takes a file: a pipe is kept in one first.
        if (document_->Stream())
            if (const QString why = KeepStream(*document_, QStringLiteral("standard input")); !why.isEmpty())
                return ReportFailure(Tool(), phase_, why, 1);
        if (loadfile(document_->Name(documentPath_), korva_) != kLoadOk)
            return ReportFailure(Tool(), phase_, QStringLiteral("invalid Korva file \"%1\"").arg(documentShown_), 1);
        phase_.Enter("import the data");
        const QString& dataFile = korva_.DataFile;
        const TRunInput& data = plan_.Input(dataFile, OptionLabel("the data file", dataFile), false);
        loader_.emplace(korva_.ImportFormat, korva_.DataFileEncoding, kDefaultCapacity, nullptr);
        if (!ImportData(*loader_, data.Name(dataFile)))
            return 1;
        store_.emplace(*loader_);
        contourStore_.emplace(*loader_);
        context_.DataLoader = &*store_;
        context_.FrameSetting = korva_.FrameSetting;
        context_.ScalarName = korva_.ScalarName;
        return std::nullopt;
    }

    // The pages the page-building command makes, in its order, with the pens and fonts the
    // program starts with; then every file of the run is known, before the first is written:
    // compared, and any refused. A run refused for one output makes nothing for the others.
    std::optional<int> PlanAllFiles()
    {
        ResetPenFont(host_.tables, context_.PlotLineWidth);
        if (const QString unreadable = ReadPenFont(host_.tables, context_.PlotLineWidth); !unreadable.isEmpty())
            Complain(QStringLiteral("Invalid Pen or Font:") + unreadable);
        QueueFramePages(
            korva_.FrameSetting, [] { return plsizeEx(297.0, 210.0, QStringLiteral("mm")); }, jobs_);
        PlanFolderFiles(plan_, files_, outDirGiven_, outDir_, request_, jobs_.Length(),
            static_cast<int>(host_.pages.size()), exportText_, documentPath_, korva_.FrameSetting, dpi_);
        plan_.StandardOutputTakesLines();
        if (const QString why = plan_.Collision(); !why.isEmpty())
            return WrongCommandLine(Tool(), why);
        if (const QStringList refused = plan_.Refusals(); !refused.isEmpty())
            return ReportFailure(Tool(), phase_, refused.join(u'\n'), 1);
        HoldForTest("compared");
        // A range past the last page is refused before the print job writes anything.
        if (!request_.format.isEmpty() && !ExportRangeFits(request_, static_cast<int>(host_.pages.size())))
            return ReportFailure(Tool(), phase_, QStringLiteral("Invalid page number"), 1);
        return std::nullopt;
    }

    // Draws every page; false when a page's builder found its data unusable and drew its message
    // instead: the files are still written, but the result is not sound.
    bool DrawPages()
    {
        bool sound = true;
        for (int i = 0; i < jobs_.Length(); ++i) {
            const ROrvaneQueue& job = jobs_[i];
            phase_.Enter("draw page", i + 1);
            const RFrameSetting& frame = korva_.FrameSetting[job.frameIndex];
            const std::optional<PlotKind> kind = frame.Kind();
            const char* failure = nullptr;
            if (kind == PlotKind::Normal) {
                CreateNormalGraph(context_, job.frameIndex, job.page);
            } else if (kind == PlotKind::Parametric) {
                if (CreateParametricPlot(context_, job.frameIndex, job.page) != 0)
                    failure = kParameterGridsDifferMessage;
            } else if (kind == PlotKind::ContourVector) {
                if (CreateContourVector(*contourStore_, frame, job.subIndex, job.page) != 0)
                    failure = kInvalidDataMessage;
            } else {
                plexitEx(job.page);
            }
            if (failure != nullptr) {
                Complain(QStringLiteral("page %1 frame %2: %3").arg(i + 1).arg(job.frameIndex).arg(failure));
                sound = false;
            }
        }
        return sound;
    }

    // OUTDIR made once, then every file written through what was compared: the print, the pages
    // or the export, the text files, the document.
    std::optional<int> Write()
    {
        if (QString why; !plan_.MakeFolder(why))
            return ReportFailure(Tool(), phase_, why, 1);
        phase_.Enter("print the pages");
        // What was printed comes before the files, where they share standard output's file.
        FlushToolLines();
        if (files_.print != nullptr) {
            if (!PrintToPdf(host_, plan_.Name(*files_.print)))
                return ReportFailure(Tool(), phase_, QString(), 1);
            phase_.Wrote(files_.print->label.toStdString());
        }
        if (const std::optional<int> failed = files_.exportRun ? WriteExportFiles() : WritePageFiles())
            return failed;
        phase_.Enter("export the text");
        if (!WriteTextExports(plan_, files_.textFiles, context_, *store_, *contourStore_, phase_))
            return ReportFailure(Tool(), phase_, QString(), 1);
        phase_.Enter("save the document");
        if (files_.save != nullptr) {
            FlushToolLines();
            QString refusal;
            if (savefile(korva_, plan_.Name(*files_.save), &refusal) != kSaveOk)
                return ReportFailure(Tool(), phase_, refusal.isEmpty() ? QStringLiteral("unexpected error") : refusal, 1);
        }
        return std::nullopt;
    }

private:
    static const TToolLine& Tool() { return RenderLine(); }

    // The export's files, as the export dialog writes them.
    std::optional<int> WriteExportFiles()
    {
        for (int i = 0; i < jobs_.Length(); ++i)
            Print(ToolLines(), PageLine(korva_, jobs_, i));
        // The page lines come before what the export may say, where both go to one file.
        FlushToolLines();
        phase_.Enter("export the pages");
        files_.exportRun->place = [this](const QString& path) { return plan_.Name(*files_.exportFiles.at(path)); };
        QStringList exported;
        const int result = WriteExport(request_, *files_.exportRun, host_.pages, exported);
        for (const QString& path : exported)
            phase_.Wrote(files_.exportFiles.at(path)->label.toStdString());
        if (result != 0)
            return ReportFailure(Tool(), phase_, QString(), 1);
        return std::nullopt;
    }

    // The tool's own files, page-N.png and pages.ps, through the same target rules as every export.
    std::optional<int> WritePageFiles()
    {
        const QString& psPath = files_.pagesPostScript->path;
        TOutputFile psFile(plan_.Name(*files_.pagesPostScript), TOutputFile::Devices::Refuse);
        std::unique_ptr<FILE, int (*)(FILE*)> ps(psFile.Open() ? OpenStream(psFile) : nullptr, std::fclose);
        if (!ps || !WritePostScriptProlog(ps.get(), QFileInfo(documentPath_).fileName()))
            return ReportFailure(Tool(), phase_,
                QStringLiteral("PostScript file open error!\n") + CannotWriteFileMessage(psPath, psFile.Failure()), 1);
        for (int i = 0; i < jobs_.Length(); ++i) {
            const ROrvaneQueue& job = jobs_[i];
            const int number = i + 1;
            phase_.Enter("write page", number);
            const QImage image = RenderPage(job.page, dpi_);
            const TRunOutput& png = *files_.pageImages[static_cast<size_t>(i)];
            if (image.isNull()) {
                // A size beyond an image's limits is said as such; else the memory ran out.
                const QString refusal = PageImageRefusal(*job.page, dpi_);
                return ReportFailure(Tool(), phase_,
                    refusal.isEmpty()
                        ? QStringLiteral("not enough memory to draw page %1").arg(number)
                        : QStringLiteral("Cannot make the image of page %1: %2").arg(number).arg(refusal),
                    1);
            }
            if (QString why; !WritePng(image, plan_.Name(png), why))
                return ReportFailure(Tool(), phase_, CannotWriteFileMessage(png.path, why), 1);
            phase_.Wrote(png.label.toStdString());
            job.page->PSDraw(0, ps.get(), number);
            Print(ToolLines(), PageLine(korva_, jobs_, i));
        }
        const bool psWritten = std::ferror(ps.get()) == 0;
        if (std::fclose(ps.release()) != 0 || !psWritten || !psFile.Commit())
            return ReportFailure(Tool(), phase_, CannotWriteFileMessage(psPath, psFile.Failure()), 1);
        phase_.Wrote(files_.pagesPostScript->label.toStdString());
        return std::nullopt;
    }

    const TToolArguments& given_;
    TToolPhase& phase_;
    const TRenderExport request_;
    const double dpi_;
    bool exportText_ = false;
    TRunPlan plan_;
    TRunFiles files_;
    TRunInput* document_ = nullptr;
    QString documentShown_;
    QString documentPath_;
    QString outDirGiven_;
    QString outDir_;
    KorvaDocument korva_;
    std::optional<RKorvaDataLoader> loader_;
    std::optional<TLoaderPageStore> store_;
    std::optional<TLoaderContourStore<RKorvaDataLoader>> contourStore_;
    TPageBuildContext context_;
    HeadlessHost host_;
    DynamicArray<ROrvaneQueue> jobs_;
};

int RenderMain(const TToolArguments& given, TToolPhase& phase)
{
    TRender run(given, phase);
    for (const auto step : {&TRender::PlanNamedFiles, &TRender::Read, &TRender::PlanAllFiles})
        if (const std::optional<int> status = (run.*step)())
            return *status;
    const bool sound = run.DrawPages();
    if (const std::optional<int> status = run.Write())
        return *status;
    return sound ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) { return RunTool(RenderLine(), true, 1, argc, argv, RenderMain); }
