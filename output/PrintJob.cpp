#include "output/PrintJob.h"

#include "output/ExportTypes.h"
#include "pages/CanvasReplay.h"
#include "platform/OutputTarget.h"
#include "platform/PainterCanvas.h"
#include "platform/UiServices.h"

#include <QColor>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <memory>
#include <new>

namespace korva {

namespace {

std::function<void(int)>& PageHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// Why a job on printer cannot start, or empty when it may.
QString NoDestination(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty())
        return QStringLiteral("Print error: no printer is chosen. Choose a printer, or a file to print to, in "
                              "File > Page Setup ...");
    return QString();
}

QString PrintFailure(const QPrinter& printer, const QString& why)
{
    if (!printer.outputFileName().isEmpty())
        return CannotPrintToFileMessage(printer.outputFileName(), why);
    return WithReason(QStringLiteral("Print error: cannot print on \"%1\".").arg(printer.printerName()), why);
}

// As the tools say it: page numbers from 1, 0 for memory that ran out around the job.
QString NotEnoughMemory(int pageNumber)
{
    return pageNumber > 0 ? QStringLiteral("not enough memory to print page %1").arg(pageNumber)
                          : QStringLiteral("not enough memory to print");
}

// A page of the job: its index among the document's pages, and the page.
struct TSheet {
    int index;
    ROrvanePage* page;
};

// The canvas of a grey-scale print into a file: each colour becomes the grey the printer makes
// of it, so that the PDF is the printer's own grey. The canvas' first colours, black and white,
// are greys already.
class TGreyCanvas final : public TCanvas {
public:
    explicit TGreyCanvas(TCanvas& inner)
        : inner_(inner)
        , pen_(inner.PenColor())
        , brush_(inner.BrushColor())
        , font_(inner.FontColor())
    {
    }

    void SetPenColor(TColor color) override
    {
        pen_ = color;
        inner_.SetPenColor(Grey(color));
    }
    TColor PenColor() const override { return pen_; }
    void SetPenWidth(int width) override { inner_.SetPenWidth(width); }
    int PenWidth() const override { return inner_.PenWidth(); }
    void SetPenMode(TPenMode mode) override { inner_.SetPenMode(mode); }
    TPenMode PenMode() const override { return inner_.PenMode(); }
    void SetPenStyle(TPenStyle style) override { inner_.SetPenStyle(style); }
    TPenStyle PenStyle() const override { return inner_.PenStyle(); }

    void SetBrushColor(TColor color) override
    {
        brush_ = color;
        inner_.SetBrushColor(Grey(color));
    }
    TColor BrushColor() const override { return brush_; }
    void SetBrushStyle(TBrushStyle style) override { inner_.SetBrushStyle(style); }
    TBrushStyle BrushStyle() const override { return inner_.BrushStyle(); }

    void SetFont(const TLogFont& font) override { inner_.SetFont(font); }
    void SetFontColor(TColor color) override
    {
        font_ = color;
        inner_.SetFontColor(Grey(color));
    }
    TColor FontColor() const override { return font_; }

    void MoveTo(int x, int y) override { inner_.MoveTo(x, y); }
    void LineTo(int x, int y) override { inner_.LineTo(x, y); }
    TPoint PenPos() const override { return inner_.PenPos(); }
    void Polyline(const std::vector<TPoint>& points) override { inner_.Polyline(points); }
    void PolyBezier(const TPoint points[4]) override { inner_.PolyBezier(points); }
    void TextOut(int x, int y, const QString& text) override { inner_.TextOut(x, y, text); }
    int TextWidth(const QString& text) override { return inner_.TextWidth(text); }
    int TextHeight(const QString& text) override { return inner_.TextHeight(text); }
    void FillRect(const QRect& rect) override { inner_.FillRect(rect); }
    void Rectangle(const QRect& rect) override { inner_.Rectangle(rect); }

    QRect ClipRect() const override { return inner_.ClipRect(); }
    void SetClipPolygons(const std::vector<std::vector<TPoint>>& polygons) override
    {
        inner_.SetClipPolygons(polygons);
    }
    void SetClipRect(const QRect& rect) override { inner_.SetClipRect(rect); }
    void ResetClip() override { inner_.ResetClip(); }

private:
    // The printer's grey: qGray of the colour, the same on red, green and blue.
    static TColor Grey(TColor color)
    {
        const int grey = qGray(ColorRed(color), ColorGreen(color), ColorBlue(color));
        return RGBColor(grey, grey, grey);
    }

    TCanvas& inner_;
    TColor pen_;
    TColor brush_;
    TColor font_;
};

// The PDF writer's way into the file opened for the job. The writer writes forward only; what
// the file refuses (a full disk, a pipe nobody reads) stays with the file, with its reason.
class TOutputDevice final : public QIODevice {
public:
    explicit TOutputDevice(TOutputFile& file)
        : file_(file)
    {
        QIODevice::open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }
    bool Failed() const { return !file_.Ok(); }
    // The job is being ended: the first write of its end runs the tests' page hook.
    void Ending() { ending_ = true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (ending_) {
            ending_ = false;
            if (PageHook())
                PageHook()(-1);
        }
        return file_.Write(data, size) ? size : -1;
    }

private:
    TOutputFile& file_;
    bool ending_ = false;
};

// How a job ended.
struct TJobEnd {
    // It started and ended well.
    bool ended = false;
    // The page (its number from 1) at which memory ran out; 0 when it did not.
    int outOfMemory = 0;
};

// Ends a painter whose engine cannot end its job for want of memory (its end would do the work
// that ran out of memory again): the engine is taken out of work, and the painter ends without
// it. Should even that run out, the painter is left as it stands, since destroying it would end
// it again and throw out of its destructor, ending the program.
void GiveUp(std::unique_ptr<QPainter>& painter)
{
    try {
        if (QPaintEngine* engine = painter->paintEngine())
            engine->setActive(false);
        painter->end();
    } catch (const std::bad_alloc&) {
        (void)painter.release();
    }
}

// Replays the pages on the device (the printer, or the PDF writer of a file through output) as
// one job. A page that cannot be replayed is reported on its own and the job goes on; a file
// that failed stops it, as the rest would be refused. Memory that runs out ends the job where it
// stands.
TJobEnd RunPrintJob(QPagedPaintDevice& device, const std::vector<TSheet>& sheets, bool grey, TOutputDevice* output)
{
    TJobEnd end;
    auto painter = std::make_unique<QPainter>();
    int at = sheets.front().index;
    bool ok = true;
    try {
        if (!painter->begin(&device))
            return end;
        const double d = device.logicalDpiX();
        bool first = true;
        for (const TSheet& sheet : sheets) {
            at = sheet.index;
            if (PageHook())
                PageHook()(sheet.index);
            if (!first && !device.newPage()) {
                ok = false;
                break;
            }
            first = false;
            PainterCanvas canvas(painter.get());
            TGreyCanvas greyCanvas(canvas);
            TCanvas& drawn = grey ? static_cast<TCanvas&>(greyCanvas) : canvas;
            if (ReplayPage(*sheet.page, drawn, TPageTarget(d, device.height())) != 0)
                UiServices::Instance().ShowMessage(QStringLiteral("Print error"));
            if (output != nullptr && output->Failed()) {
                ok = false;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        end.outOfMemory = at + 1;
        ok = false;
    }
    if (!painter->isActive())
        return end;
    // A file's job is dropped: ending it would only do again the work that ran out of memory.
    // A printer's is ended, so that the printer is free for the next job.
    if (end.outOfMemory > 0 && output != nullptr) {
        GiveUp(painter);
        return end;
    }
    try {
        if (output != nullptr)
            output->Ending();
        ok = painter->end() && ok;
    } catch (const std::bad_alloc&) {
        if (end.outOfMemory == 0)
            end.outOfMemory = at + 1;
        GiveUp(painter);
        return end;
    }
    end.ended = ok;
    return end;
}

// The PDF writer of a job that may be given up (GiveUp): its painter then ended without its
// engine, and no painter is left that would end the job.
class TPdfWriter final : public QPdfWriter {
public:
    using QPdfWriter::QPdfWriter;
    void GivenUp() { painters = 0; }
};

// The PDF writer set up as the user set up the printer: the sheet and its margins (the whole
// sheet, see UseWholeSheet), the resolution, the PDF version, the title and the creator. The
// grey scale is the canvas' (TGreyCanvas).
void SetUpLikePrinter(QPdfWriter& writer, const QPrinter& printer)
{
    writer.setPdfVersion(printer.pdfVersion());
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
}

// Printing to a file: the PDF writer writes the job straight into the new content that
// TOutputFile keeps for the target (a new file beside it, or the waiting content of a file
// written in place or of a stream), and only the whole job takes the target's place. False,
// with why, when it did not.
bool PrintToFile(QPrinter& printer, const std::vector<TSheet>& sheets, const TOutputName& file, QString& why)
{
    // The PDF writer does not go back over what it wrote; on a stream the job waits on disk all
    // the same, so that a job that fails part way sends nothing.
    TOutputFile target(file, TOutputFile::Devices::WriteInPlace, TOutputFile::Order::GoesBack);
    if (!target.Open()) {
        why = target.Failure();
        return false;
    }
    TJobEnd end;
    {
        TOutputDevice device(target);
        TPdfWriter writer(&device);
        SetUpLikePrinter(writer, printer);
        end = RunPrintJob(writer, sheets, printer.colorMode() == QPrinter::GrayScale, &device);
        if (end.outOfMemory > 0)
            writer.GivenUp();
    }
    if (end.outOfMemory > 0)
        why = NotEnoughMemory(end.outOfMemory);
    else if (!target.Ok())
        why = target.Failure();
    else if (!end.ended)
        why = QStringLiteral("the printer did not write the whole job");
    if (!why.isEmpty()) {
        target.Cancel();
        return false;
    }
    if (!target.Commit()) {
        why = target.Failure();
        return false;
    }
    return true;
}

// Prints the sheets on the printer or into its file; false, with why when it is known, when
// the job did not end well.
bool PrintSheets(QPrinter& printer, const std::vector<TSheet>& sheets, const TOutputName* held, QString& why)
{
    const QString file = printer.outputFileName();
    if (!file.isEmpty())
        return PrintToFile(printer, sheets, held != nullptr ? *held : TOutputName(file), why);
    const TJobEnd end = RunPrintJob(printer, sheets, false, nullptr);
    if (end.outOfMemory > 0)
        why = NotEnoughMemory(end.outOfMemory);
    return end.ended && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

} // namespace

void UseWholeSheet(QPrinter& printer) { printer.setFullPage(true); }

void SetPrintPageHook(std::function<void(int)> hook) { PageHook() = std::move(hook); }

int PrintPages(
    QPrinter& printer, const std::vector<ROrvanePage*>& pages, const std::vector<int>& indexes, const TOutputName* file)
{
    std::vector<TSheet> ready;
    for (int i : indexes)
        if (ROrvanePage* page = CompletePage(pages, i))
            ready.push_back({i, page});
    // Nothing to print sends no job at all.
    if (ready.empty())
        return 0;
    // Checked before the job starts: a printer whose job cannot start stays in use and would
    // refuse every later change of its settings.
    if (const QString problem = NoDestination(printer); !problem.isEmpty()) {
        UiServices::Instance().ShowMessage(problem);
        return 0;
    }
    printer.setDocName(QStringLiteral("Orvane"));
    UseWholeSheet(printer);
    QString why;
    bool printed = false;
    try {
        printed = PrintSheets(printer, ready, file, why);
    } catch (const std::bad_alloc&) {
        // Around the pages: opening or putting the file in place.
        why = NotEnoughMemory(0);
    }
    if (!printed) {
        UiServices::Instance().ShowMessage(PrintFailure(printer, why));
        return 0;
    }
    return static_cast<int>(ready.size());
}

} // namespace korva
