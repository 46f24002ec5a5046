#pragma once

// Something that caches a derived value and knows whether it is current.
class Invalidatable {
public:
    virtual ~Invalidatable() = default;
    virtual void invalidate() = 0;
    virtual void validate() = 0;
    virtual bool isValid() const = 0;
};
