#pragma once
// The one fixed 256-colour palette of GIF images, and the mapping of page pixels onto it.
//
// Entries, in order: the 16 Windows colours (black, maroon, green, olive, navy, purple, teal,
// silver, gray, red, lime, yellow, blue, fuchsia, aqua, white); the three half-intensity graph
// colours as pages draw them, 127 for 0.5 (olive, teal and purple); the 6 x 6 x 6 colour cube
// over 0, 51, 102, 153, 204 and 255; then greys up to 256 entries. Every colour appears once,
// so black, white and the ten graph colours keep their exact values.
#include <QRgb>

#include <array>
#include <cstdint>

namespace korva {

inline constexpr int kGifPaletteSize = 256;

// The palette as 0xRRGGBB values.
const std::array<uint32_t, kGifPaletteSize>& GifPalette();

// Nearest palette entry (squared RGB distance, lowest index on a tie) of a pixel, remembered
// in a small cache: pages hold few distinct colours, so the search runs about once for each.
class TGifColorMap {
public:
    TGifColorMap();
    uint8_t Index(QRgb pixel)
    {
        const uint32_t rgb = pixel & 0xFFFFFFu;
        if (rgb == lastRgb_)
            return lastIndex_;
        Slot& slot = cache_[Hash(rgb)];
        if (slot.key != rgb + 1)
            slot = Slot {rgb + 1, Nearest(rgb)};
        lastRgb_ = rgb;
        lastIndex_ = slot.index;
        return slot.index;
    }
    // The full search, without the cache.
    static uint8_t Nearest(uint32_t rgb);

private:
    static constexpr int kCacheBits = 13;
    struct Slot {
        uint32_t key = 0; // rgb + 1; 0 empty
        uint8_t index = 0;
    };
    static uint32_t Hash(uint32_t rgb) { return (rgb * 2654435761u) >> (32 - kCacheBits); }

    std::array<Slot, 1 << kCacheBits> cache_ {};
    uint32_t lastRgb_ = 0xFFFFFFFFu;
    uint8_t lastIndex_ = 0;
};

} // namespace korva
