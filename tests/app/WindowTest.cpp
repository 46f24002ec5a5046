/*
 * Checks how the window code picks sizes, places the window, computes margins, resets the graphics
 * device and handles a close request. The tests set the shared platform state and a fake platform,
 * call the window functions, then read the results back from that state, from the fake's counters
 * and from a recording device. Because the state is global, the fixture resets it before and after
 * each test, and tests that loop over a table put back the fields they depend on for each row.
 */
#include <gtest/gtest.h>

#include "ProbeEngine.h"
#include "TestSupport.h"
#include "graphics/Graphics.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

class WindowOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that it cannot undo the fake platform, title and design size
        // set below.
        resetPlatformState();
        PlatformState& s = platformState();
        s.native = &fake;
        s.window.title = "Tarrowind";
        s.display.designWidth = 1280;
        s.display.designHeight = 960;
    }
    void TearDown() override { resetPlatformState(); }

    // A windowed window that exists at the given outer position and size.
    void existingWindow(int x, int y, unsigned width, unsigned height) {
        PlatformState& s = platformState();
        s.display.fullscreen = false;
        s.display.displayWidth = width;
        s.display.displayHeight = height;
        fake.window = true;
        fake.styleFullscreen = false;
        // The outer rectangle is the client size plus a frame of 16 columns and 38 rows, so an 800
        // x 600 client gives 816 x 638 outside.
        fake.outer = ScreenRect{x, y, x + static_cast<int>(width) + 16, y + static_cast<int>(height) + 38};
    }
    FakePlatform fake;
};

TEST_F(WindowOps, DisplaySizeChoiceForBothModes) {
    using Modes = std::set<std::pair<unsigned, unsigned>>;
    // Fullscreen takes the largest listed mode that fits the 1280 x 960 design, whatever the
    // desktop size: with 800 x 600 and 1280 x 1024 listed it takes 800 x 600, since 1024 rows
    // exceed 960. A window must also be smaller than the desktop in both directions, so on 1281 x
    // 960 the 1280 x 960 mode fails on its height and 1024 x 768 is chosen. An empty list falls
    // back to 640 x 480.
    const Modes all = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1920, 1200}};
    struct Case {
        Modes modes;
        unsigned desktopW, desktopH;
        unsigned fullW, fullH, windowW, windowH;
    } cases[] = {
        {all, 1920, 1200, 1280, 960, 1280, 960},
        {all, 1280, 960, 1280, 960, 1024, 768},  // strictly smaller than the desktop
        {all, 1281, 960, 1280, 960, 1024, 768},
        {{{1024, 768}, {800, 600}}, 1024, 768, 1024, 768, 800, 600},
        {{{800, 600}, {1280, 1024}}, 1280, 1024, 800, 600, 800, 600},
        {{}, 1920, 1200, 640, 480, 640, 480},
        {all, 800, 600, 1280, 960, 640, 480},
    };
    for (const Case& c : cases) {
        fake.modes = c.modes;
        fake.desktopWidth = c.desktopW;
        fake.desktopHeight = c.desktopH;
        PlatformState& s = platformState();

        s.modeChange.pending = false;
        setFullscreenMode();
        EXPECT_EQ(s.modeChange.width, c.fullW);
        EXPECT_EQ(s.modeChange.height, c.fullH);
        EXPECT_TRUE(s.modeChange.fullscreen);

        setWindowedMode();
        EXPECT_EQ(s.modeChange.width, c.windowW) << c.desktopW << "x" << c.desktopH;
        EXPECT_EQ(s.modeChange.height, c.windowH) << c.desktopW << "x" << c.desktopH;
        EXPECT_FALSE(s.modeChange.fullscreen);
    }
}

TEST_F(WindowOps, ModeSwitchIsPendingOnlyWhenSomethingDiffers) {
    fake.modes = {{1024, 768}};
    PlatformState& s = platformState();
    s.display.fullscreen = true;
    s.display.displayWidth = 1024;
    s.display.displayHeight = 768;
    setFullscreenMode();
    EXPECT_FALSE(s.modeChange.pending) << "already there";
    setWindowedMode();
    EXPECT_TRUE(s.modeChange.pending) << "same size, other mode";

    // Cleared by hand because the switch above left it set, and the next check must see what the
    // new request does.
    s.modeChange.pending = false;
    requestDisplaySize(1024, 768);
    EXPECT_FALSE(s.modeChange.pending);
    requestDisplaySize(800, 600);
    EXPECT_TRUE(s.modeChange.pending);
    EXPECT_TRUE(s.modeChange.fullscreen) << "a size request keeps the current mode";
    EXPECT_EQ(s.modeChange.width, 800u);
}

TEST_F(WindowOps, FirstCallCreatesTheWindowAtTheRememberedPlace) {
    PlatformState& s = platformState();
    s.display.fullscreen = false;
    s.display.displayWidth = 800;
    s.display.displayHeight = 600;
    s.window.x = 50;
    s.window.y = 60;
    // A size of -1 keeps the display size already in the state. The fake was given no window
    // beforehand, so this call has to create one, and the remembered position is that of the outer
    // frame.
    createOrUpdateWindow(false, -1, -1);
    EXPECT_EQ(fake.createCount, 1);
    EXPECT_EQ(fake.styleChanges, 0);
    EXPECT_EQ(fake.lastPlacement.left, 50);
    EXPECT_EQ(fake.lastPlacement.top, 60);
    EXPECT_EQ(fake.lastPlacement.width(), 816);
    EXPECT_EQ(fake.lastPlacement.height(), 638);
    EXPECT_EQ(clientWidth(), 800);
    EXPECT_EQ(clientHeight(), 600);
    EXPECT_EQ(platformNativeWindow(), nullptr) << "the fake has no native window";
    EXPECT_EQ(displayGeometry().displayWidth, 800u);
    EXPECT_FALSE(displayGeometry().fullscreen);
}

TEST_F(WindowOps, ResizeKeepsTheCentreAndStaysOnScreen) {
    // The outer frame's centre is kept, then the frame is moved back on screen. At 300,200 an 816
    // x 638 frame has its centre at 708,519, so a 1040 x 806 frame starts at 708 - 520 = 188 and
    // 519 - 403 = 116. From 50,60 the same sum gives -62,-24, which becomes 0,0 with the size
    // unchanged.
    struct Case {
        int x, y;
        unsigned toW, toH;
        ScreenRect placed;
    } cases[] = {
        {300, 200, 1024, 768, {188, 116, 188 + 1040, 116 + 806}},
        {300, 200, 640, 480, {380, 260, 380 + 656, 260 + 518}},
        {50, 60, 1024, 768, {0, 0, 1040, 806}},  // off the top-left: moved, not stretched
        {-300, 10, 800, 600, {0, 10, 816, 648}},
    };
    for (const Case& c : cases) {
        existingWindow(c.x, c.y, 800, 600);
        createOrUpdateWindow(false, static_cast<int>(c.toW), static_cast<int>(c.toH));
        EXPECT_EQ(fake.lastPlacement.left, c.placed.left) << c.x << "," << c.y << " to " << c.toW;
        EXPECT_EQ(fake.lastPlacement.top, c.placed.top) << c.x << "," << c.y << " to " << c.toW;
        EXPECT_EQ(fake.lastPlacement.right, c.placed.right) << c.x << "," << c.y << " to " << c.toW;
        EXPECT_EQ(fake.lastPlacement.bottom, c.placed.bottom) << c.x << "," << c.y << " to " << c.toW;
        EXPECT_EQ(displayWidth(), c.toW);
    }
}

TEST_F(WindowOps, LetterboxMarginsFollowTheDisplaySize) {
    // Each margin is half of what the display has beyond the design size, rounded down and not
    // below zero. A width of 1600 gives (1600 - 1280) / 2 = 160, 1283 gives 3 / 2 = 1, and 1024
    // gives 0.
    struct Case {
        int w, h;
        int ox, oy;
    } cases[] = {{1600, 1200, 160, 120}, {1024, 768, 0, 0}, {1600, 900, 160, 0}, {1281, 961, 0, 0}, {1283, 960, 1, 0}};
    for (const Case& c : cases) {
        // Starts each row from the same 800 x 600 window, so that no margins depend on the row
        // before.
        existingWindow(0, 0, 800, 600);
        createOrUpdateWindow(true, c.w, c.h);
        EXPECT_EQ(offsetX(), c.ox) << c.w << "x" << c.h;
        EXPECT_EQ(offsetY(), c.oy) << c.w << "x" << c.h;
        EXPECT_EQ(displayGeometry().offsetX, c.ox);
        // Keeping the size (-1) gives the same margins.
        createOrUpdateWindow(true, -1, -1);
        EXPECT_EQ(offsetX(), c.ox) << c.w << "x" << c.h << " kept";
        EXPECT_EQ(offsetY(), c.oy) << c.w << "x" << c.h << " kept";
    }
}

TEST_F(WindowOps, ModeOrSizeChangeResetsTheDeviceOnce) {
    existingWindow(100, 100, 1024, 768);
    ProbeEngine engine;
    setCanvas(&engine);
    auto* device = dynamic_cast<GfxRecordingDevice*>(Graphics::device());
    ASSERT_NE(device, nullptr);
    // Resets are compared with this starting count, so any made during set-up do not matter.
    int resets = device->resetCount();

    createOrUpdateWindow(true, 1280, 960);
    EXPECT_EQ(device->resetCount(), resets + 1);
    EXPECT_EQ(engine.restoredCount, 1);
    EXPECT_TRUE(device->params().fullscreen);
    EXPECT_EQ(device->params().backBufferWidth, 1280);
    EXPECT_TRUE(fake.styleFullscreen);
    EXPECT_EQ(fake.placements, 0) << "fullscreen places no window";

    createOrUpdateWindow(true, 1280, 960);
    EXPECT_EQ(device->resetCount(), resets + 1) << "nothing changed";
}

TEST_F(WindowOps, CloseAsksOnlyInAWindowAndQuitsOnYes) {
    // In a window, close asks once: "no" keeps the loop running and saves nothing, while "yes"
    // saves once, stops the loop and posts a quit message. Fullscreen quits without a question,
    // which the last row shows by setting the answer to "no".
    struct Case {
        bool fullscreen, yes;
        int questions;
        bool quits;
    } cases[] = {{false, false, 1, false}, {false, true, 1, true}, {true, false, 0, true}};
    for (const Case& c : cases) {
        existingWindow(10, 20, 800, 600);
        // The fake lives through the whole loop, so its counts and messages would otherwise carry
        // over from the previous row.
        fake.questions = 0;
        fake.saves = 0;
        fake.messages.clear();
        fake.answerYes = c.yes;
        platformState().display.fullscreen = c.fullscreen;
        platformState().loop.running = true;
        handleWindowMessage(WindowMessage{WindowMessageKind::Close, 0});
        EXPECT_EQ(fake.questions, c.questions);
        EXPECT_EQ(platformState().loop.running, !c.quits);
        EXPECT_EQ(fake.saves, c.quits ? 1 : 0);
        // The emptiness test has to come first, because calling front() on an empty container is
        // undefined.
        EXPECT_EQ(!fake.messages.empty() && fake.messages.front().kind == WindowMessageKind::Quit, c.quits);
    }
}

}  // namespace
