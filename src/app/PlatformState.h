#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "app/InputEvents.h"
#include "platform/Display.h"
#include "platform/window/NativePlatform.h"

class Canvas;

// A window title set on a thread other than the main one, held until the
// frame loop gives it to the window on the main thread (the window system
// is only ever called from there). Only the latest title waits.
class PendingTitle {
public:
    void store(const char* title);
    // Moves the waiting title into out; false when none waits.
    bool take(std::string& out);
    void clear();

private:
    std::mutex lock_;
    bool waiting_ = false;
    std::string title_;
};

// The application shell's one module-wide state, grouped by concern. The
// shell's free functions (app/Platform.h) keep it; the engine and the tests
// reach it through platformState().
//
// The display group is not a copy: it is the DisplayGeometry that
// displayGeometry() returns, so the graphics device below the shell reads
// the same design size, display size, margins and mode the shell writes.
// Because of that reference the state is not assignable as a whole;
// resetPlatformState() resets it group by group (a new group goes there too).
struct PlatformState {
    // The frame loop and its clock.
    struct Loop {
        bool running = false;          // the loop goes on while set; set once the window exists
        int64_t counterFrequency = 0;  // performance-counter counts per second
        int64_t lastCounter = 0;       // counter at the previous frame; 0 before the first
        double frameSeconds = 0;       // length of the last frame interval, unclamped
        // Whether the previous iteration saw the window minimised. Starting
        // as "minimised" makes the first frame of a shown window count as a
        // restore (cursor to 0, 0 and focusGained).
        bool wasMinimised = true;
        // Whether the window has the input focus. The window is shown,
        // raised and focused at start-up; the focus messages keep this up
        // to date. Without the focus the mouse is neither captured nor
        // polled, and the system cursor is left where the player puts it.
        bool focused = true;
        // The thread that started the platform and runs the loop.
        std::thread::id mainThread;
    };

    // The window on the desktop; the position and the console placement are
    // remembered between runs.
    struct WindowPlacement {
        std::string title;  // window title, given to platformInit
        int x = 0;          // outer top-left of the windowed window; 0, 0 in fullscreen
        int y = 0;
        // A console window's rectangle, carried across runs when the
        // process has one.
        int consoleX = 0;
        int consoleY = 0;
        int consoleWidth = 0;
        int consoleHeight = 0;
    };

    // The receivers of input and frame calls; null until registered.
    struct Listeners {
        KeyListener* key = nullptr;
        MouseListener* mouse = nullptr;         // press, release and click
        MouseMotionListener* motion = nullptr;  // drag, move, enter and exit
        Runnable* runnable = nullptr;           // run() once per frame
        Canvas* canvas = nullptr;               // focus, device and display-mode callbacks
    };

    // The virtual cursor and what the click rule remembers of a press.
    struct Mouse {
        bool captured = false;  // the virtual cursor is active inside the window
        // The one record, updated in place and copied into each call; its x
        // and y are client pixels between calls.
        MouseEvent record;
        int heldButtons = 0;  // presses not yet released; never below zero
        int pressX = 0;       // client pixels of the last press
        int pressY = 0;
        uint32_t pressTick = 0;  // millisecond tick of the last press
    };

    // The last state read from each gamepad; a poll reports the differences
    // from it. A gamepad never read has a centred hat, so the first reading
    // does not release a direction that was never held.
    struct Gamepads {
        Gamepads() {
            for (GamepadState& pad : previous) pad.hat = kHatCentred;
        }
        GamepadState previous[kMaxGamepads];
    };

    // A display change asked for by the mode switches or a size request,
    // applied by the frame loop before the next run().
    struct ModeChange {
        bool pending = false;
        bool fullscreen = false;
        unsigned width = 0;
        unsigned height = 0;
    };

    // The remembered settings' store.
    struct Settings {
        std::string keyPath;  // names the store ("Software\Vantorel\Tarrowind")
        bool loaded = false;  // all nine values were read at start-up
    };

    NativePlatform* native = nullptr;  // the operating system; null until platformInit
    Loop loop;
    WindowPlacement window;
    DisplayGeometry& display = displayGeometry();  // design and display size, margins, mode
    Listeners listeners;
    Mouse mouse;
    Gamepads gamepads;
    ModeChange modeChange;
    Settings settings;
    PendingTitle pendingTitle;  // holds a lock: cleared, never assigned
};

PlatformState& platformState();
// Back to the state of a fresh process (tests). The display group becomes a
// default DisplayGeometry; platformInit sets the display the shell starts
// with.
void resetPlatformState();
