/*
 * Loads and copies a button, and supplies the child and template walk its loading uses: children
 * come first, then the button's own attributes, and values inherited from a template are copied in
 * last.
 */
#include "vesk/components/VeskButton.h"

#include <strings.h>

VeskComponent* loadChildrenWithTemplate(VeskComponent* component, XmlElement* element, int depth,
                                        bool& inheritAttributes) {
    VeskComponent* found = nullptr;
    inheritAttributes = false;
    for (XmlElement* child = VeskXml::firstElement(element); child; child = VeskXml::nextElement(child)) {
        const char* tag = VeskXml::name(child);
        if (strcasecmp(tag, "TEMPLATE") == 0) {
            if (VeskComponent* templ = component->inheritTemplate(child)) {
                found = templ;
                // Set only together with the template found, so with several TEMPLATE elements
                // both results describe the last one that inheritTemplate accepted. Without the
                // attribute, inheritance is on.
                inheritAttributes = VeskXml::boolValue(child, "inheritattributes", true);
            }
        } else if (component->isChildTag(tag)) {
            if (VeskComponent* c = createComponent(child, component, depth)) component->addChild(c);
        }
    }
    return found;
}

void VeskButton::load(XmlElement* element, int depth) {
    VeskComponent::load(element, depth);
    bool inherit = false;
    VeskComponent* templ = loadChildrenWithTemplate(this, element, depth, inherit);
    readCommonAttributes(element, depth);
    if (templ && inherit) copyNonDefaults(*templ);
}

VeskComponent* VeskButton::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskButton();
    copyCommonInto(copy, newParent);
    return copy;
}
