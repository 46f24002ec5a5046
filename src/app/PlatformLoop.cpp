// The shell's entry points and frame loop: start-up, registration of the
// engine's parts, the loop itself, window messages, quitting and shutdown.

#include <thread>

#include "app/Canvas.h"
#include "app/PlatformInternal.h"

namespace {

// Until the remembered settings say otherwise the shell starts on the
// smallest display every adapter offers, full screen.
constexpr unsigned kStartDisplayWidth = 640;
constexpr unsigned kStartDisplayHeight = 480;

// First run (no complete settings): a full-screen 800 x 600 display, and a
// window at (100, 100) should the player switch to windowed mode. In a web
// page the canvas is the window: it starts windowed at the design size
// (browsers enter full screen only from the player's own click).
constexpr int kFirstRunWindowX = 100;
constexpr int kFirstRunWindowY = 100;
#ifdef __EMSCRIPTEN__
constexpr unsigned kFirstRunDisplayWidth = 1280;
constexpr unsigned kFirstRunDisplayHeight = 960;
constexpr bool kFirstRunFullscreen = false;
#else
constexpr unsigned kFirstRunDisplayWidth = 800;
constexpr unsigned kFirstRunDisplayHeight = 600;
constexpr bool kFirstRunFullscreen = true;
#endif

void postQuitAndStop() {
    PlatformState& state = platformState();
    if (state.native) state.native->postQuitMessage(0);
    state.loop.running = false;
}

// Reads the counter and stores the time since the previous frame. The very
// first frame has no previous one and measures about nothing.
void measureFrame(NativePlatform& native) {
    PlatformState::Loop& loop = platformState().loop;
    if (loop.lastCounter == 0) loop.lastCounter = native.performanceCounter();
    int64_t now = native.performanceCounter();
    loop.frameSeconds = loop.counterFrequency > 0
                            ? static_cast<double>(now - loop.lastCounter) / static_cast<double>(loop.counterFrequency)
                            : 0.0;
    loop.lastCounter = now;
}

// Tells the canvas when the window was minimised or restored; a restore
// also moves the system cursor to the screen's corner.
void followMinimising(NativePlatform& native) {
    PlatformState& state = platformState();
    bool minimised = native.isMinimised();
    if (minimised == state.loop.wasMinimised) return;
    Canvas* canvas = state.listeners.canvas;
    if (minimised) {
        if (canvas) canvas->focusLost();
    } else {
        native.setCursorPosition(0, 0);
        if (canvas) canvas->focusGained();
    }
    state.loop.wasMinimised = minimised;
}

// Polls the captured mouse, or captures it when the system cursor has come
// over the client area (edges included), while the window has the focus.
void followMouse(NativePlatform& native) {
    PlatformState& state = platformState();
    // Another window is in front: the cursor is the system's, even where it
    // lies over this window.
    if (!state.loop.focused) return;
    if (state.mouse.captured) {
        pollMouse();
        return;
    }
    int cursorX = 0, cursorY = 0;
    native.cursorPosition(cursorX, cursorY);
    if (!clientRect().containsEdgesIncluded(cursorX, cursorY)) return;
    state.mouse.captured = true;
    if (state.listeners.motion) state.listeners.motion->mouseEntered(state.mouse.record);
    rememberWindowPosition(native);
    pollMouse();
}

// Applies a pending display change. The first frame applies the change the
// start-up asked for without reporting it.
void applyModeChange(bool firstFrame) {
    PlatformState& state = platformState();
    PlatformState::ModeChange& change = state.modeChange;
    if (!change.pending) return;
    change.pending = false;
    bool resolutionChanged = change.width != state.display.displayWidth || change.height != state.display.displayHeight;
    bool fullscreenChanged = change.fullscreen != state.display.fullscreen;
    createOrUpdateWindow(change.fullscreen, static_cast<int>(change.width), static_cast<int>(change.height));
    if (!firstFrame && state.listeners.canvas)
        state.listeners.canvas->displayModeChanged(fullscreenChanged, resolutionChanged);
}

}  // namespace

// ---- entry and frame loop ----------------------------------------------

bool platformInit(NativePlatform* native, unsigned designWidth, unsigned designHeight, const char* title,
                  const char* settingsKeyPath) {
    PlatformState& state = platformState();
    state.native = native;
    DisplayGeometry& display = state.display;
    display.designWidth = designWidth;
    display.designHeight = designHeight;
    display.displayWidth = kStartDisplayWidth;
    display.displayHeight = kStartDisplayHeight;
    display.offsetX = 0;
    display.offsetY = 0;
    display.fullscreen = true;
    state.loop.mainThread = std::this_thread::get_id();
    state.settings.keyPath = settingsKeyPath ? settingsKeyPath : "";
    state.window.title = title ? title : "";
    // No gamepad state has been read yet.
    state.gamepads = PlatformState::Gamepads{};
    if (!native) return false;

    loadWindowSettings();
    createOrUpdateWindow(display.fullscreen, -1, -1);
    if (!native->hasWindow()) return false;
    state.loop.running = true;

    native->openInputDevices();
    if (const SoundHooks& sound = installedSoundHooks(); sound.initialise) sound.initialise();

    state.mouse.record.x = clientWidth() / 2;
    state.mouse.record.y = clientHeight() / 2;
    state.loop.counterFrequency = native->performanceFrequency();
    return true;
}

void showWindow(bool visible) {
    PlatformState& state = platformState();
    if (state.native) state.native->showWindow(visible);
    Canvas* canvas = state.listeners.canvas;
    if (!canvas) return;
    if (visible)
        canvas->focusGained();
    else
        canvas->focusLost();
}

void setCanvas(Canvas* canvas) {
    PlatformState& state = platformState();
    state.listeners.canvas = canvas;
    if (canvas) {
        canvas->designWidth = static_cast<int>(state.display.designWidth);
        canvas->designHeight = static_cast<int>(state.display.designHeight);
    }
}

void setKeyListener(KeyListener* listener) { platformState().listeners.key = listener; }
void setMouseListener(MouseListener* listener) { platformState().listeners.mouse = listener; }
void setMouseMotionListener(MouseMotionListener* listener) { platformState().listeners.motion = listener; }
void setRunnable(Runnable* runnable) { platformState().listeners.runnable = runnable; }

int runMainLoop() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!state.settings.loaded) {
        state.window.x = kFirstRunWindowX;
        state.window.y = kFirstRunWindowY;
        requestDisplaySize(kFirstRunDisplayWidth, kFirstRunDisplayHeight);
        state.modeChange.fullscreen = kFirstRunFullscreen;
        state.display.fullscreen = kFirstRunFullscreen;
    }
    bool firstFrame = true;

    while (state.loop.running) {
        applyPendingTitle();

        // Every waiting message is handled before the next frame.
        WindowMessage message;
        if (native->peekMessage(message)) {
            if (message.kind == WindowMessageKind::Quit)
                state.loop.running = false;
            else
                handleWindowMessage(message);
            continue;
        }

        measureFrame(*native);
        if (const SoundHooks& sound = installedSoundHooks(); sound.update)
            sound.update(static_cast<float>(state.loop.frameSeconds));

        pollKeyboard();
        pollGamepads();
        followMinimising(*native);
        followMouse(*native);

        if (state.listeners.runnable) {
            applyModeChange(firstFrame);
            if (!native->isMinimised()) state.listeners.runnable->run();
            firstFrame = false;
        }
    }
    return 0;
}

void quitApplication() {
    PlatformState& state = platformState();
    saveWindowSettings();
    showWindow(false);
    if (state.listeners.canvas) state.listeners.canvas->focusLost();
    if (state.native) state.native->postQuitMessage(0);
}

void platformShutdown() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    native->closeInputDevices();
    if (const SoundHooks& sound = installedSoundHooks(); sound.shutdown) sound.shutdown();
    if (native->destroyWindow()) {
        WindowMessage message;
        while (native->peekMessage(message)) {
            // A close request still queued would ask and save again for a
            // window that is gone; only the remaining notifications go on.
            bool closing = message.kind == WindowMessageKind::Close || message.kind == WindowMessageKind::Terminate;
            if (message.kind != WindowMessageKind::Quit && !closing) handleWindowMessage(message);
        }
    }
    state.loop.running = false;
}

void handleWindowMessage(const WindowMessage& message) {
    PlatformState& state = platformState();
    const SoundHooks& sound = installedSoundHooks();
    switch (message.kind) {
    case WindowMessageKind::Destroy: postQuitAndStop(); break;
    case WindowMessageKind::SetFocus:
        // The next frame captures the mouse again once the cursor is over
        // the client area.
        state.loop.focused = true;
        if (sound.focusChanged) sound.focusChanged(true);
        if (state.listeners.canvas) state.listeners.canvas->focusGained();
        break;
    case WindowMessageKind::KillFocus:
        state.loop.focused = false;
        releaseMouseInPlace();
        if (sound.focusChanged) sound.focusChanged(false);
        if (state.listeners.canvas) state.listeners.canvas->focusLost();
        break;
    case WindowMessageKind::Close:
        if (state.display.fullscreen || state.native->askYesNo("Are you sure?", "Quit")) {
            postQuitAndStop();
            quitApplication();
        }
        break;
    case WindowMessageKind::Terminate:
        // The session or a signal ends the process: no question to ask.
        postQuitAndStop();
        quitApplication();
        break;
    case WindowMessageKind::Quit:
    case WindowMessageKind::Activate:
    case WindowMessageKind::Paint:
    case WindowMessageKind::Other: break;
    }
}
