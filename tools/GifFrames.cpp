// korva-gif-frames: prints the number of frames of a GIF file and its screen size as giflib
// reads them ("frames N WxH"); exit status 1 when giflib cannot read the file.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: korva-gif-frames FILE\n", stderr);
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == nullptr) {
        std::fprintf(stderr, "%s\n", GifErrorString(error));
        return 1;
    }
    const bool read = DGifSlurp(gif) == GIF_OK;
    if (read)
        std::printf("frames %d %dx%d\n", gif->ImageCount, gif->SWidth, gif->SHeight);
    else
        std::fprintf(stderr, "%s\n", GifErrorString(gif->Error));
    DGifCloseFile(gif, &error);
    return read ? 0 : 1;
}
