#pragma once

#include <cstdint>
#include <string>

#include "app/InputEvents.h"
#include "platform/window/NativePlatform.h"

class Canvas;

// The application shell: one window, one frame loop and one set of input
// devices per process, as free functions over one module-wide state. The
// operating system is reached only through the NativePlatform given to
// platformInit.

// ---- entry and frame loop ----------------------------------------------

// Loads the remembered settings, creates the window, opens the input
// devices, starts sound (hook) and reads the counter frequency. Returns
// whether the window exists (the loop runs only then).
bool platformInit(NativePlatform* native, unsigned designWidth, unsigned designHeight, const char* title,
                  const char* settingsKeyPath);
void showWindow(bool visible);
void setCanvas(Canvas* canvas);
void setKeyListener(KeyListener* listener);
void setMouseListener(MouseListener* listener);
void setMouseMotionListener(MouseMotionListener* listener);
void setRunnable(Runnable* runnable);
int runMainLoop();
// Saves the window settings, hides the window and posts the quit message.
void quitApplication();
void platformShutdown();

// Length of the last frame interval in seconds (unclamped).
double frameSeconds();

// Sound module entry points the shell calls; each may stay null.
struct SoundHooks {
    void (*initialise)() = nullptr;           // after the window exists
    void (*update)(float seconds) = nullptr;  // once per loop iteration
    void (*focusChanged)(bool focused) = nullptr;
    void (*shutdown)() = nullptr;
};
void setSoundHooks(const SoundHooks& hooks);

// Handles one window message as the window's message procedure does.
void handleWindowMessage(const WindowMessage& message);

// ---- window and display ------------------------------------------------

// Creates the window on first use, else restyles, resizes and places it; a
// width or height of -1 keeps the current value.
void createOrUpdateWindow(bool fullscreen, int width, int height);
void requestDisplaySize(unsigned width, unsigned height);
void setFullscreenMode();
void setWindowedMode();
bool isFullscreen();
bool supportsDisplayMode(unsigned width, unsigned height);
ScreenRect clientRect();
int clientWidth();
int clientHeight();
unsigned designWidth();
unsigned designHeight();
unsigned displayWidth();
unsigned displayHeight();
int offsetX();
int offsetY();
bool isMinimised();
void setWindowTitle(const char* title);
void setWindowIcon(int resourceId);
void copyToClipboard(const char* text);
double secondsNow();

// ---- input ---------------------------------------------------------------

void pollKeyboard();
void pollGamepads();
void pollMouse();
// Gives the cursor back to the system at client position (x, y).
void releaseMouse(int x, int y);

// The hat rule: for a change of the first hat's reading (hundredths of a
// degree, kHatCentred when centred) the key codes that go down and up, in
// the order up, right, down, left. Returns how many entries were written.
struct HatChange {
    int32_t code;
    bool pressed;
};
int hatChanges(uint32_t oldReading, uint32_t newReading, HatChange out[4]);

// The click rule: a release makes a click when it is less than 10 pixels
// from the press in both directions and less than 300 ms after it.
bool isClick(int pressX, int pressY, uint32_t pressTick, int releaseX, int releaseY, uint32_t releaseTick);

// The display sizes the mode switches choose from, best first.
// desktopWidth/Height of 0 means no desktop limit (fullscreen).
void chooseDisplaySize(NativePlatform& native, unsigned desktopWidth, unsigned desktopHeight, unsigned& width,
                       unsigned& height);

// ---- remembered settings ------------------------------------------------

void loadWindowSettings();
void saveWindowSettings();

// ---- state, for the engine and for tests ------------------------------------

struct PlatformState {
    NativePlatform* native = nullptr;
    bool running = false;
    int64_t lastCounter = 0;
    int64_t counterFrequency = 0;
    double frameSeconds = 0;
    int wasMinimised = 1;
    bool mouseCaptured = false;
    bool settingsLoaded = false;
    unsigned designWidth = 1280;
    unsigned designHeight = 960;
    float designAspect = 1280.0f / 960.0f;
    unsigned displayWidth = 640;
    unsigned displayHeight = 480;

    KeyListener* keyListener = nullptr;
    MouseListener* mouseListener = nullptr;
    MouseMotionListener* motionListener = nullptr;
    Runnable* runnable = nullptr;
    Canvas* canvas = nullptr;

    MouseEvent mouse;
    std::string title;
    std::string keyPath;

    bool fullscreen = true;
    bool requestedFullscreen = false;
    unsigned requestedWidth = 0;
    unsigned requestedHeight = 0;
    bool displayChangePending = false;
    int windowX = 0, windowY = 0;
    int consoleX = 0, consoleY = 0, consoleWidth = 0, consoleHeight = 0;
    int offsetX = 0, offsetY = 0;

    int heldButtons = 0;
    int pressX = 0, pressY = 0;
    uint32_t pressTick = 0;
    GamepadState previousPad[4];
};

PlatformState& platformState();
// Back to the state of a fresh process (tests).
void resetPlatformState();
