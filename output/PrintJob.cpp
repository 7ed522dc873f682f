#include "output/PrintJob.h"

#include "output/ExportTypes.h"
#include "pages/CanvasReplay.h"
#include "platform/OutputTarget.h"
#include "platform/PainterCanvas.h"
#include "platform/UiServices.h"

#include <QPainter>
#include <QPrinter>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {

namespace {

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
    return QStringLiteral("Print error: cannot print on \"%1\".").arg(printer.printerName());
}

// Replays the pages on the printer as one job; false when the job did not start or did not end
// well. A page that cannot be replayed is reported on its own and the job goes on.
bool RunPrintJob(QPrinter& printer, const std::vector<ROrvanePage*>& pages)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double d = printer.logicalDpiX();
    bool ok = true;
    bool first = true;
    for (ROrvanePage* page : pages) {
        if (!first && !printer.newPage()) {
            ok = false;
            break;
        }
        first = false;
        PainterCanvas canvas(&painter);
        if (ReplayPage(*page, canvas, TPageTarget(d, printer.height())) != 0)
            UiServices::Instance().ShowMessage(QStringLiteral("Print error"));
    }
    ok = painter.end() && ok;
    return ok && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// Points the printer at another file for one job and gives it its own file name back on every
// way out, so that the printer keeps the user's choice whatever became of the job.
class TPrintElsewhere {
public:
    TPrintElsewhere(QPrinter& printer, const QString& elsewhere)
        : printer_(printer)
        , own_(printer.outputFileName())
    {
        printer_.setOutputFileName(elsewhere);
    }
    ~TPrintElsewhere() { printer_.setOutputFileName(own_); }
    TPrintElsewhere(const TPrintElsewhere&) = delete;
    TPrintElsewhere& operator=(const TPrintElsewhere&) = delete;

private:
    QPrinter& printer_;
    QString own_;
};

bool ReadAt(int fd, char* data, size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, at);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        at += got;
    }
    return true;
}

// Whether the file holds a whole PDF: the PDF writer does not report a failed write, and a full
// disk leaves the file without its end mark.
bool WholePdf(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0 || status.st_size < 16)
        return false;
    char head[5];
    const off_t tailSize = std::min<off_t>(status.st_size, 64);
    QByteArray tail(static_cast<qsizetype>(tailSize), Qt::Uninitialized);
    return ReadAt(fd, head, sizeof head, 0) && std::memcmp(head, "%PDF-", sizeof head) == 0
        && ReadAt(fd, tail.data(), static_cast<size_t>(tailSize), status.st_size - tailSize)
        && tail.trimmed().endsWith("%%EOF");
}

// Printing to a file: the job is printed straight into the new content that TOutputFile keeps
// for the target (a new file beside it, or a file on disk for a stream or a file written in
// place), and only a whole PDF takes the target's place. False, with why when it is known, when
// it did not.
bool PrintToFile(QPrinter& printer, const std::vector<ROrvanePage*>& pages, const QString& file, QString& why)
{
    // The printer opens the file again by name and it is read back before Commit.
    TOutputFile target(file, TOutputFile::Devices::WriteInPlace, TOutputFile::Order::GoesBack);
    if (!target.Open()) {
        why = target.Failure();
        return false;
    }
    // Not ending in ".pdf": such a name would switch a printer's output to PDF.
    const QString sheetsName = target.ReopenName();
    if (sheetsName.isEmpty())
        return false;
    bool printed = false;
    {
        // The printer writes the file itself: past the file size limit it gets an error too.
        TQuietWrites quiet;
        TPrintElsewhere elsewhere(printer, sheetsName);
        printed = RunPrintJob(printer, pages);
    }
    if (!printed || !WholePdf(target.Descriptor())) {
        target.Cancel();
        why = QStringLiteral("the printer did not write the whole job");
        return false;
    }
    if (!target.Commit()) {
        why = target.Failure();
        return false;
    }
    return true;
}

} // namespace

void UseWholeSheet(QPrinter& printer) { printer.setFullPage(true); }

int PrintPages(QPrinter& printer, const std::vector<ROrvanePage*>& pages, const std::vector<int>& indexes)
{
    std::vector<ROrvanePage*> ready;
    for (int i : indexes)
        if (ROrvanePage* page = CompletePage(pages, i))
            ready.push_back(page);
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
    const QString file = printer.outputFileName();
    QString why;
    const bool printed = file.isEmpty() ? RunPrintJob(printer, ready) : PrintToFile(printer, ready, file, why);
    if (!printed) {
        UiServices::Instance().ShowMessage(PrintFailure(printer, why));
        return 0;
    }
    return static_cast<int>(ready.size());
}

} // namespace korva
