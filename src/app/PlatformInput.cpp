// Input: the keyboard, gamepad and mouse polls, the rules that turn device
// records into listener calls (click, hat, design-space scaling) and the
// release of the captured cursor.

#include <cstdlib>

#include "app/PlatformInternal.h"

namespace {

constexpr int kDeviceBufferSize = 50;         // records read per device and poll
constexpr int kReportedGamepadButtons = 10;   // buttons 0..9 become key codes
constexpr int kClickDistance = 10;            // pixels in each direction, exclusive
constexpr uint32_t kClickMilliseconds = 300;  // exclusive

// The hat directions in the order their changes are reported, with their
// key codes and the readings that hold each of them.
struct HatDirection {
    int32_t code;
    uint32_t readings[3];
};
constexpr HatDirection kHatDirections[4] = {
    {GamepadHatUp, {kHatUp, kHatUpRight, kHatUpLeft}},
    {GamepadHatRight, {kHatUpRight, kHatRight, kHatDownRight}},
    {GamepadHatDown, {kHatDownRight, kHatDown, kHatDownLeft}},
    {GamepadHatLeft, {kHatDownLeft, kHatLeft, kHatUpLeft}},
};

bool hatDirectionHolds(const HatDirection& direction, uint32_t reading) {
    for (uint32_t value : direction.readings)
        if (value == reading) return true;
    return false;
}

// Sends one key change to the key listener registered at that moment (the
// caller has checked that there is one).
void sendKey(KeyEvent event, bool pressed) {
    KeyListener* listener = platformState().listeners.key;
    if (pressed)
        listener->keyPressed(event);
    else
        listener->keyReleased(event);
}

// The mapping from client pixels to design coordinates, fixed for one poll.
// In fullscreen a letterboxed picture sits between margins, so the margins
// are taken off before scaling.
struct DesignScale {
    float scaleX = 1, scaleY = 1;
    int originX = 0, originY = 0;
};

DesignScale currentDesignScale() {
    const DisplayGeometry& display = platformState().display;
    DesignScale s;
    int usableWidth = static_cast<int>(display.displayWidth);
    int usableHeight = static_cast<int>(display.displayHeight);
    if (display.fullscreen) {
        s.originX = display.offsetX;
        s.originY = display.offsetY;
        usableWidth -= 2 * display.offsetX;
        usableHeight -= 2 * display.offsetY;
    }
    if (usableWidth > 0) s.scaleX = static_cast<float>(display.designWidth) / static_cast<float>(usableWidth);
    if (usableHeight > 0) s.scaleY = static_cast<float>(display.designHeight) / static_cast<float>(usableHeight);
    return s;
}

// Calls a listener with the record's position in design coordinates and
// puts the pixel position back afterwards. The calls below look the
// listener up at the moment of each call, since a listener may register
// another one.
template <typename Call>
void callScaled(const DesignScale& s, Call call) {
    MouseEvent& record = platformState().mouse.record;
    int pixelX = record.x, pixelY = record.y;
    record.x = static_cast<int32_t>(static_cast<float>(pixelX - s.originX) * s.scaleX);
    record.y = static_cast<int32_t>(static_cast<float>(pixelY - s.originY) * s.scaleY);
    call(record);
    record.x = pixelX;
    record.y = pixelY;
}

void dispatchMotion(const DesignScale& s) {
    PlatformState& state = platformState();
    const PlatformState::Listeners& listeners = state.listeners;
    if (state.mouse.heldButtons > 0) {
        state.mouse.record.kind = MouseDraggedKind;
        if (listeners.motion) callScaled(s, [&listeners](MouseEvent e) { listeners.motion->mouseDragged(e); });
    } else {
        state.mouse.record.kind = MouseMovedKind;
        if (listeners.motion) callScaled(s, [&listeners](MouseEvent e) { listeners.motion->mouseMoved(e); });
    }
}

void dispatchButton(const DesignScale& s, int button, bool pressed) {
    PlatformState& state = platformState();
    PlatformState::Mouse& mouse = state.mouse;
    const PlatformState::Listeners& listeners = state.listeners;
    mouse.record.button = button;
    uint32_t now = state.native->tickCount();
    if (pressed) {
        mouse.pressX = mouse.record.x;
        mouse.pressY = mouse.record.y;
        mouse.pressTick = now;
        ++mouse.heldButtons;
        mouse.record.kind = MousePressedKind;
        if (listeners.mouse) callScaled(s, [&listeners](MouseEvent e) { listeners.mouse->mousePressed(e); });
    } else {
        // A release whose press happened before the capture has no press
        // to pair with; the count never goes below zero.
        if (mouse.heldButtons > 0) --mouse.heldButtons;
        mouse.record.kind = MouseReleasedKind;
        if (listeners.mouse) {
            callScaled(s, [&listeners](MouseEvent e) { listeners.mouse->mouseReleased(e); });
            if (isClick(mouse.pressX, mouse.pressY, mouse.pressTick, mouse.record.x, mouse.record.y, now))
                callScaled(s, [&listeners](MouseEvent e) { listeners.mouse->mouseClicked(e); });
        }
    }
}

// Moves the virtual cursor along one axis and reports the motion. In a
// window, leaving the client area gives the cursor back to the system
// instead; returns false then.
bool moveAlongAxis(const DesignScale& scale, bool horizontal, int delta, int limit) {
    PlatformState& state = platformState();
    MouseEvent& record = state.mouse.record;
    int position = (horizontal ? record.x : record.y) + delta;
    if (horizontal)
        record.dx = delta;
    else
        record.dy = delta;
    if (!state.display.fullscreen && (position < 0 || position > limit)) {
        if (horizontal)
            releaseMouse(position, record.y);
        else
            releaseMouse(record.x, position);
        return false;
    }
    if (position < 0) position = 0;
    if (position > limit) position = limit;
    if (horizontal)
        record.x = position;
    else
        record.y = position;
    dispatchMotion(scale);
    return true;
}

// Keeps the hidden system cursor parked in the middle of the window.
void parkSystemCursor(NativePlatform& native) {
    const PlatformState& state = platformState();
    int parkX = state.window.x, parkY = state.window.y;
    if (state.display.fullscreen) {
        if (parkX < 0 || parkX > static_cast<int>(state.display.displayWidth)) parkX = 0;
        if (parkY < 0 || parkY > static_cast<int>(state.display.displayHeight)) parkY = 0;
    }
    native.setCursorPosition(parkX + clientWidth() / 2, parkY + clientHeight() / 2);
}

}  // namespace

// ---- input ---------------------------------------------------------------

bool isClick(int pressX, int pressY, uint32_t pressTick, int releaseX, int releaseY, uint32_t releaseTick) {
    return std::abs(releaseX - pressX) < kClickDistance && std::abs(releaseY - pressY) < kClickDistance &&
           releaseTick - pressTick < kClickMilliseconds;
}

int hatChanges(uint32_t oldReading, uint32_t newReading, HatChange out[4]) {
    int count = 0;
    if (oldReading == newReading) return 0;
    for (const HatDirection& direction : kHatDirections) {
        bool before = hatDirectionHolds(direction, oldReading);
        bool after = hatDirectionHolds(direction, newReading);
        if (after && !before)
            out[count++] = HatChange{direction.code, true};
        else if (before && !after)
            out[count++] = HatChange{direction.code, false};
    }
    return count;
}

void pollKeyboard() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    KeyboardRecord records[kDeviceBufferSize];
    int count = 0;
    DeviceReadResult result = native->readKeyboard(records, kDeviceBufferSize, count);
    if (result == DeviceReadResult::Ok) {
        if (!state.listeners.key) return;
        for (int i = 0; i < count; ++i) sendKey(KeyEvent{records[i].scanCode, 0}, records[i].pressed);
    } else if (result == DeviceReadResult::NotAcquired) {
        native->acquireKeyboard();
    }
}

void pollGamepads() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    int count = native->gamepadCount();
    if (count > kMaxGamepads) count = kMaxGamepads;
    for (int i = 0; i < count; ++i) {
        if (!native->pollGamepad(i)) {
            native->acquireGamepad(i);
            continue;
        }
        GamepadState current;
        if (!native->readGamepad(i, current)) break;
        GamepadState& previous = state.gamepads.previous[i];
        if (state.listeners.key) {
            for (int button = 0; button < kReportedGamepadButtons; ++button) {
                if (current.buttons[button] == previous.buttons[button]) continue;
                sendKey(KeyEvent{GamepadButton0 + button, i}, (current.buttons[button] & kButtonHeldBit) != 0);
            }
            HatChange changes[4];
            int n = hatChanges(previous.hat, current.hat, changes);
            for (int c = 0; c < n; ++c) sendKey(KeyEvent{changes[c].code, i}, changes[c].pressed);
        }
        previous = current;
    }
}

void pollMouse() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    MouseRecord records[kDeviceBufferSize];
    int count = 0;
    DeviceReadResult result = native->readMouse(records, kDeviceBufferSize, count);
    if (result == DeviceReadResult::NotAcquired) {
        // The capture starts where the system cursor is; the buffered
        // records are stale and dropped with this poll.
        int cursorX = 0, cursorY = 0;
        native->cursorPosition(cursorX, cursorY);
        ScreenRect client = clientRect();
        state.mouse.record.x = cursorX - client.left;
        state.mouse.record.y = cursorY - client.top;
        native->acquireMouse();
        state.mouse.heldButtons = native->mouseButtonsHeld();
        return;
    }
    if (result != DeviceReadResult::Ok) return;

    bool released = false;
    if ((state.listeners.mouse || state.listeners.motion) && count > 0) {
        DesignScale scale = currentDesignScale();
        int width = clientWidth();
        int height = clientHeight();
        for (int i = 0; i < count; ++i) {
            const MouseRecord& record = records[i];
            switch (record.object) {
            case MouseObject::AxisX:
            case MouseObject::AxisY: {
                // Once the virtual cursor has left the window, movement is
                // the system cursor's business.
                if (released) break;
                bool horizontal = record.object == MouseObject::AxisX;
                released = !moveAlongAxis(scale, horizontal, record.data, horizontal ? width : height);
                break;
            }
            case MouseObject::Button0:
            case MouseObject::Button1:
            case MouseObject::Button2: {
                bool pressed = (record.data & kButtonHeldBit) != 0;
                // After the cursor has left, a release still ends what the
                // game saw begin (a drag out of the window must not stay
                // active), but a press outside the window is not the
                // game's: its release would never reach it.
                if (released && pressed) break;
                // Buttons are numbered from 1 (left, right, middle).
                int button = static_cast<int>(record.object) - static_cast<int>(MouseObject::Button0) + 1;
                dispatchButton(scale, button, pressed);
                break;
            }
            case MouseObject::Other: break;
            }
        }
    }

    if (!released) parkSystemCursor(*native);
}

void releaseMouseInPlace() {
    PlatformState& state = platformState();
    if (!state.native || !state.mouse.captured) return;
    state.native->unacquireMouse();
    state.mouse.captured = false;
    if (state.listeners.motion) state.listeners.motion->mouseExited(state.mouse.record);
}

void releaseMouse(int x, int y) {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    native->unacquireMouse();
    state.mouse.captured = false;
    ScreenRect client = clientRect();
    native->setCursorPosition(client.left + x, client.top + y);
    if (state.listeners.motion) state.listeners.motion->mouseExited(state.mouse.record);
}
