#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Small threading primitives in the shape the engine's modules expect:
// a mutex, an auto-reset event and a thread object with execute/cleanup.

using Mutex = std::mutex;
using ScopeLock = std::lock_guard<std::mutex>;

// Auto-reset event: post() wakes one waiter (or the next one to wait);
// each wait consumes the signal.
class Trigger {
public:
    void post() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signalled_ = true;
        }
        cond_.notify_one();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }
    // Returns false when the time ran out without a signal.
    bool waitFor(int milliseconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cond_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; })) return false;
        signalled_ = false;
        return true;
    }
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool signalled_ = false;
};

// A thread object: start() runs execute() and then cleanup() on a new
// thread; waitFor() joins it. It runs once: not started -> running ->
// finished, and a later start() (even after waitFor()) does nothing.
// Derived classes must call waitFor() in their own destructor so execute()
// never runs on a half-destroyed object.
class Thread {
public:
    virtual ~Thread() { waitFor(); }
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void start() {
        if (started_.exchange(true, std::memory_order_acq_rel)) return;
        running_.store(true, std::memory_order_release);
        thread_ = std::thread([this] {
            execute();
            cleanup();
            running_.store(false, std::memory_order_release);
        });
    }
    void waitFor() {
        if (thread_.joinable()) thread_.join();
    }
    bool isRunning() const { return running_.load(std::memory_order_acquire); }
    bool isStarted() const { return thread_.joinable(); }

protected:
    virtual void execute() = 0;
    virtual void cleanup() {}

private:
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> running_{false};
};
