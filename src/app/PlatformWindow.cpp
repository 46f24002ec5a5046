// The window and the display: creating and restyling the window, its
// placement on the desktop, the letterbox margins, display-mode requests
// and the small desktop services (title, icon, clipboard, clock).

#include <thread>

#include "app/PlatformInternal.h"
#include "graphics/Graphics.h"

namespace {

struct SizeChoice {
    unsigned width, height;
};
// The display sizes the mode switches try, best first, and the one they
// settle for when none of those is offered.
constexpr SizeChoice kPreferredSizes[] = {{1280, 960}, {1024, 768}, {800, 600}};
constexpr SizeChoice kFallbackSize = {640, 480};

// Margins that centre the design space on a larger display; none on a
// smaller one (halves rounded down).
int centringMargin(unsigned displaySize, unsigned designSize) {
    return displaySize > designSize ? static_cast<int>((displaySize - designSize) / 2) : 0;
}

// Asks the frame loop for a display mode, unless it is the current one.
void requestMode(bool fullscreen, unsigned width, unsigned height) {
    PlatformState& state = platformState();
    PlatformState::ModeChange& change = state.modeChange;
    change.width = width;
    change.height = height;
    change.fullscreen = fullscreen;
    const DisplayGeometry& display = state.display;
    if (width != display.displayWidth || height != display.displayHeight || fullscreen != display.fullscreen)
        change.pending = true;
}

// The outer rectangle for a window of the given outer size that was at the
// remembered position: it keeps its centre when its size changes by
// (dW, dH), and stays on the screen. A rectangle off the top or left is
// moved, not stretched, so the client area stays the display size.
ScreenRect placementFor(int outerWidth, int outerHeight, int dW, int dH) {
    const PlatformState::WindowPlacement& window = platformState().window;
    ScreenRect placement{window.x - dW / 2, window.y - dH / 2, 0, 0};
    placement.right = placement.left + outerWidth;
    placement.bottom = placement.top + outerHeight;
    if (placement.top < 0) {
        placement.bottom -= placement.top;
        placement.top = 0;
    }
    if (placement.left < 0) {
        placement.right -= placement.left;
        placement.left = 0;
    }
    return placement;
}

}  // namespace

void rememberWindowPosition(NativePlatform& native) {
    PlatformState& state = platformState();
    if (state.display.fullscreen) {
        state.window.x = 0;
        state.window.y = 0;
    } else {
        ScreenRect outer = native.windowRect();
        state.window.x = outer.left;
        state.window.y = outer.top < 0 ? 0 : outer.top;
    }
}

void rememberConsolePlacement(NativePlatform& native) {
    PlatformState::WindowPlacement& window = platformState().window;
    ScreenRect console;
    if (native.consoleRect(console)) {
        window.consoleX = console.left;
        window.consoleY = console.top;
        window.consoleWidth = console.width();
        window.consoleHeight = console.height();
    }
}

// ---- window and display ------------------------------------------------

void createOrUpdateWindow(bool fullscreen, int width, int height) {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    DisplayGeometry& display = state.display;
    PlatformState::WindowPlacement& window = state.window;
    bool first = !native->hasWindow();

    if (!first && !display.fullscreen) {
        ScreenRect outer = native->windowRect();
        window.x = outer.left;
        window.y = outer.top;
        rememberConsolePlacement(*native);
    }
    if (window.y < 0) window.y = 0;

    // -1 keeps the current size; it is resolved before the margins are
    // worked out from it.
    unsigned newWidth = width == -1 ? display.displayWidth : static_cast<unsigned>(width);
    unsigned newHeight = height == -1 ? display.displayHeight : static_cast<unsigned>(height);
    display.offsetX = centringMargin(newWidth, display.designWidth);
    display.offsetY = centringMargin(newHeight, display.designHeight);

    int dW = static_cast<int>(newWidth) - static_cast<int>(display.displayWidth);
    int dH = static_cast<int>(newHeight) - static_cast<int>(display.displayHeight);
    bool sizeChanged = newWidth != display.displayWidth || newHeight != display.displayHeight;
    if (sizeChanged) {
        display.displayWidth = newWidth;
        display.displayHeight = newHeight;
    }
    bool modeChanged = fullscreen != display.fullscreen;

    ScreenRect margins = native->frameMargins(fullscreen);
    int outerWidth = static_cast<int>(display.displayWidth) + margins.left + margins.right;
    int outerHeight = static_cast<int>(display.displayHeight) + margins.top + margins.bottom;
    if (first) {
        if (!native->createWindow(window.title.c_str(), fullscreen, ScreenRect{0, 0, outerWidth, outerHeight})) return;
    } else if (sizeChanged || modeChanged) {
        native->setWindowStyle(fullscreen, static_cast<int>(display.displayWidth),
                               static_cast<int>(display.displayHeight));
    }

    ScreenRect placement = placementFor(outerWidth, outerHeight, dW, dH);

    if (!first && (modeChanged || sizeChanged)) {
        display.fullscreen = fullscreen;
        if (Graphics* graphics = Graphics::global()) graphics->resetDevice();
    }

    if (!fullscreen) {
        ScreenRect console;
        if (native->consoleRect(console)) {
            native->placeConsole(ScreenRect{window.consoleX, window.consoleY, window.consoleX + window.consoleWidth,
                                            window.consoleY + window.consoleHeight});
        }
        native->placeWindow(placement);
    }
    display.fullscreen = fullscreen;
    if (!fullscreen) native->redrawWindow();
}

void requestDisplaySize(unsigned width, unsigned height) {
    PlatformState& state = platformState();
    if (width == state.display.displayWidth && height == state.display.displayHeight) return;
    PlatformState::ModeChange& change = state.modeChange;
    change.pending = true;
    change.fullscreen = state.display.fullscreen;
    change.width = width;
    change.height = height;
}

void chooseDisplaySize(NativePlatform& native, unsigned desktopWidth, unsigned desktopHeight, unsigned& width,
                       unsigned& height) {
    for (const SizeChoice& size : kPreferredSizes) {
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

void setFullscreenMode() {
    NativePlatform* native = platformState().native;
    if (!native) return;
    unsigned width = 0, height = 0;
    chooseDisplaySize(*native, 0, 0, width, height);
    requestMode(true, width, height);
}

void setWindowedMode() {
    NativePlatform* native = platformState().native;
    if (!native) return;
    unsigned desktopWidth = 0, desktopHeight = 0;
    native->desktopSize(desktopWidth, desktopHeight);
    // A zero desktop would mean "no limit" to the chooser; nothing fits it.
    if (desktopWidth == 0) desktopWidth = 1;
    if (desktopHeight == 0) desktopHeight = 1;
    unsigned width = 0, height = 0;
    chooseDisplaySize(*native, desktopWidth, desktopHeight, width, height);
    requestMode(false, width, height);
}

bool isFullscreen() { return platformState().display.fullscreen; }

bool supportsDisplayMode(unsigned width, unsigned height) {
    NativePlatform* native = platformState().native;
    return native && native->supportsDisplayMode(width, height);
}

ScreenRect clientRect() {
    const PlatformState& state = platformState();
    if (state.display.fullscreen)
        return ScreenRect{0, 0, static_cast<int>(state.display.displayWidth),
                          static_cast<int>(state.display.displayHeight)};
    return state.native ? state.native->clientRect() : ScreenRect{};
}

int clientWidth() { return clientRect().width(); }
int clientHeight() { return clientRect().height(); }
unsigned designWidth() { return platformState().display.designWidth; }
unsigned designHeight() { return platformState().display.designHeight; }
unsigned displayWidth() { return platformState().display.displayWidth; }
unsigned displayHeight() { return platformState().display.displayHeight; }
int offsetX() { return platformState().display.offsetX; }
int offsetY() { return platformState().display.offsetY; }

bool isMinimised() {
    NativePlatform* native = platformState().native;
    return native && native->isMinimised();
}

void setWindowTitle(const char* title) {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native) return;
    if (std::this_thread::get_id() == state.loop.mainThread) {
        // A title still waiting from another thread is older than this one.
        state.pendingTitle.clear();
        native->setTitle(title);
    } else {
        state.pendingTitle.store(title);
    }
}

void applyPendingTitle() {
    PlatformState& state = platformState();
    std::string title;
    if (state.native && state.pendingTitle.take(title)) state.native->setTitle(title.c_str());
}

void setWindowIcon(int resourceId) {
    if (NativePlatform* native = platformState().native) native->setIcon(resourceId);
}

void copyToClipboard(const char* text) {
    if (NativePlatform* native = platformState().native) native->copyToClipboard(text ? text : "");
}

double secondsNow() {
    NativePlatform* native = platformState().native;
    return native ? native->tickCount() / 1000.0 : 0.0;
}
