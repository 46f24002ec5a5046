#pragma once

#include <cstdint>

// Anything that is turned into bytes for the network: data objects, HTTP
// requests and responses.
class Serialisable {
public:
    virtual ~Serialisable() = default;
    // Produces the object's bytes in a buffer the object owns and returns
    // their count; *bytes points at them until the next call or destruction.
    virtual int serialise(const uint8_t** bytes) = 0;
    // Takes the object's fields from bytes.
    virtual void deserialise(const uint8_t* bytes, int length) = 0;
};
