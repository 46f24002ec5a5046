#pragma once

#include "core/Array.h"
#include "vesk/VeskObject.h"

class VeskComponent;
struct MouseEvent;

// A script action: a "LUA" element whose text runs as a script chunk when
// its event fires.
class VeskXmlNode : public VeskObject {
public:
    VeskXmlNode() : VeskObject(VeskTypeXmlNode) {}
    void load(XmlElement* element, int depth) override;
    VeskObject* clone() override;

    const String& text() const { return text_; }
    void setText(const String& text) { text_ = text; }

private:
    String text_;
};

// An "EVENT" handler of a component: when it fires, its script actions run
// in document order.
class VeskEvent : public VeskObject {
public:
    explicit VeskEvent(VeskComponent* owner) : VeskObject(VeskTypeEvent), owner_(owner) {}
    ~VeskEvent() override;
    void load(XmlElement* element, int depth) override;
    // A copy of kind and actions for another owner; registers itself.
    VeskEvent* copyFor(VeskComponent* newOwner) const;

    int kind() const { return kind_; }
    void setKind(int kind) { kind_ = kind; }
    VeskComponent* owner() const { return owner_; }
    int actionCount() const { return actions_ ? actions_->size() : 0; }
    VeskObject* actionAt(int i) const { return actions_ ? actions_->get(i) : nullptr; }
    void addAction(VeskObject* action);

    // Runs the script actions.
    void fire(VeskComponent* source, const MouseEvent* mouseEvent);

private:
    int32_t kind_ = VeskEventNever;
    VeskComponent* owner_;
    Array<VeskObject*>* actions_ = nullptr;  // not owned: the register owns them
};
