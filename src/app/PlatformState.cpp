/*
 * Keeps the shell's single shared state and sound hooks, which the other functions reach by
 * reference, and passes a window title between threads under a lock.
 */
#include <utility>

#include "app/PlatformInternal.h"

namespace {

PlatformState state;
SoundHooks soundHooks;

}  // namespace

PlatformState& platformState() { return state; }

// Resets member by member because the mutex inside the pending title makes the whole state
// unassignable.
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
    state.pendingTitle.clear();
    soundHooks = SoundHooks{};
}

void PendingTitle::store(const char* title) {
    std::lock_guard<std::mutex> guard(lock_);
    // A second title stored before a take replaces the first; null still counts as a waiting,
    // empty title.
    title_ = title ? title : "";
    waiting_ = true;
}

bool PendingTitle::take(std::string& out) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!waiting_) return false;
    out = std::move(title_);
    // A moved-from string has an unspecified value, so it is emptied explicitly.
    title_.clear();
    waiting_ = false;
    return true;
}

void PendingTitle::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    title_.clear();
    waiting_ = false;
}

void setSoundHooks(const SoundHooks& hooks) { soundHooks = hooks; }

const SoundHooks& installedSoundHooks() { return soundHooks; }

double frameSeconds() { return state.loop.frameSeconds; }
