#pragma once

// The colour palette of a DXT colour block, shared by the engine's decoder
// and the atlas tool's encoder so that the encoder judges its choices by
// exactly the colours a reader will see. Header only: the tool uses it
// without the graphics library.

#include <cstdint>

// The four colours (ARGB) a block with end colours c0 and c1 (5:6:5 bits)
// stands for. In DXT1's three-colour mode (c0 <= c1, where allowed) the
// third is the ends' mean and the fourth is transparent black.
inline void dxtColourPalette(uint16_t c0, uint16_t c1, bool allowThreeColour, uint32_t palette[4]) {
    auto widen = [](uint16_t c, uint32_t& r, uint32_t& g, uint32_t& b) {
        r = (c >> 11) & 31;
        g = (c >> 5) & 63;
        b = c & 31;
        r = (r << 3) | (r >> 2);
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
    };
    uint32_t r0, g0, b0, r1, g1, b1;
    widen(c0, r0, g0, b0);
    widen(c1, r1, g1, b1);
    auto pack = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return a << 24 | r << 16 | g << 8 | b; };
    palette[0] = pack(r0, g0, b0, 255);
    palette[1] = pack(r1, g1, b1, 255);
    if (c0 > c1 || !allowThreeColour) {
        palette[2] = pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3, 255);
        palette[3] = pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3, 255);
    } else {
        palette[2] = pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2, 255);
        palette[3] = 0;
    }
}
