#include <gtest/gtest.h>

#include "ProbeEngine.h"
#include "TestSupport.h"
#include "graphics/Graphics.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

int soundUpdates = 0;
float lastSoundSeconds = -1;
void countSoundUpdate(float seconds) {
    ++soundUpdates;
    lastSoundSeconds = seconds;
}

// The platform started on the fake: remembered settings for an 800 x 600
// window at (50, 60) unless a test says otherwise.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformState();
        soundUpdates = 0;
        SoundHooks hooks;
        hooks.update = countSoundUpdate;
        setSoundHooks(hooks);
        fake.settingsPresent = true;
        fake.stored = nineValues(50, 60, 0, 0, 300, 300, 800, 600, 0);
        fake.modes = {{800, 600}, {1024, 768}};
    }
    void TearDown() override {
        DezozeduVaviva::clearKeys();
        resetPlatformState();
    }
    void start() {
        ASSERT_TRUE(platformInit(&fake, 1280, 960, "Tarrowind", "Software\\Vantorel\\Tarrowind"));
        engine = std::make_unique<ProbeEngine>();
        engine->registerWithPlatform();
    }
    // Ends the loop at peek number n.
    void quitAtPeek(int n, std::function<void(int)> more = nullptr) {
        fake.onPeek = [this, n, more](int peek) {
            if (more) more(peek);
            if (peek == n) fake.postQuitMessage(0);
        };
    }
    FakePlatform fake;
    std::unique_ptr<ProbeEngine> engine;
};

TEST_F(FrameLoop, FirstFrameMeasuresNothingThenTheCounterDifference) {
    start();
    quitAtPeek(3, [this](int) { fake.counter += 250; });
    EXPECT_EQ(runMainLoop(), 0);
    ASSERT_EQ(engine->frameTimes.size(), 3u);
    EXPECT_EQ(engine->frameTimes[0], 0.0);
    EXPECT_DOUBLE_EQ(engine->frameTimes[1], 0.25);
    EXPECT_DOUBLE_EQ(engine->frameTimes[2], 0.25);
    EXPECT_EQ(soundUpdates, 3);
    EXPECT_FLOAT_EQ(lastSoundSeconds, 0.25f);
}

TEST_F(FrameLoop, WaitingMessagesAreDrainedBeforeAFrame) {
    start();
    std::vector<int> peeksAtFrames;
    engine->onFrame = [&](int) { peeksAtFrames.push_back(fake.peeks); };
    quitAtPeek(6, [this](int peek) {
        if (peek == 0)
            for (int i = 0; i < 3; ++i) fake.messages.push_back({WindowMessageKind::Paint, 0});
    });
    runMainLoop();
    // Peeks 0..2 return the three messages, peek 3 finds none: frame.
    EXPECT_EQ(peeksAtFrames, (std::vector<int>{4, 5, 6}));
}

TEST_F(FrameLoop, MinimisedWindowSkipsRunButKeepsPollingAndSound) {
    start();
    int gainedBefore = 0;
    quitAtPeek(8, [&](int peek) {
        if (peek == 2) {
            fake.minimised = true;
            gainedBefore = engine->focusGainedCount;
        }
        if (peek == 4) fake.keys.push_back({57, true});
        if (peek == 6) {
            fake.minimised = false;
            fake.cursorMoves.clear();
        }
    });
    runMainLoop();
    // Frames at peeks 0, 1, 6, 7 run; 2..5 are minimised.
    EXPECT_EQ(engine->frameTimes.size(), 4u);
    EXPECT_EQ(soundUpdates, 8);
    EXPECT_EQ(engine->focusLostCount, 1);
    EXPECT_EQ(engine->focusGainedCount, gainedBefore + 1);
    ASSERT_FALSE(fake.cursorMoves.empty());
    EXPECT_EQ(fake.cursorMoves.front(), std::make_pair(0, 0)) << "restoring moves the system cursor to 0, 0";
    EXPECT_TRUE(DezozeduVaviva::isKeyDown(57)) << "keys are polled while minimised";
}

TEST_F(FrameLoop, FirstRunAppliesDefaultsWithoutReportingAModeChange) {
    fake.settingsPresent = false;
    start();
    EXPECT_FALSE(platformState().settings.loaded);
    EXPECT_TRUE(isFullscreen());
    quitAtPeek(3, [this](int peek) {
        if (peek == 1) requestDisplaySize(1024, 768);
        if (peek == 2) setWindowedMode();
    });
    fake.desktopWidth = 1920;
    fake.desktopHeight = 1200;
    runMainLoop();
    // Frame 0 applied the first-run 800 x 600 full screen silently; frame 1
    // the new size; frame 2 the windowed mode at 1024 x 768 (same size).
    EXPECT_EQ(engine->modeChanges, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    EXPECT_FALSE(isFullscreen());
    EXPECT_EQ(displayWidth(), 1024u);
    EXPECT_EQ(fake.placements, 1) << "only the windowed mode places the window";
}

// Without remembered settings the window is made on a 640 x 480 full
// screen; the first frame then applies the first-run 800 x 600. The graphics
// device sees the same display as the shell at both steps.
TEST_F(FrameLoop, FirstRunWindowStartsOnTheSmallestDisplay) {
    fake.settingsPresent = false;
    start();
    EXPECT_EQ(fake.createCount, 1);
    EXPECT_TRUE(fake.styleFullscreen);
    EXPECT_EQ(fake.outer.width(), 640);
    EXPECT_EQ(fake.outer.height(), 480);
    EXPECT_EQ(displayGeometry().displayWidth, 640u);
    EXPECT_EQ(displayGeometry().displayHeight, 480u);
    EXPECT_TRUE(displayGeometry().fullscreen);

    quitAtPeek(1);
    runMainLoop();
    EXPECT_EQ(fake.outer.width(), 800);
    EXPECT_EQ(displayGeometry().displayWidth, 800u);
    EXPECT_EQ(displayGeometry().displayHeight, 600u);
    EXPECT_TRUE(displayGeometry().fullscreen);
}

TEST_F(FrameLoop, CursorEnteringTheClientAreaIsCaptured) {
    start();
    // Window: outer (50, 60), client (58, 90) .. (858, 690).
    quitAtPeek(3, [this](int peek) {
        if (peek == 1) {
            fake.cursorX = 858;  // right edge counts as inside
            fake.cursorY = 300;
        }
    });
    runMainLoop();
    EXPECT_TRUE(platformState().mouse.captured);
    EXPECT_EQ(engine->callNames().front(), "entered");
    EXPECT_EQ(engine->calls.front().event.x, 400) << "entered gets client pixels of the start position";
    EXPECT_TRUE(fake.mouseAcquired);
    EXPECT_EQ(platformState().mouse.record.x, 800);
    EXPECT_EQ(platformState().mouse.record.y, 210);
    EXPECT_EQ(platformState().window.x, 50);
}

TEST_F(FrameLoop, WindowThatCannotBeCreatedRunsNoFrames) {
    fake.createFails = true;
    EXPECT_FALSE(platformInit(&fake, 1280, 960, "Tarrowind", "Software\\Vantorel\\Tarrowind"));
    EXPECT_FALSE(platformState().loop.running);
    ProbeEngine probe;
    probe.registerWithPlatform();
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_TRUE(probe.frameTimes.empty());
    EXPECT_EQ(fake.peeks, 0);
}

TEST_F(FrameLoop, QuitFromTheEngineSavesAndEndsTheLoop) {
    start();
    engine->onFrame = [](int frame) {
        if (frame == 1) quitApplication();
    };
    fake.onPeek = [this](int peek) {
        if (peek > 50) fake.postQuitMessage(0);  // safety net
    };
    runMainLoop();
    EXPECT_EQ(engine->frameTimes.size(), 2u);
    EXPECT_EQ(fake.saves, 1);
    EXPECT_EQ(fake.storedValue("ResX"), 800);
    EXPECT_EQ(fake.storedValue("Fullscreen"), 0);
    EXPECT_FALSE(fake.visible);
    // A close request still queued when the window goes neither asks nor
    // saves again.
    fake.messages.push_back({WindowMessageKind::Close, 0});
    fake.messages.push_back({WindowMessageKind::KillFocus, 0});
    int lostBefore = engine->focusLostCount;
    platformShutdown();
    EXPECT_FALSE(fake.window);
    EXPECT_FALSE(fake.inputOpen);
    EXPECT_EQ(fake.questions, 0);
    EXPECT_EQ(fake.saves, 1);
    EXPECT_EQ(engine->focusLostCount, lostBefore + 1);
}

// Drawing a frame through the recording device.
class FrameDrawing : public FrameLoop {
protected:
    GfxRecordingDevice* device() { return dynamic_cast<GfxRecordingDevice*>(Graphics::device()); }
};

TEST_F(FrameDrawing, LetterboxBarsOnlyAroundAWiderFullscreenPicture) {
    fake.stored = nineValues(0, 0, 0, 0, 300, 300, 1600, 900, 1);
    start();
    ASSERT_NE(device(), nullptr);
    device()->clearRecords();
    engine->renderFrame();
    const auto& clears = device()->clears();
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].colour, 0xFF0000FFu) << "paint clears to blue first";
    ASSERT_EQ(clears[1].rects.size(), 4u);
    EXPECT_EQ(clears[1].colour, 0u);
    const GfxRect expected[4] = {{0, 0, 1600, 0}, {0, 900, 1600, 900}, {0, 0, 160, 900}, {1440, 0, 1600, 900}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(clears[1].rects[i].x1, expected[i].x1) << i;
        EXPECT_EQ(clears[1].rects[i].y1, expected[i].y1) << i;
        EXPECT_EQ(clears[1].rects[i].x2, expected[i].x2) << i;
        EXPECT_EQ(clears[1].rects[i].y2, expected[i].y2) << i;
    }
    EXPECT_EQ(device()->presentCount(), 1);
}

TEST_F(FrameDrawing, NoBarsAtTheDesignAspectOrInAWindow) {
    for (auto values :
         {nineValues(0, 0, 0, 0, 300, 300, 1024, 768, 1), nineValues(0, 0, 0, 0, 300, 300, 1600, 1200, 0)}) {
        resetPlatformState();
        fake = FakePlatform{};
        fake.settingsPresent = true;
        fake.stored = values;
        engine.reset();
        start();
        device()->clearRecords();
        engine->renderFrame();
        EXPECT_EQ(device()->clears().size(), 1u);
        EXPECT_EQ(device()->presentCount(), 1);
    }
}

TEST_F(FrameDrawing, LostDeviceSkipsDrawingAndResetDrawsNothingThatFrame) {
    start();
    GfxRecordingDevice* d = device();
    ASSERT_NE(d, nullptr);
    int restoredBefore = engine->restoredCount;
    d->clearRecords();
    int presents = d->presentCount();

    d->forceCooperativeLevel(GfxResult::DeviceLost);
    engine->renderFrame();
    EXPECT_TRUE(engine->deviceLost);
    EXPECT_EQ(d->presentCount(), presents);

    d->forceCooperativeLevel(GfxResult::DeviceNotReset);
    int resets = d->resetCount();
    engine->renderFrame();
    EXPECT_EQ(d->resetCount(), resets + 1);
    EXPECT_EQ(engine->restoredCount, restoredBefore + 1);
    EXPECT_FALSE(engine->deviceLost);
    EXPECT_EQ(d->presentCount(), presents);
    EXPECT_TRUE(d->drawCalls().empty());

    d->forceCooperativeLevel(GfxResult::Ok);
    engine->renderFrame();
    EXPECT_EQ(d->presentCount(), presents + 1);
}

}  // namespace
