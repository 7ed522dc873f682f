// Inputs that went wrong in use or under fuzzing: scripts, data files and lines that the import
// or the data loader dialog mishandled.
#include "loader/FormatLibrary.h"
#include "loader/RKorvaDataLoader.h"
#include "platform/TextFile.h"
#include "tests/loader/DialogImportSupport.h"
#include "tests/loader/ImportTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <string>

namespace korva {
namespace {

using testing::kXVariables;

class Regression : public testing::ImportFixture { };

// Two blocks over one grid, only one with IGNORE texts: both ran under the last block's list (import error 2).
TEST_F(Regression, TwoBlocksOverOneGridWithDifferentIgnoreTexts)
{
    const struct {
        const char* name;
        QStringList script;
        const char* data;
    } cases[] = {
        {"first block ignores", {"$1D", "repeat(grid(x)){x}:count(2):ignore=('x=')", "repeat(grid){v}"},
            "x=1 x=2\n5 6\n"},
        {"second block ignores", {"$1D", "repeat(grid(x)){x}:count(2)", "repeat(grid){v}:ignore=('v=')"},
            "1 2\nv=5 v=6\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = ImportOk(c.script, c.data);
        ASSERT_EQ(loader->GetTotalDataCount(), 2);
        EXPECT_EQ(loader->Grids()[0].points[1].value[1], 2.0);
        EXPECT_EQ(loader->GetScalar(0), 5.0);
        EXPECT_EQ(loader->GetScalar(1), 6.0);
    }
}

// A FIFO, /dev/zero or /proc/kmsg as data file blocked the import or grew one line until memory ran out.
TEST_F(Regression, FifoDevZeroAndProcKmsgAsDataFile)
{
    const QString fifo = dir_.filePath("fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/proc/self/status"),
             QStringLiteral("/proc/kmsg")}) {
        for (int encoding : {EncodingAuto, EncodingUtf8}) {
            SCOPED_TRACE(path.toStdString() + " in encoding " + std::to_string(encoding));
            RKorvaDataLoader loader(kXVariables, encoding, 10, nullptr);
            ASSERT_EQ(loader.AssembleCode(), 0);
            EXPECT_EQ(loader.LoadData(path), kImportOpenFailed);
            EXPECT_EQ(Message(loader), "Error during importing data (CODE:1003);\n");
        }
    }
}

// A 70 MB data line took minutes and gigabytes before the import failed, and its message held the whole line.
TEST_F(Regression, SeventyMegabyteDataLine)
{
    QByteArray data = "0 1 2\n";
    data += QByteArray(70 * 1024 * 1024, '7');
    data += "\n1 3 4\n";
    int result = 0;
    auto loader = RunImport(kXVariables, data, result);
    EXPECT_EQ(result, kImportLineTooLong);
    EXPECT_EQ(loader->Loaded(), 0);
    EXPECT_EQ(Message(*loader),
        "Error during importing data (CODE:1027);\n" + QString(kOverlongLineShown, u'7') + QChar(0x2026));
}

// A failing 30 MB data line was quoted whole in the message, which froze the window laying it out.
TEST_F(Regression, ThirtyMegabyteDataLine)
{
    const QByteArray line = QByteArray(30 * 1024 * 1024, 'q');
    for (const int length : {kOverlongLineShown, kOverlongLineShown + 1, static_cast<int>(line.size())}) {
        SCOPED_TRACE(length);
        int result = 0;
        auto loader = RunImport({"$1D", "repeat(grid(x)){x}:count(1)"}, line.left(length) + "\n", result);
        EXPECT_EQ(result, 2);
        const QString shown = length > kOverlongLineShown ? QString(kOverlongLineShown, u'q') + QChar(0x2026)
                                                          : QString(length, u'q');
        EXPECT_EQ(Message(*loader), "Error during importing data (CODE:1002);\n" + shown);
    }
}

// A failing script line of 100,000 characters was quoted whole in the format error message.
TEST_F(Regression, HundredThousandCharacterScriptLine)
{
    const QString line = "3 #" + QString(100000, u'c');
    RKorvaDataLoader loader({"$1D", line}, 0, 1, nullptr);
    EXPECT_EQ(loader.AssembleCode(), 17);
    EXPECT_EQ(Message(loader), "Error in format (CODE:17);\n" + line.left(256) + QChar(0x2026));
}

// Data values below the smallest double (1e-400, 2.4e-324) read as no number instead of a signed zero.
TEST_F(Regression, DataValues1eMinus400And2Point4eMinus324)
{
    const struct {
        const char* text;
        bool found;
        double value;
    } cases[] = {
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"2.4e-324", true, 0.0},
        {"-2.4E-324", true, -0.0},
        {"1.5D-400", true, 0.0},
        {"--1e-400", true, -0.0},
        {"(1e-400", true, 0.0},
        {"=-1e-400", true, -0.0},
        {"1e400", false, 0},
        {"-1e999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -99.0;
        EXPECT_EQ(RKorvaDataLoader::ExtractValue(QString::fromUtf8(c.text), value), c.found ? 0 : 1);
        if (c.found) {
            EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(c.value));
        }
    }
}

// A user format saved on a new account, whose documents folder did not exist yet, was not written.
TEST_F(Regression, UserFormatSavedWhereTheDocumentsFolderIsMissing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FormatLibrary library;
    library.GetFormatText(FormatLibraryPath(dir.path() + QStringLiteral("/Korva/")));
    library.FormatList.push_back(SFormatText {"", {}, 1, 0});
    // A new account: neither the documents folder nor the program's folder in it exist yet.
    const QString fresh = dir.path() + QStringLiteral("/home/Documents/Korva/");
    EXPECT_EQ(library.SaveFormatText(fresh), FormatLibrarySaved::Written);
    QFile written(FormatLibraryPath(fresh));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBF\\BEGIN \"\"\r\n\\END\r\n"));
}

// A script typed for an import failing with a format or import error was gone from the editor at the next opening.
TEST_F(Regression, TypedScriptWithAFormatOrAnImportError)
{
    testing::DialogImportSession session;
    ASSERT_NO_FATAL_FAILURE(session.Open());
    const struct {
        const char* what;
        QString script;
    } failures[] = {
        {"format error", "$1D\r\nrepeat(grid(x)){x, v}:end=("},
        {"import error", "$1D\r\nrepeat(grid(t)){t}:count(99999999)"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        session.form->FormatEditor->SetText(f.script);
        const QStringList typed = session.form->FormatEditor->Lines();
        session.ui.Answer(TModalResult::OK);
        session.Import();
        EXPECT_EQ(session.form->StatusColor, StatusRed);
        EXPECT_TRUE(session.host.document.ImportFormat.isEmpty());
        session.ui.Answer(TModalResult::OK); // nothing loaded: closing asks nothing, an answer does no harm
        session.form->Button2Click();
        session.form = std::make_unique<TForm7>(nullptr, session.host);
        session.form->show();
        EXPECT_EQ(session.form->FormatEditor->Lines(), typed);
    }
    const QStringList good = {"$1D", "repeat(grid(x)){x, repeat(variable){v}:end=feed}:end=eof"};
    session.form->FormatEditor->SetText(good.join("\r\n"));
    session.Import();
    ASSERT_TRUE(session.host.loaded);
    EXPECT_EQ(session.host.document.ImportFormat, good);
    EXPECT_TRUE(session.host.failedScript.isEmpty());
}

} // namespace
} // namespace korva
