#include "app/PlatformInternal.h"

namespace {

PlatformState state;
SoundHooks soundHooks;

}  // namespace

PlatformState& platformState() { return state; }

void resetPlatformState() {
    state.native = nullptr;
    state.loop = PlatformState::Loop{};
    state.window = PlatformState::WindowPlacement{};
    state.display = DisplayGeometry{};
    state.listeners = PlatformState::Listeners{};
    state.mouse = PlatformState::Mouse{};
    state.gamepads = PlatformState::Gamepads{};
    state.modeChange = PlatformState::ModeChange{};
    state.settings = PlatformState::Settings{};
    soundHooks = SoundHooks{};
}

void setSoundHooks(const SoundHooks& hooks) { soundHooks = hooks; }

const SoundHooks& installedSoundHooks() { return soundHooks; }

double frameSeconds() { return state.loop.frameSeconds; }
