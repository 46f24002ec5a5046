#pragma once

#include <condition_variable>
#include <mutex>

// The frame loop's pause after each frame: a sleep that another thread can
// end early. The loader ends it when the content is in, so the first game
// frame starts at once instead of after the rest of a pause.
class FramePause {
public:
    // Sleeps for milliseconds, or until wake() is called; a wake() that came
    // while nobody slept ends the next sleep at once.
    void sleep(int milliseconds);
    void wake();

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeRequested_ = false;
};
