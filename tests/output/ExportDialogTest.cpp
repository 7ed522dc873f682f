#include "ExportTestSupport.h"
#include "output/ui/CompressorDialog.h"
#include "output/PageImage.h"
#include "output/ui/TForm17.h"
#include "support/FakeKorvaHost.h"
#include "support/NameBytesFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

// A click on a check or radio button's box (its centre can lie beyond a short caption).
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

class ExportDialog : public ::testing::Test {
protected:
    void Open(int pages, const QString& document = QString())
    {
        // One page list at a time: the page library knows only one.
        form.reset();
        fixture.reset();
        fixture = std::make_unique<ExportPages>(pages);
        host.pages = fixture->pages();
        host.activePage = pages > 1 ? 1 : 0;
        host.documentFile = document;
        form = std::make_unique<TForm17>(nullptr, host);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void ChooseFormat(int index)
    {
        ASSERT_LT(index, static_cast<int>(form->RadioGroup1Items.size()));

        Click(form->RadioGroup1Items[static_cast<size_t>(index)]);
    }
    std::vector<QString> Formats() const
    {
        std::vector<QString> names;
        for (QRadioButton* item : form->RadioGroup1Items)
            names.push_back(item->text());
        return names;
    }

    ScriptedUiServices ui;
    FakeKorvaHost host;
    std::unique_ptr<ExportPages> fixture;
    std::unique_ptr<TForm17> form;
};

TEST_F(ExportDialog, ProposesTheDocumentsFolderAndName)
{
    const QString current = QDir::currentPath() + "/";
    const struct {
        QString document;
        QString folder;
        QString base;
    } cases[] = {
        {"", current, "Untitled"},
        {"   ", current, "Untitled"},
        {"/data/run.Korva", "/data/", "run"},
        {"run.Korva", current, "run"},
        {"C:\\data\\run.Korva", "C:\\data\\", "run"},
    };
    for (const auto& c : cases) {
        Open(1, c.document);
        EXPECT_EQ(form->OutputFolder, c.folder) << c.document.toStdString();
        EXPECT_EQ(form->Edit1->text(), c.base);
        EXPECT_EQ(form->Label7->toolTip(), c.folder);
        EXPECT_EQ(form->Label1->text(), ".bmp");
        EXPECT_EQ(form->windowTitle(), "Export");
    }
}

// An untitled document exports into the current folder, whatever bytes its name holds.
TEST_F(ExportDialog, ProposesTheCurrentFolderByItsBytes)
{
    const NameBytesFolder names;
    ASSERT_EQ(::mkdir(names.At("d\xff").constData(), 0700), 0);
    const QString before = CurrentFolderName();
    ASSERT_TRUE(SetCurrentFolder(names.Named("d\xff")));
    Open(1);
    EXPECT_EQ(form->OutputFolder, names.Named("d\xff") + "/");
    ASSERT_TRUE(SetCurrentFolder(before));
}

TEST_F(ExportDialog, FormatListAndRangeFollowThePageCount)
{
    Open(1);
    EXPECT_EQ(Formats(), (std::vector<QString> {"BMP", "JPEG", "PostScript", "GIF"}));
    EXPECT_EQ(form->FormatIndex(), 0);
    EXPECT_FALSE(form->RadioButton2->isEnabled());
    EXPECT_FALSE(form->RadioButton3->isEnabled());
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->Edit2->isEnabled());
    EXPECT_EQ(form->Edit3->text(), "1");
    EXPECT_EQ(form->LabeledEdit1->text(), "96");
    EXPECT_EQ(form->Edit5->text(), "100");
    EXPECT_TRUE(form->Button1->isEnabled());
    EXPECT_FALSE(form->ProgressBar1->isVisible());

    Open(3);
    EXPECT_EQ(Formats(), (std::vector<QString> {"BMP", "JPEG", "PostScript", "GIF", "AVI"}));
    EXPECT_TRUE(form->RadioButton2->isEnabled());
    EXPECT_EQ(form->Edit3->text(), "3");
    // AVI moves "Current page" to "All pages" and shows the video options.
    ChooseFormat(4);
    EXPECT_FALSE(form->RadioButton1->isEnabled());
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_TRUE(form->GroupBox4->isVisible());
    EXPECT_FALSE(form->GroupBox3->isVisible());
    EXPECT_EQ(form->Label1->text(), ".AVI");
    // JPEG starts from quality 70; GIF offers "Animation" for ranges of two pages or more.
    ChooseFormat(1);
    EXPECT_EQ(form->TrackBar1->value(), 70);
    EXPECT_EQ(form->Edit5->text(), "70");
    EXPECT_TRUE(form->TrackBar1->isVisible());
    EXPECT_EQ(form->Label1->text(), "_#.jpg");
    ChooseFormat(3);
    EXPECT_EQ(form->Edit5->text(), "100");
    EXPECT_FALSE(form->TrackBar1->isVisible());
    EXPECT_TRUE(form->CheckBox1->isEnabled());
    EXPECT_EQ(form->Label1->text(), "_#.gif");
    Click(form->CheckBox1);
    EXPECT_EQ(form->Label1->text(), ".GIF");
    EXPECT_FALSE(form->Numbered);
    Click(form->RadioButton1);
    EXPECT_FALSE(form->CheckBox1->isEnabled());
    EXPECT_TRUE(form->CheckBox1->isChecked());
    ChooseFormat(2);
    EXPECT_FALSE(form->GroupBox3->isVisible());
    EXPECT_EQ(form->Label1->text(), ".PS");
}

TEST_F(ExportDialog, EntriesDecideWhetherOutputIsEnabled)
{
    Open(3);
    Click(form->RadioButton3);
    EXPECT_TRUE(form->Edit2->isEnabled());
    // Each entry: a text that disables "Output", then one that enables it again.
    const struct {
        QLineEdit* edit;
        QString bad;
        QString good;
    } cases[] = {
        {form->Edit3, "4", "3"}, // beyond the last page
        {form->Edit2, "0", "2"},
        {form->Edit3, "1", "3"}, // "to" before "from"
        {form->Edit4, "0", "2"},
        {form->LabeledEdit1, "0", "300"},
        {form->LabeledEdit2, "0", "640"}, // video options count while BMP is chosen
        {form->LabeledEdit3, "0", "480"},
        {form->LabeledEdit4, "x", "25"},
        {form->Edit5, "", "0"},
    };
    for (const auto& c : cases) {
        c.edit->setText(c.bad);
        EXPECT_FALSE(form->Button1->isEnabled()) << c.bad.toStdString();
        c.edit->setText(c.good);
        EXPECT_TRUE(form->Button1->isEnabled()) << c.good.toStdString();
    }
    EXPECT_TRUE(ui.Texts().isEmpty());
    // Quality text and track bar: "150" holds the bar at 100 and stays as typed.
    form->Edit5->setFocus();
    form->Edit5->setText("150");
    EXPECT_EQ(form->TrackBar1->value(), 100);
    EXPECT_EQ(form->Edit5->text(), "150");
    form->Edit5->setText("0");
    EXPECT_EQ(form->TrackBar1->value(), 0);
    // An empty range entry while "From" is checked is reported at once.
    form->Edit2->setText("");
    EXPECT_EQ(ui.Texts(), QStringList {"Invalid page number"});
    EXPECT_FALSE(form->Button1->isEnabled());
}

TEST_F(ExportDialog, OutputWritesTheRangeAndCloses)
{
    Open(3);
    QTemporaryDir dir;
    form->OutputFolder = dir.path() + "/";
    form->Edit1->setText("run");
    Click(form->RadioButton2);
    EXPECT_EQ(form->Label1->text(), "_#.bmp");
    form->LabeledEdit1->setText("10");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    for (const char* name : {"run_1.bmp", "run_2.bmp", "run_3.bmp"})
        EXPECT_EQ(QImage(dir.filePath(name)).size(), QSize(116, 82)) << name;
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Button1->isEnabled());
    EXPECT_EQ(ui.HourglassCount(), 1);
    EXPECT_EQ(ui.HourglassDepth(), 0);
    EXPECT_TRUE(ui.Texts().isEmpty());
}

TEST_F(ExportDialog, VideoAndDocumentFormatsUseTheirWriters)
{
    QTemporaryDir dir;
    const struct {
        int format;
        std::optional<TAviCompressor> compressor;
        const char* file;
        QStringList texts;
    } cases[] = {
        {4, TAviCompressor {TAviCompressor::MotionJpeg, 50}, "run.AVI", {"AVI File Completed"}},
        {4, std::nullopt, nullptr, {}},
        {2, {}, "run.PS", {}},
        {3, {}, "run.GIF", {}},
    };
    for (const auto& c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        ui.ClearShown();
        Open(2);
        form->OutputFolder = dir.path() + "/";
        form->Edit1->setText("run");
        form->LabeledEdit2->setText("64");
        form->LabeledEdit3->setText("48");
        form->LabeledEdit1->setText("5");
        int choices = 0;
        form->ChooseCompressor = [&] {
            ++choices;
            return c.compressor;
        };
        ChooseFormat(c.format);
        if (c.format == 3) {
            Click(form->RadioButton2);
            Click(form->CheckBox1);
        }
        const QString shown = form->Label1->text();
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, c.file ? QStringList {c.file} : QStringList {}) << c.format;
        // The name the dialog showed is the name written, in its letter case.
        if (c.file) {
            EXPECT_EQ("run" + shown, c.file);
        }
        EXPECT_EQ(ui.Texts(), c.texts);
        EXPECT_EQ(choices, c.format == 4 ? 1 : 0);
        EXPECT_EQ(form->result(), QDialog::Accepted);
    }
}

// The dialog's fields take any number of digits: a rate or a frame size no AVI file can hold
// reaches the export, which refuses it with the reason before the compressor is asked (a rate
// above 1000000 was written with a frame time of 0).
TEST_F(ExportDialog, VideoSizesNoFileCanHoldAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    const struct {
        const char *width, *height, *fps;
        QString message;
    } cases[] = {
        {"64", "48", "1000001",
            "The frame rate can be at most 1000000 frames per second: an AVI file holds the time of a frame in "
            "whole microseconds"},
        {"100000", "100000", "30",
            "A video frame of 100000 x 100000 pixels cannot be made: an image can be at most 32767 pixels wide and "
            "high"},
    };
    for (const auto& c : cases) {
        ui.ClearShown();
        Open(2);
        form->OutputFolder = dir.path() + "/";
        form->Edit1->setText("run");
        ChooseFormat(4);
        for (auto [edit, text] :
            {std::pair {form->LabeledEdit2, c.width}, {form->LabeledEdit3, c.height}, {form->LabeledEdit4, c.fps}}) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        int choices = 0;
        form->ChooseCompressor = [&] {
            ++choices;
            return std::optional<TAviCompressor> {TAviCompressor {}};
        };
        ASSERT_TRUE(form->Button1->isEnabled());
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        EXPECT_EQ(ui.Texts(), QStringList {c.message});
        EXPECT_EQ(choices, 0);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

// Full frames whose video cannot fit in an AVI file are refused with that reason before a frame
// is made: with memory too short for such a frame, the user heard "lack of memory" instead and
// never learnt that no memory would do. Motion JPEG frames have no size before they are drawn:
// they meet the short memory, which shows that the frame was asked for there.
TEST_F(ExportDialog, VideoTooLargeForTheFileIsRefusedBeforeAFrameIsMade)
{
    QTemporaryDir dir;
    const struct {
        TAviCompressor compressor;
        QString message;
    } cases[] = {
        {TAviCompressor {}, "The video would be larger than the 1 GB an AVI file can hold"},
        {TAviCompressor {TAviCompressor::MotionJpeg, 75}, "lack of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        ui.ClearShown();
        Open(2);
        form->OutputFolder = dir.path() + "/";
        form->Edit1->setText("run");
        ChooseFormat(4);
        // Two frames of 16000 x 10000, 640 MB each.
        for (auto [edit, text] :
            {std::pair {form->LabeledEdit2, "16000"}, {form->LabeledEdit3, "10000"}, {form->LabeledEdit4, "30"}}) {
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        form->ChooseCompressor = [&c] { return std::optional<TAviCompressor> {c.compressor}; };
        ASSERT_TRUE(form->Button1->isEnabled());
        SetImageMemoryLimit(qint64(64) << 20);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        SetImageMemoryLimit(0);
        EXPECT_EQ(ui.Texts().join(u'\n').toStdString(), c.message.toStdString());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(ExportDialog, FolderButtonAndCancel)
{
    Open(2);
    ui.AnswerFile("/tmp/elsewhere");
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(form->OutputFolder, "/tmp/elsewhere/");
    EXPECT_EQ(ui.Shown().back().kind, TUiKind::SelectDirectory);
    EXPECT_EQ(ui.Shown().back().title, "Select destination folder");
    ui.AnswerCancel();
    QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(form->OutputFolder, "/tmp/elsewhere/");
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(ui.HourglassCount(), 0);
}

TEST(CompressorDialog, OffersFullFramesFirstAndMotionJpegWithAQuality)
{
    TCompressorDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Compressor");
    ASSERT_EQ(dialog.List->count(), 2);
    EXPECT_EQ(dialog.List->currentRow(), 0);
    EXPECT_FALSE(dialog.Quality->isEnabled());
    EXPECT_EQ(dialog.Choice().kind, TAviCompressor::Uncompressed);
    dialog.List->setCurrentRow(1);
    dialog.Quality->setValue(40);
    EXPECT_TRUE(dialog.Quality->isEnabled());
    EXPECT_EQ(dialog.Choice().kind, TAviCompressor::MotionJpeg);
    EXPECT_EQ(dialog.Choice().quality, 40);
    EXPECT_EQ(dialog.QualityLabel->text(), "Quality 40");
}

} // namespace
