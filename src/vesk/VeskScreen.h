#pragma once

#include "vesk/VeskComponent.h"

// A screen: the root of what is painted and receives input, or a screen
// embedded in another component. Every position and size read by components
// inside it is multiplied by its coordinate factor.
class VeskScreen : public VeskComponent {
public:
    VeskScreen() : VeskComponent(VeskTypeScreen) {}
    void load(XmlElement* element, int depth) override;
    VeskObject* clone() override;

    float screenCoordinateFactor() const { return coordinateFactor_; }
    void setScreenCoordinateFactor(float f) { coordinateFactor_ = f; }

private:
    float coordinateFactor_ = 1;
};
