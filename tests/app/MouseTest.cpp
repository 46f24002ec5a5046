/*
 * Feeds raw mouse input to pollMouse and checks what the engine is told about it. The tests queue
 * relative axis steps and button changes in a fake platform and poll; the results are then read
 * from the calls the probe engine recorded, the global platform state and the moves made to the
 * system cursor. The global record holds client pixels, while moved, dragged, pressed and released
 * events carry design coordinates. That state is shared by the whole process, so the fixture
 * resets it before and after a test.
 */
#include <gtest/gtest.h>

#include "ProbeEngine.h"
#include "TestSupport.h"

namespace {

// A captured mouse over an 800 x 600 window whose outer rectangle starts at
// (100, 100); the client area starts at (108, 130). Design space 1280 x 960.
class CapturedMouse : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformState();
        PlatformState& s = platformState();
        s.native = &fake;
        s.display.designWidth = 1280;
        s.display.designHeight = 960;
        s.display.displayWidth = 800;
        s.display.displayHeight = 600;
        s.display.fullscreen = false;
        s.window.x = 100;
        s.window.y = 100;
        s.mouse.captured = true;
        s.mouse.record.x = 400;
        s.mouse.record.y = 300;
        fake.window = true;
        // The outer rectangle is 816 x 638 around an 800 x 600 client area: 8 pixels of frame at
        // the left, right and bottom, 30 at the top. A client position becomes a screen position
        // by adding 108 and 130.
        fake.outer = ScreenRect{100, 100, 916, 738};
        fake.mouseAcquired = true;
        setMouseListener(&engine);
        setMouseMotionListener(&engine);
    }
    // The global state points at fake and engine, which are members of the fixture. googletest
    // destroys the fixture after TearDown, so the reset runs while both still exist.
    void TearDown() override { resetPlatformState(); }

    // Replaces the windowed values from SetUp, so it has to run after it. The offsets are the
    // margins left of and above the picture; the mouse record stays at 400, 300.
    void useFullscreen(unsigned width, unsigned height, int ox, int oy) {
        PlatformState& s = platformState();
        s.display.fullscreen = true;
        s.display.displayWidth = width;
        s.display.displayHeight = height;
        s.display.offsetX = ox;
        s.display.offsetY = oy;
        s.window.x = 0;
        s.window.y = 0;
        fake.styleFullscreen = true;
        fake.outer = ScreenRect{0, 0, static_cast<int>(width), static_cast<int>(height)};
    }

    FakePlatform fake;
    ProbeEngine engine;
};

TEST_F(CapturedMouse, FirstPollAfterCaptureTakesOverTheSystemCursor) {
    fake.mouseAcquired = false;
    // Screen position 508, 430 is 400, 300 in the client area. The queued step must be dropped: if
    // it were added, the record would end at x 450.
    fake.cursorX = 508;
    fake.cursorY = 430;
    fake.buttonsHeld = 1;
    fake.mouseEvents.push_back({MouseObject::AxisX, 50});  // stale, from before
    pollMouse();
    const PlatformState& s = platformState();
    EXPECT_EQ(s.mouse.record.x, 400);
    EXPECT_EQ(s.mouse.record.y, 300);
    EXPECT_EQ(s.mouse.heldButtons, 1);
    EXPECT_TRUE(fake.mouseAcquired);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(CapturedMouse, RelativeMovesAndButtonsArriveInDesignCoordinates) {
    fake.mouseEvents = {{MouseObject::AxisX, 10}, {MouseObject::AxisY, -20}, {MouseObject::Button0, 0x80},
                        {MouseObject::AxisX, 5},  {MouseObject::Other, 120}, {MouseObject::Button0, 0}};
    pollMouse();
    EXPECT_EQ(engine.callNames(),
              (std::vector<std::string>{"moved", "moved", "pressed", "dragged", "released", "clicked"}));
    // The scale is 1280 / 800 = 960 / 600 = 1.6, so x 410 becomes 656 and y 280 becomes 448. dx
    // and dy stay in unscaled pixels, and an axis keeps its last step until it moves again, which
    // is why the press still carries 10, -20. The clicked call gets the kind of the release, and
    // the Other object causes no call.
    struct Expect {
        int x, y, kind, button, dx, dy;
    } expected[] = {
        {656, 480, MouseMovedKind, 0, 10, 0},     {656, 448, MouseMovedKind, 0, 10, -20},
        {656, 448, MousePressedKind, 1, 10, -20}, {664, 448, MouseDraggedKind, 1, 5, -20},
        {664, 448, MouseReleasedKind, 1, 5, -20}, {664, 448, MouseReleasedKind, 1, 5, -20},
    };
    for (size_t i = 0; i < engine.calls.size(); ++i) {
        const MouseEvent& e = engine.calls[i].event;
        EXPECT_EQ(e.x, expected[i].x) << i;
        EXPECT_EQ(e.y, expected[i].y) << i;
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.button, expected[i].button) << i;
        EXPECT_EQ(e.dx, expected[i].dx) << i;
        EXPECT_EQ(e.dy, expected[i].dy) << i;
    }
    // The record keeps client pixels between calls, and the hidden system
    // cursor is parked inside the window.
    EXPECT_EQ(platformState().mouse.record.x, 415);
    EXPECT_EQ(platformState().mouse.record.y, 280);
    // The parking place is the window position 100, 100 plus half the display size, 400 and 300.
    ASSERT_FALSE(fake.cursorMoves.empty());
    EXPECT_EQ(fake.cursorMoves.back(), std::make_pair(500, 400));
}

TEST_F(CapturedMouse, ClickNeedsShortDistanceAndTime) {
    // Both limits are exclusive: 9 pixels in 299 ms is a click, while 10 pixels or 300 ms alone
    // rules it out. The sign of the move doesn't matter.
    struct Case {
        int move;
        uint32_t milliseconds;
        bool click;
    } cases[] = {{9, 299, true}, {10, 0, false}, {0, 300, false}, {-9, 0, true}};
    for (const Case& c : cases) {
        engine.calls.clear();
        fake.ticks = 5000;
        fake.mouseEvents = {{MouseObject::Button1, 0x80}, {MouseObject::AxisX, c.move}};
        pollMouse();
        fake.ticks = 5000 + c.milliseconds;
        fake.mouseEvents = {{MouseObject::Button1, 0x00}};
        pollMouse();
        // A step of 0 still arrives as dragged, so the first three names are the same in all
        // cases.
        std::vector<std::string> expected{"pressed", "dragged", "released"};
        if (c.click) expected.push_back("clicked");
        EXPECT_EQ(engine.callNames(), expected) << c.move << " px, " << c.milliseconds << " ms";
        // Buttons are numbered from 1 in events: Button1 is reported as 2.
        EXPECT_EQ(engine.calls.back().event.button, 2);
        EXPECT_EQ(platformState().mouse.heldButtons, 0);
    }
}

TEST_F(CapturedMouse, ReleaseWithoutPressKeepsTheButtonCountAtZero) {
    // The step after the release shows why the count matters: with no button held it must arrive
    // as moved, not dragged.
    fake.mouseEvents = {{MouseObject::Button0, 0}, {MouseObject::AxisX, 3}};
    pollMouse();
    EXPECT_EQ(engine.callNames(), (std::vector<std::string>{"released", "moved"}));
    EXPECT_EQ(platformState().mouse.heldButtons, 0);
}

TEST_F(CapturedMouse, CrossingTheWindowEdgeReleasesTheCursorOnce) {
    platformState().mouse.record.x = 795;
    // 795 + 10 = 805 lies past the width of 800, so the first step ends the capture. The other two
    // steps must cause neither a call nor a second cursor move.
    fake.mouseEvents = {{MouseObject::AxisX, 10}, {MouseObject::AxisX, 30}, {MouseObject::AxisY, 5}};
    pollMouse();
    EXPECT_EQ(engine.callNames(), std::vector<std::string>{"exited"});
    EXPECT_EQ(engine.calls[0].event.x, 795) << "exited gets client pixels";
    EXPECT_FALSE(platformState().mouse.captured);
    EXPECT_FALSE(fake.mouseAcquired);
    ASSERT_EQ(fake.cursorMoves.size(), 1u) << "no parking after a release";
    EXPECT_EQ(fake.cursorMoves[0], std::make_pair(108 + 805, 130 + 300));

    // Across the top edge likewise.
    SetUp();
    // SetUp leaves the engine's list and the fake's cursor moves alone, so the calls are cleared
    // by hand and the last cursor move is the one compared.
    engine.calls.clear();
    fake.mouseEvents = {{MouseObject::AxisY, -301}};
    pollMouse();
    EXPECT_EQ(engine.callNames(), std::vector<std::string>{"exited"});
    EXPECT_EQ(fake.cursorMoves.back(), std::make_pair(108 + 400, 130 - 1));
}

// A drag that leaves the window ends there: a button release later in the
// same read still reaches the listener. Nothing new starts outside it: the
// rest of the read's movement and presses belong to the system cursor.
TEST_F(CapturedMouse, ReleaseLaterInTheReadThatLeavesTheWindowStillArrives) {
    fake.ticks = 1000;
    // 400 + 390 = 790 is still inside the window, and 790 x 1.6 = 1264 is the design position the
    // later release must report.
    fake.mouseEvents = {{MouseObject::Button0, 0x80}, {MouseObject::AxisX, 390}};
    pollMouse();
    ASSERT_EQ(platformState().mouse.heldButtons, 1);
    engine.calls.clear();

    fake.ticks = 1100;
    // 790 + 20 = 810 leaves the window. The step of -30 would lead back to 780, but it must not
    // resume the capture. No clicked follows the release, as the drag covered far more than 9
    // pixels.
    fake.mouseEvents = {{MouseObject::AxisX, 20},
                        {MouseObject::AxisX, -30},
                        {MouseObject::Button1, 0x80},
                        {MouseObject::Button0, 0x00}};
    pollMouse();
    EXPECT_EQ(engine.callNames(), (std::vector<std::string>{"exited", "released"}));
    ASSERT_EQ(engine.calls.size(), 2u);
    const MouseEvent& released = engine.calls[1].event;
    EXPECT_EQ(released.kind, MouseReleasedKind);
    EXPECT_EQ(released.button, 1);
    EXPECT_EQ(released.x, 1264) << "the release comes where the virtual cursor last was, in design space";
    EXPECT_EQ(platformState().mouse.heldButtons, 0);
    EXPECT_FALSE(platformState().mouse.captured);
    EXPECT_EQ(fake.cursorMoves.size(), 2u) << "parked after the first read, moved to the crossing point once";
}

TEST_F(CapturedMouse, FullscreenClampsToTheDisplayAndNeverReleases) {
    useFullscreen(800, 600, 0, 0);
    fake.mouseEvents = {{MouseObject::AxisX, 1000}, {MouseObject::AxisY, -1000}};
    pollMouse();
    EXPECT_EQ(engine.callNames(), (std::vector<std::string>{"moved", "moved"}));
    // 400 + 1000 stops at 800, the display width itself, so the design position is 1280 and not
    // 1279. Upwards, 300 - 1000 stops at 0.
    EXPECT_EQ(engine.calls[1].event.x, 1280);
    EXPECT_EQ(engine.calls[1].event.y, 0);
    EXPECT_TRUE(platformState().mouse.captured);
    EXPECT_EQ(fake.cursorMoves.back(), std::make_pair(400, 300));
}

TEST_F(CapturedMouse, LetterboxedFullscreenMapsThePictureNotTheMargins) {
    useFullscreen(1600, 900, 160, 0);
    // With 160 pixels of margin on both sides the picture is 1600 - 320 = 1280 pixels wide, so
    // design x is pixel x minus 160. Vertically, 450 x 960 / 900 = 480.
    struct Case {
        int pixelX, designX;
    } cases[] = {{160, 0}, {800, 640}, {1439, 1279}};
    for (const Case& c : cases) {
        engine.calls.clear();
        // Starts one pixel to the left, so that the step of 1 lands on pixelX.
        platformState().mouse.record.x = c.pixelX - 1;
        platformState().mouse.record.y = 450;
        fake.mouseEvents = {{MouseObject::AxisX, 1}};
        pollMouse();
        ASSERT_EQ(engine.calls.size(), 1u);
        EXPECT_EQ(engine.calls[0].event.x, c.designX) << c.pixelX;
        EXPECT_EQ(engine.calls[0].event.y, 480);
    }
}

}  // namespace
