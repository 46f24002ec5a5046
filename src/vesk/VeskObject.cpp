/*
 * Reads a scene object's id and only then registers it, because the engine files it by id and
 * type.
 */
#include "vesk/VeskObject.h"

#include "vesk/VeskEngine.h"

VeskObject::VeskObject(int type) : type_(type) {
    VeskEngine* engine = VeskEngine::instance();
    // Without an engine the flag is false, and registration later does nothing.
    isGlobal_ = engine && engine->isLoadingGlobals();
}

VeskObject::~VeskObject() = default;

void VeskObject::load(XmlElement* element, int) {
    id_ = VeskXml::text(element, "id", "");
    registerWithEngine();
}

VeskObject* VeskObject::clone() { return nullptr; }

void VeskObject::registerWithEngine() {
    if (VeskEngine* engine = VeskEngine::instance()) engine->registerObject(this);
}
