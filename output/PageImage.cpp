/*
 * Sizes page bitmaps, explains sizes that are refused, allocates white bitmaps, draws pages into
 * them and encodes images in memory. Page units times unitPixels over 96 give inches, and inches
 * times dpi, truncated, give pixels. A size must fit kMaxImageSide on each side and kMaxImageBytes
 * at 4 bytes per pixel. NewWhiteImage also obeys a process-wide limit set by SetImageMemoryLimit.
 * CreateBitmap links these steps: size, allocate, then replay the page through a PainterCanvas.
 */
#include "output/PageImage.h"

#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace korva {

bool PageImageSize(double w, double h, double u, double dpi, int& width, int& height)
{
    // For example, 960 units at unitPixels 1 is 10 inches, which gives 1500 pixels at 150 dpi.
    const double x = std::trunc((w * u / 96.0) * dpi);
    const double y = std::trunc((h * u / 96.0) * dpi);
    // Written so that NaN fails too.
    if (!(x >= 1 && y >= 1 && x <= kMaxImageSide && y <= kMaxImageSide))
        return false;
    // Computed in double, so the product cannot overflow.
    if (x * y * 4 > static_cast<double>(kMaxImageBytes))
        return false;
    width = static_cast<int>(x);
    height = static_cast<int>(y);
    return true;
}

bool PageImageSize(const ROrvanePage& page, double dpi, int& width, int& height)
{
    return PageImageSize(page.pageWidth, page.pageHeight, page.unitPixels, dpi, width, height);
}

QString ImageSizeRefusal(double width, double height)
{
    if (!(width <= kMaxImageSide && height <= kMaxImageSide))
        return QStringLiteral("an image can be at most %1 pixels wide and high").arg(kMaxImageSide);
    if (!(width * height * 4 <= static_cast<double>(kMaxImageBytes)))
        return QStringLiteral("an image can hold at most %1 pixels (%2 GB)")
            .arg(kMaxImageBytes / 4)
            .arg(kMaxImageBytes >> 30);
    return QString();
}

QString PageImageRefusal(const ROrvanePage& page, double dpi)
{
    const double inchesWide = page.pageWidth * page.unitPixels / 96.0;
    const double inchesHigh = page.pageHeight * page.unitPixels / 96.0;
    const double width = std::trunc(inchesWide * dpi);
    const double height = std::trunc(inchesHigh * dpi);
    QString limit = ImageSizeRefusal(width, height);
    // Within both limits but truncated below one pixel.
    if (limit.isEmpty() && !(width >= 1 && height >= 1))
        limit = QStringLiteral("an image needs at least one pixel each way");
    if (limit.isEmpty())
        return limit;
    QString text = QStringLiteral("%1 x %2 pixels at %3 dpi, but %4")
                       .arg(QString::number(width, 'f', 0), QString::number(height, 'f', 0),
                           QString::number(dpi, 'g', 15), limit);
    // The highest whole resolution that fits: the bound from both limits, then down while the
    // truncated size still passes one of them.
    double best = std::floor(std::min({kMaxImageSide / inchesWide, kMaxImageSide / inchesHigh,
        std::sqrt(static_cast<double>(kMaxImageBytes / 4) / (inchesWide * inchesHigh))}));
    // A suggestion must be lower than the requested dpi: 300 allows at most 299, and 300.5 allows
    // at most 300.
    best = std::min(best, std::ceil(dpi) - 1);
    int w = 0;
    int h = 0;
    // The bound can be a little high after truncation, so it steps down at most 16 times.
    for (int tries = 0; tries < 16 && best >= 1 && !PageImageSize(page, best, w, h); ++tries)
        best -= 1;
    // No suggestion is added when no whole resolution of at least 1 fits within those steps.
    if (best >= 1 && PageImageSize(page, best, w, h))
        text += QStringLiteral("; this page fits at up to %1 dpi").arg(best, 0, 'f', 0);
    return text;
}

namespace {

qint64& ImageMemoryLimit()
{
    // 0 means no limit beyond kMaxImageBytes.
    static qint64 bytes = 0;
    return bytes;
}

} // namespace

void SetImageMemoryLimit(qint64 bytes) { ImageMemoryLimit() = bytes; }

QImage NewWhiteImage(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide
        || qint64(width) * height * 4 > kMaxImageBytes)
        return QImage();
    if (ImageMemoryLimit() > 0 && qint64(width) * height * 4 > ImageMemoryLimit())
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    // A failed allocation leaves the image null; callers report that as lack of memory.
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    return image;
}

int CreateBitmap(
    const std::vector<ROrvanePage*>& pages, int pageIndex, int dpi, QImage& image, TExportUser& user, const QString& path)
{
    ROrvanePage* page = CompletePage(pages, pageIndex);
    if (page == nullptr) {
        user.Tell(DrawingErrorMessage());
        // 3 marks a drawing error, and 1 a size or memory failure.
        return 3;
    }
    int width = 0;
    int height = 0;
    if (!PageImageSize(*page, dpi, width, height)) {
        image = QImage();
        user.TellNoImage(path, pageIndex, PageImageRefusal(*page, dpi));
        return 1;
    }
    image = NewWhiteImage(width, height);
    if (image.isNull()) {
        user.TellNoImage(path, pageIndex, QString());
        return 1;
    }
    int result = 0;
    {
        PainterCanvas canvas(&image);
        result = ReplayPage(*page, canvas, TPageTarget(dpi, height));
    }
    if (result != 0) {
        image = QImage();
        user.Tell(DrawingErrorMessage());
        return 3;
    }
    return 0;
}

QByteArray EncodeImage(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A negative quality leaves the encoder's default.
    if (quality >= 0)
        writer.setQuality(quality);
    // Callers treat an empty array as failure.
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

} // namespace korva
