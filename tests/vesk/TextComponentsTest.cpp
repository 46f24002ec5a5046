// TEXT and TEXTINPUT components: sizes from the layout, game texts, appear
// speeds and pages, drawing, typing with the caret, focus and the delayed
// reveal of the component transition.
#include <set>

#include "SceneFixture.h"
#include "text/GfxFont.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

namespace {

// Every glyph 10 wide (the space too), line height 20.
const std::string kGlyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ|.abc";

// Scan codes.
enum Key {
    KeyQ = 16,
    KeyW = 17,
    KeyE = 18,
    KeyA = 30,
    KeyZ = 44,
    KeyM = 50,
    Key2 = 3,
    KeyBack = 14,
    KeySpace = 57,
    KeyReturn = 28
};

// Adds a font of 31 glyphs to the scene, made anew for each test. Texts that name no font use it,
// which makes the sizes below easy to work out: characters times 10 by lines times 20.
class TextComponentsTest : public SceneFixture {
protected:
    // One picture and one g element are made for each character, in the order of kGlyphs. The
    // pictures s0.png to s30.png join the font's s and the index, so the position in kGlyphs ties
    // a character to its picture.
    void SetUp() override {
        SceneFixture::SetUp();
        std::string description = "<font width=\"20\" height=\"20\" chars=\"" + kGlyphs + "\">";
        for (size_t i = 0; i < kGlyphs.size(); ++i) {
            picture(("s" + std::to_string(i) + ".png").c_str(), 10, 20);
            description += "<g width=\"10\"/>";
        }
        description += "</font>";
        font = std::make_unique<GfxFont>(String("s"), 0, 0, description.c_str());
    }
    void TearDown() override {
        // Components keep plain pointers to the font, so the engine that owns them has to go
        // before the font does.
        engine.reset();
        font.reset();
        SceneFixture::TearDown();
    }

    VeskTextBitmap* text(const char* id) { return component<VeskTextBitmap>(id, VeskTypeText); }
    // Looked up with the text code, since text inputs carry that code and not VeskTypeTextInput.
    VeskTextInputBitmap* input(const char* id) { return component<VeskTextInputBitmap>(id, VeskTypeText); }
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine->update(dt);
    }
    // The glyph pictures the last painted frame drew, as characters.
    std::set<char> drawnCharacters() {
        // Being a set, it reports a letter once however often it is drawn. The space is not in
        // kGlyphs and is never reported.
        std::set<char> out;
        const auto& calls = paintFrame();
        for (size_t i = 0; i < kGlyphs.size(); ++i) {
            Image* glyph = font->glyphImage(static_cast<int>(i));
            // The null check keeps calls without a texture from matching a glyph that has none
            // either.
            for (const auto& call : calls)
                if (call.texture && call.texture == glyph->texture()) out.insert(kGlyphs[i]);
        }
        return out;
    }

    std::unique_ptr<GfxFont> font;
};

}  // namespace

TEST_F(TextComponentsTest, SizeComesFromTheLayoutAndOnePage) {
    // The height attribute of 500 is in each case and in none of the results: the height is the
    // number of lines shown times 20, and the width is that of the longest line with its trailing
    // space.
    struct Case {
        const char* attributes;
        int width, height;
    };
    // "AAA BBB CCC" in a 40-pixel wrap width is three lines "AAA " (40),
    // "BBB " (40), "CCC" (30) of 20 pixels each.
    const Case cases[] = {
        {R"(width="40" height="500")", 40, 60},
        {R"(width="40" height="500" displayLineCount="2")", 40, 40},
        {R"(height="500")", 110, 20},  // default wrap width 1280: one line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Each case starts over. Clearing the content also removes the log script, so it is added
        // again before the engine starts.
        engine.reset();
        content.files.clear();
        content.add("global/log.lua", kLogScript);
        startWithScreen(std::string(R"(<TEXT id="t" text="AAA BBB CCC" )") + c.attributes + "/>");
        VeskTextBitmap* t = text("t");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width(), c.width);
        EXPECT_EQ(t->height(), c.height);
    }
}

TEST_F(TextComponentsTest, TextKeysGoThroughTheGameTextFunction) {
    content.add("global/texts.lua", R"(function getGameText(key, n) if key == "GREETING" then return "HELLO" end end)");
    startWithScreen(R"(<TEXT id="known" text="GREETING"/><TEXT id="unknown" text="NO_SUCH_KEY"/><TEXT id="none"/>)");
    EXPECT_EQ(text("known")->getText().str(), "HELLO");
    EXPECT_EQ(text("known")->textKey().str(), "GREETING");
    EXPECT_EQ(text("unknown")->getText().str(), "NO_SUCH_KEY") << "a key without game text shows itself";
    EXPECT_TRUE(text("none")->getText().isEmpty());
    EXPECT_EQ(text("none")->width(), 0);
    EXPECT_EQ(text("none")->height(), 0);
}

TEST_F(TextComponentsTest, CoordinateFactorScalesWrapWidthAndHeight) {
    content.add("levels/main/screen.xml",
                R"(<VESK><SCREEN id="main"><TEXT id="t" text="AB C" width="20"/></SCREEN></VESK>)");
    // The 2.0 is the coordinate factor: the width of 20 becomes a wrap width of 40. The glyphs are
    // not scaled by it, so the four characters stay 40 wide and just fit.
    start("main", {{"main", "levels/main/", 2.0f, 1.0f}});
    VeskTextBitmap* t = text("t");
    EXPECT_EQ(t->wrapWidth(), 40);
    EXPECT_EQ(t->block().lineCount(), 1) << "AB C is 40 wide: no break in 40, one in 20";
    EXPECT_EQ(t->width(), 40);
}

TEST_F(TextComponentsTest, DrawsItsGlyphsAndNothingForAnEmptyText) {
    startWithScreen(R"(<TEXT id="t" text="CAB" x="300" y="200"/>)");
    EXPECT_EQ(drawnCharacters(), (std::set<char>{'A', 'B', 'C'}));
    VeskTextBitmap* t = text("t");
    t->setText("");
    EXPECT_EQ(t->width(), 0);
    EXPECT_TRUE(drawnCharacters().empty());
    t->setText("Q");
    EXPECT_EQ(drawnCharacters(), (std::set<char>{'Q'}));
    EXPECT_EQ(t->block().colour(), 0xFF99CCFFu);
    // The top byte of the given colour is replaced by FF, so 0x12345678 is kept as 0xFF345678.
    t->setTextColour(0x12345678);
    EXPECT_EQ(t->colour(), 0xFF345678u);
    EXPECT_EQ(t->block().colour(), 0xFF99CCFFu) << "glyphs keep the block's colour";
}

TEST_F(TextComponentsTest, GlyphsAreDrawnUnderTheCurrentGraphicsAlpha) {
    struct Case {
        const char* attributes;
        float graphicsAlpha;
        float expected;  // the opacity of every glyph
    } cases[] = {
        {"", 0.5f, 0.5f},
        {R"(alpha="0.5")", 0.5f, 0.5f},                     // without appearing the component's alpha is not applied
        {R"(alpha="0.5" appearSpeed="100")", 0.5f, 0.25f},  // letters that have appeared: both
        {R"(alpha="0.5" appearSpeed="100")", 1.0f, 0.5f},
        {"", 1.0f, 1.0f},
    };
    // Collected once, since the font outlives the engines of the single cases. The set later
    // separates glyph calls from other drawing.
    std::set<GfxTexture*> glyphTextures;
    for (size_t i = 0; i < kGlyphs.size(); ++i) glyphTextures.insert(font->glyphImage(static_cast<int>(i))->texture());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " under " + std::to_string(c.graphicsAlpha));
        engine.reset();
        content.files.clear();
        content.add("global/log.lua", kLogScript);
        startWithScreen(std::string(R"(<TEXT id="t" text="CAB" x="300" y="200" )") + c.attributes + "/>");
        frames(10);    // every letter has appeared
        paintFrame();  // places the glyphs
        // From here the component is painted directly and not through the engine, so the records
        // hold its calls alone and the chosen alpha is in force.
        device->clearRecords();
        graphics->setAlpha(c.graphicsAlpha);
        text("t")->paint(*graphics);
        Graphics::flush();
        EXPECT_FLOAT_EQ(graphics->alpha(), c.graphicsAlpha) << "the graphics alpha is left as it was";
        graphics->setAlpha(1);
        int glyphVertices = 0;
        for (const auto& call : device->drawCalls()) {
            if (!glyphTextures.count(call.texture)) continue;
            for (const GfxVertex& v : call.vertices) {
                ++glyphVertices;
                // Alpha is the top byte. For 0.25 the expected value is 63 (63.75 cut down), and
                // the tolerance of 1 allows for either rounding.
                EXPECT_NEAR(static_cast<int>(v.colour >> 24), static_cast<int>(c.expected * 255), 1);
            }
        }
        // Without this count the test would pass when no glyph was drawn at all, since the loop
        // above would check nothing.
        EXPECT_EQ(glyphVertices, 3 * 6) << "two triangles for each of the three letters";
    }
}

TEST_F(TextComponentsTest, GlyphsArePlacedAtTheComponentsScreenPosition) {
    startWithScreen(R"(<TEXT id="t" text="AB" x="300" y="200" handle="TL"/>)");
    // Positions are set while painting, so a frame has to be painted before they are read.
    paintFrame();
    const BitmapTextBlock& block = text("t")->block();
    ASSERT_EQ(block.placedCount(), 2);
    EXPECT_EQ(block.positionX(0), 300);
    EXPECT_EQ(block.positionY(0), 200);
    text("t")->setPosition(100, 50);
    paintFrame();
    EXPECT_EQ(block.positionX(1), 110) << "moving the component places the glyphs again";
    EXPECT_EQ(block.positionY(1), 50);
}

TEST_F(TextComponentsTest, AppearSpeedIsTakenAtTheNextSetText) {
    content.add("global/sound.lua", R"(function soundEvent(name) note(name) end)");
    startWithScreen(R"(<TEXT id="t" text="ABCDEFGH" appearSpeed="10" playSound="true"/>)");
    VeskTextBitmap* t = text("t");
    frames(2);  // 0.1 s at 10 letters per second
    EXPECT_NEAR(t->block().appearCounter(), 1.0f, 1e-4);
    EXPECT_EQ(log(), "SFX_PICKUP;") << "one pickup sound as the first letter completes";
    // At the old speed the next 0.1 s adds 1 and gives 2; the new speed would already have given
    // 5.
    t->setTextAppearSpeed(40);
    frames(2);
    EXPECT_NEAR(t->block().appearCounter(), 2.0f, 1e-4) << "the current text keeps its speed";
    // The counter starts again at 0 with the new text: 0.1 s at 40 letters per second gives 4,
    // where a counter that ran on would give 6.
    t->setText("ABCDEFGH");
    frames(2);
    EXPECT_NEAR(t->block().appearCounter(), 4.0f, 1e-4) << "the new text appears at the new speed";
}

TEST_F(TextComponentsTest, PagesAdvanceThroughTheScriptFacingOperations) {
    // A wrap width of 20 takes two letters a line, so the paged text has the lines AA, BB and CC.
    // With two lines a page, CC stands alone on the second page.
    startWithScreen(R"(<TEXT id="still" text="AB"/>
                       <TEXT id="paged" text="AA BB CC" width="20" displayLineCount="2" appearSpeed="10"/>)");
    EXPECT_TRUE(text("still")->haveAllLinesBeenPainted()) << "appear speed 0 and one page";
    VeskTextBitmap* t = text("paged");
    EXPECT_FALSE(t->haveAllLinesBeenPainted());
    t->nextTextPage();  // finishes the first page
    EXPECT_EQ(t->block().firstLine(), 0);
    EXPECT_FALSE(t->haveAllLinesBeenPainted()) << "a line is still to come";
    t->nextTextPage();
    EXPECT_EQ(t->block().firstLine(), 2);
    EXPECT_FALSE(t->haveAllLinesBeenPainted()) << "the last page is appearing";
    frames(20);
    EXPECT_TRUE(t->haveAllLinesBeenPainted());
    VeskTextBitmap::updateAllText();
    EXPECT_EQ(t->block().firstLine(), 2);
}

TEST_F(TextComponentsTest, RevealTransitionDelaysTheFirstLetterOfTextsOnly) {
    startWithScreen(R"(<TEXT id="t" text="ABC" appearSpeed="10" transition="5" transitionTime="0.5"/>
                       <TEXTINPUT id="in" text="A" appearSpeed="10" transition="5" transitionTime="0.5"/>)");
    // The delay is counted in letters: 0.5 s at 10 per second makes the counter start at -5, so it
    // takes 0.5 s to come up to 0.
    EXPECT_FLOAT_EQ(text("t")->block().appearCounter(), -5) << "the screen was shown with its transitions";
    EXPECT_FLOAT_EQ(input("in")->block().appearCounter(), 0);
    // The text's counter is now about 0 and the input's about 5. A is in both, so the one drawn is
    // the input's; B is in the TEXT alone and is still missing until the counter nears 2.
    frames(10);  // 0.5 s
    EXPECT_TRUE(drawnCharacters().count('A')) << "the input shows its letter";
    EXPECT_FALSE(drawnCharacters().count('B'));
    frames(4);
    EXPECT_TRUE(drawnCharacters().count('B'));
}

TEST_F(TextComponentsTest, CopiesShowTheSourcesTextAtOnce) {
    startWithScreen(R"(<TEXT id="t" text="AB CD" width="30" displayLineCount="1" appearSpeed="5"/>)");
    VeskTextBitmap* source = text("t");
    // The copy is laid out right away, without a frame in between. AB with its space is 30 wide
    // and CD goes to a second line, while the height counts the one line that a page shows.
    auto* copy = dynamic_cast<VeskText*>(source->cloneInto(engine->root()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getText().str(), "AB CD");
    EXPECT_EQ(copy->linesPerPage(), 1);
    EXPECT_EQ(copy->wrapWidth(), 30);
    EXPECT_EQ(copy->font(), font.get());
    EXPECT_EQ(copy->block().lineCount(), 2);
    EXPECT_EQ(copy->width(), source->width());
    EXPECT_EQ(copy->height(), 20);
}

TEST_F(TextComponentsTest, TooltipDrawsInTheDefaultFont) {
    startWithScreen("");
    // Answers each key with TIP, so hint comes out three letters and 30 wide. The function has to
    // exist before the tooltip text is set, because the width is read straight after.
    engine->runScript("function getGameText(key, n) return 'TIP' end");
    engine->setTooltipText("hint");
    EXPECT_EQ(engine->tooltip()->width(), 30);
    move(100, 100);
    EXPECT_EQ(drawnCharacters(), (std::set<char>{'T', 'I', 'P'}));
    engine->clearTooltip();
    EXPECT_EQ(engine->tooltip()->width(), 0);
}

TEST_F(TextComponentsTest, TypingEditsTheInputWithinItsMaximumLength) {
    struct Case {
        const char* attributes;
        std::vector<int> keys;
        const char* expected;
    };
    // In the second row W fills the input at QW, E is dropped, backspace leaves Q, and the next E
    // fits: QE.
    const Case cases[] = {
        {"", {KeyQ, KeyW, KeyE}, "QW"},                 // two characters by default; the third is ignored
        {"", {KeyQ, KeyW, KeyE, KeyBack, KeyE}, "QE"},  // backspace frees a place
        {R"(maxlength="10")", {KeyA, KeySpace, KeyZ, KeyM, Key2}, "A ZM"},  // digits type nothing
        {R"(maxlength="10")", {KeyBack, KeyBack, KeyQ}, "Q"},               // backspace on an empty text
        {R"(maxlength="3" text="AB")", {KeySpace, KeySpace}, "AB "},
        {R"(maxlength="0")", {KeyQ}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        engine.reset();
        content.files.clear();
        content.add("global/log.lua", kLogScript);
        startWithScreen(std::string(R"(<TEXTINPUT id="in" )") + c.attributes + "/>");
        for (int key : c.keys) engine->keyPressed(key);
        EXPECT_EQ(input("in")->getText().str(), c.expected);
        // The shown text ends in the caret, which does not count towards the maximum length: it is
        // there even with maxlength 0.
        EXPECT_EQ(input("in")->displayText().str(), std::string(c.expected) + "|");
    }
}

TEST_F(TextComponentsTest, CaretBlinksAndEveryKeyShowsItAgain) {
    startWithScreen(R"(<TEXTINPUT id="in" maxlength="5"/>)");
    VeskTextInputBitmap* in = input("in");
    EXPECT_TRUE(in->caretVisible());
    EXPECT_EQ(in->width(), 0) << "an empty input has no size";
    EXPECT_EQ(drawnCharacters(), (std::set<char>{'|'})) << "but draws its caret";
    // The caret goes out somewhere between 0.7 s, where it still shows at the end of this test,
    // and 0.8 s.
    frames(16);  // 0.8 s
    EXPECT_FALSE(in->caretVisible());
    EXPECT_TRUE(drawnCharacters().empty());
    engine->keyPressed(KeyQ);
    EXPECT_TRUE(in->caretVisible());
    EXPECT_EQ(in->block().text(), "Q|");
    EXPECT_EQ(in->width(), 10) << "the size is the text's, without the caret";
    frames(16);
    EXPECT_EQ(in->block().text(), "Q");
    EXPECT_EQ(drawnCharacters(), (std::set<char>{'Q'}));
    engine->keyPressed(Key2);
    EXPECT_EQ(in->getText().str(), "Q");
    EXPECT_TRUE(in->caretVisible()) << "a key that types nothing still shows the caret";
    // The key has restarted the timer, so the 0.7 s below count from this key.
    EXPECT_FLOAT_EQ(in->caretTimer(), 0);
    frames(14);  // 0.7 s: not yet
    EXPECT_TRUE(in->caretVisible());
}

TEST_F(TextComponentsTest, KeysReachEveryInputUnderVisibleEnabledParents) {
    startWithScreen(R"(<TEXTINPUT id="a" maxlength="5"/><TEXTINPUT id="b" maxlength="5" visible="false"/>
                       <BUTTON id="hidden" visible="false"><TEXTINPUT id="c" maxlength="5"/></BUTTON>
                       <BUTTON id="off"><TEXTINPUT id="d" maxlength="5"/></BUTTON>
                       <BUTTON id="modal"><TEXTINPUT id="e" maxlength="5"/></BUTTON>)");
    component("off")->setEnabled(false);
    // The input itself is enabled, so the disabled button alone can be what stops the key.
    input("d")->setEnabled(true);
    component("modal")->setModalDisabled(true);
    engine->keyPressed(KeyQ);
    EXPECT_EQ(input("a")->getText().str(), "Q");
    EXPECT_EQ(input("b")->getText().str(), "Q") << "the input's own visibility does not matter";
    EXPECT_EQ(input("c")->getText().str(), "") << "an invisible ancestor";
    EXPECT_EQ(input("d")->getText().str(), "") << "a disabled ancestor";
    EXPECT_EQ(input("e")->getText().str(), "") << "modal-disabled";
}

TEST_F(TextComponentsTest, FocusDoesNotNarrowTyping) {
    startWithScreen(R"(<TEXTINPUT id="a" maxlength="5"/><TEXTINPUT id="b" maxlength="5"/>)");
    EXPECT_EQ(engine->find("a", VeskTypeTextInput), nullptr) << "inputs carry the text type code";
    EXPECT_EQ(engine->find("a", VeskTypeText), input("a"));
    // This call looks for the input under the text input code and the next passes the input
    // itself. Neither leaves it with focus, and the key then reaches both inputs.
    engine->focusTextInput(component("a", VeskTypeTextInput), 0);
    engine->focusTextInput(input("a"), 0);
    EXPECT_FALSE(input("a")->hasFocus());
    engine->keyPressed(KeyW);
    EXPECT_EQ(input("a")->getText().str(), "W");
    EXPECT_EQ(input("b")->getText().str(), "W");
}

TEST_F(TextComponentsTest, ReturnFiresTheEventAndTypesNothing) {
    startWithScreen(
        R"(<TEXTINPUT id="in" text="AB" maxlength="5"><EVENT type="enterPressed"><LUA>note("enter")</LUA></EVENT>
                       <EVENT type="onChange"><LUA>note("changed")</LUA></EVENT></TEXTINPUT>)");
    // Q changes the text but fires no onChange. Return fires enterPressed and adds no character,
    // so ABQ has just the one new letter.
    engine->keyPressed(KeyQ);
    engine->keyPressed(KeyReturn);
    EXPECT_EQ(input("in")->getText().str(), "ABQ");
    EXPECT_EQ(log(), "enter;") << "typing fires no event";
}

TEST_F(TextComponentsTest, MissingFontGivesAnEmptyComponent) {
    startWithScreen(R"(<TEXT id="t" font="nofont" text="ABC"/>)");
    VeskTextBitmap* t = text("t");
    // An unknown font name leaves the pointer null; the text is kept, but has no width and draws
    // nothing.
    EXPECT_EQ(t->font(), nullptr);
    EXPECT_EQ(t->getText().str(), "ABC");
    EXPECT_EQ(t->width(), 0);
    EXPECT_TRUE(drawnCharacters().empty());
    EXPECT_EQ(veskTextComponent(t), t);
    EXPECT_EQ(veskTextComponent(engine->root()), nullptr);
}
