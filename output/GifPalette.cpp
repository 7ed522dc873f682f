/*
 * Builds the fixed 256-colour GIF palette once and finds the nearest entry for any 0xRRGGBB
 * colour. MakePalette appends colour groups in priority order through a lambda that drops repeats
 * and stops at 256, so each later group only fills the slots left over. GifPalette keeps the
 * result in a function-local static. Nearest scans every entry for the smallest squared RGB
 * distance.
 */
#include "output/GifPalette.h"

#include <algorithm>

namespace korva {

namespace {

std::array<uint32_t, kGifPaletteSize> MakePalette()
{
    std::array<uint32_t, kGifPaletteSize> palette {};
    int n = 0;
    auto add = [&](int r, int g, int b) {
        const uint32_t rgb = (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        // A repeat is skipped. For example, the cube's black, white and six pure primaries and
        // secondaries are already among the 16, so the cube adds 208 and the palette holds 227
        // before the greys. The first grey pass then adds 10, the second 15, and 4 from the third
        // fill it.
        if (n < kGifPaletteSize && std::find(palette.begin(), palette.begin() + n, rgb) == palette.begin() + n)
            palette[n++] = rgb;
    };
    const int windows[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255},
        {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& c : windows)
        add(c[0], c[1], c[2]);
    add(127, 127, 0);
    add(0, 127, 127);
    add(127, 0, 127);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                add(51 * r, 51 * g, 51 * b);
    // Greys, coarse steps first, until the palette is full.
    for (int offset : {0, 8, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15, 16})
        for (int v = offset; v < 256; v += 17)
            add(v, v, v);
    return palette;
}

} // namespace

const std::array<uint32_t, kGifPaletteSize>& GifPalette()
{
    // Built on the first call only; any later call returns the same array.
    static const std::array<uint32_t, kGifPaletteSize> palette = MakePalette();
    return palette;
}

// Builds the palette up front, so the first Index pays only for the search.
TGifColorMap::TGifColorMap() { GifPalette(); }

uint8_t TGifColorMap::Nearest(uint32_t rgb)
{
    const auto& palette = GifPalette();
    const int r = int(rgb >> 16) & 0xFF;
    const int g = int(rgb >> 8) & 0xFF;
    const int b = int(rgb) & 0xFF;
    int best = 0;
    // Larger than any real distance, which is at most 3 * 255 * 255 = 195075.
    int bestDistance = 1 << 30;
    for (int i = 0; i < kGifPaletteSize; ++i) {
        const int dr = int(palette[i] >> 16) - r;
        const int dg = int((palette[i] >> 8) & 0xFF) - g;
        const int db = int(palette[i] & 0xFF) - b;
        const int d = dr * dr + dg * dg + db * db;
        // A strict comparison keeps the lowest index on a tie. An exact match cannot be beaten, so
        // the scan stops there.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

} // namespace korva
