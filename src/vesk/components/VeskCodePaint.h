#pragma once

#include "vesk/VeskComponent.h"

// A place in the tree where the game's own code draws (tag "CODEPAINT"):
// painting it hands the drawing surface to the engine's listener with the
// component's paint id, value and screen position.
class VeskPaintCallback : public VeskComponent {
public:
    VeskPaintCallback() : VeskComponent(VeskTypeCodePaint) {}

    void load(XmlElement* element, int depth) override;
    // Calls the listener with the surface's global alpha multiplied by the
    // component's absolute alpha, then restores the alpha.
    void paint(Graphics& g) override;

    const String& paintId() const { return paintId_; }
    // The paint id as the listener takes it: its leading integer, 0 for a
    // text that does not start with one.
    int paintNumber() const { return paintNumber_; }
    int value() const { return value_; }

private:
    String paintId_;
    int paintNumber_ = 0;
    int value_ = 0;
};
