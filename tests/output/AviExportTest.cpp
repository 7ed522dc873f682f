/*
 * Checks AVI export end to end by writing videos through SaveAVI or TAviWriter and reading the
 * files back with Avi, a small RIFF walker that collects the header, format, name, index and frame
 * chunks by position. VideoUser scripts the compressor choice and counts how often it is asked,
 * and Video builds export options for a frame size and rate. The tests compare header fields at
 * fixed byte offsets and frame pixels against pages rendered at the derived resolution. They also
 * check the limits and refusals that must create no file and leave old files untouched.
 */
#include "ExportTestSupport.h"
#include "output/AviWriter.h"

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace korva;
using namespace korva::test;

namespace {

// Reads a little-endian 32-bit value. When the four bytes do not all lie inside the array it
// returns a fixed marker value instead, so a short chunk fails its comparison rather than being
// read past its end.
uint32_t U32(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 4 > b.size())
        return 0xDEADBEEF;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    // The top byte is widened to uint32_t before the shift, so a byte of 0x80 or more is not
    // shifted into the sign bit of an int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
// Reads a signed little-endian 16-bit value, or -1 when the two bytes lie outside the array; the
// stream header's rectangle fields at offsets 48 to 54 are read with it.
int16_t I16(const QByteArray& b, qint64 at)
{
    if (at < 0 || at + 2 > b.size())
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}
// Near the end of the array mid returns fewer than four bytes, or none, and such a short result
// never equals a four-letter id.
QByteArray Id(const QByteArray& b, qint64 at) { return b.mid(at, 4); }

// An AVI file read the way players read it: every chunk found by walking the RIFF tree.
struct Avi {
    bool valid = false;
    QByteArray avih, strh, strf, strn;
    struct Frame {
        QByteArray id;
        qint64 at; // position of the chunk header
        QByteArray data;
    };
    std::vector<Frame> frames;
    qint64 moviAt = -1; // position of the 'movi' list type
    QByteArray idx1;

    explicit Avi(const QByteArray& b)
    {
        // The file is walked only when it starts with RIFF, has the form type "AVI ", and its RIFF
        // size (which leaves out the 8-byte RIFF header) plus 8 equals the byte count exactly;
        // otherwise valid stays false.
        if (Id(b, 0) != "RIFF" || Id(b, 8) != "AVI " || U32(b, 4) + 8 != static_cast<uint32_t>(b.size()))
            return;
        valid = Walk(b, 12, b.size());
    }
    // Walks the chunks between from and to and recurses into every LIST at from + 12, past its
    // header and list type. It returns false as soon as a chunk claims more bytes than its parent
    // has left, which makes the whole file invalid. A later avih, strh, strf, strn or idx1
    // overwrites an earlier one.
    bool Walk(const QByteArray& b, qint64 from, qint64 to)
    {
        while (from < to) {
            const QByteArray id = Id(b, from);
            const qint64 size = U32(b, from + 4);
            if (from + 8 + size > to)
                return false;
            if (id == "LIST") {
                // idx1 offsets are measured from the 'movi' list type, so its position is kept for
                // the offset check in the uncompressed test.
                if (Id(b, from + 8) == "movi")
                    moviAt = from + 8;
                if (!Walk(b, from + 12, from + 8 + size))
                    return false;
            } else if (id == "avih") {
                avih = b.mid(from + 8, size);
            } else if (id == "strh") {
                strh = b.mid(from + 8, size);
            } else if (id == "strf") {
                strf = b.mid(from + 8, size);
            } else if (id == "strn") {
                strn = b.mid(from + 8, size);
            } else if (id == "idx1") {
                idx1 = b.mid(from + 8, size);
            } else if (id.startsWith("00")) {
                frames.push_back(Frame {id, from, b.mid(from + 8, size)});
            }
            // Chunks start on even offsets: an odd size is followed by one pad byte that the size
            // does not count, so a 3-byte frame advances 8 + 3 + 1 = 12 bytes.
            from += 8 + size + (size & 1);
        }
        return true;
    }
};

struct VideoUser : ScriptedExportUser {
    // By default the scripted user picks a default-constructed TAviCompressor. std::nullopt leaves
    // the choice empty, which SaveAVI answers with result 2 in the refusal cases.
    VideoUser(std::optional<TAviCompressor> choice = TAviCompressor {})
    {
        onChooseCompressor = [this, choice] {
            ++choices;
            return choice;
        };
    }
    int choices = 0;
};

TExportOptions Video(int width, int height, int fps)
{
    TExportOptions options;
    options.width = width;
    options.height = height;
    options.fps = fps;
    return options;
}

TEST(AviExport, UncompressedFramesAreBottomUpKeyFramesOfThePages)
{
    ExportPages fixture(6);
    QTemporaryDir dir;
    VideoUser user;
    const QString path = dir.filePath("run.AVI");
    // Range {0, 6, 2} gives pages 0, 2 and 4: three full frames of 640 x 480 at 30 fps.
    ASSERT_EQ(SaveAVI(fixture.pages(), path, {0, 6, 2}, Video(640, 480, 30), user), 0);
    EXPECT_EQ(user.ui.Texts(), QStringList {"AVI File Completed"});
    // The expected values equal (page + 1) * 100 / 6 in integer division for pages 0, 2 and 4: 100
    // / 6 = 16, 300 / 6 = 50, 500 / 6 = 83.
    EXPECT_EQ(user.progress, (std::vector<int> {16, 50, 83}));
    const QByteArray bytes = ReadAll(path);
    const Avi avi(bytes);
    ASSERT_TRUE(avi.valid);
    // Main header: 33333 microseconds per frame, an index, 3 frames, one stream, 640 x 480.
    ASSERT_EQ(avi.avih.size(), 56);
    // 1000000 / 30 = 33333.3, truncated to whole microseconds.
    EXPECT_EQ(U32(avi.avih, 0), 33333u);
    EXPECT_EQ(U32(avi.avih, 12), 0x10u);
    EXPECT_EQ(U32(avi.avih, 16), 3u);
    EXPECT_EQ(U32(avi.avih, 24), 1u);
    EXPECT_EQ(U32(avi.avih, 32), 640u);
    EXPECT_EQ(U32(avi.avih, 36), 480u);
    // Stream header.
    ASSERT_EQ(avi.strh.size(), 56);
    EXPECT_EQ(Id(avi.strh, 0), "vids");
    EXPECT_EQ(Id(avi.strh, 4), "DIB ");
    EXPECT_EQ(U32(avi.strh, 8), 0u); // flags
    EXPECT_EQ(U32(avi.strh, 12), 0u); // priority, language
    EXPECT_EQ(U32(avi.strh, 16), 0u); // initial frames
    EXPECT_EQ(U32(avi.strh, 20), 1u); // scale
    EXPECT_EQ(U32(avi.strh, 24), 30u); // rate
    EXPECT_EQ(U32(avi.strh, 28), 0u); // start
    EXPECT_EQ(U32(avi.strh, 32), 3u); // length
    EXPECT_EQ(U32(avi.strh, 36), 4u * 640 * 480); // suggested buffer
    EXPECT_EQ(U32(avi.strh, 40), 0xFFFFFFFFu); // default quality
    EXPECT_EQ(U32(avi.strh, 44), 0u); // sample size
    EXPECT_EQ(I16(avi.strh, 48), 0);
    EXPECT_EQ(I16(avi.strh, 50), 0);
    EXPECT_EQ(I16(avi.strh, 52), 640);
    EXPECT_EQ(I16(avi.strh, 54), 480);
    EXPECT_EQ(QString::fromUtf8(avi.strn.chopped(1)), QString::fromUtf16(u"\uFF8B\uFF9E\uFF83\uFF9E\uFF75"));
    // Frame format: 32-bit bottom-up full frames.
    ASSERT_EQ(avi.strf.size(), 40);
    EXPECT_EQ(U32(avi.strf, 0), 40u);
    EXPECT_EQ(U32(avi.strf, 4), 640u);
    EXPECT_EQ(U32(avi.strf, 8), 480u);
    // Planes (1) in the low 16 bits and 32 bits per pixel in the high 16 bits, read as one
    // little-endian word.
    EXPECT_EQ(U32(avi.strf, 12), 1u | (32u << 16));
    // Compression 0 is plain RGB, and the image size at offset 20 is 4 bytes per pixel: 4 × 640 ×
    // 480 = 1228800.
    EXPECT_EQ(U32(avi.strf, 16), 0u);
    EXPECT_EQ(U32(avi.strf, 20), 4u * 640 * 480);
    for (int at = 24; at < 40; at += 4)
        EXPECT_EQ(U32(avi.strf, at), 0u);
    // Frames and their index entries: key frames, offsets from the 'movi' type.
    ASSERT_EQ(avi.frames.size(), 3u);
    // Three index entries of 16 bytes each, holding id, flags, offset and size.
    ASSERT_EQ(avi.idx1.size(), 48);
    for (int k = 0; k < 3; ++k) {
        const Avi::Frame& frame = avi.frames[static_cast<size_t>(k)];
        EXPECT_EQ(frame.id, "00db");
        EXPECT_EQ(frame.data.size(), 4 * 640 * 480);
        EXPECT_EQ(Id(avi.idx1, 16 * k), "00db");
        // 0x10 marks each index entry as a key frame.
        EXPECT_EQ(U32(avi.idx1, 16 * k + 4), 0x10u);
        // The offset counts from the 'movi' list type to the chunk header, not to its data.
        EXPECT_EQ(U32(avi.idx1, 16 * k + 8), static_cast<uint32_t>(frame.at - avi.moviAt));
        EXPECT_EQ(U32(avi.idx1, 16 * k + 12), 4u * 640 * 480);
        // Page 2k + 1 drawn at 54 dpi in the top left corner, white beyond it.
        QImage image(reinterpret_cast<const uchar*>(frame.data.constData()), 640, 480, QImage::Format_RGB32);
        // Rows are stored bottom-up, so the wrapped buffer is flipped vertically before it is
        // compared with the page.
        image = image.mirrored();
        // Frame k shows page index 2k because the range steps by 2. 54 dpi is what VideoDpi gives
        // for a 640-pixel frame, and the 9 columns right of the 631-pixel page must be white.
        const QImage page = RenderPage(fixture.pages()[static_cast<size_t>(2 * k)], 54);
        ASSERT_EQ(page.size(), QSize(631, 446));
        EXPECT_EQ(image.copy(0, 0, 631, 446), page) << k;
        QImage white(640 - 631, 480, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(image.copy(631, 0, 640 - 631, 480), white) << k;
    }
}

TEST(AviExport, MotionJpegFramesAreJpegImages)
{
    ExportPages fixture(3);
    QTemporaryDir dir;
    VideoUser user(TAviCompressor {TAviCompressor::MotionJpeg, 80});
    const QString path = dir.filePath("mjpg.AVI");
    // Motion JPEG at quality 80, 320 x 240 and 5 fps, over pages 0, 1 and 2.
    ASSERT_EQ(SaveAVI(fixture.pages(), path, {0, 3, 1}, Video(320, 240, 5), user), 0);
    const Avi avi(ReadAll(path));
    ASSERT_TRUE(avi.valid);
    EXPECT_EQ(Id(avi.strh, 4), "MJPG");
    EXPECT_EQ(U32(avi.strh, 24), 5u);
    EXPECT_EQ(U32(avi.strh, 32), 3u);
    EXPECT_EQ(Id(avi.strf, 16), "MJPG");
    // Motion JPEG frames declare 24 bits per pixel, not the 32 of full frames.
    EXPECT_EQ(U32(avi.strf, 12), 1u | (24u << 16));
    ASSERT_EQ(avi.frames.size(), 3u);
    uint32_t largest = 0;
    for (const Avi::Frame& frame : avi.frames) {
        EXPECT_EQ(frame.id, "00dc");
        // JPEG data begins with the start-of-image marker bytes FF D8.
        EXPECT_TRUE(frame.data.startsWith("\xFF\xD8"));
        EXPECT_EQ(QImage::fromData(frame.data, "JPEG").size(), QSize(320, 240));
        largest = std::max(largest, static_cast<uint32_t>(frame.data.size()));
    }
    // For Motion JPEG the suggested buffer is the largest compressed frame rather than a
    // full-frame size.
    EXPECT_EQ(U32(avi.strh, 36), largest);
    // Three frames must total less than one byte per pixel, far below the 4 bytes per pixel that
    // full frames would take.
    EXPECT_LT(QFileInfo(path).size(), 3 * 320 * 240);
}

TEST(AviExport, ResolutionFollowsTheFrameWidth)
{
    // Pixels per millimetre at 96 dpi. The expected dpi values equal width × 25.4 / 297 truncated:
    // 640 gives 54.7, so 54, and 5 pixels give 0.
    const double mm = 96.0 / 25.4;
    for (const auto& [width, dpi] : {std::pair {640, 54}, {1920, 164}, {96, 8}, {5, 0}})
        EXPECT_EQ(VideoDpi(width, 297, mm), dpi) << width;
}

TEST(AviExport, RefusalsWriteNothing)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    const QString old = dir.filePath("old.AVI");
    ASSERT_TRUE(WriteAll(old, "old bytes"));
    const QString fresh = dir.filePath("new.AVI");
    struct Case {
        QString path;
        TPageRange range;
        TExportOptions options;
        std::optional<TAviCompressor> compressor;
        QList<TModalResult> answers;
        int result;
        QString message;
    } cases[] = {
        {fresh, {0, 0, 1}, Video(640, 480, 30), TAviCompressor {}, {}, 1, {}},
        {old, {0, 2, 1}, Video(640, 480, 30), TAviCompressor {}, {TModalResult::Cancel}, 4, {}},
        {fresh, {0, 2, 1}, Video(0, 480, 30), TAviCompressor {}, {}, 1, "Invalid options"},
        {fresh, {0, 2, 1}, Video(640, 480, 0), TAviCompressor {}, {}, 1, "Invalid options"},
        {fresh, {0, 2, 1}, Video(640, 480, 30), std::nullopt, {}, 2, {}},
        // Frames no image can hold and rates no file can hold: the reason, before the compressor
        // is asked.
        {fresh, {0, 2, 1}, Video(40000, 480, 30), TAviCompressor {}, {}, 1,
            "A video frame of 40000 x 480 pixels cannot be made: an image can be at most 32767 pixels wide and high"},
        {fresh, {0, 2, 1}, Video(2147483647, 2147483647, 30), TAviCompressor {TAviCompressor::MotionJpeg, 75}, {}, 1,
            "A video frame of 2147483647 x 2147483647 pixels cannot be made: an image can be at most 32767 pixels "
            "wide and high"},
        {fresh, {0, 2, 1}, Video(20000, 20000, 30), TAviCompressor {TAviCompressor::MotionJpeg, 75}, {}, 1,
            "A video frame of 20000 x 20000 pixels cannot be made: an image can hold at most 268435456 pixels (1 GB)"},
        {fresh, {0, 2, 1}, Video(64, 48, 1000001), TAviCompressor {}, {}, 1,
            "The frame rate can be at most 1000000 frames per second: an AVI file holds the time of a frame in "
            "whole microseconds"},
        {old, {0, 2, 1}, Video(64, 48, 2147483647), TAviCompressor {}, {TModalResult::OK}, 1,
            "The frame rate can be at most 1000000 frames per second: an AVI file holds the time of a frame in "
            "whole microseconds"},
        {fresh, {0, 2, 1}, Video(16000, 10000, 30), TAviCompressor {}, {}, 3,
            "The video would be larger than the 1 GB an AVI file can hold"},
        {old, {0, 2, 1}, Video(16000, 10000, 30), TAviCompressor {}, {TModalResult::OK}, 3,
            "The video would be larger than the 1 GB an AVI file can hold"},
        {dir.filePath("no/such.AVI"), {0, 2, 1}, Video(64, 48, 30), TAviCompressor {}, {}, 3,
            "Unable to open " + dir.filePath("no/such.AVI") + ": its folder does not exist."},
        {"/dev/full", {0, 2, 1}, Video(64, 48, 30), TAviCompressor {}, {TModalResult::OK}, 3,
            "Unable to write /dev/full: the disk is full."},
    };
    // Cases on old.AVI script an answer to the overwrite question and ScriptDone requires it to be
    // used, so in those cases the question comes before the rate or size refusal.
    for (const Case& c : cases) {
        VideoUser user(c.compressor);
        for (TModalResult answer : c.answers)
            user.ui.Answer(answer);
        EXPECT_EQ(SaveAVI(fixture.pages(), c.path, c.range, c.options, user), c.result) << c.message.toStdString();
        QStringList texts = user.ui.Texts();
        // The overwrite question is dropped so that only refusal and completion messages are
        // compared.
        texts.removeIf([](const QString& text) { return text.endsWith(" already exists. Overwrite?"); });
        EXPECT_EQ(texts, c.message.isEmpty() ? QStringList {} : QStringList {c.message}) << c.message.toStdString();
        EXPECT_FALSE(texts.contains("AVI File Completed"));
        EXPECT_TRUE(user.ui.ScriptDone());
        EXPECT_FALSE(QFile::exists(fresh)) << c.message.toStdString();
        EXPECT_EQ(ReadAll(old), "old bytes");
    }
    // The /dev/full case must not have replaced the device with a regular file.
    EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST(AviExport, FrameTimeStaysAtLeastOneMicrosecond)
{
    ExportPages fixture(2);
    QTemporaryDir dir;
    // The expected frame times are 1000000 / fps truncated: 999999, 1000000 and 500001 give 1, and
    // 500000 gives 2. Rates above 1000000 are refused, so the time never reaches 0.
    for (const auto& [fps, microseconds] : {std::pair {999999, 1u}, {1000000, 1u}, {500001, 1u}, {500000, 2u}}) {
        VideoUser user(TAviCompressor {TAviCompressor::MotionJpeg, 75});
        const QString path = dir.filePath(QStringLiteral("rate%1.AVI").arg(fps));
        ASSERT_EQ(SaveAVI(fixture.pages(), path, {0, 2, 1}, Video(32, 24, fps), user), 0) << fps;
        const Avi avi(ReadAll(path));
        ASSERT_TRUE(avi.valid);
        EXPECT_EQ(U32(avi.avih, 0), microseconds) << fps;
        EXPECT_EQ(U32(avi.strh, 24), static_cast<uint32_t>(fps));
    }
    // Full frames of a size the file cannot hold are refused whatever the rate, and the edge that
    // fits is allowed: one frame of 16384 x 16383 and its index fit in 1 GB, two do not.
    EXPECT_FALSE(AviFullFramesFit(1, 16384, 16384));
    EXPECT_TRUE(AviFullFramesFit(1, 16384, 16383));
    EXPECT_FALSE(AviFullFramesFit(2, 16384, 16383));
    // Dimensions near INT_MAX must give false rather than overflow into a small product.
    EXPECT_FALSE(AviFullFramesFit(1, 2147483647, 2147483647));
    // 32767 × 8192 = 268427264 pixels stays under the 268435456-pixel image limit, and 1000000 fps
    // is the highest rate allowed, so nothing is refused.
    EXPECT_EQ(AviOptionsRefusal(32767, 8192, 1000000), QString());
}

TEST(AviExport, WriterLimitIsCheckedFrameByFrame)
{
    QTemporaryDir dir;
    TOutputFile file(dir.filePath("limit.AVI"));
    ASSERT_TRUE(file.Open());
    // The writer is driven in its order: open the file, Begin with the stream, write frames,
    // Finish, then Commit. The file is read only after Commit.
    TAviWriter avi(file);
    ASSERT_TRUE(avi.Begin(TAviStreamInfo {16, 16, 1, TAviCompressor::MotionJpeg}));
    // Half of kAviMaxBytes still fits as one frame; the whole of it does not.
    EXPECT_TRUE(avi.FrameFits(kAviMaxBytes / 2));
    EXPECT_FALSE(avi.FrameFits(kAviMaxBytes));
    ASSERT_TRUE(avi.WriteFrame(QByteArray(3, 'x')));
    ASSERT_TRUE(avi.Finish());
    ASSERT_TRUE(file.Commit());
    const Avi read(ReadAll(dir.filePath("limit.AVI")));
    ASSERT_TRUE(read.valid);
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0].data, "xxx"); // odd sizes are padded, the size stays
    // The index keeps the unpadded size 3.
    EXPECT_EQ(U32(read.idx1, 12), 3u);
}

} // namespace
