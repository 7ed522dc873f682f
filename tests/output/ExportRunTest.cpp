/*
 * Tests the page-export run that writes BMP, JPEG, GIF, PostScript and AVI files from a page list.
 * It covers how a TPageRange expands into page indexes and how format, range mode and the
 * animation flag choose the suffix and file name. It also covers how RunExport asks before
 * overwriting, skips an unfinished page, stops on a writer failure and reports images that cannot
 * be made. NumberedExport prepares one numbered BMP run over four pages at 5 dpi, which each test
 * alters, and reads back which numbered files are old, new or absent.
 */
#include "ExportTestSupport.h"
#include "output/PageExport.h"
#include "output/PageImage.h"
#include "support/NameBytesFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korva;
using namespace korva::test;

namespace {

TEST(ExportRange, CountAndPagesOfARange)
{
    // A range holds a 0-based first page, an end that is not included (the 1-based "to" page) and
    // a step. The empty cases have an end not past the first page, or a step of 0 or below. The
    // last case checks that a huge step stops after page 0 instead of wrapping past INT_MAX.
    struct Case {
        TPageRange range;
        std::vector<int> pages;
    } cases[] = {
        {{1, 7, 2}, {1, 3, 5}}, // "From" 2 "to" 7 "step" 2
        {{0, 5, 2}, {0, 2, 4}}, // "From" 1 "to" 5 "step" 2
        {{0, 6, 2}, {0, 2, 4}},
        {{3, 4, 1}, {3}},
        {{0, 3, 5}, {0}},
        {{2, 2, 1}, {}},
        {{4, 2, 1}, {}},
        {{0, 3, 0}, {}},
        {{0, 3, -1}, {}},
        {{0, 2147483647, 2147483647}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<int> pages;
        for (int n = 0; n < c.range.Count(); ++n)
            pages.push_back(c.range.At(n));
        EXPECT_EQ(pages, c.pages) << c.range.first << " " << c.range.last << " " << c.range.step;
    }
}

TEST(ExportNames, SuffixesAndFileNames)
{
    // Numbered names put "_#" before a lower-case extension. Single-file suffixes are lower case
    // for BMP and JPEG and upper case for PostScript, GIF and AVI.
    struct Case {
        TExportFormat format;
        TRangeMode mode;
        bool animation;
        const char* suffix;
        bool numbered;
        const char* file; // page index 2
    } cases[] = {
        {TExportFormat::Bmp, TRangeMode::Current, false, ".bmp", false, "/d/run.bmp"},
        {TExportFormat::Bmp, TRangeMode::All, false, "_#.bmp", true, "/d/run_3.bmp"},
        {TExportFormat::Jpeg, TRangeMode::Current, false, ".jpg", false, "/d/run.jpg"},
        {TExportFormat::Jpeg, TRangeMode::From, false, "_#.jpg", true, "/d/run_3.jpg"},
        {TExportFormat::PostScript, TRangeMode::All, false, ".PS", false, "/d/run.PS"},
        {TExportFormat::Gif, TRangeMode::Current, false, ".GIF", false, "/d/run.GIF"},
        {TExportFormat::Gif, TRangeMode::All, true, ".GIF", false, "/d/run.GIF"},
        {TExportFormat::Gif, TRangeMode::From, false, "_#.gif", true, "/d/run_3.gif"},
        {TExportFormat::Avi, TRangeMode::All, false, ".AVI", false, "/d/run.AVI"},
    };
    for (const Case& c : cases) {
        // It starts as the opposite of the expected value, so the check proves that PageText wrote
        // it.
        bool numbered = !c.numbered;
        EXPECT_EQ(PageText(c.format, c.mode, c.animation, &numbered), c.suffix);
        EXPECT_EQ(numbered, c.numbered) << c.suffix;
        // Page index 2 is numbered 3 in the file name.
        EXPECT_EQ(ExportFileName("/d/", "run", c.format, numbered, 2), c.file);
        // What the dialog shows is the end of the name written, page number for "#".
        EXPECT_EQ(QString("/d/run") + QString(c.suffix).replace("#", "3"), c.file);
    }
}

class NumberedExport : public ::testing::Test {
protected:
    NumberedExport()
        : fixture(4)
    {
        // Four pages, each exported as a numbered BMP file at 5 dpi into the temporary folder.
        run.format = TExportFormat::Bmp;
        run.numbered = true;
        run.folder = dir.path() + "/";
        run.base = "run";
        run.range = {0, 4, 1};
        run.options.resolution = 5;
    }
    QString File(int number) const { return dir.filePath(QStringLiteral("run_%1.bmp").arg(number)); }
    // "old" for a file left alone, "new" for one written, "-" for none.
    QStringList States() const
    {
        QStringList states;
        for (int n = 1; n <= 4; ++n) {
            const QByteArray bytes = ReadAll(File(n));
            // A file counts as old only while its bytes are exactly "old".
            states << (!QFileInfo::exists(File(n)) ? "-" : bytes == "old" ? "old" : "new");
        }
        return states;
    }
    ExportPages fixture;
    QTemporaryDir dir;
    TExportRun run;
};

TEST_F(NumberedExport, OverwriteAnswersApplyAsTheyShould)
{
    struct Case {
        const char* name;
        QList<TModalResult> answers;
        QStringList states;
        int questions;
    } cases[] = {
        // Files 2 and 4 exist; 1 and 3 are always written.
        {"yes, no", {TModalResult::Yes, TModalResult::No}, {"new", "new", "new", "old"}, 2},
        {"no to all", {TModalResult::NoToAll}, {"new", "old", "new", "old"}, 1},
        {"yes to all", {TModalResult::YesToAll}, {"new", "new", "new", "new"}, 1},
        {"cancel", {TModalResult::Cancel}, {"new", "old", "-", "old"}, 1},
    };
    // Each case starts with only files 2 and 4 present. One question is shown for each existing
    // file, unless an answer to all or Cancel ends the asking.
    for (const Case& c : cases) {
        for (int n = 1; n <= 4; ++n)
            QFile::remove(File(n));
        ASSERT_TRUE(WriteAll(File(2), "old") && WriteAll(File(4), "old"));
        ScriptedExportUser user;
        for (TModalResult answer : c.answers)
            user.ui.Answer(answer);
        // Every answer, Cancel included, gives result 0; Cancel ends the run, so run_3.bmp is
        // never written.
        EXPECT_EQ(RunExport(fixture.pages(), run, user), 0) << c.name;
        EXPECT_EQ(States(), c.states) << c.name;
        ASSERT_EQ(static_cast<int>(user.ui.Shown().size()), c.questions) << c.name;
        EXPECT_EQ(user.ui.Shown()[0].text, File(2) + " already exists. Overwrite?");
        // Numbered runs offer Yes, No, Cancel, No to all and Yes to all.
        EXPECT_EQ(user.ui.Shown()[0].buttons,
            TMsgDlgBtn::Yes | TMsgDlgBtn::No | TMsgDlgBtn::Cancel | TMsgDlgBtn::NoToAll | TMsgDlgBtn::YesToAll);
        // Every scripted answer must have been used.
        EXPECT_TRUE(user.ui.ScriptDone()) << c.name;
    }
}

// A file there under a name of bytes that are not UTF-8 was not seen, and was not the file
// written either: the question is about it, the name shown on one line, and No keeps it.
TEST_F(NumberedExport, TheQuestionIsAboutTheFileOfTheBytesGiven)
{
    const NameBytesFolder names;
    run.folder = names.Path() + "/";
    run.base = NameText("r\xff");
    for (const bool numbered : {true, false}) {
        SCOPED_TRACE(numbered ? "numbered" : "one file");
        run.numbered = numbered;
        // Range {1, 2, 1} is page index 1 alone, so the numbered file ends in _2.
        run.range = {1, 2, 1};
        const QByteArray file = numbered ? "r\xff_2.bmp" : "r\xff.bmp";
        names.Write(file, "old");
        ScriptedExportUser user;
        // No declines the numbered overwrite and Cancel the single-file one, and both must keep
        // the old bytes.
        user.ui.Answer(numbered ? TModalResult::No : TModalResult::Cancel);
        EXPECT_EQ(RunExport(fixture.pages(), run, user), 0);
        // The byte that is not UTF-8 is shown escaped as \xFF, so the question's name stays on one
        // line.
        const QString shown = numbered ? "/r\\xFF_2.bmp" : "/r\\xFF.bmp";
        EXPECT_EQ(user.ui.Texts(), QStringList({names.Path() + shown + " already exists. Overwrite?"}));
        EXPECT_EQ(names.Read(file), "old");
        EXPECT_EQ(names.Read(numbered ? "r\xef\xbf\xbd_2.bmp" : "r\xef\xbf\xbd.bmp"), "(none)");
    }
}

TEST_F(NumberedExport, IncompletePagesAndFailuresEndOrSkip)
{
    // Page 5 is still being drawn: no file for it.
    ROrvanePage* unfinished = plsizeEx(297, 210, QStringLiteral("mm"));
    // Pages 0, 2 and 4 are requested. Page index 4 is the unfinished fifth page, so only run_1 and
    // run_3 are written.
    run.range = {0, 5, 2};
    {
        ScriptedExportUser user;
        QStringList written;
        EXPECT_EQ(RunExport(fixture.pages(), run, user, &written), 0);
        EXPECT_EQ(States(), (QStringList {"new", "-", "new", "-"}));
        EXPECT_EQ(written, (QStringList {File(1), File(3)}));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("run_5.bmp")));
        // The values equal (page + 1) × 100 / 5 for pages 0, 2 and 4, giving 20, 60 and 100, with
        // progress reported for the skipped page too.
        EXPECT_EQ(user.progress, (std::vector<int> {20, 60, 100}));
    }
    // A writer's failure ends the run after its message; files written stay.
    for (int n = 1; n <= 4; ++n)
        QFile::remove(File(n));
    run.range = {0, 4, 1};
    // A resolution of 0 makes the BMP writer refuse on the first page, which ends the run with
    // result 1 and nothing written.
    run.options.resolution = 0;
    ScriptedExportUser user;
    QStringList written;
    EXPECT_EQ(RunExport(fixture.pages(), run, user, &written), 1);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(user.ui.Texts(), QStringList {"Invalid resolution"});
    EXPECT_EQ(States(), (QStringList {"-", "-", "-", "-"}));
    plexitEx(unfinished);
}

TEST_F(NumberedExport, SingleFileAsksOkCancelAndDeclineKeepsTheOldBytes)
{
    // One unnumbered file for page index 1 alone.
    run.numbered = false;
    run.range = {1, 2, 1};
    const QString path = dir.filePath("run.bmp");
    ASSERT_TRUE(WriteAll(path, "old"));
    ScriptedExportUser user;
    user.ui.Answer(TModalResult::Cancel);
    EXPECT_EQ(RunExport(fixture.pages(), run, user), 0);
    EXPECT_EQ(ReadAll(path), "old");
    ASSERT_EQ(user.ui.Shown().size(), 1u);
    // A single file is asked about with OK and Cancel only.
    EXPECT_EQ(user.ui.Shown()[0].buttons, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
    user.ui.Answer(TModalResult::OK);
    EXPECT_EQ(RunExport(fixture.pages(), run, user), 0);
    // The size fits a 297 by 210 mm page at 5 dpi: 297 × 5 / 25.4 = 58.5 and 210 × 5 / 25.4 =
    // 41.3, both truncated.
    EXPECT_EQ(QImage(path).size(), QSize(58, 41));
}

TEST_F(NumberedExport, EveryFormatOfTheRunReachesItsWriter)
{
    // Without a folder the files go to the current folder.
    const QString previous = QDir::currentPath();
    // With the folder left empty, relative names resolve in the temporary folder made current
    // here; the earlier folder is restored at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    run.folder.clear();
    run.range = {0, 3, 1};
    run.options.width = 64;
    run.options.height = 48;
    const struct {
        TExportFormat format;
        bool numbered;
        QStringList files;
    } cases[] = {
        {TExportFormat::Jpeg, true, {"run_1.jpg", "run_2.jpg", "run_3.jpg"}},
        {TExportFormat::Gif, true, {"run_1.gif", "run_2.gif", "run_3.gif"}},
        {TExportFormat::Gif, false, {"run.GIF"}},
        {TExportFormat::PostScript, false, {"run.PS"}},
        {TExportFormat::Avi, false, {"run.AVI"}},
    };
    for (const auto& c : cases) {
        run.format = c.format;
        run.numbered = c.numbered;
        // The files the run names beforehand are the files it writes.
        QStringList listed;
        // ExportFiles names the files before any is written, and those names must equal the ones
        // RunExport reports as written.
        for (const TExportFile& file : ExportFiles(run))
            listed << file.path;
        EXPECT_EQ(listed, c.files);
        ScriptedExportUser user;
        QStringList written;
        EXPECT_EQ(RunExport(fixture.pages(), run, user, &written), 0);
        EXPECT_EQ(written, c.files);
        for (const QString& file : c.files)
            EXPECT_GT(QFileInfo(dir.filePath(file)).size(), 0) << file.toStdString();
    }
    QDir::setCurrent(previous);
}

// An image that cannot be made is told to the user with its page and its file: the window still
// says "lack of memory" alone, while the command-line tool names both. Page 2 is four times the
// others, and the image memory holds only the small ones.
TEST(ExportRun, AnImageNotMadeIsToldWithItsPageAndFile)
{
    HeadlessHost host;
    DrawnPage(1);
    DrawnPage(2, 594, 420);
    DrawnPage(3);
    QTemporaryDir dir;
    struct NoImageUser : ScriptedExportUser {
        // Records each refusal as the file name and 1-based page, adding the reason when one is
        // given, then passes the call on to the scripted user.
        void TellNoImage(const QString& path, int pageIndex, const QString& refusal) override
        {
            told.append(QStringLiteral("%1 page %2").arg(QFileInfo(path).fileName()).arg(pageIndex + 1)
                + (refusal.isEmpty() ? QString() : QStringLiteral(": ") + refusal));
            ScriptedExportUser::TellNoImage(path, pageIndex, refusal);
        }
        QStringList told;
    };
    // At 2000 dpi a 297 by 210 mm page is 23385 x 16535 pixels, 386670975 in all, which is above
    // the 268435456-pixel image limit.
    const QString beyond = QStringLiteral(
        ": 23385 x 16535 pixels at 2000 dpi, but an image can hold at most 268435456 pixels (1 GB); this page fits at "
        "up to 1666 dpi");
    const struct {
        const char* what;
        TExportFormat format;
        bool numbered;
        TPageRange range;
        int dpi;
        QString told;
        QStringList written;
    } cases[] = {
        {"bmp", TExportFormat::Bmp, true, {0, 3, 1}, 96, "run_2.bmp page 2", {"run_1.bmp"}},
        {"one bmp", TExportFormat::Bmp, false, {1, 2, 1}, 96, "run.bmp page 2", {}},
        {"jpeg", TExportFormat::Jpeg, true, {1, 3, 1}, 96, "run_2.jpg page 2", {}},
        {"gif", TExportFormat::Gif, true, {0, 3, 1}, 96, "run_2.gif page 2", {"run_1.gif"}},
        {"gif animation", TExportFormat::Gif, false, {0, 3, 1}, 96, "run.GIF page 2", {}},
        {"video", TExportFormat::Avi, false, {1, 3, 1}, 96, "run.AVI page 2", {}},
        // A size beyond an image's limits is no matter of memory: the limit is said.
        {"bmp beyond the limits", TExportFormat::Bmp, true, {2, 3, 1}, 2000, "run_3.bmp page 3" + beyond, {}},
        {"gif animation beyond the limits", TExportFormat::Gif, false, {2, 3, 1}, 2000, "run.GIF page 3" + beyond, {}},
    };
    // Each case starts from an empty folder. A numbered run keeps files written before the failing
    // page, while runs that start on the large page, single files and the video leave nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        TExportRun run;
        run.format = c.format;
        run.numbered = c.numbered;
        run.folder = dir.path() + "/";
        run.base = "run";
        run.range = c.range;
        run.options.resolution = c.dpi;
        // Video frames of 16 MB, as large as the large page's image.
        run.options.width = 2245;
        run.options.height = 1587;
        NoImageUser user;
        // The limit is reset to 0 right after the run so that it does not reach later cases.
        SetImageMemoryLimit(qint64(8) << 20);
        EXPECT_NE(RunExport(host.pages, run, user), 0);
        SetImageMemoryLimit(0);
        EXPECT_EQ(user.told.join(u'|').toStdString(), c.told.toStdString());
        // Whatever the cause, the user sees only "lack of memory"; the page, file and reason go
        // through TellNoImage.
        EXPECT_EQ(user.ui.Texts(), QStringList {"lack of memory"});
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), c.written);
    }
}

} // namespace
