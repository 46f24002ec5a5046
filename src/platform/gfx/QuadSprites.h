#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxDevice.h"

// Recognises, in a triangle list, the quads that can be drawn as one square
// point sprite each with exactly the same pixels: two triangles laid out as
// top-left, top-right, bottom-right, top-left, bottom-right, bottom-left,
// axis-aligned on the target, square with a whole number of pixels per side,
// one colour and one depth, texture coordinates that follow the axes, and
// its centre inside the target (a point whose centre is outside is dropped
// whole, where the triangles would still show their part; parts outside the
// target are never drawn either way). A point is one vertex and one primitive where the quad is six
// vertices and two triangles, which is most of the cost of small pictures on
// a software rasteriser.

struct GfxPointSprite {
    float x, y, z;  // centre, in the same space as the quad's vertices
    float size;     // side in pixels
    uint32_t colour;
    // Texture coordinates at the top-left and bottom-right corners as the
    // target shows them (the point's own coordinate origin is its top-left).
    float u0, v0, u1, v1;
};
static_assert(sizeof(GfxPointSprite) == 36, "point sprite layout is 36 bytes");

// Where the vertices land: the combined transform (row vectors, as
// GfxMatrix), the extra shift and flip the device applies after it, and the
// target's size in pixels.
struct QuadSpriteSpace {
    GfxMatrix matrix;
    float shiftX = 0, shiftY = 0;  // added to clip x and y (times w)
    float flipY = 1;               // clip y is multiplied by this last
    int targetWidth = 0, targetHeight = 0;
    float maxPointSize = 0;
    // False when the transform rotates, shears or projects: no quad under it
    // is a sprite.
    bool usable() const;
};

// True when the six vertices at `v` form such a quad; `out` then describes
// its point.
bool quadToPointSprite(const GfxVertex* v, const QuadSpriteSpace& space, GfxPointSprite& out);

// Finds the sprites of a run that opaque sprites after them in the run hide
// completely, so they need not be drawn at all: the run is walked from its
// last sprite to its first over a grid of 4 x 4 pixel cells of the target;
// a sprite whose every pixel (with a pixel of margin) lies in cells that
// later opaque sprites cover wholly is hidden; an opaque sprite then marks
// the cells wholly inside it. Sprites under 16 pixels are never hidden and
// mark nothing (too small to pay for the grid).
class HiddenSprites {
public:
    static constexpr int kCell = 4;
    static constexpr float kMinSize = 16.0f;
    // Sets hidden[i] to 1 for each hidden sprite (0 otherwise) and answers
    // how many there are. `opaque[i]` says whether sprite i replaces its
    // pixels.
    size_t find(const GfxPointSprite* sprites, const uint8_t* opaque, size_t count, const QuadSpriteSpace& space,
                std::vector<uint8_t>& hidden);

private:
    std::vector<uint8_t> cells_;
};
