#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The operating-system side of the application shell: one window with its
// messages, the clock, the cursor, the input devices and the settings store.
// The shell's own logic (src/app) talks only to this interface, so the frame
// loop and the input rules run against a scripted fake in tests and against
// the SDL implementation in the game.

// A rectangle in screen pixels; right and bottom are exclusive for sizes but
// the cursor test counts the edges as inside.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool containsEdgesIncluded(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Messages the window receives. Keyboard, mouse and gamepad input does not
// travel as messages: it goes to the input devices' buffers.
enum class WindowMessageKind {
    Quit,       // posted by postQuitMessage: ends the frame loop
    Close,      // the user asked to close the window
    Terminate,  // the process was asked to end (signal, session end)
    Destroy,    // the window is gone
    Activate,
    SetFocus,
    KillFocus,
    Paint,
    Other,
};

struct WindowMessage {
    WindowMessageKind kind = WindowMessageKind::Other;
    int code = 0;
};

// Result of reading an input device's buffer.
enum class DeviceReadResult {
    Ok,
    NotAcquired,  // not acquired or input lost (focus went elsewhere)
    Failed,
};

// One buffered keyboard event: a PC set-1 scan code (extended keys have the
// high bit set, 1..255) and whether the key went down.
struct KeyboardRecord {
    int scanCode = 0;
    bool pressed = false;
};

// One buffered mouse event: a relative movement on one axis (device units)
// or a button change (data high bit set = pressed).
enum class MouseObject { AxisX, AxisY, Button0, Button1, Button2, Other };
struct MouseRecord {
    MouseObject object = MouseObject::Other;
    int data = 0;
};

// The high bit of a gamepad button byte or of a mouse button record's data:
// set while the button is held (or, for a mouse record, when it went down).
constexpr uint8_t kButtonHeldBit = 0x80;

// Hat readings: the direction in hundredths of a degree clockwise from up,
// or kHatCentred when the hat is at rest.
constexpr uint32_t kHatCentred = 0xFFFFFFFFu;
constexpr uint32_t kHatUp = 0;
constexpr uint32_t kHatUpRight = 4500;
constexpr uint32_t kHatRight = 9000;
constexpr uint32_t kHatDownRight = 13500;
constexpr uint32_t kHatDown = 18000;
constexpr uint32_t kHatDownLeft = 22500;
constexpr uint32_t kHatLeft = 27000;
constexpr uint32_t kHatUpLeft = 31500;

constexpr int kGamepadButtonCount = 32;
// The platform reads at most this many gamepads.
constexpr int kMaxGamepads = 4;

// The state read from one gamepad: button bytes (kButtonHeldBit = held) and
// the first hat's reading.
struct GamepadState {
    uint8_t buttons[kGamepadButtonCount] = {};
    uint32_t hat = 0;
};

// The remembered values: name and 32-bit value, in file order.
using SettingsValues = std::vector<std::pair<std::string, int32_t>>;

class NativePlatform {
public:
    virtual ~NativePlatform() = default;

    // --- clock ---
    virtual int64_t performanceCounter() = 0;
    virtual int64_t performanceFrequency() = 0;
    virtual uint32_t tickCount() = 0;  // milliseconds

    // --- window ---
    // Border thickness on each side of the client area for the given mode
    // (all zero in fullscreen). Used to turn client sizes into outer sizes.
    virtual ScreenRect frameMargins(bool fullscreen) = 0;
    // Creates the window (hidden) with the outer rectangle given.
    virtual bool createWindow(const char* title, bool fullscreen, const ScreenRect& outer) = 0;
    virtual bool hasWindow() const = 0;
    // Switches the window between a bordered window and a borderless
    // fullscreen surface of clientWidth x clientHeight.
    virtual void setWindowStyle(bool fullscreen, int clientWidth, int clientHeight) = 0;
    // Moves and sizes the window to the outer rectangle and shows it.
    virtual void placeWindow(const ScreenRect& outer) = 0;
    virtual ScreenRect windowRect() = 0;  // outer rectangle, screen pixels
    virtual ScreenRect clientRect() = 0;  // client area, screen pixels
    virtual bool isMinimised() = 0;
    virtual void showWindow(bool visible) = 0;  // visible: show, raise, focus
    virtual void redrawWindow() = 0;
    virtual bool destroyWindow() = 0;

    // A console window the process may have (none on this platform unless a
    // fake provides one).
    virtual bool consoleRect(ScreenRect& out) = 0;
    virtual void placeConsole(const ScreenRect& rect) = 0;

    // --- messages ---
    // Gathers pending system events; returns true and removes one window
    // message when one is waiting.
    virtual bool peekMessage(WindowMessage& out) = 0;
    virtual void postQuitMessage(int code) = 0;

    // --- desktop services ---
    virtual bool cursorPosition(int& x, int& y) = 0;  // screen pixels
    virtual void setCursorPosition(int x, int y) = 0;
    virtual void desktopSize(unsigned& width, unsigned& height) = 0;
    virtual bool supportsDisplayMode(unsigned width, unsigned height) = 0;
    virtual void setTitle(const char* title) = 0;
    virtual void setIcon(int resourceId) = 0;
    virtual void copyToClipboard(const char* text) = 0;
    // A Yes/No question with a question icon; true on Yes.
    virtual bool askYesNo(const char* text, const char* caption) = 0;

    // --- input devices ---
    virtual void openInputDevices() = 0;
    virtual void closeInputDevices() = 0;

    virtual DeviceReadResult readKeyboard(KeyboardRecord* out, int capacity, int& count) = 0;
    virtual bool acquireKeyboard() = 0;

    virtual DeviceReadResult readMouse(MouseRecord* out, int capacity, int& count) = 0;
    virtual bool acquireMouse() = 0;
    virtual void unacquireMouse() = 0;
    virtual int mouseButtonsHeld() = 0;  // of the first four buttons

    virtual int gamepadCount() = 0;
    virtual bool pollGamepad(int index) = 0;
    virtual void acquireGamepad(int index) = 0;
    virtual bool readGamepad(int index, GamepadState& out) = 0;

    // --- remembered settings ---
    // False when the store for keyPath is missing or unreadable.
    virtual bool loadSettings(const char* keyPath, SettingsValues& out) = 0;
    virtual void saveSettings(const char* keyPath, const SettingsValues& values) = 0;
};
