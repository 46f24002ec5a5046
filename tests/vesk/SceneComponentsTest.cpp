// The image, button and border panel components: pictures, fades,
// highlight, anchoring and the border panel's nine cells.

#include <algorithm>

#include "SceneFixture.h"
#include "vesk/components/VeskBorderPanel.h"
#include "vesk/components/VeskImage.h"

namespace {

// Builds small scenes from XML, drives them with painted frames and mouse events, and checks what
// the components report and what the recording device was told to draw. A test usually starts a
// one-screen engine, looks a component up by id and then paints. Fades advance with painted
// frames, so the number of paints between two checks is part of what is tested. Geometry is read
// back from recorded vertices, which the quad helper turns into design-pixel rectangles. The
// start-up step must come before any lookup, because the engine does not exist until then.
class ComponentsTest : public SceneFixture {
protected:
    // Holds edges in design pixels with y running down. The origin pair is a corner of the
    // rectangle, and which corner it is shows how the picture was turned or flipped.
    struct Quad {
        float left, top, right, bottom;
        float originX, originY;  // where the picture's top-left texel lands
    };
    // Every quad of the frame in drawing order.
    std::vector<Quad> quads(const std::vector<GfxRecordingDevice::DrawCall>& calls) {
        std::vector<Quad> out;
        for (const auto& call : calls) {
            if (call.type != GfxPrimitive::TriangleList) continue;
            // Six vertices, two triangles, make one quad, so the loop steps by six. The bound q +
            // 6 leaves out an incomplete group at the end of a call.
            for (size_t q = 0; q + 6 <= call.vertices.size(); q += 6) {
                // The edges start far outside any real coordinate, so the first vertex replaces
                // them all. The origin is set by that vertex too, since its texture sum is
                // compared with 1e9.
                Quad quad{1e9f, 1e9f, -1e9f, -1e9f, -1, -1};
                float bestUV = 1e9f;
                for (size_t i = q; i < q + 6; ++i) {
                    const GfxVertex& v = call.vertices[i];
                    quad.left = std::min(quad.left, px(v));
                    quad.right = std::max(quad.right, px(v));
                    quad.top = std::min(quad.top, py(v));
                    quad.bottom = std::max(quad.bottom, py(v));
                    // The vertex with the smallest u + v carries the picture's top-left texel. The
                    // comparison is strict, so when several vertices share the smallest sum the
                    // first one is kept.
                    if (v.u + v.v < bestUV) {
                        bestUV = v.u + v.v;
                        quad.originX = px(v);
                        quad.originY = py(v);
                    }
                }
                out.push_back(quad);
            }
        }
        return out;
    }
};

TEST_F(ComponentsTest, BorderPanelDrawsNineCellsInOrder) {
    startWithScreen(R"(<BORDERPANEL id="p" x="300" y="200" width="100" height="100" handle="TL"
                          cornerImage="corner.png" sideImage="side.png"/>)");
    auto* panel = component<VeskBorderPanel>("p");
    ASSERT_NE(panel, nullptr);
    // The corner picture is 16 pixels wide, and one stands at each end: 100 - 16 - 16 = 68.
    EXPECT_EQ(panel->innerWidth(), 68);
    EXPECT_EQ(panel->innerHeight(), 68);
    const auto q = quads(paintFrame());
    // This must stop the test on a mismatch, because the loop below indexes nine quads without
    // checking again.
    ASSERT_EQ(q.size(), 9u);
    // Where the picture's top-left texel lands tells how the cell is turned.
    enum Origin { None, TopLeft, TopRight, BottomRight, BottomLeft };
    // Rows stand in drawing order: the centre, then clockwise from the top-left corner. Several
    // cells reach one pixel past their plain size; the centre, for example, runs from 316 to 385,
    // which is 69 pixels for an inner width of 68.
    struct Expected {
        const char* piece;
        float left, top, right, bottom;
        Origin origin;
    } expected[] = {
        {"centre", 316, 216, 385, 285, None},
        {"top-left corner, as stored", 300, 200, 317, 217, TopLeft},
        {"top edge, turned clockwise", 316, 200, 384, 216, TopRight},
        {"top-right corner, turned clockwise", 383, 200, 401, 217, TopRight},
        {"right edge, half turn", 384, 216, 400, 284, BottomRight},
        {"bottom-right corner, mirrored about the diagonal", 383, 283, 400, 300, BottomRight},
        {"bottom edge, turned counter-clockwise", 316, 284, 384, 300, BottomLeft},
        {"bottom-left corner, flipped", 300, 283, 316, 300, BottomLeft},
        {"left edge, as stored", 300, 216, 316, 284, TopLeft},
    };
    for (size_t i = 0; i < 9; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.piece);
        EXPECT_NEAR(q[i].left, e.left, 0.01f);
        EXPECT_NEAR(q[i].top, e.top, 0.01f);
        EXPECT_NEAR(q[i].right, e.right, 0.01f);
        EXPECT_NEAR(q[i].bottom, e.bottom, 0.01f);
        // The centre row gives no origin, so only its edges are compared.
        if (e.origin == None) continue;
        // The expected corner is split into two choices. TopRight gives right = true and bottom =
        // false, so the origin must lie at the quad's right edge and top edge.
        const bool right = e.origin == TopRight || e.origin == BottomRight;
        const bool bottom = e.origin == BottomLeft || e.origin == BottomRight;
        EXPECT_NEAR(q[i].originX, right ? q[i].right : q[i].left, 0.01f);
        EXPECT_NEAR(q[i].originY, bottom ? q[i].bottom : q[i].top, 0.01f);
    }
}

// Each painted frame moves the alpha by 1/20, so ten frames give 0.5 and twenty give 1.
TEST_F(ComponentsTest, OverPictureFadesInAndOutOverTwentyFrames) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" overSrc="over.png" x="400" y="300"/>)");
    auto* img = component<VeskImage>("img");
    paintFrame();
    move(400, 300);
    press(400, 300);  // no down picture: the over picture shows while pressed
    for (int i = 0; i < 10; ++i) paintFrame();
    EXPECT_EQ(img->overlayImage(), img->overImage());
    EXPECT_NEAR(img->overlayAlpha(), 0.5f, 0.001f);
    for (int i = 0; i < 10; ++i) paintFrame();
    EXPECT_NEAR(img->overlayAlpha(), 1.0f, 0.001f);
    release(400, 300);
    // Moving away matters as much as releasing, since a pointer still over the picture would keep
    // the over picture wanted. From alpha 1, nineteen frames leave 0.05, and the twentieth reaches
    // 0 and drops the overlay.
    move(10, 10);
    for (int i = 0; i < 19; ++i) paintFrame();
    EXPECT_EQ(img->overlayImage(), img->overImage()) << "still fading out";
    paintFrame();
    EXPECT_EQ(img->overlayImage(), nullptr);
}

TEST_F(ComponentsTest, HoldingTheButtonSwitchesToTheDownPictureAtOnce) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" overSrc="over.png" downSrc="down.png" x="400" y="300"/>)");
    auto* img = component<VeskImage>("img");
    paintFrame();
    move(400, 300);
    // Five frames bring the fade to 5 * 0.05 = 0.25. The frame painted after the press adds one
    // more step, giving 0.3; a fade restarted by the change of picture would show 0.05.
    for (int i = 0; i < 5; ++i) paintFrame();
    EXPECT_EQ(img->overlayImage(), ImageCache::find("over.png"));
    press(400, 300);
    paintFrame();
    EXPECT_EQ(img->overlayImage(), ImageCache::find("down.png"));
    EXPECT_NEAR(img->overlayAlpha(), 0.3f, 0.001f) << "the fade carries on";
}

// A button's own scale multiplies its position, 100 * 2 = 200, while an image stays at 100 and
// only its size grows: the 100-pixel picture becomes 200 wide.
TEST_F(ComponentsTest, OwnScaleMovesButtonsButNotImages) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" scale="2" x="100"/>
                       <BUTTON id="btn" scale="2" x="100"><IMAGE id="inner" src="pic.png"/></BUTTON>)");
    paintFrame();
    EXPECT_EQ(component("img")->screenX(), 100);
    EXPECT_EQ(component("btn")->screenX(), 200);
    EXPECT_EQ(component("img")->scaledWidth(), 200);
}

TEST_F(ComponentsTest, HighlightDrawsThePictureAgainAdditively) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="400" y="300"/>)");
    auto* img = component<VeskImage>("img");
    img->setHighlighted(true);
    EXPECT_NE(img->scaleAnimate(), nullptr) << "highlighting pulses the scale";
    const auto& calls = paintFrame();
    // These pointers lead into the device's own list of calls, which the next painted frame
    // clears, so nothing may be painted while they are in use.
    std::vector<const GfxRecordingDevice::DrawCall*> textured;
    for (const auto& c : calls)
        if (c.texture == img->image()->texture()) textured.push_back(&c);
    ASSERT_FALSE(textured.empty());
    const auto& last = *textured.back();
    EXPECT_EQ(last.destBlend, static_cast<uint32_t>(GfxBlendOne));
    // The top byte of the colour is the alpha. Rounding to 8 bits costs at most about 0.004, which
    // the tolerance of 0.01 covers.
    const float alpha = (last.vertices.back().colour >> 24) / 255.0f;
    EXPECT_NEAR(alpha, engine->highlightPulse(), 0.01f);
    EXPECT_NE(calls.front().destBlend, static_cast<uint32_t>(GfxBlendOne)) << "the picture itself is blended normally";
    img->setHighlighted(false);
    // Switching the highlight off must also remove the pulse and put the scale back to 1, or the
    // picture would stay at whatever size the pulse had reached.
    EXPECT_EQ(img->scaleAnimate(), nullptr);
    EXPECT_FLOAT_EQ(img->scaleX(), 1);
}

TEST_F(ComponentsTest, PicturesForMissingAndReplacedSources) {
    startWithScreen(R"(<IMAGE id="missing" src="nothing.png"/><IMAGE id="nosrc"/>
                       <IMAGE id="blank" mutable="true" width="64" height="32"/>)");
    EXPECT_EQ(component("missing")->width(), 200) << "the named placeholder";
    EXPECT_EQ(component("missing")->height(), 50);
    EXPECT_EQ(component("nosrc")->width(), 400) << "the not-found picture";
    EXPECT_EQ(component("nosrc")->height(), 200);
    auto* blank = component<VeskImage>("blank");
    EXPECT_TRUE(blank->isMutable());
    EXPECT_EQ(blank->width(), 64);
    auto* img = component<VeskImage>("missing");
    // Setting a picture also resets the component's size, here from the placeholder's 200 x 50 to
    // 16 x 16.
    img->setImage(engine->getImage("corner.png"));
    EXPECT_EQ(img->width(), 16);
    EXPECT_EQ(img->height(), 16);
    EXPECT_EQ(img->image()->name().str(), "corner.png");
}

TEST_F(ComponentsTest, MutableImagesGetABlankPictureOfTheirSize) {
    struct Case {
        const char* sizes;
        int width, height;
        bool drawn;  // a picture with texture that painting draws
    } cases[] = {
        {R"(width="64" height="32")", 64, 32, true},
        {"", 0, 0, false},  // no size: an empty picture, not the not-found one
        {R"(width="64")", 64, 0, false},
        {R"(height="32")", 0, 32, false},
        {R"(width="-5" height="32")", 0, 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes);
        // The engine points at the content, so it goes before the files change. Clearing the files
        // also removes the log script that the set-up added, which is why it is added again for
        // each case.
        engine.reset();
        content.files.clear();
        content.add("global/log.lua", kLogScript);
        startWithScreen(std::string(R"(<IMAGE id="blank" mutable="true" x="400" y="300" )") + c.sizes + "/>");
        auto* blank = component<VeskImage>("blank");
        ASSERT_NE(blank, nullptr);
        ASSERT_NE(blank->image(), nullptr);
        EXPECT_TRUE(blank->isMutable());
        EXPECT_EQ(blank->width(), c.width);
        EXPECT_EQ(blank->height(), c.height);
        EXPECT_EQ(blank->image()->width(), c.width);
        EXPECT_EQ(blank->image()->height(), c.height);
        EXPECT_TRUE(blank->image()->name().isEmpty()) << "a picture of its own, not a cached one";
        EXPECT_EQ(blank->image()->texture() != nullptr, c.drawn);
        // Even stretched by a script, an empty picture shows nothing.
        blank->setSize(100, 100);
        // The image is the only thing on the screen, so an empty list of draw calls means that the
        // image itself drew nothing.
        EXPECT_EQ(paintFrame().empty(), !c.drawn);

        // The copy is made after the paint check, so it cannot add draw calls there. Its picture
        // keeps the size from the XML, not the 100 x 100 set above.
        auto* copy = dynamic_cast<VeskImage*>(blank->cloneInto(engine->root()));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy->image(), nullptr);
        EXPECT_NE(copy->image(), blank->image()) << "each copy draws into its own picture";
        EXPECT_EQ(copy->image()->width(), c.width);
        EXPECT_EQ(copy->image()->height(), c.height);
    }
}

TEST_F(ComponentsTest, ImageCopiesShareThePictureAndRegister) {
    content.add("levels/main/templates.xml", R"(<VESK><BUTTON id="tpl">
        <IMAGE id="face" src="pic.png" flipHorizontal="true" paintAdditive="true">
          <EVENT type="mousePressed"><LUA>note("a")</LUA><LUA>note("b")</LUA></EVENT></IMAGE>
        </BUTTON></VESK>)");
    startWithScreen(R"(<BUTTON id="use" x="400" y="300"><TEMPLATE id="tpl"/></BUTTON>)");
    auto* use = component("use");
    ASSERT_EQ(use->childCount(), 1);
    auto* copy = dynamic_cast<VeskImage*>(use->childAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->flipHorizontal());
    EXPECT_TRUE(copy->paintsAdditive());
    EXPECT_EQ(copy->image(), ImageCache::find("pic.png"));
    // The two images are the template's own and the copy under the button, so copying has to enter
    // the new object in the register.
    EXPECT_EQ(engine->objectsOfType(VeskTypeImage).size(), 2u);
    paintFrame();
    paintFrame();
    // Emptying the log here leaves only what the press itself writes.
    clearLog();
    press(400, 300);
    EXPECT_EQ(log(), "b;a;") << "copied actions are held in reverse order";
}

}  // namespace
