#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/FramePause.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The pause lasts its time unless woken; a wake from another thread ends a
// long pause, and a wake that came first ends the next pause at once, once.
TEST(FramePause, LastsItsTimeUnlessWoken) {
    FramePause pause;
    auto start = Clock::now();
    pause.sleep(30);
    EXPECT_GE(millisecondsSince(start), 30.0);

    start = Clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pause.wake();
    });
    pause.sleep(60000);
    waker.join();
    EXPECT_LT(millisecondsSince(start), 30000.0) << "the wake ended the pause";

    pause.wake();
    start = Clock::now();
    pause.sleep(60000);
    EXPECT_LT(millisecondsSince(start), 30000.0) << "an earlier wake ends the next pause";
    start = Clock::now();
    pause.sleep(30);
    EXPECT_GE(millisecondsSince(start), 30.0) << "a wake counts once";
}

}  // namespace
