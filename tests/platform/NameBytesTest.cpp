// Names with bytes that are not UTF-8 reach the system as those bytes, in every platform call
// that takes a name; a name the decoding of Qt's own file calls would make of them is another
// file, left alone. Messages show such a name, or one with a line break, on one line.
#include "platform/FileNames.h"
#include "platform/NamedMutex.h"
#include "platform/OutputReasons.h"
#include "platform/OutputTarget.h"
#include "platform/TextFile.h"
#include "platform/ui/QtUiServices.h"

#include "NamedMutexSupport.h"
#include "support/NameBytesFolder.h"
#include "support/ScriptedUiServices.h"

#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korva {
namespace {

class NameBytesTest : public ::testing::Test {
protected:
    QByteArray At(const QByteArray& name) const { return folder_.At(name); }
    QString Named(const QByteArray& name) const { return folder_.Named(name); }
    void Write(const QByteArray& name, const QByteArray& content) const { folder_.Write(name, content); }
    QByteArray Read(const QByteArray& name) const { return folder_.Read(name); }
    mode_t Mode(const QByteArray& name) const
    {
        struct stat status { };
        return ::lstat(At(name).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
    }

    test::NameBytesFolder folder_;
};

// korva-render --print $'p\xff.pdf' replaced p\xef\xbf\xbd.pdf and made no p\xff.pdf.
TEST_F(NameBytesTest, OutputsGoWhereTheirBytesSay)
{
    Write("p\xef\xbf\xbd.pdf", "another file");
    TOutputFile file(Named("p\xff.pdf"));
    ASSERT_TRUE(file.Open()) << file.Failure().toStdString();
    ASSERT_TRUE(file.Write("new", 3));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read("p\xff.pdf"), "new");
    EXPECT_EQ(Read("p\xef\xbf\xbd.pdf"), "another file");

    // Through a link into a folder of such a name: the place it leads to, by those bytes.
    ASSERT_EQ(::mkdir(At("d\xfe").constData(), 0700), 0);
    ASSERT_EQ(::symlink("d\xfe/x.pdf", At("link.pdf").constData()), 0);
    Write("d\xfe/x.pdf", "old");
    const OutputTarget target = ExamineOutputTarget(Named("link.pdf"));
    EXPECT_EQ(target.kind, OutputTarget::RegularFile);
    EXPECT_EQ(target.path, Named("d\xfe/x.pdf"));
    EXPECT_EQ(WalkedOutputName(Named("link.pdf")), Named("d\xfe/x.pdf"));

    // Folders made for outputs.
    QString why;
    ASSERT_TRUE(MakeOutputFolder(Named("new\xff/a\xe9"), why)) << why.toStdString();
    EXPECT_EQ(Mode("new\xff/a\xe9"), mode_t(S_IFDIR));
    EXPECT_EQ(Mode("new\xef\xbf\xbd"), mode_t(0));

    // A relative name from a folder of such a name.
    const QString before = CurrentFolderName();
    ASSERT_TRUE(SetCurrentFolder(Named("d\xfe")));
    EXPECT_EQ(AbsoluteOutputName("y.pdf"), Named("d\xfe/y.pdf"));
    ASSERT_TRUE(SetCurrentFolder(before));
}

// Data files and documents are read from the file of their bytes, whatever stands under the
// name a decoding makes of them (here a folder, which the reader once refused the name for).
TEST_F(NameBytesTest, TextFilesAreReadFromTheFileOfTheirBytes)
{
    Write("data\xff.txt", "x 1\r\n2\n");
    ASSERT_EQ(::mkdir(At("data\xef\xbf\xbd.txt").constData(), 0700), 0);
    const QString name = Named("data\xff.txt");
    QFile raw;
    ASSERT_TRUE(OpenRegularFile(raw, name));
    EXPECT_EQ(raw.readAll(), "x 1\r\n2\n");
    for (const int encoding : {EncodingAuto, EncodingUtf8}) {
        SCOPED_TRACE(encoding);
        TextFileReader reader;
        ASSERT_TRUE(reader.OpenEncoding(name, encoding));
        QString line;
        ASSERT_TRUE(reader.ReadLine(line));
        EXPECT_EQ(line, "x 1");
    }
    // A folder under the name itself is still no text file.
    TextFileReader reader;
    EXPECT_FALSE(reader.Open(Named("data\xef\xbf\xbd.txt"), CodePageOfEncoding(EncodingUtf8)));
    EXPECT_FALSE(OpenRegularFile(raw, Named("data\xef\xbf\xbd.txt")));

    TextFileWriter writer(Named("out\xe9.txt"));
    ASSERT_TRUE(writer.Open());
    writer.WriteLine("x");
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(Read("out\xe9.txt"), "\xef\xbb\xbfx\r\n");
}

TEST_F(NameBytesTest, MessagesShowANameOnOneLine)
{
    const struct {
        QString path;
        QString shown;
    } cases[] = {
        {"/w/out.pdf", "/w/out.pdf"},
        {QString::fromUtf8("/w/Größe.pdf"), QString::fromUtf8("/w/Größe.pdf")},
        {"/w/two\nlines.pdf", "/w/two\\nlines.pdf"},
        {NameText("/w/p\xff.pdf"), "/w/p\\xFF.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(CannotWriteFileMessage(c.path, "the disk is full"),
            "Cannot write the file \"" + c.shown + "\": the disk is full.");
        EXPECT_EQ(CannotPrintToFileMessage(c.path), "Print error: cannot write the file \"" + c.shown + "\".");
    }
}

// Printing over a file there asks about the file of the bytes given, its name on one line.
TEST_F(NameBytesTest, PrintingOverAFileAsksAboutTheFileOfTheBytesGiven)
{
    Write("p\xff\n.pdf", "old");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Named("p\xff\n.pdf"));
    ScriptedUiServices ui;
    ui.Answer(TModalResult::Cancel);
    EXPECT_FALSE(MayPrintOverFile(printer));
    EXPECT_EQ(ui.Texts(), QStringList({folder_.Path() + "/p\\xFF\\n.pdf already exists. Overwrite?"}));
}

// The session's runtime folder, named by bytes that are not UTF-8, is the lock folder; a lock
// folder that will not do is named on one line.
TEST_F(NameBytesTest, LockFoldersOfSuchNames)
{
    korva::test::SharedTempFolder keep; // puts XDG_RUNTIME_DIR and TMPDIR back
    ASSERT_EQ(::mkdir(At("run\xff").constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", At("run\xff"));
    EXPECT_EQ(TNamedMutex::LockFolder(), Named("run\xff"));
    const QString name = korva::test::UniqueName("runtime folder of bytes");
    const auto held = TNamedMutex::Acquire(name);
    ASSERT_TRUE(held);
    const QString lockFile = TNamedMutex::LockFilePath(name);
    EXPECT_TRUE(lockFile.startsWith(Named("run\xff") + "/"));
    EXPECT_EQ(Mode("run\xff/" + lockFile.section(u'/', -1).toLatin1()), mode_t(S_IFREG));

    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(::mkdir(At("tmp\nline").constData(), 0700), 0);
    const QByteArray own = "/korva-" + QByteArray::number(::geteuid());
    ASSERT_EQ(::mkdir((At("tmp\nline") + own).constData(), 0755), 0);
    qputenv("TMPDIR", At("tmp\nline"));
    QString problem;
    EXPECT_FALSE(TNamedMutex::Acquire(korva::test::UniqueName("open lock folder"), &problem));
    EXPECT_EQ(problem,
        "Documents cannot be locked: the folder for the locks, " + folder_.Path() + "/tmp\\nline"
            + QString::fromLatin1(own)
            + ", is not a private folder of this user (it must belong to the user and have mode 0700).");
}

} // namespace
} // namespace korva
