// Inputs that went wrong in use or under fuzzing: scripts, data files and lines that the import
// or the data loader dialog mishandled.
#include "loader/FormatLibrary.h"
#include "loader/RKorvaDataLoader.h"
#include "loader/ValueReader.h"
#include "platform/TextFile.h"
#include "tests/loader/DialogImportSupport.h"
#include "tests/loader/ImportTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

// An encoding number that names no encoding (a document's $DATAFILEENCODING,99) was reported as a data
// file that cannot be opened, though nothing was wrong with the file.
TEST_F(Regression, EncodingNumberThatNamesNoEncoding)
{
    const QString data = WriteFile("1 2 3\n");
    const struct {
        int encoding;
        QString path;
        QString message;
    } cases[] = {
        {99, data, "The data file encoding 99 is not one Korva knows: the encodings are 0 to 6."},
        {7, data, "The data file encoding 7 is not one Korva knows: the encodings are 0 to 6."},
        {-1, data, "The data file encoding -1 is not one Korva knows: the encodings are 0 to 6."},
        {99, dir_.filePath("missing.txt"),
            "The data file encoding 99 is not one Korva knows: the encodings are 0 to 6."},
        // A file that cannot be opened keeps its message.
        {EncodingUtf8, dir_.filePath("missing.txt"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        RKorvaDataLoader loader(kXVariables, c.encoding, 10, nullptr);
        ASSERT_EQ(loader.AssembleCode(), 0);
        EXPECT_EQ(loader.LoadData(c.path), kImportOpenFailed);
        EXPECT_EQ(Message(loader), "Error during importing data (CODE:1003);\n" + c.message);
    }
    // The same loader given a good encoding afterwards reads the file.
    RKorvaDataLoader loader(kXVariables, 99, 10, nullptr);
    ASSERT_EQ(loader.AssembleCode(), 0);
    EXPECT_EQ(loader.LoadData(data), kImportOpenFailed);
    loader.Encoding = EncodingUtf8;
    EXPECT_EQ(loader.LoadData(data), 0);
    EXPECT_EQ(Message(loader), "");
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

// One long line of values took 33 times its size in memory: every value text of it was made
// (and kept three times over) before the import looked at the first. Its value texts are now
// cut as they are read, so an import that stops at the store's capacity stops cutting there too,
// and the line's layout changes nothing in what is stored or where an error is shown.
TEST_F(Regression, OneLongLineOfValues)
{
    const QStringList script = {"$1D", "repeat(grid(x)){x, v1, v2}:end=eof"};
    auto ones = [](int values, int perLine) {
        QByteArray data;
        for (int i = 1; i <= values; ++i)
            data += (i == values || (perLine > 0 && i % perLine == 0)) ? "1\n" : "1 ";
        return data;
    };
    // Over the capacity: 1015 after about 1,500 values, whatever the line holds (2 MB, read on
    // threads, and 600 KB, read on the import's own).
    for (const int values : {1000002, 300000}) {
        SCOPED_TRACE(values);
        int result = 0;
        auto loader = RunImport(script, ones(values, 0), result, 5, 1000);
        EXPECT_EQ(result, ErrorNumber(ImportError::CapacityExceeded));
        EXPECT_EQ(loader->StoredValueCount(), 1000);
        EXPECT_LE(loader->ValueTextsCut(), static_cast<int64_t>(1500 + kValueTextWindow));
    }
    // Within the capacity: the same store from one line as from lines of three.
    int result = 0;
    auto oneLine = RunImport(script, ones(60000, 0), result);
    ASSERT_EQ(result, 0);
    auto threes = ImportOk(script, ones(60000, 3));
    ASSERT_EQ(oneLine->Grids().Length(), 1);
    EXPECT_EQ(oneLine->Grids()[0].points.Length(), 20000);
    EXPECT_EQ(oneLine->StoredValueCount(), 40000);
    EXPECT_EQ(threes->StoredValueCount(), 40000);
    EXPECT_EQ(threes->Grids()[0].points.Length(), 20000);

    // A value that is no number, past the first windows of a long line, is shown where it stands.
    std::string line;
    for (int i = 0; i < 20000; ++i)
        line += (i == 13001 ? std::string("bad") : std::to_string(i)) + " ";
    auto failed = RunImport({"$1D", "repeat(grid(x)){x}:end=eof"}, QByteArray::fromStdString(line + "\n"), result);
    EXPECT_EQ(result, 2);
    const QString text = QString::fromStdString(line);
    const qsizetype at = text.indexOf(u"bad");
    const qsizetype begin = at - (kOverlongLineShown - 3) / 2;
    EXPECT_EQ(Message(*failed), QStringLiteral("Error during importing data (CODE:1002);\n") + QChar(0x2026)
            + text.mid(begin, kOverlongLineShown) + QChar(0x2026));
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

// The quote of a long line in a message: the line's characters from begin to end, with "…" where
// the line goes on; a line within the cap stands whole.
QString Quote(const QString& line, qsizetype begin, qsizetype end)
{
    if (line.size() <= kOverlongLineShown)
        return line;
    const QString mark(QChar(0x2026));
    return (begin > 0 ? mark : QString()) + line.mid(begin, end - begin) + (end < line.size() ? mark : QString());
}

// The numbers 1 to count, each followed by a blank.
QString Numbers(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QString::number(i) + u' ';
    return text;
}

// A 1,092-character data line failing at its 251st value was quoted by its first 256 characters,
// without the value.
TEST_F(Regression, DataLineOf1092CharactersFailingAtItsValue251)
{
    const QStringList xValues = {"$1D", "repeat(grid(x)){x}:end=feed"};
    const QString numbers = Numbers(250); // 892 characters
    const QString astral = QString::fromUtf16(u"\U0001D465").repeated(200);
    const struct {
        const char* name;
        QStringList script;
        QString line;
        int code;
        // The failing value, and the part of the line the message quotes.
        qsizetype value, valueLength, begin, end;
    } cases[] = {
        {"value 251 of 1,092 characters", xValues, numbers + "oops " + QString(195, u'9'), 1002, 892, 4, 766, 1022},
        {"a decreasing value 251", xValues, numbers + "7 " + QString(197, u'9'), 1024, 892, 1, 765, 1021},
        {"the first value", xValues, "oops " + numbers, 1002, 0, 4, 0, 256},
        {"the last value", xValues, numbers + "oops", 1002, 892, 4, 640, 896},
        {"a value longer than the quote", xValues, "1 2 3 " + QString(1000, u'q') + " 4 5", 1002, 6, 1000, 6, 262},
        // The window's ends fall inside surrogate pairs (at 275 and 531): both halves are left out.
        {"tabs and surrogate pairs", {"$1D", "repeat(grid(x)){skip, x}:count(1)"}, astral + "\toops\t" + astral, 1002,
            401, 4, 276, 530},
        {"a short line", xValues, "1 2 oops 4", 1002, 4, 4, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int result = 0;
        auto loader = RunImport(c.script, c.line.toUtf8() + "\n", result);
        EXPECT_EQ(result + 1000, c.code);
        const QString prefix = "Error during importing data (CODE:" + QString::number(c.code) + ");\n";
        const QString message = Message(*loader);
        EXPECT_EQ(message, prefix + Quote(c.line, c.begin, c.end));
        EXPECT_TRUE(message.isValidUtf16());
        EXPECT_TRUE(message.contains(c.line.mid(c.value, std::min<qsizetype>(c.valueLength, kOverlongLineShown))));
    }
    ASSERT_EQ(cases[0].line.size(), 1092);
}

// A script line of 631 characters with an unknown word at its end was quoted without the word.
TEST_F(Regression, ScriptLineOf631CharactersWithAnUnknownWordAtItsEnd)
{
    const QString body = "repeat(grid(x)){" + QString("x ").repeated(300); // 616 characters
    const struct {
        const char* name;
        QString line;
        int code;
        // The part of the line the message quotes.
        qsizetype begin, end;
    } cases[] = {
        {"an unknown word at the end", body + "}:end=eof bogus", 17, 375, 631},
        {"an unknown word in the middle", body + "bogus " + QString("x ").repeated(300), 17, 491, 747},
        {"a text not closed, longer than the quote", body + "}:ignore=('" + QString(400, u'z'), 8, 626, 882},
        {"blocks open at the end of the script", body, 10, 360, 616},
        {"a short line", "x bogus", 17, 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RKorvaDataLoader loader({"$1D", c.line}, 0, 1, nullptr);
        EXPECT_EQ(loader.AssembleCode(), c.code);
        EXPECT_EQ(Message(loader),
            "Error in format (CODE:" + QString::number(c.code) + ");\n" + Quote(c.line, c.begin, c.end));
    }
}

// A 30 MB data line failing at a value in its middle: the message quotes 256 of its characters.
TEST_F(Regression, ThirtyMegabyteDataLineFailingInItsMiddle)
{
    const QByteArray half(15 * 1024 * 1024, 'a');
    int result = 0;
    auto loader = RunImport({"$1D", "repeat(grid(x)){skip, x}:count(1)"}, half + " oops " + half + "\n", result);
    EXPECT_EQ(result, 2);
    const QString message = Message(*loader);
    const QString prefix = "Error during importing data (CODE:1002);\n";
    EXPECT_EQ(message.size(), prefix.size() + kOverlongLineShown + 2);
    EXPECT_EQ(message, prefix + QChar(0x2026) + QString(125, u'a') + " oops " + QString(125, u'a') + QChar(0x2026));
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

// A coupled grid refused positions that went back (1024) when a block inside its iteration had
// run before X and Y were read; grids over x, or over t, x and y, still check them.
TEST_F(Regression, CoupledGridReadAfterAnInnerBlockOverA1_0ThenB0_1)
{
    const QByteArray data = "a 1 0 5\nb 0 1 6\n";
    const struct {
        const char* script;
        int result;
    } cases[] = {
        {"repeat(grid(x,y)){ {skip}:count(1) x, y, v1 }:end=eof", 0},
        {"repeat(grid(x,y)){ skip, x, y, v1 }:end=eof", 0},
        {"repeat(grid(t,x,y)){ {skip}:count(1) x, y, v1 }:end=eof", 24},
        {"repeat(grid(x)){ {skip}:count(1) x, skip, v1 }:end=eof", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        int result = -1;
        auto loader = RunImport({"$2D", c.script}, data, result);
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            ASSERT_EQ(loader->GetTotalDataCount(), 2);
            EXPECT_EQ(loader->Grids()[0].points[1].value[1], 0.0);
            EXPECT_EQ(loader->Grids()[0].points[1].value[2], 1.0);
            EXPECT_EQ(loader->GetScalar(1), 6.0);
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
    const QStringList documentScript = session.host.document.ImportFormat;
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
        EXPECT_EQ(session.host.document.ImportFormat, documentScript);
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
