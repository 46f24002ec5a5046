// Screens shown and reloaded: enter and update events, the update list,
// embedded screens, scale transitions, debug drawing, and the engine over
// the real resource manager with a folder on disk as the content root.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "GameFolder.h"
#include "SceneFixture.h"
#include "resources/ResourceManager.h"
#include "resources/ResourcePaths.h"
#include "vesk/VeskAnimation.h"

namespace {

// Drives a whole engine from small pieces of XML and Lua and checks what it does when screens are
// shown, painted, left and reloaded. Most of the work follows one path: content is added, start or
// startWithScreen loads it, and then time is stepped or a frame painted before the components, the
// Lua log or the recorded draw calls are checked. Content has to be added first, because starting
// loads it. The last test builds its own engine over files on disk.
class ScreensTest : public SceneFixture {
protected:
    // The default step of 1/16 s is exact in binary, so the sums carry no rounding error: 8 frames
    // are exactly 0.5 s and 16 are exactly 1 s.
    void frames(int n, float dt = 0.0625f) {
        for (int i = 0; i < n; ++i) engine->update(dt);
    }
};

TEST_F(ScreensTest, EnterEventsRunParentsFirstAndTheRootHearsUpdate) {
    startWithScreen(R"(<EVENT type="enterScreen"><LUA>note("screen")</LUA></EVENT>
        <EVENT type="update"><LUA>note("tick")</LUA></EVENT>
        <BUTTON id="btn"><EVENT type="enterScreen"><LUA>note("button")</LUA></EVENT>
          <IMAGE id="img" src="pic.png"><EVENT type="enterScreen"><LUA>note("image")</LUA></EVENT>
            <EVENT type="update"><LUA>note("not the root")</LUA></EVENT></IMAGE></BUTTON>)");
    EXPECT_EQ(log(), "screen;button;image;");
    // Clearing keeps the enter notes out of the next check, which then holds one tick for each of
    // the two frames and nothing from the image's own update event.
    clearLog();
    frames(2);
    EXPECT_EQ(log(), "tick;tick;");
}

TEST_F(ScreensTest, UpdateListHoldsTextsOnceAndOnlyWhileTheirScreenShows) {
    startWithScreen(R"(<TEXT id="a" text="one"/><BUTTON id="b"><TEXT id="c" text="two"/></BUTTON>
                       <IMAGE id="img" src="pic.png"/>)");
    EXPECT_EQ(engine->updatableCount(), 2);
    // Showing the screen that already shows must not enter its texts a second time, or the count
    // would be 4.
    engine->showScreen(engine->root(), false);
    EXPECT_EQ(engine->updatableCount(), 2);
    engine->loadScreenAndDependencies("main");
    EXPECT_EQ(engine->updatableCount(), 2) << "the level load starts a new list";
}

TEST_F(ScreensTest, EmbeddedScreensTakeTheirPlaceScaleAndIndex) {
    content.add("levels/main/screen.xml", R"(<VESK>
        <SCREEN id="main" scale="1"><IMAGE id="a" src="pic.png"/><SCREEN id="sub" x="10" y="5" scale="2"/>
          <IMAGE id="b" src="pic.png"/><SCREEN id="nothing"/></SCREEN>
        <SCREEN id="sub"/></VESK>)");
    start("main", {{"main", "levels/main/", 2.0f, 1.0f}, {"sub", "levels/main/"}});
    auto* main = component("main", VeskTypeScreen);
    auto* sub = component("sub", VeskTypeScreen);
    // The three are a, sub and b. The record for "nothing" has no screen to go with it, so it adds
    // no child.
    ASSERT_EQ(main->childCount(), 3);
    EXPECT_EQ(main->indexOfChild(sub), 1) << "after the one component that precedes it";
    EXPECT_EQ(sub->parent(), main);
    EXPECT_FLOAT_EQ(sub->x(), 20) << "the record's position is multiplied by the host's factor";
    EXPECT_FLOAT_EQ(sub->y(), 10);
    EXPECT_FLOAT_EQ(sub->scaleX(), 2);
}

TEST_F(ScreensTest, ScreenCannotEmbedItself) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main"><SCREEN id="main"/></SCREEN></VESK>)");
    start("main", {{"main", "levels/main/"}});
    // The inner record names the screen that holds it and is dropped, so the root is left without
    // a child or a parent.
    EXPECT_EQ(engine->root()->childCount(), 0);
    EXPECT_EQ(engine->root()->parent(), nullptr);
    paintFrame();  // a cycle would never end
}

TEST_F(ScreensTest, ScaleTransitionGrowsFromNothingAndRestoresTheScale) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="400" y="300" scale="1.5" transition="4"/>)");
    auto* img = component("img");
    ASSERT_NE(img->scaleAnimate(), nullptr);
    EXPECT_FLOAT_EQ(img->scaleX(), 0);
    frames(8);  // half a second: the base has grown to half the scale, plus the bump
    EXPECT_NEAR(img->scaleX(), 0.75f + 0.5f, 0.001f);
    // Frames of 1/16 s are long for the decay rate of 60 per second; the
    // animation still settles and finishes.
    frames(8);
    // Exactly 1 s has passed and the animation is still attached. The next frame removes it and
    // sets the scale to 1.5, so no trace of the bump is left.
    EXPECT_NE(img->scaleAnimate(), nullptr);
    frames(1);
    EXPECT_EQ(img->scaleAnimate(), nullptr);
    EXPECT_FLOAT_EQ(img->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(img->scaleY(), 1.5f);
}

TEST_F(ScreensTest, LeavingComponentsSlideOutAndStandAtTheirTargetsAtTheSwitch) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main">
        <IMAGE id="img" src="pic.png" x="400" y="300" transition="0" transitionTime="0"/><SCREEN id="page"/>
        </SCREEN><SCREEN id="page" visible="false"/></VESK>)");
    start("main", {{"main", "levels/main/"}, {"page", "levels/main/"}});
    auto* img = component("img");
    frames(12);  // arrived
    ASSERT_FLOAT_EQ(img->y(), 300);
    engine->changeScreen("page");
    // Counted from the call to changeScreen, the checks fall at 0.25 s, 0.75 s and 1 s.
    frames(4);
    EXPECT_GT(img->y(), 300) << "the accelerated slide first winds up downwards";
    frames(8);
    EXPECT_LT(img->y(), 300) << "then flies up and away";
    frames(4);  // the switch finishes the motion
    // The target lies 1000 above the component's own place: 300 - 1000 = -700, with x untouched.
    EXPECT_FLOAT_EQ(img->y(), -700);
    EXPECT_FLOAT_EQ(img->x(), 400);
}

TEST_F(ScreensTest, PolygonDebugDrawsOutlinesInYellow) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="400" y="300"/>)");
    engine->setShowPolygons(true);
    bool outlined = false;
    // The mask drops the top byte, the alpha, so a line counts as yellow at whatever opacity it is
    // drawn.
    for (const auto& call : paintFrame())
        if (call.type == GfxPrimitive::LineList)
            for (const GfxVertex& v : call.vertices) outlined = outlined || (v.colour & 0xFFFFFFu) == 0xFFFF00u;
    EXPECT_TRUE(outlined);
    engine->setShowPolygons(false);
    for (const auto& call : paintFrame()) EXPECT_NE(call.type, GfxPrimitive::LineList);
}

TEST_F(ScreensTest, CursorFollowsTheMouseAndShowsItsDownPictureWhileHeld) {
    content.add("levels/main/cursor.xml", R"(<VESK><CURSOR src="corner.png" down="down.png" handle="TL"/></VESK>)");
    startWithScreen("");
    move(300, 200);  // presses and releases do not move the cursor
    struct Case {
        bool held;
        const char* picture;
    } cases[] = {{false, "corner.png"}, {true, "down.png"}, {false, "corner.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        if (c.held) {
            press(300, 200);
        } else {
            release(300, 200);
        }
        // Records of earlier frames are dropped, so that the last draw call belongs to this frame;
        // the flush below sends out what is still batched.
        device->clearRecords();
        engine->paint(*graphics, true);
        Graphics::flush();
        ASSERT_FALSE(device->drawCalls().empty());
        // The cursor is painted on top, so its call comes last. The assertion above has to stop
        // the test on an empty list, where back() is undefined.
        const auto& last = device->drawCalls().back();
        EXPECT_EQ(last.texture, ImageCache::find(c.picture)->texture());
        float minX = 1e9f, minY = 1e9f;
        for (const GfxVertex& v : last.vertices) minX = std::min(minX, px(v)), minY = std::min(minY, py(v));
        EXPECT_NEAR(minX, 300, 0.6f) << "top-left handle: the picture starts at the mouse";
        EXPECT_NEAR(minY, 200, 0.6f);
    }
}

TEST_F(ScreensTest, ReloadAllRunsTheGlobalFolderAgain) {
    content.add("global/counter.lua", "loads = (loads or 0) + 1 function getLoads() return loads end");
    content.add("global/hud.xml", R"(<VESK><SCREEN id="hud"/></VESK>)");
    startWithScreen(R"(<IMAGE id="img" src="pic.png"/>)");
    VeskObject* oldHud = engine->find("hud", VeskTypeScreen);
    ASSERT_NE(oldHud, nullptr);
    EXPECT_TRUE(engine->reloadAll());
    // The script adds to a global variable, so 2 means that the file ran again in the same Lua
    // state; a fresh state would give 1.
    int loads = 0;
    ASSERT_TRUE(engine->lua().callFunction("getLoads", ">i", &loads));
    EXPECT_EQ(loads, 2);
    EXPECT_NE(engine->find("hud", VeskTypeScreen), nullptr);
    // The two are main and hud. The pointer oldHud is not used after the reload, because its
    // object is gone by then.
    EXPECT_EQ(engine->objectsOfType(VeskTypeScreen).size(), 2u) << "old objects are gone, not doubled";
    EXPECT_NE(component("img"), nullptr);
    EXPECT_EQ(engine->root()->id().str(), "main");
}

// The engine over content resource manager 0, reading loose files from a
// temporary game folder.
TEST_F(ScreensTest, LoadsFromAFolderOnDiskThroughTheResourceManager) {
    GameFolder game;
    game.write("res/initStart/veskinit.xml",
               R"(<INIT initial="main"><S id="main"><LOADPATH dir="levels/main/"/></S></INIT>)");
    game.write("res/global/log.lua", kLogScript);
    game.write("res/levels/main/start.lua", "note('level script')");
    game.write("res/levels/main/screen.xml",
               R"(<VESK><SCREEN id="main"><IMAGE id="img" src="pic.png"/></SCREEN></VESK>)");
    {
        ResourceManager* manager = ResourceManager::getInstance(0);
        manager->setBundle("res");
        // "./" makes names below the content root readable; the others list
        // the files of their folders.
        for (const char* folder : {"./", "global/", "levels/main/"}) manager->addFolder(folder);
        VeskEngineOptions options;
        options.setWindowTitle = [](const char*) {};
        // The constructor already loads the content, as the look-ups right below show, so the
        // bundle and its folders have to be set on the manager first.
        engine = std::make_unique<VeskEngine>(options);
        EXPECT_NE(component("img"), nullptr);
        ASSERT_NE(engine->root(), nullptr);
        EXPECT_EQ(engine->root()->id().str(), "main");
        EXPECT_EQ(log(), "level script;");
        // The engine goes first, before the resource managers it reads from are destroyed.
        engine.reset();
    }
    ResourceManager::destroyInstances();
}

}  // namespace
