/*
 * Writes page bitmaps as BMP or JPEG by encoding them in memory and writing the bytes in one go,
 * and as GIF by streaming giflib output straight into a TOutputFile. PageBitmap checks the
 * resolution and draws the page. TGifStream wraps one giflib handle: Begin writes the screen with
 * the fixed palette, each Frame writes one image at the top-left corner, and End closes the
 * handle. The destructor closes the handle when End was never reached. Every failure after Open
 * cancels the output file, so an old file of that name stays.
 */
#include "output/ImageWriters.h"

#include "output/GifPalette.h"
#include "output/PageImage.h"
#include "pages/ROrvanePage.h"
#include "platform/FileNames.h"
#include "platform/OutputTarget.h"

#include <gif_lib.h>

#include <algorithm>

namespace korva {

namespace {

const QString kInvalidResolution = QStringLiteral("Invalid resolution");

// "Unable to write PATH", and why when the file says.
QString UnableToWrite(const QString& path, const TOutputFile& file) { return ImageOpenFailure(path, file.Failure()); }

// A GIF that could not be made while page pageIndex went in: the file's failure, or else the
// encoder's (out of memory).
void TellGifFailure(const QString& path, int pageIndex, const TOutputFile& file, TExportUser& user)
{
    // An empty file failure means the encoder failed rather than the file, so the general no-image
    // message is shown instead.
    if (file.Failure().isEmpty())
        user.TellNoImage(path, pageIndex, QString());
    else
        user.Tell(UnableToWrite(path, file));
}

// The page's bitmap at the options' resolution, for the file path; 0 or 1 with the message shown.
int PageBitmap(const std::vector<ROrvanePage*>& pages, const QString& path, int pageIndex,
    const TExportOptions& options, TExportUser& user, QImage& image)
{
    // A resolution below 1 is refused before anything is drawn.
    if (options.resolution < 1) {
        user.Tell(kInvalidResolution);
        return 1;
    }
    // CreateBitmap's codes 1 and 3 both become 1; CreateBitmap has already shown its message.
    return CreateBitmap(pages, pageIndex, options.resolution, image, user, path) == 0 ? 0 : 1;
}

// Writes encoded bytes to the file; 0, or 1 with "Unable to write".
int WriteWhole(const TOutputName& name, const QByteArray& bytes, TExportUser& user)
{
    const QString& path = name.path;
    TOutputFile file(name);
    // Short-circuit order: Commit runs only after every byte was taken.
    if (!file.Open() || !file.Write(bytes.constData(), bytes.size()) || !file.Commit()) {
        user.Tell(UnableToWrite(path, file));
        return 1;
    }
    return 0;
}

// A GIF file over the fixed palette, written frame by frame to an output file.
class TGifStream {
public:
    explicit TGifStream(TOutputFile& file)
        : file_(file)
    {
    }
    ~TGifStream()
    {
        // Reached when a frame or Begin failed; End sets gif_ to null first, so a closed handle is
        // never closed twice.
        if (gif_ != nullptr) {
            int error = 0;
            EGifCloseFile(gif_, &error);
        }
    }
    TGifStream(const TGifStream&) = delete;
    TGifStream& operator=(const TGifStream&) = delete;

    // The logical screen: the largest frame.
    bool Begin(int width, int height)
    {
        int error = 0;
        // The output file is giflib's user data; Output reads it back to write each block.
        gif_ = EGifOpen(&file_, &TGifStream::Output, &error);
        if (gif_ == nullptr)
            return false;
        const auto& palette = GifPalette();
        GifColorType colors[kGifPaletteSize];
        for (int i = 0; i < kGifPaletteSize; ++i)
            colors[i]
                = GifColorType {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8), GifByteType(palette[i])};
        ColorMapObject* map = GifMakeMapObject(kGifPaletteSize, colors);
        if (map == nullptr)
            return false;
        // White (palette entry 15) behind frames smaller than the screen.
        const bool ok = EGifPutScreenDesc(gif_, width, height, 8, 15, map) == GIF_OK;
        GifFreeMapObject(map);
        return ok;
    }

    bool Frame(const QImage& image)
    {
        const int width = image.width();
        // Each frame starts at the origin, is not interlaced and has no local map, so the global
        // palette applies. Where a frame is smaller than the screen, the screen's white background
        // shows.
        if (EGifPutImageDesc(gif_, 0, 0, width, image.height(), false, nullptr) != GIF_OK)
            return false;
        std::vector<GifPixelType> line(static_cast<size_t>(width));
        for (int y = 0; y < image.height(); ++y) {
            // Bitmaps come from NewWhiteImage in Format_RGB32, so each scan line holds width QRgb
            // values.
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                line[static_cast<size_t>(x)] = map_.Index(pixels[x]);
            if (EGifPutLine(gif_, line.data(), width) != GIF_OK)
                return false;
        }
        return true;
    }

    bool End()
    {
        int error = 0;
        GifFileType* gif = gif_;
        gif_ = nullptr;
        // file_.Ok() also reports a write that Output answered with 0, even if giflib's close
        // succeeded.
        return EGifCloseFile(gif, &error) == GIF_OK && file_.Ok();
    }

private:
    static int Output(GifFileType* gif, const GifByteType* data, int size)
    {
        auto* file = static_cast<TOutputFile*>(gif->UserData);
        // Returning 0 tells giflib that nothing was written.
        return file->Write(reinterpret_cast<const char*>(data), size) ? size : 0;
    }

    TOutputFile& file_;
    GifFileType* gif_ = nullptr;
    TGifColorMap map_;
};

} // namespace

// For example, 0 and 1 give 1, 75 gives 75 and 150 gives 100.
int JpegQuality(int position) { return position < 2 ? 1 : std::min(position, 100); }

namespace {

// One page encoded by Qt's image writer (quality -1: the format's default) and written whole.
int SaveEncodedPage(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user, const char* format, int quality)
{
    const QString& path = name.path;
    QImage image;
    if (PageBitmap(pages, path, pageIndex, options, user, image) != 0)
        return 1;
    // An empty array means the encoder failed.
    const QByteArray bytes = EncodeImage(image, format, quality);
    image = QImage(); // only the encoded bytes stay alive while they are written
    if (bytes.isEmpty()) {
        user.TellNoImage(path, pageIndex, QString());
        return 1;
    }
    return WriteWhole(name, bytes, user);
}

} // namespace

QString ImageOpenFailure(const QString& path, const QString& why)
{
    return WithReason(QStringLiteral("Unable to write ") + ShownName(path), why);
}

int SavePageBMP(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user)
{
    return SaveEncodedPage(pages, name, pageIndex, options, user, "bmp", -1);
}

int SavePageJPG(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user)
{
    return SaveEncodedPage(pages, name, pageIndex, options, user, "jpeg", JpegQuality(options.quality));
}

int SavePageGIF(const std::vector<ROrvanePage*>& pages, const TOutputName& name, int pageIndex,
    const TExportOptions& options, TExportUser& user)
{
    const QString& path = name.path;
    QImage image;
    if (PageBitmap(pages, path, pageIndex, options, user, image) != 0)
        return 1;
    // Opened only after drawing succeeds, so a drawing failure never touches an existing file.
    TOutputFile file(name);
    if (!file.Open()) {
        user.Tell(UnableToWrite(path, file));
        return 1;
    }
    TGifStream gif(file);
    // For one page, the screen is exactly the frame.
    if (!gif.Begin(image.width(), image.height()) || !gif.Frame(image) || !gif.End() || !file.Commit()) {
        file.Cancel();
        TellGifFailure(path, pageIndex, file, user);
        return 1;
    }
    return 0;
}

int SaveGIFAnimation(const std::vector<ROrvanePage*>& pages, const TOutputName& name, const TPageRange& range,
    const TExportOptions& options, TExportUser& user)
{
    const QString& path = name.path;
    // An empty range fails without a message.
    if (range.Count() < 1)
        return 1;
    // The screen holds the largest frame; a range without a complete page has no frame.
    int screenWidth = 0;
    int screenHeight = 0;
    int firstPage = -1;
    const int count = range.Count();
    for (int n = 0; n < count; ++n) {
        // Incomplete pages are skipped here and again when frames are written.
        const ROrvanePage* page = CompletePage(pages, range.At(n));
        int width = 0;
        int height = 0;
        if (page == nullptr)
            continue;
        if (firstPage < 0)
            firstPage = range.At(n);
        // A page too big for the resolution does not stop the scan. For example, frames of 800 x
        // 600 and 1000 x 400 give a 1000 x 600 screen.
        if (options.resolution >= 1 && PageImageSize(*page, options.resolution, width, height)) {
            screenWidth = std::max(screenWidth, width);
            screenHeight = std::max(screenHeight, height);
        }
    }
    // Without a complete page there is nothing to write, and no message is shown.
    if (firstPage < 0)
        return 1;
    // The overwrite question comes only once there is a frame to write; declining gives 4.
    if (!MayWriteSingleFile(path, user))
        return 4;
    if (options.resolution < 1) {
        user.Tell(kInvalidResolution);
        return 1;
    }
    // No page fits an image: the first says why.
    if (screenWidth < 1) {
        // The first complete page's own refusal explains why no frame fits.
        user.TellNoImage(path, firstPage, PageImageRefusal(*CompletePage(pages, firstPage), options.resolution));
        return 1;
    }
    TOutputFile file(name);
    if (!file.Open()) {
        user.Tell(UnableToWrite(path, file));
        return 1;
    }
    TGifStream gif(file);
    if (!gif.Begin(screenWidth, screenHeight)) {
        file.Cancel();
        TellGifFailure(path, firstPage, file, user);
        return 1;
    }
    for (int n = 0; n < count; ++n) {
        const int i = range.At(n);
        if (CompletePage(pages, i) != nullptr) {
            QImage image;
            // PageBitmap has already shown its message, so only the file is dropped.
            if (PageBitmap(pages, path, i, options, user, image) != 0) {
                file.Cancel();
                return 1;
            }
            if (!gif.Frame(image)) {
                file.Cancel();
                TellGifFailure(path, i, file, user);
                return 1;
            }
        }
        // Progress moves on for skipped pages as well.
        user.Progress(range.Percent(i));
    }
    if (!gif.End() || !file.Commit()) {
        file.Cancel();
        user.Tell(UnableToWrite(path, file));
        return 1;
    }
    return 0;
}

} // namespace korva
