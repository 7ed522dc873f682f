/*
 * Writes an AVI 1.0 file as one RIFF stream and drives it from a page range. Begin writes every
 * header with zero placeholders for sizes and counts, opens the 'movi' list and resets the
 * writer's counters, so the calls go Begin, WriteFrame for each frame, then Finish. WriteFrame
 * appends one chunk per frame and records its offset and size. Finish appends the idx1 index from
 * those records and seeks back to patch the placeholders at the fixed offsets. SaveAVI checks
 * options and sizes, draws each complete page into one reused image, encodes it and hands it to
 * the writer, cancelling the output file on any failure.
 */
#include "output/AviWriter.h"

#include "output/PageImage.h"
#include "pages/CanvasReplay.h"
#include "platform/FileNames.h"
#include "platform/PainterCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korva {

namespace {

// Offsets in the headers that Finish fills in.
constexpr qint64 kRiffSizeAt = 4;
// Traced from Begin: the avih data starts at 32 (frame count at +16, buffer at +28), the strh data
// at 108 (length at +32, buffer at +36), and the movi LIST size at 240 precedes its type.
constexpr qint64 kTotalFramesAt = 48;
constexpr qint64 kMainBufferAt = 60;
constexpr qint64 kLengthAt = 140;
constexpr qint64 kStreamBufferAt = 144;
constexpr qint64 kMoviSizeAt = 240;
// Position of the 'movi' list type, from which the index counts its offsets.
constexpr qint64 kMoviAt = 244;
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;

// Little-endian, as RIFF requires: 0x12345678 goes out as 78 56 34 12.
void Put32(QByteArray& out, uint32_t v)
{
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}
void Put16(QByteArray& out, uint16_t v)
{
    const char bytes[2] = {char(v), char(v >> 8)};
    out.append(bytes, 2);
}
void PutId(QByteArray& out, const char* id) { out.append(id, 4); }

// Chunk id of stream 0: 'dc' for compressed frames, 'db' for uncompressed bitmaps; the index
// repeats the same id.
const char* ChunkId(TAviCompressor::Kind kind) { return kind == TAviCompressor::MotionJpeg ? "00dc" : "00db"; }

} // namespace

// The rate must be at least 1, since it divides a million: 30 fps gives 33333 microseconds per
// frame.
bool TAviWriter::Begin(const TAviStreamInfo& info)
{
    info_ = info;
    const bool jpeg = info.compressor == TAviCompressor::MotionJpeg;
    const uint32_t w = static_cast<uint32_t>(info.width);
    const uint32_t h = static_cast<uint32_t>(info.height);
    QByteArray out;
    PutId(out, "RIFF");
    Put32(out, 0);
    PutId(out, "AVI ");
    PutId(out, "LIST");
    // The fixed LIST sizes 216 (hdrl) and 140 (strl) run to the end of the strn chunk, name
    // included, so a change to any header field or to the name must change them and the offsets
    // above; the assertion checks only the final position.
    Put32(out, 216);
    PutId(out, "hdrl");
    PutId(out, "avih");
    Put32(out, 56);
    Put32(out, static_cast<uint32_t>(1000000 / info.rate)); // microseconds per frame
    Put32(out, 0); // maximum bytes per second
    Put32(out, 0); // padding granularity
    Put32(out, kAvifHasIndex);
    Put32(out, 0); // total frames
    Put32(out, 0); // initial frames
    Put32(out, 1); // streams
    Put32(out, 0); // suggested buffer size
    Put32(out, w);
    Put32(out, h);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    PutId(out, "LIST");
    Put32(out, 140);
    PutId(out, "strl");
    PutId(out, "strh");
    Put32(out, 56);
    PutId(out, "vids");
    PutId(out, jpeg ? "MJPG" : "DIB ");
    Put32(out, 0); // flags
    Put16(out, 0); // priority
    Put16(out, 0); // language
    Put32(out, 0); // initial frames
    Put32(out, 1); // scale
    Put32(out, static_cast<uint32_t>(info.rate));
    Put32(out, 0); // start
    Put32(out, 0); // length
    Put32(out, 0); // suggested buffer size
    Put32(out, 0xFFFFFFFFu); // quality: the default
    Put32(out, 0); // sample size
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(w));
    Put16(out, static_cast<uint16_t>(h));
    PutId(out, "strf");
    Put32(out, 40);
    Put32(out, 40);
    Put32(out, w);
    Put32(out, h); // positive: rows bottom-up
    Put16(out, 1); // planes
    Put16(out, jpeg ? 24 : 32);
    if (jpeg)
        PutId(out, "MJPG");
    else
        Put32(out, 0); // BI_RGB
    Put32(out, (jpeg ? 3 : 4) * w * h);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    // The stream's name, "video" in half-width katakana.
    const QByteArray name = QString::fromUtf16(u"\uFF8B\uFF9E\uFF83\uFF9E\uFF75").toUtf8();
    PutId(out, "strn");
    Put32(out, static_cast<uint32_t>(name.size() + 1));
    out.append(name);
    out.append('\0');
    PutId(out, "LIST");
    Put32(out, 0); // movi size
    PutId(out, "movi");
    Q_ASSERT(out.size() == kMoviAt + 4);
    // A fresh index. Offsets count from the 'movi' type, so the first chunk sits at offset 4.
    index_.clear();
    moviBytes_ = 4;
    largestFrame_ = 0;
    return file_.Write(out.constData(), out.size());
}

bool TAviWriter::FrameFits(qint64 bytes) const
{
    // File size after this frame: the current end, 8 bytes of chunk header, the frame and its pad
    // byte, the idx1 header, and 16 bytes for each index entry including this one. A first frame
    // of 1000 bytes gives 244 + 4 + 8 + 1000 + 8 + 16 = 1280.
    const qint64 after = kMoviAt + moviBytes_ + 8 + bytes + (bytes & 1) + 8 + 16 * (qint64(index_.size()) + 1);
    return bytes >= 0 && after <= kAviMaxBytes;
}

qint64 TAviWriter::FileBytes(int frames, qint64 frameBytes)
{
    // The same sum for equal frames from an empty movi list: two frames of 1000 bytes give 248 +
    // 2016 + 8 + 32 = 2304.
    return kMoviAt + 4 + qint64(frames) * (8 + frameBytes + (frameBytes & 1)) + 8 + 16 * qint64(frames);
}

bool TAviWriter::WriteFrame(const QByteArray& data)
{
    const qint64 size = data.size();
    // Refused before any byte is written, so a frame that is too large leaves the file and the
    // counters as they were.
    if (!FrameFits(size))
        return false;
    QByteArray head;
    PutId(head, ChunkId(info_.compressor));
    Put32(head, static_cast<uint32_t>(size));
    if (!file_.Write(head.constData(), head.size()) || !file_.Write(data.constData(), size))
        return false;
    // RIFF chunks are word-aligned, so an odd frame gets one zero pad byte (the string literal's
    // terminator); moviBytes_ counts that byte but the index size leaves it out.
    if ((size & 1) != 0 && !file_.Write("", 1))
        return false;
    // The counters move only after all writes succeed; the entry's offset is where this chunk's
    // header starts.
    index_.push_back(IndexEntry {static_cast<uint32_t>(moviBytes_), static_cast<uint32_t>(size)});
    moviBytes_ += 8 + size + (size & 1);
    largestFrame_ = std::max(largestFrame_, static_cast<uint32_t>(size));
    return true;
}

bool TAviWriter::Patch(qint64 position, uint32_t value)
{
    QByteArray bytes;
    Put32(bytes, value);
    // Leaves the write position just after the patched field, which is why Finish ends with a seek
    // to the end.
    return file_.Seek(position) && file_.Write(bytes.constData(), 4);
}

bool TAviWriter::Finish()
{
    QByteArray idx;
    PutId(idx, "idx1");
    Put32(idx, static_cast<uint32_t>(16 * index_.size()));
    for (const IndexEntry& entry : index_) {
        PutId(idx, ChunkId(info_.compressor));
        Put32(idx, kAviifKeyframe);
        Put32(idx, entry.offset);
        Put32(idx, entry.size);
    }
    if (!file_.Write(idx.constData(), idx.size()))
        return false;
    // With one 1000-byte frame, moviBytes_ is 1012 and idx1 is 24 bytes, for a total of 1280 as
    // FrameFits predicted; the RIFF size leaves out its own 8-byte header, giving 1272.
    const qint64 total = kMoviAt + moviBytes_ + idx.size();
    const uint32_t frames = static_cast<uint32_t>(index_.size());
    // Each patch runs only if the previous one succeeded; the movi LIST size includes its 'movi'
    // type, as moviBytes_ does.
    return Patch(kRiffSizeAt, static_cast<uint32_t>(total - 8)) && Patch(kTotalFramesAt, frames)
        && Patch(kMainBufferAt, largestFrame_) && Patch(kLengthAt, frames) && Patch(kStreamBufferAt, largestFrame_)
        && Patch(kMoviSizeAt, static_cast<uint32_t>(moviBytes_)) && file_.Seek(total);
}

// Copies width × 4 bytes of each scan line, last line first, so it expects 32-bit pixels; a 2 × 3
// image gives 24 bytes, in the order rows 2, 1, 0.
QByteArray BottomUpRows(const QImage& image)
{
    const qint64 row = qint64(image.width()) * 4;
    QByteArray out;
    out.resize(static_cast<qsizetype>(row * image.height()));
    char* to = out.data();
    for (int y = image.height() - 1; y >= 0; --y, to += row)
        std::memcpy(to, image.constScanLine(y), static_cast<size_t>(row));
    return out;
}

QString AviOptionsRefusal(int width, int height, int fps)
{
    if (fps > kAviMaxFps)
        return QStringLiteral("The frame rate can be at most %1 frames per second: an AVI file holds the time "
                              "of a frame in whole microseconds")
            .arg(kAviMaxFps);
    if (const QString limit = ImageSizeRefusal(width, height); !limit.isEmpty())
        return QStringLiteral("A video frame of %1 x %2 pixels cannot be made: %3").arg(width).arg(height).arg(limit);
    return QString();
}

bool AviFullFramesFit(int frames, int width, int height)
{
    // The product alone first: four times it could pass the range of qint64.
    const qint64 pixels = qint64(width) * height;
    // With pixels capped at 2^28 a frame is at most 2^30 bytes, and any int count of frames keeps
    // FileBytes well inside qint64.
    return pixels <= kAviMaxBytes / 4 && TAviWriter::FileBytes(frames, pixels * 4) <= kAviMaxBytes;
}

QString AviTooBigMessage() { return QStringLiteral("The video would be larger than the 1 GB an AVI file can hold"); }

int VideoDpi(int frameWidth, double w, double u)
{
    // The page is w × u pixels wide at 96 dpi, so a page of 10 units of 96 pixels drawn 640 wide
    // gives 64 dpi. An infinite, NaN, negative or oversized result gives 0.
    const double dpi = std::trunc(frameWidth / w / u * 96.0);
    return dpi >= 0 && dpi < 1e6 ? static_cast<int>(dpi) : 0;
}

QString AviOpenFailure(const QString& path, const QString& why)
{
    return WithReason(QStringLiteral("Unable to open ") + ShownName(path), why);
}

int SaveAVI(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user)
{
    const QString& path = name.path;
    const int count = range.Count();
    if (count < 1)
        return 1;
    if (!MayWriteSingleFile(path, user))
        return 4;
    const int W = options.width;
    const int H = options.height;
    const int F = options.fps;
    if (W < 1 || H < 1 || F < 1) {
        user.Tell(QStringLiteral("Invalid options"));
        return 1;
    }
    // Sizes and rates that no file can hold are refused before anything is asked or drawn.
    if (const QString refusal = AviOptionsRefusal(W, H, F); !refusal.isEmpty()) {
        user.Tell(refusal);
        return 1;
    }
    const std::optional<TAviCompressor> compressor = user.ChooseCompressor();
    if (!compressor)
        return 2;
    // The resolution follows from the first page that will be drawn; none means no frame.
    int frames = 0;
    const ROrvanePage* firstPage = nullptr;
    int firstIndex = -1;
    // Counts the frames as the complete pages, which the uncompressed size check needs; incomplete
    // pages are skipped here and in the drawing loop alike.
    for (int n = 0; n < count; ++n)
        if (const ROrvanePage* page = CompletePage(pages, range.At(n))) {
            ++frames;
            if (firstPage == nullptr) {
                firstPage = page;
                firstIndex = range.At(n);
            }
        }
    if (firstPage == nullptr)
        return 1;
    // Every page is drawn at the first page's resolution.
    const int dpi = VideoDpi(W, firstPage->pageWidth, firstPage->unitPixels);
    // Full frames have their size before one is drawn: a video beyond the limit is refused first.
    const QString tooBig = AviTooBigMessage();
    // Motion JPEG sizes are known only once a frame is encoded, so those are checked frame by
    // frame below.
    if (compressor->kind == TAviCompressor::Uncompressed && !AviFullFramesFit(frames, W, H)) {
        user.Tell(tooBig);
        return 3;
    }
    QImage frame = NewWhiteImage(W, H);
    if (frame.isNull()) {
        user.TellNoImage(path, firstIndex, QString());
        return 3;
    }
    // The headers are written last: on a pipe the video waits on disk until it is complete.
    TOutputFile file(name, TOutputFile::Devices::WriteInPlace, TOutputFile::Order::GoesBack);
    if (!file.Open()) {
        user.Tell(AviOpenFailure(path, file.Failure()));
        return 3;
    }
    TAviWriter avi(file);
    if (!avi.Begin(TAviStreamInfo {W, H, F, compressor->kind})) {
        file.Cancel();
        user.Tell(QStringLiteral("Unable to create Stream"));
        return 3;
    }
    const auto writeError
        = [&] { return WithReason(QStringLiteral("Unable to write ") + ShownName(path), file.Failure()); };
    for (int n = 0; n < count; ++n) {
        const int i = range.At(n);
        if (ROrvanePage* page = CompletePage(pages, i)) {
            int drawn = 0;
            {
                PainterCanvas canvas(&frame);
                drawn = ReplayPage(*page, canvas, TPageTarget(dpi, H).OnBackground(QRect(0, 0, W, H)).WithSolidBrush());
            }
            if (drawn != 0) {
                file.Cancel();
                user.Tell(DrawingErrorMessage());
                return 3;
            }
            // JPEG quality is clamped to 1 to 100 whatever the chooser returned.
            const QByteArray data = compressor->kind == TAviCompressor::MotionJpeg
                ? EncodeImage(frame, "jpeg", std::clamp(compressor->quality, 1, 100))
                : BottomUpRows(frame);
            if (data.isEmpty()) {
                file.Cancel();
                user.TellNoImage(path, i, QString());
                return 3;
            }
            // Checked before WriteFrame so that a size refusal gets the size message and not the
            // write error.
            if (!avi.FrameFits(data.size())) {
                file.Cancel();
                user.Tell(tooBig);
                return 3;
            }
            if (!avi.WriteFrame(data)) {
                file.Cancel();
                user.Tell(writeError());
                return 3;
            }
        }
        // Progress goes out for every index of the range, skipped pages included.
        user.Progress(range.Percent(i));
    }
    // The index and the header patches come before Commit, and a failure of either cancels the
    // file.
    if (!avi.Finish() || !file.Commit()) {
        file.Cancel();
        user.Tell(writeError());
        return 3;
    }
    user.Tell(QStringLiteral("AVI File Completed"));
    return 0;
}

} // namespace korva
