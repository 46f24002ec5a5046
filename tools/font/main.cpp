// fonttool: renders the glyphs of a TrueType font into one picture per
// character and writes the bitmap font description that lists them.
//
//   fonttool <font.ttf> <pixel-size> <name> <picture-folder> <description.xml>
//            [--padding N] [--line-spacing N] [--chars TEXT]
//
// Glyph i becomes "<picture-folder>/<name><i>.png". Every picture carries
// `padding` pixels on each side for the outline and shadow, and its advance
// width includes both paddings; the game's font is created with a letter
// spacing of -2 x padding, which takes them out again. The description's
// "height" is the line height plus the negative line spacing the game uses,
// so the lines come out at the font's own height.
#include <ft2build.h>

#include "PngFile.h"
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string fontPath, name, pictureFolder, descriptionPath;
    int pixelSize = 32;
    int padding = 5;
    int lineSpacing = -4;
    std::string chars;
};

std::string defaultChars() {
    std::string chars;
    for (int c = 33; c < 127; ++c) chars += static_cast<char>(c);
    return chars;
}

std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// The glyph's coverage grown by `radius` pixels (the outline's shape).
std::vector<float> dilate(const std::vector<float>& coverage, int w, int h, int radius) {
    std::vector<float> out(coverage.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h || dx * dx + dy * dy > radius * radius + 1) continue;
                    best = std::max(best, coverage[static_cast<size_t>(sy) * w + sx]);
                }
            out[static_cast<size_t>(y) * w + x] = best;
        }
    return out;
}

int usage() {
    std::fprintf(stderr,
                 "usage: fonttool <font.ttf> <pixel-size> <name> <picture-folder> <description.xml>\n"
                 "                [--padding N] [--line-spacing N] [--chars TEXT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return usage();
    Options o;
    o.fontPath = argv[1];
    o.pixelSize = std::atoi(argv[2]);
    o.name = argv[3];
    o.pictureFolder = argv[4];
    o.descriptionPath = argv[5];
    o.chars = defaultChars();
    for (int i = 6; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--padding"))
            o.padding = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--line-spacing"))
            o.lineSpacing = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--chars"))
            o.chars = argv[i + 1];
        else
            return usage();
    }
    if (o.pixelSize < 4 || o.pixelSize > 80 || o.padding < 0 || o.padding > 20 || o.chars.empty()) return usage();

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, o.fontPath.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "fonttool: cannot open %s\n", o.fontPath.c_str());
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.pixelSize));
    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(face->size->metrics.descender >> 6);
    const int lineHeight = ascender - descender;
    if (!makeFolders(o.pictureFolder)) {
        std::fprintf(stderr, "fonttool: cannot create %s\n", o.pictureFolder.c_str());
        return 1;
    }

    FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
    const int spaceAdvance = static_cast<int>(face->glyph->advance.x >> 6);
    std::string glyphs;
    bool ok = true;
    const int pad = o.padding;
    for (size_t i = 0; i < o.chars.size(); ++i) {
        const unsigned char ch = static_cast<unsigned char>(o.chars[i]);
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "fonttool: no glyph for character %d\n", ch);
            return 1;
        }
        const FT_GlyphSlot g = face->glyph;
        const int advance = static_cast<int>(g->advance.x >> 6);
        const int left = std::max(0, g->bitmap_left);
        const int w = std::max(advance, left + static_cast<int>(g->bitmap.width)) + 2 * pad;
        const int h = static_cast<int>(g->bitmap.rows) + 2 * pad;
        std::vector<float> coverage(static_cast<size_t>(w) * h, 0);
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col)
                coverage[(row + pad) * static_cast<size_t>(w) + left + col + pad] =
                    g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0f;
        const std::vector<float> outline = dilate(coverage, w, h, std::max(1, pad / 2));

        Picture picture(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = static_cast<size_t>(y) * w + x;
                if (x >= 2 && y >= 2)
                    picture.blend(x, y, 0x000000, 0.35f * outline[k - 2 * static_cast<size_t>(w) - 2]);
                picture.blend(x, y, 0x23313D, outline[k]);
                // Fill: warm white at the top to a light gold at the bottom.
                const float t = static_cast<float>(y) / std::max(1, h - 1);
                const uint32_t fill =
                    (0xFF << 16) | (static_cast<uint32_t>(250 - 40 * t) << 8) | static_cast<uint32_t>(235 - 120 * t);
                picture.blend(x, y, fill, coverage[k]);
            }
        char path[1024];
        std::snprintf(path, sizeof path, "%s/%s%zu.png", o.pictureFolder.c_str(), o.name.c_str(), i);
        ok = writePng(path, picture) && ok;
        // Advance includes both paddings; y places the picture's top below the line's top.
        const int width = std::min(127, advance + 2 * pad);
        const int yOffset = std::clamp(ascender - g->bitmap_top, -128, 127);
        glyphs += "  <GLYPH width=\"" + std::to_string(width) + "\" y=\"" + std::to_string(yOffset) + "\"/>\n";
    }

    FILE* out = std::fopen(o.descriptionPath.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "fonttool: cannot write %s\n", o.descriptionPath.c_str());
        return 1;
    }
    std::fprintf(out, "<FONT width=\"%d\" height=\"%d\" chars=\"%s\">\n%s</FONT>\n", 2 * (spaceAdvance + 2 * pad),
                 lineHeight - o.lineSpacing, xmlEscape(o.chars).c_str(), glyphs.c_str());
    ok = std::fclose(out) == 0 && ok;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
