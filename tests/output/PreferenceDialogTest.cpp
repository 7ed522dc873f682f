// The "Preference" dialog over a stand-in main window and an empty preferences folder.
#include "output/ui/TForm19.h"

#include "platform/Registry.h"
#include "support/FakeKorvaHost.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedUiServices.h"
#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace korva;

namespace {

// Each test gets a fresh folder as `XDG_CONFIG_HOME`, so `Registry` reads and writes go there and
// start empty. Dialog messages go to `ui` and the values come from the fake host.
class PreferenceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Font 1 is italic and font 0 has weight 600; the rest are upright at 400. PostScript
        // names run `Helvetica0` to `Helvetica3`.
        for (int k = 0; k < 4; ++k) {
            host.tables.PlotFont[k]
                = {k == 1, k == 0 ? 600 : 400, QStringLiteral("DejaVu Sans"), QStringLiteral("Helvetica%1").arg(k)};
        }
        // Pens 2 and 3 fill `LabeledEdit4` and `LabeledEdit5`; pen 2's colour shows as
        // `ContourColor` and pen 3's as `VectorColor`.
        host.tables.PlotPen[2] = {0.75, 0x0000FF};
        host.tables.PlotPen[3] = {1.25, 0x00FF00};
        host.lineWidth = 0.5;
        host.fitWindow = 0;
        // Has a fraction, to show the dialog displays it as "123".
        host.startupRatio = 123.9;
        host.threadCount = 6;
        host.maxValueCount = 5000000;
        // Set to true so the test can show that opening the dialog clears it.
        host.redraw = true;
    }
    // The dialog is destroyed while `ui`, `host` and the environment variable still exist.
    void TearDown() override { form.reset(); }
    // The dialog reads the host when it is built, so tests change `host` before calling this.
    void Open()
    {
        form = std::make_unique<TForm19>(nullptr, host);
        form->show();
    }
    // Gives `std::nullopt` when the key cannot be opened, which lets tests tell a missing value
    // from an empty one.
    static std::optional<QString> Stored(const char* name)
    {
        Registry registry(true);
        if (!registry.OpenKey("Software\\Tamir\\Korva", false))
            return std::nullopt;
        return registry.ReadString(QString::fromLatin1(name));
    }

    // Declared before `configHome_`, so the folder exists before the variable is set to its path.
    QTemporaryDir dir_;
    ScopedEnvironmentVariable configHome_ {"XDG_CONFIG_HOME", dir_.path().toLocal8Bit()};
    ScriptedUiServices ui;
    FakeKorvaHost host;
    std::unique_ptr<TForm19> form;
};

TEST_F(PreferenceDialogTest, ShowsTheMainWindowsValuesAndOkStoresThem)
{
    Open();
    // Opening the dialog clears the host's redraw flag.
    EXPECT_FALSE(host.redraw); // cleared on opening
    EXPECT_EQ(form->windowTitle(), "Preference");
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_TRUE(form->Edit1->isEnabled());
    EXPECT_EQ(form->Edit1->text(), "123");
    EXPECT_EQ(form->LabeledEdit1->text(), "6");
    EXPECT_EQ(form->LabeledEdit2->text(), "5000000");
    const char* captions[] = {"Frame title font", "Axis title font", "Axis digit font", "Curve label font"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(form->FontLabel[k], nullptr);
        EXPECT_EQ(form->FontLabel[k]->text(), captions[k]);
        // One row per font, in order, the caption left of its face list; wider than the old 140
        // pixels, for captions drawn in a wide face.
        if (k > 0) {
            EXPECT_GE(form->FontLabel[k]->y(), form->FontLabel[k - 1]->geometry().bottom());
        }
        EXPECT_LE(form->FontLabel[k]->geometry().right(), form->FontCombo[k]->x());
        EXPECT_TRUE(form->FontLabel[k]->geometry().intersects(
            QRect(0, form->FontCombo[k]->y(), form->width(), form->FontCombo[k]->height())));
        EXPECT_GE(form->FontLabel[k]->width(), 140);
        EXPECT_EQ(form->FontCombo[k]->currentText(), "DejaVu Sans");
        EXPECT_EQ(form->PSFontEdit[k]->text(), QStringLiteral("Helvetica%1").arg(k));
        EXPECT_EQ(form->ItalicCheck[k]->isChecked(), k == 1);
        EXPECT_EQ(form->FontLabel[k]->font().italic(), k == 1);
    }
    // Weight 600 counts as bold.
    EXPECT_TRUE(form->BoldCheck[0]->isChecked());
    EXPECT_TRUE(form->FontLabel[0]->font().bold());
    EXPECT_EQ(form->LabeledEdit3->text(), "0.5");
    EXPECT_EQ(form->LabeledEdit4->text(), "0.75");
    EXPECT_EQ(form->LabeledEdit5->text(), "1.25");
    EXPECT_EQ(form->ContourColor, 0x0000FF);
    EXPECT_FALSE(form->SpeedButton1->icon().isNull());
    EXPECT_TRUE(form->Button1->isEnabled());

    // Edits: italic on font 3, a new vector colour, a ratio and a capacity.
    QTest::mouseClick(form->ItalicCheck[2], Qt::LeftButton);
    EXPECT_TRUE(form->FontLabel[2]->font().italic());
    // Queues the colour the colour dialog will return when `SpeedButton2` is clicked.
    ui.AnswerColor(0x123456);
    QTest::mouseClick(form->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(form->VectorColor, 0x123456);
    form->Edit1->setText("250");
    // The largest int is still accepted.
    form->LabeledEdit2->setText("2147483647");
    QTest::mouseClick(form->Button1, Qt::LeftButton);

    EXPECT_TRUE(ui.Texts().isEmpty()) << ui.Texts().join('|').toStdString();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(host.redraw);
    EXPECT_EQ(host.tables.PlotFont[0].weight, 800); // shown bold, stored as 800
    EXPECT_EQ(host.tables.PlotFont[1].weight, 400);
    EXPECT_TRUE(host.tables.PlotFont[2].italic);
    EXPECT_EQ(host.tables.PlotPen[3].color, 0x123456);
    EXPECT_EQ(host.startupRatio, 250.0);
    EXPECT_EQ(host.maxValueCount, 2147483647);
    // Stored keys count from 1: font index 0 is `#001` and pen index 3 is `#004`.
    EXPECT_EQ(Stored("#001 Weight"), "800");
    EXPECT_EQ(Stored("#003 Italic"), "1");
    EXPECT_EQ(Stored("#004 Color"), QString::number(0x123456));
    EXPECT_EQ(Stored("startup ratio"), "250");
    EXPECT_EQ(Stored("MaxValueCount"), "2147483647");
    // The font rows are freed when the dialog closes.
    EXPECT_EQ(form->FontLabel[0], nullptr);
}

TEST_F(PreferenceDialogTest, FitScreenKeepsTheRatioOutOfTheMainWindowAndTheStore)
{
    host.fitWindow = 1;
    Open();
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_FALSE(form->Edit1->isEnabled());
    // Out of range for the ratio, but ignored while fit is chosen.
    form->Edit1->setText("0"); // not used while the window is fitted
    EXPECT_TRUE(form->Button1->isEnabled());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(host.fitWindow, 1);
    EXPECT_EQ(host.startupRatio, 123.9);
    EXPECT_EQ(Stored("fit window"), "1");
    // No ratio is written while fit is chosen, not even the old one.
    EXPECT_FALSE(Stored("startup ratio"));
}

TEST_F(PreferenceDialogTest, OkIsEnabledOnlyWhileEveryFieldIsInRange)
{
    Open();
    struct Case {
        // A pointer to member lets one loop reach each edit on the dialog.
        QLineEdit* TForm19::*field;
        const char* bad;
        const char* good;
    };
    // Limits shown here: thread count 1 to 64, the ratio above 0, capacity within int. Widths must
    // be above 0; an empty width is refused and exponent form is accepted.
    const Case cases[] = {
        {&TForm19::Edit1, "0", "100"},
        {&TForm19::LabeledEdit1, "0", "64"},
        {&TForm19::LabeledEdit1, "65", "1"},
        {&TForm19::LabeledEdit2, "3000000000", "2147483647"},
        {&TForm19::LabeledEdit2, "", "1"},
        {&TForm19::LabeledEdit3, "", "0.1"},
        {&TForm19::LabeledEdit4, "0", "3"},
        {&TForm19::LabeledEdit5, "-1", "1e-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        QLineEdit* field = form.get()->*c.field;
        field->setText(QString::fromLatin1(c.bad));
        EXPECT_FALSE(form->Button1->isEnabled());
        // A valid change of another field does not enable "OK" while this one is bad.
        QLineEdit* other = field == form->LabeledEdit3 ? form->LabeledEdit4 : form->LabeledEdit3;
        other->setText("0.7");
        EXPECT_FALSE(form->Button1->isEnabled());
        field->setText(QString::fromLatin1(c.good));
        EXPECT_TRUE(form->Button1->isEnabled());
    }
    // Choosing "fit screen" makes a bad ratio harmless; choosing the ratio again counts it.
    form->Edit1->setText("0");
    EXPECT_FALSE(form->Button1->isEnabled());
    form->RadioButton1->setChecked(true);
    EXPECT_TRUE(form->Button1->isEnabled());
    form->RadioButton2->setChecked(true);
    EXPECT_FALSE(form->Button1->isEnabled());
}

TEST_F(PreferenceDialogTest, RefusedOkChangesNothingAndStaysOpen)
{
    Open();
    form->LabeledEdit2->setText("3000000000");
    ASSERT_FALSE(form->Button1->isEnabled());
    // Called directly, bypassing the disabled button. It shows the parse error and returns,
    // leaving the host, the store and the dialog's state as they were.
    form->Button1Click(); // as a stray key press would
    EXPECT_EQ(ui.Texts(), QStringList {"'3000000000' is not a valid integer value"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(host.maxValueCount, 5000000);
    EXPECT_EQ(host.tables.PlotFont[0].weight, 600);
    EXPECT_FALSE(host.redraw);
    EXPECT_FALSE(QFile::exists(Registry::FilePath()));
}

TEST_F(PreferenceDialogTest, ResetToDefaultThenCancelChangesNothing)
{
    // Copied before opening, so later checks can compare against the values the dialog was given.
    const FakeKorvaHost before = host;
    Open();
    // Resets only the dialog's fields; the host keeps its values until OK.
    QTest::mouseClick(form->Button3, Qt::LeftButton);
    EXPECT_TRUE(form->RadioButton2->isChecked());
    EXPECT_EQ(form->Edit1->text(), "100");
    EXPECT_EQ(form->LabeledEdit1->text(), "4");
    EXPECT_EQ(form->LabeledEdit2->text(), "10000000");
    EXPECT_EQ(form->FontCombo[0]->currentText(), QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"));
    EXPECT_EQ(form->FontCombo[3]->currentText(), QStringLiteral("\uFF2D\uFF33 \uFF30\u660E\u671D"));
    EXPECT_EQ(form->PSFontEdit[1]->text(), "MS-PGothic");
    EXPECT_EQ(form->PSFontEdit[2]->text(), "MS-PMincho");
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(form->BoldCheck[k]->isChecked());
        EXPECT_FALSE(form->ItalicCheck[k]->isChecked());
        EXPECT_FALSE(form->FontLabel[k]->font().bold());
    }
    EXPECT_EQ(form->LabeledEdit3->text(), "0.5");
    EXPECT_EQ(form->LabeledEdit4->text(), "0.5");
    EXPECT_EQ(form->LabeledEdit5->text(), "0.5");
    EXPECT_EQ(form->ContourColor, 0);
    EXPECT_EQ(form->VectorColor, 0);

    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_FALSE(host.redraw);
    EXPECT_EQ(host.tables.PlotFont[0].weight, before.tables.PlotFont[0].weight);
    EXPECT_EQ(host.tables.PlotFont[2].faceName, before.tables.PlotFont[2].faceName);
    EXPECT_EQ(host.tables.PlotPen[2].color, before.tables.PlotPen[2].color);
    EXPECT_EQ(host.tables.PlotPen[3].width, before.tables.PlotPen[3].width);
    EXPECT_EQ(host.lineWidth, before.lineWidth);
    EXPECT_EQ(host.threadCount, before.threadCount);
    EXPECT_EQ(host.maxValueCount, before.maxValueCount);
    EXPECT_EQ(host.startupRatio, before.startupRatio);
    // Cancel writes no store file.
    EXPECT_FALSE(QFile::exists(Registry::FilePath()));
}

TEST_F(PreferenceDialogTest, UnwritableStoreSaysSoButTheValuesAndTheRebuildStand)
{
    // The store's file is a folder: nothing can be written, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(Registry::FilePath()));
    Open();
    form->LabeledEdit1->setText("12");
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(ui.Texts(), QStringList {"can not save!"});
    // The save failure is reported, but the dialog still accepts, applies the values and asks for
    // a redraw.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(host.threadCount, 12);
    EXPECT_TRUE(host.redraw);
}

TEST_F(PreferenceDialogTest, RefusedWhileAPageBuildOrAnImportRuns)
{
    host.busy = true;
    host.redraw = true;
    // A busy host refuses the dialog outright: nothing is built, nothing is shown, and `redraw` is
    // not cleared.
    EXPECT_FALSE(ShowPreferenceDialog(nullptr, host));
    EXPECT_FALSE(DialogExists<TForm19>());
    EXPECT_TRUE(ui.Shown().empty());
}

} // namespace
