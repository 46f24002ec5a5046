// Screens and input: mouse and key routing through the tree, screen changes
// with their timing, component transitions, modal locks and the tooltip.

#include "SceneFixture.h"
#include "platform/Log.h"
#include "vesk/VeskAnimation.h"
#include "vesk/components/VeskText.h"

namespace {

// Feeds the engine mouse events, key codes and time steps, and reads the outcome from the script
// log, the component tree, the transition state and the recorded draw calls. Time and painting are
// separate: frames() only advances the engine, while paintFrame() works out the polygons that a
// press is tested against. So a case paints before it presses, and paints twice where a button
// needs its own polygon, which it copies from its first child one frame late. The log keeps
// growing until clearLog() empties it, which is why cases clear it just before the action under
// test.
class RoutingTest : public SceneFixture {
protected:
    // Runs frames of dt seconds.
    void frames(int n, float dt = 0.05f) {
        // Nothing is painted here, so polygons stay as the last paint left them. The time passed
        // is n times dt, for example 40 frames of the default 0.05 make 2 seconds.
        for (int i = 0; i < n; ++i) engine->update(dt);
    }
};

TEST_F(RoutingTest, ConsumeEventsStopsBubbling) {
    struct Case {
        const char* consume;
        const char* expected;
    } cases[] = {
        {"true", "button;"},
        // Nobody consumes the press: after the image's bubbling, the button
        // itself is offered the press (its polygon is the image's) and
        // bubbles it again.
        {"false", "button;screen;button;screen;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.consume);
        // Each case needs a fresh scene, and the new content is empty, so the log script that
        // defines note has to go back in first.
        engine.reset();
        content = MemoryContent();
        content.add("global/log.lua", kLogScript);
        startWithScreen(std::string(R"(
            <EVENT type="mousePressed"><LUA>note("screen")</LUA></EVENT>
            <BUTTON id="btn" consumeEvents=")") +
                        c.consume + R"(">
              <EVENT type="mousePressed"><LUA>note("button")</LUA></EVENT>
              <IMAGE id="img" src="pic.png" x="400" y="300"/>
            </BUTTON>)");
        paintFrame();
        clearLog();
        // The press hits the picture, which has no handler of its own, and climbs from there. The
        // button's consumeEvents decides whether the screen above it hears it.
        press(400, 300);
        EXPECT_EQ(log(), c.expected);
    }
}

TEST_F(RoutingTest, PressedFunctionRunsForTheImageAndThenEachAncestor) {
    // The screen consumes the press, so only the image's handling runs.
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main" consumeEvents="true">
        <BUTTON id="btn" mousePressedLuaFunction="onPress"><IMAGE id="img" src="pic.png" x="400" y="300"/></BUTTON>
        </SCREEN></VESK>)");
    start("main", {{"main", "levels/main/"}});
    engine->runScript("function onPress(id) note(id) end");
    paintFrame();
    clearLog();
    press(400, 300);
    // The attribute sits on the button alone, yet the function is called with the id of the
    // picture first and then of each ancestor up to the screen.
    EXPECT_EQ(log(), "img;btn;main;");
    clearLog();
    press(10, 10);  // on the screen only: its polygon is empty, nothing inside
    EXPECT_EQ(log(), "");
}

TEST_F(RoutingTest, ReleaseOutsideTheComponentFiresNothing) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="400" y="300" mouseReleasedLuaFunction="onRelease">
                         <EVENT type="mouseReleased"><LUA>note("released")</LUA></EVENT></IMAGE>)");
    engine->runScript("function onRelease(id) note('fn ' .. id) end");
    paintFrame();
    clearLog();
    press(400, 300);
    // Both the script function and the EVENT need the release to fall on the component. This one
    // is 400 pixels away, so neither runs, although the press was a hit.
    release(700, 700);
    EXPECT_EQ(log(), "");
    press(400, 300);
    release(401, 301);
    // A release need not match the press to the pixel, it only has to fall inside. The function
    // runs first for the picture and its screen, and the EVENT script comes after both.
    EXPECT_EQ(log(), "fn img;fn main;released;");
}

TEST_F(RoutingTest, EnterAndExitEventsWithModalLocks) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main">
        <IMAGE id="img" src="pic.png" x="400" y="300">
          <EVENT type="mouseEntered"><LUA>note("enter")</LUA></EVENT>
          <EVENT type="mouseExited"><LUA>note("exit")</LUA></EVENT>
          <EVENT type="mousePressed"><LUA>note("press")</LUA></EVENT>
        </IMAGE></SCREEN><SCREEN id="dialog"/></VESK>)");
    start("main", {{"main", "levels/main/"}, {"dialog", "levels/main/"}});
    paintFrame();
    clearLog();
    move(400, 300);
    EXPECT_EQ(log(), "enter;");
    engine->setScreenModal("DIALOG");  // names compare without regard to case
    EXPECT_TRUE(component("img")->isModalDisabled());
    // The lock covers the other screens; the modal one itself stays usable.
    EXPECT_FALSE(component("dialog", VeskTypeScreen)->isModalDisabled());
    // While locked, the press is ignored and the way back onto the picture gives no second
    // "enter". Only the "exit" of the move away gets through, so a component that was entered
    // before the lock is not left thinking the mouse is still over it.
    press(400, 300);
    move(10, 10);
    move(400, 300);
    EXPECT_EQ(log(), "enter;exit;") << "a modal-disabled component still sees the mouse leave";
    engine->clearModalLocks();
    press(400, 300);
    EXPECT_EQ(log(), "enter;exit;press;");
}

TEST_F(RoutingTest, ReturnReachesEveryComponentVisibleOrNot) {
    startWithScreen(R"(<EVENT type="enterPressed"><LUA>note("screen")</LUA></EVENT>
        <BUTTON id="hidden" visible="false"><IMAGE id="img" src="pic.png">
          <EVENT type="returnPressed"><LUA>note("image")</LUA></EVENT></IMAGE></BUTTON>)");
    clearLog();
    // Code 28 is the Return key, and it fires both enterPressed and returnPressed events. The walk
    // goes from parent to child, so the screen answers first, and it passes through the hidden
    // button to reach the picture.
    engine->keyPressed(28);
    EXPECT_EQ(log(), "screen;image;");
}

TEST_F(RoutingTest, KeyPressesReachTheKeyPressedScriptFunction) {
    // A text input on the screen keeps its typing; the script hears every
    // press, Escape and Return included, but no release.
    startWithScreen(R"(<TEXTINPUT id="name" maxlength="8"/>)");
    engine->runScript("function keyPressed(code) note(code) end");
    clearLog();
    // A negative code is the release of that key, so -1 and -28 leave nothing in the log. Code 30
    // is also typed into the input, although nothing has clicked on it, and getText then returns
    // "A".
    for (int code : {1, -1, 28, -28, 30}) engine->keyPressed(code);
    engine->runScript("note(getText('name'))");
    EXPECT_EQ(log(), "1;28;30;A;");
}

TEST_F(RoutingTest, KeysWithoutAKeyPressedFunctionLogNoScriptError) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be removed before the vector
    // goes out of scope. Other log lines are allowed; only those that name the function count as
    // failures.
    setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    startWithScreen("");
    engine->keyPressed(1);
    engine->keyPressed(57);
    setLogSink(nullptr);
    for (const std::string& line : lines) EXPECT_EQ(line.find("keyPressed"), std::string::npos) << line;
}

TEST_F(RoutingTest, RectangleCaptureCopiesTheRectangleText) {
    startWithScreen("");
    press(50, 60);
    release(10, 20);
    EXPECT_EQ(clipboard, "") << "capture mode is off until key 1";
    // Code 2 is the key 1, which turns the capture on.
    engine->keyPressed(2);
    // The drag runs up and to the left. The text takes the smaller coordinates as its corner, (10,
    // 20), and positive differences as its size: 50 - 10 and 60 - 20 are both 40.
    press(50, 60);
    release(10, 20);
    EXPECT_EQ(clipboard, R"(<RECT id="" x="10" y="20" width="40" height="40" />)");
}

TEST_F(RoutingTest, SecondChangeInAFrameIsIgnored) {
    content.add("levels/b/screen.xml", R"(<VESK><SCREEN id="b"/></VESK>)");
    content.add("levels/c/screen.xml", R"(<VESK><SCREEN id="c"/></VESK>)");
    content.add("levels/a/screen.xml", R"(<VESK><SCREEN id="a"/></VESK>)");
    start("a", {{"a", "levels/a/"}, {"b", "levels/b/"}, {"c", "levels/c/"}});
    // No update runs between the two calls, so the change to "b" is already pending when "c" is
    // asked for and stays in force.
    engine->changeScreen("b");
    engine->changeScreen("c");
    EXPECT_EQ(engine->transitionMode(), 1) << "b must be loaded";
    frames(40);
    EXPECT_EQ(engine->transitionState(), 0);
    EXPECT_EQ(engine->currentScreenId().str(), "b");
    EXPECT_EQ(engine->root()->id().str(), "b");
}

TEST_F(RoutingTest, ChangeTimingFadeAndPausedUpdate) {
    // "page" is embedded in "main" and belongs to the same level, so changing to it needs no
    // loading. That is mode 0, against mode 1 in the test above.
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main"><SCREEN id="page"/></SCREEN>
        <SCREEN id="page" visible="false"/></VESK>)");
    content.add("levels/main/count.lua",
                "updates = 0 function update(dt) updates = updates + 1 end "
                "function getUpdates() return updates end");
    start("main", {{"main", "levels/main/"}, {"page", "levels/main/"}});
    auto* page = component("page", VeskTypeScreen);
    ASSERT_EQ(page->parent(), engine->root());
    engine->changeScreen("page");
    EXPECT_EQ(engine->transitionMode(), 0);
    auto updates = [this] {
        // The count never goes below 0, so -1 would show that the call did not deliver a result.
        int n = -1;
        engine->lua().callFunction("getUpdates", ">i", &n);
        return n;
    };
    const float dt = 0.0625f;  // exact in binary, so the steps land exactly
    frames(12, dt);            // 0.75 s: the old components leave, no fade yet
    EXPECT_EQ(engine->transitionState(), 1);
    EXPECT_FLOAT_EQ(engine->fade(), 0);
    // Each frame adds 0.0625 x 5 = 0.3125, so three frames reach 0.9375, just short of white. The
    // fourth would pass 1, and there the screens switch.
    frames(3, dt);  // fading to white at 5 per second
    EXPECT_EQ(engine->transitionState(), 1);
    EXPECT_FALSE(page->isVisible());
    frames(1, dt);  // white: the switch
    EXPECT_EQ(engine->transitionState(), 2);
    EXPECT_TRUE(page->isVisible());
    // The way back starts from exactly 1 and loses 0.0625 x 2 = 0.125 per frame, so the overshoot
    // of the last step is not carried over.
    frames(1, dt);
    EXPECT_FLOAT_EQ(engine->fade(), 0.875f);

    // The fade quad covers the design space at the fade's opacity.
    const auto& calls = paintFrame();
    ASSERT_FALSE(calls.empty());
    // The quad is the last draw call, so it covers the whole scene. Its six vertices are two
    // triangles.
    const auto& quad = calls.back().vertices;
    ASSERT_EQ(quad.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const GfxVertex& v : quad) {
        minX = std::min(minX, px(v)), maxX = std::max(maxX, px(v));
        minY = std::min(minY, py(v)), maxY = std::max(maxY, py(v));
        EXPECT_EQ(v.colour & 0xFFFFFFu, 0xFFFFFFu);
    }
    EXPECT_NEAR(minX, 0, 1);
    EXPECT_NEAR(maxX, 1280, 1);
    EXPECT_NEAR(minY, 0, 1);
    EXPECT_NEAR(maxY, 960, 1);
    // The opacity is stored in the top byte in steps of 1/255, hence the tolerance.
    EXPECT_NEAR((quad[0].colour >> 24) / 255.0f, engine->fade(), 0.01f);

    const int before = updates();
    // Six frames take the fade from 0.875 to 0.125 and the seventh to 0. Even that last frame does
    // not call the script's update; the first frame after it does.
    frames(6, dt);  // fading back in at 2 per second: nothing else is updated
    EXPECT_EQ(updates(), before);
    EXPECT_EQ(engine->transitionState(), 2);
    frames(1, dt);
    EXPECT_EQ(engine->transitionState(), 0);
    EXPECT_EQ(updates(), before);
    frames(1, dt);
    EXPECT_EQ(updates(), before + 1);
    paintFrame();
    for (const auto& call : device->drawCalls()) EXPECT_NE(call.vertices.size(), 6u) << "no fade quad once idle";
}

TEST_F(RoutingTest, SlideFromTheLeftArrivesAfterThreeQuartersOfASecond) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="500" y="200" transition="2" transitionTime="0"/>)");
    auto* img = component("img");
    EXPECT_FLOAT_EQ(img->x(), 200) << "starts 300 pixels to the left";
    EXPECT_TRUE(img->isBeingControlled());
    frames(6, 0.0625f);  // 0.375 s
    EXPECT_GT(img->x(), 200);
    EXPECT_LT(img->x(), 500);
    frames(5, 0.0625f);  // 0.6875 s
    EXPECT_NEAR(img->x(), 507.23f, 0.01f) << "the decelerating slide overshoots and springs back by 0.75 s";
    frames(1, 0.0625f);  // 0.75 s
    EXPECT_FLOAT_EQ(img->x(), 500);
    EXPECT_FLOAT_EQ(img->y(), 200);
    // The component counts as controlled until the slide arrives, and is released in the very
    // frame that sets the exact target.
    EXPECT_FALSE(img->isBeingControlled());
}

TEST_F(RoutingTest, TooltipFlipsLeftOfTheCursorPastTheMiddle) {
    startWithScreen("");
    engine->runScript("function getGameText(key, n) return 'text of ' .. key end");
    engine->setTooltipText("hint");
    EXPECT_EQ(engine->tooltipKey().str(), "hint");
    // The middle of the 1280 wide design space is 640, which still belongs to the left half. There
    // the tooltip is held at its left edge (handle 4) 30 pixels right of the cursor; from 641 on
    // it is held at its right edge (handle 6) 30 pixels left of it, so 641 gives 611.
    struct Case {
        int mouseX;
        float tooltipX;
        int handle;
    } cases[] = {{600, 630, 4}, {640, 670, 4}, {641, 611, 6}, {1000, 970, 6}};
    for (const Case& c : cases) {
        move(c.mouseX, 100);
        // The paint comes after the move because the tooltip is checked as the painted frame
        // leaves it.
        paintFrame();
        VeskComponent* tip = engine->tooltip();
        EXPECT_FLOAT_EQ(tip->x(), c.tooltipX) << c.mouseX;
        EXPECT_FLOAT_EQ(tip->y(), 100);
        EXPECT_EQ(tip->handle(), c.handle) << c.mouseX;
    }
}

TEST_F(RoutingTest, WobbleOnClickStartsOnTheButtonOfAPressedImage) {
    startWithScreen(
        R"(<BUTTON id="btn" wobbleOnClick="true"><IMAGE id="img" src="pic.png" x="400" y="300"/></BUTTON>)");
    paintFrame();
    paintFrame();
    press(400, 300);
    // The picture is what was hit, but the animation goes to the button, which carries the
    // attribute. So the button swings and the picture gets no animation of its own.
    ASSERT_NE(component("btn")->scaleAnimate(), nullptr);
    EXPECT_EQ(component("img")->scaleAnimate(), nullptr);
    frames(1);
    EXPECT_NE(component("btn")->scaleX(), 1.0f) << "the button swings";
}

TEST_F(RoutingTest, RefusedDragGoesBackIntoItsContainer) {
    startWithScreen(R"(<BUTTON id="box" x="100" y="100">
        <IMAGE id="first" src="pic.png" x="300" y="200" draggable="true"/>
        <IMAGE id="second" src="pic.png" x="0" y="0"/></BUTTON>)");
    auto* box = component("box");
    auto* first = component("first");
    auto* screen = component("main", VeskTypeScreen);
    paintFrame();
    paintFrame();
    press(400, 300);
    EXPECT_EQ(engine->dragged(), first);
    EXPECT_EQ(first->parent(), screen) << "moved into its screen for the drag";
    EXPECT_EQ(screen->indexOfChild(first), screen->childCount() - 1);
    // The picture was grabbed at its centre, 100 + 300 = 400, so moving the mouse to 500 takes it
    // to 500 on the screen.
    engine->mouseDragged(mouse(MouseDraggedKind, 500, 350));
    paintFrame();
    EXPECT_EQ(first->screenX(), 500);
    // Nothing takes the picture here, so the drag is undone in full: the old parent, the old index
    // before "second", and the old position, which is relative to the box and not to the screen.
    release(500, 350);
    EXPECT_EQ(engine->dragged(), nullptr);
    EXPECT_EQ(first->parent(), box);
    EXPECT_EQ(box->indexOfChild(first), 0);
    EXPECT_FLOAT_EQ(first->x(), 300);
    EXPECT_FLOAT_EQ(first->y(), 200);
}

TEST_F(RoutingTest, ALevelChangeEndsADragWhoseContainerIsDeleted) {
    content.add("global/token.xml", R"(<VESK><IMAGE id="token" src="pic.png" draggable="true"/></VESK>)");
    content.add("levels/one/screen.xml", R"(<VESK><SCREEN id="one"><BUTTON id="box"/></SCREEN></VESK>)");
    content.add("levels/two/screen.xml", R"(<VESK><SCREEN id="two"/></VESK>)");
    start("one", {{"one", "levels/one/"}, {"two", "levels/two/"}});
    auto* token = component("token");
    ASSERT_TRUE(token->isGlobal());
    // The token comes from the global file and outlives a level, but now it hangs below a button
    // that belongs to level "one".
    token->reparent(component("box"));
    token->setPosition(400, 300);
    paintFrame();
    paintFrame();
    press(400, 300);
    ASSERT_EQ(engine->dragged(), token);
    // The change deletes the box the token would go back to. The drag therefore has to end here,
    // and the token loses its parent but stays alive.
    engine->loadScreenAndDependencies("two");
    EXPECT_EQ(engine->dragged(), nullptr);
    EXPECT_EQ(token->parent(), nullptr) << "its level parents are gone";
    EXPECT_FALSE(token->draggable()->isDragging());
    // These late events belong to the drag that has ended. They must not put the token back into
    // the deleted box or pick it up again.
    release(400, 300);
    engine->mouseDragged(mouse(MouseDraggedKind, 410, 300));
    EXPECT_EQ(token->parent(), nullptr);
}

}  // namespace
