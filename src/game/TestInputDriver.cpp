#include "game/TestInputDriver.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/Platform.h"
#include "game/GameEngine.h"
#include "platform/Log.h"

namespace {

// A release this close to its press (in each direction, exclusive) makes a
// click, as with the real mouse. The real mouse also wants the release
// within 300 ms; scripted input counts frames, not time, so a slow frame
// must not turn a scripted click into a plain release.
constexpr int kClickDistance = 10;

// Keys the monkey presses: Escape, Enter, the letters, and the debug keys
// 7 8 9 F4 F6.
constexpr int kMonkeyKeys[] = {1,  28, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34,
                               35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50, 8,  9,  10, 62, 64};

// The monkey's memory is sampled once the run is past its warm-up: half of
// its time, at most a minute. The demo reaches every screen and loads its
// atlases within the first half minute; later growth is what leaks.
double warmUpSeconds(double total) { return std::min(total / 2.0, 60.0); }

}  // namespace

long residentKilobytes() {
    FILE* file = fopen("/proc/self/statm", "r");
    if (!file) return 0;
    long size = 0, resident = 0;
    const int read = fscanf(file, "%ld %ld", &size, &resident);
    fclose(file);
    if (read != 2) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<InputStep> MonkeyInput::nextAction(int frame, int& nextFrame) {
    std::vector<InputStep> steps;
    auto step = [&](int at, InputStep::Kind kind, int x, int y) {
        InputStep s;
        s.frame = at;
        s.kind = kind;
        s.x = x;
        s.y = y;
        steps.push_back(s);
        return &steps.back();
    };
    const int choice = between(0, 99);
    int last = frame;
    if (choice < 60) {
        const int x = between(0, kDesignWidth - 1), y = between(0, kDesignHeight - 1);
        step(frame, InputStep::Kind::Down, x, y);
        step(frame + 1, InputStep::Kind::Up, x, y);
        last = frame + 1;
    } else if (choice < 80) {
        const int x1 = between(0, kDesignWidth - 1), y1 = between(0, kDesignHeight - 1);
        const int x2 = between(0, kDesignWidth - 1), y2 = between(0, kDesignHeight - 1);
        const int moves = between(2, 20);
        step(frame, InputStep::Kind::Down, x1, y1);
        for (int i = 1; i <= moves; ++i)
            step(frame + i, InputStep::Kind::Move, x1 + (x2 - x1) * i / moves, y1 + (y2 - y1) * i / moves);
        step(frame + moves + 1, InputStep::Kind::Up, x2, y2);
        last = frame + moves + 1;
    } else {
        const int keys = static_cast<int>(sizeof kMonkeyKeys / sizeof kMonkeyKeys[0]);
        step(frame, InputStep::Kind::Key, 0, 0)->key = kMonkeyKeys[between(0, keys - 1)];
    }
    nextFrame = last + between(1, 20);
    return steps;
}

TestInputDriver::TestInputDriver(InputScript script) {
    for (const InputStep& step : script.steps()) pending_.emplace(step.frame, step);
}

void TestInputDriver::addMonkey(uint32_t seed, double seconds) {
    monkey_.emplace(seed);
    monkeySeconds_ = seconds;
}

void TestInputDriver::deliver(GameEngine& shell, int frame, double nowSeconds) {
    if (frame <= delivered_) return;
    delivered_ = frame;
    if (monkey_) runMonkey(shell, frame, nowSeconds);
    while (!pending_.empty() && pending_.begin()->first <= frame) {
        const InputStep step = pending_.begin()->second;
        pending_.erase(pending_.begin());
        apply(shell, step);
    }
}

void TestInputDriver::runMonkey(GameEngine& shell, int frame, double nowSeconds) {
    if (monkeyDone_) return;
    if (monkeyStart_ < 0) monkeyStart_ = nowSeconds;
    const double elapsed = nowSeconds - monkeyStart_;
    if (warmKilobytes_ == 0 && elapsed >= warmUpSeconds(monkeySeconds_)) warmKilobytes_ = residentKilobytes();
    if (elapsed >= monkeySeconds_) {
        monkeyDone_ = true;
        if (warmKilobytes_ == 0) warmKilobytes_ = residentKilobytes();
        logInfo("monkey", "rss warm=%ld end=%ld", warmKilobytes_, residentKilobytes());
        // A button still held is let go before the end.
        if (buttonHeld_) {
            InputStep up;
            up.kind = InputStep::Kind::Up;
            up.x = mouseX_;
            up.y = mouseY_;
            apply(shell, up);
        }
        InputStep quit;
        quit.kind = InputStep::Kind::Quit;
        apply(shell, quit);
        return;
    }
    if (frame < monkeyNextFrame_) return;
    for (const InputStep& step : monkey_->nextAction(frame, monkeyNextFrame_)) pending_.emplace(step.frame, step);
}

void TestInputDriver::apply(GameEngine& shell, const InputStep& step) {
    MouseEvent event;
    event.button = 1;
    event.x = step.x;
    event.y = step.y;
    event.dx = step.x - mouseX_;
    event.dy = step.y - mouseY_;
    switch (step.kind) {
    case InputStep::Kind::Move:
        mouseX_ = step.x, mouseY_ = step.y;
        if (buttonHeld_) {
            event.kind = MouseDraggedKind;
            shell.mouseDragged(event);
        } else {
            event.kind = MouseMovedKind;
            shell.mouseMoved(event);
        }
        break;
    case InputStep::Kind::Down:
        // A press elsewhere first moves the mouse there, as a real mouse must.
        if (step.x != mouseX_ || step.y != mouseY_) {
            InputStep move = step;
            move.kind = InputStep::Kind::Move;
            apply(shell, move);
            event.dx = event.dy = 0;
        }
        if (buttonHeld_) break;  // one button: a second press is ignored
        buttonHeld_ = true;
        pressX_ = step.x, pressY_ = step.y;
        event.kind = MousePressedKind;
        shell.mousePressed(event);
        break;
    case InputStep::Kind::Up:
        if (step.x != mouseX_ || step.y != mouseY_) {
            InputStep move = step;
            move.kind = InputStep::Kind::Move;
            apply(shell, move);
            event.dx = event.dy = 0;
        }
        if (!buttonHeld_) break;  // a release without its press
        buttonHeld_ = false;
        event.kind = MouseReleasedKind;
        shell.mouseReleased(event);
        if (std::abs(step.x - pressX_) < kClickDistance && std::abs(step.y - pressY_) < kClickDistance)
            shell.mouseClicked(event);
        break;
    case InputStep::Kind::Key:
        shell.keyDown(step.key);
        shell.keyUp(step.key);
        break;
    case InputStep::Kind::Screenshot:
        shell.captureNextFrame(step.path.c_str());
        logInfo("input", "frame %d: picture to %s", delivered_, step.path.c_str());
        break;
    case InputStep::Kind::Quit:
        logInfo("input", "quit at frame %d", delivered_);
        quitApplication();
        break;
    }
}
