// The remembered window settings: nine named values read at start-up and
// written when the application quits.

#include "app/PlatformInternal.h"

namespace {

// The nine remembered values.
struct RememberedSettings {
    int32_t windowX = 0;  // outer top-left of the window
    int32_t windowY = 0;
    int32_t consoleX = 0;  // a console window's rectangle
    int32_t consoleY = 0;
    int32_t consoleWidth = 0;
    int32_t consoleHeight = 0;
    int32_t displayWidth = 0;  // the display size in pixels
    int32_t displayHeight = 0;
    int32_t fullscreen = 0;  // 1 full screen, 0 windowed
};

// The names the store keeps them under, in the order they are written.
struct StoredName {
    const char* name;
    int32_t RememberedSettings::*field;
};
constexpr StoredName kStoredNames[] = {
    {"WindowX", &RememberedSettings::windowX},           {"WindowY", &RememberedSettings::windowY},
    {"cWindowX", &RememberedSettings::consoleX},         {"cWindowY", &RememberedSettings::consoleY},
    {"cWindowSizeX", &RememberedSettings::consoleWidth}, {"cWindowSizeY", &RememberedSettings::consoleHeight},
    {"ResX", &RememberedSettings::displayWidth},         {"ResY", &RememberedSettings::displayHeight},
    {"Fullscreen", &RememberedSettings::fullscreen},
};

// Largest display size the store may ask for; anything else there is
// treated as a damaged value.
constexpr int32_t kLargestStoredSize = 16384;

// A console no wider or taller than this, or above the screen, is not kept:
// it comes back as a square of kDefaultConsoleSize at the top-left corner.
constexpr int kSmallestConsoleSide = 10;
constexpr int kDefaultConsoleSize = 256;

bool lookUpSetting(const SettingsValues& values, const char* name, int32_t& out) {
    for (const auto& [key, value] : values) {
        if (key == name) {
            out = value;
            return true;
        }
    }
    return false;
}

bool isStoredSize(int32_t value) { return value >= 1 && value <= kLargestStoredSize; }

}  // namespace

// ---- remembered settings ------------------------------------------------

void loadWindowSettings() {
    PlatformState& state = platformState();
    state.settings.loaded = false;
    state.display.fullscreen = true;
    NativePlatform* native = state.native;
    if (!native) return;

    // Every value is looked up even after one is missing; any gap, or a
    // display size no display has, leaves everything as it was.
    SettingsValues stored;
    bool opened = native->loadSettings(state.settings.keyPath.c_str(), stored);
    RememberedSettings values;
    bool failed = !opened;
    for (const StoredName& entry : kStoredNames) {
        if (!lookUpSetting(stored, entry.name, values.*entry.field)) failed = true;
    }
    if (!isStoredSize(values.displayWidth) || !isStoredSize(values.displayHeight)) failed = true;
    if (failed) return;

    PlatformState::WindowPlacement& window = state.window;
    window.x = values.windowX;
    window.y = values.windowY;
    window.consoleX = values.consoleX;
    window.consoleY = values.consoleY;
    window.consoleWidth = values.consoleWidth;
    window.consoleHeight = values.consoleHeight;
    state.display.displayWidth = static_cast<unsigned>(values.displayWidth);
    state.display.displayHeight = static_cast<unsigned>(values.displayHeight);
    state.display.fullscreen = values.fullscreen != 0;

    if (window.y < 0) window.y = 0;
    if (window.consoleWidth <= kSmallestConsoleSide || window.consoleHeight <= kSmallestConsoleSide ||
        window.consoleY < 0) {
        window.consoleX = 0;
        window.consoleY = 0;
        window.consoleWidth = kDefaultConsoleSize;
        window.consoleHeight = kDefaultConsoleSize;
    }
    state.settings.loaded = true;
}

void saveWindowSettings() {
    PlatformState& state = platformState();
    NativePlatform* native = state.native;
    if (!native || native->isMinimised()) return;

    rememberConsolePlacement(*native);
    rememberWindowPosition(*native);
    const PlatformState::WindowPlacement& window = state.window;
    RememberedSettings values;
    values.windowX = window.x;
    values.windowY = window.y;
    values.consoleX = window.consoleX;
    values.consoleY = window.consoleY;
    values.consoleWidth = window.consoleWidth;
    values.consoleHeight = window.consoleHeight;
    values.displayWidth = static_cast<int32_t>(state.display.displayWidth);
    values.displayHeight = static_cast<int32_t>(state.display.displayHeight);
    values.fullscreen = state.display.fullscreen ? 1 : 0;

    SettingsValues stored;
    for (const StoredName& entry : kStoredNames) stored.emplace_back(entry.name, values.*entry.field);
    native->saveSettings(state.settings.keyPath.c_str(), stored);
}
