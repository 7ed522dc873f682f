// The print job into a file: the PDF is written through the file opened for it (no name is
// opened again, so it works without /proc), it is the PDF the printer itself would make, and a
// job that fails, memory running out included, says why and sends nothing.
#include "ExportTestSupport.h"
#include "output/PrintJob.h"
#include "pages/CanvasReplay.h"
#include "platform/OutputTarget.h"
#include "platform/PainterCanvas.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <new>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {
namespace {

using namespace korva::test;
using Step = TOutputFile::Step;

QByteArray Encoded(const QString& path) { return QFile::encodeName(path); }

ino_t Inode(const QString& path)
{
    struct stat status { };
    return ::lstat(Encoded(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Two coloured pages and one with a filled blue polygon.
struct PrintPagesFixture {
    PrintPagesFixture()
        : pages(2)
    {
        ROrvanePage* page = plsizeEx(297, 210, QStringLiteral("mm"));
        for (auto [x, y] : {std::pair {20.0, 20.0}, {150.0, 30.0}, {80.0, 180.0}})
            pladdpEx(page, x, y);
        plclptEx(page, 0);
        plrgbpEx(page, 0.2, 0.4, 1.0, 0);
        plexitEx(page);
    }
    std::vector<ROrvanePage*>& all() { return pages.pages(); }
    ExportPages pages;
};

// The PDF with its creation time taken out, the one thing two prints of the same pages differ by.
QByteArray Timeless(QByteArray pdf)
{
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).replace(date, QStringLiteral("/CreationDate ()")).toLatin1();
}

// The sheets of a PDF, as their media boxes say them.
std::vector<QByteArray> Sheets(const QByteArray& pdf)
{
    std::vector<QByteArray> boxes;
    for (qsizetype at = 0; (at = pdf.indexOf("/MediaBox [", at)) >= 0; ++at)
        boxes.push_back(pdf.mid(at, pdf.indexOf(']', at) - at));
    return boxes;
}

// The streams of a PDF in the order they stand, inflated where they can be.
std::vector<QByteArray> Streams(const QByteArray& pdf)
{
    std::vector<QByteArray> streams;
    for (qsizetype at = 0; (at = pdf.indexOf(">>\nstream\n", at)) >= 0;) {
        const qsizetype from = at + 10;
        const qsizetype to = pdf.indexOf("\nendstream", from);
        if (to < 0)
            break;
        const QByteArray data = pdf.mid(from, to - from);
        const qsizetype object = pdf.lastIndexOf(" obj\n", at);
        if (pdf.mid(object, at - object).contains("/FlateDecode")) {
            QByteArray sized(4, '\0');
            sized[1] = 1; // a first guess at the size, 64 KiB: Qt doubles it as it needs
            streams.push_back(qUncompress(sized + data));
        } else {
            streams.push_back(data);
        }
        at = to;
    }
    return streams;
}

// Whether two streams draw the same: the same words, and numbers within a millionth of each
// other (the PDF writer writes a colour from its float, the printer a grey from a double).
bool SameDrawing(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> left = a.simplified().split(' ');
    const QList<QByteArray> right = b.simplified().split(' ');
    if (left.size() != right.size())
        return false;
    for (qsizetype i = 0; i < left.size(); ++i) {
        bool leftNumber = false;
        bool rightNumber = false;
        const double x = left[i].toDouble(&leftNumber);
        const double y = right[i].toDouble(&rightNumber);
        if (leftNumber && rightNumber ? std::fabs(x - y) > 1e-6 : left[i] != right[i])
            return false;
    }
    return true;
}

// The pages printed the way Qt's printer prints into a file of its own: the reference.
QByteArray PrintersOwnPdf(const QString& path, const std::vector<ROrvanePage*>& pages, QPrinter::PrinterMode mode,
    const QPageLayout& layout, QPrinter::ColorMode colour)
{
    QPrinter printer(mode);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(layout);
    printer.setColorMode(colour);
    printer.setDocName(QStringLiteral("Orvane"));
    UseWholeSheet(printer);
    {
        QPainter painter(&printer);
        bool first = true;
        for (ROrvanePage* page : pages) {
            if (!first)
                printer.newPage();
            first = false;
            PainterCanvas canvas(&painter);
            ReplayPage(*page, canvas, TPageTarget(printer.logicalDpiX(), printer.height()));
        }
    }
    return ReadAll(path);
}

TEST(PrintJob, FileHoldsThePdfThePrinterItselfWouldWrite)
{
    PrintPagesFixture fixture;
    QTemporaryDir dir;
    const struct {
        const char* what;
        QPrinter::PrinterMode mode;
        QPageLayout layout;
        QPrinter::ColorMode colour;
    } cases[] = {
        {"A4 landscape", QPrinter::HighResolution,
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)), QPrinter::Color},
        {"A4 portrait, grey", QPrinter::HighResolution,
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 20, 5, 20)),
            QPrinter::GrayScale},
        {"Letter landscape at the screen's resolution, grey", QPrinter::ScreenResolution,
            QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF()), QPrinter::GrayScale},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray reference
            = PrintersOwnPdf(dir.filePath("reference.pdf"), fixture.all(), c.mode, c.layout, c.colour);
        ASSERT_TRUE(reference.startsWith("%PDF-"));
        ScriptedUiServices ui;
        QPrinter printer(c.mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(c.layout);
        printer.setColorMode(c.colour);
        printer.setOutputFileName(dir.filePath("job.pdf"));
        ASSERT_EQ(PrintPages(printer, fixture.all(), {0, 1, 2}), 3);
        EXPECT_TRUE(ui.Texts().isEmpty());
        const QByteArray job = ReadAll(dir.filePath("job.pdf"));
        EXPECT_EQ(Sheets(job), Sheets(reference));
        EXPECT_EQ(Sheets(job).size(), 3u);
        const std::vector<QByteArray> drawn = Streams(job);
        const std::vector<QByteArray> wanted = Streams(reference);
        ASSERT_EQ(drawn.size(), wanted.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_TRUE(SameDrawing(drawn[i], wanted[i])) << "stream " << i << ":\n"
                                                          << drawn[i].left(2000).toStdString() << "\nwanted:\n"
                                                          << wanted[i].left(2000).toStdString();
        EXPECT_EQ(printer.colorMode(), c.colour);
    }
}

// The inotify events of a folder.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watch_ = ::inotify_add_watch(fd_, Encoded(folder).constData(), IN_OPEN | IN_CREATE | IN_CLOSE_NOWRITE);
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool Ready() const { return watch_ >= 0; }

    // Reads the events so far: inotify folds an event into the one before it when they are
    // alike, and an open right after the one that made the file would not be seen otherwise.
    void Read()
    {
        alignas(inotify_event) char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? std::string(event->name) : std::string(".");
                if (event->mask & IN_OPEN)
                    ++seen_[name].opened;
                if (event->mask & IN_CREATE)
                    ++seen_[name].made;
                if (event->mask & IN_CLOSE_NOWRITE)
                    ++seen_[name].readOnly;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    struct Seen {
        int opened = 0;
        int made = 0;
        int readOnly = 0; // closed without having been open for writing
    };
    // How often each name in the folder was opened, made and closed after reading alone ("." for
    // the folder itself, "#N" for a file without a name).
    std::map<std::string, Seen> OpenedAndMade()
    {
        Read();
        return seen_;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
    std::map<std::string, Seen> seen_;
};

// Without /proc the printer was handed the new file's name in the target's folder, which it
// opened again, following whatever link another user had put there meanwhile. The job opens no
// name there but the one the new file is made under, and that once; the file it replaces may be
// opened once more, to read alone (its ACL, on a descriptor checked to be the file walked to).
TEST(PrintJob, OpensNoNameInTheTargetsFolderAgain)
{
    PrintPagesFixture fixture;
    for (const bool nameless : {true, false}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::string(nameless ? "" : "a named new file, ") + (existing ? "over a file" : "a new file"));
            TOutputFile::SetNamelessFiles(nameless);
            QTemporaryDir dir;
            const QString path = dir.filePath("job.pdf");
            if (existing) {
                ASSERT_TRUE(WriteAll(path, "earlier"));
            }
            FolderWatch watch(dir.path());
            ASSERT_TRUE(watch.Ready());
            TOutputFile::SetCreatedHook([&watch](int) { watch.Read(); });
            ScriptedUiServices ui;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            EXPECT_EQ(PrintPages(printer, fixture.all(), {0, 1}), 2);
            TOutputFile::SetCreatedHook({});
            // Opened once: when it was made (a file without a name is "#N", made by that open).
            for (const auto& [name, seen] : watch.OpenedAndMade()) {
                SCOPED_TRACE(name);
                if (name == ".")
                    continue; // the walk holds the folder
                const int read = existing && name == "job.pdf" ? std::min(seen.readOnly, 1) : 0;
                EXPECT_LE(seen.opened, 1 + read) << "a name in the folder was opened again";
                if (name[0] != '#') {
                    EXPECT_LE(seen.opened, seen.made + read) << "a name in the folder was opened again";
                }
            }
            EXPECT_TRUE(ui.Texts().isEmpty());
            EXPECT_TRUE(ReadAll(path).startsWith("%PDF-"));
        }
    }
    TOutputFile::SetNamelessFiles(true);
}

// A pipe with room for a whole job and a reader of the test's own.
class JobPipe {
public:
    JobPipe()
    {
        if (::pipe(fds_) == 0) {
            ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
            ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
        }
    }
    ~JobPipe()
    {
        for (const int fd : fds_)
            if (fd >= 0)
                ::close(fd);
    }
    JobPipe(const JobPipe&) = delete;
    JobPipe& operator=(const JobPipe&) = delete;
    QString Name() const { return QStringLiteral("/dev/fd/%1").arg(fds_[1]); }
    // What reached the reader so far.
    QByteArray Read()
    {
        QByteArray got;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0)
            got.append(buffer, n);
        return got;
    }

private:
    int fds_[2] = {-1, -1};
};

// Printing to a stream whose job waits on disk: a job that fails there says the true reason (it
// was "the printer did not write the whole job"), and nothing reaches the stream.
TEST(PrintJob, JobToAStreamThatFailsSaysWhyAndSendsNothing)
{
    PrintPagesFixture fixture;
    const struct {
        const char* what;
        std::function<int(Step, qint64&)> fault;
        int memoryAtPage; // -1: as the job ends; -2: memory does not run out
        QString why;
    } cases[] = {
        {"the temporary folder's disk full", [](Step step, qint64&) { return step == Step::Write ? ENOSPC : 0; }, -2,
            "the temporary folder's disk is full"},
        {"a write error in the temporary folder", [](Step step, qint64&) { return step == Step::Write ? EIO : 0; }, -2,
            "input/output error"},
        {"memory runs out at the third page", {}, 2, "not enough memory to print page 3"},
        {"memory runs out at the first page", {}, 0, "not enough memory to print page 1"},
        {"memory runs out as the job ends", {}, -1, "not enough memory to print page 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobPipe pipe;
        ScriptedUiServices ui;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pipe.Name());
        TOutputFile::SetFaultHook(c.fault);
        SetPrintPageHook([&c](int index) {
            if (index == c.memoryAtPage)
                throw std::bad_alloc();
        });
        EXPECT_EQ(PrintPages(printer, fixture.all(), {0, 1, 2}), 0);
        TOutputFile::SetFaultHook({});
        SetPrintPageHook({});
        EXPECT_EQ(ui.Texts().join(u'\n').toStdString(), CannotPrintToFileMessage(pipe.Name(), c.why).toStdString());
        EXPECT_EQ(pipe.Read().size(), 0);
        // The printer is free for the next job, which goes out whole.
        ui.ClearShown();
        EXPECT_EQ(PrintPages(printer, fixture.all(), {0, 1, 2}), 3);
        EXPECT_TRUE(ui.Texts().isEmpty());
        const QByteArray sent = pipe.Read();
        EXPECT_TRUE(sent.startsWith("%PDF-") && sent.trimmed().endsWith("%%EOF"));
    }
}

// Memory that ran out part way through a file's job: the job was ended all the same, and ending it
// did again the work that had run out of memory (the PDF writer writes out the page it holds,
// then the file's end), which under a real limit ran out once more, and some such prints ended
// in a crash. The job is given up where memory ran out: no page is begun, no byte written and
// nothing ended after that. The first page is large enough (lines at random places) that
// writing it out reaches the file at once.
TEST(PrintJob, AJobThatRanOutOfMemoryIsGivenUpWithoutMoreWork)
{
    ExportPages pages(0);
    ROrvanePage* large = plsizeEx(297, 210, QStringLiteral("mm"));
    std::mt19937 random(64);
    std::uniform_real_distribution<double> across(0.0, 297.0), down(0.0, 210.0);
    plotEx(large, 10, 10, 3);
    for (int i = 0; i < 12000; ++i)
        plotEx(large, across(random), down(random), 2);
    plexitEx(large);
    DrawnPage(2);
    DrawnPage(3);
    QTemporaryDir dir;
    const QString path = dir.filePath("job.pdf");
    ASSERT_TRUE(WriteAll(path, "earlier"));
    // Memory runs out as the job begins the page of that index.
    for (const int at : {1, 2, 0}) {
        SCOPED_TRACE(at);
        ScriptedUiServices ui;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        bool ranOut = false;
        qint64 writtenSince = 0;
        std::vector<int> pageWorkSince; // the pages begun since, -1 for the job's end
        TOutputFile::SetFaultHook([&](Step step, qint64& size) {
            if (ranOut && step == Step::Write)
                writtenSince += size;
            return 0;
        });
        SetPrintPageHook([&](int index) {
            if (ranOut) {
                pageWorkSince.push_back(index);
            } else if (index == at) {
                ranOut = true;
                throw std::bad_alloc();
            }
        });
        EXPECT_EQ(PrintPages(printer, pages.pages(), {0, 1, 2}), 0);
        TOutputFile::SetFaultHook({});
        SetPrintPageHook({});
        EXPECT_TRUE(ranOut);
        EXPECT_EQ(ui.Texts().join(u'\n').toStdString(),
            CannotPrintToFileMessage(path, QStringLiteral("not enough memory to print page %1").arg(at + 1))
                .toStdString());
        EXPECT_EQ(writtenSince, 0) << "bytes written after memory ran out";
        EXPECT_EQ(pageWorkSince, std::vector<int> {}) << "work done after memory ran out";
        EXPECT_EQ(ReadAll(path), "earlier");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList {"job.pdf"});
        // The printer is free for the next job, which goes out whole.
        ui.ClearShown();
        EXPECT_EQ(PrintPages(printer, pages.pages(), {0, 1, 2}), 3);
        EXPECT_TRUE(ui.Texts().isEmpty());
        EXPECT_EQ(Sheets(ReadAll(path)).size(), 3u);
        ASSERT_TRUE(WriteAll(path, "earlier"));
    }
}

// /proc out of the calling thread's sight for the guard's lifetime: the thread takes a mount
// namespace of its own (root only) with an empty file system over /proc.
class ProcHidden {
public:
    ProcHidden()
    {
        hidden_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
    }
    ~ProcHidden()
    {
        if (hidden_)
            ::umount2("/proc", MNT_DETACH);
    }
    ProcHidden(const ProcHidden&) = delete;
    ProcHidden& operator=(const ProcHidden&) = delete;
    bool Hidden() const { return hidden_ && ::access("/proc/self/fd", F_OK) != 0; }

private:
    bool hidden_ = false;
};

// Without /proc, printing in place or to a stream failed with no reason, as the printer had no
// name to open. The job goes into the open file whatever /proc holds.
TEST(PrintJob, PrintsInPlaceAndToAStreamWithoutProc)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs root";
    PrintPagesFixture fixture;
    QTemporaryDir dir;
    const QString path = dir.filePath("job.pdf");
    ASSERT_TRUE(WriteAll(path, "earlier"));
    const ino_t inode = Inode(path);
    JobPipe pipe;
    const QString stream = pipe.Name();
    ScriptedUiServices ui;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    int inPlace = -1;
    int streamed = -1;
    {
        ProcHidden noProc;
        ASSERT_TRUE(noProc.Hidden());
        // The folder takes no new file: the job is written into the file in place.
        TOutputFile::SetFaultHook([](Step step, qint64&) { return step == Step::Create ? EACCES : 0; });
        printer.setOutputFileName(path);
        inPlace = PrintPages(printer, fixture.all(), {0, 1});
        TOutputFile::SetFaultHook({});
        printer.setOutputFileName(stream);
        streamed = PrintPages(printer, fixture.all(), {0, 1});
    }
    EXPECT_EQ(ui.Texts().join(u'\n').toStdString(), "");
    EXPECT_EQ(inPlace, 2);
    EXPECT_EQ(streamed, 2);
    const QByteArray written = ReadAll(path);
    EXPECT_TRUE(written.startsWith("%PDF-") && written.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(Inode(path), inode) << "the file was not written in place";
    const QByteArray sent = pipe.Read();
    EXPECT_TRUE(sent.startsWith("%PDF-") && sent.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(Timeless(sent) == Timeless(written));
}

} // namespace
} // namespace korva
