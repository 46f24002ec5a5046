/*
 * A timed wait on a flag: the predicate ignores spurious wake-ups, and several wake() calls before
 * a sleep count as one.
 */
#include "game/FramePause.h"

#include <chrono>

void FramePause::sleep(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    woken_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return wakeRequested_; });
    wakeRequested_ = false;
}

void FramePause::wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wakeRequested_ = true;
    }
    woken_.notify_all();
}
