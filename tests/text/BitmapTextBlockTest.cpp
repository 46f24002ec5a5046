// Layout, paging, letter-by-letter appearing and glyph placement of the
// bitmap text block, over small fonts made from descriptions in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/Image.h"
#include "app/services/EngineServices.h"
#include "text/BitmapTextBlock.h"
#include "text/GfxFont.h"

namespace {

// A font whose letters "chars" are all `width` wide (the space too: the
// description's width is twice the space), line height 20, glyph y offsets
// as given (default 0). Glyph pictures are registered beforehand so the
// font needs no graphics device.
std::unique_ptr<GfxFont> makeFont(const std::string& name, const std::string& chars, int width, int letterSpacing = 0,
                                  const std::vector<int>& yOffsets = {}) {
    std::string description = "<f width=\"" + std::to_string(2 * width) + "\" height=\"20\" chars=\"" + chars + "\">";
    for (size_t i = 0; i < chars.size(); ++i) {
        ImageCache::registerImage(String(name + std::to_string(i) + ".png"), new Image());
        const int y = i < yOffsets.size() ? yOffsets[i] : 0;
        description += "<g width=\"" + std::to_string(width) + "\" y=\"" + std::to_string(y) + "\"/>";
    }
    description += "</f>";
    return std::make_unique<GfxFont>(String(name), letterSpacing, 0, description.c_str());
}

const char* kLetters = "abcdefghijklmnopqrstuvwxyz.?!";

struct Drawn {
    int index;
    float x, y, sx, sy, alpha;
};

std::vector<Drawn> drawn(const BitmapTextBlock& block, float sx = 1, float sy = 1, float alpha = 1) {
    std::vector<Drawn> out;
    block.forEachDrawnGlyph(sx, sy, alpha, [&](const BitmapTextBlock::GlyphDraw& d) {
        out.push_back({d.index, d.x, d.y, d.scaleX, d.scaleY, d.alpha});
    });
    return out;
}

class BitmapTextBlockTest : public ::testing::Test {
protected:
    void SetUp() override { font = makeFont("tb", kLetters, 10); }
    void TearDown() override {
        font.reset();
        resetEngineServices();
    }
    // Runs update for `seconds` in steps of dt.
    void run(BitmapTextBlock& block, float seconds, float dt = 0.01f) {
        for (float t = 0; t < seconds - dt / 2; t += dt) block.update(dt);
    }

    std::unique_ptr<GfxFont> font;
};

}  // namespace

TEST_F(BitmapTextBlockTest, WrapsAtSpacesOnlyWhenTheWidthIsExceeded) {
    struct Case {
        const char* text;
        int wrapWidth;
        std::vector<int> widths;
        std::vector<int> breaks;
    };
    const Case cases[] = {
        // The running width reaches 100 only at the second space; a break
        // needs more than 100, so it comes at the second space (index 9).
        {"abcd efgh ijkl", 100, {100, 40}, {9}},
        {"ab cd", 50, {50}, {}},                           // exactly the wrap width: no break
        {"abcdefghijklmnop", 50, {160}, {}},               // no space: one overhanging line
        {"ab cd ef gh", 30, {30, 30, 30, 20}, {2, 5, 8}},  // each line ends with its space
        {"abcdefgh ij", 50, {90, 20}, {8}},                // a long first word overhangs, then breaks
        {" abcdefgh", 30, {90}, {}},                       // a leading space is never a break
        {"", 100, {0}, {}},
    };
    for (const Case& c : cases) {
        BitmapTextBlock block;
        block.layout(font.get(), c.text, c.wrapWidth, 1000, 0);
        ASSERT_EQ(block.lineCount(), static_cast<int>(c.widths.size())) << c.text;
        int widest = 0;
        for (size_t k = 0; k < c.widths.size(); ++k) {
            EXPECT_EQ(block.lineWidth(static_cast<int>(k)), c.widths[k]) << c.text << " line " << k;
            widest = std::max(widest, c.widths[k]);
        }
        for (size_t k = 0; k < c.breaks.size(); ++k)
            EXPECT_EQ(block.lineBreak(static_cast<int>(k) + 1), c.breaks[k]) << c.text << " break " << k;
        EXPECT_EQ(block.widestLine(), widest) << c.text;
    }
}

TEST_F(BitmapTextBlockTest, LetterSpacingAndMissingGlyphsTakeRoom) {
    auto spaced = makeFont("sp", "ab", 30, -10);
    BitmapTextBlock block;
    block.layout(spaced.get(), "ab#a", 1000, 1000, 0);
    // 20 + 20 + (0 - 10 for the character without glyph) + 20
    EXPECT_EQ(block.lineWidth(0), 50);
    block.place(0, 0, 0);
    ASSERT_EQ(block.placedCount(), 4);
    EXPECT_EQ(block.glyphAt(2), nullptr) << "no glyph for '#'";
    EXPECT_EQ(block.positionX(3), 30) << "'#' still moved the pen by the letter spacing";
    const auto shown = drawn(block);
    ASSERT_EQ(shown.size(), 3u) << "the missing glyph draws nothing";
}

TEST_F(BitmapTextBlockTest, PlacesLinesByAlignmentAndGlyphOffsets) {
    auto offsetFont = makeFont("off", "abcd", 10, 0, {0, 3, -2, 0});
    struct Case {
        int flags;
        int line0X, line1X;  // x of the first glyph of each line
        int topY;
    };
    // "abcd ab" wrapped at 40: "abcd " (50) and "ab" (20), origin (200, 100),
    // two lines of 20 on the page.
    const Case cases[] = {
        {0, 200, 200, 100}, {1, 175, 190, 100}, {2, 150, 180, 100},
        {4, 200, 200, 80},  {8, 200, 200, 60},  {5, 175, 190, 80},
    };
    for (const Case& c : cases) {
        BitmapTextBlock block;
        block.layout(offsetFont.get(), "abcd ab", 40, 1000, 0);
        ASSERT_EQ(block.lineCount(), 2);
        block.place(200, 100, c.flags);
        ASSERT_EQ(block.placedCount(), 7) << c.flags;
        EXPECT_EQ(block.positionX(0), c.line0X) << c.flags;
        EXPECT_EQ(block.positionY(0), c.topY) << c.flags;
        EXPECT_EQ(block.positionY(1), c.topY + 3) << "glyph y offset, flags " << c.flags;
        EXPECT_EQ(block.positionY(2), c.topY - 2) << c.flags;
        EXPECT_EQ(block.glyphAt(4), nullptr) << "the breaking space";
        EXPECT_EQ(block.positionX(5), c.line1X) << c.flags;
        EXPECT_EQ(block.positionY(5), c.topY + 20) << c.flags;
        EXPECT_EQ(block.positionX(6), c.line1X + 10) << c.flags;
    }
}

TEST_F(BitmapTextBlockTest, VerticalCentringUsesOnlyOnePage) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab cd ef gh ij", 20, 2, 0);
    ASSERT_EQ(block.lineCount(), 5);
    EXPECT_EQ(block.shownHeight(), 40);
    block.place(0, 100, 4);
    EXPECT_EQ(block.positionY(0), 80);
    // The second page is drawn where the first was.
    block.setPage(2);
    const auto shown = drawn(block);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].index, 6) << "page 2 starts with its breaking space (index 5), which is not drawn";
    EXPECT_FLOAT_EQ(shown[0].y, 80);
    EXPECT_FLOAT_EQ(shown[2].y, 100);
}

TEST_F(BitmapTextBlockTest, PagesAndAllLinesShown) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab cd ef gh ij", 20, 2, 0);
    ASSERT_EQ(block.lineCount(), 5);
    struct Step {
        int firstLine, pageStart, pageEnd;
        bool allShown;
    };
    const Step steps[] = {{0, 0, 5, false}, {2, 5, 11, false}, {4, 11, 14, true}, {4, 11, 14, true}};
    for (const Step& s : steps) {
        EXPECT_EQ(block.firstLine(), s.firstLine);
        EXPECT_EQ(block.pageStart(), s.pageStart) << s.firstLine;
        EXPECT_EQ(block.pageEnd(), s.pageEnd) << s.firstLine;
        EXPECT_EQ(block.pageTop(), 20 * s.firstLine);
        EXPECT_EQ(block.allLinesShown(), s.allShown) << s.firstLine;
        block.nextPage();  // past the last page the last page stays
    }
    BitmapTextBlock empty;
    EXPECT_TRUE(empty.allLinesShown());
}

TEST_F(BitmapTextBlockTest, NextPageFinishesAnAppearingPageFirst) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab cd ef", 20, 2, 10);
    block.place(0, 0, 0);
    run(block, 0.2f);
    EXPECT_TRUE(block.isAppearing());
    EXPECT_FALSE(block.allLinesShown());
    EXPECT_EQ(drawn(block).size(), 2u);
    block.nextPage();
    EXPECT_EQ(block.firstLine(), 0) << "the page stays";
    EXPECT_FALSE(block.isAppearing());
    const auto shown = drawn(block);
    ASSERT_EQ(shown.size(), 4u) << "the whole page at once";
    for (const Drawn& d : shown) EXPECT_FLOAT_EQ(d.alpha, 1);
    block.nextPage();
    EXPECT_EQ(block.firstLine(), 2);
    EXPECT_TRUE(block.isAppearing()) << "the next page appears from its start";
    EXPECT_FLOAT_EQ(block.appearCounter(), 0);
}

TEST_F(BitmapTextBlockTest, PunctuationStopsTheAppearingUntilFadedInPlusHalfASecond) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab.cdefgh", 1000, 1000, 20);
    block.place(0, 0, 0);
    const float dt = 0.01f;
    // The counter passes 3 (the full stop is the third letter) after 0.15 s.
    int steps = 0;
    while (block.pauseAt() == -1 && steps < 100) {
        block.update(dt);
        ++steps;
    }
    ASSERT_EQ(block.pauseAt(), 2);
    EXPECT_NEAR(steps * dt, 0.15f, 0.011f);
    const float counterAtStop = block.appearCounter();
    // Later letters do not begin while stopped, and drawing ends at the stop.
    run(block, 0.2f, dt);
    EXPECT_FLOAT_EQ(block.appearCounter(), counterAtStop);
    auto shown = drawn(block);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown.back().index, 2);
    // The fade progress passes 5 after 0.25 s more; then a 0.5 s wait.
    run(block, 0.06f, dt);
    EXPECT_GT(block.pauseFade(), 5);
    EXPECT_GT(block.pauseTimer(), 0);
    const float fade = block.pauseFade();
    for (const Drawn& d : drawn(block)) EXPECT_FLOAT_EQ(d.alpha, 1) << "the first three letters are fully in";
    run(block, 0.49f, dt);
    EXPECT_EQ(block.pauseAt(), 2) << "still waiting";
    run(block, 0.02f, dt);
    EXPECT_EQ(block.pauseAt(), -1);
    EXPECT_FLOAT_EQ(block.appearCounter(), counterAtStop + fade) << "the counter jumps on by the fade progress";
    shown = drawn(block);
    EXPECT_GE(shown.size(), 8u);
}

TEST_F(BitmapTextBlockTest, AppearingLettersFadeAndSlideInFromFourDirections) {
    BitmapTextBlock block;
    block.layout(font.get(), "abcdef", 1000, 1000, 10);
    block.place(100, 200, 0);
    run(block, 0.45f, 0.05f);  // counter 4.5: letters 0..4 have begun
    const auto shown = drawn(block, 1, 1, 0.5f);
    ASSERT_EQ(shown.size(), 5u);
    struct Expect {
        float dx, dy;
    };
    // Letter i has begun counter - i: alpha (4.5 - i) / 5, displaced by
    // (1 - alpha) * 10 from above, below, left, right in turn.
    const Expect dirs[4] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const Drawn& d : shown) {
        const float a = (4.5f - static_cast<float>(d.index)) / 5;
        const float away = (1 - a) * 10;
        EXPECT_NEAR(d.alpha, a * 0.5f, 1e-4) << d.index;
        EXPECT_NEAR(d.x, 100 + 10 * d.index + dirs[d.index % 4].dx * away, 1e-3) << d.index;
        EXPECT_NEAR(d.y, 200 + dirs[d.index % 4].dy * away, 1e-3) << d.index;
    }
}

TEST_F(BitmapTextBlockTest, WithoutAppearingThePageShowsAtOnceAtFullAlpha) {
    BitmapTextBlock block;
    block.layout(font.get(), "abc def", 1000, 1000, 0);
    block.place(0, 0, 0);
    const auto shown = drawn(block, 1, 1, 0.3f);
    ASSERT_EQ(shown.size(), 6u);
    for (const Drawn& d : shown) EXPECT_FLOAT_EQ(d.alpha, 1) << "the component's alpha is not applied";
    EXPECT_TRUE(block.allLinesShown());
}

TEST_F(BitmapTextBlockTest, ScaledDrawingScalesAroundTheOrigin) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab cd", 20, 1000, 0);
    block.place(100, 50, 0);
    const auto shown = drawn(block, 2, 3);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_FLOAT_EQ(shown[1].x, 100 + 10 * 2);
    EXPECT_FLOAT_EQ(shown[2].y, 50 + 20 * 3) << "second line";
    EXPECT_FLOAT_EQ(shown[2].sx, 2);
    EXPECT_FLOAT_EQ(shown[2].sy, 3);
}

TEST_F(BitmapTextBlockTest, PickupSoundPlaysOncePerFrameWhileLettersOfThePageRemain) {
    int sounds = 0;
    BitmapTextBlock block;
    block.setPickupSound([&] { ++sounds; });
    block.layout(font.get(), "abcd", 1000, 1000, 10);
    block.update(0.1f);  // counter 0 -> 1
    EXPECT_EQ(sounds, 0) << "off unless asked for";
    block.setPlaySound(true);
    block.layout(font.get(), "abcd", 1000, 1000, 10);
    block.update(0.35f);  // 0 -> 3.5 in one frame: one sound
    EXPECT_EQ(sounds, 1);
    block.update(0.05f);  // 3.5 -> 4: after = 4 is the page end: no sound
    EXPECT_EQ(sounds, 1);
    block.update(0.1f);  // past the text: nothing
    EXPECT_EQ(sounds, 1);
}

TEST_F(BitmapTextBlockTest, StartDelayHoldsTheFirstLetterBack) {
    int sounds = 0;
    BitmapTextBlock block;
    block.setPickupSound([&] { ++sounds; });
    block.setPlaySound(true);
    block.layout(font.get(), "a.bc", 1000, 1000, 10);
    block.place(0, 0, 0);
    block.delayStart(0.5f);
    EXPECT_FLOAT_EQ(block.appearCounter(), -5);
    run(block, 0.45f, 0.05f);
    EXPECT_TRUE(drawn(block).empty());
    EXPECT_EQ(block.pauseAt(), -1);
    EXPECT_EQ(sounds, 0) << "no pickup sound before any letter shows";
    run(block, 0.2f, 0.05f);
    EXPECT_FALSE(drawn(block).empty());
    EXPECT_EQ(sounds, 1);
}

TEST_F(BitmapTextBlockTest, WithoutFontNothingIsPlacedOrDrawn) {
    BitmapTextBlock block;
    block.layout(nullptr, "abc def", 10, 1, 0);
    block.place(0, 0, 5);
    EXPECT_EQ(block.lineCount(), 1);
    EXPECT_EQ(block.widestLine(), 0);
    EXPECT_EQ(block.shownHeight(), 0);
    EXPECT_TRUE(drawn(block).empty());
}

TEST_F(BitmapTextBlockTest, NoLinesPerPageShowsOneLine) {
    BitmapTextBlock block;
    block.layout(font.get(), "ab cd", 20, 0, 0);
    EXPECT_EQ(block.pageEnd(), 2);
    block.place(0, 0, 0);
    EXPECT_EQ(drawn(block).size(), 2u);
    block.nextPage();
    EXPECT_EQ(block.pageStart(), 2);
}
