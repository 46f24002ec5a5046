/*
 * Drives the window, the frame loop, the input devices and the remembered settings from one shared
 * state record. platformInit fills that record and creates the window, and runMainLoop may start
 * only after it has succeeded. Each pass of the loop either handles one window message or, with
 * the queue empty, runs a frame: timing, sound, keyboard, gamepads, mouse, a waiting display
 * change, then the runnable. Size and mode requests are only noted when made; the loop carries
 * them out through createOrUpdateWindow, which also republishes the geometry. The mouse position
 * is kept in client pixels and turned into design coordinates just for the duration of a listener
 * call.
 */
#include "app/Platform.h"

#include <cstdlib>
#include <cstring>

#include "app/Canvas.h"
#include "graphics/Graphics.h"
#include "platform/Display.h"

namespace {

PlatformState state;
// Kept outside PlatformState, so resetPlatformState has to clear it separately.
SoundHooks soundHooks;

constexpr int kDeviceBufferSize = 50;
// Bounds the index used on state.previousPad, however many pads the system reports.
constexpr int kGamepadLimit = 4;
// Buttons from index 10 upwards are read into the pad state but raise no key events.
constexpr int kReportedGamepadButtons = 10;
constexpr int kClickDistance = 10;            // pixels, exclusive
constexpr uint32_t kClickMilliseconds = 300;  // exclusive

// Largest display size the settings file may ask for; anything else there
// is treated as a damaged value.
constexpr int32_t kLargestStoredSize = 16384;

// The position in this table is the contract between loadWindowSettings and saveWindowSettings:
// both use the same index for the same value, and the loader checks indices 6 and 7 as the display
// size. The names are the stored keys, so renaming one makes every earlier settings store fail to
// load as a whole.
const char* const kSettingNames[9] = {"WindowX",      "WindowY", "cWindowX", "cWindowY",  "cWindowSizeX",
                                      "cWindowSizeY", "ResX",    "ResY",     "Fullscreen"};

struct SizeChoice {
    unsigned width, height;
};
constexpr SizeChoice kPreferredSizes[] = {{1280, 960}, {1024, 768}, {800, 600}};
constexpr SizeChoice kFallbackSize = {640, 480};

// displayGeometry() holds a copy, not a view, so this must run again after any change to the
// sizes, the offsets or the fullscreen flag.
void updateDisplayGeometry() {
    DisplayGeometry& g = displayGeometry();
    g.designWidth = state.designWidth;
    g.designHeight = state.designHeight;
    g.displayWidth = state.displayWidth;
    g.displayHeight = state.displayHeight;
    g.offsetX = state.offsetX;
    g.offsetY = state.offsetY;
    g.fullscreen = state.fullscreen;
}

// Clearing the flag ends runMainLoop at its next condition check, without waiting for the posted
// message to be read.
void postQuitAndStop() {
    if (state.native) state.native->postQuitMessage(0);
    state.running = false;
}

// The mapping from client pixels to design coordinates, fixed for one poll.
// In fullscreen a letterboxed picture sits between margins, so the margins
// are taken off before scaling.
struct DesignScale {
    float scaleX = 1, scaleY = 1;
    int originX = 0, originY = 0;
};

// Example in fullscreen with design 800x600 and display 1024x768: the offsets are 112 and 84, the
// usable area is 800x600 and the scale is 1, so pixel 112 maps to design 0. In a window of the
// same size no margin is taken off and the scale is 800/1024 = 0.78125, so pixel 512 maps to
// design 400.
DesignScale currentDesignScale() {
    DesignScale s;
    int usableWidth = static_cast<int>(state.displayWidth);
    int usableHeight = static_cast<int>(state.displayHeight);
    if (state.fullscreen) {
        s.originX = state.offsetX;
        s.originY = state.offsetY;
        usableWidth -= 2 * state.offsetX;
        usableHeight -= 2 * state.offsetY;
    }
    // With nothing usable left the scale stays at its default of 1, which avoids dividing by zero.
    if (usableWidth > 0) s.scaleX = static_cast<float>(state.designWidth) / static_cast<float>(usableWidth);
    if (usableHeight > 0) s.scaleY = static_cast<float>(state.designHeight) / static_cast<float>(usableHeight);
    return s;
}

// Calls a listener with the record's position in design coordinates and
// puts the pixel position back afterwards.
template <typename Call>
void callScaled(const DesignScale& s, Call call) {
    // pollMouse adds relative movement to this position, so it must be back in pixels before the
    // next record; otherwise each event would scale an already scaled value. Because of the
    // restore, a position written to state.mouse during the call is lost.
    int pixelX = state.mouse.x, pixelY = state.mouse.y;
    state.mouse.x = static_cast<int32_t>(static_cast<float>(pixelX - s.originX) * s.scaleX);
    state.mouse.y = static_cast<int32_t>(static_cast<float>(pixelY - s.originY) * s.scaleY);
    call(state.mouse);
    state.mouse.x = pixelX;
    state.mouse.y = pixelY;
}

void dispatchMotion(const DesignScale& s) {
    // Any held button turns motion into a drag. The kind is set before the call because the
    // listener receives a copy of the record.
    if (state.heldButtons > 0) {
        state.mouse.kind = MouseDraggedKind;
        if (state.motionListener) callScaled(s, [](MouseEvent e) { state.motionListener->mouseDragged(e); });
    } else {
        state.mouse.kind = MouseMovedKind;
        if (state.motionListener) callScaled(s, [](MouseEvent e) { state.motionListener->mouseMoved(e); });
    }
}

// Pairs presses with releases and derives clicks from them. The caller must have checked
// state.native. The press position is stored in client pixels, so the click distance does not
// depend on the design scale. A click is reported after its release, never instead of it.
void dispatchButton(const DesignScale& s, int button, bool pressed) {
    state.mouse.button = button;
    uint32_t now = state.native->tickCount();
    if (pressed) {
        state.pressX = state.mouse.x;
        state.pressY = state.mouse.y;
        state.pressTick = now;
        ++state.heldButtons;
        state.mouse.kind = MousePressedKind;
        if (state.mouseListener) callScaled(s, [](MouseEvent e) { state.mouseListener->mousePressed(e); });
    } else {
        // A release whose press happened before the capture has no press
        // to pair with; the count never goes below zero.
        if (state.heldButtons > 0) --state.heldButtons;
        state.mouse.kind = MouseReleasedKind;
        if (state.mouseListener) {
            callScaled(s, [](MouseEvent e) { state.mouseListener->mouseReleased(e); });
            if (isClick(state.pressX, state.pressY, state.pressTick, state.mouse.x, state.mouse.y, now))
                callScaled(s, [](MouseEvent e) { state.mouseListener->mouseClicked(e); });
        }
    }
}

// Matches exact readings, with each diagonal in two sets: 4500 holds both up and right. A reading
// outside the listed values holds no direction. The direction must be 0 to 3.
bool hatDirectionHolds(int direction, uint32_t reading) {
    static const uint32_t sets[4][3] = {
        {0, 4500, 31500},       // up
        {4500, 9000, 13500},    // right
        {13500, 18000, 22500},  // down
        {22500, 27000, 31500},  // left
    };
    for (uint32_t value : sets[direction])
        if (value == reading) return true;
    return false;
}

// The first entry with a matching name wins. When none matches, out keeps the value it had.
bool lookUpSetting(const SettingsValues& values, const char* name, int32_t& out) {
    for (const auto& [key, value] : values) {
        if (key == name) {
            out = value;
            return true;
        }
    }
    return false;
}

}  // namespace

PlatformState& platformState() { return state; }

// Overwrites the record without closing devices or destroying the window. platformShutdown finds
// those through state.native, so it has to run before this.
void resetPlatformState() {
    state = PlatformState{};
    for (GamepadState& pad : state.previousPad) pad.hat = kHatCentred;
    soundHooks = SoundHooks{};
}

void setSoundHooks(const SoundHooks& hooks) { soundHooks = hooks; }

double frameSeconds() { return state.frameSeconds; }

// ---- entry and frame loop ----------------------------------------------

bool platformInit(NativePlatform* native, unsigned designWidth, unsigned designHeight, const char* title,
                  const char* settingsKeyPath) {
    // The arguments are recorded before the null check further down, so the sizes, title and key
    // path are in place even when this returns false.
    state.native = native;
    state.designWidth = designWidth;
    state.designHeight = designHeight;
    // A design height of zero gives an aspect of 1 instead of a division by zero.
    state.designAspect = designHeight ? static_cast<float>(designWidth) / static_cast<float>(designHeight) : 1.0f;
    state.keyPath = settingsKeyPath ? settingsKeyPath : "";
    state.title = title ? title : "";
    // No gamepad state has been read yet: the hat starts centred, so the
    // first reading does not report a release of a direction never held.
    for (GamepadState& pad : state.previousPad) {
        pad = GamepadState{};
        pad.hat = kHatCentred;
    }
    updateDisplayGeometry();
    if (!native) return false;

    // The settings must come first: the -1 arguments below mean "keep the current size", which is
    // the size just loaded.
    loadWindowSettings();
    createOrUpdateWindow(state.fullscreen, -1, -1);
    // createOrUpdateWindow returns nothing, so the existence of the window is the test for
    // success.
    if (!native->hasWindow()) return false;
    state.running = true;

    native->openInputDevices();
    if (soundHooks.initialise) soundHooks.initialise();

    // The virtual cursor starts in the middle of the client area, which can be measured only once
    // the window exists.
    state.mouse.x = clientWidth() / 2;
    state.mouse.y = clientHeight() / 2;
    state.counterFrequency = native->performanceFrequency();
    return true;
}

void showWindow(bool visible) {
    if (state.native) state.native->showWindow(visible);
    if (!state.canvas) return;
    if (visible)
        state.canvas->focusGained();
    else
        state.canvas->focusLost();
}

// The design size is copied into the canvas here and not refreshed later, so the canvas should be
// set after platformInit has recorded the size. The canvas is not owned; null detaches it.
void setCanvas(Canvas* canvas) {
    state.canvas = canvas;
    if (canvas) {
        canvas->designWidth = static_cast<int>(state.designWidth);
        canvas->designHeight = static_cast<int>(state.designHeight);
    }
}

// Listeners and the runnable are held as bare pointers and never deleted here, so each must
// outlive its registration. Null switches that kind of callback off.
void setKeyListener(KeyListener* listener) { state.keyListener = listener; }
void setMouseListener(MouseListener* listener) { state.mouseListener = listener; }
void setMouseMotionListener(MouseMotionListener* listener) { state.motionListener = listener; }
// Without a runnable the loop still handles messages and polls input, but it draws no frames and
// leaves display changes waiting.
void setRunnable(Runnable* runnable) { state.runnable = runnable; }

// Returns once state.running is false, which a quit message, a destroyed window or an accepted
// close brings about. The native pointer is used unchecked, so platformInit must have returned
// true.
int runMainLoop() {
    NativePlatform* native = state.native;
    // Without usable stored settings the program starts in fullscreen at 800x600. The size is only
    // requested here and takes effect in the first frame that has a runnable; if the display
    // already has that size, nothing is left pending.
    if (!state.settingsLoaded) {
        state.windowX = 100;
        state.windowY = 100;
        requestDisplaySize(800, 600);
        state.requestedFullscreen = true;
        state.fullscreen = true;
        updateDisplayGeometry();
    }
    bool firstFrame = true;

    while (state.running) {
        WindowMessage message;
        if (native->peekMessage(message)) {
            if (message.kind == WindowMessageKind::Quit)
                state.running = false;
            else
                handleWindowMessage(message);
            // Going back to the loop condition drains the queue one message at a time and notices
            // a stop at once, so a frame never runs with messages still waiting.
            continue;
        }

        // Seeding the counter on the first frame makes that interval close to zero, instead of the
        // whole time since the counter started.
        if (state.lastCounter == 0) state.lastCounter = native->performanceCounter();
        int64_t now = native->performanceCounter();
        state.frameSeconds = state.counterFrequency > 0 ? static_cast<double>(now - state.lastCounter) /
                                                              static_cast<double>(state.counterFrequency)
                                                        : 0.0;
        state.lastCounter = now;

        if (soundHooks.update) soundHooks.update(static_cast<float>(state.frameSeconds));

        pollKeyboard();
        pollGamepads();

        int minimised = native->isMinimised() ? 1 : 0;
        // Acts only on the change between minimised and restored, so the canvas gets one focus
        // call per transition and not one per frame.
        if (minimised != state.wasMinimised) {
            if (minimised) {
                if (state.canvas) state.canvas->focusLost();
            } else {
                native->setCursorPosition(0, 0);
                if (state.canvas) state.canvas->focusGained();
            }
            state.wasMinimised = minimised;
        }

        if (state.mouseCaptured) {
            pollMouse();
        } else {
            int cursorX = 0, cursorY = 0;
            native->cursorPosition(cursorX, cursorY);
            // The mouse is taken over when the system cursor touches the client area, edges
            // included. releaseMouse puts the cursor outside that area when it leaves a window, so
            // the next pass does not capture it again straight away.
            if (clientRect().containsEdgesIncluded(cursorX, cursorY)) {
                state.mouseCaptured = true;
                if (state.motionListener) state.motionListener->mouseEntered(state.mouse);
                if (state.fullscreen) {
                    // pollMouse parks the system cursor relative to windowX and windowY, so they
                    // are brought up to date before the first poll of a new capture.
                    state.windowX = 0;
                    state.windowY = 0;
                } else {
                    ScreenRect outer = native->windowRect();
                    state.windowX = outer.left;
                    state.windowY = outer.top < 0 ? 0 : outer.top;
                }
                pollMouse();
            }
        }

        if (state.runnable) {
            if (state.displayChangePending) {
                // Cleared before the change is applied, so a request made by a callback during the
                // change survives for the next pass.
                state.displayChangePending = false;
                // Both comparisons must come before createOrUpdateWindow, which overwrites the
                // current size and mode with the requested ones.
                bool resolutionChanged =
                    state.requestedWidth != state.displayWidth || state.requestedHeight != state.displayHeight;
                bool fullscreenChanged = state.requestedFullscreen != state.fullscreen;
                createOrUpdateWindow(state.requestedFullscreen, static_cast<int>(state.requestedWidth),
                                     static_cast<int>(state.requestedHeight));
                // A change applied in the first frame is part of start-up and is not announced to
                // the canvas.
                if (!firstFrame && state.canvas) state.canvas->displayModeChanged(fullscreenChanged, resolutionChanged);
            }
            if (!native->isMinimised()) state.runnable->run();
            firstFrame = false;
        }
    }
    return 0;
}

// Saving comes before hiding, while the window still has its place on screen. The running flag is
// left alone here: when called from a frame, the loop goes on until it reads the posted quit
// message.
void quitApplication() {
    saveWindowSettings();
    showWindow(false);
    if (state.canvas) state.canvas->focusLost();
    if (state.native) state.native->postQuitMessage(0);
}

// Does nothing without a native platform. Input and sound are closed while the window still
// exists, then the queue is drained so that the notifications caused by destroying the window are
// still handled.
void platformShutdown() {
    NativePlatform* native = state.native;
    if (!native) return;
    native->closeInputDevices();
    if (soundHooks.shutdown) soundHooks.shutdown();
    if (native->destroyWindow()) {
        WindowMessage message;
        while (native->peekMessage(message)) {
            // A close request still queued would ask and save again for a
            // window that is gone; only the remaining notifications go on.
            bool closing = message.kind == WindowMessageKind::Close || message.kind == WindowMessageKind::Terminate;
            if (message.kind != WindowMessageKind::Quit && !closing) handleWindowMessage(message);
        }
    }
    state.running = false;
}

void handleWindowMessage(const WindowMessage& message) {
    switch (message.kind) {
    case WindowMessageKind::Destroy: postQuitAndStop(); break;
    case WindowMessageKind::SetFocus:
        if (soundHooks.focusChanged) soundHooks.focusChanged(true);
        if (state.canvas) state.canvas->focusGained();
        break;
    case WindowMessageKind::KillFocus:
        if (soundHooks.focusChanged) soundHooks.focusChanged(false);
        if (state.canvas) state.canvas->focusLost();
        break;
    case WindowMessageKind::Close:
        // The question is asked only in windowed mode; in fullscreen the request is accepted at
        // once. Answering no leaves the state untouched.
        if (state.fullscreen || state.native->askYesNo("Are you sure?", "Quit")) {
            postQuitAndStop();
            quitApplication();
        }
        break;
    case WindowMessageKind::Terminate:
        // The session or a signal ends the process: no question to ask.
        postQuitAndStop();
        quitApplication();
        break;
    // runMainLoop and platformShutdown deal with Quit themselves, so it needs no action here.
    case WindowMessageKind::Quit:
    case WindowMessageKind::Activate:
    case WindowMessageKind::Paint:
    case WindowMessageKind::Other: break;
    }
}

// ---- window and display ------------------------------------------------

void createOrUpdateWindow(bool fullscreen, int width, int height) {
    NativePlatform* native = state.native;
    if (!native) return;
    bool first = !native->hasWindow();

    // state.fullscreen still holds the old mode here. Only a windowed rectangle is worth
    // remembering, as it is the base for the placement worked out below.
    if (!first && !state.fullscreen) {
        ScreenRect outer = native->windowRect();
        state.windowX = outer.left;
        state.windowY = outer.top;
        ScreenRect console;
        if (native->consoleRect(console)) {
            state.consoleX = console.left;
            state.consoleY = console.top;
            state.consoleWidth = console.width();
            state.consoleHeight = console.height();
        }
    }
    if (state.windowY < 0) state.windowY = 0;

    // -1 keeps the current size; it is resolved before the margins are
    // worked out from it.
    unsigned newWidth = width == -1 ? state.displayWidth : static_cast<unsigned>(width);
    unsigned newHeight = height == -1 ? state.displayHeight : static_cast<unsigned>(height);
    // Comparing before subtracting matters because the sizes are unsigned: 640 - 800 would wrap to
    // a huge margin, whereas here it gives 0. For 1024 against 800 the margin is 224 / 2 = 112 on
    // each side.
    state.offsetX = newWidth > state.designWidth ? static_cast<int>((newWidth - state.designWidth) / 2) : 0;
    state.offsetY = newHeight > state.designHeight ? static_cast<int>((newHeight - state.designHeight) / 2) : 0;

    // Taken before the stored size is overwritten, and in signed arithmetic so that shrinking
    // gives a negative difference.
    int dW = static_cast<int>(newWidth) - static_cast<int>(state.displayWidth);
    int dH = static_cast<int>(newHeight) - static_cast<int>(state.displayHeight);
    bool sizeChanged = newWidth != state.displayWidth || newHeight != state.displayHeight;
    if (sizeChanged) {
        state.displayWidth = newWidth;
        state.displayHeight = newHeight;
    }
    bool modeChanged = fullscreen != state.fullscreen;

    // The frame is added around the display size, so the client area, not the outer window, gets
    // the requested size.
    ScreenRect margins = native->frameMargins(fullscreen);
    int outerWidth = static_cast<int>(state.displayWidth) + margins.left + margins.right;
    int outerHeight = static_cast<int>(state.displayHeight) + margins.top + margins.bottom;
    if (first || sizeChanged || modeChanged) {
        if (first) {
            // On failure the mode is left as it was and there is no window, which platformInit
            // detects through hasWindow().
            if (!native->createWindow(state.title.c_str(), fullscreen, ScreenRect{0, 0, outerWidth, outerHeight})) {
                updateDisplayGeometry();
                return;
            }
        } else {
            native->setWindowStyle(fullscreen, static_cast<int>(state.displayWidth),
                                   static_cast<int>(state.displayHeight));
        }
    }

    // Keep the window centred on the same point when its size changes, and
    // keep it on the screen. A rectangle off the top or left is moved, not
    // stretched, so the client area stays the display size.
    ScreenRect placement{state.windowX - dW / 2, state.windowY - dH / 2, 0, 0};
    placement.right = placement.left + outerWidth;
    placement.bottom = placement.top + outerHeight;
    // Example: a window at x = 100 growing from 800 to 1024 has dW = 224, so its left edge becomes
    // 100 - 112 = -12. Subtracting -12 from the right edge and setting left to 0 moves the
    // rectangle by 12 and keeps its width.
    if (placement.top < 0) {
        placement.bottom -= placement.top;
        placement.top = 0;
    }
    if (placement.left < 0) {
        placement.right -= placement.left;
        placement.left = 0;
    }

    if (!first && (modeChanged || sizeChanged)) {
        // The new mode and geometry are published before the device reset, so that whatever reads
        // them during the reset sees the new values.
        state.fullscreen = fullscreen;
        updateDisplayGeometry();
        if (Graphics* graphics = Graphics::global()) graphics->resetDevice();
    }

    if (!fullscreen) {
        ScreenRect console;
        // The rectangle read here only tells whether a console exists; the place it is given comes
        // from the remembered state.
        if (native->consoleRect(console)) {
            native->placeConsole(ScreenRect{state.consoleX, state.consoleY, state.consoleX + state.consoleWidth,
                                            state.consoleY + state.consoleHeight});
        }
        native->placeWindow(placement);
    }
    state.fullscreen = fullscreen;
    if (!fullscreen) native->redrawWindow();
    updateDisplayGeometry();
}

// Changes the size but keeps the current mode. Nothing happens to the window until runMainLoop
// picks the request up between frames.
void requestDisplaySize(unsigned width, unsigned height) {
    if (width == state.displayWidth && height == state.displayHeight) return;
    state.displayChangePending = true;
    state.requestedFullscreen = state.fullscreen;
    state.requestedWidth = width;
    state.requestedHeight = height;
}

void chooseDisplaySize(NativePlatform& native, unsigned desktopWidth, unsigned desktopHeight, unsigned& width,
                       unsigned& height) {
    for (const SizeChoice& size : kPreferredSizes) {
        // The size must be strictly smaller than the desktop in both directions. On a 1280x1024
        // desktop, 1280x960 is passed over because 1280 is not less than 1280, and 1024x768 is
        // tried next. The fallback is used without asking whether it is supported.
        bool fitsDesktop = desktopWidth == 0 || (size.width < desktopWidth && size.height < desktopHeight);
        if (fitsDesktop && native.supportsDisplayMode(size.width, size.height)) {
            width = size.width;
            height = size.height;
            return;
        }
    }
    width = kFallbackSize.width;
    height = kFallbackSize.height;
}

namespace {
// Sets the pending flag only for a real difference and never clears it. If an earlier request is
// still waiting, the loop applies these newer values in its place.
void requestMode(bool fullscreen, unsigned width, unsigned height) {
    state.requestedWidth = width;
    state.requestedHeight = height;
    state.requestedFullscreen = fullscreen;
    if (width != state.displayWidth || height != state.displayHeight || fullscreen != state.fullscreen)
        state.displayChangePending = true;
}
}  // namespace

void setFullscreenMode() {
    if (!state.native) return;
    unsigned width = 0, height = 0;
    chooseDisplaySize(*state.native, 0, 0, width, height);
    requestMode(true, width, height);
}

void setWindowedMode() {
    if (!state.native) return;
    unsigned desktopWidth = 0, desktopHeight = 0;
    state.native->desktopSize(desktopWidth, desktopHeight);
    // A zero desktop would mean "no limit" to the chooser; nothing fits it.
    if (desktopWidth == 0) desktopWidth = 1;
    if (desktopHeight == 0) desktopHeight = 1;
    unsigned width = 0, height = 0;
    chooseDisplaySize(*state.native, desktopWidth, desktopHeight, width, height);
    requestMode(false, width, height);
}

bool isFullscreen() { return state.fullscreen; }

bool supportsDisplayMode(unsigned width, unsigned height) {
    return state.native && state.native->supportsDisplayMode(width, height);
}

// In fullscreen the rectangle comes from the stored display size and starts at the origin; in a
// window it is asked of the system. Callers subtract its left and top from cursor positions to get
// client pixels. Without a native platform it is empty.
ScreenRect clientRect() {
    if (state.fullscreen)
        return ScreenRect{0, 0, static_cast<int>(state.displayWidth), static_cast<int>(state.displayHeight)};
    return state.native ? state.native->clientRect() : ScreenRect{};
}

int clientWidth() { return clientRect().width(); }
int clientHeight() { return clientRect().height(); }
unsigned designWidth() { return state.designWidth; }
unsigned designHeight() { return state.designHeight; }
unsigned displayWidth() { return state.displayWidth; }
unsigned displayHeight() { return state.displayHeight; }
int offsetX() { return state.offsetX; }
int offsetY() { return state.offsetY; }

bool isMinimised() { return state.native && state.native->isMinimised(); }

void setWindowTitle(const char* title) {
    if (state.native) state.native->setTitle(title);
}

void setWindowIcon(int resourceId) {
    if (state.native) state.native->setIcon(resourceId);
}

void copyToClipboard(const char* text) {
    if (state.native) state.native->copyToClipboard(text ? text : "");
}

double secondsNow() { return state.native ? state.native->tickCount() / 1000.0 : 0.0; }

// ---- input ---------------------------------------------------------------

bool isClick(int pressX, int pressY, uint32_t pressTick, int releaseX, int releaseY, uint32_t releaseTick) {
    // The unsigned tick difference stays right when the counter wraps: a press 100 ms before the
    // wrap and a release 50 ms after it give 150. A distance of 9 pixels still counts, 10 does
    // not.
    return std::abs(releaseX - pressX) < kClickDistance && std::abs(releaseY - pressY) < kClickDistance &&
           releaseTick - pressTick < kClickMilliseconds;
}

int hatChanges(uint32_t oldReading, uint32_t newReading, HatChange out[4]) {
    static const int32_t codes[4] = {GamepadHatUp, GamepadHatRight, GamepadHatDown, GamepadHatLeft};
    int count = 0;
    if (oldReading == newReading) return 0;
    // Comparing each direction before and after reports only what changed. From 0 to 4500 up stays
    // held and only right goes down; from 0 to 18000 up is released and down is pressed. One entry
    // at most per direction means four slots are enough.
    for (int direction = 0; direction < 4; ++direction) {
        bool before = hatDirectionHolds(direction, oldReading);
        bool after = hatDirectionHolds(direction, newReading);
        if (after && !before)
            out[count++] = HatChange{codes[direction], true};
        else if (before && !after)
            out[count++] = HatChange{codes[direction], false};
    }
    return count;
}

void pollKeyboard() {
    NativePlatform* native = state.native;
    if (!native) return;
    KeyboardRecord records[kDeviceBufferSize];
    int count = 0;
    DeviceReadResult result = native->readKeyboard(records, kDeviceBufferSize, count);
    if (result == DeviceReadResult::Ok) {
        // The records have already been taken from the device, so input that arrives while no
        // listener is set is dropped, not saved for later.
        if (!state.keyListener) return;
        for (int i = 0; i < count; ++i) {
            KeyEvent event{records[i].scanCode, 0};
            if (records[i].pressed)
                state.keyListener->keyPressed(event);
            else
                state.keyListener->keyReleased(event);
        }
    } else if (result == DeviceReadResult::NotAcquired) {
        // Nothing is delivered in this poll; keys are read again from the next frame on.
        native->acquireKeyboard();
    }
}

void pollGamepads() {
    NativePlatform* native = state.native;
    if (!native) return;
    int count = native->gamepadCount();
    if (count > kGamepadLimit) count = kGamepadLimit;
    for (int i = 0; i < count; ++i) {
        if (!native->pollGamepad(i)) {
            // The previous state is kept while a pad cannot be polled, so the next successful
            // reading is compared with the last one known.
            native->acquireGamepad(i);
            continue;
        }
        GamepadState current;
        if (!native->readGamepad(i, current)) break;
        GamepadState& previous = state.previousPad[i];
        if (state.keyListener) {
            for (int button = 0; button < kReportedGamepadButtons; ++button) {
                if (current.buttons[button] == previous.buttons[button]) continue;
                KeyEvent event{GamepadButton0 + button, i};
                // The high bit marks a button as down. The event carries the button code and the
                // pad index, so button 3 on pad 1 arrives as GamepadButton0 + 3 with 1.
                if (current.buttons[button] & 0x80)
                    state.keyListener->keyPressed(event);
                else
                    state.keyListener->keyReleased(event);
            }
            HatChange changes[4];
            int n = hatChanges(previous.hat, current.hat, changes);
            for (int c = 0; c < n; ++c) {
                KeyEvent event{changes[c].code, i};
                if (changes[c].pressed)
                    state.keyListener->keyPressed(event);
                else
                    state.keyListener->keyReleased(event);
            }
        }
        // Stored even without a listener, so one set later does not receive changes that happened
        // before it was there.
        previous = current;
    }
}

void pollMouse() {
    NativePlatform* native = state.native;
    if (!native) return;
    MouseRecord records[kDeviceBufferSize];
    int count = 0;
    DeviceReadResult result = native->readMouse(records, kDeviceBufferSize, count);
    // While the device is not held, the virtual cursor is set from the real one and the button
    // count from the device. This avoids a jump in position and a stale drag when relative records
    // start again.
    if (result == DeviceReadResult::NotAcquired) {
        int cursorX = 0, cursorY = 0;
        native->cursorPosition(cursorX, cursorY);
        ScreenRect client = clientRect();
        state.mouse.x = cursorX - client.left;
        state.mouse.y = cursorY - client.top;
        native->acquireMouse();
        state.heldButtons = native->mouseButtonsHeld();
        return;
    }
    if (result != DeviceReadResult::Ok) return;

    bool released = false;
    if ((state.mouseListener || state.motionListener) && count > 0) {
        DesignScale scale = currentDesignScale();
        int width = clientWidth();
        int height = clientHeight();
        for (int i = 0; i < count && !released; ++i) {
            const MouseRecord& record = records[i];
            switch (record.object) {
            case MouseObject::AxisX:
            case MouseObject::AxisY: {
                bool horizontal = record.object == MouseObject::AxisX;
                int limit = horizontal ? width : height;
                // Axis records are relative, so the position is built up in client pixels, and
                // each axis record leads to its own motion event.
                int position = (horizontal ? state.mouse.x : state.mouse.y) + record.data;
                if (horizontal)
                    state.mouse.dx = record.data;
                else
                    state.mouse.dy = record.data;
                if (!state.fullscreen && (position < 0 || position > limit)) {
                    // The virtual cursor left the window: the system cursor
                    // takes over there. The rest of this read belonged to the
                    // captured cursor and is dropped.
                    if (horizontal)
                        releaseMouse(position, state.mouse.y);
                    else
                        releaseMouse(state.mouse.x, position);
                    released = true;
                    // Leaves only the switch; the released flag is what ends the loop. The stored
                    // position is not updated, so mouseExited sees the last one inside the window.
                    break;
                }
                // Reached out of range only in fullscreen, where there is nowhere to leave to: x =
                // 1020 with a movement of 10 and a limit of 1024 stops at 1024.
                if (position < 0) position = 0;
                if (position > limit) position = limit;
                if (horizontal)
                    state.mouse.x = position;
                else
                    state.mouse.y = position;
                dispatchMotion(scale);
                break;
            }
            case MouseObject::Button0:
            case MouseObject::Button1:
            case MouseObject::Button2: {
                // Button numbers passed to listeners start at 1, so Button0 becomes 1. This relies
                // on the three enumerators being consecutive.
                int button = static_cast<int>(record.object) - static_cast<int>(MouseObject::Button0) + 1;
                dispatchButton(scale, button, (record.data & 0x80) != 0);
                break;
            }
            case MouseObject::Other: break;
            }
        }
    }

    // Parking after a release would pull the cursor straight back into the window the user has
    // just left.
    if (!released) {
        // Keep the hidden system cursor parked inside the window.
        int parkX = state.windowX, parkY = state.windowY;
        if (state.fullscreen) {
            if (parkX < 0 || parkX > static_cast<int>(state.displayWidth)) parkX = 0;
            if (parkY < 0 || parkY > static_cast<int>(state.displayHeight)) parkY = 0;
        }
        native->setCursorPosition(parkX + clientWidth() / 2, parkY + clientHeight() / 2);
    }
}

void releaseMouse(int x, int y) {
    NativePlatform* native = state.native;
    if (!native) return;
    // The device is let go before the system cursor is moved, and clearing the flag makes the loop
    // watch that cursor for re-entry.
    native->unacquireMouse();
    state.mouseCaptured = false;
    ScreenRect client = clientRect();
    native->setCursorPosition(client.left + x, client.top + y);
    if (state.motionListener) state.motionListener->mouseExited(state.mouse);
}

// ---- remembered settings ------------------------------------------------

void loadWindowSettings() {
    // These defaults are set first, so every early return leaves the fullscreen start that
    // runMainLoop completes when settingsLoaded is false.
    state.settingsLoaded = false;
    state.fullscreen = true;
    NativePlatform* native = state.native;
    if (!native) return;

    SettingsValues stored;
    bool opened = native->loadSettings(state.keyPath.c_str(), stored);
    int32_t values[9] = {};
    bool failed = !opened;
    for (int i = 0; i < 9; ++i) {
        // Loading is all or nothing: one missing name rejects the whole set, and no stored value
        // reaches the state before every check has passed.
        if (!lookUpSetting(stored, kSettingNames[i], values[i])) failed = true;
    }
    // A display size no display has is a damaged value, like a missing one.
    for (int i : {6, 7}) {
        if (values[i] < 1 || values[i] > kLargestStoredSize) failed = true;
    }
    if (failed) return;

    state.windowX = values[0];
    state.windowY = values[1];
    state.consoleX = values[2];
    state.consoleY = values[3];
    state.consoleWidth = values[4];
    state.consoleHeight = values[5];
    state.displayWidth = static_cast<unsigned>(values[6]);
    state.displayHeight = static_cast<unsigned>(values[7]);
    state.fullscreen = values[8] != 0;

    if (state.windowY < 0) state.windowY = 0;
    // A console too small to use, or one placed above the screen, is replaced by 256x256 at the
    // origin. This does not count as a failed load.
    if (state.consoleWidth <= 10 || state.consoleHeight <= 10 || state.consoleY < 0) {
        state.consoleX = 0;
        state.consoleY = 0;
        state.consoleWidth = 256;
        state.consoleHeight = 256;
    }
    state.settingsLoaded = true;
    updateDisplayGeometry();
}

void saveWindowSettings() {
    NativePlatform* native = state.native;
    // A minimised window is not saved, so the settings stored earlier stay as they are.
    if (!native || native->isMinimised()) return;

    ScreenRect outer = native->windowRect();
    ScreenRect console;
    if (native->consoleRect(console)) {
        state.consoleX = console.left;
        state.consoleY = console.top;
        state.consoleWidth = console.width();
        state.consoleHeight = console.height();
    }
    if (state.fullscreen) {
        state.windowX = 0;
        state.windowY = 0;
    } else {
        state.windowX = outer.left;
        state.windowY = outer.top < 0 ? 0 : outer.top;
    }
    // The order must match kSettingNames, since the names are attached by index below.
    const int32_t values[9] = {state.windowX,
                               state.windowY,
                               state.consoleX,
                               state.consoleY,
                               state.consoleWidth,
                               state.consoleHeight,
                               static_cast<int32_t>(state.displayWidth),
                               static_cast<int32_t>(state.displayHeight),
                               state.fullscreen ? 1 : 0};
    SettingsValues stored;
    for (int i = 0; i < 9; ++i) stored.emplace_back(kSettingNames[i], values[i]);
    native->saveSettings(state.keyPath.c_str(), stored);
}
