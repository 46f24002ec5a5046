#pragma once

#include "vesk/VeskComponent.h"

// A grouping component whose clickable area is its first child's: its hit
// polygon is copied from its children. A press on any child wobbles the
// button when it has "wobbleOnClick".
class VeskButton : public VeskComponent {
public:
    VeskButton() : VeskComponent(VeskTypeButton) {}
    void load(XmlElement* element, int depth) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;
};

// Creates the component children and handles "TEMPLATE" elements in document
// order; returns the template found (null when none) and whether its
// attributes are to be inherited.
VeskComponent* loadChildrenWithTemplate(VeskComponent* component, XmlElement* element, int depth,
                                        bool& inheritAttributes);
