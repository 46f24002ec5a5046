#pragma once

#include <cstdint>

#include "core/String.h"
#include "vesk/VeskTypes.h"
#include "vesk/VeskXml.h"

// Every scene object: components, events, script actions, behaviours. Each
// registers itself with the engine from load() (or when it is copied); the
// engine's object register owns it.
class VeskObject {
public:
    explicit VeskObject(int type);
    virtual ~VeskObject();
    VeskObject(const VeskObject&) = delete;
    VeskObject& operator=(const VeskObject&) = delete;

    // Reads "id" and registers the object under its id and type.
    virtual void load(XmlElement* element, int depth);
    // A copy of the object, or null for types that are not copied.
    virtual VeskObject* clone();

    const String& id() const { return id_; }
    void setId(const String& id) { id_ = id; }
    int type() const { return type_; }
    bool isGlobal() const { return isGlobal_; }
    void setGlobal(bool global) { isGlobal_ = global; }

protected:
    // Registers the object with the engine under its current id and type.
    void registerWithEngine();

    String id_;
    int32_t type_;
    bool isGlobal_;  // made while the engine loaded its global folder
};
