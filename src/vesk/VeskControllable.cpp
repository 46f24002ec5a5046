/*
 * Moves, turns and fades one component over time. apply turns a behaviour into channels with a
 * start value, speed, acceleration and time window; update integrates them each frame and calls
 * finish once the lifetime is used up. finish settles the end state, frees what is owned and only
 * then calls the script function. attach must come first, since without a component these calls
 * return at once.
 */
#include "vesk/VeskControllable.h"

#include <algorithm>
#include <cmath>

#include "script/LuaVM.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/components/VeskBehaviour.h"

namespace {
constexpr float kHalfPi = 1.57079632679489661923f;
}

VeskControllable::~VeskControllable() { dropTemporary(); }

void VeskControllable::attach(VeskComponent* component) {
    // Pooled objects are reused, so whatever an earlier use left behind is cleared before the new
    // component is served.
    dropTemporary();
    component_ = component;
    running_ = false;
    releaseWhenDone_ = false;
    elapsed_ = lifetime_ = 0;
    stopChannels();
    finishFunction_ = String();
    behaviourId_ = String();
    behaviourHasId_ = false;
}

void VeskControllable::runBehaviour(VeskBehaviour* behaviour) {
    if (!component_) return;
    apply(behaviour, component_->x(), component_->y(), component_->x(), component_->y(), nullptr);
}

void VeskControllable::apply(VeskBehaviour* b, float x0, float y0, float cx, float cy, const float* target) {
    if (!component_ || !b) return;
    // A temporary behaviour that is being replaced will never finish.
    if (temporary_ != b) dropTemporary();
    // From here dropTemporary deletes b. The comparison above keeps a behaviour that is applied
    // again from being deleted just before it is read.
    if (b->isTemporary()) temporary_ = b;

    const float L = b->lifetime();
    const float f = component_->coordinateFactor();
    elapsed_ = 0;
    lifetime_ = L;
    finalRotation_ = 0;
    finalScale_ = 1;
    running_ = true;
    // A temporary behaviour counts as having no id, so its finish function receives null as the
    // first argument.
    behaviourHasId_ = !b->isTemporary();
    behaviourId_ = b->id();
    finishFunction_ = b->finishedFunction();

    // Channels the behaviour does not define keep running as they were.
    float vx = 0, vy = 0;
    if (b->motionType() != VeskBehaviour::MotionNone) {
        BehaviourMotionInput in;
        in.startX = x0;
        in.startY = y0;
        in.centreX = cx;
        in.centreY = cy;
        if (target) {
            in.hasExplicitTarget = true;
            in.explicitTargetX = target[0];
            in.explicitTargetY = target[1];
        }
        in.factor = f;
        const BehaviourMotionStart m = b->drawMotionStart(in);
        vx = m.velocityX;
        vy = m.velocityY;
        // Windows are stored as fractions of the lifetime: 0.25 and 0.75 of 4 seconds give 1 to 3.
        // With lifetime 0 the window is 0 to 0, which still contains the clock that stays at 0.
        const float start = b->motionStart() * L, end = b->motionEnd() * L;
        motionX_ = {true, x0, vx, m.accelX, start, end};
        motionY_ = {true, y0, vy, m.accelY, start, end};
        drag_ = b->drag();
        // Returning to the start takes precedence over a target when both are set.
        snapAtFinish_ = b->returnToStart() || m.hasTarget;
        finalX_ = b->returnToStart() ? x0 : m.targetX;
        finalY_ = b->returnToStart() ? y0 : m.targetY;
    }
    if (b->rotationType() != VeskBehaviour::RotationNone) {
        const float start = b->rotationStart() * L, end = b->rotationEnd() * L;
        float angle = b->rotationInitial().draw();
        float speed = b->rotationSpeed().draw();
        float accel = b->rotationType() == VeskBehaviour::RotationConstant ? b->rotationAccel() : 0;
        if (b->rotationType() == VeskBehaviour::RotationFromDirection) {
            // The angle comes from the start velocity, so the motion block has to run first. A
            // velocity of (0, -10) gives atan2(10, 0) minus a quarter turn, which is 0. With speed
            // and acceleration 0 the angle then holds.
            angle = std::atan2(-vy, -vx) - kHalfPi;
            speed = 0;
        }
        rotation_ = {true, angle, speed, accel, start, end};
        oscillate_ = b->rotationType() == VeskBehaviour::RotationOscillate;
        oscillateMin_ = b->oscillateMin();
        oscillateRange_ = b->oscillateRange();
    }
    if (b->scaleType() != VeskBehaviour::ScaleNone) {
        const float start = b->scaleStart() * L, end = b->scaleEnd() * L, T = end - start;
        // Only the x scale is remembered; finish puts it back on both axes.
        rememberedScale_ = component_->scaleX();
        restoreScale_ = b->restoreScale();
        const float initial = b->scaleInitial().draw();
        const float speed = b->scaleSpeed().draw();
        // Solves initial + speed * T + accel * T * T / 2 = target for accel. From 1 to 3 in 2
        // seconds at speed 2 gives (2 - 4) / 2 = -1, and 1 + 4 - 2 is 3 again. An empty window
        // gets 0 instead of a division by zero.
        const float accel = T > 0 ? ((b->scaleTarget() - initial) - T * speed) / (T * T * 0.5f) : 0;
        scale_ = {true, initial, speed, accel, start, end};
        finalScale_ = b->scaleTarget();
    }
    if (b->alphaType() != VeskBehaviour::AlphaNone) {
        const float start = b->alphaStart() * L, end = b->alphaEnd() * L, T = end - start;
        const float initial = b->alphaInitial().draw();
        const float speed = b->alphaSpeed().draw();
        // Solved as for scale: a fade from 1 to 0 in 2 seconds with speed 0 needs -0.5.
        const float accel = T > 0 ? ((b->alphaTarget() - initial) - T * speed) / (T * T * 0.5f) : 0;
        alpha_ = {true, initial, speed, accel, start, end};
    }
    if (b->colourType() != VeskBehaviour::ColourNone) component_->setColour(b->drawColour());
}

void VeskControllable::startMotion(float seconds, float x, float y, float accelX, float accelY,
                                   const String& finishFunction) {
    if (!component_) return;
    VeskBehaviour* b = VeskBehaviour::makeTargetMotion(seconds, x, y, accelX, accelY, finishFunction);
    const float target[2] = {x, y};
    apply(b, component_->x(), component_->y(), component_->x(), component_->y(), target);
    // Makes finish return this object to its pool instead of leaving it idle on the component.
    releaseWhenDone_ = true;
}

float VeskControllable::stepInWindow(const Channel& c, float t, float dt) const {
    // Endless behaviours (lifetime 0) keep their clock at 0: every frame counts.
    if (lifetime_ <= 0) return c.inWindow(t) ? dt : 0;
    // The overlap of frame and window: for a window of 1 to 3, a frame from 0.9 lasting 0.2 counts
    // only 0.1. No overlap gives 0.
    const float from = std::max(t, c.start), to = std::min(t + dt, c.end);
    return to > from ? to - from : 0;
}

void VeskControllable::update(float dt) {
    if (!running_ || !component_) return;
    VeskComponent* screen = component_->screenOf();
    // The clock stands still too, so a behaviour on a hidden screen pauses and later resumes where
    // it was.
    if (screen && !screen->isVisible()) return;
    const float t = elapsed_;

    // Each channel integrates only the part of the frame inside its window,
    // and exactly for its constant acceleration, so a targeted channel
    // reaches its target at the window's end whatever the frame rate.
    if (motionX_.on) {
        if (const float h = stepInWindow(motionX_, t, dt); h > 0) {
            // Steps are added to the component's present position, so a move made elsewhere in the
            // meantime is kept. Both axes use the window of motionX_.
            component_->setPosition(component_->x() + h * (motionX_.speed + 0.5f * motionX_.accel * h),
                                    component_->y() + h * (motionY_.speed + 0.5f * motionY_.accel * h));
            motionX_.speed += motionX_.accel * h;
            motionY_.speed += motionY_.accel * h;
            // Drag takes away the share h * drag of the speed: drag 2 over 0.1 seconds leaves 80
            // percent.
            if (drag_ != 0) {
                motionX_.speed -= motionX_.speed * (h * drag_);
                motionY_.speed -= motionY_.speed * (h * drag_);
            }
        }
    }
    if (rotation_.on) {
        if (const float h = stepInWindow(rotation_, t, dt); h > 0) {
            float angle;
            if (oscillate_) {
                rotation_.value += h * rotation_.speed;  // the phase
                // Maps the sine from -1..1 to 0..1 and then to the range: minimum -10 and range 20
                // swing between -10 and 10.
                angle = (std::sin(rotation_.value) + 1) * 0.5f * oscillateRange_ + oscillateMin_;
            } else {
                advance(rotation_, h);
                angle = rotation_.value;
            }
            component_->setRotation(angle);
        }
    }
    // The scale channel is kept but not shown: components scale through
    // their scale animations, and content relies on that.
    if (scale_.on) advance(scale_, stepInWindow(scale_, t, dt));
    if (alpha_.on) {
        if (const float h = stepInWindow(alpha_, t, dt); h > 0) {
            advance(alpha_, h);
            component_->setAlpha(alpha_.value);
        }
    }
    // The clock moves after the channels, so the last frame is integrated before finish. With
    // lifetime 0 this is skipped, and the behaviour runs until finish or clear is called.
    if (lifetime_ > 0) {
        if (elapsed_ < lifetime_) elapsed_ += dt;
        if (elapsed_ >= lifetime_) finish();
    }
}

void VeskControllable::advance(Channel& c, float h) {
    // The value needs the speed from the start of the step, so the speed is updated second. Speed
    // 100 and acceleration 50 over 0.1 seconds add 10.25, and the speed becomes 105.
    c.value += h * (c.speed + 0.5f * c.accel * h);
    c.speed += h * c.accel;
}

void VeskControllable::finish() {
    // Since running_ is cleared below, a second call does nothing and the script function is not
    // called twice.
    if (!running_ || !component_) return;
    VeskComponent* component = component_;
    // The snap and the scale restore must precede stopChannels, which clears the flags they test.
    if (snapAtFinish_ && motionX_.on) component->setPosition(finalX_, finalY_);
    if (restoreScale_ && scale_.on) component->setScale(rememberedScale_, rememberedScale_);
    stopChannels();
    running_ = false;
    elapsed_ = 0;

    // Everything the finish function needs is copied first: it may start a
    // new motion on this component, clear it or load another level.
    const String function = finishFunction_;
    const String behaviourId = behaviourId_;
    const bool hasId = behaviourHasId_;
    const String componentId = component->id();
    dropTemporary();
    // Must happen before the script call; afterwards it would end a motion the script had just
    // started.
    if (releaseWhenDone_) release();

    if (function.isEmpty()) return;
    if (VeskEngine* engine = VeskEngine::instance())
        engine->lua().callFunction(function.c_str(), "ss", hasId ? behaviourId.c_str() : nullptr, componentId.c_str());
}

void VeskControllable::clear() {
    if (!component_) return;
    stopChannels();
    running_ = false;
    elapsed_ = 0;
    release();
}

void VeskControllable::release() {
    dropTemporary();
    // The component has to let go before the object re-enters the pool, or it would still point at
    // a helper that another component may acquire.
    detachFromComponent();
    running_ = false;
    releaseWhenDone_ = false;
    stopChannels();
    PoolObject::release();
}

void VeskControllable::stopChannels() {
    // Only the switches are cleared. apply sets just the ones its behaviour defines, so a flag
    // left on would carry over into the next behaviour.
    motionX_.on = motionY_.on = rotation_.on = scale_.on = alpha_.on = false;
    oscillate_ = false;
    snapAtFinish_ = false;
    restoreScale_ = false;
}

void VeskControllable::dropTemporary() {
    delete temporary_;
    temporary_ = nullptr;
}

void VeskControllable::detachFromComponent() {
    if (!component_) return;
    VeskComponent* c = component_;
    component_ = nullptr;
    // A component that already holds another controllable keeps it.
    if (c->controllable() == this) c->forgetControllable();
}
