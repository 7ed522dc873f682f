// "Print": the page choice by mode, range and thumbnail clicks, when "Print" can be pressed,
// the thumbnails, and the job itself printed to PDF (its pages counted by Ghostscript).
#include "PrintDialogRig.h"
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
    // Asks Chosen for each index, giving the chosen pages as 0-based indices in ascending order.
    for (int i = 0; i < c.PageCount(); ++i)
        if (c.Chosen(i))
            out.push_back(i);
    return out;
}

// Every case starts on five pages with pages 0 and 2 set and current index 1. The range texts are
// 1-based and inclusive, so "2" to "4" gives {1,2,3}. A from past the end gives the last page, "0"
// counts as 1, and a 20-digit to reaches the end. An empty, non-digit or reversed range chooses
// nothing, and picked mode keeps the earlier sets.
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
    // With no pages and no current page (-1) there is nothing to print.
    none.ApplyMode(kPrintCurrent, -1, "", "");
    EXPECT_FALSE(none.CanPrint());
}

TEST(PrintChoice, OnlyCompletePagesPrint)
{
    // All four are chosen, and Toggle(1) drops page 1. The flags mark page 2 incomplete, so {0,3}
    // remains. With one flag, only page 0 is returned, so chosen pages past the flags list are
    // left out.
    TPrintChoice choice(4);
    choice.ApplyMode(kPrintAll, 0, "", "");
    choice.Toggle(1);
    EXPECT_EQ(choice.PagesToPrint({true, true, false, true}), (std::vector<int> {0, 3}));
    EXPECT_EQ(choice.PagesToPrint({true}), (std::vector<int> {0}));
}

class PrintDialog : public ::testing::Test, protected test::PrintDialogRig {
protected:
    void SetUp() override { Prepare(); }
};

// The rig's active page 1 is chosen, and the range edits hold the first page and the page count,
// disabled outside range mode.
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

// RadioButton2 is all, RadioButton3 range and RadioButton4 picked; Button1 is Print.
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
    // The edit refuses the "x", so only "5" lands, making the range 4 to 5, which is indices
    // {3,4}.
    QTest::keyClicks(dialog.Edit2, "x5");
    EXPECT_EQ(dialog.Edit2->text(), "5");
    EXPECT_EQ(ChosenPages(dialog.Choice), (std::vector<int> {3, 4}));
    EXPECT_TRUE(dialog.Button1->isEnabled());
    dialog.Edit2->clear();
    // Leaving range mode and coming back reapplies the edits, and the empty to edit still chooses
    // nothing.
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
        // The bottom-right pixel lies outside the sheet and is grey.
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
    // At least one hourglass was shown, and each one shown was taken down again.
    EXPECT_EQ(ui.HourglassDepth(), 0);
    const int pages = PdfPages();
    // PdfPages gives -1 when Ghostscript is not found.
    if (pages < 0)
        GTEST_SKIP() << "Ghostscript is not installed";
    EXPECT_EQ(pages, 3);
}

TEST_F(PrintDialog, IncompletePagesAreNotPrintedAndNothingSendsNoJob)
{
    // Page 4 is the incomplete one, so only pages 0 and 2 print.
    EXPECT_EQ(PrintPages(printer, host.pages, {0, 4, 2}), 2);
    // Without Ghostscript the comparison is 2 with 2, so the count is checked only where it can be
    // read.
    EXPECT_EQ(PdfPages() < 0 ? 2 : PdfPages(), 2);
    QFile::remove(dir.filePath("job.pdf"));
    // With no complete page to print, no file is created at all.
    EXPECT_EQ(PrintPages(printer, host.pages, {4}), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("job.pdf")));
}

} // namespace
} // namespace korva
