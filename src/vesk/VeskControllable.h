#pragma once

#include "core/String.h"
#include "vesk/PoolObject.h"

class VeskBehaviour;
class VeskComponent;

// Runs behaviours on one component: a motion, rotation, scale and alpha
// channel, each active inside its own window of the lifetime, plus a colour
// set once when a behaviour is applied. Pooled in "ControllablePool".
class VeskControllable : public PoolObject {
public:
    // One channel: a value that moves at a speed that itself changes at a
    // constant rate, inside a window of seconds.
    struct Channel {
        bool on = false;
        float value = 0, speed = 0, accel = 0;
        float start = 0, end = 0;
        bool inWindow(float t) const { return start <= t && t <= end; }
    };

    explicit VeskControllable(int index = 0) : PoolObject(index) {}
    ~VeskControllable() override;
    PoolObject* create(int index) const override { return new VeskControllable(index); }

    // Binds the controllable to a component, idle.
    void attach(VeskComponent* component);
    // Applies a behaviour from the component's position (start and centre
    // point), with no explicit target.
    void runBehaviour(VeskBehaviour* behaviour);
    // Applies a behaviour: start point (x0, y0), centre (cx, cy), optionally
    // an explicit target (before the coordinate factor). A temporary
    // behaviour becomes the controllable's to delete.
    void apply(VeskBehaviour* behaviour, float x0, float y0, float cx, float cy, const float* target);
    // A script-made movement to the point (x, y) (before the coordinate
    // factor); the controllable goes back to its pool when it ends.
    void startMotion(float seconds, float x, float y, float accelX, float accelY, const String& finishFunction);
    bool isRunning() const { return running_; }
    // Advances the channels while the component's screen is visible.
    void update(float seconds) override;
    // Ends the running behaviour now: snaps a targeted motion to its target,
    // stops every channel and calls the finish function.
    void finish();
    // Stops every channel where the component stands; no finish function.
    // The controllable goes back to its pool.
    void clear();
    // Back to the pool, dropping the component and any temporary behaviour.
    void release() override;

    VeskComponent* component() const { return component_; }
    float elapsed() const { return elapsed_; }
    float lifetime() const { return lifetime_; }
    const Channel& motionX() const { return motionX_; }
    const Channel& motionY() const { return motionY_; }
    const Channel& rotation() const { return rotation_; }
    const Channel& scale() const { return scale_; }
    const Channel& alpha() const { return alpha_; }

private:
    // The seconds of the frame [t, t + dt] that fall inside the channel's window.
    float stepInWindow(const Channel& c, float t, float dt) const;
    static void advance(Channel& c, float h);
    void stopChannels();
    void dropTemporary();
    void detachFromComponent();

    VeskComponent* component_ = nullptr;
    bool running_ = false;
    bool releaseWhenDone_ = false;
    float elapsed_ = 0, lifetime_ = 0;
    float drag_ = 0;
    Channel motionX_, motionY_;  // value: position, speed: velocity
    Channel rotation_;
    bool oscillate_ = false;
    float oscillateMin_ = 0, oscillateRange_ = 0;
    Channel scale_, alpha_;
    float finalRotation_ = 0, finalScale_ = 1, rememberedScale_ = 1;
    bool restoreScale_ = false;
    bool snapAtFinish_ = false;  // a targeted motion (or a return to the start)
    float finalX_ = 0, finalY_ = 0;
    // Copied at apply time: the behaviour may be deleted with its level
    // while the component lives on.
    String behaviourId_;
    bool behaviourHasId_ = false;
    String finishFunction_;
    VeskBehaviour* temporary_ = nullptr;  // script-made, owned
};
