/*
 * Builds bitmap fonts from short XML descriptions and checks the metrics, glyph lookup, clamping
 * and search by name that come out. makeFont caches pictures under the font's name and then
 * constructs the font, whose glyphs resolve to those pictures by their position in the
 * description. A living font can also be found by name in a shared list, so the fonts here are
 * locals that leave the list by the end of the test body. The fixture resets the engine services
 * after that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/services/EngineServices.h"
#include "graphics/Image.h"
#include "text/GfxFont.h"

namespace {

// Glyph pictures are put into the image cache beforehand, so a font finds
// them there and the tests need no graphics device.
void registerGlyphPictures(const std::string& font, int count) {
    // Numbering starts at 0 and follows the name directly: "pic" with a count of 8 gives pic0.png
    // to pic7.png.
    for (int i = 0; i < count; ++i) ImageCache::registerImage(String(font + std::to_string(i) + ".png"), new Image());
}

std::unique_ptr<GfxFont> makeFont(const std::string& name, const std::string& description, int letterSpacing = 0,
                                  int lineSpacing = 0) {
    // Eight pictures are more than the longest description here needs, which has four glyph
    // elements; a test with a ninth glyph would have to raise the count.
    registerGlyphPictures(name, 8);
    return std::make_unique<GfxFont>(String(name), letterSpacing, lineSpacing, description.c_str());
}

class GfxFontTest : public ::testing::Test {
protected:
    void TearDown() override { resetEngineServices(); }
};

}  // namespace

TEST_F(GfxFontTest, SpaceWidthIsHalfTheDescriptionWidthRoundedDown) {
    struct Case {
        const char* widthAttribute;
        int expectedSpace;
    };
    // Halving rounds towards minus infinity, not towards zero as integer division does: -3 gives
    // -2 and -1 gives -1. Hexadecimal 0x14 is 20 and gives 10; a missing width counts as 0.
    const Case cases[] = {
        {"width=\"21\"", 10}, {"width=\"-3\"", -2}, {"width=\"0x14\"", 10}, {"", 0}, {"width=\"-1\"", -1},
    };
    for (const Case& c : cases) {
        auto font = makeFont(
            "sp", std::string("<font ") + c.widthAttribute + " height=\"30\" chars=\"a\"><g width=\"7\"/></font>", -10,
            -4);
        EXPECT_EQ(font->charWidth(' '), c.expectedSpace) << c.widthAttribute;
        // The letter spacing of -10 is added to the width, so 21 gives 10 - 10 = 0; the line
        // spacing of -4 likewise turns height 30 into 26 below.
        EXPECT_EQ(font->penAdvance(' '), c.expectedSpace - 10) << c.widthAttribute;
        EXPECT_EQ(font->scaledLineHeight(), 26) << c.widthAttribute;
    }
}

TEST_F(GfxFontTest, GlyphMetricsAreSignedBytes) {
    auto font = makeFont("m",
                         "<f width=\"20\" height=\"40\" chars=\"abcd\">"
                         "<g width=\"30\" y=\"5\"/><g width=\"200\" y=\"0xF0\"/><g width=\"0x1E\" y=\"-3\"/><g/></f>",
                         -10);
    struct Case {
        char ch;
        int width;
        int advance;
        int yOffset;
    };
    // Values above 127 lose 256: 200 becomes -56 and, with the letter spacing of -10, advances
    // -66; 0xF0 is 240 and becomes -16.
    const Case cases[] = {
        {'a', 30, 20, 5},      // letter spacing -10 on width 30 advances 20
        {'b', -56, -66, -16},  // 200 and 0xF0 wrap to signed bytes
        {'c', 30, 20, -3},     // hexadecimal width
        {'d', 0, -10, 0},      // attributes default to 0
        {'z', 0, -10, 0},      // no glyph: only the letter spacing moves the pen
    };
    for (const Case& c : cases) {
        EXPECT_EQ(font->charWidth(c.ch), c.width) << c.ch;
        EXPECT_EQ(font->penAdvance(c.ch), c.advance) << c.ch;
        // For 'z' glyphIndex returns -1, and glyphYOffset has to accept that and give 0.
        EXPECT_EQ(font->glyphYOffset(font->glyphIndex(c.ch)), c.yOffset) << c.ch;
    }
    EXPECT_EQ(font->glyphIndex('z'), -1);
    EXPECT_EQ(font->glyphImage(-1), nullptr);
    EXPECT_EQ(font->glyphImage(4), nullptr);
}

TEST_F(GfxFontTest, GlyphPicturesComeFromTheCacheByFontNameAndIndex) {
    auto font = makeFont("pic", "<f chars=\"xy\"><g width=\"1\"/><g width=\"2\"/></f>");
    ASSERT_EQ(font->glyphCount(), 2);
    EXPECT_EQ(font->glyphImage(font->glyphIndex('x')), ImageCache::find("pic0.png"));
    EXPECT_EQ(font->glyphImage(font->glyphIndex('y')), ImageCache::find("pic1.png"));
    // If the font and the cache both missed a picture, the comparisons above would pass on two
    // null pointers; differing pointers rule that out for the pair.
    EXPECT_NE(font->glyphImage(0), font->glyphImage(1));
}

TEST_F(GfxFontTest, RepeatedCharacterUsesItsLaterGlyph) {
    // 'a' twice; 'q' (0x71) shares the bucket of 'a' (0x61) and must not
    // be confused with it.
    auto font = makeFont("rep", "<f chars=\"aqa\"><g width=\"3\"/><g width=\"4\"/><g width=\"9\"/></f>");
    // The last 'a' belongs to the third glyph element, so the index is 2, and width and picture
    // both follow it.
    EXPECT_EQ(font->glyphIndex('a'), 2);
    EXPECT_EQ(font->glyphIndex('q'), 1);
    EXPECT_EQ(font->charWidth('a'), 9);
    EXPECT_EQ(font->glyphImage(font->glyphIndex('a')), ImageCache::find("rep2.png"));
}

TEST_F(GfxFontTest, CharactersAboveSevenBitsAreDistinctFromTheirLowBits) {
    // 0xE9 and 0x09 fall into the same bucket; 0xE9 is negative as a
    // signed byte.
    std::string description = "<f chars=\"\xE9\t\"><g width=\"11\"/><g width=\"12\"/></f>";
    auto font = makeFont("hi", description);
    EXPECT_EQ(font->glyphIndex(static_cast<char>(0xE9)), 0);
    EXPECT_EQ(font->glyphIndex('\t'), 1);
    EXPECT_EQ(font->charWidth(static_cast<char>(0xE9)), 11);
    // 0x89 has the same low seven bits as the tab (0x09) but isn't in the description, so the
    // lookup has to compare the whole byte.
    EXPECT_EQ(font->glyphIndex(static_cast<char>(0x89)), -1);
}

TEST_F(GfxFontTest, BadDescriptionsGiveAFontWithoutGlyphs) {
    const char* cases[] = {
        "<f chars=\"ab\"><g width=\"3\"/>",  // not closed
        "",                                  // empty
        "just text",                         // no element
    };
    for (const char* description : cases) {
        auto font = makeFont("bad", description, 0, 7);
        EXPECT_EQ(font->glyphCount(), 0) << description;
        EXPECT_EQ(font->glyphIndex('a'), -1) << description;
        EXPECT_EQ(font->charWidth(' '), 0) << description;
        EXPECT_EQ(font->scaledLineHeight(), 7) << description;
    }
    // Built directly because makeFont takes a std::string, which can't be made from a null
    // pointer.
    GfxFont missing(String("nothing"), 0, 0, nullptr);
    EXPECT_EQ(missing.glyphCount(), 0);
}

TEST_F(GfxFontTest, ExtraGlyphElementsBeyondTheCharactersAreIgnored) {
    auto font = makeFont("extra", "<f chars=\"a\"><g width=\"3\"/><g width=\"4\"/><g width=\"5\"/></f>");
    EXPECT_EQ(font->glyphCount(), 1);
    EXPECT_EQ(font->charWidth('a'), 3);
}

TEST_F(GfxFontTest, FindFontIgnoresCaseAndPrefersTheNewest) {
    const std::string description = "<f chars=\"a\"><g width=\"3\"/></f>";
    auto small = makeFont("s", description);
    EXPECT_EQ(GfxFont::findFont("S"), small.get());
    EXPECT_EQ(GfxFont::findFont("s"), small.get());
    // A longer name that merely begins with the font's name doesn't match.
    EXPECT_EQ(GfxFont::findFont("sx"), nullptr);
    {
        auto newer = makeFont("S", description);
        EXPECT_EQ(GfxFont::findFont("s"), newer.get());
    }
    // A destroyed font leaves the list; the older one is found again.
    EXPECT_EQ(GfxFont::findFont("s"), small.get());
    small.reset();
    EXPECT_EQ(GfxFont::findFont("s"), nullptr);
}

TEST_F(GfxFontTest, MissingDescriptionResourceGivesAnEmptyFont) {
    // No description is passed and none is found, so the height is 0 and the line spacing of -4 is
    // all that remains. The empty font still joins the list.
    GfxFont font(String("no_such_font_here"), -10, -4);
    EXPECT_EQ(font.glyphCount(), 0);
    EXPECT_EQ(font.scaledLineHeight(), -4);
    EXPECT_EQ(GfxFont::findFont("NO_SUCH_FONT_HERE"), &font);
}

// A damaged description's line height or space width is clamped (the text
// layout adds line heights up in ints); ordinary sizes are kept as given.
TEST_F(GfxFontTest, AbsurdLineHeightAndSpaceWidthAreClamped) {
    // The clamp comes before the spacing and the halving, hence kMaxMetric - 4 for the height and
    // -kMaxMetric / 2 for the space. A width of 4096 passes unchanged and gives 2048; a height of
    // -4096 gives -4100.
    struct Case {
        const char* size;
        int lineHeight, spaceWidth;
    } cases[] = {
        {"width=\"40\" height=\"40456789\"", GfxFont::kMaxMetric - 4, 20},
        {"width=\"-99999999999\" height=\"30\"", 26, -GfxFont::kMaxMetric / 2},
        {"width=\"4096\" height=\"-4096\"", -4100, 2048},
    };
    for (const Case& c : cases) {
        auto font = makeFont("big", std::string("<font ") + c.size + " chars=\"a\"><g width=\"7\"/></font>", 0, -4);
        EXPECT_EQ(font->lineHeight(), c.lineHeight) << c.size;
        EXPECT_EQ(font->spaceWidth(), c.spaceWidth) << c.size;
    }
}
