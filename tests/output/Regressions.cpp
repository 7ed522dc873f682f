// Exports, printing and the update check: inputs that once made them go wrong, one test per
// fault, each named after its input.
#include "ExportTestSupport.h"
#include "PrintDialogRig.h"
#include "ReleaseNoteShape.h"
#include "TextExportRig.h"
#include "UpdateDialogRig.h"
#include "output/AviWriter.h"
#include "output/ImageWriters.h"
#include "output/PageImage.h"
#include "output/PostScriptDocument.h"
#include "output/PrintChoice.h"
#include "output/ReleaseNoteHtml.h"
#include "output/TextExport.h"
#include "output/UpdateCheck.h"
#include "output/ui/TForm18.h"
#include "output/ui/TForm23.h"
#include "platform/OutputTarget.h"
#include "platform/ui/QtUiServices.h"
#include "support/ScopedEnvironment.h"
#include "support/StickyFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace korva;
using namespace korva::test;

namespace {

// An export that opens the FIFO for writing waits for a reader. After a grace time this opens
// the reading end and drains it, so that such an export ends; a writer found there (its bytes,
// or a read that would wait for them), not the time, says that one came to the FIFO.
class FifoRescue {
public:
    explicit FifoRescue(const QString& fifo)
        : name_(QFile::encodeName(fifo))
        , thread_([this] { Run(); })
    {
    }
    ~FifoRescue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool Rescued() const { return rescued_; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::seconds(3), [this] { return stop_; }))
            return;
        lock.unlock();
        // Non-blocking: when the export does not wait on the FIFO there is no writer to meet.
        const int fd = ::open(name_.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0 || (n < 0 && errno == EAGAIN))
                rescued_ = true;
            if (n > 0)
                continue;
            if (n == 0 || errno != EAGAIN) {
                std::lock_guard<std::mutex> again(mutex_);
                if (stop_)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::close(fd);
    }

    QByteArray name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> rescued_ {false};
    std::thread thread_;
};

bool IsFifo(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Every image export to an existing FIFO, directly or through a symlink: the open waited forever for a reader.
TEST(Regression, ExportToExistingFifo)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link-to-pipe");
    ASSERT_TRUE(QFile::link(fifo, link));
    TExportOptions image;
    image.resolution = 10;
    TExportOptions video;
    video.width = 64;
    video.height = 48;
    video.fps = 5;
    const TPageRange range {0, 1, 1};
    using Export = std::function<int(const QString&, ScriptedExportUser&)>;
    const struct {
        const char* what;
        Export save;
        int failure;
        QString message; // %1: the path
    } cases[] = {
        {"BMP", [&](const QString& p, ScriptedExportUser& u) { return SavePageBMP(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1: it is a FIFO."},
        {"JPEG", [&](const QString& p, ScriptedExportUser& u) { return SavePageJPG(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1: it is a FIFO."},
        {"GIF", [&](const QString& p, ScriptedExportUser& u) { return SavePageGIF(fixture.pages(), p, 0, image, u); },
            1, "Unable to write %1: it is a FIFO."},
        {"animated GIF",
            [&](const QString& p, ScriptedExportUser& u) {
                u.ui.Answer(TModalResult::OK);
                return SaveGIFAnimation(fixture.pages(), p, range, image, u);
            },
            1, "Unable to write %1: it is a FIFO."},
        {"PostScript",
            [&](const QString& p, ScriptedExportUser& u) {
                u.ui.Answer(TModalResult::OK);
                TExportOptions titled;
                titled.title = QStringLiteral("x");
                return SavePostScript(fixture.pages(), p, range, titled, u);
            },
            2, "PostScript file open error! Cannot write the file \"%1\": it is a FIFO."},
        {"AVI",
            [&](const QString& p, ScriptedExportUser& u) {
                u.ui.Answer(TModalResult::OK);
                u.onChooseCompressor = [] { return std::optional<TAviCompressor>(TAviCompressor {}); };
                return SaveAVI(fixture.pages(), p, range, video, u);
            },
            3, "Unable to open %1: it is a FIFO."},
    };
    for (const auto& c : cases) {
        for (const QString& path : {fifo, link}) {
            SCOPED_TRACE(std::string(c.what) + " to " + path.toStdString());
            ScriptedExportUser user;
            int result = 0;
            bool rescued = false;
            {
                FifoRescue rescue(fifo);
                result = c.save(path, user);
                rescued = rescue.Rescued();
            }
            EXPECT_FALSE(rescued) << "the export waited on the FIFO for a reader";
            EXPECT_EQ(result, c.failure);
            QStringList texts = user.ui.Texts();
            texts.removeIf([](const QString& text) { return text.endsWith(" already exists. Overwrite?"); });
            EXPECT_EQ(texts, QStringList {c.message.contains(u'%') ? c.message.arg(path) : c.message});
            EXPECT_TRUE(IsFifo(fifo));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                (QStringList {"link-to-pipe", "pipe"}));
        }
    }
}

// An export as root to a symlink planted to another user's file: the file was overwritten and became root's.
TEST(Regression, ExportThroughASymlinkPlantedToAnotherUsersFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user";
    ExportPages fixture(1);
    QTemporaryDir dir;
    TExportOptions image;
    image.resolution = 10;
    const QString foreign = dir.filePath("theirs.bmp");
    ASSERT_TRUE(WriteAll(foreign, "their bytes"));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link(foreign, dir.filePath("planted.bmp")));
    ScriptedExportUser user;
    EXPECT_EQ(SavePageBMP(fixture.pages(), dir.filePath("planted.bmp"), 0, image, user), 1);
    EXPECT_EQ(user.ui.Texts(),
        QStringList {"Unable to write " + dir.filePath("planted.bmp") + ": it is a link to a file of another user."});
    EXPECT_EQ(ReadAll(foreign), "their bytes");
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(foreign).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);

    const QString own = dir.filePath("mine.bmp");
    ASSERT_TRUE(WriteAll(own, "old"));
    ASSERT_TRUE(QFile::link(own, dir.filePath("to-mine.bmp")));
    ScriptedExportUser owner;
    EXPECT_EQ(SavePageBMP(fixture.pages(), dir.filePath("to-mine.bmp"), 0, image, owner), 0);
    EXPECT_TRUE(ReadAll(own).startsWith("BM"));
    EXPECT_TRUE(QFileInfo(dir.filePath("to-mine.bmp")).isSymLink());
}

// A4 landscape pages rendered at 96, 300 and 1 dpi: each image was a pixel too large each way (1123 x 794).
TEST(Regression, A4LandscapePagesRenderedAt96And300And1Dpi)
{
    ExportPages fixture(1);
    ROrvanePage* page = fixture.pages()[0];
    for (const auto& [dpi, width, height] : {std::tuple {96, 1122, 793}, {300, 3507, 2480}, {1, 11, 8}}) {
        const QImage image = RenderPage(page, dpi);
        EXPECT_EQ(image.size(), QSize(width, height)) << dpi;
        ScriptedExportUser user;
        QImage bitmap;
        ASSERT_EQ(CreateBitmap(fixture.pages(), 0, dpi, bitmap, user), 0);
        EXPECT_EQ(bitmap.size(), QSize(width, height)) << dpi;
        EXPECT_EQ(bitmap, image) << dpi;
    }
}

// The sheets of a PDF: each page's /MediaBox in points, in order.
std::vector<QSizeF> PdfSheets(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    std::vector<QSizeF> sheets;
    const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)"));
    for (auto m = box.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        sheets.emplace_back(hit.captured(3).toDouble() - hit.captured(1).toDouble(),
            hit.captured(4).toDouble() - hit.captured(2).toDouble());
    }
    return sheets;
}

// What Ghostscript finds drawn on each sheet, in points from the sheet's lower left corner;
// nothing when Ghostscript is not installed.
std::vector<QRectF> DrawnOnSheets(const QString& path)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        return {};
    QProcess process;
    process.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=bbox", path});
    process.waitForFinished(60000);
    std::vector<QRectF> boxes;
    const QRegularExpression line(QStringLiteral("%%HiResBoundingBox: ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) ([-0-9.]+)"));
    for (auto m = line.globalMatch(QString::fromLatin1(process.readAllStandardError())); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        boxes.push_back(QRectF(QPointF(hit.captured(1).toDouble(), hit.captured(2).toDouble()),
            QPointF(hit.captured(3).toDouble(), hit.captured(4).toDouble())));
    }
    return boxes;
}

// Runs act on the modal dialog that opens once `open` runs, as soon as it shows.
void WhenModalShows(const std::function<void(QWidget&)>& act)
{
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            WhenModalShows(act);
            return;
        }
        act(*modal);
    });
}

// Print with no printer and no file chosen, or to a file that cannot be written: a bare "Print error".
TEST(Regression, PrintWithoutAPrinterOrToAFileThatCannotBeWritten)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const struct {
        const char* what;
        QString file; // empty: none chosen
        QString message;
    } cases[] = {
        {"no printer and no file chosen", QString(),
            "Print error: no printer is chosen. Choose a printer, or a file to print to, in File > Page Setup ..."},
        {"file in a folder that does not exist", rig.dir.filePath("none/job.pdf"),
            "Print error: cannot write the file \"" + QDir::toNativeSeparators(rig.dir.filePath("none/job.pdf"))
                + "\": its folder does not exist."},
        {"file that is a folder", rig.dir.path(),
            "Print error: cannot write the file \"" + QDir::toNativeSeparators(rig.dir.path()) + "\": it is a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.ui.ClearShown();
        QPrinter job(QPrinter::HighResolution);
        job.setOutputFormat(QPrinter::PdfFormat);
        if (!c.file.isEmpty())
            job.setOutputFileName(c.file);
        EXPECT_EQ(PrintPages(job, rig.host.pages, {0}), 0);
        EXPECT_EQ(rig.ui.Texts(), QStringList {c.message});

        const QString good = rig.dir.filePath("again.pdf");
        QFile::remove(good);
        job.setOutputFileName(good);
        EXPECT_EQ(job.outputFileName(), good);
        rig.ui.ClearShown();
        EXPECT_EQ(PrintPages(job, rig.host.pages, {0, 1}), 2);
        EXPECT_TRUE(rig.ui.Texts().isEmpty());
        EXPECT_TRUE(QFile::exists(good));
    }
}

// A PDF printed on A4 landscape sheets: the page came out shifted by the margins and clipped.
TEST(Regression, PdfPrintedOnA4LandscapeSheets)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.dir.filePath("job.pdf");
    const struct {
        const char* what;
        QPageSize::PageSizeId size;
        QPageLayout::Orientation orientation;
        QSizeF sheet; // points
        QRectF drawn; // points, from the sheet's lower left corner
    } cases[] = {
        {"A4 landscape", QPageSize::A4, QPageLayout::Landscape, {842, 595}, {0, 0, 842, 595}},
        {"A4 portrait", QPageSize::A4, QPageLayout::Portrait, {595, 842}, {0, 842 - 595, 595, 595}},
        {"A3 landscape", QPageSize::A3, QPageLayout::Landscape, {1191, 842}, {0, 842 - 595, 842, 595}},
    };
    const std::vector<ROrvanePage*> pages {rig.FramedPage(), rig.FramedPage()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        rig.printer.setPageSize(QPageSize(c.size));
        rig.printer.setPageOrientation(c.orientation);
        ASSERT_EQ(PrintPages(rig.printer, pages, {0, 1}), 2);
        EXPECT_TRUE(rig.ui.Texts().isEmpty());
        const std::vector<QSizeF> sheets = PdfSheets(path);
        ASSERT_EQ(sheets.size(), 2u);
        for (const QSizeF& sheet : sheets) {
            EXPECT_NEAR(sheet.width(), c.sheet.width(), 1.0);
            EXPECT_NEAR(sheet.height(), c.sheet.height(), 1.0);
        }
        const std::vector<QRectF> drawn = DrawnOnSheets(path);
        if (drawn.empty())
            continue; // no Ghostscript: the sheets alone
        ASSERT_EQ(drawn.size(), 2u);
        for (const QRectF& box : drawn) {
            EXPECT_NEAR(box.left(), c.drawn.left(), 1.5);
            EXPECT_NEAR(box.top(), c.drawn.top(), 1.5); // the lower edge, in PDF's upward y
            EXPECT_NEAR(box.right(), c.drawn.right(), 1.5);
            EXPECT_NEAR(box.bottom(), c.drawn.bottom(), 1.5);
        }
    }
}

// On a machine without printers Page Setup showed "Print to File (PDF)" chosen, but File >
// "Print ..." said that no printer was chosen until Page Setup had been confirmed once.
TEST(Regression, PrintWhereAnUnconfirmedPageSetupShows)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    // The default file lies in the home folder, here the test's own.
    ScopedEnvironmentVariable home("HOME", QFile::encodeName(rig.dir.path()));
    QPrinter& platform = PlatformPrinter();
    if (!platform.outputFileName().isEmpty() && platform.outputFileName() != DefaultPrintFile())
        GTEST_SKIP() << "the program's printer was set up by an earlier test of this run";
    QString shownPrinter;
    QString shownFile;
    WhenModalShows([&](QWidget& dialog) {
        auto* printers = dialog.findChild<QComboBox*>("printers");
        auto* file = dialog.findChild<QLineEdit*>("filename");
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers != nullptr && file != nullptr && box != nullptr);
        shownPrinter = printers->currentText();
        shownFile = file->text();
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    QtUiServices services;
    EXPECT_FALSE(services.PrinterSetup());
    EXPECT_EQ(shownPrinter, "Print to File (PDF)");
    EXPECT_EQ(shownFile, rig.dir.filePath("print.pdf"));

    {
        TForm18 dialog(nullptr, rig.host, platform);
        dialog.show();
        dialog.RadioButton2->click();
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    }
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join(u'\n').toStdString();
    EXPECT_EQ(PdfSheets(shownFile).size(), 4u); // the complete pages
}

// File > "Print ..." to a file that was never confirmed in Page Setup (the ~/print.pdf a machine
// without printers starts with): the user's own file of that name became the PDF without a question.
TEST(Regression, PrintOverAnExistingFileNeverConfirmedAsksFirst)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.dir.filePath("print.pdf");
    ASSERT_TRUE(WriteAll(path, "the user's own print.pdf"));
    rig.printer.setOutputFileName(path);
    const QString question = path + " already exists. Overwrite?";
    const auto print = [&](TModalResult answer) {
        if (answer != TModalResult::None)
            rig.ui.Answer(answer);
        rig.ui.ClearShown();
        TForm18 dialog(nullptr, rig.host, rig.printer);
        dialog.show();
        // On the button's mark: its middle may lie past its text, where a click takes nothing.
        QTest::mouseClick(dialog.RadioButton2, Qt::LeftButton, {}, QPoint(6, dialog.RadioButton2->height() / 2));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        return rig.ui.Texts();
    };
    EXPECT_EQ(print(TModalResult::Cancel), QStringList {question});
    EXPECT_EQ(ReadAll(path), "the user's own print.pdf");
    EXPECT_EQ(print(TModalResult::OK), QStringList {question});
    EXPECT_EQ(PdfSheets(path).size(), 4u);
    // Agreed to once, the file is the user's choice for the prints that follow.
    ASSERT_TRUE(WriteAll(path, "again"));
    EXPECT_TRUE(print(TModalResult::None).isEmpty());
    EXPECT_EQ(PdfSheets(path).size(), 4u);
    EXPECT_TRUE(rig.ui.ScriptDone());
}

// Page Setup on a machine without printers: no printer, no PDF file, and no paper or orientation offered.
TEST(Regression, PageSetupOnAMachineWithoutPrinters)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.dir.filePath("setup.pdf");
    QPrinter& platform = PlatformPrinter();
    platform.setPageSize(QPageSize(QPageSize::Letter));
    platform.setPageOrientation(QPageLayout::Portrait);
    bool seen = false;
    WhenModalShows([&](QWidget& dialog) {
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), "Printer Setup");
        auto* printers = dialog.findChild<QComboBox*>("printers");
        ASSERT_NE(printers, nullptr);
        EXPECT_GE(printers->findText("Print to File (PDF)"), 0);
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            EXPECT_EQ(printers->currentText(), "Print to File (PDF)");
        }
        printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        auto* file = dialog.findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        file->selectAll();
        QTest::keyClicks(file, path);
        // The file name's completion list would take the next click.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), "OK");

        WhenModalShows([&](QWidget& properties) {
            auto* size = properties.findChild<QComboBox*>("pageSizeCombo");
            auto* landscape = properties.findChild<QRadioButton*>("landscape");
            auto* propertiesBox = properties.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(size != nullptr && landscape != nullptr && propertiesBox != nullptr);
            size->setCurrentIndex(size->findText("A4"));
            // On its mark: the button is wider than its mark and caption.
            QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(8, landscape->height() / 2));
            EXPECT_TRUE(landscape->isChecked());
            QTest::mouseClick(propertiesBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        auto* propertiesButton = dialog.findChild<QPushButton*>("properties");
        ASSERT_NE(propertiesButton, nullptr);
        ASSERT_TRUE(propertiesButton->isEnabled());
        QTest::mouseClick(propertiesButton, Qt::LeftButton);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QtUiServices services;
    EXPECT_TRUE(services.PrinterSetup());
    ASSERT_TRUE(seen);
    EXPECT_EQ(platform.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(platform.outputFileName(), path);

    {
        TForm18 dialog(nullptr, rig.host, platform);
        dialog.show();
        dialog.RadioButton2->click();
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    }
    EXPECT_TRUE(rig.ui.Texts().isEmpty());
    const std::vector<QSizeF> sheets = PdfSheets(path);
    ASSERT_EQ(sheets.size(), 4u); // the complete pages
    for (const QSizeF& sheet : sheets) {
        EXPECT_NEAR(sheet.width(), 842, 1.0);
        EXPECT_NEAR(sheet.height(), 595, 1.0);
    }
}

// The files and links of a folder, to see that a print left nothing behind.
std::string FolderEntries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)
        .join(u' ')
        .toStdString();
}

std::string CannotWrite(const QString& path, const QString& why)
{
    return CannotPrintToFileMessage(path, why).toStdString();
}

// A FIFO with a reader of the test's own, with room for a whole job: whatever opens it for
// writing comes back at once instead of waiting for ever, and leaves its bytes there.
class FifoWithReader {
public:
    explicit FifoWithReader(const QString& path)
        : path_(path)
    {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
            reader_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        if (reader_ >= 0)
            ::fcntl(reader_, F_SETPIPE_SZ, 1 << 20);
    }
    ~FifoWithReader()
    {
        if (reader_ >= 0)
            ::close(reader_);
    }
    FifoWithReader(const FifoWithReader&) = delete;
    FifoWithReader& operator=(const FifoWithReader&) = delete;
    bool Ready() const { return reader_ >= 0; }
    // Nothing was written into it, and it is still a FIFO.
    bool Untouched() const
    {
        char byte = 0;
        return ::read(reader_, &byte, 1) <= 0 && IsFifo(path_);
    }

private:
    QString path_;
    int reader_ = -1;
};

// Page Setup with a FIFO, a folder or a device as the file to print to: the window froze in
// Qt's own open of the FIFO (for ever, without a reader), and OK did nothing for a folder.
TEST(Regression, PageSetupWithAFifoAFolderOrABlockDeviceAsTheFile)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QDir dir(rig.dir.path());
    const QString fifo = dir.filePath("pipe.pdf");
    const FifoWithReader pipe(fifo);
    ASSERT_TRUE(pipe.Ready());
    ASSERT_TRUE(dir.mkdir("folder.pdf"));
    QList<std::pair<QString, QString>> targets {
        {fifo, "it is a FIFO"}, {dir.filePath("folder.pdf"), "it is a folder"}, {"/dev/null", "it is a device"}};
    const QString block = dir.filePath("block.pdf");
    if (::mknod(QFile::encodeName(block).constData(), S_IFBLK | 0600, makedev(7, 200)) == 0)
        targets.append(std::pair<QString, QString> {block, "it is a device"});
    QPrinter& platform = PlatformPrinter();
    const QString before = platform.outputFileName();
    // Qt's own message boxes, closed as they show so that the test goes on.
    QStringList qtBoxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&qtBoxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            qtBoxes << box->text();
            box->reject();
        }
    });
    closer.start(20);
    for (const auto& [path, why] : targets) {
        SCOPED_TRACE(path.toStdString());
        rig.ui.ClearShown();
        qtBoxes.clear();
        bool stayedOpen = false;
        int checks = -1;
        WhenModalShows([&](QWidget& dialog) {
            auto* printers = dialog.findChild<QComboBox*>("printers");
            auto* file = dialog.findChild<QLineEdit*>("filename");
            auto* box = dialog.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(printers != nullptr && file != nullptr && box != nullptr);
            printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
            file->setText(QDir::toNativeSeparators(path));
            const int before = PrintFileChecks();
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            checks = PrintFileChecks() - before;
            stayedOpen = dialog.isVisible();
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        QtUiServices services;
        EXPECT_FALSE(services.PrinterSetup());
        // OK went through the program's check, not past it (a FIFO with a reader keeps Qt's own
        // open of it from hanging, so the hang alone would not tell).
        EXPECT_EQ(checks, 1);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(rig.ui.Texts().join(u'\n').toStdString(), CannotWrite(path, why));
        EXPECT_TRUE(qtBoxes.isEmpty()) << qtBoxes.join(u'\n').toStdString();
        EXPECT_EQ(platform.outputFileName(), before);
    }
    EXPECT_TRUE(pipe.Untouched()) << "the dialog wrote into the FIFO";
}

// Page Setup with an existing file to print to: the question that Qt's own check asked, after
// opening the file, is asked by the program, and Cancel keeps the dialog open.
TEST(Regression, PageSetupAsksBeforeAnExistingFileIsReplaced)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.dir.filePath("earlier.pdf");
    ASSERT_TRUE(WriteAll(path, "earlier"));
    const QString question = QDir::toNativeSeparators(path) + " already exists. Overwrite?";
    rig.ui.Answer(TModalResult::Cancel);
    rig.ui.Answer(TModalResult::OK);
    // Qt's own question, should it come instead, is closed so that the test goes on.
    QStringList qtBoxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&qtBoxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            qtBoxes << box->text();
            box->reject();
        }
    });
    closer.start(20);
    bool stayedOpen = false;
    const int before = PrintFileChecks();
    WhenModalShows([&](QWidget& dialog) {
        auto* printers = dialog.findChild<QComboBox*>("printers");
        auto* file = dialog.findChild<QLineEdit*>("filename");
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(printers != nullptr && file != nullptr && box != nullptr);
        printers->setCurrentIndex(printers->findText("Print to File (PDF)"));
        file->setText(path);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        stayedOpen = dialog.isVisible();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QtUiServices services;
    EXPECT_TRUE(services.PrinterSetup());
    EXPECT_EQ(PrintFileChecks() - before, 2) << "OK did not go through the program's check";
    EXPECT_TRUE(qtBoxes.isEmpty()) << qtBoxes.join(u'\n').toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rig.ui.Texts(), (QStringList {question, question}));
    EXPECT_EQ(PlatformPrinter().outputFileName(), path);
    EXPECT_EQ(ReadAll(path), "earlier") << "the file is only replaced by a print";

    // Confirmed there, the file is printed over without another question.
    rig.ui.ClearShown();
    {
        TForm18 dialog(nullptr, rig.host, PlatformPrinter());
        dialog.show();
        dialog.Button1->click();
    }
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(ReadAll(path).startsWith("%PDF-"));
}

// Printing to a FIFO, /dev/full, a folder, a dangling symlink or one planted to another user's
// file: the FIFO was opened for writing (for ever, without a reader), /dev/full was reported
// printed, the dangling link made its target and the planted one replaced their file.
TEST(Regression, PrintToAFifoDevFullAFolderOrASymlinkNotToTheUsersOwnFile)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QDir dir(rig.dir.path());
    const QString fifo = dir.filePath("pipe.pdf");
    const FifoWithReader pipe(fifo);
    ASSERT_TRUE(pipe.Ready());
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("to-pipe.pdf")));
    ASSERT_TRUE(dir.mkdir("folder.pdf"));
    ASSERT_TRUE(QFile::link(dir.filePath("made-through-a-link.pdf"), dir.filePath("dangling.pdf")));
    const QString foreign = dir.filePath("theirs.pdf");
    ASSERT_TRUE(WriteAll(foreign, "their bytes"));
    const bool root = ::geteuid() == 0; // only root can give a file to another user
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::link(foreign, dir.filePath("planted.pdf")));
    const std::string before = FolderEntries(dir.path());

    QList<std::pair<QString, QString>> targets {{fifo, "it is a FIFO"}, {dir.filePath("to-pipe.pdf"), "it is a FIFO"},
        {dir.filePath("folder.pdf"), "it is a folder"}, {dir.filePath("dangling.pdf"), "it is a link to nothing"}};
    if (QFileInfo::exists("/dev/full"))
        targets.append(std::pair<QString, QString> {"/dev/full", "the disk is full"});
    if (root)
        targets.append(std::pair<QString, QString> {dir.filePath("planted.pdf"), "it is a link to a file of another user"});
    for (const auto& [path, why] : targets) {
        SCOPED_TRACE(path.toStdString());
        rig.ui.ClearShown();
        rig.printer.setOutputFileName(path);
        EXPECT_EQ(PrintPages(rig.printer, rig.host.pages, {0, 1}), 0);
        EXPECT_EQ(rig.ui.Texts().join(u'\n').toStdString(), CannotWrite(path, why));
        EXPECT_EQ(FolderEntries(dir.path()), before);
        EXPECT_EQ(rig.printer.outputFileName(), path);
    }
    EXPECT_TRUE(pipe.Untouched()) << "the print wrote into the FIFO";
    EXPECT_EQ(ReadAll(foreign).toStdString(), "their bytes");
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(foreign).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, root ? 65534u : ::geteuid());
    if (QFileInfo::exists("/dev/full")) {
        ASSERT_EQ(::stat("/dev/full", &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
    }

    // A symlink to the user's own file: the file is replaced and the link stays.
    const QString own = dir.filePath("mine.pdf");
    ASSERT_TRUE(WriteAll(own, "old"));
    ASSERT_TRUE(QFile::link(own, dir.filePath("to-mine.pdf")));
    rig.ui.ClearShown();
    rig.printer.setOutputFileName(dir.filePath("to-mine.pdf"));
    EXPECT_EQ(PrintPages(rig.printer, rig.host.pages, {0, 1}), 2);
    EXPECT_TRUE(rig.ui.Texts().isEmpty());
    EXPECT_EQ(PdfSheets(own).size(), 2u);
    EXPECT_TRUE(QFileInfo(dir.filePath("to-mine.pdf")).isSymLink());
    EXPECT_EQ(rig.printer.outputFileName(), dir.filePath("to-mine.pdf"));
    EXPECT_EQ(FolderEntries(dir.path()),
        "dangling.pdf folder.pdf mine.pdf pipe.pdf planted.pdf theirs.pdf to-mine.pdf to-pipe.pdf");
}

// Holds the process's file size limit low, as a full disk would stop the writes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN); // writes fail instead of ending the process
        rlimit low = saved_;
        low.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
    bool set_ = false;
};

// Printing over an earlier PDF when the disk fills up: the earlier PDF was emptied and the
// cut-off job reported printed.
TEST(Regression, PrintOverAnEarlierPdfOntoAFullDisk)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString path = rig.dir.filePath("job.pdf");
    ASSERT_EQ(PrintPages(rig.printer, rig.host.pages, {0}), 1);
    const QByteArray earlier = ReadAll(path);
    ASSERT_TRUE(earlier.startsWith("%PDF-"));
    int printed = -1;
    {
        FileSizeLimit full(256);
        ASSERT_TRUE(full.Set());
        printed = PrintPages(rig.printer, rig.host.pages, {0, 1, 2});
    }
    EXPECT_EQ(printed, 0);
    EXPECT_EQ(rig.ui.Texts().join(u'\n').toStdString(), CannotWrite(path, "the file grows too large"));
    EXPECT_TRUE(ReadAll(path) == earlier) << "the earlier PDF was replaced";
    EXPECT_EQ(FolderEntries(rig.dir.path()), "job.pdf");
    EXPECT_EQ(rig.printer.outputFileName(), path);
}

// The writers of a print, an export and a text export, each with the name it writes.
struct NamedWriter {
    const char* what;
    std::function<bool(const QString&)> write; // true when written
    QString message; // %1: the path
};

std::vector<NamedWriter> PrintAndExportWriters(PrintDialogRig& print, TextExportRig& text, ScriptedUiServices& ui)
{
    const auto exportPages = [&print] { return std::vector<ROrvanePage*> {print.host.pages[0], print.host.pages[1]}; };
    return {
        {"print",
            [&print](const QString& path) {
                print.printer.setOutputFileName(path);
                return PrintPages(print.printer, print.host.pages, {0, 1}) == 2;
            },
            "Print error: cannot write the file \"%1\"."},
        {"PostScript",
            [&ui, exportPages](const QString& path) {
                TUiExportUser user;
                if (QFileInfo::exists(path))
                    ui.Answer(TModalResult::OK);
                return SavePostScript(exportPages(), path, TPageRange {0, 2, 1}, TExportOptions {}, user) == 0;
            },
            "PostScript file open error! Cannot write the file \"%1\"."},
        {"BMP",
            [exportPages](const QString& path) {
                TUiExportUser user;
                TExportOptions options;
                options.resolution = 10;
                return SavePageBMP(exportPages(), path, 0, options, user) == 0;
            },
            "Unable to write %1"},
        {"text",
            [&text, &ui](const QString& path) {
                // The reason as korva-render shows it.
                QString why;
                if (TextParametricPlot(path, Curve(0, 1), text.source, &why) == kTextWritten)
                    return true;
                ui.ShowMessage(WithReason(QStringLiteral("Cannot write ") + path, why));
                return false;
            },
            "Cannot write %1"},
    };
}

// The writer refuses path and shows its own message for it, followed by why (the overwrite
// question aside).
void ExpectRefused(const NamedWriter& writer, const QString& path, ScriptedUiServices& ui, const QString& why)
{
    ui.ClearShown();
    EXPECT_FALSE(writer.write(path));
    QStringList texts = ui.Texts();
    texts.removeIf([](const QString& t) { return t.endsWith(" already exists. Overwrite?"); });
    if (!writer.message.isEmpty()) {
        EXPECT_EQ(texts.join(u'\n').toStdString(), WithReason(writer.message.arg(path), why).toStdString());
    }
}

// A link another user planted in a sticky folder open to all, to a private file of the user who
// prints or exports there: the private file became the PDF, the PostScript or the image.
TEST(Regression, PrintOrExportThroughALinkPlantedInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    PrintDialogRig print;
    ASSERT_NO_FATAL_FAILURE(print.Prepare());
    TextExportRig text;
    text.Prepare();
    text.pageStore.pointCount = {{0, 3}, {1, 3}};
    for (const NamedWriter& writer : PrintAndExportWriters(print, text, print.ui)) {
        SCOPED_TRACE(writer.what);
        StickyFolder sticky;
        ASSERT_TRUE(sticky.PlantAsOtherUser("report"));
        const QString planted = sticky.Shared("report");
        ExpectRefused(writer, planted, print.ui, RefusalText(OutputTarget::PlantedLink));
        EXPECT_TRUE(sticky.PrivateUnchanged());
        EXPECT_EQ(FolderEntries(sticky.SharedPath()), "report");
    }
}

// A link another user planted as a folder on the way, in a sticky folder open to all, to a
// private folder of the user: the folders of the name were left to the system, and the private
// file behind the link became the PDF, the PostScript or the image. Then the same link inside an
// ordinary folder of that user's in the shared folder: the rule looked only at the folder that
// held the link, and followed it.
TEST(Regression, PrintOrExportThroughAFolderLinkPlantedInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting a link as another user needs root";
    PrintDialogRig print;
    ASSERT_NO_FATAL_FAILURE(print.Prepare());
    TextExportRig text;
    text.Prepare();
    text.pageStore.pointCount = {{0, 3}, {1, 3}};
    for (const NamedWriter& writer : PrintAndExportWriters(print, text, print.ui)) {
        SCOPED_TRACE(writer.what);
        StickyFolder sticky;
        const QByteArray target = QFile::encodeName(QFileInfo(sticky.PrivateFile()).path());
        const QByteArray link = QFile::encodeName(sticky.Shared("dir"));
        // And an ordinary folder of the other user's there, with such a link inside: its own
        // folder is no shared one, yet what they made below the shared folder is theirs.
        const QByteArray run = QFile::encodeName(sticky.Shared("run44"));
        ASSERT_TRUE(RunAsUnprivilegedUser([&] {
            return ::symlink(target.constData(), link.constData()) == 0 && ::mkdir(run.constData(), 0755) == 0
                && ::symlink(target.constData(), (run + "/out").constData()) == 0;
        }));
        for (const QString& path : {sticky.Shared("dir/private.txt"), sticky.Shared("run44/out/private.txt")}) {
            ExpectRefused(writer, path, print.ui, RefusalText(OutputTarget::PlantedLink));
            EXPECT_TRUE(sticky.PrivateUnchanged());
            EXPECT_EQ(FolderEntries(QString::fromLocal8Bit(target)), "private.txt");
        }
    }
}

// Printing or exporting over the user's own read-only file replaced it with a read-only file
// (and a print, whose new file was made read-only before the printer wrote it, failed when not
// run as root). Every output refuses it and leaves it as it was.
TEST(Regression, PrintOrExportOverTheUsersOwnReadOnlyFile)
{
    PrintDialogRig print;
    ASSERT_NO_FATAL_FAILURE(print.Prepare());
    TextExportRig text;
    text.Prepare();
    text.pageStore.pointCount = {{0, 3}, {1, 3}};
    for (const NamedWriter& writer : PrintAndExportWriters(print, text, print.ui)) {
        SCOPED_TRACE(writer.what);
        const QString path = print.dir.filePath(QStringLiteral("read-only-%1").arg(QString::fromLatin1(writer.what)));
        ASSERT_TRUE(WriteAll(path, "old bytes"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        struct stat before { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &before), 0);
        ExpectRefused(writer, path, print.ui, RefusalText(OutputTarget::ReadOnly));
        struct stat after { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(ReadAll(path), "old bytes");
    }
}

// The target swapped for a link to a private file while the job ran (after the target was looked
// at): the print wrote its PDF by name and followed the link.
TEST(Regression, PrintOrExportTargetSwappedForALinkMeanwhile)
{
    PrintDialogRig print;
    ASSERT_NO_FATAL_FAILURE(print.Prepare());
    TextExportRig text;
    text.Prepare();
    text.pageStore.pointCount = {{0, 3}, {1, 3}};
    const QString secret = print.dir.filePath("secret");
    for (const NamedWriter& writer : PrintAndExportWriters(print, text, print.ui)) {
        SCOPED_TRACE(writer.what);
        ASSERT_TRUE(WriteAll(secret, "secret bytes"));
        const QString path = print.dir.filePath(QStringLiteral("out-%1").arg(QString::fromLatin1(writer.what)));
        TOutputFile::SetExaminedHook([&] { ASSERT_TRUE(QFile::link(secret, path)); });
        print.ui.ClearShown();
        const bool written = writer.write(path);
        TOutputFile::SetExaminedHook({});
        EXPECT_TRUE(written);
        EXPECT_EQ(ReadAll(secret), "secret bytes") << "the write followed the link";
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link was not replaced";
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}

// The system's temporary folder unusable (full, missing): printing to a file on a disk with room
// failed, since the job was printed there first.
TEST(Regression, PrintWithTheSystemTemporaryFolderUnusable)
{
    PrintDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString notAFolder = rig.dir.filePath("not-a-folder");
    ASSERT_TRUE(WriteAll(notAFolder, "a file"));
    ScopedEnvironmentVariable tmp("TMPDIR", QFile::encodeName(notAFolder));
    const QString path = rig.dir.filePath("job.pdf");
    EXPECT_EQ(PrintPages(rig.printer, rig.host.pages, {0, 1}), 2);
    EXPECT_TRUE(rig.ui.Texts().isEmpty()) << rig.ui.Texts().join(u'\n').toStdString();
    EXPECT_EQ(PdfSheets(path).size(), 2u);
    EXPECT_EQ(FolderEntries(rig.dir.path()), "job.pdf not-a-folder");
}

// An update page with an endless body, and one a byte over the cap: read whole, 1.4 GB in ten seconds.
TEST(Regression, UpdatePageWithAnEndlessBody)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QByteArray tooLong = Link(kRunning + 1) + QByteArray(kMaxPageBytes, ' ');
    const struct {
        const char* name;
        LocalWebServer::Page page;
    } cases[] = {
        {"endless body", {200, Link(kRunning + 1), {}, true}},
        {"one byte over", {200, tooLong, {}, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.pages = {{"/archive.html", c.page}, {"/korva_release_note.html", c.page}};
        rig.ui.ClearShown();
        QElapsedTimer clock;
        clock.start();
        TForm23 form(nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000))
            << "the download page was read on past the size limit";
        EXPECT_EQ(rig.ui.Texts(), QStringList {"Sorry, try later"});
        EXPECT_EQ(form.SpeedButton1->text(), "Network trouble");
        EXPECT_FALSE(form.Checking());

        TForm24 notes(nullptr);
        notes.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000))
            << "the release notes were read on past the size limit";
        EXPECT_EQ(notes.WebBrowser1->toPlainText(), "Network trouble");
        EXPECT_LT(clock.elapsed(), kUpdateTimeoutMs);
    }
}

// An http update site redirecting to another host: followed, and that host decided the offered version.
TEST(Regression, UpdateSiteRedirectingToAnotherHost)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    LocalWebServer elsewhere(QHostAddress(QStringLiteral("127.0.0.2")));
    elsewhere.pages = {{"/archive.html", {200, Link(kRunning + 1)}}};
    const QByteArray own = rig.server.Address().toLatin1();
    const QByteArray port = own.mid(own.lastIndexOf(':') + 1).chopped(1);
    const struct {
        const char* name;
        QByteArray location;
        bool followed;
    } cases[] = {
        {"another host over http", elsewhere.Address().toLatin1() + "archive.html", false},
        {"credentials", "http://user:secret@127.0.0.1:" + port + "/moved.html", false},
        {"a local file", "file:///etc/hostname", false},
        {"same site", "/moved.html", true},
        {"localhost", "http://localhost:" + port + "/moved.html", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.pages = {{"/archive.html", {302, "moved", c.location}}, {"/moved.html", {200, Link(kRunning + 1)}}};
        rig.ui.ClearShown();
        TForm23 form(nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.CheckDone; }, 5000));
        if (c.followed) {
            EXPECT_EQ(form.SpeedButton1->text(), "Download now");
            EXPECT_TRUE(rig.ui.Texts().isEmpty());
        } else {
            EXPECT_EQ(form.SpeedButton1->text(), "Network trouble");
            EXPECT_EQ(rig.ui.Texts(), QStringList {"Sorry, try later"});
        }
    }
    EXPECT_TRUE(elsewhere.requested.isEmpty()) << "the other host was asked";
}

// Release notes naming a local picture and style sheet (<img src="file:///dev/zero">): the window read them.
TEST(Regression, ReleaseNotesNamingLocalFiles)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QString picture = rig.dir_.filePath("picture.png");
    QImage(40, 30, QImage::Format_RGB32).save(picture);
    const QString style = rig.dir_.filePath("style.css");
    {
        QFile css(style);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: red; }");
    }
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);
    const QUrl styleUrl = QUrl::fromLocalFile(style);
    rig.server.pages = {{"/korva_release_note.html",
                            {200,
                                "<html><head><link rel=\"stylesheet\" href=\"" + styleUrl.toEncoded()
                                    + "\"></head><body><p>Notes</p><img src=\"" + pictureUrl.toEncoded()
                                    + "\"><img src=\"remote.png\"></body></html>"}},
        {"/remote.png", {200, "not a picture"}}};
    TForm24 notes(nullptr);
    notes.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(notes.WebBrowser1->toPlainText().contains("Notes"));
    QTextDocument* document = notes.WebBrowser1->document();
    for (const auto& [type, url] : {std::pair {int(QTextDocument::ImageResource), pictureUrl},
             std::pair {int(QTextDocument::StyleSheetResource), styleUrl},
             std::pair {int(QTextDocument::ImageResource), QUrl(rig.server.Address() + "remote.png")},
             std::pair {int(QTextDocument::ImageResource), QUrl("remote.png")}}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_FALSE(document->resource(type, url).isValid()) << "the page's resource was read";
    }
    EXPECT_EQ(rig.server.requested, QList<QByteArray> {"/korva_release_note.html"});
}

// A release-note page with "Deep notes" inside `depth` levels of open ... close, after a table
// of its own, with before and after around the levels.
QByteArray NestedNotes(int depth, const QByteArray& open, const QByteArray& close, const QByteArray& before = {},
    const QByteArray& after = {})
{
    QByteArray page = "<html><body><table><tr><td>top</td></tr></table>" + before;
    for (int k = 0; k < depth; ++k)
        page += open;
    page += "Deep notes";
    for (int k = 0; k < depth; ++k)
        page += close;
    return page + after + "</body></html>";
}

// Shows the page in the release-note window and says whether it came up, with its text and
// the nesting of its tables.
struct ShownNotes {
    bool loaded = false;
    QString text;
    int tables = 0;
    qint64 ms = 0;
};

ShownNotes ShowNotes(UpdateDialogRig& rig, const QByteArray& page)
{
    rig.server.pages = {{"/korva_release_note.html", {200, page}}};
    ShownNotes shown;
    QElapsedTimer clock;
    clock.start();
    TForm24 notes(nullptr);
    notes.show();
    shown.loaded = QTest::qWaitFor([&] { return notes.Loaded(); }, 5000);
    QTest::qWait(20);
    shown.ms = clock.elapsed();
    shown.text = notes.WebBrowser1->toPlainText();
    shown.tables = FrameNesting(*notes.WebBrowser1->document());
    return shown;
}

// Release notes of 3,000 nested tables: the text layout overflowed the stack and the program died.
TEST(Regression, PageOfThreeThousandNestedTables)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QByteArray table = "<table><tr><td>";
    const QByteArray tableEnd = "</td></tr></table>";
    const struct {
        QByteArray page;
        int tables;
    } cases[] = {
        {NestedNotes(3000, table, tableEnd), kMaxTableNesting},
        {NestedNotes(kMaxTableNesting + 1, table, tableEnd), kMaxTableNesting},
        {NestedNotes(kMaxTableNesting, table, tableEnd), kMaxTableNesting},
        {NestedNotes(kMaxPageNesting + 1, "<div>", "</div>"), 1},
        {NestedNotes(kMaxPageNesting, "<div>", "</div>"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page.left(60).toStdString());
        const ShownNotes shown = ShowNotes(rig, c.page);
        ASSERT_TRUE(shown.loaded);
        EXPECT_TRUE(shown.text.contains("Deep notes"));
        EXPECT_EQ(shown.tables, c.tables);
    }
}

// Release notes of 3,000 nested tables whose quoted attribute holds "/>", or inside a text area:
// the nesting check took the tags for self-closing or skipped them, the text layout opened every
// table and overflowed the stack, and the program died.
TEST(Regression, ReleaseNotesWithTablesTheNestingCheckMissed)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const QByteArray tableEnd = "</td></tr></table>";
    const struct {
        const char* name;
        QByteArray page;
        int tables;
    } cases[] = {
        {"quoted />", NestedNotes(3000, "<table title='/>'><tr><td>", tableEnd), kMaxTableNesting},
        {"text area", NestedNotes(3000, "<table><tr><td>", tableEnd, "<textarea>", "</textarea>"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownNotes shown = ShowNotes(rig, c.page);
        ASSERT_TRUE(shown.loaded);
        EXPECT_TRUE(shown.text.contains("Deep notes"));
        EXPECT_EQ(shown.tables, c.tables);
    }
}

// Release notes of a few kilobytes that the text layout took a minute over: a table with one row
// of 300 cells and 300 rows (47 s), a list of 20,000 items (21 s), a word of 300,000 letters
// (19 s), a table of 40 rows of 60 cells five tables deep beside a row of 180 cells (30 s). The
// window was frozen meanwhile.
TEST(Regression, ReleaseNotesTheLayoutTookAMinuteOver)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const struct {
        const char* name;
        QByteArray page;
    } cases[] = {
        {"wide table",
            "<table><tr>" + QByteArray("<td>x").repeated(300) + QByteArray("<tr><td>y").repeated(299)
                + "</table>Deep notes"},
        {"long list", "<ul>" + QByteArray("<li>x").repeated(20000) + "</ul>Deep notes"},
        {"long word", QByteArray(300000, 'x') + " Deep notes"},
        {"wide table five tables deep",
            "<table><tr>" + QByteArray("<td>x").repeated(179) + "<td>" + QByteArray("<table><tr><td>").repeated(4)
                + "<table>" + QByteArray("<tr>" + QByteArray("<td>y").repeated(60)).repeated(40) + "</table>"
                + "</table>Deep notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownNotes shown = ShowNotes(rig, c.page);
        ASSERT_TRUE(shown.loaded);
        EXPECT_TRUE(shown.text.contains("Deep notes"));
        EXPECT_LT(shown.ms, 10000);
    }
}

// A release-note page that costs the HTML reader minutes (a hundred thousand open elements, each
// one making it look through all before it): given up, and the window says so.
TEST(Regression, ReleaseNotesTooCostlyToRead)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    const ShownNotes shown = ShowNotes(rig, QByteArray("<div>").repeated(100000));
    ASSERT_TRUE(shown.loaded);
    EXPECT_EQ(shown.text, "The release notes cannot be shown.");
    EXPECT_LT(shown.ms, 5000);
}

// Release notes read against the clock (3 s): a page that one machine read in time was refused on
// a slower or busier one. However slowly it is read, a page now ends the same way.
TEST(Regression, ReleaseNotesShownOrNotByTheMachinesSpeed)
{
    QByteArray notes;
    for (int k = 0; notes.size() < 60000; ++k)
        notes += "<h2>Korva 1.0." + QByteArray::number(k) + "</h2><p>Faster <b>contours</b>.</p><ul><li>GIF</ul>\n";
    QByteArray attributes = "<p";
    for (int k = 0; k < 20000; ++k)
        attributes += " a" + QByteArray::number(k);
    const struct {
        const char* name;
        QByteArray page;
        NoteRead result;
        int slowMs;
    } cases[] = {
        {"release notes", notes, NoteRead::Done, 3200},
        {"3,000 nested tables", NestedNotes(3000, "<table><tr><td>", "</td></tr></table>"), NoteRead::Done, 3200},
        {"a hundred thousand open divs", QByteArray("<div>").repeated(100000), NoteRead::TooCostly, 1000},
        {"a tag of twenty thousand attributes", attributes + ">", NoteRead::TooCostly, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString page = QString::fromUtf8(c.page);
        int steps = 0;
        NoteReadLimits counting;
        counting.pace = [&steps] { ++steps; };
        const NoteReading fast = ReadReleaseNote(page, {}, counting);
        // Slowed down to seconds, evenly over the whole reading, as on a slow machine.
        const int every = std::max(1, steps / c.slowMs);
        int calls = 0;
        NoteReadLimits slowed;
        slowed.pace = [&calls, every] {
            if (++calls % every == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        QElapsedTimer clock;
        clock.start();
        const NoteReading slow = ReadReleaseNote(page, {}, slowed);
        EXPECT_GE(clock.elapsed(), c.slowMs);
        EXPECT_EQ(fast.result, c.result);
        EXPECT_EQ(slow.result, fast.result);
        EXPECT_EQ(slow.work, fast.work);
        EXPECT_TRUE(slow.html == fast.html);
    }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// "Read release note" read the page on the window's thread and waited for it: the window froze
// meanwhile. It now says that it is reading, repaints and answers until the page is shown, and
// closing it ends the reading.
TEST(Regression, ReleaseNotesReadOnTheWindowsThread)
{
    UpdateDialogRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.Prepare());
    rig.server.pages = {{"/korva_release_note.html", {200, "<h1>Korva 1.0.6</h1><p>Faster contours.</p>"}}};
    // The reading is held at its first step until the test lets it go: 1 held, 2 let go.
    auto hold = std::make_shared<std::atomic<int>>(0);
    const auto held = [hold] {
        int waiting = 0;
        hold->compare_exchange_strong(waiting, 1);
        while (hold->load() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    {
        TForm24 notes(nullptr);
        notes.Limits.pace = held;
        notes.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold->load() == 1; }, 5000));
        EXPECT_TRUE(notes.Reading());
        EXPECT_FALSE(notes.Loaded());
        EXPECT_EQ(notes.WebBrowser1->toPlainText(), "Reading the release notes ...");
        EXPECT_EQ(notes.WebBrowser1->viewport()->cursor().shape(), Qt::BusyCursor);
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(5);
        PaintCounter paints(notes.WebBrowser1->viewport());
        notes.WebBrowser1->viewport()->update();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 5000)) << "the window's event loop stood still";
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count >= 1; }, 5000)) << "the window did not repaint";
        EXPECT_EQ(hold->load(), 1) << "the reading ended while held";
        hold->store(2);
        ASSERT_TRUE(QTest::qWaitFor([&] { return notes.Loaded(); }, 5000));
        EXPECT_TRUE(notes.WebBrowser1->toPlainText().contains("Faster contours."));
        EXPECT_NE(notes.WebBrowser1->viewport()->cursor().shape(), Qt::BusyCursor);
    }
    // Closing the window while a long page is read: the reading is held at its first step
    // while the window goes, and once let go it must stop at its next look at the window
    // rather than read on; a page that simply came to its end would not tell the two apart.
    QByteArray longPage;
    for (int k = 0; k < 2000; ++k)
        longPage += "<p>Release 1.0." + QByteArray::number(k) + ": <b>faster</b> contours.</p>\n";
    int steps = 0;
    NoteReadLimits counting;
    counting.pace = [&steps] { ++steps; };
    ASSERT_EQ(ReadReleaseNote(QString::fromUtf8(longPage), {}, counting).result, NoteRead::Done);
    ASSERT_GT(steps, 100);
    rig.server.pages = {{"/korva_release_note.html", {200, longPage}}};
    hold->store(0);
    auto stepsAfterRelease = std::make_shared<std::atomic<int>>(0);
    {
        TForm24 closing(nullptr);
        closing.Limits.pace = [hold, stepsAfterRelease] {
            int waiting = 0;
            if (!hold->compare_exchange_strong(waiting, 1)) {
                ++*stepsAfterRelease;
                return;
            }
            while (hold->load() == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        closing.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold->load() == 1; }, 5000));
    }
    hold->store(2);
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    EXPECT_EQ(stepsAfterRelease->load(), 0) << "the reading went on after the window closed";
}

// Hostile release-note pages, read without the window: the rebuilt page keeps to its own form,
// nests no deeper than the bounds, lays out, and keeps the page's visible text.
TEST(Regression, HostileReleaseNotePages)
{
    const QByteArray table = "<table><tr><td>";
    const QByteArray tableEnd = "</td></tr></table>";
    const struct {
        const char* name;
        QByteArray page;
    } cases[] = {
        {"tables in quoted />", NestedNotes(3000, "<table title='/>'><tr><td>", tableEnd)},
        {"tables in a text area", NestedNotes(3000, table, tableEnd, "<textarea>", "</textarea>")},
        {"tables in the title", NestedNotes(3000, table, tableEnd, "<title>", "</title>Deep notes")},
        {"tables in a script", NestedNotes(3000, table, tableEnd, "<script>", "</script>Deep notes")},
        {"tables in a style", NestedNotes(3000, table, tableEnd, "<style>", "</style>Deep notes")},
        {"tables in a comment", NestedNotes(3000, table, tableEnd, "<!--", "-->Deep notes")},
        {"tables in character data", NestedNotes(3000, table, tableEnd, "<svg><![CDATA[", "]]></svg>")},
        {"unclosed tables", NestedNotes(3000, table, {})},
        {"unclosed lists", NestedNotes(3000, "<ul><li>", {})},
        {"unclosed emphasis", NestedNotes(3000, "<b><i><em><strong>", {})},
        {"misnested emphasis", NestedNotes(3000, "<b><i>", "</b></i>")},
        {"misnested tables and blocks", NestedNotes(3000, "<table><tr><td><div><p>", "</table></div></p>")},
        {"tables in a paragraph without a doctype", NestedNotes(3000, "<p><table><tr><td>", tableEnd)},
        {"tables of captions", NestedNotes(3000, "<table><caption>", "</caption></table>")},
        // A page of a megabyte nested all the way: deeper than any recursion over it could go.
        {"a megabyte of nested tables", QByteArray(table).repeated(int(kMaxPageBytes / table.size() - 10))},
    };
    // The rebuild is tried on every page however costly its parse; with the usual budget the
    // costliest are given up by the count, never by the clock.
    NoteReadLimits unlimited;
    unlimited.work = std::numeric_limits<qint64>::max();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteRead usual = ReadReleaseNote(QString::fromUtf8(c.page)).result;
        EXPECT_TRUE(usual == NoteRead::Done || usual == NoteRead::TooCostly);
        const std::optional<QString> html = ReleaseNoteHtml(QString::fromUtf8(c.page), {}, unlimited);
        ASSERT_TRUE(html.has_value());
        const NoteShape shape = ShapeOf(*html);
        EXPECT_TRUE(shape.fault.isEmpty()) << shape.fault.toStdString();
        EXPECT_LE(shape.depth, kMaxPageNesting);
        EXPECT_LE(shape.tables, kMaxTableNesting);
        QString text;
        EXPECT_LE(LaidOutTableNesting(*html, &text), kMaxTableNesting);
        if (c.page.contains("Deep notes")) {
            EXPECT_TRUE(text.contains("Deep notes"));
        }
    }
}

// A parametric frame that cannot be written over an earlier export of it: the earlier file was
// deleted, and where the file was written in place, emptied.
TEST(Regression, FailedParametricFrameOverAnEarlierExport)
{
    TextExportRig rig;
    rig.Prepare();
    rig.pageStore.pointCount = {{0, 3}, {2, 3}};
    // Different running grids: an earlier export of the frame stays as it was.
    const QString path = rig.Path("grids.TXT");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_EQ(TextParametricPlot(path, Curve(0, 2), rig.source), kTextFrameFailed);
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(QDir(rig.dir.path()).entryList(QDir::Files), QStringList {"grids.TXT"}) << "no temporary file is left";

    // The same in a folder that takes no new file, where the file is written in place: it was
    // emptied as soon as it was opened. As root the writer becomes another user, whom the
    // folder (root's) refuses new files.
    const QString folder = rig.Path("no-new-files");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString inPlace = folder + "/grids.TXT";
    ASSERT_TRUE(QFile::copy(path, inPlace));
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(rig.dir.path()).constData(), 0755), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(inPlace).constData(), kUnprivilegedId, kUnprivilegedId), 0);
    } else {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }
    const auto fail = [&] { return TextParametricPlot(inPlace, Curve(0, 2), rig.source) == kTextFrameFailed; };
    EXPECT_TRUE(root ? RunAsUnprivilegedUser(fail) : fail());
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(ReadText(inPlace), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"grids.TXT"});
}

// Text export to a FIFO, a symlink to it or a device node: each was replaced by a regular file.
TEST(Regression, TextExportToAFifoOrADeviceNode)
{
    TextExportRig rig;
    rig.Prepare();
    rig.pageStore.pointCount = {{0, 3}, {1, 3}};
    const QString fifo = rig.Path("pipe.TXT");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = rig.Path("link.TXT");
    ASSERT_TRUE(QFile::link(fifo, link));
    // A node of the null device of its own, so that a failure replaces nothing of the system's.
    const QString device = rig.Path("null.TXT");
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    auto type = [](const QString& path) {
        struct stat status { };
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0u;
    };
    for (const QString& path : {fifo, link, device}) {
        if (path == device && !haveDevice)
            continue; // making a device node needs root
        SCOPED_TRACE(path.toStdString());
        const unsigned before = type(path);
        EXPECT_EQ(TextParametricPlot(path, Curve(0, 1), rig.source), kTextCannotWrite);
        EXPECT_EQ(type(path), before);
    }
    EXPECT_TRUE(IsFifo(fifo));
}

} // namespace
