#include "PagesTestSupport.h"
#include "output/PostScriptProlog.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace korva;
using korva::test::TestHost;

namespace {

// The page body as text, and PSDraw's result.
std::string PageBody(ROrvanePage* page, int number = 1, int* result = nullptr)
{
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream gathers what PSDraw writes into a malloc'd buffer. Buffer and size are valid
    // only after fclose flushes the stream, so the text is copied out before the buffer is
    // released with free.
    FILE* file = open_memstream(&buffer, &size);
    const int r = page->PSDraw(0, file, number);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    if (result)
        *result = r;
    return text;
}

// Splitting on '\n' leaves an empty last item after the final newline, which is why whole-page
// expectations end with an empty string.
QStringList Lines(const std::string& text) { return QString::fromStdString(text).split('\n'); }

} // namespace

TEST(PostScript, FirstLinesOfALandscapePage)
{
    TestHost host;
    // 297 by 210 is wider than tall, so the page is written landscape: turned 90 degrees, then
    // moved down by its height.
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plexitEx(page);
    int result = -1;
    const QStringList lines = Lines(PageBody(page, 1, &result));
    EXPECT_EQ(result, 0);
    // The unit u is PostScript points per page unit, 72/25.4 = 2.8346457 for millimetres. The clip
    // path is the page rectangle, and the pen and /ff lines come from the pen 1 and font 1 records
    // made when the page opened.
    const QStringList expected = {
        "%%Page: 1",
        "0.24 setlinewidth",
        "/u {  2.8346457E+00 mul } def",
        "90 rotate 0 -2.1000000E+02 u translate",
        "newpath 0 0 moveto 0  2.1000000E+02 u lineto",
        "  2.9700000E+02 u  2.1000000E+02 u lineto",
        "  2.9700000E+02 u 0 lineto closepath clip newpath",
        "stroke newpath  5.0000000E-01 setlinewidth  0.0000000E+00  0.0000000E+00  0.0000000E+00 setrgbcolor",
        "/ff {/MS-PGothic findfont} def",
        "stroke showpage",
        "",
    };
    EXPECT_EQ(lines, expected);
}

TEST(PostScript, PortraitPageIsNotTurnedAndUnitsScale)
{
    TestHost host;
    // Inches give 72 points per unit. A page 2 wide and 3 tall is portrait, so no rotate line
    // comes first and the clip path sits at index 3.
    ROrvanePage* page = plsizeEx(2, 3, "in");
    plexitEx(page);
    const QStringList lines = Lines(PageBody(page, 7));
    EXPECT_EQ(lines[0], "%%Page: 7");
    EXPECT_EQ(lines[2], "/u {  7.2000000E+01 mul } def");
    EXPECT_EQ(lines[3], "newpath 0 0 moveto 0  3.0000000E+00 u lineto");
}

TEST(PostScript, RecordsAsPostScript)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    struct Case {
        std::function<void()> record;
        QStringList lines;
    } cases[] = {
        {[&] { symbolEx(page, 10, 20, 5, "AB", 0, 2); },
            {" -0.0000000E+00 (\\101\\102)", "  0.0000000E+00  1.0000000E+01  2.0000000E+01  5.0000000E+00 sm"}},
        {[&] { mdsymbEx(page, 1, 2, 3, QStringLiteral(u"\u00e9"), 90, 1); },
            {" -9.0000000E+01 (\\351)", "  9.0000000E+01  1.0000000E+00  2.0000000E+00  3.0000000E+00 msm"}},
        {[&] { rtsymbEx(page, 1, 2, 3, "a", 0, 1); },
            {" -0.0000000E+00 (\\141)", "  0.0000000E+00  1.0000000E+00  2.0000000E+00  3.0000000E+00 rsm"}},
        {[&] { symbolEx(page, 1, 2, 3, "a", 0, 0); }, {}},
        {[&] { newpenEx(page, 2); },
            {"stroke newpath  5.0000000E-01 setlinewidth  1.0000000E+00  0.0000000E+00  0.0000000E+00 setrgbcolor"}},
        {[&] { newpenEx(page, 13); },
            {"stroke newpath  5.0000000E-01 setlinewidth  0.0000000E+00  0.0000000E+00  1.0000000E+00 setrgbcolor"}},
        {[&] { plotEx(page, 1, 2, 3); }, {"stroke newpath  1.0000000E+00 u  2.0000000E+00 u moveto"}},
        {[&] { plotEx(page, 1, 2, 2); }, {"  1.0000000E+00 u  2.0000000E+00 u lineto"}},
        {[&] { plotEx(page, 1, 2, -2); },
            {"  1.0000000E+00 u  2.0000000E+00 u lineto", "  1.0000000E+00 u  2.0000000E+00 u translate"}},
        {[&] { plotEx(page, 1, 2, 5); }, {}},
        {[&] { gentenEx(page, 1, -2); }, {"  1.0000000E+00 u -2.0000000E+00 u translate"}},
        {[&] { factorEx(page, 2); }, {"  2.0000000E+00  2.0000000E+00 scale"}},
        {[&] { dashEx(page, 0, 0, 10, 0, 3); },
            {"stroke newpath  0.0000000E+00 u  0.0000000E+00 u moveto  1.0000000E+01 u  0.0000000E+00 u lineto",
                "[  3.0000000E+00 u ] 0 setdash stroke [] 0 setdash"}},
        {[&] { plfontEx(page, 12); }, {"/ff {/MS-PMincho findfont} def"}},
        {[&] { circleEx(page, 10, 0, 0, 0.5, 10, 10, 0); },
            {"stroke newpath  1.0000000E+01 u  0.0000000E+00 u moveto", "  9.9996192E+00 u  8.7265355E-02 u lineto"}},
        // Colour and width without a following pen 0 leave no trace.
        {[&] {
             // These only change the free pen's stored values; they appear later, in the pen 0
             // case, as 2 setlinewidth and 1 0 0 setrgbcolor.
             pl_SetRGBEx(page, 1, 0, 0);
             pl_SetWidthEx(page, 2);
         },
            {}},
        {[&] { newpenEx(page, 0); },
            {"stroke newpath  2.0000000E+00 setlinewidth  1.0000000E+00  0.0000000E+00  0.0000000E+00 setrgbcolor"}},
    };
    // Worked examples from the table. "AB" is written as the octal escapes \101\102 and é as \351,
    // with the angle negated before the string and plain before x, y and height. Plot pen 3 moves,
    // 2 draws, and -2 draws then makes the point the new origin. circleEx's point is the arc's
    // start: (10, 0) at 0 degrees with radius 10 puts the centre at the origin, so the 0.5 degree
    // span ends at (9.9996192, 0.0872654).
    for (const Case& c : cases)
        c.record();
    plexitEx(page);
    std::string all = PageBody(page);
    // Each case's lines follow the page head in the order recorded.
    const QStringList lines = Lines(all);
    int at = 9;
    for (const Case& c : cases) {
        for (const QString& line : c.lines) {
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at], line);
            ++at;
        }
    }
    EXPECT_EQ(lines[at], "stroke showpage");
}

TEST(PostScript, FillWithAFlaggedRing)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // plclptEx closes the ring built so far back to its first point. With flag 1 the second ring
    // is written reversed, as (2,2) (4,4) (4,2) (2,2).
    pladdpEx(page, 0, 0);
    pladdpEx(page, 10, 0);
    pladdpEx(page, 10, 10);
    plclptEx(page, 0);
    pladdpEx(page, 2, 2);
    pladdpEx(page, 4, 2);
    pladdpEx(page, 4, 4);
    plclptEx(page, 1);
    // The fill saves the colour with currentrgbcolor, fills in 0.5 0.25 1 and then restores it
    // with setrgbcolor.
    plrgbpEx(page, 0.5, 0.25, 1, 0);
    plrgbpEx(page, 0.5, 0.25, 1, 0); // nothing left to fill
    plexitEx(page);
    const QStringList lines = Lines(PageBody(page));
    const QStringList expected = {
        "stroke newpath",
        "  0.0000000E+00 u  0.0000000E+00 u moveto",
        "  1.0000000E+01 u  0.0000000E+00 u lineto",
        "  1.0000000E+01 u  1.0000000E+01 u lineto",
        "  0.0000000E+00 u  0.0000000E+00 u lineto",
        "closepath",
        "  2.0000000E+00 u  2.0000000E+00 u moveto",
        "  4.0000000E+00 u  4.0000000E+00 u lineto",
        "  4.0000000E+00 u  2.0000000E+00 u lineto",
        "  2.0000000E+00 u  2.0000000E+00 u lineto",
        "closepath",
        "currentrgbcolor  5.0000000E-01  2.5000000E-01  1.0000000E+00 setrgbcolor",
        "fill setrgbcolor",
        "stroke showpage",
        "",
    };
    EXPECT_EQ(lines.mid(9), expected);
}

TEST(PostScript, FontNamesAreKeptToPostScriptNameCharacters)
{
    TestHost host;
    struct Case {
        const char* psFont;
        const char* line;
    } cases[] = {
        {"Times-Roman", "/ff {/Times-Roman findfont} def"},
        {"", "/ff {/ findfont} def"},
        {"Evil} def (x) show {", "/ff {/Helvetica findfont} def"},
        {"A/B", "/ff {/Helvetica findfont} def"},
        {"Ｇothic", "/ff {/Helvetica findfont} def"},
        {"Bad\nName", "/ff {/Helvetica findfont} def"},
    };
    for (const Case& c : cases) {
        host.tables.PlotFont[0].psFont = QString::fromUtf8(c.psFont);
        ROrvanePage* page = plsizeEx(297, 210, "mm");
        plexitEx(page);
        EXPECT_EQ(Lines(PageBody(page))[8], c.line) << c.psFont;
    }
}

TEST(PostScript, IncompleteListStopsWithoutShowpage)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Without plexitEx there is no end record, so PSDraw returns 1 and stops before showpage.
    plotEx(page, 1, 1, 2);
    int result = -1;
    const std::string body = PageBody(page, 1, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(body.find("showpage"), std::string::npos);
}

TEST(PostScript, BrokenValuesNeverReachTheFile)
{
    TestHost host;
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    // Each call carries a non-finite, zero, negative or out-of-range argument. The result must
    // still be 0, and the body must hold no nan or inf text, and no arc, dash, scale or string.
    plotEx(page, NAN, 1, 2);
    plotEx(page, 1e300, INFINITY, 3);
    gentenEx(page, -INFINITY, 0);
    factorEx(page, NAN);
    factorEx(page, 0);
    dashEx(page, 0, 0, 10, 0, 0);
    dashEx(page, 0, 0, 10, 0, -1);
    dashEx(page, 0, 0, 0, 0, 1);
    circleEx(page, 1, 1, 0, 1e300, 1, 1, 0);
    circleEx(page, 1, 1, 0, 90, 0, 1, 0);
    pl_SetWidthEx(page, NAN);
    newpenEx(page, 0);
    newpenEx(page, -5);
    plfontEx(page, 0);
    plfontEx(page, INT_MIN);
    symbolEx(page, NAN, 1, 1, "x", 0, 1);
    pladdpEx(page, NAN, 1);
    plclptEx(page, 0);
    plrgbpEx(page, 1, 1, 1, 0);
    plexitEx(page);
    int result = -1;
    const std::string body = PageBody(page, 1, &result);
    EXPECT_EQ(result, 0);
    for (const char* bad : {"nan", "NAN", "inf", "INF", "curveto", "setdash", "scale", "(\\"})
        EXPECT_EQ(body.find(bad), std::string::npos) << bad << "\n" << body;
}

TEST(PostScript, GhostscriptAcceptsTheDocument)
{
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    TestHost host;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pages.ps");
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    ASSERT_NE(file, nullptr);
    // The prolog goes first; line breaks in its title become spaces, as PrologIsExact shows.
    ASSERT_TRUE(WritePostScriptProlog(file, "Two pages\nshowpage"));
    // Page 1: every kind of record.
    ROrvanePage* page = plsizeEx(297, 210, "mm");
    plotEx(page, 10, 10, 3);
    plotEx(page, 100, 100, 2);
    newpenEx(page, 2);
    symbolEx(page, 150, 195, 8, "Title (x) \\ %", 0, 13);
    mdsymbEx(page, 150, 100, 5, QString::fromUtf8("Größe"), 30, 5);
    rtsymbEx(page, 150, 90, 5, QString::fromUtf8("日本"), -90, 2);
    symbolEx(page, 50, 50, 3, "", 0, -8);
    numberEx(page, 20, 20, 4, 3.14159, 0, 52);
    plfontEx(page, 3);
    gentenEx(page, 5, 5);
    factorEx(page, 0.5);
    circleEx(page, 100, 50, 0, 360, 20, 20, 0);
    circleEx(page, 100, 50, 30, -200, 20, 5, 0);
    dashEx(page, 0, 0, 200, 100, 3);
    pl_SetRGBEx(page, 0.2, 0.4, 0.6);
    pl_SetWidthEx(page, 1.5);
    newpenEx(page, 0);
    plotEx(page, 20, 20, -3);
    plotEx(page, 30, 30, -2);
    pladdpEx(page, 0, 0);
    pladdpEx(page, 50, 0);
    pladdpEx(page, 50, 50);
    plclptEx(page, 0);
    pladdpEx(page, 10, 10);
    pladdpEx(page, 20, 10);
    pladdpEx(page, 20, 20);
    plclptEx(page, 1);
    plrgbpEx(page, 1, 0.5, 0, 0);
    plexitEx(page);
    // Page 2: portrait, with a marker and a fill left open.
    ROrvanePage* portrait = plsizeEx(210, 297, "mm");
    symbolEx(portrait, 100, 100, 5, "", 45, -3);
    pladdpEx(portrait, 1, 1);
    pladdpEx(portrait, 5, 1);
    pladdpEx(portrait, 5, 5);
    plrgbpEx(portrait, 0, 0, 1, 0);
    plexitEx(portrait);
    EXPECT_EQ(page->PSDraw(0, file, 1), 0);
    EXPECT_EQ(portrait->PSDraw(0, file, 2), 0);
    std::fclose(file);

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -dSAFER limits file access, nullpage renders without output, and -dBATCH with -dNOPAUSE lets
    // Ghostscript exit after the file. An error shows as a nonzero exit or as Error in the merged
    // output.
    process.start(gs, {"-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", path});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Error")) << output.toStdString();
}

TEST(PostScript, PrologIsExact)
{
    const std::string prolog = PostScriptProlog("My\r\nTitle");
    EXPECT_EQ(prolog.substr(0, 15), "%!PS-Adobe-2.0\n");
    EXPECT_NE(prolog.find("\n%%Title: My  Title\n%%EndComments\n/ff {/dummy findfont} def\n"), std::string::npos);
    // rsm right-aligns text. stringwidth leaves wx wy, and '0 mul exch -1 mul exch rmoveto' turns
    // that into -wx 0, moving left by the text's width before show.
    EXPECT_NE(prolog.find("/rsm {ff exch u scalefont setfont\nu exch u exch moveto rotate dup stringwidth\n"
                          "0 mul exch -1 mul exch rmoveto\nshow rotate stroke newpath} def\n%%EndProlog\n"),
        std::string::npos);
}
