#pragma once

#include <cstdint>

#include "core/String.h"
#include "vesk/PoolObject.h"
#include "vesk/VeskControllable.h"

class VeskComponent;
class VeskDropTarget;
struct MouseEvent;

// Lets the player pick a component up with the mouse and move it; a refused
// drop sends it back to where it was. Pooled in "DraggablePool".
class VeskDraggable : public PoolObject {
public:
    explicit VeskDraggable(int index = 0) : PoolObject(index) {}
    PoolObject* create(int index) const override { return new VeskDraggable(index); }

    void attach(VeskComponent* component);
    // Picks the component up: remembers where it was (parent, index,
    // position, drop target and cell), takes it out of its drop target and
    // lifts it into its screen, in front.
    void startDrag(int mouseX, int mouseY);
    // Moves the component with the mouse and finds the drop target under it.
    void drag(const MouseEvent& event);
    // Drops the component on the target under it, or sends it home.
    void release(const MouseEvent& event);
    // Ends a drag without moving anything. A component resting in a drop
    // target that still holds it keeps that target.
    void resetDrag();
    // Forgets the target the component sits in and where it came from.
    void forgetTargets() {
        target_ = nullptr;
        homeTarget_ = nullptr;
    }
    using PoolObject::release;

    VeskComponent* component() const { return component_; }
    bool isDragging() const { return dragging_; }
    VeskComponent* homeParent() const { return homeParent_; }
    int homeIndex() const { return homeIndex_; }
    VeskDropTarget* target() const { return target_; }
    void setTarget(VeskDropTarget* t) { target_ = t; }
    VeskDropTarget* homeTarget() const { return homeTarget_; }

private:
    VeskComponent* component_ = nullptr;
    VeskComponent* homeParent_ = nullptr;
    int homeIndex_ = 0;
    int16_t homeX_ = 0, homeY_ = 0;
    VeskDropTarget* homeTarget_ = nullptr;
    int homeColumn_ = -1, homeRow_ = -1;
    VeskDropTarget* target_ = nullptr;
    bool dragging_ = false;
    int grabX_ = 0, grabY_ = 0;
};

// Wobbles, pulses and scales a component in and out. Pooled in
// "ScaleAnimatePool"; updated every frame whatever the component's
// visibility.
class VeskScaleAnimate : public PoolObject {
public:
    explicit VeskScaleAnimate(int index = 0) : PoolObject(index) {}
    PoolObject* create(int index) const override { return new VeskScaleAnimate(index); }

    // Binds to a component and remembers its position and scale.
    void attach(VeskComponent* component);
    void start(float delay, float duration, float amplitude, float phaseSpeed, float approachRate, float scaleSpeed);
    void setBaseScale(float sx, float sy) {
        baseScaleX_ = sx;
        baseScaleY_ = sy;
    }
    float baseScaleX() const { return baseScaleX_; }
    // The position the component gets back when the animation finishes.
    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }
    void setBasePosition(int x, int y) {
        baseX_ = static_cast<int16_t>(x);
        baseY_ = static_cast<int16_t>(y);
    }
    void update(float seconds) override;
    // Restores the component's position and scale and goes back to the pool.
    void finish();

    VeskComponent* component() const { return component_; }
    float amplitude() const { return amplitude_; }

private:
    VeskComponent* component_ = nullptr;
    int16_t baseX_ = 0, baseY_ = 0;
    float baseScaleX_ = 1, baseScaleY_ = 1;
    float restoreScaleX_ = 1, restoreScaleY_ = 1;
    float delay_ = 0, duration_ = 0, elapsed_ = 0;
    float amplitude_ = 0, targetAmplitude_ = 0, approachRate_ = 0;
    float phase_ = 0, phaseSpeed_ = 0, scaleSpeed_ = 0;
    float fourth_ = 0;
};
