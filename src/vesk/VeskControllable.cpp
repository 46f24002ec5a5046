#include "vesk/VeskControllable.h"

#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

#include <string>

void VeskControllable::attach(VeskComponent* component) {
    component_ = component;
    running_ = false;
    releaseWhenDone_ = false;
    finishFunction_ = String();
}

void VeskControllable::startMotion(float seconds, float x, float y, const String& finishFunction,
                                   bool releaseWhenDone) {
    if (!component_) return;
    startX_ = component_->x();
    startY_ = component_->y();
    targetX_ = x;
    targetY_ = y;
    lifetime_ = seconds;
    elapsed_ = 0;
    finishFunction_ = finishFunction;
    releaseWhenDone_ = releaseWhenDone;
    running_ = true;
}

void VeskControllable::update(float dt) {
    if (!running_ || !component_) return;
    elapsed_ += dt;
    if (elapsed_ >= lifetime_) {
        finish();
        return;
    }
    const float t = lifetime_ > 0 ? elapsed_ / lifetime_ : 1.0f;
    component_->setPosition(startX_ + (targetX_ - startX_) * t, startY_ + (targetY_ - startY_) * t);
}

void VeskControllable::finish() {
    if (!running_ || !component_) return;
    component_->setPosition(targetX_, targetY_);
    done();
}

void VeskControllable::clear() {
    if (!component_) return;
    running_ = false;
    VeskComponent* c = component_;
    component_ = nullptr;
    c->forgetControllable();
    PoolObject::release();
}

void VeskControllable::done() {
    running_ = false;
    VeskComponent* c = component_;
    const String function = finishFunction_;
    if (releaseWhenDone_) {
        component_ = nullptr;
        c->forgetControllable();
        PoolObject::release();
    }
    if (!function.isEmpty()) {
        std::string script = function.str() + "(nil, \"" + c->id().str() + "\")";
        if (VeskEngine* e = VeskEngine::instance()) e->runScript(script.c_str());
    }
}
