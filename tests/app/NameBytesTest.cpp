// Names with bytes that are not UTF-8, and names with control characters, on the program's way:
// the command line, the document's reading and writing, its lock and the messages about them.
// Each reaches the system as the bytes given; a message shows it on one line.
#include "DocumentCommandsRig.h"
#include "MainWindowDocumentsRig.h"
#include "app/DocumentFile.h"
#include "app/RMutex.h"
#include "app/ui/TKorvaMain.h"
#include "platform/FileNames.h"
#include "support/NameBytesFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using namespace korva::test;

namespace {

class NameBytesCommandsTest : public ::testing::Test, protected DocumentCommandsRig {
protected:
    void SetUp() override { Prepare(); }
    NameBytesFolder names;
};

// korva $'caf\xe9.Korva' $'caf\xe9.txt' from a folder named d\xff: the document and the data
// file are the files of those bytes, read, imported and drawn in the window.
TEST(NameBytesCommandLine, TheDocumentAndTheDataFileOfTheBytesGiven)
{
    MainWindowDocumentsRig rig;
    rig.Prepare();
    const NameBytesFolder names;
    const QByteArray folder = names.At("d\xff");
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    names.Write("d\xff/caf\xe9.txt", "0 1 2\n1 3 4\n");
    // Beside it, the name a decoding would make of it.
    names.Write("d\xef\xbf\xbd", "not a folder");
    KorvaDocument doc;
    doc.DataFile = NameText(folder + "/gone.txt");
    doc.ImportFormat = kScript;
    doc.FrameSetting.SetLength(1);
    const QString document = NameText(folder + "/caf\xe9.Korva");
    ASSERT_EQ(savefile(doc, document), kSaveOk);
    ASSERT_TRUE(SetCurrentFolder(NameText(folder)));

    const char* argv[] = {"korva", "caf\xe9.Korva", "caf\xe9.txt", "0", nullptr};
    TKorvaMain main;
    main.CommandLine = ArgumentNames(4, argv);
    main.FormShow(QSize(1920, 1080));
    MainWindowDocumentsRig::WaitUntilIdle(main);
    EXPECT_EQ(rig.ui.Texts(), QStringList());
    EXPECT_EQ(main.DocumentFile, document);
    EXPECT_EQ(main.Document.DataFile, NameText(folder + "/caf\xe9.txt"));
    EXPECT_TRUE(main.DataLoaded);
    EXPECT_EQ(main.PageList.size(), 1u);
    EXPECT_FALSE(RMutex().Inquire(document)) << "the document is held";
    EXPECT_TRUE(RMutex().Inquire(NameText(folder + "/caf\xe8.Korva"))) << "another name is another document";
}

// What the commands say of a name shows it on one line, its bytes that are not UTF-8 escaped;
// a name of bytes is looked at as those bytes.
TEST_F(NameBytesCommandsTest, MessagesShowTheNameOnOneLine)
{
    ASSERT_EQ(::mkdir(names.At("x\xff.Korva").constData(), 0700), 0);
    KorvaDocument doc;
    doc.ImportFormat = {"$1D"};
    ASSERT_EQ(savefile(doc, names.Named("h\nx.Korva")), kSaveOk);
    RMutex other;
    other.CatchDocumentFile(other.Inquire(names.Named("h\nx.Korva")));
    // Each named as given, from the folder they are in.
    ASSERT_TRUE(SetCurrentFolder(names.Path()));
    const struct {
        QString argument;
        QString message;
    } cases[] = {
        {"a\nb.Korva", "already opened\nCannot open the document \"a\\nb.Korva\": it does not exist."},
        {NameText("x\xff.Korva"), "already opened\nCannot open the document \"x\\xFF.Korva\": it is a folder."},
        {"h\nx.Korva", "'h\\nx.Korva' has been already opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        FakeWindow fresh;
        TDocumentCommands startup(fresh);
        ui.ClearShown();
        startup.OpenCommandLine({c.argument});
        EXPECT_EQ(ui.Texts().join(u'|').toStdString(), c.message.toStdString());
        EXPECT_EQ(fresh.calls, QStringList({"terminate"}));
    }
    // A data file on the command line that is not there.
    const QString document = WriteDocument("ok.Korva", dataFile, "$1D");
    ui.ClearShown();
    commands.OpenCommandLine({document, "gone\n.txt"});
    EXPECT_EQ(ui.Texts(), QStringList({"Data file is missing! \"" + dir.path() + "/gone\\n.txt\""}));
    EXPECT_EQ(window.calls, QStringList({"data loader"}));
}

// Save As over a name of bytes that is there asks first, and Cancel leaves the file; the name a
// decoding makes of it is another file, left alone either way.
TEST_F(NameBytesCommandsTest, SaveAsAsksAboutTheFileOfThoseBytes)
{
    names.Write("old\xff.Korva", "the earlier file");
    names.Write("old\xef\xbf\xbd.Korva", "another file");
    const QString path = names.Named("old\xff.Korva");
    window.document.ImportFormat = {"$1D"};
    ui.AnswerFile(path);
    ui.Answer(TModalResult::Cancel);
    commands.SaveAs();
    EXPECT_EQ(ui.Texts(), QStringList({names.Path() + "/old\\xFF.Korva already exists. Overwrite?"}));
    EXPECT_EQ(names.Read("old\xff.Korva"), "the earlier file");

    ui.ClearShown();
    ui.AnswerFile(path);
    ui.Answer(TModalResult::OK);
    commands.SaveAs();
    EXPECT_EQ(window.documentFile, path);
    EXPECT_EQ(Read(path).ImportFormat, QStringList({"$1D"}));
    EXPECT_EQ(names.Read("old\xef\xbf\xbd.Korva"), "another file");
}

// A document in a folder whose name is not UTF-8 is written and read there, its data file
// stored relative to it; a data-file name that is not UTF-8 cannot be stored in a document
// (UTF-8 text), so the save is refused with the name shown, and the old file is kept.
TEST_F(NameBytesCommandsTest, DocumentsAndTheirDataFileNames)
{
    const QByteArray folder = names.At("d\xff");
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString document = NameText(folder + "/doc.Korva");
    KorvaDocument doc;
    doc.DataFile = NameText(folder + "/data.txt");
    doc.ImportFormat = {"$1D"};
    ASSERT_EQ(savefile(doc, document), kSaveOk);
    EXPECT_EQ(CurrentFolderName(), NameText(folder));
    EXPECT_TRUE(names.Read("d\xff/doc.Korva").contains("\r\n$DATAFILE,./data.txt\r\n"));
    // Read from elsewhere, under a name with a step of its own: the reader goes to its folder.
    for (const QString& name : {document, NameText(folder + "/./doc.Korva")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(SetCurrentFolder(names.Path()));
        KorvaDocument read;
        ASSERT_EQ(loadfile(name, read), kLoadOk);
        EXPECT_EQ(read.DataFile, doc.DataFile);
        EXPECT_EQ(CurrentFolderName(), NameText(folder));
    }

    const QByteArray before = names.Read("d\xff/doc.Korva");
    for (const QByteArray& data : {folder + "/caf\xe9.txt", names.At("elsewhere/p\xff.txt")}) {
        SCOPED_TRACE(data.toStdString());
        KorvaDocument named = doc;
        named.DataFile = NameText(data);
        QString refusal;
        EXPECT_EQ(savefile(named, document, &refusal), kSaveRefused);
        EXPECT_EQ(refusal,
            "The name of the data file \"" + ShownName(NameText(data))
                + "\" holds bytes that are not UTF-8, which a document cannot store. Rename the data file and "
                  "import it again.");
        EXPECT_TRUE(refusal.contains("\\x")) << refusal.toStdString();
        EXPECT_EQ(names.Read("d\xff/doc.Korva"), before);
    }
}

// The lock of a document is the lock of its bytes: two names that differ in a byte that is not
// UTF-8 are two documents, and one document reached through a link is one.
TEST_F(NameBytesCommandsTest, TheLockOfADocumentIsTheLockOfItsBytes)
{
    const QByteArray folder = names.At("d\xff");
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_EQ(::symlink("d\xff", names.At("link").constData()), 0);
    names.Write("d\xff/caf\xe9.Korva", "");
    RMutex mutex;
    TMutexHandle held = mutex.Inquire(NameText(folder + "/caf\xe9.Korva"));
    ASSERT_TRUE(held);
    EXPECT_TRUE(mutex.Inquire(NameText(folder + "/caf\xe8.Korva")));
    EXPECT_FALSE(mutex.Inquire(names.Named("link/caf\xe9.Korva")));
    EXPECT_FALSE(mutex.Inquire(names.Named("link/CAF\xe9.KORVA")));
    EXPECT_EQ(RMutex::MutexName(names.Named("link/new\xfe.Korva")),
        RMutex::MutexName(NameText(folder + "/new\xfe.Korva")));
    // Named from the folder it is in.
    ASSERT_TRUE(SetCurrentFolder(NameText(folder)));
    EXPECT_FALSE(mutex.Inquire(NameText("caf\xe9.Korva")));
}

} // namespace
