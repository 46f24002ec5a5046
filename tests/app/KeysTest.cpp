/*
 * Checks how device input turns into key events, key states and clicks. One fixture feeds events
 * to the engine and reads the key table and queue back; the other puts the fake platform under the
 * device polls and records the events they send to a listener. The remaining tests call the scan
 * code, hat and click functions directly. Key and platform state outlive a single test, so each
 * fixture resets the state it uses before and after every test.
 */
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ProbeEngine.h"
#include "TestSupport.h"
#include "platform/window/ScanCodes.h"

namespace {

// The table and queue are reached without an engine object, so a fresh engine does not empty them.
// Without the clearing, a key held in one test would still be down in the next.
class KeyState : public ::testing::Test {
protected:
    void SetUp() override { DezozeduVaviva::clearKeys(); }
    void TearDown() override { DezozeduVaviva::clearKeys(); }

    // popKey answers -1 once the queue is empty. Draining does not release anything, so the table
    // can still be checked afterwards.
    std::vector<int> drainQueue() {
        std::vector<int> keys;
        int key;
        while ((key = DezozeduVaviva::popKey()) != -1) keys.push_back(key);
        return keys;
    }
    ProbeEngine engine;
};

// A keyboard press queues its code and a release the negated code. Pad codes queue the same value
// both ways, with 0x8000 added: button 3 is 256 + 3 = 259 and is queued as 33027. Events from pad
// 1 leave no trace in either the queue or the table.
TEST_F(KeyState, ListenerEventsBecomeTableEntriesAndQueuedCodes) {
    struct Step {
        bool press;
        KeyEvent event;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> queued;
        // Codes still down after the steps; every other code in the table must be up.
        std::vector<int> heldAfter;
    } cases[] = {
        {"key press and release", {{true, {30, 0}}, {false, {30, 0}}}, {30, -30}, {}},
        {"several keys in one frame", {{true, {1, 0}}, {true, {57, 0}}, {true, {200, 0}}}, {1, 57, 200}, {1, 57, 200}},
        {"pad 0 button 3", {{true, {259, 0}}, {false, {259, 0}}}, {259 | 0x8000, 259 | 0x8000}, {}},
        {"pad 0 hat right held", {{true, {269, 0}}}, {269 | 0x8000}, {269}},
        {"pad 1 is beyond the table", {{true, {256, 1}}, {false, {259, 1}}}, {}, {}},
    };
    for (const Case& c : cases) {
        // All cases share one test body, so SetUp does not run between them.
        DezozeduVaviva::clearKeys();
        for (const Step& step : c.steps) {
            if (step.press)
                engine.keyPressed(step.event);
            else
                engine.keyReleased(step.event);
        }
        EXPECT_EQ(drainQueue(), c.queued) << c.name;
        for (int code = 0; code < DezozeduVaviva::kKeyCodes; ++code) {
            bool held = std::find(c.heldAfter.begin(), c.heldAfter.end(), code) != c.heldAfter.end();
            EXPECT_EQ(DezozeduVaviva::isKeyDown(code), held) << c.name << " code " << code;
            EXPECT_EQ(DezozeduVaviva::isKeyUp(code), !held) << c.name << " code " << code;
        }
        EXPECT_EQ(DezozeduVaviva::isAnyKeyDown(), !c.heldAfter.empty()) << c.name;
    }
}

TEST_F(KeyState, CodesOutsideTheTableChangeNothing) {
    // 270 is the first code past the table. 0x10000 | 30 would pass for key 30 if it were cut to
    // 16 bits.
    for (int code : {270, 1000, 0x10000 | 30, -1, -300}) {
        engine.keyDown(code);
        engine.keyUp(code);
    }
    EXPECT_FALSE(DezozeduVaviva::hasQueuedKey());
    EXPECT_FALSE(DezozeduVaviva::isAnyKeyDown());
    EXPECT_FALSE(DezozeduVaviva::isKeyDown(-1));
    // Nothing is held, yet the answer is false: a code outside the table does not count as up,
    // whereas a released key inside it does.
    EXPECT_FALSE(DezozeduVaviva::isKeyUp(270));
}

TEST_F(KeyState, QueueHoldsTheFirst256InOrderThenReportsEmpty) {
    // The codes run from 1 to 200 and start over, so from the 201st press on the keys are already
    // down and are still queued. The last entry kept is number 255, code 56; the remaining 44
    // presses are dropped.
    for (int i = 0; i < 300; ++i) engine.keyDown(1 + i % 200);
    std::vector<int> keys = drainQueue();
    ASSERT_EQ(keys.size(), 256u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(keys[i], 1 + i % 200) << i;
    EXPECT_EQ(DezozeduVaviva::popKey(), -1);
    EXPECT_FALSE(DezozeduVaviva::hasQueuedKey());

    engine.keyDown(5);
    DezozeduVaviva::clearKeyQueue();
    EXPECT_EQ(DezozeduVaviva::popKey(), -1);
    EXPECT_TRUE(DezozeduVaviva::isKeyDown(5)) << "clearing the queue keeps the table";
    DezozeduVaviva::clearKeyStates();
    EXPECT_FALSE(DezozeduVaviva::isAnyKeyDown());
}

// Keys that repeat another key's function lie 128 higher, such as keypad Enter at 28 + 128 = 156.
// Unknown, negative and past-the-end SDL codes give 0, which means no code.
TEST(ScanCodeTable, MapsKeysToTheirPcCodes) {
    const std::map<int, int> expected = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_7, 8},
        {SDL_SCANCODE_8, 9},           {SDL_SCANCODE_9, 10},       {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_RETURN, 28},     {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F4, 62},         {SDL_SCANCODE_F6, 64},      {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_F11, 87},        {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DOWN, 208},      {SDL_SCANCODE_LEFT, 203},   {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_A, 30},          {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_KP_ENTER, 156},  {SDL_SCANCODE_RCTRL, 157},  {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_KP_0, 82},       {SDL_SCANCODE_UNKNOWN, 0},  {-5, 0},
        {SDL_NUM_SCANCODES, 0},
    };
    for (const auto& [sdl, pc] : expected) EXPECT_EQ(pcScanCodeFromSdl(sdl), pc) << "SDL scancode " << sdl;
}

TEST(ScanCodeTable, IsCompleteAndUnambiguous) {
    // Every key of a full PC keyboard has a code.
    std::vector<int> mustHave;
    // SDL numbers the digits 1 to 9 and then 0, straight after Z, so the range ends at 0.
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_0; ++s) mustHave.push_back(s);  // letters, digits
    for (int s = SDL_SCANCODE_RETURN; s <= SDL_SCANCODE_KP_PERIOD; ++s)
        if (s != SDL_SCANCODE_NONUSHASH) mustHave.push_back(s);  // punctuation, F1..F12, editing, keypad
    for (int s = SDL_SCANCODE_LCTRL; s <= SDL_SCANCODE_RGUI; ++s) mustHave.push_back(s);
    for (int s : mustHave) EXPECT_NE(pcScanCodeFromSdl(s), 0) << "SDL scancode " << s;

    // Two keys share a code only where they are the same key on different
    // boards or the same function under two names.
    const std::set<std::pair<int, int>> aliases = {
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH},
        {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE},
        {SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SYSREQ},
        {SDL_SCANCODE_APPLICATION, SDL_SCANCODE_MENU},
    };
    int count = 0;
    const ScanCodePair* table = scanCodeTable(count);
    std::map<int, int> firstWithCode;
    std::set<int> seenSdl;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(seenSdl.insert(table[i].sdl).second) << "SDL scancode listed twice: " << table[i].sdl;
        // 0 means no code and gamepad codes begin at 256, so a key must stay between them.
        EXPECT_GE(table[i].pc, 1);
        EXPECT_LE(table[i].pc, 255);
        // The emplace keeps the first key listed for a code, and each later key with that code is
        // compared with that first one.
        auto [it, fresh] = firstWithCode.emplace(table[i].pc, table[i].sdl);
        if (!fresh) {
            auto pair = std::minmax(it->second, table[i].sdl);
            // Both orders are looked up, so an alias may be written either way round.
            bool known = aliases.count({pair.first, pair.second}) || aliases.count({pair.second, pair.first});
            EXPECT_TRUE(known) << "code " << table[i].pc << " used by " << it->second << " and " << table[i].sdl;
        }
    }
}

class DevicePolls : public ::testing::Test {
protected:
    struct Recorder : KeyListener {
        std::vector<std::tuple<bool, int, int>> events;  // pressed, code, device
        void keyPressed(KeyEvent e) override { events.emplace_back(true, e.code, e.device); }
        void keyReleased(KeyEvent e) override { events.emplace_back(false, e.code, e.device); }
    };
    void SetUp() override {
        resetPlatformState();
        // The global state now points at members of this fixture, which end with the test; hence
        // the second reset in TearDown.
        platformState().native = &fake;
        setKeyListener(&recorder);
    }
    void TearDown() override { resetPlatformState(); }
    // A held button is the byte 0x80. The hat is an angle in hundredths of a degree, clockwise
    // from 0 for up, or kHatCentred.
    static GamepadState pad(std::initializer_list<int> held, uint32_t hat) {
        GamepadState s;
        for (int b : held) s.buttons[b] = 0x80;
        s.hat = hat;
        return s;
    }
    FakePlatform fake;
    Recorder recorder;
};

TEST_F(DevicePolls, KeyboardDeliversBufferedEventsInOrderFiftyPerPoll) {
    fake.keyboardAcquired = false;
    fake.keys.push_back({30, true});
    pollKeyboard();
    EXPECT_EQ(fake.keyboardAcquires, 1);
    EXPECT_TRUE(recorder.events.empty()) << "the poll that acquires reports nothing";

    // The refused read left key 30 in the queue; it would otherwise come ahead of the sixty
    // records below.
    fake.keys.clear();
    // Odd codes are presses and even codes releases. The first poll takes codes 1 to 50, the
    // second the ten left over.
    for (int i = 0; i < 60; ++i) fake.keys.push_back({1 + i, i % 2 == 0});
    pollKeyboard();
    ASSERT_EQ(recorder.events.size(), 50u);
    EXPECT_EQ(recorder.events[0], std::make_tuple(true, 1, 0));
    EXPECT_EQ(recorder.events[1], std::make_tuple(false, 2, 0));
    pollKeyboard();
    ASSERT_EQ(recorder.events.size(), 60u);
    EXPECT_EQ(recorder.events[59], std::make_tuple(false, 60, 0));
}

TEST_F(DevicePolls, GamepadButtonsAndHatBecomeKeyEventsPerPad) {
    fake.pads = {pad({}, kHatCentred), pad({}, kHatCentred)};
    pollGamepads();
    EXPECT_TRUE(recorder.events.empty()) << "a centred pad at rest reports nothing";

    // Button b is reported as 256 + b, buttons before the hat and pad 0 before pad 1. Hat angle 0
    // is up, code 266.
    fake.pads = {pad({0, 9, 12}, 0), pad({3}, kHatCentred)};
    pollGamepads();
    using E = std::tuple<bool, int, int>;
    EXPECT_EQ(recorder.events, (std::vector<E>{E{true, 256, 0}, E{true, 265, 0}, E{true, 266, 0}, E{true, 259, 1}}))
        << "button 12 is beyond the ten reported";

    recorder.events.clear();
    // Only differences from the last poll are reported. Button 9 stays held and the hat keeps up
    // while adding right, so neither 265 nor 266 appears again.
    fake.pads = {pad({9}, 4500), pad({}, kHatCentred)};
    pollGamepads();
    EXPECT_EQ(recorder.events, (std::vector<E>{E{false, 256, 0}, E{true, 269, 0}, E{false, 259, 1}}));
}

TEST_F(DevicePolls, GamepadFailuresSkipOrStopThePoll) {
    fake.pads = {pad({1}, kHatCentred), pad({1}, kHatCentred), pad({1}, kHatCentred)};
    fake.padPollFails = {true, false, false};
    fake.padReadFails = {false, true, false};
    pollGamepads();
    EXPECT_TRUE(recorder.events.empty()) << "pad 0 failed its poll, pad 1 its read, which ends the frame's polling";
    // Pad 0 is skipped before its read and pad 2 is never reached, so the one read is pad 1's
    // failed attempt.
    EXPECT_EQ(fake.padReads, 1);

    fake.padPollFails = {false, false, false};
    fake.padReadFails = {false, false, false};
    pollGamepads();
    // The failed poll stored nothing as held, so button 1 is a new press on all three pads.
    EXPECT_EQ(recorder.events.size(), 3u);
}

// An angle stands for one or two held directions, and only those that differ between the two
// readings are reported. The lists are compared in order, so a release may come before or after a
// press depending on its direction. A reading such as 1234 counts as no direction.
TEST(HatRule, ReportsEnteredAndLeftDirectionsInFixedOrder) {
    struct Case {
        uint32_t from, to;
        std::vector<std::pair<int, bool>> expected;
    } cases[] = {
        {0, 4500, {{269, true}}},      // up -> up-right: right only
        {4500, 9000, {{266, false}}},  // up-right -> right: release up only
        {kHatCentred, 0, {{266, true}}},
        {kHatCentred, 31500, {{266, true}, {268, true}}},  // up-left: up, then left
        {9000, 27000, {{269, false}, {268, true}}},
        {13500, 22500, {{269, false}, {268, true}}},  // down stays held
        {0, kHatCentred, {{266, false}}},
        {18000, 18000, {}},
        {kHatCentred, 1234, {}},  // a reading in no set
    };
    for (const Case& c : cases) {
        // Four entries are enough even when every direction changes, as from up-right (4500) to
        // down-left (22500).
        HatChange out[4];
        int n = hatChanges(c.from, c.to, out);
        std::vector<std::pair<int, bool>> got;
        for (int i = 0; i < n; ++i) got.emplace_back(out[i].code, out[i].pressed);
        EXPECT_EQ(got, c.expected) << c.from << " -> " << c.to;
    }
}

// Each axis is compared on its own: (9, 9) is a click although the straight distance is over 12
// pixels. Both limits are exclusive, so 10 pixels or 300 ms is already too much. Elapsed time is
// an unsigned difference, which stays right across a wrap: 0x20 - 0xFFFFFF00 gives 0x120.
TEST(ClickRule, NeedsLessThanTenPixelsAndLessThan300Milliseconds) {
    struct Case {
        int dx, dy;
        uint32_t pressTick, releaseTick;
        bool click;
    } cases[] = {
        {9, 9, 1000, 1299, true},   {-9, -9, 1000, 1299, true},
        {10, 0, 1000, 1001, false}, {0, -10, 1000, 1001, false},
        {0, 0, 1000, 1300, false},  {0, 0, 0xFFFFFF00u, 0x20u, true},  // the tick counter wrapped: 288 ms
    };
    for (const Case& c : cases)
        EXPECT_EQ(isClick(100, 100, c.pressTick, 100 + c.dx, 100 + c.dy, c.releaseTick), c.click)
            << c.dx << "," << c.dy << " after " << (c.releaseTick - c.pressTick) << " ms";
}

}  // namespace
