#pragma once

#include "platform/Threads.h"
#include "resources/Loadable.h"

// A thread object that runs its owner's load() once. The owner keeps and
// destroys it; destroying a started loader waits for load() to return, so
// the loadable (normally the owner itself) is never used after it is gone.
// A loader that was never started is destroyed at once.
class BackgroundLoader : public Thread {
public:
    explicit BackgroundLoader(Loadable* loadable) : loadable_(loadable) {}
    ~BackgroundLoader() override;

    // start() runs load() once; later calls do nothing.
    // waitfor() blocks until load() has returned (at once if never started).
    void waitfor() { waitFor(); }

protected:
    void execute() override;
    void cleanup() override {}

private:
    Loadable* loadable_;  // borrowed
};
