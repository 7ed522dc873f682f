#include "output/PageImage.h"

#include "pages/CanvasReplay.h"
#include "platform/PainterCanvas.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace korva {

bool PageImageSize(double w, double h, double u, double dpi, int& width, int& height)
{
    const double x = std::trunc((w * u / 96.0) * dpi);
    const double y = std::trunc((h * u / 96.0) * dpi);
    // Written so that NaN fails too.
    if (!(x >= 1 && y >= 1 && x <= kMaxImageSide && y <= kMaxImageSide))
        return false;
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

QImage NewWhiteImage(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide
        || qint64(width) * height * 4 > kMaxImageBytes)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    return image;
}

int CreateBitmap(const std::vector<ROrvanePage*>& pages, int pageIndex, int dpi, QImage& image, TExportUser& user)
{
    ROrvanePage* page = CompletePage(pages, pageIndex);
    if (page == nullptr) {
        user.Tell(DrawingErrorMessage());
        return 3;
    }
    int width = 0;
    int height = 0;
    if (PageImageSize(*page, dpi, width, height))
        image = NewWhiteImage(width, height);
    else
        image = QImage();
    if (image.isNull()) {
        user.Tell(LackOfMemoryMessage());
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
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

} // namespace korva
