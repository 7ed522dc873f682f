// A data file whose name is not UTF-8 is imported from the file of those bytes, its code page
// guessed there; the message about a data file that cannot be opened names it on one line.
#include "ImportTestSupport.h"
#include "loader/CDetectCodepage.h"
#include "loader/DataFileMessage.h"
#include "platform/CodePage.h"
#include "platform/FileNames.h"
#include "platform/TextFile.h"
#include "support/NameBytesFolder.h"

#include <sys/stat.h>

namespace korva::testing {
namespace {

class LoaderNameBytes : public ImportFixture {
protected:
    QByteArray At(const QByteArray& name) const { return names_.At(name); }
    QString Named(const QByteArray& name) const { return names_.Named(name); }
    void WriteBytes(const QByteArray& name, const QByteArray& content) const { names_.Write(name, content); }
    korva::test::NameBytesFolder names_;
};

// The name a decoding makes of it is a folder here: the file of the bytes given is read.
TEST_F(LoaderNameBytes, ImportsTheFileOfTheBytesGiven)
{
    WriteBytes("d\xff.txt", "0 1 2\n1 3 4\n");
    ASSERT_EQ(::mkdir(At("d\xef\xbf\xbd.txt").constData(), 0700), 0);
    EXPECT_EQ(CDetectCodepage().DetectEncoding(Named("d\xff.txt")), AnsiCodePage());
    for (const int encoding : {EncodingAuto, EncodingUtf8}) {
        SCOPED_TRACE(encoding);
        RKorvaDataLoader loader(kXVariables, encoding, 100000, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        ASSERT_EQ(loader.LoadData(Named("d\xff.txt")), 0) << Message(loader).toStdString();
        EXPECT_EQ(loader.GetScalarCount(), 2);
    }
}

TEST_F(LoaderNameBytes, AnUnopenedDataFileIsNamedOnOneLine)
{
    WriteBytes("e\xff.txt", "");
    const QString message = "Error during importing data (CODE:1003);";
    const struct {
        QString dataFile;
        QString said;
    } cases[] = {
        {Named("plain.txt"), "\nCannot open the data file \"" + names_.Path() + "/plain.txt\"."},
        {Named("two\nlines.txt"), "\nCannot open the data file \"" + names_.Path() + "/two\\nlines.txt\"."},
        {Named("e\xff.txt"), "\nThe data file \"" + names_.Path() + "/e\\xFF.txt\" is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        EXPECT_EQ(NameUnopenedDataFile(message, c.dataFile), message + c.said);
    }
}

} // namespace
} // namespace korva::testing
