// Dialogs that once lost what the user did in them, one test per fault, each named after the
// user's input.
#include "DataViewDialogRig.h"
#include "FrameSettingsDialogRig.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/ui/NormalCard.h"
#include "dialogs/ui/TForm12.h"
#include "dialogs/ui/TForm13.h"
#include "dialogs/ui/TForm2.h"
#include "dialogs/ui/TForm21.h"
#include "dialogs/ui/TForm3.h"
#include "dialogs/ui/TForm4.h"
#include "dialogs/ui/TForm6.h"
#include "platform/ui/DialogControls.h"
#include "support/ImportedExample.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedUiServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace korva {
namespace {

using Example = test::FrameSettingsExample;
using test::DataViewDialogRig;
using test::FrameSettingsDialog;

// Ticking the mark of a frame that is not the current line in Frame Settings: the tick was lost on "OK".
TEST(Regression, TickingTheMarkOfAFrameThatIsNotTheCurrentLine)
{
    Example example("normal.Korva");
    {
        FrameSettingsDialog dialog(example.host);
        TForm2& form = dialog.form;
        form.BitBtn1->click();
        form.BitBtn1->click();
        dialog.TypeTitle(QStringLiteral("third"));
        ASSERT_EQ(form.CurrentFrame, 2);
        dialog.ClickMark(0); // not the current line
        dialog.ClickMark(1);
        dialog.ClickMark(1); // ticked again
        EXPECT_EQ(dialog.Lines(),
            QStringList({"Frame1 : Normal plot: three variables over x [ ]", "Frame2 :  [x]", "Frame3 : third [x]"}));
        // The frame left keeps its edits; the clicked line is the current one.
        EXPECT_EQ(form.WorkingFrameSetting[2].title, QStringLiteral("third"));
        EXPECT_EQ(form.CurrentFrame, form.CheckListBox1->ItemIndex());
        form.CheckListBox1->setFocus();
        QTest::keyClick(form.CheckListBox1, Qt::Key_Down);
        QTest::keyClick(form.CheckListBox1, Qt::Key_Space); // the keyboard's way: clears frame 3
        form.Button1->click();
    }
    ASSERT_EQ(example.host.frames.Length(), 3);
    EXPECT_FALSE(example.host.frames[0].plot);
    EXPECT_TRUE(example.host.frames[1].plot);
    EXPECT_FALSE(example.host.frames[2].plot);
    EXPECT_EQ(example.host.frames[2].title, QStringLiteral("third"));
}

// A title typed in Frame Settings, then a click on another kind: the title field and the frame's
// line went back to the title the frame had before, and "OK" stored that one.
TEST(Regression, TitleTypedThenAnotherKindClicked)
{
    Example example("normal.Korva");
    {
        FrameSettingsDialog dialog(example.host);
        TForm2& form = dialog.form;
        form.BitBtn1->click(); // a new frame, its title empty
        const int frame = form.CurrentFrame;
        const struct {
            TRadioButton* radio;
            const char* title;
            int kind;
        } steps[] = {
            {form.RadioButton2, "as parametric", 1},
            {form.RadioButton1, "then normal", 0},
            {form.RadioButton2, "", 1}, // an emptied title stays empty
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.title);
            dialog.TypeTitle(QString::fromLatin1(step.title));
            QTest::mouseClick(step.radio, Qt::LeftButton, {}, QPoint(6, step.radio->height() / 2));
            ASSERT_EQ(form.WorkingFrameSetting[frame].plotType, step.kind);
            EXPECT_EQ(form.LabeledEdit1->Text(), QString::fromLatin1(step.title));
            EXPECT_EQ(form.CheckListBox1->LineText(frame), QStringLiteral("Frame2 : ") + step.title);
        }
        dialog.TypeTitle(QStringLiteral("kept"));
        QTest::mouseClick(form.RadioButton1, Qt::LeftButton, {}, QPoint(6, form.RadioButton1->height() / 2));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    }
    ASSERT_EQ(example.host.frames.Length(), 2);
    EXPECT_EQ(example.host.frames[1].title, QStringLiteral("kept"));
    EXPECT_EQ(example.host.frames[1].plotType, 0);
}

// Clicking the variable already chosen in "Data" after typing a name: the stored name did not come back.
TEST(Regression, ClickingTheChosenVariableAgainInData)
{
    DataViewDialogRig rig;
    auto store = testing::ImportExample(QStringLiteral("contour-grid"));
    rig.host.names = {QStringLiteral("Pressure")};
    rig.Open(store.get());
    rig.form->LabeledEdit1->SetText(QStringLiteral("p"));
    rig.Choose(1);
    EXPECT_EQ(rig.form->LabeledEdit1->Text(), QStringLiteral("V2"));
    rig.form->LabeledEdit1->SetText(QStringLiteral("typed, then dropped"));
    rig.Choose(1); // the same line again puts the stored name back
    EXPECT_EQ(rig.form->LabeledEdit1->Text(), QStringLiteral("V2"));
    rig.Choose(2);
    rig.form->LabeledEdit1->SetText(QString());
    rig.form->Button1->click();
    EXPECT_EQ(rig.form->result(), QDialog::Accepted);
    EXPECT_EQ(rig.host.names, (QStringList {"p", "V2", ""}));
    EXPECT_TRUE(rig.host.modified);
    EXPECT_EQ(rig.host.status, QStringLiteral("Changed"));
    EXPECT_TRUE(rig.host.redraw);
}

// A name typed for a variable in Plot > "Data ...": the dialog's own list went on showing
// "No.   1 : V1(t,x,y) " while the pages and the other dialogs showed the name.
TEST(Regression, NameTypedForAVariableInData)
{
    DataViewDialogRig rig;
    auto store = testing::ImportExample(QStringLiteral("contour-grid"));
    rig.Open(store.get());
    const QString first = rig.form->ListBox1->LineText(0);
    ASSERT_EQ(first, QStringLiteral("No.   1 : V1(t,x,y) "));
    rig.form->LabeledEdit1->setFocus();
    rig.form->LabeledEdit1->selectAll(); // "V1": typing replaces it
    QTest::keyClicks(rig.form->LabeledEdit1, QStringLiteral("Pressure"));
    EXPECT_EQ(rig.form->ListBox1->LineText(0), first + QStringLiteral("Pressure")); // as it is typed
    rig.Choose(1);
    EXPECT_EQ(rig.form->ListBox1->LineText(0), first + QStringLiteral("Pressure"));
    QTest::keyClicks(rig.form->LabeledEdit1, QStringLiteral(" x"));
    const QString second = rig.form->ListBox1->LineText(1);
    EXPECT_TRUE(second.endsWith(QStringLiteral(" V2 x"))) << second.toStdString();
    rig.Choose(1); // the same line again: the stored name, and its line, come back
    EXPECT_EQ(rig.form->ListBox1->LineText(1), second.chopped(4));
    rig.Choose(0);
    rig.form->LabeledEdit1->clear(); // no name at all
    EXPECT_EQ(rig.form->ListBox1->LineText(0), first);
    QTest::keyClicks(rig.form->LabeledEdit1, QStringLiteral("p"));
    QTest::mouseClick(rig.form->Button1, Qt::LeftButton);
    EXPECT_EQ(rig.host.names.value(0), QStringLiteral("p"));
}

// The bounding box of what is not white in a picture.
QRect DrawnArea(const QImage& image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::white))
                area |= QRect(x, y, 1, 1);
    return area;
}

// "Selection" for Pressure on a new normal plot of the coupled x-y grid of contour-grid: the
// picture was sized before the dialog was laid out, and showed a blob at the top of its box.
TEST(Regression, SelectionOfPressureOnANewNormalPlotOfContourGrid)
{
    Example example("contour-grid.Korva");
    ScriptedUiServices ui;
    FrameSettingsDialog dialog(example.host);
    TForm2& form = dialog.form;
    form.BitBtn1->click();
    form.RadioButton1->click(); // normal plot
    auto* card = static_cast<TNormalCard*>(form.NormalCard());
    QTimer::singleShot(0, [] {
        ASSERT_NE(ModalDialog<TForm3>(), nullptr);
        ModalDialog<TForm3>()->ListBox1->item(0)->setSelected(true); // Pressure
        ModalDialog<TForm3>()->Button1->click();
    });
    card->BitBtn6->click();
    ASSERT_TRUE(card->BitBtn10->isEnabled());

    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        TForm4* editor = ModalDialog<TForm4>();
        ASSERT_NE(editor, nullptr);
        seen = true;
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("selection of (x,y)"));
        EXPECT_EQ(editor->ComboBox4->currentText(), QStringLiteral("100%"));
        // At 100 % the picture is the box's client area, and the points, 12 wide and 8 high,
        // span the width inside the margins, centred from top to bottom.
        const QSize client = editor->ScrollBox1->viewport()->size();
        EXPECT_EQ(editor->PaintBox1->size(), client);
        const QRect drawn = DrawnArea(editor->PaintBox1->grab().toImage());
        EXPECT_GE(drawn.width(), 0.9 * client.width());
        EXPECT_GE(drawn.height(), 0.5 * client.width());
        EXPECT_NEAR(drawn.center().y(), client.height() / 2.0, 4);
        // A click on a point picks it.
        const RCoord& c = *editor->Coord;
        QTest::mouseClick(editor->PaintBox1, Qt::LeftButton, {}, QPoint(c.calcPX(12), c.calcPY(0)));
        EXPECT_EQ(editor->Picked.size(), 1u);
        editor->Button2->click();
    });
    card->BitBtn10->click();
    EXPECT_TRUE(seen);
    form.Button2->click();
}

// A frame title of 100,000 characters, pasted or read from the document: Frame Settings cut it
// to its first 32,767 on "OK", and the document saved the cut title.
TEST(Regression, FrameTitleOfAHundredThousandCharacters)
{
    QString title(100'000, u'T');
    for (qsizetype i = 0; i < title.size(); i += 9)
        title[i] = u' ';
    for (const bool pasted : {true, false}) {
        SCOPED_TRACE(pasted ? "pasted" : "read from the document");
        Example example("normal.Korva");
        if (!pasted)
            example.host.frames[0].title = title;
        {
            FrameSettingsDialog dialog(example.host);
            TForm2& form = dialog.form;
            if (pasted) {
                form.LabeledEdit1->setFocus();
                form.LabeledEdit1->selectAll();
                QGuiApplication::clipboard()->setText(title);
                QTest::keyClick(form.LabeledEdit1, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(form.LabeledEdit1->Text().size(), title.size());
            form.Button1->click();
        }
        const QString kept = example.host.frames[0].title;
        EXPECT_EQ(kept.size(), title.size());
        EXPECT_TRUE(kept == title);
        KorvaDocument read;
        ASSERT_EQ(ReadDocumentLines(example.SavedLines(), QStringLiteral("/tmp/x.Korva"), read), kLoadOk);
        ASSERT_EQ(read.FrameSetting.Length(), example.host.frames.Length());
        EXPECT_TRUE(read.FrameSetting[0].title == kept);
    }
}

// Every edit of the settings dialogs once kept only the first 32,767 characters of a text.
TEST(Regression, FortyThousandCharactersInEveryEditOfTheSettingsDialogs)
{
    Example example("contour-grid.Korva");
    ScriptedUiServices ui;
    SContourSetting contour;
    const QString text(40'000, u'7');
    const std::function<std::unique_ptr<QWidget>()> dialogs[] = {
        [&] { return std::make_unique<TForm2>(nullptr, example.host); },
        [&] { return std::make_unique<TForm3>(nullptr, example.host); },
        [&] { return std::make_unique<TForm4>(nullptr, example.store.get(), example.host.frames, 0, 0); },
        [&] { return std::make_unique<TForm12>(nullptr, example.host); },
        [&] { return std::make_unique<TForm13>(nullptr, example.host, contour); },
        [&] { return std::make_unique<TForm21>(nullptr, example.host, contour, std::vector<int> {0}); },
        [&] { return std::make_unique<TForm6>(nullptr, example.host); },
    };
    int edits = 0;
    for (const auto& open : dialogs) {
        const std::unique_ptr<QWidget> dialog = open();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
            const auto* labelled = qobject_cast<TLabeledEdit*>(edit);
            SCOPED_TRACE(QStringLiteral("%1 edit %2 %3")
                    .arg(dialog->metaObject()->className())
                    .arg(edits)
                    .arg(labelled ? labelled->EditLabel()->text() : QString())
                    .toStdString());
            const QSignalBlocker quiet(edit);
            edit->setText(text);
            EXPECT_EQ(edit->text().size(), text.size());
            ++edits;
        }
    }
    EXPECT_GT(edits, 30); // the edits of every card and sub-dialog
}

} // namespace
} // namespace korva
