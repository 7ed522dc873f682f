// "Print": the page choice by mode, range and thumbnail clicks, when "Print" can be pressed,
// the thumbnails, and the job itself printed to PDF (its pages counted by Ghostscript).
#include "output/PrintChoice.h"
#include "output/ui/TForm18.h"
#include "pages/PagesTestSupport.h"
#include "platform/ui/QtUiServices.h"
#include "support/FakeKorvaHost.h"
#include "support/ScriptedUiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace korva {
namespace {

std::vector<int> ChosenPages(const TPrintChoice& c)
{
    std::vector<int> out;
    for (int i = 0; i < c.PageCount(); ++i)
        if (c.Chosen(i))
            out.push_back(i);
    return out;
}

TEST(PrintChoice, ModesAndRanges)
{
    const struct {
        const char* what;
        int mode;
        const char* from;
        const char* to;
        std::vector<int> expected;
    } cases[] = {
        {"current page", kPrintCurrent, "1", "5", {1}},
        {"all", kPrintAll, "", "", {0, 1, 2, 3, 4}},
        {"range", kPrintRange, "2", "4", {1, 2, 3}},
        {"from past the end", kPrintRange, "7", "9", {4}},
        {"from 0 counts as 1", kPrintRange, "0", "2", {0, 1}},
        {"from above to", kPrintRange, "4", "2", {}},
        {"empty end", kPrintRange, "", "3", {}},
        {"not digits", kPrintRange, "1", "-3", {}},
        {"many digits", kPrintRange, "3", "99999999999999999999", {2, 3, 4}},
        {"picked keeps the choice", kPrintPicked, "", "", {0, 2}},
    };
    for (const auto& c : cases) {
        TPrintChoice choice(5);
        choice.Set(0, true);
        choice.Set(2, true);
        choice.ApplyMode(c.mode, 1, QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        EXPECT_EQ(ChosenPages(choice), c.expected) << c.what;
        EXPECT_EQ(choice.CanPrint(), !c.expected.empty()) << c.what;
    }
    TPrintChoice none(0);
    none.ApplyMode(kPrintCurrent, -1, "", "");
    EXPECT_FALSE(none.CanPrint());
}

TEST(PrintChoice, OnlyCompletePagesPrint)
{
    TPrintChoice choice(4);
    choice.ApplyMode(kPrintAll, 0, "", "");
    choice.Toggle(1);
    EXPECT_EQ(choice.PagesToPrint({true, true, false, true}), (std::vector<int> {0, 3}));
    EXPECT_EQ(choice.PagesToPrint({true}), (std::vector<int> {0}));
}

class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i) {
            ROrvanePage* page = plsizeEx(297, 210, "mm");
            // The last page is still being built.
            if (i < 4)
                plexitEx(page);
            host.pages.push_back(page);
        }
        host.activePage = 1;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("job.pdf"));
    }

    // A complete page whose drawing is a frame along its four edges.
    ROrvanePage* FramedPage()
    {
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        plotEx(page, 0, 0, 3);
        for (auto [x, y] : {std::pair {297.0, 0.0}, {297.0, 210.0}, {0.0, 210.0}, {0.0, 0.0}})
            plotEx(page, x, y, 2);
        plexitEx(page);
        return page;
    }

    int PdfPages()
    {
        const QString gs = QStandardPaths::findExecutable("gs");
        if (gs.isEmpty())
            return -1;
        QProcess process;
        process.start(gs,
            {"-q", "-dNODISPLAY", "-dNOSAFER", "-c",
                "(" + dir.filePath("job.pdf") + ") (r) file runpdfbegin pdfpagecount = quit"});
        process.waitForFinished(30000);
        return process.readAllStandardOutput().trimmed().toInt();
    }

    test::TestHost pages;
    ScriptedUiServices ui;
    FakeKorvaHost host;
    QTemporaryDir dir;
    QPrinter printer {QPrinter::HighResolution};
};

TEST_F(PrintDialog, OpensOnTheCurrentPage)
{
    TForm18 dialog(nullptr, host, printer);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Print");
    EXPECT_TRUE(dialog.RadioButton1->isChecked());
    EXPECT_EQ(ChosenPages(dialog.Choice), std::vector<int> {1});
    EXPECT_TRUE(dialog.Button1->isEnabled());
    EXPECT_EQ(dialog.Edit1->text(), "1");
    EXPECT_EQ(dialog.Edit2->text(), "5");
    EXPECT_FALSE(dialog.Edit1->isEnabled());
    ASSERT_EQ(dialog.Thumbnail.size(), 5u);
    // A page not complete when the dialog opened has an empty thumbnail.
    EXPECT_TRUE(dialog.Thumbnail[4]->Picture().isNull());
    EXPECT_FALSE(dialog.Thumbnail[0]->Picture().isNull());
}

TEST_F(PrintDialog, ThumbnailClicksAndRangesDecideWhetherPrintCanBePressed)
{
    TForm18 dialog(nullptr, host, printer);
    dialog.show();
    // "print all", then a click drops that page and switches to picking.
    dialog.RadioButton2->click();
    QTest::mouseClick(dialog.Thumbnail[2], Qt::LeftButton);
    EXPECT_TRUE(dialog.RadioButton4->isChecked());
    EXPECT_EQ(ChosenPages(dialog.Choice), (std::vector<int> {0, 1, 3, 4}));
    // Dropping the last chosen page disables "Print"; choosing one enables it again.
    for (int i : {0, 1, 3, 4})
        QTest::mouseClick(dialog.Thumbnail[static_cast<size_t>(i)], Qt::LeftButton);
    EXPECT_FALSE(dialog.Button1->isEnabled());
    QTest::mouseClick(dialog.Thumbnail[3], Qt::LeftButton);
    EXPECT_TRUE(dialog.Button1->isEnabled());
    // A range follows every edit; an empty one disables "Print".
    dialog.RadioButton3->click();
    EXPECT_TRUE(dialog.Edit1->isEnabled());
    EXPECT_EQ(ChosenPages(dialog.Choice), (std::vector<int> {0, 1, 2, 3, 4}));
    dialog.Edit1->setText("4");
    dialog.Edit2->setText("2");
    EXPECT_FALSE(dialog.Button1->isEnabled());
    dialog.Edit2->clear();
    QTest::keyClicks(dialog.Edit2, "x5");
    EXPECT_EQ(dialog.Edit2->text(), "5");
    EXPECT_EQ(ChosenPages(dialog.Choice), (std::vector<int> {3, 4}));
    EXPECT_TRUE(dialog.Button1->isEnabled());
    dialog.Edit2->clear();
    dialog.RadioButton1->click();
    dialog.RadioButton3->click();
    EXPECT_FALSE(dialog.Button1->isEnabled());
}

TEST_F(PrintDialog, ThumbnailSheetFollowsThePaperOrientation)
{
    // The white sheet's extent in the thumbnail, for portrait and landscape paper.
    auto sheet = [&](QPageLayout::Orientation orientation) {
        printer.setPageOrientation(orientation);
        TForm18 dialog(nullptr, host, printer);
        dialog.show();
        const QImage picture = dialog.Thumbnail[0]->Picture();
        QRect white;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == qRgb(255, 255, 255))
                    white |= QRect(x, y, 1, 1);
        EXPECT_EQ(picture.pixel(picture.width() - 1, picture.height() - 1), qRgb(128, 128, 128));
        // The landscape page's own frame is wider than high.
        EXPECT_GT(dialog.PageFrame[0][1].x(), dialog.PageFrame[0][3].y());
        return white;
    };
    const QRect portrait = sheet(QPageLayout::Portrait);
    const QRect landscape = sheet(QPageLayout::Landscape);
    EXPECT_GT(portrait.height(), portrait.width());
    EXPECT_GT(landscape.width(), landscape.height());
}

TEST_F(PrintDialog, PrintsTheChosenPagesAsOneJob)
{
    {
        TForm18 dialog(nullptr, host, printer);
        dialog.show();
        dialog.RadioButton3->click();
        dialog.Edit1->setText("2");
        dialog.Edit2->setText("4");
        ASSERT_EQ(ChosenPages(dialog.Choice), (std::vector<int> {1, 2, 3}));
        dialog.Button1->click();
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(printer.docName(), "Orvane");
    EXPECT_TRUE(ui.Texts().isEmpty());
    EXPECT_GE(ui.HourglassCount(), 1);
    EXPECT_EQ(ui.HourglassDepth(), 0);
    const int pages = PdfPages();
    if (pages < 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    EXPECT_EQ(pages, 3);
}

TEST_F(PrintDialog, IncompletePagesAreNotPrintedAndNothingSendsNoJob)
{
    EXPECT_EQ(PrintPages(printer, host.pages, {0, 4, 2}), 2);
    EXPECT_EQ(PdfPages() < 0 ? 2 : PdfPages(), 2);
    QFile::remove(dir.filePath("job.pdf"));
    EXPECT_EQ(PrintPages(printer, host.pages, {4}), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("job.pdf")));
}

// A job that cannot start says why, prints nothing, and leaves the printer's settings free to
// change, so that the next job prints.
TEST_F(PrintDialog, JobThatCannotStartSaysWhyAndLeavesThePrinterUsable)
{
    const struct {
        const char* what;
        QString file; // empty: none chosen
        QString message;
    } cases[] = {
        {"no printer and no file chosen", QString(),
            "Print error: no printer is chosen. Choose a printer, or a file to print to, in File > Page Setup ..."},
        {"file in a folder that does not exist", dir.filePath("none/job.pdf"),
            "Print error: cannot write the file \"" + QDir::toNativeSeparators(dir.filePath("none/job.pdf")) + "\"."},
        {"file that is a folder", dir.path(),
            "Print error: cannot write the file \"" + QDir::toNativeSeparators(dir.path()) + "\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.ClearShown();
        QPrinter job(QPrinter::HighResolution);
        job.setOutputFormat(QPrinter::PdfFormat);
        if (!c.file.isEmpty())
            job.setOutputFileName(c.file);
        EXPECT_EQ(PrintPages(job, host.pages, {0}), 0);
        EXPECT_EQ(ui.Texts(), QStringList {c.message});

        const QString good = dir.filePath("again.pdf");
        QFile::remove(good);
        job.setOutputFileName(good);
        EXPECT_EQ(job.outputFileName(), good);
        ui.ClearShown();
        EXPECT_EQ(PrintPages(job, host.pages, {0, 1}), 2);
        EXPECT_TRUE(ui.Texts().isEmpty());
        EXPECT_TRUE(QFile::exists(good));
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
    const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)\\s+([-0-9.]+)"));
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

// The sheet is the one the printer set-up chose, and the page is replayed unscaled from its top
// left corner: an A4 landscape page fills an A4 landscape sheet to its edges.
TEST_F(PrintDialog, SheetIsThePrinterSetUpsAndThePageStartsAtItsCorner)
{
    const QString path = dir.filePath("job.pdf");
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
    const std::vector<ROrvanePage*> pages {FramedPage(), FramedPage()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        printer.setPageSize(QPageSize(c.size));
        printer.setPageOrientation(c.orientation);
        ASSERT_EQ(PrintPages(printer, pages, {0, 1}), 2);
        EXPECT_TRUE(ui.Texts().isEmpty());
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

// File > "Page Setup ..." on a machine without printers: printing to a PDF file is there and
// chosen, "Properties" offers the paper size and orientation, and what is chosen there is the
// sheet that "Print" prints on.
TEST_F(PrintDialog, PageSetupOffersAPdfFileAndTheSheet)
{
    const QString path = dir.filePath("setup.pdf");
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
        TForm18 dialog(nullptr, host, platform);
        dialog.show();
        dialog.RadioButton2->click();
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    }
    EXPECT_TRUE(ui.Texts().isEmpty());
    const std::vector<QSizeF> sheets = PdfSheets(path);
    ASSERT_EQ(sheets.size(), 4u); // the complete pages
    for (const QSizeF& sheet : sheets) {
        EXPECT_NEAR(sheet.width(), 842, 1.0);
        EXPECT_NEAR(sheet.height(), 595, 1.0);
    }
}

} // namespace
} // namespace korva
