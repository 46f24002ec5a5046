#pragma once

#include "core/String.h"
#include "vesk/PoolObject.h"

class VeskComponent;

// Runs a movement on a component: a targeted motion from where it stands to
// a point over a lifetime. Pooled in "ControllablePool".
class VeskControllable : public PoolObject {
public:
    explicit VeskControllable(int index = 0) : PoolObject(index) {}
    PoolObject* create(int index) const override { return new VeskControllable(index); }

    void attach(VeskComponent* component);
    // Starts a motion to the local point (x, y) lasting seconds; the finish
    // function is called with nil and the component's id when it ends.
    void startMotion(float seconds, float x, float y, const String& finishFunction, bool releaseWhenDone);
    bool isRunning() const { return running_; }
    void update(float seconds) override;
    // Places the component at the motion's end and runs the finish steps.
    void finish();
    // Stops the motion where the component stands.
    void clear();

    VeskComponent* component() const { return component_; }

private:
    void done();

    VeskComponent* component_ = nullptr;
    bool running_ = false;
    bool releaseWhenDone_ = false;
    float startX_ = 0, startY_ = 0, targetX_ = 0, targetY_ = 0;
    float lifetime_ = 0, elapsed_ = 0;
    String finishFunction_;
};
