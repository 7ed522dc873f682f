#pragma once
// AVI video of a page range: our own RIFF writer (AVI 1.0 with an idx1 index) and the export
// over it. Frames are either full 32-bit bottom-up bitmaps ("DIB ") or Motion JPEG ("MJPG"),
// every frame a key frame. A file would not stay readable as AVI 1.0 beyond 1 GiB, so a video
// that would pass that size is refused with a message and nothing is written.
#include "output/ExportTypes.h"
#include "platform/OutputTarget.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace korva {

// Largest AVI file written.
inline constexpr qint64 kAviMaxBytes = qint64(1) << 30;
// Highest frame rate: the main header holds the time of a frame in whole microseconds, and a
// faster rate would write a frame time of 0.
inline constexpr int kAviMaxFps = 1000000;

struct TAviStreamInfo {
    int width = 0;
    int height = 0;
    int rate = 30; // frames per second (scale 1)
    TAviCompressor::Kind compressor = TAviCompressor::Uncompressed;
};

class TAviWriter {
public:
    explicit TAviWriter(TOutputFile& file)
        : file_(file)
    {
    }
    // Writes the headers; the frame count and buffer sizes are filled in by Finish.
    bool Begin(const TAviStreamInfo& info);
    // One key frame: the bottom-up rows for "DIB ", a JPEG image for "MJPG".
    bool WriteFrame(const QByteArray& data);
    // Whether a frame of this many bytes still fits under kAviMaxBytes with its index entry.
    bool FrameFits(qint64 bytes) const;
    // Writes the index and the sizes and counts into the headers.
    bool Finish();
    int Frames() const { return static_cast<int>(index_.size()); }

    // Bytes of a whole file of `frames` frames of `frameBytes` bytes each.
    static qint64 FileBytes(int frames, qint64 frameBytes);

private:
    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };
    bool Patch(qint64 position, uint32_t value);

    TOutputFile& file_;
    TAviStreamInfo info_;
    std::vector<IndexEntry> index_;
    qint64 moviBytes_ = 4; // the 'movi' list's content so far, its type included
    uint32_t largestFrame_ = 0;
};

// The frame of a page: a full bitmap's rows bottom-up (4 x width x height bytes).
QByteArray BottomUpRows(const QImage& image);

// SaveAVI: the complete pages of the range as the frames of one video of width x height at fps
// frames per second; the compressor comes from the user. 0 written ("AVI File Completed");
// 1 empty range or invalid options ("Invalid options"), a frame rate above kAviMaxFps or a frame
// size no image can have (with the reason); 2 the compressor choice was cancelled;
// 3 the file or a frame could not be made or written, or the video would be too big (with a
// message; the old file stays); 4 the user declined to overwrite.
int SaveAVI(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user);

// What the writer says of a file it cannot open: "Unable to open PATH: why."
QString AviOpenFailure(const QString& path, const QString& why);

// Why a video of width x height pixels (both at least 1) at fps frames per second can never be
// written: a rate above kAviMaxFps or a frame no image can hold; empty when it can.
QString AviOptionsRefusal(int width, int height, int fps);
// Whether `frames` full 32-bit frames of width x height fit in one AVI file.
bool AviFullFramesFit(int frames, int width, int height);
// The message of a video beyond kAviMaxBytes.
QString AviTooBigMessage();

// Resolution at which a page of width w (u pixels per unit at 96 dpi) is `frameWidth` pixels
// wide, truncated to whole dots per inch.
int VideoDpi(int frameWidth, double w, double u);

} // namespace korva
