#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <random>

#include "game/InputScript.h"

class GameEngine;

// Seeded random input for long unattended runs: clicks and drags anywhere
// on the design space and keys (Escape, Enter, letters, the debug keys),
// spaced by a few frames. The same seed gives the same steps.
class MonkeyInput {
public:
    static constexpr int kDesignWidth = 1280;
    static constexpr int kDesignHeight = 960;

    explicit MonkeyInput(uint32_t seed) : random_(seed) {}
    // The steps of the next action, starting at `frame`; the frame after
    // which the next action may begin is in `nextFrame`.
    std::vector<InputStep> nextAction(int frame, int& nextFrame);

private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::mt19937 random_;
};

// Resident memory of this process in kB (0 when it cannot be read).
long residentKilobytes();

// Feeds scripted and random input into the game shell, frame by frame of the
// game phase, as the platform would deliver it: mouse presses, moves, drags,
// releases and clicks in design coordinates, keys into the key queue, frame
// captures and the quit. For tests only; nothing of it is shown to players.
class TestInputDriver {
public:
    explicit TestInputDriver(InputScript script);

    // Adds seeded random input that runs for `seconds` of the game phase and
    // then quits, logging the resident memory after warm-up and at the end.
    void addMonkey(uint32_t seed, double seconds);
    bool hasMonkey() const { return monkey_.has_value(); }

    // Delivers every step due up to `frame` (frames of the game phase) that
    // has not been delivered yet; `nowSeconds` is the clock of the run.
    void deliver(GameEngine& shell, int frame, double nowSeconds);

    // The warm-up sample of the monkey's memory check, in kB (0 before it).
    long warmKilobytes() const { return warmKilobytes_; }

private:
    void apply(GameEngine& shell, const InputStep& step);
    void runMonkey(GameEngine& shell, int frame, double nowSeconds);

    std::multimap<int, InputStep> pending_;
    int delivered_ = -1;
    // The mouse as the shell last saw it.
    int mouseX_ = 0, mouseY_ = 0;
    int pressX_ = 0, pressY_ = 0;
    bool buttonHeld_ = false;

    std::optional<MonkeyInput> monkey_;
    double monkeySeconds_ = 0;
    double monkeyStart_ = -1;
    int monkeyNextFrame_ = 0;
    long warmKilobytes_ = 0;
    bool monkeyDone_ = false;
};
