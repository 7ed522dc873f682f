/*
 * Tests the page image writers: the GIF palette's colours and its cached nearest-colour lookup,
 * BMP, JPEG and GIF output sizes at a resolution, JPEG quality limits, writer failure messages,
 * and the GIF animation's frame choice, screen size and refusals. GIF files are decoded here with
 * giflib, apart from the writers, so each frame can be compared pixel by pixel with a page render
 * mapped onto the palette.
 */
#include "ExportTestSupport.h"
#include "output/GifPalette.h"
#include "output/ImageWriters.h"
#include "output/PageImage.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace korva;
using namespace korva::test;

namespace {

// Frames of a GIF file as giflib reads them, each as its rows of 0xRRGGBB.
struct GifFile {
    // Stays -1 when giflib cannot open or read the file, so a frame-count check fails instead of
    // matching an empty file's 0.
    int frames = -1;
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<QImage> images;
};

// Reads every frame with DGifSlurp and turns each frame's colour indices into RGB pixels; frames
// stays -1 if the open or the read fails, and the file is closed whenever it was opened.
GifFile ReadGif(const QString& path)
{
    GifFile result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (gif == nullptr)
        return result;
    if (DGifSlurp(gif) == GIF_OK) {
        result.frames = gif->ImageCount;
        result.screenWidth = gif->SWidth;
        result.screenHeight = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& frame = gif->SavedImages[i];
            // A frame without a colour map of its own takes its colours from the screen's global
            // map.
            const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
            QImage image(frame.ImageDesc.Width, frame.ImageDesc.Height, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // RasterBits holds one index per pixel, row by row, so pixel (x, y) sits at y
                    // times the frame width plus x.
                    const GifColorType c = map->Colors[frame.RasterBits[y * image.width() + x]];
                    image.setPixel(x, y, qRgb(c.Red, c.Green, c.Blue));
                }
            result.images.push_back(image);
        }
    }
    DGifCloseFile(gif, &error);
    return result;
}

// The page image as the GIF palette holds it: every pixel its nearest palette colour.
QImage OnPalette(const QImage& image)
{
    // The alpha byte is masked off before Nearest and set opaque again, so the result compares
    // equal to the opaque RGB32 frames that ReadGif builds.
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, 0xFF000000u | GifPalette()[TGifColorMap::Nearest(out.pixel(x, y) & 0xFFFFFFu)]);
    return out;
}

std::set<QRgb> Colors(const QImage& image)
{
    // Alpha is forced opaque so the set's values match qRgb colours.
    std::set<QRgb> colors;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colors.insert(image.pixel(x, y) | 0xFF000000u);
    return colors;
}

TEST(GifPalette, HoldsTheGraphColoursOnceAndMapsThemExactly)
{
    const auto& palette = GifPalette();
    // 256 distinct values means no palette entry is repeated.
    EXPECT_EQ(std::set<uint32_t>(palette.begin(), palette.end()).size(), 256u);
    // Black, white and the ten graph colours as pages draw them (0.5 gives 127).
    for (uint32_t rgb : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0x00FF00u, 0xFF0000u, 0xFFFF00u, 0xFF00FFu, 0x00FFFFu,
             0x7F7F00u, 0x007F7Fu, 0x7F007Fu})
        EXPECT_NE(std::find(palette.begin(), palette.end(), rgb), palette.end()) << std::hex << rgb;
    TGifColorMap map;
    // Each entry must map back to its own index, so the lookup is exact for every colour the
    // palette holds.
    for (int i = 0; i < kGifPaletteSize; ++i)
        EXPECT_EQ(map.Index(0xFF000000u | palette[i]), i);
    // The cache answers what the full search answers, also after collisions.
    std::mt19937 random(7);
    // The fixed seed 7 makes the 20000 colours the same on every run; each must give the same
    // index through the cache as through the full search.
    for (int i = 0; i < 20000; ++i) {
        const uint32_t rgb = random() & 0xFFFFFFu;
        ASSERT_EQ(map.Index(0xFF000000u | rgb), TGifColorMap::Nearest(rgb)) << std::hex << rgb;
    }
}

TEST(ImageExport, PagesAreWrittenInEachFormatAtTheResolution)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    // Page index 1 at 96 dpi, which is the page each writer gets below.
    const QImage reference = RenderPage(fixture.pages()[1], 96);
    struct Case {
        const char* name;
        int (*writer)(const std::vector<ROrvanePage*>&, const TOutputName&, int, const TExportOptions&, TExportUser&);
        const char* format;
        int dpi;
        QSize size;
    } cases[] = {
        {"a.bmp", &SavePageBMP, "bmp", 96, {1122, 793}},
        {"b.bmp", &SavePageBMP, "bmp", 1, {11, 8}},
        {"a.jpg", &SavePageJPG, "jpeg", 96, {1122, 793}},
        {"b.jpg", &SavePageJPG, "jpeg", 300, {3507, 2480}},
        {"a.gif", &SavePageGIF, "gif", 96, {1122, 793}},
    };
    // Sizes come from 297 by 210 mm truncated: at 96 dpi 297 / 25.4 * 96 = 1122.5 gives 1122 and
    // 793.7 gives 793; at 1 dpi 11.7 and 8.3 give 11 and 8; at 300 dpi 3507.9 and 2480.3 give 3507
    // and 2480.
    for (const Case& c : cases) {
        ScriptedExportUser user;
        TExportOptions options;
        options.resolution = c.dpi;
        const QString path = dir.filePath(c.name);
        ASSERT_EQ(c.writer(fixture.pages(), path, 1, options, user), 0) << c.name;
        EXPECT_TRUE(user.ui.Texts().isEmpty()) << c.name;
        QImage read(path, c.format);
        EXPECT_EQ(read.size(), c.size) << c.name;
        // Only the lossless 96-dpi BMP can equal the render exactly; JPEG is lossy and GIF is
        // limited to the palette.
        if (c.dpi == 96 && std::string(c.format) == "bmp") {
            EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), reference);
        }
    }
    // The GIF keeps every colour of the page exactly.
    const GifFile gif = ReadGif(dir.filePath("a.gif"));
    ASSERT_EQ(gif.frames, 1);
    // The GIF must match the render after every pixel is moved to its nearest palette colour.
    EXPECT_EQ(gif.images[0], OnPalette(reference));
    for (QRgb color : {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)})
        EXPECT_TRUE(Colors(gif.images[0]).count(color)) << std::hex << color;
}

TEST(ImageExport, JpegQualityIsRaisedToOneAndHeldAtHundred)
{
    // Positions below 1 become 1 and those above 100 become 100, so 0 gives 1 and 150 gives 100.
    for (const auto& [position, quality] : {std::pair {0, 1}, {1, 1}, {2, 2}, {70, 70}, {100, 100}, {150, 100}})
        EXPECT_EQ(JpegQuality(position), quality) << position;
    ExportPages fixture(1);
    QTemporaryDir dir;
    QByteArray bytes[2];
    for (int q = 0; q < 2; ++q) {
        ScriptedExportUser user;
        TExportOptions options;
        options.quality = q;
        const QString path = dir.filePath(QStringLiteral("q%1.jpg").arg(q));
        ASSERT_EQ(SavePageJPG(fixture.pages(), path, 0, options, user), 0);
        bytes[q] = ReadAll(path);
    }
    // Qualities 0 and 1 both come out as 1, so the two files must be byte for byte the same.
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST(ImageExport, WriterFailuresGiveTheirMessage)
{
    ExportPages fixture(1);
    QTemporaryDir dir;
    struct Case {
        QString path;
        int dpi;
        QString message;
    } cases[] = {
        {dir.filePath("x.bmp"), 0, "Invalid resolution"},
        {dir.filePath("x.bmp"), 20000, "lack of memory"},
        {dir.filePath("missing/x.bmp"), 96,
            "Unable to write " + dir.filePath("missing/x.bmp") + ": its folder does not exist."},
        {"/dev/full", 10, "Unable to write /dev/full: the disk is full."},
    };
    for (const Case& c : cases) {
        ScriptedExportUser user;
        TExportOptions options;
        options.resolution = c.dpi;
        // Each failure returns 1 and shows exactly one message; the check on x.bmp shows that no
        // file is left behind.
        EXPECT_EQ(SavePageBMP(fixture.pages(), c.path, 0, options, user), 1) << c.path.toStdString();
        EXPECT_EQ(user.ui.Texts(), QStringList {c.message});
        EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
    }
    ScriptedExportUser user;
    EXPECT_EQ(SavePageGIF(fixture.pages(), QStringLiteral("/dev/full"), 0, TExportOptions {}, user), 1);
    EXPECT_EQ(user.ui.Texts(), QStringList {"Unable to write /dev/full: the disk is full."});
    // A device is written to, never replaced by a file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST(GifAnimation, EveryCompletePageOfTheRangeIsOneFrame)
{
    // Range fields read as first page, end page (one past the last) and step: {0,5,2} gives pages
    // 0, 2 and 4, that is 3 frames; {3,6,1} gives 3, 4 and 5, but page 5 is the unfinished one, so
    // 2 frames.
    ExportPages fixture(5);
    // A page a worker is still drawing is left out.
    ROrvanePage* unfinished = plsizeEx(297, 210, QStringLiteral("mm"));
    QTemporaryDir dir;
    struct Case {
        TPageRange range;
        int frames;
    } cases[] = {
        {{0, 5, 1}, 5},
        {{0, 5, 2}, 3},
        {{2, 3, 1}, 1},
        {{3, 6, 1}, 2},
    };
    for (const Case& c : cases) {
        ScriptedExportUser user;
        TExportOptions options;
        options.resolution = 20;
        // The name comes from first and step, which differ in every case, so no case overwrites
        // another's file.
        const QString path = dir.filePath(QStringLiteral("anim%1-%2.GIF").arg(c.range.first).arg(c.range.step));
        ASSERT_EQ(SaveGIFAnimation(fixture.pages(), path, c.range, options, user), 0);
        const GifFile gif = ReadGif(path);
        EXPECT_EQ(gif.frames, c.frames) << c.range.first << " " << c.range.step;
        EXPECT_EQ(user.progress.back(), 100);
        EXPECT_TRUE(user.ui.Texts().isEmpty());
        // Only the stepped case is checked frame by frame: frame k must be page 2k rendered at 20
        // dpi.
        if (c.frames == 3) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(gif.images[k], OnPalette(RenderPage(fixture.pages()[k * 2], 20))) << k;
        }
    }
    // The extra page is finished only after every case has run, so it stays incomplete throughout.
    plexitEx(unfinished);
}

// At 10 dpi landscape A4 is 116 by 82 (297 / 25.4 * 10 = 116.9, 210 / 25.4 * 10 = 82.7) and
// portrait is 82 by 116, so the screen takes the larger of each, 116 by 116.
TEST(GifAnimation, ScreenHoldsTheLargestPage)
{
    ExportPages fixture(1);
    DrawnPage(2, 210, 297);
    QTemporaryDir dir;
    ScriptedExportUser user;
    TExportOptions options;
    options.resolution = 10;
    ASSERT_EQ(SaveGIFAnimation(fixture.pages(), dir.filePath("mixed.GIF"), {0, 2, 1}, options, user), 0);
    const GifFile gif = ReadGif(dir.filePath("mixed.GIF"));
    ASSERT_EQ(gif.frames, 2);
    EXPECT_EQ(gif.screenWidth, 116);
    EXPECT_EQ(gif.screenHeight, 116);
    EXPECT_EQ(gif.images[0].size(), QSize(116, 82));
    EXPECT_EQ(gif.images[1].size(), QSize(82, 116));
}

TEST(GifAnimation, DeclinedOverwriteAndEmptyRangesWriteNothing)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.GIF");
    ASSERT_TRUE(WriteAll(path, "old bytes"));
    {
        ScriptedExportUser user;
        user.ui.Answer(TModalResult::Cancel);
        EXPECT_EQ(SaveGIFAnimation(fixture.pages(), path, {0, 2, 1}, TExportOptions {}, user), 4);
        EXPECT_EQ(user.ui.Texts(), QStringList {path + " already exists. Overwrite?"});
        EXPECT_EQ(user.ui.Shown()[0].buttons, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel);
        EXPECT_EQ(user.ui.Shown()[0].type, TMsgDlgType::Warning);
        EXPECT_EQ(ReadAll(path), "old bytes");
    }
    // An empty range and a zero step return 1 without a message and without creating a file.
    for (const TPageRange& range : {TPageRange {0, 0, 1}, TPageRange {1, 0, 1}, TPageRange {0, 2, 0}}) {
        ScriptedExportUser user;
        EXPECT_EQ(SaveGIFAnimation(fixture.pages(), dir.filePath("none.GIF"), range, TExportOptions {}, user), 1);
        EXPECT_FALSE(QFile::exists(dir.filePath("none.GIF")));
        EXPECT_TRUE(user.ui.Texts().isEmpty());
    }
    // A write failure keeps the old file.
    ScriptedExportUser user;
    // Overwrite is accepted, so the failure comes from the 9000-dpi render, which reports lack of
    // memory and still leaves the old bytes.
    user.ui.Answer(TModalResult::OK);
    TExportOptions options;
    options.resolution = 9000;
    EXPECT_EQ(SaveGIFAnimation(fixture.pages(), path, {0, 2, 1}, options, user), 1);
    EXPECT_EQ(user.ui.Texts().last(), "lack of memory");
    EXPECT_EQ(ReadAll(path), "old bytes");
}

} // namespace
