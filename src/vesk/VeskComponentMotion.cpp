// The pooled helpers of a component: scale animations (wobble, pulse, scale
// in and out) and motions run by its controllable.

#include <cmath>

#include "vesk/VeskAnimation.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

namespace {

// Gives a component its scale and motion helpers on demand and turns effect calls into parameters
// for them. The take methods fetch a helper from the engine's pool at first need, attach it and
// keep the pointer, so later calls reuse it. Without an engine or pool they return null, and the
// effect calls then do nothing.
ObjectPool* poolOf(PoolKind kind) {
    VeskEngine* e = VeskEngine::instance();
    return e ? e->pool(kind) : nullptr;
}

}  // namespace

// ---- pooled helpers --------------------------------------------------------------------

VeskScaleAnimate* VeskComponent::takeScaleAnimate() {
    if (!scaleAnimate_) {
        if (ObjectPool* pool = poolOf(PoolKind::ScaleAnimate))
            scaleAnimate_ = static_cast<VeskScaleAnimate*>(pool->acquire());
        if (scaleAnimate_) scaleAnimate_->attach(this);
    }
    return scaleAnimate_;
}

VeskControllable* VeskComponent::takeControllable() {
    if (!controllable_) {
        if (ObjectPool* pool = poolOf(PoolKind::Controllable))
            controllable_ = static_cast<VeskControllable*>(pool->acquire());
        if (controllable_) controllable_->attach(this);
    }
    return controllable_;
}

void VeskComponent::wobble(float amplitude, float phaseSpeed, float duration, float, float approachRate) {
    if (VeskScaleAnimate* a = takeScaleAnimate()) a->start(0, duration, amplitude, phaseSpeed, approachRate, 0);
}

void VeskComponent::pulse() {
    if (VeskScaleAnimate* a = takeScaleAnimate()) a->start(0, 0, 0.02f, 7.0f, 0, 0);
}

void VeskComponent::scaleIn(float delay) {
    VeskScaleAnimate* a = takeScaleAnimate();
    if (!a) return;
    // Read before setBaseScale(0, 0) below wipes it. A component with base scale 0.8 passes 0.8
    // here, and scaleOut passes -0.8.
    const float speed = a->baseScaleX();
    a->start(delay, 1, 0.5f, static_cast<float>(M_PI), 60, speed);
    a->setBaseScale(0, 0);
    setScale(0, 0);
}

void VeskComponent::scaleOut(float delay) {
    VeskScaleAnimate* a = takeScaleAnimate();
    if (!a) return;
    a->start(delay, 1, 0.5f, static_cast<float>(M_PI), 60, -a->baseScaleX());
}

void VeskComponent::finishScaleAnimate() {
    if (scaleAnimate_) scaleAnimate_->finish();
    // Children are visited even when this component has no animation of its own.
    for (int i = 0; i < childCount(); ++i) childAt(i)->finishScaleAnimate();
}

void VeskComponent::createTargetMotion(float seconds, float targetX, float targetY, float accelX, float accelY,
                                       const String& finishFunction) {
    // Ending the old motion first snaps it to its target and calls its finish function. This must
    // come before takeControllable, because finish may send the controllable back to its pool, and
    // a fresh one is then needed.
    if (controllable_ && controllable_->isRunning()) controllable_->finish();
    if (VeskControllable* c = takeControllable())
        c->startMotion(seconds, targetX, targetY, accelX, accelY, finishFunction);
}

void VeskComponent::attachBehaviour(VeskBehaviour* behaviour) {
    if (!behaviour) return;
    if (VeskControllable* c = takeControllable()) c->runBehaviour(behaviour);
}

void VeskComponent::clearBehaviours() {
    if (controllable_) controllable_->clear();
}

bool VeskComponent::isBeingControlled() const { return controllable_ && controllable_->isRunning(); }
