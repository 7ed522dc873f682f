#pragma once
// Page images: the size of a page's bitmap at a resolution, and the bitmap with the page
// replayed into it.
#include "output/ExportTypes.h"

#include <QImage>

namespace korva {

class ROrvanePage;

// Largest side and largest pixel memory of one page image; anything bigger is refused as
// "lack of memory" before it is allocated.
inline constexpr int kMaxImageSide = 32767;
inline constexpr qint64 kMaxImageBytes = qint64(1) << 30;

// Size in pixels of a page of width w and height h (in its unit, u pixels per unit at 96 dpi)
// at dpi dots per inch: trunc((w x u / 96) x dpi) by trunc((h x u / 96) x dpi), computed in
// double precision, so an A4 landscape page is 1122 x 793 at 96 dpi. False when the size is
// not a usable image size (below one pixel or beyond the limits above); nothing overflows.
bool PageImageSize(double w, double h, double u, double dpi, int& width, int& height);
bool PageImageSize(const ROrvanePage& page, double dpi, int& width, int& height);

// Why an image of width x height pixels can never be made, whatever the memory: the limit it
// passes ("an image can be at most 32767 pixels wide and high" ...); empty when it is within them.
QString ImageSizeRefusal(double width, double height);

// Why the image of a page cannot be made at dpi: its size in pixels and the limit it passes, with
// the highest resolution at which the page fits; empty when the size is within the limits.
QString PageImageRefusal(const ROrvanePage& page, double dpi);

// A white RGB image of the size; a null image when it is beyond the limits or cannot be had.
QImage NewWhiteImage(int width, int height);

// For tests: NewWhiteImage gets no image of more pixel memory than bytes, as if memory had run
// out; 0 takes the limit away.
void SetImageMemoryLimit(qint64 bytes);

// The page replayed at dpi into a new white image of its size (CreateBitmap): 0 done,
// 1 "lack of memory" (the image cannot be made: TExportUser::TellNoImage, for the file path),
// 3 "Error occurred (Drawing)" (the page is missing, not complete or its replay failed); the
// message goes to the user.
int CreateBitmap(const std::vector<ROrvanePage*>& pages, int pageIndex, int dpi, QImage& image, TExportUser& user,
    const QString& path = QString());

// The image in a file format of Qt's image writers ("bmp", "jpeg"), quality -1 for the
// format's default; empty when encoding failed.
QByteArray EncodeImage(const QImage& image, const char* format, int quality);

} // namespace korva
