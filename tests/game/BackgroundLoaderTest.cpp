#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "resources/BackgroundLoader.h"

namespace {

// Counts its runs and can be held inside load() until released, so a test
// controls exactly when the work ends.
class GatedLoadable : public Loadable {
public:
    void load() override {
        loaderThread = std::this_thread::get_id();
        started.store(true);
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        runs.fetch_add(1);
    }
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::thread::id loaderThread;
};

void waitUntil(const std::atomic<bool>& flag) {
    for (int i = 0; i < 5000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(BackgroundLoader, NeverStartedRunsNothingAndDoesNotWait) {
    GatedLoadable work;  // would block forever if load() ran
    auto before = std::chrono::steady_clock::now();
    { BackgroundLoader loader(&work); }
    EXPECT_EQ(work.runs.load(), 0);
    EXPECT_FALSE(work.started.load());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST(BackgroundLoader, RunsLoadOnceOnItsOwnThread) {
    GatedLoadable work;
    work.release = true;
    BackgroundLoader loader(&work);
    loader.start();
    loader.start();  // a second start must not run the work again
    loader.waitfor();
    EXPECT_EQ(work.runs.load(), 1);
    EXPECT_NE(work.loaderThread, std::this_thread::get_id());
    // Finished and waited for: a loader is never restarted.
    loader.start();
    loader.waitfor();
    EXPECT_EQ(work.runs.load(), 1);
}

TEST(BackgroundLoader, DestroyingAStartedLoaderWaitsForTheLoadToFinish) {
    GatedLoadable work;
    {
        BackgroundLoader loader(&work);
        loader.start();
        waitUntil(work.started);
        ASSERT_TRUE(work.started.load());
        EXPECT_EQ(work.runs.load(), 0);
        work.release = true;
    }
    // The load had 20 ms left when the loader went; it must have finished.
    EXPECT_EQ(work.runs.load(), 1);
}
