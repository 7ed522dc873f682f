// Dialogs that once lost what the user did in them, one test per fault, each named after the
// user's input.
#include "DataViewDialogRig.h"
#include "FrameSettingsDialogRig.h"
#include "dialogs/DialogTestSupport.h"
#include "dialogs/ui/TForm2.h"
#include "dialogs/ui/TForm6.h"
#include "platform/ui/DialogControls.h"
#include "support/ImportedExample.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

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

} // namespace
} // namespace korva
