// The bitmap font the build renders for the demo (tools/font): read back
// through GfxFont with the game's spacing, every character must be found
// at its place and advance exactly as the TrueType font does.
#include <ft2build.h>
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TextPainter.h"
#include "graphics/Image.h"
#include "text/GfxFont.h"
#include FT_FREETYPE_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FontTool, DemoFontMatchesItsTypefaceUnderTheGamesSpacing) {
    const std::string folder = TW_TEST_FONT_DIR;
    const std::string description = readFile(folder + "/s_font.xml");
    ASSERT_FALSE(description.empty());
    // Glyph pictures resolve through the image cache; stand-ins suffice.
    for (int i = 0; i < 94; ++i) ImageCache::registerImage(String("s" + std::to_string(i) + ".png"), new Image());
    GfxFont font(String("s"), -10, -4, description.c_str());
    ASSERT_EQ(font.glyphCount(), 94);

    TextPainter reference(TW_TEST_FONT_TTF, 30);
    ASSERT_TRUE(reference.ok());
    FT_Face face = reference.face();
    EXPECT_EQ(font.scaledLineHeight(), reference.ascender() - reference.descender());
    for (int c = 32; c < 127; ++c) {
        const char ch = static_cast<char>(c);
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_DEFAULT), 0);
        const int advance = static_cast<int>(face->glyph->advance.x >> 6);
        EXPECT_EQ(font.penAdvance(ch), advance) << "character " << ch;
        if (c > 32) {
            EXPECT_EQ(font.glyphIndex(ch), c - 33) << "character " << ch;
            EXPECT_TRUE(std::filesystem::exists(folder + "/fontImages/s" + std::to_string(c - 33) + ".png")) << ch;
        }
    }
    ImageCache::clear();
}
