/*
 * Tests the format library, which holds a fixed set of built-in formats followed by user formats,
 * writes the user formats to one text file in a user folder and reads them back. It also tests the
 * three dialogs that pick a format (TForm8), save a script as a new or replacing format (TForm9)
 * and maintain the user formats (TForm10). Each test starts from a fresh temporary folder with no
 * file in it, so the library holds only the built-ins until the test adds user entries. Dialog
 * tests click the controls through QTest and then check the library; messages shown are read back
 * from the scripted UI services.
 */
#include "loader/FormatLibrary.h"
#include "loader/ui/FormatLibraryDialogs.h"
#include "platform/ui/DialogControls.h"

#include "support/ListClicks.h"
#include "support/ScriptedUiServices.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korva {
namespace {

// Number of built-in formats. User entries in FormatList start at this index, and the library
// holds exactly this many entries when no user file exists.
constexpr int Builtins = 19;

// Returns an empty array when the file cannot be opened, so a missing file fails the byte
// comparison instead of stopping the test.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only leaves the helper, so a failed open is reported but the
// calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class FormatLibraryTest : public ::testing::Test {
protected:
    // The folder ends in a slash and names a subfolder the new temporary directory does not have
    // yet, so GetFormatText finds no file and the library starts with only the built-ins.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Korva/");
        path = FormatLibraryPath(folder);
        library.GetFormatText(path);
    }

    // Appends a user entry. The last two fields are the user and deleted marks, as the read-back
    // checks of isUser and deleted show.
    void AddUser(const QString& description, const QStringList& lines)
    {
        library.FormatList.push_back(SFormatText {description, lines, 1, 0});
    }

    // Saves and reads the library back, as closing and opening the data loader dialog does.
    void SaveAndReopen()
    {
        ASSERT_NE(library.SaveFormatText(folder), FormatLibrarySaved::Failed);
        library = FormatLibrary();
        library.GetFormatText(path);
    }

    QTemporaryDir dir;
    QString folder;
    QString path;
    FormatLibrary library;
    ScriptedUiServices ui;
};

TEST_F(FormatLibraryTest, FileIsWrittenByteExact)
{
    EXPECT_EQ(library.BuiltinFormatCount, Builtins);
    EXPECT_EQ(library.FormatList.size(), size_t(Builtins));
    AddUser("my format", {"$1D", "t"});
    EXPECT_EQ(library.SaveFormatText(folder), FormatLibrarySaved::Written);
    // Only user entries are written: a three-byte prefix, then the description in quotes because
    // it holds a blank, each line ending in a carriage return and line feed, and a closing \END.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF\\BEGIN \"my format\"\r\n$1D\r\nt\r\n\\END\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList {"FormatScript.TXT"}); // no temporary left

    // An empty script and an empty description.
    library.FormatList.back() = SFormatText {"", {}, 1, 0};
    EXPECT_EQ(library.SaveFormatText(folder), FormatLibrarySaved::Written);
    EXPECT_EQ(ReadBytes(path), QByteArray("\xEF\xBB\xBF\\BEGIN \"\"\r\n\\END\r\n"));
}

TEST_F(FormatLibraryTest, DescriptionsRoundTrip)
{
    struct Case {
        const char* description;
        const char* header;
    };
    const Case cases[] = {
        {"plain", "\\BEGIN plain"},
        {"with blank", "\\BEGIN \"with blank\""},
        {"a,b", "\\BEGIN \"a,b\""},
        {"say \"hi\"", "\\BEGIN \"say \"\"hi\"\"\""},
        {"", "\\BEGIN \"\""},
        {"v=f(t,[x,y])", "\\BEGIN \"v=f(t,[x,y])\""},
        {"\u5f62\u5f0f", "\\BEGIN \u5f62\u5f0f"},
    };
    for (const Case& c : cases) {
        // FormatBlockHeader quotes a description that is empty or holds a blank, a comma or a
        // quote, and doubles each inner quote. A description with none of these, even a non-ASCII
        // one, stays bare.
        EXPECT_EQ(FormatBlockHeader(QString::fromUtf8(c.description)), QString::fromUtf8(c.header));
        AddUser(QString::fromUtf8(c.description), {"$1D", "  x, \"quoted\""});
    }
    SaveAndReopen();
    ASSERT_EQ(library.FormatList.size(), size_t(Builtins) + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SFormatText& entry = library.FormatList[Builtins + i];
        EXPECT_EQ(entry.description, QString::fromUtf8(cases[i].description));
        EXPECT_EQ(entry.lines, QStringList({"$1D", "  x, \"quoted\""}));
        EXPECT_EQ(entry.isUser, 1);
        EXPECT_EQ(entry.deleted, 0);
    }
}

TEST_F(FormatLibraryTest, ReadingRules)
{
    QDir().mkpath(folder);
    // No byte-order mark, small letters, a closing line with a blank after it, stray lines,
    // and a block left open at the end of the file.
    WriteBytes(path,
        "stray\r\n"
        "\\begin first extra items\r\n"
        "$1D\r\n"
        "\\END \r\n"
        "x\r\n"
        "\\end\r\n"
        "outside\r\n"
        "\\BEGIN\n"
        "$2D\n"
        "\\BEGIN \"open\"\r\n"
        "$1D");
    // Trace: 'stray' and 'outside' lie outside any block and are dropped. The small-letter \begin
    // opens 'first', keeping only the first word as the description. '\END ' with a trailing blank
    // is no closing line, so it stays in the script, as does x, until '\end' closes the block. A
    // bare \BEGIN ending in a plain line feed gives an empty description. The \BEGIN inside it is
    // kept as a script line, and the block still open at the end of the file is kept.
    library.GetFormatText(path);
    ASSERT_EQ(library.FormatList.size(), size_t(Builtins) + 2);
    EXPECT_EQ(library.FormatList[Builtins].description, "first");
    EXPECT_EQ(library.FormatList[Builtins].lines, QStringList({"$1D", "\\END ", "x"}));
    EXPECT_EQ(library.FormatList[Builtins + 1].description, "");
    EXPECT_EQ(library.FormatList[Builtins + 1].lines, QStringList({"$2D", "\\BEGIN \"open\"", "$1D"}));
    EXPECT_EQ(library.FormatList[Builtins + 1].isUser, 1);
}

TEST_F(FormatLibraryTest, NoUserFormatRemovesFileAndFailuresAreReported)
{
    AddUser("one", {"$1D"});
    SaveAndReopen();
    ASSERT_TRUE(QFile::exists(path));
    // Cutting the list back to the built-ins leaves no user format, so saving deletes the file
    // instead of writing an empty one.
    library.FormatList.resize(Builtins);
    EXPECT_EQ(library.SaveFormatText(folder), FormatLibrarySaved::Removed);
    EXPECT_FALSE(QFile::exists(path));
    library.GetFormatText(path);
    EXPECT_EQ(library.FormatList.size(), size_t(Builtins));

    // A user folder that cannot be made (a file stands in the way).
    const QString blocked = dir.path() + QStringLiteral("/file");
    // A plain file named file stands where the folder would go, so the folder below it cannot be
    // made and the save reports Failed.
    WriteBytes(blocked, "x");
    AddUser("one", {"$1D"});
    EXPECT_EQ(library.SaveFormatText(blocked + QStringLiteral("/Korva/")), FormatLibrarySaved::Failed);
    // The end line is found whatever its letter case, but a blank before or after it keeps it from
    // matching.
    EXPECT_TRUE(HasBlockEndLine({"$1D", "\\eNd"}));
    EXPECT_FALSE(HasBlockEndLine({"$1D", "\\END ", " \\END"}));
}

TEST_F(FormatLibraryTest, GetFormatDialog)
{
    AddUser("mine", {"$1D", "t"});
    // TForm8 lists every format, built-ins first by description and user formats with a star
    // prefix. It sets FormatIndex only on OK, and it is -1 before that and after Cancel.
    TForm8 form(nullptr, library);
    form.show();
    EXPECT_EQ(library.FormatIndex, -1);
    ASSERT_EQ(form.ListBox1->count(), Builtins + 1);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "v=f(x)");
    EXPECT_EQ(form.ListBox1->item(Builtins)->text(), "* mine");
    EXPECT_EQ(form.ListBox1->currentRow(), 0);
    form.ListBox1->setCurrentRow(Builtins);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_EQ(library.FormatIndex, Builtins);
    EXPECT_FALSE(form.isVisible());

    form.show();
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_EQ(library.FormatIndex, -1);
}

TEST_F(FormatLibraryTest, SaveFormatDialogAddsAndReplaces)
{
    // The current description seeds the name field of TForm9.
    library.FormatDescription = "v=f(x)";
    {
        TForm9 form(nullptr, library, {"$1D", "x"});
        form.show();
        EXPECT_TRUE(form.RadioButton1->isChecked());
        EXPECT_TRUE(form.LabeledEdit1->isEnabled());
        EXPECT_FALSE(form.ListBox1->isEnabled());
        EXPECT_EQ(form.LabeledEdit1->text(), "v=f(x)");
        EXPECT_EQ(form.ListBox1->count(), 0);
        // "Replace" with no user format replaces nothing but still counts as a change.
        QTest::mouseClick(form.RadioButton2, Qt::LeftButton);
        EXPECT_FALSE(form.LabeledEdit1->isEnabled());
        EXPECT_TRUE(form.ListBox1->isEnabled());
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        EXPECT_EQ(library.FormatList.size(), size_t(Builtins));
        EXPECT_TRUE(library.FormatModified);
    }
    // Each add appends a new entry, even under an existing name, giving three user formats called
    // same name.
    for (const char* script : {"first", "second", "third"}) {
        TForm9 form(nullptr, library, {"$1D", script});
        form.show();
        form.LabeledEdit1->setText("same name"); // equal descriptions are allowed
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    }
    ASSERT_EQ(library.UserFormatCount(), 3);
    {
        TForm9 form(nullptr, library, {"$2D", "new"});
        form.show();
        EXPECT_EQ(form.ListBox1->item(1)->text(), "* same name");
        // The library entry is renamed after the dialog filled its list. RadioButton1Click is run
        // by hand after setChecked, so the form reacts to the new choice as a click would.
        library.FormatList[Builtins + 1].description = "middle";
        form.RadioButton2->setChecked(true);
        form.RadioButton1Click();
        form.ListBox1->setCurrentRow(1);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    }
    // Replacing keeps the entry's current description and swaps in only the new script lines, in
    // place. The other entries and the count stay as they were.
    EXPECT_EQ(library.FormatList[Builtins + 1].description, "middle");
    EXPECT_EQ(library.FormatList[Builtins + 1].lines, QStringList({"$2D", "new"}));
    EXPECT_EQ(library.FormatList[Builtins + 2].lines, QStringList({"$1D", "third"}));
    EXPECT_EQ(library.FormatList.size(), size_t(Builtins) + 3);

    // "Cancel" changes nothing.
    library.FormatModified = false;
    {
        TForm9 form(nullptr, library, {"$1D"});
        form.show();
        QTest::mouseClick(form.Button2, Qt::LeftButton);
    }
    EXPECT_FALSE(library.FormatModified);
    EXPECT_EQ(library.UserFormatCount(), 3);
}

TEST_F(FormatLibraryTest, ScriptWithEndLineIsRefused)
{
    // A script line reading \End in any letter case would close the block early when the file is
    // read back. So OK shows one message naming \END, keeps the dialog open and saves nothing.
    TForm9 form(nullptr, library, {"$1D", "\\End", "t"});
    form.show();
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    ASSERT_EQ(ui.Texts().size(), 1);
    EXPECT_TRUE(ui.Texts()[0].contains("\\END"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(library.FormatModified);
    EXPECT_EQ(library.UserFormatCount(), 0);
}

TEST_F(FormatLibraryTest, MaintenanceRenamesDeletesAndReorders)
{
    AddUser("a", {"$1D", "a"});
    AddUser("b", {"$1D", "b"});
    AddUser("c", {"$1D", "c"});
    // TForm10 lists only user formats, with no prefix. BitBtn1 and BitBtn2 move the selected row
    // up and down, SpeedButton4 confirms a typed description and SpeedButton3 toggles a deleted
    // mark.
    TForm10 form(nullptr, library);
    form.show();
    ASSERT_EQ(form.ListBox1->count(), 3);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "a");
    EXPECT_EQ(form.SelectedFormat, 0);
    EXPECT_FALSE(form.BitBtn1->isEnabled()); // the first row cannot move up
    EXPECT_TRUE(form.BitBtn2->isEnabled());
    EXPECT_FALSE(form.SpeedButton4->isEnabled());

    // Rename "a" through "Confirm".
    form.LabeledEdit1->setText("renamed");
    EXPECT_TRUE(form.SpeedButton4->isEnabled());
    QTest::mouseClick(form.SpeedButton4, Qt::LeftButton);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "renamed");
    EXPECT_FALSE(form.SpeedButton4->isEnabled());

    // Move it down twice: it ends last and can go no further.
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form.SelectedFormat, 2);
    EXPECT_EQ(form.ListBox1->currentRow(), 2);
    EXPECT_FALSE(form.BitBtn2->isEnabled());
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_EQ(form.ListBox1->item(0)->text(), "b");

    // A description typed and not confirmed goes when its row is clicked again.
    testing::ClickLine(form.ListBox1, 0);
    form.LabeledEdit1->setText("typed");
    testing::ClickLine(form.ListBox1, 0);
    EXPECT_EQ(form.LabeledEdit1->text(), "b");
    EXPECT_FALSE(form.SpeedButton4->isEnabled());

    // Mark "b" deleted: its description is locked until the mark is taken back.
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "~DELETED~b");
    EXPECT_FALSE(form.LabeledEdit1->isEnabled());
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    EXPECT_EQ(form.ListBox1->item(0)->text(), "b");
    EXPECT_TRUE(form.LabeledEdit1->isEnabled());
    // A third click marks b deleted again. After the moves the order is b, c, renamed, so OK keeps
    // c and then renamed.
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);

    // The library is untouched until "OK".
    EXPECT_EQ(library.FormatList[Builtins].description, "a");
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    ASSERT_EQ(library.UserFormatCount(), 2);
    EXPECT_EQ(library.FormatList[Builtins].description, "c");
    EXPECT_EQ(library.FormatList[Builtins + 1].description, "renamed");
    EXPECT_EQ(library.FormatList[Builtins + 1].lines, QStringList({"$1D", "a"}));
    EXPECT_TRUE(library.FormatModified);
    SaveAndReopen();
    EXPECT_EQ(library.UserFormatCount(), 2);
    EXPECT_EQ(library.FormatList[Builtins + 1].description, "renamed");
}

TEST_F(FormatLibraryTest, MaintenanceOkWithoutChangeAndCancel)
{
    TForm10 empty(nullptr, library);
    empty.show();
    EXPECT_EQ(empty.SelectedFormat, -1);
    EXPECT_FALSE(empty.SpeedButton3->isEnabled());
    EXPECT_FALSE(empty.LabeledEdit1->isEnabled());
    QTest::mouseClick(empty.Button1, Qt::LeftButton);
    EXPECT_TRUE(library.FormatModified); // "OK" always counts as a change

    AddUser("keep", {"$1D"});
    library.FormatModified = false;
    TForm10 form(nullptr, library);
    form.show();
    QTest::mouseClick(form.SpeedButton3, Qt::LeftButton);
    QTest::mouseClick(form.Button2, Qt::LeftButton);
    EXPECT_FALSE(library.FormatModified);
    EXPECT_EQ(library.UserFormatCount(), 1);
}

} // namespace
} // namespace korva
