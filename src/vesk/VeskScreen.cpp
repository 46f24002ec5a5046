/*
 * Loads a screen with scales the engine gives for its id, and clones it.
 */
#include "vesk/VeskScreen.h"

#include "vesk/VeskEngine.h"

void VeskScreen::load(XmlElement* element, int depth) {
    VeskObject::load(element, depth);
    VeskEngine* engine = VeskEngine::instance();
    // Set before createChildren, because children multiply positions and sizes by it as they load.
    coordinateFactor_ = engine ? engine->coordinateFactor(id_) : 1.0f;
    createChildren(element, depth);
    readCommonAttributes(element, depth);
    const float scale = engine ? engine->screenScale(id_) : 1.0f;
    setScale(scale, scale);
}

VeskObject* VeskScreen::clone() {
    auto* copy = new VeskScreen();
    copy->coordinateFactor_ = coordinateFactor_;
    copyCommonInto(copy, nullptr);
    return copy;
}
