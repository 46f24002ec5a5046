#pragma once

#include <cstdint>
#include <string>

#include "app/InputEvents.h"
#include "app/PlatformState.h"
#include "platform/window/NativePlatform.h"

class Canvas;

// The application shell: one window, one frame loop and one set of input
// devices per process, as free functions over one module-wide state
// (app/PlatformState.h). The operating system is reached only through the
// NativePlatform given to platformInit.
//
// The functions are defined by concern: PlatformLoop.cpp (entry, frame loop,
// window messages), PlatformWindow.cpp (window and display),
// PlatformInput.cpp (keyboard, gamepads, mouse), PlatformSettings.cpp
// (remembered settings) and PlatformState.cpp (the state itself).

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
// On the main thread the title applies at once; from any other thread it
// waits for the frame loop's next iteration (the last one set wins).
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

// PlatformState, platformState() and resetPlatformState() live in
// app/PlatformState.h, included above.
