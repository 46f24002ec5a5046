#include "vesk/VeskAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskDropTarget.h"

// ---- draggable ----------------------------------------------------------------------

void VeskDraggable::attach(VeskComponent* component) {
    component_ = component;
    homeParent_ = nullptr;
    homeIndex_ = 0;
    homeX_ = homeY_ = 0;
    homeTarget_ = target_ = nullptr;
    homeColumn_ = homeRow_ = -1;
    dragging_ = false;
    grabX_ = grabY_ = 0;
}

void VeskDraggable::resetDrag() {
    // While dragging, the target is only the one under the component; at
    // rest it is the one holding it, and a target that still holds the
    // component must stay known, or picking it up again would leave the
    // target occupied by a component that is gone.
    const bool stillHeld = !dragging_ && target_ && component_ &&
                           (target_->contents() == component_ || target_->cellHolding(component_).first >= 0);
    dragging_ = false;
    if (!stillHeld) target_ = nullptr;
    homeTarget_ = nullptr;
}

void VeskDraggable::startDrag(int mouseX, int mouseY) {
    VeskComponent* c = component_;
    if (!c) return;
    homeX_ = static_cast<int16_t>(veskTrunc(c->x()));
    homeY_ = static_cast<int16_t>(veskTrunc(c->y()));
    grabX_ = mouseX - c->screenX();
    grabY_ = mouseY - c->screenY();
    dragging_ = true;
    homeParent_ = c->parent();
    homeIndex_ = homeParent_ ? homeParent_->indexOfChild(c) : 0;
    if (VeskEngine* e = VeskEngine::instance()) e->setDragged(c);
    homeTarget_ = target_;
    homeColumn_ = homeRow_ = -1;
    if (VeskDropTarget* t = target_) {
        if (t->isGrid()) {
            const auto cell = t->cellHolding(c);
            homeColumn_ = cell.first;
            homeRow_ = cell.second;
        }
        t->removeComponent(c);
        t->forget(c);
        target_ = nullptr;
    }
    VeskComponent* screen = c->screenOf();
    if (screen && screen != c && screen != c->parent()) {
        // Keep the component where it is on screen while it changes parent.
        const float k = screen->absScaleX() != 0 ? screen->absScaleX() : 1.0f;
        const float ky = screen->absScaleY() != 0 ? screen->absScaleY() : 1.0f;
        const float sx = static_cast<float>(c->screenX() - screen->screenX()) / k;
        const float sy = static_cast<float>(c->screenY() - screen->screenY()) / ky;
        c->reparent(screen);
        c->setPosition(sx, sy);
    }
    c->bringToFront(false);
}

void VeskDraggable::drag(const MouseEvent& event) {
    if (!dragging_ || !component_) return;
    VeskComponent* c = component_;
    VeskComponent* s = c->screenOf();
    const float k = s && s->absScaleX() != 0 ? s->absScaleX() : 1.0f;
    const int sx = s ? s->screenX() : 0, sy = s ? s->screenY() : 0;
    c->setPosition(static_cast<float>(veskTrunc((event.x - grabX_ - sx) / k)),
                   static_cast<float>(veskTrunc((event.y - grabY_ - sy) / k)));
    c->setMouseInside(true);
    VeskEngine* e = VeskEngine::instance();
    VeskComponent* root = e ? e->root() : nullptr;
    c->recompute(true);
    auto* over = root ? dynamic_cast<VeskDropTarget*>(root->findDropTarget(c, c->screenX(), c->screenY())) : nullptr;
    if (target_ && target_ != over) target_->forget(c);
    target_ = over;
}

void VeskDraggable::release(const MouseEvent&) {
    if (!dragging_ || !component_) return;
    dragging_ = false;
    VeskEngine* e = VeskEngine::instance();
    if (e && e->dragged() == component_) e->setDragged(nullptr);
    VeskComponent* c = component_;
    c->recompute(true);
    if (target_ && !target_->isOccupiedAt(c->screenX(), c->screenY()) && target_->drop(c)) return;

    // Refused: back to where the drag began.
    auto goBackToParent = [&] {
        if (!homeParent_) return;
        c->detach();
        homeParent_->insertChild(c, homeIndex_);
        c->setParent(homeParent_);
    };
    VeskDropTarget* home = homeTarget_;
    if (!home) goBackToParent();
    target_ = home;
    c->setPosition(homeX_, homeY_);
    c->recompute(true);
    if (home) {
        const bool back =
            home->isGrid() && homeColumn_ >= 0 ? home->placeInCell(c, homeColumn_, homeRow_) : home->drop(c);
        if (!back) {
            // The home target no longer takes it (disabled meanwhile): the
            // component goes back to its old parent instead of staying where
            // the drag left it.
            target_ = nullptr;
            goBackToParent();
            c->setPosition(homeX_, homeY_);
            c->recompute(true);
        }
    }
}

// ---- scale animation ----------------------------------------------------------------------

void VeskScaleAnimate::attach(VeskComponent* component) {
    component_ = component;
    baseScaleX_ = restoreScaleX_ = component->scaleX();
    baseScaleY_ = restoreScaleY_ = component->scaleY();
    baseX_ = static_cast<int16_t>(veskTrunc(component->x()));
    baseY_ = static_cast<int16_t>(veskTrunc(component->y()));
    delay_ = duration_ = elapsed_ = 0;
    amplitude_ = targetAmplitude_ = approachRate_ = 0;
    phase_ = phaseSpeed_ = scaleSpeed_ = 0;
}

void VeskScaleAnimate::start(float delay, float duration, float amplitude, float phaseSpeed, float approachRate,
                             float scaleSpeed) {
    delay_ = delay;
    duration_ = duration;
    elapsed_ = 0;
    phase_ = 0;
    amplitude_ = targetAmplitude_ = amplitude;
    phaseSpeed_ = phaseSpeed;
    approachRate_ = approachRate;
    scaleSpeed_ = scaleSpeed;
}

void VeskScaleAnimate::update(float dt) {
    if (!component_) return;
    if (delay_ > 0) {
        delay_ -= dt;
        return;
    }
    if (duration_ > 0) {
        elapsed_ += dt;
        // The step toward the target is at most the whole distance: with
        // long frames (dt x rate above 1) a plain step would overshoot, and
        // above 2 it would grow without end and never finish.
        const float step = std::min(1.0f, dt * approachRate_);
        if (elapsed_ > duration_) {
            amplitude_ += step * (0 - amplitude_);
            if (std::fabs(amplitude_) < 0.01f) {
                finish();
                return;
            }
        } else {
            amplitude_ += step * (targetAmplitude_ - amplitude_);
        }
    }
    phase_ += dt * phaseSpeed_;
    const float s = std::sin(phase_);
    baseScaleX_ += dt * scaleSpeed_;
    baseScaleY_ += dt * scaleSpeed_;
    const float w = s >= 0 ? amplitude_ * s : amplitude_ * s * 0.5f;
    const float sx = baseScaleX_ + w, sy = baseScaleY_ + w;
    // A position is multiplied by the component's own scale, so the resting
    // position times the resting scale, divided by the animated scale, keeps
    // the component where it stood on screen (also for components whose own
    // scale is not 1). A zero scale keeps the base position instead of
    // dividing by zero.
    const float restX = baseX_ * restoreScaleX_, restY = baseY_ * restoreScaleY_;
    component_->setPosition(sx != 0 ? restX / sx : baseX_, sy != 0 ? restY / sy : baseY_);
    component_->setScale(sx, sy);
}

void VeskScaleAnimate::finish() {
    VeskComponent* c = component_;
    component_ = nullptr;
    if (c) {
        c->forgetScaleAnimate();
        c->setPosition(baseX_, baseY_);
        c->setScale(restoreScaleX_, restoreScaleY_);
    }
    PoolObject::release();
}
