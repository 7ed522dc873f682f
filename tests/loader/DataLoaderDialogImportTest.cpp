// The data loader dialog with its real loader thread: import, a format error, Cancel and a data
// file that cannot be read.
#include "tests/loader/DialogImportSupport.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace korva {
namespace {

class DataLoaderDialogImportTest : public ::testing::Test, protected testing::DialogImportSession {
protected:
    void SetUp() override { Open(); }
};

TEST_F(DataLoaderDialogImportTest, ImportsThenReportsFormatErrorAndCancel)
{
    Import();
    EXPECT_EQ(form->StatusColor, StatusLime);
    EXPECT_TRUE(form->StatusText().endsWith(" loaded"));
    EXPECT_EQ(form->DataFileState, 2);
    ASSERT_TRUE(host.loaded);
    EXPECT_EQ(host.ScalarCount(), 2);
    EXPECT_TRUE(host.modified);
    EXPECT_EQ(host.document.ImportFormat, form->FormatEditor->Lines());
    EXPECT_EQ(form->Button1->text(), "Import");
    EXPECT_TRUE(ui.Texts().isEmpty());

    // A format error: the store is gone, the document keeps its script.
    const QStringList imported = host.document.ImportFormat;
    form->FormatEditor->SetText("$1D\r\nrepeat(");
    ui.Answer(TModalResult::OK);
    Import();
    EXPECT_EQ(form->StatusColor, StatusRed);
    EXPECT_TRUE(form->StatusText().startsWith("Error in format (CODE:"));
    EXPECT_FALSE(host.loaded);
    EXPECT_EQ(host.store, nullptr);
    EXPECT_EQ(host.document.ImportFormat, imported);
    ASSERT_EQ(ui.Texts().size(), 1);

    // "Cancel" right after "Import": the import stops with 1099.
    form->FormatEditor->SetText("$1D\r\nrepeat(grid(x)){x, v}:end=eof");
    ui.ClearShown();
    ui.Answer(TModalResult::OK);
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->Button1->text(), "Cancel");
    EXPECT_FALSE(form->Button2->isEnabled());
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    WaitInEventLoop([this] { return host.running == nullptr && TThread::Alive() == 0; });
    EXPECT_EQ(form->StatusText(), "Error during importing data (CODE:1099)");
    ASSERT_EQ(ui.Texts().size(), 1);
    EXPECT_TRUE(ui.Texts()[0].startsWith("Error during importing data (CODE:1099);\n"));
    EXPECT_FALSE(host.loaded);

    // Nothing loaded now: the dialog closes without a question.
    form->Button2Click();
    EXPECT_FALSE(form->isVisible());
}

// A data file that holds nothing, or is gone, as the tools name it: the message box says which
// file and what is wrong with it, not the number alone.
TEST_F(DataLoaderDialogImportTest, ADataFileThatCannotBeReadIsNamed)
{
    const QString data = host.document.DataFile;
    const struct {
        const char* name;
        bool remove;
        QString reason;
    } cases[] = {
        {"empty", false, "The data file \"" + data + "\" is empty."},
        {"gone", true, "Cannot open the data file \"" + data + "\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(data);
        if (c.remove)
            ASSERT_TRUE(file.remove());
        else
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.close();
        ui.ClearShown();
        ui.Answer(TModalResult::OK);
        Import();
        EXPECT_EQ(form->StatusText(), "Error during importing data (CODE:1003)");
        EXPECT_EQ(form->StatusColor, StatusRed);
        ASSERT_EQ(ui.Shown().size(), 1u);
        EXPECT_EQ(ui.Shown()[0].text, "Error during importing data (CODE:1003);\n" + c.reason);
        EXPECT_EQ(ui.Shown()[0].kind, TUiKind::MessageDlg);
        EXPECT_EQ(ui.Shown()[0].type, TMsgDlgType::Confirmation);
        EXPECT_EQ(ui.Shown()[0].buttons, TMsgDlgButtons(TMsgDlgBtn::OK));
        EXPECT_FALSE(host.loaded);
    }
}

} // namespace
} // namespace korva
