// korva-image-box: prints the size of an image file and the box its pixels other than white take
// ("size W H box X0 Y0 X1 Y1", the box's corners inclusive, "box none" when all is white), for
// tests that look at where a picture is drawn; exit status 1 when the image cannot be read.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: korva-image-box FILE\n", stderr);
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffffu) != 0xffffffu) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    std::printf("size %d %d ", image.width(), image.height());
    if (x1 < 0)
        std::printf("box none\n");
    else
        std::printf("box %d %d %d %d\n", x0, y0, x1, y1);
    return 0;
}
