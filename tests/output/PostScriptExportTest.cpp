/*
 * Checks the PostScript export byte for byte. It must write a fixed prolog and CRLF line endings,
 * with one numbered body for each page of the range. It must report the expected progress, and
 * fail with set codes and messages while leaving an existing file untouched. Where Ghostscript is
 * installed, the written document is also run through it. That shows the document parses page by
 * page, and that its setup resolves each named font to one the interpreter has. Every test builds
 * pages with `ExportPages`, writes into a `QTemporaryDir` and reads the file back with `ReadAll`.
 */
#include "ExportTestSupport.h"
#include "output/PostScriptDocument.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

// The exact prolog every document must start with, CRLF included. The `/ff` defined here names
// `/dummy`; the setup that follows redefines it.
const char* const kHeader = "%!PS-Adobe-2.0\r\n"
                            "%%Creator: Korva\r\n"
                            "%%Title: run\r\n"
                            "%%EndComments\r\n"
                            "/ff {/dummy findfont} def\r\n"
                            "/sm {ff exch u scalefont setfont\r\n"
                            "u exch u exch moveto rotate show rotate stroke newpath} def\r\n"
                            "/msm {ff exch u scalefont setfont\r\n"
                            "u exch u exch moveto rotate dup stringwidth\r\n"
                            "0 mul exch -0.5 mul exch rmoveto\r\n"
                            "show rotate stroke newpath} def\r\n"
                            "/rsm {ff exch u scalefont setfont\r\n"
                            "u exch u exch moveto rotate dup stringwidth\r\n"
                            "0 mul exch -1 mul exch rmoveto\r\n"
                            "show rotate stroke newpath} def\r\n"
                            "%%EndProlog\r\n";

TExportOptions Titled(const QString& title)
{
    TExportOptions options;
    options.title = title;
    return options;
}

// Each range is first index, end exclusive, step. Progress is (index − first + 1) × 100 / (end −
// first), truncated, for each index the range visits. For {1, 7, 2} the indices are 1, 3 and 5,
// giving 1/6, 3/6 and 5/6, that is 16, 50 and 83.
TEST(PostScriptExport, HeaderThenOneBodyPerPageWithItsNumberInCrLfLines)
{
    ExportPages fixture(6);
    // A page a worker is still drawing is left out.
    ROrvanePage* unfinished = plsizeEx(297, 210, QStringLiteral("mm"));
    QTemporaryDir dir;
    struct Case {
        TPageRange range;
        QList<int> numbers;
        QList<int> progress;
    } cases[] = {
        {{2, 3, 1}, {3}, {100}},
        {{0, 5, 2}, {1, 3, 5}, {20, 60, 100}},
        {{1, 7, 2}, {2, 4, 6}, {16, 50, 83}},
        {{4, 7, 1}, {5, 6}, {33, 66, 100}},
    };
    for (const Case& c : cases) {
        ScriptedExportUser user;
        // Named after the range's first index, so each case writes a file of its own.
        const QString path = dir.filePath(QStringLiteral("run%1.PS").arg(c.range.first));
        ASSERT_EQ(SavePostScript(fixture.pages(), path, c.range, Titled("run"), user), 0);
        const QByteArray text = ReadAll(path);
        EXPECT_TRUE(text.startsWith(kHeader));
        // No bare line feed anywhere, and no trailer after the last page.
        EXPECT_EQ(text.count("\n"), text.count("\r\n"));
        EXPECT_TRUE(text.endsWith("stroke showpage\r\n"));
        QList<int> numbers;
        const QRegularExpression page(QStringLiteral("%%Page: (\\d+)\r\n"));
        // Latin-1 keeps each byte as one character, so binary bytes in the text cannot break the
        // match.
        for (auto it = page.globalMatch(QString::fromLatin1(text)); it.hasNext();)
            numbers.append(it.next().captured(1).toInt());
        EXPECT_EQ(numbers, c.numbers) << c.range.first;
        EXPECT_EQ(QList<int>(user.progress.begin(), user.progress.end()), c.progress) << c.range.first;
        EXPECT_TRUE(user.ui.Texts().isEmpty());
    }
    plexitEx(unfinished);
}

TEST(PostScriptExport, FailuresReturnTheirCodeAndKeepTheOldFile)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    const QString old = dir.filePath("old.PS");
    ASSERT_TRUE(WriteAll(old, "old bytes"));
    {
        ScriptedExportUser user;
        // Cancelling the overwrite question returns 4 before anything is written.
        user.ui.Answer(TModalResult::Cancel);
        EXPECT_EQ(SavePostScript(fixture.pages(), old, {0, 2, 1}, Titled("old"), user), 4);
        EXPECT_EQ(user.ui.Texts(), QStringList {old + " already exists. Overwrite?"});
        EXPECT_EQ(user.ui.Shown()[0].buttons, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
        EXPECT_EQ(ReadAll(old), "old bytes");
    }
    // An empty range (first equals end) returns 1 with no message and creates no file. A missing
    // folder fails on open with 2. `/dev/full` fails on write with 3, the out-of-space case.
    struct Case {
        QString path;
        TPageRange range;
        int result;
        QString message;
    } cases[] = {
        {dir.filePath("empty.PS"), {1, 1, 1}, 1, {}},
        {dir.filePath("no/such/folder.PS"), {0, 2, 1}, 2,
            "PostScript file open error! Cannot write the file \"" + dir.filePath("no/such/folder.PS")
                + "\": its folder does not exist."},
        {"/dev/full", {0, 2, 1}, 3,
            "PostScript file write error! Cannot write the file \"/dev/full\": the disk is full."},
    };
    for (const Case& c : cases) {
        ScriptedExportUser user;
        // `/dev/full` exists, so the export asks to overwrite it; OK lets it reach the write
        // failure.
        if (QFileInfo::exists(c.path))
            user.ui.Answer(TModalResult::OK);
        EXPECT_EQ(SavePostScript(fixture.pages(), c.path, c.range, Titled("x"), user), c.result)
            << c.path.toStdString();
        // The last text is compared, since an overwrite question can come before the failure
        // message.
        EXPECT_EQ(user.ui.Texts().isEmpty() ? QString() : user.ui.Texts().last(), c.message);
        // Every scripted answer must have been used, so no case skipped a dialog the script
        // expected.
        EXPECT_TRUE(user.ui.ScriptDone());
    }
    // The failed write did not replace the device with a regular file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.PS")));
}

TEST(PostScriptExport, GhostscriptReadsTheDocument)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    ExportPages fixture(3);
    QTemporaryDir dir;
    ScriptedExportUser user;
    const QString path = dir.filePath("doc.PS");
    // Parentheses and a percent sign in the title are special in PostScript strings and comments,
    // and the document must still parse.
    ASSERT_EQ(SavePostScript(fixture.pages(), path, {0, 3, 1}, Titled("doc (1) %"), user), 0);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The `bbox` device prints one `%%BoundingBox` per page it renders, so three pages must give
    // three.
    process.start(gs, {"-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=bbox", path});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Error")) << output.toStdString();
    EXPECT_EQ(output.count("%%BoundingBox"), 3) << output.toStdString();
}

// Ghostscript, like every interpreter on Linux, lacks the fonts Korva names: it showed every
// text in Courier. The document's setup puts the font Korva draws with on screen in their place,
// else the standard font of the kind; a font the interpreter has stays its own.
TEST(PostScriptExport, NamedFontsStandInWhereTheInterpreterLacksThem)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    ExportPages fixture(2);
    QTemporaryDir dir;
    ScriptedExportUser user;
    const QString path = dir.filePath("fonts.PS");
    ASSERT_EQ(SavePostScript(fixture.pages(), path, {0, 2, 1}, Titled("run"), user), 0);
    const QByteArray text = ReadAll(path);
    // The setup stands between the prolog and the first page.
    const qsizetype setup = text.indexOf("%%BeginSetup\r\n");
    // The setup begins exactly where the prolog ends.
    EXPECT_EQ(setup, qsizetype(std::strlen(kHeader)));
    EXPECT_LT(text.indexOf("%%EndSetup\r\n"), text.indexOf("%%Page: 1\r\n"));
    EXPECT_TRUE(text.contains("/ff {/MS-PGothic findfont} def"));
    // What each name stands for once the document has run, and how the stand-ins read the bytes
    // of a text (an apostrophe, a degree sign and a euro sign of code page 1252).
    const QString probe = dir.filePath("probe.ps");
    // The probe runs after the document in the same interpreter session, so `KorvaStandIn` and the
    // font definitions from the setup are still in effect. It prints nine values: four font names,
    // the two names `KorvaStandIn` resolves, and the glyph names at codes 39, 176 and 128 of the
    // `MS-PGothic` encoding.
    ASSERT_TRUE(WriteAll(probe,
        "/MS-PGothic findfont /FontName get ==\n/MS-PMincho findfont /FontName get ==\n"
        "/MS-Gothic findfont /FontName get ==\n/MS-Mincho findfont /FontName get ==\n"
        "/Korva-None [/NoSuchFontAtAll /Times-Roman] KorvaStandIn /Korva-None findfont /FontName get ==\n"
        "/Courier [/IPAPGothic /Helvetica] KorvaStandIn /Courier findfont /FontName get ==\n"
        "/MS-PGothic findfont /Encoding get dup 39 get == dup 176 get == 128 get ==\n"));
    QProcess process;
    // `nullpage` renders nothing; only the printed values matter.
    process.start(gs, {"-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", path, probe});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    // Ghostscript prints "Substituting" when it swaps a font it lacks, so this check shows the
    // setup covered every name it was given.
    EXPECT_FALSE(output.contains("Substituting") || errors.contains("Substituting")) << output.toStdString();
    EXPECT_FALSE(output.contains("Error")) << output.toStdString();
    QStringList names;
    // Font names print with a leading slash and strings print in parentheses; both are stripped to
    // plain names.
    for (const QString& line : output.split(u'\n'))
        if (line.startsWith(u'/') || line.startsWith(u'('))
            names.append(QString(line).remove(QRegularExpression(QStringLiteral("[/()]"))));
    ASSERT_EQ(names.size(), 9) << output.toStdString();
    // Accepts an exact family name, or a Nimbus font when the list ends with the standard base
    // font of that kind, since Ghostscript provides those under Nimbus names.
    const auto oneOf = [](const QString& name, QStringList families) {
        return families.contains(name) || (families.last() == "Helvetica" && name.startsWith("NimbusSans"))
            || (families.last() == "Times-Roman" && name.startsWith("NimbusRoman"))
            || (families.last() == "Courier" && name.startsWith("NimbusMono"));
    };
    const QStringList gothic {"IPAPGothic", "IPAGothic", "LiberationSans", "DejaVuSans", "Helvetica"};
    const QStringList mincho {"IPAPMincho", "IPAMincho", "LiberationSerif", "DejaVuSerif", "Times-Roman"};
    EXPECT_TRUE(oneOf(names[0], gothic)) << names[0].toStdString();
    EXPECT_TRUE(oneOf(names[1], mincho)) << names[1].toStdString();
    EXPECT_TRUE(oneOf(names[2], {"DejaVuSansMono", "LiberationMono", "IPAGothic", "IPAPGothic", "Courier"}))
        << names[2].toStdString();
    EXPECT_TRUE(oneOf(names[3], mincho)) << names[3].toStdString();
    // A missing first choice falls through to the next one in the list.
    EXPECT_TRUE(oneOf(names[4], {"Times-Roman"})) << names[4].toStdString();
    // `Courier`, which the interpreter has, stays its own despite the other fonts offered.
    EXPECT_TRUE(oneOf(names[5], {"Courier"})) << names[5].toStdString();
    EXPECT_EQ(names.mid(6), (QStringList {"quotesingle", "degree", "Euro"}));
}

} // namespace
