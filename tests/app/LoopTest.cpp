#include <gtest/gtest.h>

#include <thread>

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

// Another window in front takes the mouse with it: the shell lets go of the
// captured cursor and neither acquires the mouse nor moves the system
// cursor, though the cursor stays over the game's client area, until the
// focus comes back.
TEST_F(FrameLoop, MouseIsLeftAloneWhileAnotherWindowHasTheFocus) {
    start();
    struct Seen {
        int acquires;
        size_t cursorMoves;
        bool captured;
    };
    std::vector<Seen> seen;  // at each peek, before its message is handled
    quitAtPeek(11, [&](int peek) {
        seen.push_back({fake.mouseAcquires, fake.cursorMoves.size(), platformState().mouse.captured});
        // Client area (58, 90) .. (858, 690); from frame 1 on the cursor is
        // over it (frame 0 moves it to the corner as the window comes up).
        if (peek == 1) {
            fake.cursorX = 400;
            fake.cursorY = 300;
        }
        if (peek == 3) fake.loseFocus();
        if (peek == 7) fake.gainFocus();
    });
    runMainLoop();
    ASSERT_EQ(seen.size(), 12u);

    // Frame 1 captures and acquires, frame 2 parks the system cursor.
    EXPECT_TRUE(seen[3].captured);
    EXPECT_EQ(seen[3].acquires, 1);
    EXPECT_EQ(seen[3].cursorMoves, seen[2].cursorMoves + 1);
    // Focus lost at peek 3; frames 4, 5 and 6 run without it.
    EXPECT_FALSE(seen[4].captured) << "focus loss gives the cursor back";
    EXPECT_FALSE(seen[7].captured);
    EXPECT_EQ(seen[7].acquires, 1) << "no acquire without the focus";
    EXPECT_EQ(seen[7].cursorMoves, seen[3].cursorMoves) << "no warp without the focus";
    // Focus back at peek 7: frame 8 captures and acquires again, frames 9
    // and 10 park the cursor.
    EXPECT_TRUE(platformState().mouse.captured);
    EXPECT_TRUE(fake.mouseAcquired);
    EXPECT_EQ(fake.mouseAcquires, 2);
    EXPECT_EQ(fake.cursorMoves.size(), seen[7].cursorMoves + 2);
    EXPECT_EQ(engine->callNames(), (std::vector<std::string>{"entered", "exited", "entered"}));
}

// The window belongs to the main thread. A title set on another thread (the
// background loader names the screen it loads) waits for the loop's next
// iteration, the last one set winning; on the main thread it applies at once.
TEST_F(FrameLoop, TitleFromAnotherThreadReachesTheWindowOnTheMainThread) {
    start();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread([] {
        setWindowTitle("Tarrowind - starting");
        setWindowTitle("Tarrowind - loading");
    }).join();
    EXPECT_TRUE(fake.titles.empty()) << "nothing reaches the window from another thread";

    std::vector<size_t> titlesAtFrame;
    engine->onFrame = [&](int frame) {
        titlesAtFrame.push_back(fake.titles.size());
        if (frame == 0) std::thread([] { setWindowTitle("Tarrowind - menu"); }).join();
    };
    quitAtPeek(2);
    runMainLoop();
    EXPECT_EQ(titlesAtFrame, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(fake.titles, (std::vector<std::string>{"Tarrowind - loading", "Tarrowind - menu"}));
    EXPECT_EQ(fake.titleThreads, (std::vector<std::thread::id>{mainThread, mainThread}));

    setWindowTitle("Tarrowind");
    EXPECT_EQ(fake.titles.size(), 3u) << "the main thread sets it at once";
    EXPECT_EQ(fake.titles.back(), "Tarrowind");
    EXPECT_EQ(fake.titleThreads.back(), mainThread);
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
