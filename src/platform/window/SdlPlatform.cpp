/*
 * Runs the application shell's window, input and settings on top of SDL, behind the NativePlatform
 * interface. Control enters at createSdlPlatform, which starts SDL and hands out the one object
 * that holds the window, the message queue and the input queues. A call to peekMessage drains
 * SDL's events through route, which sorts them into window messages and, for devices currently
 * acquired, keyboard and mouse records; the read calls then empty those queues. Without calls to
 * peekMessage no new input reaches the readers. Focus, fullscreen state and the pointer baseline
 * are shared between the window and mouse methods, so a change to one usually touches the other.
 */
#include "platform/window/SdlPlatform.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/Display.h"
#include "platform/Log.h"
#include "platform/gfx/GfxOpenGLDevice.h"
#include "platform/window/ScanCodes.h"
#include "platform/window/SettingsFile.h"

const char* const kHeadlessHint =
    "tarrowind: no display found; to run without one use SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy";

// A variable that is set but empty counts as absent. SDL_VIDEODRIVER alone is enough, so a run
// with the off-screen driver passes without any display server.
bool displayConfigured() {
    auto set = [](const char* name) {
        const char* value = getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

namespace {

constexpr size_t kInputQueueLimit = 512;  // beyond this the oldest events go
constexpr int kClipboardBytes = 100;      // the text block holds 99 bytes and a terminator

// The desktop size assumed when the display cannot be asked.
constexpr unsigned kUnknownDesktopWidth = 640;
constexpr unsigned kUnknownDesktopHeight = 480;

// The settings folder (which also holds the debug log) is the player's own.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr const char* kSettingsFileName = "settings";

// UTF-8 continuation bytes are 10xxxxxx.
constexpr unsigned char kUtf8ContinuationMask = 0xC0;
constexpr unsigned char kUtf8Continuation = 0x80;

// Converts a d-pad or hat to a direction in hundredths of a degree.
uint32_t hatReading(bool up, bool right, bool down, bool left) {
    // Opposite directions cancel before anything else is tested: up, down and right held together
    // leave only right, which reads 9000. The diagonals must come before the single directions, or
    // up with right would already have matched plain up.
    if (up && down) up = down = false;
    if (left && right) left = right = false;
    if (up && right) return kHatUpRight;
    if (right && down) return kHatDownRight;
    if (down && left) return kHatDownLeft;
    if (left && up) return kHatUpLeft;
    if (up) return kHatUp;
    if (right) return kHatRight;
    if (down) return kHatDown;
    if (left) return kHatLeft;
    return kHatCentred;
}

// Owns the SDL window and the opened gamepads, and shuts SDL down when it goes. It expects SDL's
// video part to be running before it is constructed.
class SdlPlatform final : public NativePlatform {
public:
    SdlPlatform() {
        // Closing the last window then raises only the window's own close event, not SDL_QUIT as
        // well, so a Close message is not followed by a Terminate the user never asked for.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The click that brings the window to the front is also delivered as an ordinary button
        // event.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    }
    // Gamepads and window must go before SDL_Quit, which ends the subsystems their handles belong
    // to.
    ~SdlPlatform() override {
        closeGamepads();
        if (window_) destroyWindow();
        SDL_Quit();
    }

    // --- clock ---
    int64_t performanceCounter() override { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }
    // Counter values mean nothing alone: the difference of two of them divided by this frequency
    // gives seconds.
    int64_t performanceFrequency() override { return static_cast<int64_t>(SDL_GetPerformanceFrequency()); }
    // The 32-bit millisecond count wraps after about 49.7 days, so compare times by unsigned
    // subtraction rather than by which is larger.
    uint32_t tickCount() override { return SDL_GetTicks(); }

    // --- window ---
    ScreenRect frameMargins(bool fullscreen) override {
        if (fullscreen) return ScreenRect{};
        // Borders can only be measured on an existing bordered window. The last good answer is
        // kept in margins_, so a failed query falls back on it; before the first success all four
        // are zero. The rectangle holds four thicknesses here, not a position, so its width() and
        // height() are meaningless.
        if (window_ && !fullscreen_) {
            int top = 0, left = 0, bottom = 0, right = 0;
            if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0)
                margins_ = ScreenRect{left, top, right, bottom};
        }
        return margins_;
    }

    bool createWindow(const char* title, bool fullscreen, const ScreenRect& outer) override {
        // A second call keeps the existing window and ignores the new title, mode and size.
        if (window_) return true;
        // SDL reads the OpenGL attributes when it creates a window, so they have to be set before
        // SDL_CreateWindow.
        prepareGLWindowAttributes();
        ScreenRect margins = frameMargins(fullscreen);
        // SDL places and sizes the client area, while the shell speaks of outer rectangles. With
        // borders of 4 left and right, an outer width of 808 gives a client width of 800, starting
        // 4 pixels further right.
        int width = outer.width() - margins.left - margins.right;
        int height = outer.height() - margins.top - margins.bottom;
        if (width < 1) width = 1;
        if (height < 1) height = 1;
        Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (fullscreen) flags |= SDL_WINDOW_BORDERLESS;
        window_ = SDL_CreateWindow(title, outer.left + margins.left, outer.top + margins.top, width, height, flags);
        if (!window_) {
            logError("window", "cannot create the window: %s", SDL_GetError());
            return false;
        }
        fullscreen_ = false;
        offscreen_ = isOffscreenDriver();
        // Recorded before setWindowStyle runs, because followSizeOffscreen compares the window's
        // size with these two to decide whether it must be made again.
        surfaceWidth_ = width;
        surfaceHeight_ = height;
        if (fullscreen) setWindowStyle(true, width, height);
        // The game draws its own cursor; the system one stays hidden over the window.
        SDL_ShowCursor(SDL_DISABLE);
        // Registered last and read from window_ afresh, since setWindowStyle may have put another
        // window in its place.
        setPlatformNativeWindow(window_);
        return true;
    }

    bool hasWindow() const override { return window_ != nullptr; }

    // The sizes given are client sizes, unlike the outer rectangles of createWindow and
    // placeWindow. The window handle may be a different one afterwards when running off screen.
    void setWindowStyle(bool fullscreen, int clientWidth, int clientHeight) override {
        if (!window_) return;
        if (fullscreen) {
            // The border has to be changed while the window is not yet fullscreen, as SDL does not
            // alter it on a fullscreen window.
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_DisplayMode mode;
            if (findDisplayMode(static_cast<unsigned>(clientWidth), static_cast<unsigned>(clientHeight), mode)) {
                // The mode is chosen first because SDL_SetWindowFullscreen switches to whatever
                // mode the window has been assigned.
                SDL_SetWindowDisplayMode(window_, &mode);
                SDL_SetWindowSize(window_, clientWidth, clientHeight);
                if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0)
                    logWarning("window", "fullscreen %dx%d refused: %s", clientWidth, clientHeight, SDL_GetError());
            } else {
                // Not a listed mode: a borderless window of that size at the
                // top-left corner stands in for it.
                SDL_SetWindowFullscreen(window_, 0);
                SDL_SetWindowSize(window_, clientWidth, clientHeight);
                SDL_SetWindowPosition(window_, 0, 0);
            }
        } else {
            // Fullscreen is left first, so that the border and the size are applied to an ordinary
            // window.
            SDL_SetWindowFullscreen(window_, 0);
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, clientWidth, clientHeight);
        }
        fullscreen_ = fullscreen;
        followSizeOffscreen();
        // An acquired mouse switches along with the window: relative movement in fullscreen,
        // pointer positions in a bordered window. One that is not acquired is left alone until
        // acquireMouse.
        if (mouseAcquired_) SDL_SetRelativeMouseMode(fullscreen_ ? SDL_TRUE : SDL_FALSE);
    }

    void placeWindow(const ScreenRect& outer) override {
        if (!window_) return;
        ScreenRect margins = frameMargins(fullscreen_);
        int width = outer.width() - margins.left - margins.right;
        int height = outer.height() - margins.top - margins.bottom;
        // An outer rectangle no larger than its borders leaves the size as it was, but the window
        // is still moved and shown.
        if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
        // This can replace window_, so it comes before the move and the show, which must act on
        // the window that remains.
        followSizeOffscreen();
        SDL_SetWindowPosition(window_, outer.left + margins.left, outer.top + margins.top);
        SDL_ShowWindow(window_);
    }

    ScreenRect windowRect() override {
        // Reverses the conversion in placeWindow: the borders are added back around the client
        // area, so a rectangle read here can be given to placeWindow again.
        ScreenRect client = clientRect();
        ScreenRect margins = frameMargins(fullscreen_);
        return ScreenRect{client.left - margins.left, client.top - margins.top, client.right + margins.right,
                          client.bottom + margins.bottom};
    }

    ScreenRect clientRect() override {
        if (!window_) return ScreenRect{};
        int x = 0, y = 0, w = 0, h = 0;
        // In a web page the canvas is the whole screen the game knows: it
        // stands at the origin of the pointer's coordinates, wherever the
        // remembered window position says.
#ifndef __EMSCRIPTEN__
        SDL_GetWindowPosition(window_, &x, &y);
#endif
        SDL_GetWindowSize(window_, &w, &h);
        return ScreenRect{x, y, x + w, y + h};
    }

    // Without a window the answer is false.
    bool isMinimised() override { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED); }

    void showWindow(bool visible) override {
        if (!window_) return;
        if (visible) {
            SDL_ShowWindow(window_);
            SDL_RaiseWindow(window_);
        } else {
            SDL_HideWindow(window_);
        }
    }

    void redrawWindow() override {}

    // False means there was no window to destroy. Relative mode is switched off first, so the
    // pointer is released before its window disappears, and the registered handle is cleared so
    // that it does not outlive the window.
    bool destroyWindow() override {
        if (!window_) return false;
        if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        setPlatformNativeWindow(nullptr);
        return true;
    }

    bool consoleRect(ScreenRect&) override { return false; }
    void placeConsole(const ScreenRect&) override {}

    // --- messages ---
    bool peekMessage(WindowMessage& out) override {
        // Every waiting SDL event is routed before the queue is looked at, so one call may gather
        // many messages and input records yet hands out a single message. The rest wait for later
        // calls, in order of arrival.
        SDL_Event event;
        while (SDL_PollEvent(&event)) route(event);
        if (messages_.empty()) return false;
        out = messages_.front();
        messages_.pop_front();
        return true;
    }

    // Joins the end of the same queue, so messages already waiting are delivered before the Quit.
    void postQuitMessage(int code) override { messages_.push_back(WindowMessage{WindowMessageKind::Quit, code}); }

    // --- desktop services ---
    bool cursorPosition(int& x, int& y) override {
#ifdef __EMSCRIPTEN__
        SDL_GetMouseState(&x, &y);  // a page sees the pointer over its canvas only
#else
        SDL_GetGlobalMouseState(&x, &y);
#endif
        return true;
    }

    void setCursorPosition(int x, int y) override {
#ifdef __EMSCRIPTEN__
        // A page cannot move the player's pointer; the movement baseline
        // stays where the pointer really is, so the game's cursor follows it.
        (void)x;
        (void)y;
        return;
#endif
        if (SDL_GetRelativeMouseMode()) return;  // relative mode keeps the cursor itself
        // A non-zero result means the system cannot place the pointer on the whole screen. The
        // same point is then set relative to the window, by subtracting the client area's corner.
        if (SDL_WarpMouseGlobal(x, y) != 0 && window_) {
            ScreenRect client = clientRect();
            SDL_WarpMouseInWindow(window_, x - client.left, y - client.top);
        }
        if (window_) {
            ScreenRect client = clientRect();
            // The baseline moves with the pointer, in client coordinates. With the client area at
            // (100, 50), a warp to (300, 200) sets it to (200, 150); the motion event the warp
            // causes reports that same point, so route finds a movement of zero.
            baseX_ = x - client.left;
            baseY_ = y - client.top;
            haveBase_ = true;
        }
    }

    void desktopSize(unsigned& width, unsigned& height) override {
        SDL_DisplayMode mode;
        // Asks about display 0, the same display whose modes findDisplayMode lists.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            width = static_cast<unsigned>(mode.w);
            height = static_cast<unsigned>(mode.h);
        } else {
            width = kUnknownDesktopWidth;
            height = kUnknownDesktopHeight;
        }
    }

    bool supportsDisplayMode(unsigned width, unsigned height) override {
        SDL_DisplayMode mode;
        return findDisplayMode(width, height, mode);
    }

    void setTitle(const char* title) override {
        if (window_) SDL_SetWindowTitle(window_, title ? title : "");
    }

    void setIcon(int resourceId) override {
        if (!window_) return;
        int width = 0, height = 0;
        const uint32_t* pixels = builtInIconPixels(resourceId, width, height);
        if (!pixels) return;
        // The surface only borrows the icon's pixels, with rows of width * 4 bytes, so freeing it
        // leaves the static array intact. The cast is there because SDL takes a non-const pointer.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                                  width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(window_, surface);
        SDL_FreeSurface(surface);
    }

    void copyToClipboard(const char* text) override {
        char block[kClipboardBytes];
        // Null text gives length 0 and so puts an empty string on the clipboard.
        size_t length = text ? strnlen(text, kClipboardBytes - 1) : 0;
        // Do not cut a UTF-8 sequence in half.
        if (text && length == kClipboardBytes - 1 && text[length] != '\0') {
            // The test looks at the first byte left out: while that is a continuation byte, the
            // cut lies inside a character and moves back. With a two-byte character at bytes 98
            // and 99, the length drops from 99 to 98, where the lead byte stops the loop, and the
            // whole character is left out.
            while (length > 0 &&
                   (static_cast<unsigned char>(text[length]) & kUtf8ContinuationMask) == kUtf8Continuation)
                --length;
        }
        if (length) memcpy(block, text, length);
        block[length] = '\0';
        SDL_SetClipboardText(block);
    }

    bool askYesNo(const char* text, const char* caption) override {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = window_;
        data.title = caption;
        data.message = text;
        data.numbuttons = 2;
        data.buttons = buttons;
        // Only button id 1 counts as Yes. A dialog closed without a button leaves -1, which reads
        // as No.
        int chosen = -1;
        if (SDL_ShowMessageBox(&data, &chosen) != 0) {
            // Nobody can be asked (no message-box support): honour the request.
            logWarning("window", "cannot ask \"%s\": %s", text, SDL_GetError());
            return true;
        }
        return chosen == 1;
    }

    // --- input devices ---
    void openInputDevices() override {
        // Keyboard and mouse arrive as window events and need no opening in SDL, so these flags
        // are set before the gamepad start-up, whose failure must not take them away.
        keyboardOpen_ = true;
        mouseOpen_ = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) {
            logInfo("input", "no gamepad support: %s", SDL_GetError());
            return;
        }
        int joysticks = SDL_NumJoysticks();
        for (int i = 0; i < joysticks && gamepadCount_ < kMaxGamepads; ++i) {
            // The slot is claimed only when gamepadCount_ goes up below. A device that cannot be
            // opened leaves its slot empty for the next one, so the first gamepadCount_ entries
            // stay filled without gaps.
            Gamepad& pad = gamepads_[gamepadCount_];
            // A device SDL has a button mapping for is opened as a controller; any other, or one
            // that fails to open that way, is tried as a plain joystick.
            if (SDL_IsGameController(i)) pad.controller = SDL_GameControllerOpen(i);
            if (pad.controller) {
                pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
            } else {
                pad.joystick = SDL_JoystickOpen(i);
            }
            if (pad.joystick) ++gamepadCount_;
        }
    }

    void closeInputDevices() override {
        keyboardOpen_ = keyboardAcquired_ = false;
        if (mouseAcquired_) unacquireMouse();
        mouseOpen_ = false;
        keyboardQueue_.clear();
        mouseQueue_.clear();
    }

    // Failed means the device is not open, NotAcquired that it must be acquired again, for
    // instance after a loss of focus. The count is 0 in both cases.
    DeviceReadResult readKeyboard(KeyboardRecord* out, int capacity, int& count) override {
        count = 0;
        if (!keyboardOpen_) return DeviceReadResult::Failed;
        if (!keyboardAcquired_) return DeviceReadResult::NotAcquired;
        // Records beyond the capacity stay queued for the next call; an empty queue gives Ok with
        // a count of 0.
        while (count < capacity && !keyboardQueue_.empty()) {
            out[count++] = keyboardQueue_.front();
            keyboardQueue_.pop_front();
        }
        return DeviceReadResult::Ok;
    }

    // Records queued before the call are dropped, so reading starts with keys that change from now
    // on.
    bool acquireKeyboard() override {
        if (!keyboardOpen_) return false;
        keyboardAcquired_ = true;
        keyboardQueue_.clear();
        return true;
    }

    DeviceReadResult readMouse(MouseRecord* out, int capacity, int& count) override {
        count = 0;
        if (!mouseOpen_) return DeviceReadResult::Failed;
        if (!mouseAcquired_) return DeviceReadResult::NotAcquired;
        while (count < capacity && !mouseQueue_.empty()) {
            out[count++] = mouseQueue_.front();
            mouseQueue_.pop_front();
        }
        return DeviceReadResult::Ok;
    }

    bool acquireMouse() override {
        // Like any foreground-only device, the mouse cannot be taken while
        // another window has the focus.
        if (!mouseOpen_ || !windowFocused_) return false;
        mouseAcquired_ = true;
        mouseQueue_.clear();
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // Starting from the pointer's present place means the first motion event yields only the
        // distance moved since acquisition, not a jump from an old baseline.
        baseX_ = x;
        baseY_ = y;
        haveBase_ = true;
        if (fullscreen_) SDL_SetRelativeMouseMode(SDL_TRUE);
        return true;
    }

    void unacquireMouse() override {
        mouseAcquired_ = false;
        mouseQueue_.clear();
        if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    }

    // Counts buttons rather than naming them, from 0 to 4: left and right held together give 2. It
    // reads SDL's own state, so it works without the mouse being acquired.
    int mouseButtonsHeld() override {
        Uint32 state = SDL_GetMouseState(nullptr, nullptr);
        int held = 0;
        for (int button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1})
            if (state & SDL_BUTTON(button)) ++held;
        return held;
    }

    int gamepadCount() override { return gamepadCount_; }

    // The update refreshes every open joystick, not just this one. readGamepad does no update of
    // its own and reports the state last brought in here or by the event loop. False means a bad
    // index or an unplugged device.
    bool pollGamepad(int index) override {
        if (index < 0 || index >= gamepadCount_) return false;
        SDL_JoystickUpdate();
        return SDL_JoystickGetAttached(gamepads_[index].joystick) == SDL_TRUE;
    }

    void acquireGamepad(int) override {}

    bool readGamepad(int index, GamepadState& out) override {
        if (index < 0 || index >= gamepadCount_) return false;
        Gamepad& pad = gamepads_[index];
        if (!SDL_JoystickGetAttached(pad.joystick)) return false;
        // Buttons the device lacks stay 0. A cleared hat is also 0, which is kHatUp, so both
        // branches below must set the hat themselves.
        out = GamepadState{};
        if (pad.controller) {
            // Button numbering of a typical pad: face buttons, shoulders,
            // back, start, stick clicks.
            static const SDL_GameControllerButton order[] = {
                SDL_CONTROLLER_BUTTON_A,
                SDL_CONTROLLER_BUTTON_B,
                SDL_CONTROLLER_BUTTON_X,
                SDL_CONTROLLER_BUTTON_Y,
                SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                SDL_CONTROLLER_BUTTON_BACK,
                SDL_CONTROLLER_BUTTON_START,
                SDL_CONTROLLER_BUTTON_LEFTSTICK,
                SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                SDL_CONTROLLER_BUTTON_GUIDE,
            };
            // The position in the table is the button number the game sees: A is 0 and START is 7.
            // Reordering the table would change what existing button assignments mean.
            int i = 0;
            for (SDL_GameControllerButton button : order)
                out.buttons[i++] = SDL_GameControllerGetButton(pad.controller, button) ? kButtonHeldBit : 0;
            out.hat = hatReading(SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_UP),
                                 SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                                 SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                 SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
        } else {
            int buttons = SDL_JoystickNumButtons(pad.joystick);
            for (int i = 0; i < buttons && i < kGamepadButtonCount; ++i)
                out.buttons[i] = SDL_JoystickGetButton(pad.joystick, i) ? kButtonHeldBit : 0;
            // Set first, so that a joystick without a hat reads as centred and not as pushed up.
            out.hat = kHatCentred;
            if (SDL_JoystickNumHats(pad.joystick) > 0) {
                Uint8 hat = SDL_JoystickGetHat(pad.joystick, 0);
                out.hat = hatReading(hat & SDL_HAT_UP, hat & SDL_HAT_RIGHT, hat & SDL_HAT_DOWN, hat & SDL_HAT_LEFT);
            }
        }
        return true;
    }

    // --- remembered settings ---
    bool loadSettings(const char* keyPath, SettingsValues& out) override {
        std::string folder = settingsDirectoryFor(keyPath);
        if (folder.empty()) return false;
        // Done before the read, so the log has its folder even when no settings file exists yet.
        useLogFolder(folder);
        return readSettingsFile(folder + "/" + kSettingsFileName, out);
    }

    void saveSettings(const char* keyPath, const SettingsValues& values) override {
        std::string folder = settingsDirectoryFor(keyPath);
        if (folder.empty()) return;
        if (!writeSettingsFile(folder + "/" + kSettingsFileName, values))
            logWarning("window", "cannot write the settings file in %s", folder.c_str());
    }

private:
    static bool isOffscreenDriver() {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "offscreen") == 0;
    }

    // The off-screen driver gives a window a drawing surface of the size it
    // was created with, and that surface never follows a later change of
    // size: frames would go on being squeezed into the first size (and the
    // graphics device would keep a second, full-size buffer to draw into).
    // On a display the window's surface follows the window. Off screen the
    // window is made again at its new size, and the OpenGL context moves to
    // it with everything it holds. The caller resets the graphics device
    // after a change of size, and the device then takes the new window.
    void followSizeOffscreen() {
        // Does nothing on a real display, so callers may call it after any change of size.
        if (!offscreen_ || !window_) return;
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if ((width == surfaceWidth_ && height == surfaceHeight_) || width < 1 || height < 1) return;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        // Only these flags are carried over, so the new window is as visible and as bordered as
        // the old one.
        const Uint32 kept = SDL_WINDOW_SHOWN | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        SDL_Window* fresh = SDL_CreateWindow(SDL_GetWindowTitle(window_), x, y, width, height,
                                             SDL_WINDOW_OPENGL | (SDL_GetWindowFlags(window_) & kept));
        if (!fresh) {
            logWarning("window", "off screen, the window keeps its first size: %s", SDL_GetError());
            return;
        }
        // On the thread the context is current on (the graphics device's
        // render thread, when it has one).
        struct ContextMove {
            SDL_Window* from;
            SDL_Window* to;
            bool failed;
            std::string error;
        } move{window_, fresh, false, {}};
        // The record lives on this stack frame and its result is read straight afterwards, so this
        // relies on runOnGraphicsThread returning only once the function has run.
        runOnGraphicsThread(
            [](void* argument) {
                auto& m = *static_cast<ContextMove*>(argument);
                SDL_GLContext context = SDL_GL_GetCurrentContext();
                // With no current context, or one that belongs to another window, there is nothing
                // to move and that is no failure.
                if (context && SDL_GL_GetCurrentWindow() == m.from && SDL_GL_MakeCurrent(m.to, context) != 0) {
                    m.failed = true;
                    // SDL keeps its error text per thread, so the message is copied here, on the
                    // thread where the call failed.
                    m.error = SDL_GetError();
                }
            },
            &move);
        // The old window stays in use and the recorded surface size stays unchanged, so the next
        // call tries again.
        if (move.failed) {
            logWarning("window", "off screen, the window keeps its first size: %s", move.error.c_str());
            SDL_DestroyWindow(fresh);
            return;
        }
        // The old window may go only now that the context has left it; after that, window_, the
        // recorded size and the registered handle must all change together.
        SDL_DestroyWindow(window_);
        window_ = fresh;
        surfaceWidth_ = width;
        surfaceHeight_ = height;
        setPlatformNativeWindow(window_);
    }

    struct Gamepad {
        SDL_GameController* controller = nullptr;
        SDL_Joystick* joystick = nullptr;
    };

    // Needs an exact match of width and height on display 0 and takes the first listed mode that
    // fits, whatever its refresh rate. A failed count is negative, so the loop is skipped and the
    // answer is false.
    bool findDisplayMode(unsigned width, unsigned height, SDL_DisplayMode& found) {
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0 && static_cast<unsigned>(mode.w) == width &&
                static_cast<unsigned>(mode.h) == height) {
                found = mode;
                return true;
            }
        }
        return false;
    }

    // The debug log goes into the settings folder, made on first use.
    void useLogFolder(const std::string& folder) {
        // The first folder given wins; later calls change nothing.
        if (logFolderSet_) return;
        logFolderSet_ = true;
        std::string partial;
        // Makes each parent in turn, as mkdir creates one level only. For "/home/a" the leading
        // slash is skipped because partial is still empty, "/home" is made at the second slash,
        // and the extra round at i == size makes "/home/a". Folders that already exist just make
        // mkdir fail, which is ignored.
        for (size_t i = 0; i <= folder.size(); ++i) {
            if ((i == folder.size() || folder[i] == '/') && !partial.empty())
                mkdir(partial.c_str(), kPrivateFolderMode);
            if (i < folder.size()) partial += folder[i];
        }
        setLogDirectory(folder.c_str());
    }

    // Drops the oldest record once 512 are waiting, so a reader that stops reading cannot make the
    // queue grow without end and finds the latest input when it resumes.
    template <typename T>
    static void pushLimited(std::deque<T>& queue, const T& item) {
        if (queue.size() >= kInputQueueLimit) queue.pop_front();
        queue.push_back(item);
    }

    bool ourWindow(Uint32 windowId) const { return window_ && SDL_GetWindowID(window_) == windowId; }

    void route(const SDL_Event& event) {
        switch (event.type) {
        // A request to end the process becomes Terminate, not Quit: the frame loop's Quit comes
        // only from postQuitMessage.
        case SDL_QUIT: messages_.push_back(WindowMessage{WindowMessageKind::Terminate, 0}); break;
        case SDL_WINDOWEVENT:
            if (!ourWindow(event.window.windowID)) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: messages_.push_back(WindowMessage{WindowMessageKind::Close, 0}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                // Regaining focus does not acquire the devices again; it only lets acquireMouse
                // succeed.
                windowFocused_ = true;
                messages_.push_back(WindowMessage{WindowMessageKind::SetFocus, 0});
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // Foreground-only devices lose their acquisition with focus.
                windowFocused_ = false;
                keyboardAcquired_ = false;
                keyboardQueue_.clear();
                if (mouseAcquired_) unacquireMouse();
                messages_.push_back(WindowMessage{WindowMessageKind::KillFocus, 0});
                break;
            case SDL_WINDOWEVENT_EXPOSED: messages_.push_back(WindowMessage{WindowMessageKind::Paint, 0}); break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Auto-repeat is filtered out, so a held key gives one press and one release. Keys
            // without a PC code are dropped, since 0 is not a key.
            if (keyboardAcquired_ && !event.key.repeat) {
                int code = pcScanCodeFromSdl(event.key.keysym.scancode);
                if (code) pushLimited(keyboardQueue_, KeyboardRecord{code, event.type == SDL_KEYDOWN});
            }
            break;
        case SDL_MOUSEMOTION:
            if (mouseAcquired_ && ourWindow(event.motion.windowID)) {
                int dx, dy;
                if (SDL_GetRelativeMouseMode()) {
                    dx = event.motion.xrel;
                    dy = event.motion.yrel;
                } else {
                    // Measured from the last known position, so a cursor
                    // warp (which moves the baseline) is not a movement.
                    if (!haveBase_) {
                        baseX_ = event.motion.x;
                        baseY_ = event.motion.y;
                        haveBase_ = true;
                    }
                    // With the baseline at 100, an event at 107 gives a movement of 7 and moves
                    // the baseline to 107, so successive movements add up to the pointer's real
                    // path.
                    dx = event.motion.x - baseX_;
                    dy = event.motion.y - baseY_;
                    baseX_ = event.motion.x;
                    baseY_ = event.motion.y;
                }
                // A diagonal movement becomes two records, x before y; an axis that did not move
                // adds none.
                if (dx) pushLimited(mouseQueue_, MouseRecord{MouseObject::AxisX, dx});
                if (dy) pushLimited(mouseQueue_, MouseRecord{MouseObject::AxisY, dy});
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (mouseAcquired_) {
                MouseObject object = MouseObject::Other;
                if (event.button.button == SDL_BUTTON_LEFT)
                    object = MouseObject::Button0;
                else if (event.button.button == SDL_BUTTON_RIGHT)
                    object = MouseObject::Button1;
                else if (event.button.button == SDL_BUTTON_MIDDLE)
                    object = MouseObject::Button2;
                // Buttons other than these three produce no record, although mouseButtonsHeld also
                // counts the first extra one.
                if (object != MouseObject::Other)
                    pushLimited(mouseQueue_,
                                MouseRecord{object, event.type == SDL_MOUSEBUTTONDOWN ? kButtonHeldBit : 0});
            }
            break;
        default: break;
        }
    }

    void closeGamepads() {
        for (int i = 0; i < gamepadCount_; ++i) {
            // Closing a controller also releases the joystick obtained from it, so only one of the
            // two handles may be closed.
            if (gamepads_[i].controller)
                SDL_GameControllerClose(gamepads_[i].controller);
            else if (gamepads_[i].joystick)
                SDL_JoystickClose(gamepads_[i].joystick);
            gamepads_[i] = Gamepad{};
        }
        gamepadCount_ = 0;
    }

    SDL_Window* window_ = nullptr;
    bool fullscreen_ = false;
    // Off screen: the size of the window's drawing surface (see
    // followSizeOffscreen).
    bool offscreen_ = false;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    // Last measured border thicknesses, kept for times when they cannot be measured.
    ScreenRect margins_{};
    std::deque<WindowMessage> messages_;
    // Until told otherwise the window counts as focused: it is shown and
    // raised at start-up, and an off-screen display never reports focus.
    bool windowFocused_ = true;

    bool keyboardOpen_ = false;
    bool keyboardAcquired_ = false;
    std::deque<KeyboardRecord> keyboardQueue_;

    bool mouseOpen_ = false;
    bool mouseAcquired_ = false;
    std::deque<MouseRecord> mouseQueue_;
    // Last known pointer position in client coordinates, the point from which movement is measured
    // outside relative mode; valid only while haveBase_ is true.
    int baseX_ = 0, baseY_ = 0;
    bool haveBase_ = false;

    Gamepad gamepads_[kMaxGamepads];
    int gamepadCount_ = 0;

    bool logFolderSet_ = false;
};

}  // namespace

// Answers null with SDL's message in error when SDL cannot start; error is left untouched on
// success. Gamepad support is not started here but in openInputDevices, so its absence does not
// stop the game.
std::unique_ptr<NativePlatform> createSdlPlatform(std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlPlatform>();
}
