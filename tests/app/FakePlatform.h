/*
 * Implements NativePlatform entirely in memory, so the shell code can run without a real window,
 * clock or device. Tests write the public fields to choose what the overrides answer, and read the
 * counters and lists that the overrides fill to see what was asked of them. Nothing moves by
 * itself: time, cursor and queues change through the test or through a call on the fake. Posted
 * quits and focus changes join the same queue that peekMessage empties, so they arrive in order
 * with the scripted messages.
 */
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/NativePlatform.h"

// A scripted stand-in for the operating system: a window that is only a
// rectangle, a message queue the test fills, a clock the test moves, and
// input devices fed from queues.
class FakePlatform : public NativePlatform {
public:
    // clock
    int64_t counter = 5000;
    // At 1000 counts a second, adding 250 to counter is a quarter of a second. The counter and
    // ticks are not linked, so a test that needs both clocks to advance must move both.
    int64_t frequency = 1000;
    uint32_t ticks = 0;
    int64_t performanceCounter() override { return counter; }
    int64_t performanceFrequency() override { return frequency; }
    uint32_t tickCount() override { return ticks; }

    // window
    bool window = false;
    // Makes createWindow return false before it touches the window, its rectangle or createCount.
    bool createFails = false;
    bool styleFullscreen = false;
    ScreenRect outer{};
    // Four border widths (left, top, right, bottom), not a position on the screen.
    ScreenRect margins{8, 30, 8, 8};
    bool minimised = false;
    bool visible = false;
    int createCount = 0;
    int styleChanges = 0;
    int placements = 0;
    ScreenRect lastPlacement{};
    bool console = false;
    ScreenRect consoleArea{};
    std::vector<ScreenRect> consolePlacements;

    ScreenRect frameMargins(bool fullscreen) override { return fullscreen ? ScreenRect{} : margins; }
    // The rectangle is stored as the outer one, so the caller must already have added the frame
    // margins. The window is not marked visible here; placeWindow and showWindow do that.
    bool createWindow(const char*, bool fullscreen, const ScreenRect& rect) override {
        if (createFails) return false;
        window = true;
        ++createCount;
        styleFullscreen = fullscreen;
        outer = rect;
        return true;
    }
    bool hasWindow() const override { return window; }
    // Windowed, the top left corner stays and the size is the client size plus the frame. 800 x
    // 600 at (50, 60) ends at 50 + 800 + 8 + 8 = 866 and 60 + 600 + 30 + 8 = 698. Full screen
    // moves the window to (0, 0). Neither counts as a placement.
    void setWindowStyle(bool fullscreen, int clientWidth, int clientHeight) override {
        ++styleChanges;
        styleFullscreen = fullscreen;
        ScreenRect m = frameMargins(fullscreen);
        if (fullscreen)
            outer = ScreenRect{0, 0, clientWidth, clientHeight};
        else
            outer.right = outer.left + clientWidth + m.left + m.right,
            outer.bottom = outer.top + clientHeight + m.top + m.bottom;
    }
    void placeWindow(const ScreenRect& rect) override {
        ++placements;
        lastPlacement = rect;
        outer = rect;
        visible = true;
    }
    ScreenRect windowRect() override { return outer; }
    // Screen coordinates, worked out from the style last applied: an outer corner of (50, 60)
    // gives a client corner of (58, 90) in a window and stays (50, 60) in full screen.
    ScreenRect clientRect() override {
        ScreenRect m = frameMargins(styleFullscreen);
        return ScreenRect{outer.left + m.left, outer.top + m.top, outer.right - m.right, outer.bottom - m.bottom};
    }
    bool isMinimised() override { return minimised; }
    void showWindow(bool show) override { visible = show; }
    void redrawWindow() override {}
    // Answers whether there was a window to destroy, so a second call returns false.
    bool destroyWindow() override {
        bool had = window;
        window = false;
        return had;
    }
    bool consoleRect(ScreenRect& out) override {
        if (console) out = consoleArea;
        return console;
    }
    void placeConsole(const ScreenRect& rect) override { consolePlacements.push_back(rect); }

    // messages: onPeek runs before every peek, so a test can script what
    // happens at each loop iteration.
    std::deque<WindowMessage> messages;
    std::function<void(int)> onPeek;
    int peeks = 0;
    // The hook gets the number of earlier peeks, 0 at the first one. It runs before the queue is
    // looked at, so a message it pushes onto an empty queue is returned by this same peek.
    bool peekMessage(WindowMessage& out) override {
        if (onPeek) onPeek(peeks);
        ++peeks;
        if (messages.empty()) return false;
        out = messages.front();
        messages.pop_front();
        return true;
    }
    void postQuitMessage(int code) override { messages.push_back(WindowMessage{WindowMessageKind::Quit, code}); }

    // Another window coming to the front: the mouse, a foreground-only
    // device, loses its acquisition at once, and the window is told by a
    // message. Getting the focus back only sends the message.
    void loseFocus() {
        mouseAcquired = false;
        messages.push_back(WindowMessage{WindowMessageKind::KillFocus, 0});
    }
    void gainFocus() { messages.push_back(WindowMessage{WindowMessageKind::SetFocus, 0}); }

    // desktop
    int cursorX = -5000, cursorY = -5000;
    // Records moves made through setCursorPosition; a test that writes cursorX or cursorY directly
    // leaves no entry.
    std::vector<std::pair<int, int>> cursorMoves;
    unsigned desktopWidth = 1920, desktopHeight = 1200;
    // Empty by default, so no display mode is supported until a test adds it.
    std::set<std::pair<unsigned, unsigned>> modes;
    bool answerYes = false;
    int questions = 0;
    std::string clipboard;
    bool cursorPosition(int& x, int& y) override {
        x = cursorX;
        y = cursorY;
        return true;
    }
    void setCursorPosition(int x, int y) override {
        cursorX = x;
        cursorY = y;
        cursorMoves.emplace_back(x, y);
    }
    void desktopSize(unsigned& w, unsigned& h) override {
        w = desktopWidth;
        h = desktopHeight;
    }
    bool supportsDisplayMode(unsigned w, unsigned h) override { return modes.count({w, h}) > 0; }
    // Every title the window was given, with the thread that gave it.
    std::vector<std::string> titles;
    std::vector<std::thread::id> titleThreads;
    // Both lists grow together, so the same index gives a title and its thread. A null title is
    // kept as an empty text.
    void setTitle(const char* title) override {
        titles.emplace_back(title ? title : "");
        titleThreads.push_back(std::this_thread::get_id());
    }
    void setIcon(int) override {}
    void copyToClipboard(const char* text) override { clipboard = text; }
    bool askYesNo(const char*, const char*) override {
        ++questions;
        return answerYes;
    }

    // input
    bool inputOpen = false;
    std::deque<KeyboardRecord> keys;
    // Starts acquired, unlike the mouse, so keyboard tests need no acquire step unless they clear
    // this.
    bool keyboardAcquired = true;
    int keyboardAcquires = 0;
    std::deque<MouseRecord> mouseEvents;
    bool mouseAcquired = false;
    int mouseAcquires = 0;
    int buttonsHeld = 0;
    std::vector<GamepadState> pads;
    std::vector<bool> padPollFails;
    std::vector<bool> padReadFails;
    int padReads = 0;

    void openInputDevices() override { inputOpen = true; }
    void closeInputDevices() override { inputOpen = false; }
    // Hands over at most capacity records and keeps the rest for the next read. Without
    // acquisition the count is 0 and the queue stays untouched; an empty queue is still Ok, with a
    // count of 0.
    DeviceReadResult readKeyboard(KeyboardRecord* out, int capacity, int& count) override {
        count = 0;
        if (!keyboardAcquired) return DeviceReadResult::NotAcquired;
        while (count < capacity && !keys.empty()) {
            out[count++] = keys.front();
            keys.pop_front();
        }
        return DeviceReadResult::Ok;
    }
    bool acquireKeyboard() override {
        ++keyboardAcquires;
        keyboardAcquired = true;
        return true;
    }
    DeviceReadResult readMouse(MouseRecord* out, int capacity, int& count) override {
        count = 0;
        if (!mouseAcquired) return DeviceReadResult::NotAcquired;
        while (count < capacity && !mouseEvents.empty()) {
            out[count++] = mouseEvents.front();
            mouseEvents.pop_front();
        }
        return DeviceReadResult::Ok;
    }
    bool acquireMouse() override {
        ++mouseAcquires;
        mouseAcquired = true;
        return true;
    }
    void unacquireMouse() override { mouseAcquired = false; }
    int mouseButtonsHeld() override { return buttonsHeld; }
    int gamepadCount() override { return static_cast<int>(pads.size()); }
    // A pad without an entry in padPollFails polls successfully, so tests list failures only where
    // they want them.
    bool pollGamepad(int i) override { return !(i < static_cast<int>(padPollFails.size()) && padPollFails[i]); }
    void acquireGamepad(int) override {}
    // The attempt is counted before the failure check, so failed reads show in padReads too. A
    // failed read leaves out unchanged.
    bool readGamepad(int i, GamepadState& out) override {
        ++padReads;
        if (i < static_cast<int>(padReadFails.size()) && padReadFails[i]) return false;
        out = pads[i];
        return true;
    }

    // settings
    bool settingsPresent = false;
    SettingsValues stored;
    int saves = 0;
    bool loadSettings(const char*, SettingsValues& out) override {
        if (!settingsPresent) return false;
        out = stored;
        return true;
    }
    // Also marks the settings as present, so a later loadSettings returns what was saved here.
    void saveSettings(const char*, const SettingsValues& values) override {
        ++saves;
        settingsPresent = true;
        stored = values;
    }
    // INT32_MIN marks a name that was not stored, which keeps a missing value distinct from a
    // stored 0.
    int32_t storedValue(const std::string& name) const {
        for (const auto& [key, value] : stored)
            if (key == name) return value;
        return INT32_MIN;
    }
};
