/*
 * Renders JLabel texts into memory and checks layout, sizes and the ink in the resulting pixels,
 * then the surfaces that hold pixels and the shipped styles file. The Label fixture installs a
 * small style set, prepare configures a label, and render(true) or bounds() lays the text out
 * before a test asks for lines, sizes or pixels. Several tests compare a pixel copy of one render
 * with that of another, so they rely on rendering being repeatable. The typefaces are shared
 * between labels through VectorFonts, whose current face and number of loaded faces some tests
 * observe.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "TextTestSupport.h"
#include "graphics/PngEncoder.h"
#include "graphics/surface/AggSurface.h"
#include "text/VectorFonts.h"

namespace {

using Ink = PixelView::Ink;

// "top" has "shadow" as its base style, so its text appears in blue two pixels right and down,
// with red over it.
const char* kShadowStyles =
    "<StyleTags>"
    "<STYLE name=\"shadow\" typeface=\"Sans\" size=\"40\" colour=\"0x0000FF\" offX=\"2\" offY=\"2\"/>"
    "<STYLE name=\"top\" typeface=\"Sans\" size=\"40\" colour=\"0xFF0000\" baseStyle=\"shadow\"/>"
    "<STYLE name=\"serif\" typeface=\"Serif\" size=\"24\" colour=\"0x00FF00\"/>"
    "<PARAGRAPH name=\"right\" align=\"right\"/>"
    "</StyleTags>";

class Label : public ::testing::Test {
protected:
    void SetUp() override { TestContent::install(kShadowStyles); }

    // Stops short of rendering, so a test can still change settings, such as the typeface. Setting
    // a size also keeps the first render from forcing its own wrapping and alignment, as it does
    // for a label without a picture.
    static void prepare(JLabel& label, int w, int h, const char* text, float size = 24.0f) {
        label.setTypeface("Sans");
        label.setFontSize(0.0f, size);
        label.setSize(w, h);
        label.setText(text);
    }
};

void writePng(const JLabel& label, const char* path) {
    PixelView view{label};
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(label.labelWidth()) * static_cast<size_t>(label.height()));
    for (int y = 0; y < label.height(); ++y) {
        for (int x = 0; x < label.labelWidth(); ++x) {
            // Over a grey backdrop so that white text shows.
            const uint32_t c = view.at(x, y);
            const int a = PixelView::alpha(c);
            // Alpha 255 keeps the channel and 0 gives the backdrop's 64; white at alpha 128 gives
            // (255 * 128 + 64 * 127) / 255 = 159.
            const auto over = [a](int channel) { return uint32_t((channel * a + 64 * (255 - a)) / 255); };
            pixels.push_back(0xFF000000u | over(PixelView::red(c)) << 16 | over(PixelView::green(c)) << 8 |
                             over(PixelView::blue(c)));
        }
    }
    writePngFile(path, pixels.data(), label.labelWidth(), label.height());
}

TEST_F(Label, InkStaysInsideTheTextBounds) {
    JLabel label;
    prepare(label, 300, 80, "Hello world", 32.0f);
    label.render(true);
    ASSERT_TRUE(label.isValid());
    const Bounds2D<float> b = label.bounds();
    ASSERT_GT(b.width(), 100.0f);
    ASSERT_LT(b.width(), 300.0f);
    EXPECT_FLOAT_EQ(b.height(), 32.0f);

    PixelView view{label};
    const Ink ink = view.anyInk();
    ASSERT_GT(ink.count, 200);
    // Centred horizontally and vertically in the picture.
    const float left = 150.0f - b.width() / 2.0f;
    const float top = 40.0f - b.height() / 2.0f;
    EXPECT_GE(ink.minX, std::floor(left) - 1);
    EXPECT_LE(ink.maxX, std::ceil(left + b.width()) + 1);
    // The text's top is at 40 - 16 = 24. Tall letters may rise above it, so a tenth of the font
    // size is allowed: floor(24 - 3.2) = 20.
    EXPECT_GE(ink.minY, std::floor(top - 0.1f * 32.0f));
    EXPECT_LE(ink.maxY, std::ceil(top + b.height()) + 1);
    EXPECT_FALSE(view.inkPastWidth());
    writePng(label, "label_hello.png");
}

TEST_F(Label, TallLettersKeepTheirTopsInsideThePicture) {
    // At 40 pixels the first baseline sits 28.8 rows below the top of the
    // text, while "l", "b" and "d" reach 30.4 above it: a picture only as
    // tall as the text has no room for their tops. The picture gains rows
    // above the label's area instead; the area and the baseline in it stay.
    struct Case {
        int width, height;  // the size given; 0: none, the label grows to the text
    } cases[] = {{0, 0}, {300, 40}, {300, 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        JLabel label;
        label.setTypeface("Sans");
        label.setFontSize(0.0f, 40.0f);
        if (c.width > 0) label.setSize(c.width, c.height);
        label.setText("Tblhkd");
        label.render(true);
        // TW_LABEL_PNG names a file to look at the grown label in.
        if (const char* png = std::getenv("TW_LABEL_PNG"); png && c.width == 0) writePng(label, png);

        const int areaHeight = c.height > 0 ? c.height : 40;
        const int rowsAbove = label.height() - areaHeight;  // the picture's rows above the label's area
        ASSERT_GE(rowsAbove, 0);
        const Ink ink = PixelView{label}.anyInk();
        ASSERT_GT(ink.count, 300);
        EXPECT_GE(ink.minY, 2) << "clear rows above the tallest letters";
        // The letters stand on the baseline (b and d dip 0.6 below it), which
        // is where it always was in the area: 0.72 of the line below the top
        // of the vertically centred text.
        const float baseline = static_cast<float>(areaHeight) / 2.0f - 20.0f + 0.72f * 40.0f;
        // A 40-row area puts the baseline at 20 - 20 + 28.8 = 28.8, a 120-row area at 60 - 20 +
        // 28.8 = 68.8. Taking off rowsAbove turns the ink's row in the picture into a row in the
        // area.
        EXPECT_NEAR(static_cast<float>(ink.maxY - rowsAbove), baseline, 1.0f);
        // With 120 rows the text's top is at row 40, which leaves room for the 1.6 rows the
        // letters rise above it.
        if (c.height > 60) {
            EXPECT_EQ(rowsAbove, 0) << "a picture with room enough keeps its size";
        }
    }
}

TEST_F(Label, AutoShrinkHalvesATextTwiceAsWideAsThePicture) {
    JLabel natural;
    prepare(natural, 1000, 100, "The quick brown fox jumps");
    const float naturalWidth = natural.bounds().width();
    ASSERT_GT(naturalWidth, 100.0f);

    JLabel label;
    // Half of the width the text has unscaled, so fitting it calls for a scale of about 0.5.
    const int w = static_cast<int>(naturalWidth / 2.0f);
    prepare(label, w, 100, "The quick brown fox jumps");
    label.setAutoShrink(true);
    label.render(true);
    EXPECT_NEAR(label.scaleX(), 0.5f, 0.051f);
    EXPECT_FLOAT_EQ(label.scaleX(), label.scaleY());
    EXPECT_LE(label.bounds().width(), static_cast<float>(w));
    // Shrinking scales the text and leaves the picture's size alone.
    EXPECT_EQ(label.labelWidth(), w);
    EXPECT_EQ(label.pictureHeight(), 100);
    const Ink ink = PixelView{label}.anyInk();
    EXPECT_LE(ink.width(), w);
    EXPECT_GT(ink.width(), w * 0.8);

    // A new text resets the scales before shrinking again.
    label.setText("Hi");
    // The scale returns to 1 before the next render, so an earlier long text doesn't keep a later
    // short one small.
    EXPECT_FLOAT_EQ(label.scaleX(), 1.0f);
    label.render(true);
    EXPECT_FLOAT_EQ(label.scaleX(), 1.0f);
}

TEST_F(Label, AutoGrowFollowsTheTextButStopsAtTheDesignSize) {
    struct Case {
        const char* text;
        float size;
        int startW, startH;
        bool growW, growH;
        int expectW, expectH;  // -1: the text's truncated bound
    };
    // A fractional bound is cut off, not rounded up: a width of 95.8 would make a 95-pixel label.
    // A side whose growth is off keeps its 10 pixels, and a label larger than its text keeps 400 x
    // 300.
    const Case cases[] = {
        {"Grow", 40.0f, 10, 10, true, true, -1, -1},
        {"Grow", 40.0f, 10, 10, false, true, 10, -1},
        {"Grow", 40.0f, 10, 10, true, false, -1, 10},
        {"Small", 12.0f, 400, 300, true, true, 400, 300},  // never shrinks
        {"An extremely long line of text that no design space holds", 1000.0f, 100, 100, true, true, 1280, 960},
    };
    for (const Case& c : cases) {
        JLabel label;
        prepare(label, c.startW, c.startH, c.text, c.size);
        label.setAutoGrowWidth(c.growW);
        label.setAutoGrowHeight(c.growH);
        const Bounds2D<float> b = label.bounds();
        label.render(true);
        const int expectW = c.expectW < 0 ? static_cast<int>(b.width()) : c.expectW;
        const int expectH = c.expectH < 0 ? static_cast<int>(b.height()) : c.expectH;
        EXPECT_EQ(label.labelWidth(), expectW) << c.text << " " << c.startW;
        EXPECT_EQ(label.labelHeight(), expectH) << c.text << " " << c.startW;
        // headroom() gives the picture's rows beyond the label's own height. In the last case the
        // label has 960 rows already, so the limit checked below leaves a headroom of 0.
        EXPECT_EQ(label.pictureHeight(), label.labelHeight() + label.headroom()) << c.text << " " << c.startW;
        EXPECT_LE(label.labelWidth(), 1280);
        EXPECT_LE(label.pictureHeight(), 960);
    }
}

TEST_F(Label, BaseStyleDrawsASecondColourTwoPixelsRightAndDown) {
    JLabel label;
    // The style's size of 40 replaces the 24 from prepare, so with the offset the bounds come to
    // 40 + 2 = 42 rows.
    prepare(label, 200, 80, "<top>I</top>");
    label.render(true);
    PixelView view{label};
    const Ink red = view.ink(
        [](uint32_t c) { return PixelView::alpha(c) > 200 && PixelView::red(c) > 200 && PixelView::blue(c) < 60; });
    // Red covers most of the blue copy; what shows is a strip along the right and the bottom,
    // hence the lower count asked of it. The bottom strip starts two pixels right of the red stem,
    // which moves the left edge as well.
    const Ink blue = view.ink(
        [](uint32_t c) { return PixelView::alpha(c) > 200 && PixelView::blue(c) > 200 && PixelView::red(c) < 60; });
    ASSERT_GT(red.count, 50);
    ASSERT_GT(blue.count, 20);
    EXPECT_NEAR(blue.maxX - red.maxX, 2, 1);
    EXPECT_NEAR(blue.maxY - red.maxY, 2, 1);
    EXPECT_NEAR(blue.minX - red.minX, 2, 1);
    // The bounds cover the shadow too.
    EXPECT_NEAR(label.bounds().height(), 42.0f, 0.01f);
    writePng(label, "label_shadow.png");
}

TEST_F(Label, CharactersOutsideThePrintableRangeTakeNoRoom) {
    JLabel plain, mixed;
    prepare(plain, 200, 50, "AB");
    // The literal is split because B is a hexadecimal digit and would otherwise be read as part of
    // the 0x80 escape.
    prepare(mixed, 200, 50,
            "A\xE9\x01\x80"
            "B\xFF");
    EXPECT_FLOAT_EQ(plain.bounds().width(), mixed.bounds().width());
    plain.render(true);
    mixed.render(true);
    // The text is centred and would shift if these bytes had any width, so equal pixels show that
    // they neither advance the pen nor draw.
    EXPECT_EQ(PixelView{plain}.copy(), PixelView{mixed}.copy());
}

TEST_F(Label, TwoTypefacesRenderOneAfterTheOther) {
    JLabel sans, serif;
    prepare(sans, 240, 60, "Typeface");
    prepare(serif, 240, 60, "Typeface");
    serif.setTypeface("Serif");
    sans.render(true);
    const std::vector<uint32_t> sansFirst = PixelView{sans}.copy();
    serif.render(true);
    EXPECT_EQ(VectorFonts::currentTypeface(), String("Serif"));
    const std::vector<uint32_t> serifFirst = PixelView{serif}.copy();
    EXPECT_NE(sansFirst, serifFirst);
    EXPECT_GT(PixelView{serif}.anyInk().count, 200);

    const int faces = VectorFonts::loadedFaceCount();
    // Serif is the current face by now, so both renders below have to switch faces first; equal
    // pixels show that nothing of the other face is left.
    sans.invalidate();
    sans.render(true);
    serif.invalidate();
    serif.render(true);
    EXPECT_EQ(PixelView{sans}.copy(), sansFirst);
    EXPECT_EQ(PixelView{serif}.copy(), serifFirst);
    EXPECT_EQ(VectorFonts::loadedFaceCount(), faces);  // both kept, none read again
}

TEST_F(Label, UnreadableTypefaceKeepsThePreviousOne) {
    JLabel good;
    prepare(good, 200, 50, "Keep");
    // Makes Sans the current typeface, which is what a failed selection has to keep.
    good.render(true);
    const std::vector<uint32_t> before = PixelView{good}.copy();
    for (const char* face : {"Missing", "Broken", "NotAFont"}) {
        EXPECT_FALSE(VectorFonts::selectTypeface(face)) << face;
        EXPECT_EQ(VectorFonts::currentTypeface(), String("Sans")) << face;
        JLabel other;
        prepare(other, 200, 50, "Keep");
        other.setTypeface(face);
        other.render(true);
        EXPECT_EQ(PixelView{other}.copy(), before) << face;
    }
}

TEST_F(Label, StrokeShearAndRotationChangeTheInk) {
    JLabel plain;
    prepare(plain, 300, 300, "Wide", 48.0f);
    plain.render(true);
    const Ink base = PixelView{plain}.anyInk();
    // The text has to be wider than high to begin with; otherwise the check that the turned text
    // is higher than wide would prove nothing.
    ASSERT_GT(base.width(), base.height());

    JLabel heavy;
    prepare(heavy, 300, 300, "Wide", 48.0f);
    heavy.setWeight(1.0f);
    heavy.render(true);
    EXPECT_GT(PixelView{heavy}.anyInk().count, base.count * 1.3);

    JLabel sheared;
    prepare(sheared, 300, 300, "Wide", 48.0f);
    sheared.setSkew(0.5f, 0.0f);
    sheared.render(true);
    EXPECT_NE(PixelView{sheared}.copy(), PixelView{plain}.copy());
    EXPECT_GT(PixelView{sheared}.anyInk().count, base.count / 2);

    JLabel turned;
    prepare(turned, 300, 300, "Wide", 48.0f);
    turned.setRotation(90.0f);
    turned.render(true);
    const Ink t = PixelView{turned}.anyInk();
    // Half of the plain ink has to remain, so a text turned out of the picture doesn't pass.
    ASSERT_GT(t.count, base.count / 2);
    EXPECT_GT(t.height(), t.width());
}

TEST_F(Label, WrappingBreaksLinesByWordOrCharacter) {
    struct Case {
        int mode;
        int minLines, maxLines;
        bool wordsWhole;
    };
    // Mode 3 doesn't wrap, 0 breaks between words and 1 between characters. The line counts are
    // ranges because they depend on the typeface's widths.
    const Case cases[] = {{3, 1, 1, true}, {0, 3, 8, true}, {1, 4, 12, false}};
    const char* text = "alpha beta gamma delta epsilon zeta";
    for (const Case& c : cases) {
        JLabel label;
        prepare(label, 120, 400, text);
        label.setWrapMode(c.mode);
        // Called for the layout it makes; the lines read below come from it.
        label.bounds();
        EXPECT_GE(label.lineCount(), c.minLines) << c.mode;
        EXPECT_LE(label.lineCount(), c.maxLines) << c.mode;
        std::string joined;
        for (int i = 0; i < label.lineCount(); ++i) {
            std::string line;
            for (const TextSegment& s : label.lineSegments(i)) line += s.text;
            joined += line;
            // The space at which a line breaks stays at the end of that line, so the joined lines
            // give back the text unchanged.
            if (c.wordsWhole && i + 1 < label.lineCount()) {
                EXPECT_EQ(line.back(), ' ') << c.mode << " line " << i;
            }
        }
        EXPECT_EQ(joined, text) << c.mode;
        if (c.mode != 3) {
            EXPECT_LT(label.bounds().width(), 120.0f + 1.0f) << c.mode;
        }
    }
}

TEST_F(Label, AWordWiderThanThePictureStaysWhole) {
    JLabel label;
    prepare(label, 30, 400, "unbreakable x");
    label.setWrapMode(0);
    label.bounds();
    ASSERT_GE(label.lineCount(), 1);
    ASSERT_EQ(label.lineSegments(0).size(), 1u);
    // Even the short word after it stays in the same segment, though the line is already wider
    // than the 30 pixels.
    EXPECT_EQ(label.lineSegments(0)[0].text, "unbreakable x");
}

TEST_F(Label, LayoutStopsAtOneHundredLines) {
    JLabel label;
    // Even at three letters a line, 400 letters would need 134 lines; layout ends at 100 and
    // leaves the rest out.
    prepare(label, 20, 400, std::string(400, 'W').c_str(), 12.0f);
    label.setWrapMode(1);
    label.bounds();
    EXPECT_EQ(label.lineCount(), 100);
}

TEST_F(Label, ParagraphsStartLinesWithTheirAlignment) {
    JLabel label;
    // The paragraph tag alone starts the second line; the text holds no line break. Its alignment
    // replaces the label's left alignment for that line.
    prepare(label, 300, 200, "left text<right>Right side</right>");
    label.setHorizontalAlign(0);
    label.setWrapMode(0);
    label.render(true);
    ASSERT_EQ(label.lineCount(), 2);
    EXPECT_EQ(label.lineSegments(0)[0].text, "left text");
    EXPECT_EQ(label.lineSegments(1)[0].text, "Right side");
    PixelView view{label};
    const Ink ink = view.anyInk();
    // The second line ends at the right edge, the first starts at the left.
    EXPECT_LE(ink.minX, 3);
    EXPECT_GE(ink.maxX, 295);
}

TEST_F(Label, FirstRenderForcesNoWrappingAndCentringOnlyWithoutPicture) {
    JLabel fresh;
    // prepare isn't used because it calls setSize, and the forced settings apply to a label that
    // has no picture yet.
    fresh.setTypeface("Sans");
    fresh.setFontSize(0.0f, 20.0f);
    fresh.setWrapMode(0);
    fresh.setHorizontalAlign(2);
    fresh.setText("fresh label");
    fresh.render(true);
    EXPECT_EQ(fresh.wrapMode(), 3);
    EXPECT_EQ(fresh.horizontalAlign(), 1);
    EXPECT_GT(fresh.labelWidth(), 0);  // grew to the text

    // The first render made a picture, so from now on the chosen wrapping and alignment are kept.
    fresh.setWrapMode(0);
    fresh.setHorizontalAlign(2);
    fresh.render(true);
    EXPECT_EQ(fresh.wrapMode(), 0);
    EXPECT_EQ(fresh.horizontalAlign(), 2);
}

TEST_F(Label, ChangesMarkTheLabelOnlyWhenSomethingChanges) {
    JLabel label;
    prepare(label, 100, 40, "same");
    label.render(true);
    ASSERT_TRUE(label.isValid());

    // Setting a value that is already in place, or a size with one side 0, has to leave the label
    // valid, which spares a new render.
    label.setText("same");
    label.setFontSize(0.0f, 24.0f);
    label.setTypeface("Sans");
    label.setSize(0, 40);
    label.setSize(100, 0);
    EXPECT_TRUE(label.isValid());

    // The second argument wraps the text in a tag of that name. Once rendered, the same call again
    // counts as no change.
    label.setText("same", "top");
    EXPECT_FALSE(label.isValid());
    EXPECT_EQ(label.text(), String("<top>same</top>"));
    EXPECT_EQ(label.plainText(), String("same"));
    label.render(true);
    label.setText("same", "top");
    EXPECT_TRUE(label.isValid());

    label.setColour(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(label.isValid());
    // render(false) doesn't bring the label up to date; render(true) does.
    label.render(false);
    EXPECT_FALSE(label.isValid());
    label.render(true);
    EXPECT_TRUE(label.isValid());
}

TEST_F(Label, LabelColourReachesThePixelsAfterTheFirstLayout) {
    JLabel label;
    prepare(label, 120, 50, "Red");
    label.render(true);
    // The text is laid out already, so the new colour has to reach text that was laid out with the
    // old one.
    label.setColour(1.0f, 0.0f, 0.0f, 1.0f);
    label.render(true);
    PixelView view{label};
    const Ink red = view.ink(
        [](uint32_t c) { return PixelView::alpha(c) == 255 && PixelView::red(c) == 255 && PixelView::green(c) == 0; });
    const Ink white = view.ink([](uint32_t c) { return PixelView::alpha(c) > 0 && PixelView::green(c) > 0; });
    EXPECT_GT(red.count, 30);
    EXPECT_EQ(white.count, 0);
}

TEST_F(Label, UnclosedTagShowsTheErrorMarker) {
    JLabel label;
    // The end tag x doesn't match top, so it stays in the text as it is, and the error marker
    // added at the end names the tag left open.
    prepare(label, 600, 100, "a<top>b</x>");
    label.bounds();
    std::string all;
    for (int i = 0; i < label.lineCount(); ++i)
        for (const TextSegment& s : label.lineSegments(i)) all += s.text;
    EXPECT_EQ(all, "ab</x><!error! No end Tag (top ) !>");
}

TEST_F(Label, InvalidateAllMarksEveryLiveLabel) {
    const int before = JLabel::liveCount();
    {
        JLabel a, b;
        prepare(a, 50, 20, "a");
        prepare(b, 50, 20, "b");
        a.render(true);
        b.render(true);
        EXPECT_EQ(JLabel::liveCount(), before + 2);
        JLabel::invalidateAll();
        EXPECT_FALSE(a.isValid());
        EXPECT_FALSE(b.isValid());
    }
    // Leaving the block destroys a and b, and that takes them out of the count.
    EXPECT_EQ(JLabel::liveCount(), before);
}

TEST_F(Label, CopyTakesSettingsAndText) {
    JLabel a;
    prepare(a, 200, 50, "copied", 30.0f);
    a.setWrapMode(0);
    a.setScale(0.5f, 0.75f);
    JLabel b;
    b.copyFrom(a);
    EXPECT_EQ(b.text(), String("copied"));
    EXPECT_EQ(b.settings().height, 30.0f);
    EXPECT_EQ(b.settings().typeface, String("Sans"));
    EXPECT_EQ(b.wrapMode(), 0);
    EXPECT_EQ(b.scaleY(), 0.75f);
    // The settings are copied, but b needs a render of its own before it is valid.
    EXPECT_FALSE(b.isValid());
}

TEST_F(Label, LabelsOnTwoThreadsShareTheFontEngineSafely) {
    // The shared engine holds one current face and size: renders on two
    // threads must not mix each other's fonts.
    auto renderOnce = [](const char* face, float size, const char* text) {
        JLabel label;
        prepare(label, 220, 60, text, size);
        label.setTypeface(face);
        label.render(true);
        return PixelView{label}.copy();
    };
    const std::vector<uint32_t> sansAlone = renderOnce("Sans", 20.0f, "threads one");
    const std::vector<uint32_t> serifAlone = renderOnce("Serif", 30.0f, "threads two");
    // Each counter is changed by one thread and read after both joins, so plain ints are enough.
    int sansMismatches = 0, serifMismatches = 0;
    std::thread a([&] {
        for (int i = 0; i < 100; ++i)
            if (renderOnce("Sans", 20.0f, "threads one") != sansAlone) ++sansMismatches;
    });
    std::thread b([&] {
        for (int i = 0; i < 100; ++i)
            if (renderOnce("Serif", 30.0f, "threads two") != serifAlone) ++serifMismatches;
    });
    a.join();
    b.join();
    EXPECT_EQ(sansMismatches, 0);
    EXPECT_EQ(serifMismatches, 0);
}

TEST(SurfaceTest, GrowingAllocatesZeroedBytesAndShrinkingKeepsTheBlock) {
    Surface s;
    EXPECT_EQ(s.pixels(), nullptr);
    EXPECT_FALSE(s.isValid());
    s.setSize(10, 10);
    // At 4 bytes per pixel 10 x 10 fills 400 bytes. The pattern would show if growing to 20 x 20,
    // 1600 bytes, carried old content over; all of them must read 0.
    memset(s.pixels(), 0xAB, 400);
    s.setSize(20, 20);
    ASSERT_EQ(s.capacity(), 1600u);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(s.pixels()[i], 0) << i;
    memset(s.pixels(), 0xCD, 1600);
    uint8_t* block = s.pixels();
    // A smaller size keeps block, capacity and content, so a pointer from pixels() stays usable;
    // the byte at 1599 still holds the pattern.
    s.setSize(10, 10);
    EXPECT_EQ(s.pixels(), block);
    EXPECT_EQ(s.capacity(), 1600u);
    EXPECT_EQ(s.pixels()[1599], 0xCD);
    EXPECT_EQ(s.width(), 10);
    // A negative side counts as 0, and the other side is kept.
    s.setSize(-5, 3);
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.height(), 3);

    Surface two(2);
    two.setSize(3, 3);
    EXPECT_EQ(two.capacity(), 18u);
}

TEST(SurfaceTest, AggSurfaceRemakesRenderersOnlyOnANewSize) {
    AggSurface s;
    EXPECT_EQ(s.baseRenderer(), nullptr);
    s.setSize(8, 4);
    AggSurface::BaseRenderer* base = s.baseRenderer();
    ASSERT_NE(base, nullptr);
    // The stride is the row's length in bytes, 8 x 4 = 32, while xmax and ymax are inclusive: 7
    // and 3.
    EXPECT_EQ(s.renderingBuffer()->stride(), 32);
    EXPECT_EQ(base->xmax(), 7);
    EXPECT_EQ(base->ymax(), 3);
    // The same size again keeps the renderer, so a pointer to it stays good; after a new size it
    // has to be fetched again.
    s.setSize(8, 4);
    EXPECT_EQ(s.baseRenderer(), base);
    s.setSize(16, 4);
    EXPECT_EQ(s.renderingBuffer()->stride(), 64);
    EXPECT_EQ(s.baseRenderer()->xmax(), 15);
    s.clear(agg::rgba8(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(s.pixels()[0], 0x33);  // blue first: ARGB words
    EXPECT_EQ(s.pixels()[2], 0x11);
    EXPECT_EQ(s.pixels()[3], 0x44);
}

}  // namespace

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, which the caller checks for.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ShippedStyles, TheDemoStylesFileLoadsAndDrawsItsShadowedHeading) {
    const std::string styles = readFile(TW_TEST_CONTENT_STYLES);
    ASSERT_FALSE(styles.empty());
    TestContent::install(styles);
    // The styles name this font file, and the entry leads that name to the test's own font.
    TestContent::files()["DejaVuSans.ttf"] = TW_TEST_FONT_SANS;

    GenericFormatter f{FontSettingsStore()};
    ASSERT_TRUE(f.loadStyles("textStyle.xml"));
    EXPECT_EQ(f.root().typeface, String("DejaVuSans.ttf"));
    ASSERT_NE(f.findStyle("heading"), nullptr);
    ASSERT_TRUE(f.findStyle("heading")->parent);
    EXPECT_EQ(f.findStyle("heading")->parent->height, 0.0f);
    EXPECT_EQ(f.findStyle("outlined")->typeface, String("DejaVuSans.ttf"));
    EXPECT_EQ(f.findStyle("centre")->paragraphAlign, 4);

    JLabel label;
    label.setSize(260, 40);
    // The label sets no typeface, size or colour of its own, so these come from the styles file.
    label.setText("Tarrowind <heading>debug</heading> text");
    label.render(true);
    PixelView view{label};
    const Ink white = view.ink(
        [](uint32_t c) { return PixelView::alpha(c) > 200 && PixelView::red(c) > 200 && PixelView::blue(c) > 200; });
    const Ink black = view.ink([](uint32_t c) { return PixelView::alpha(c) > 200 && PixelView::red(c) < 40; });
    EXPECT_GT(white.count, 100);
    EXPECT_GT(black.count, 20);
    writePng(label, "label_content_styles.png");
}

}  // namespace
