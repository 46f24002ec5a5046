#pragma once

// Something with one piece of work to do off the main thread. The
// BackgroundLoader calls load() once on its own thread; the implementer
// announces progress and completion through its own state.
class Loadable {
public:
    virtual ~Loadable() = default;
    virtual void load() = 0;
};
