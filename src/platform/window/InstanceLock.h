#pragma once

#include <string>

// Keeps one copy of the game running per user: an advisory lock on a file
// named after the window title in $XDG_RUNTIME_DIR (else the temp folder).
// The lock lasts as long as this object (or the process).
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process now holds the lock, or when no lock file can be
    // made at all (then nothing can tell two copies apart, so we run).
    // False only when another process holds it.
    bool acquire(const char* title);
    void release();

    // The lock file used for a title: characters outside [A-Za-z0-9._-]
    // become '_'.
    static std::string lockPathFor(const char* title);

private:
    int fd_ = -1;
};
