/*
 * Turns event elements into handlers and runs their scripts when they fire. Loading creates an
 * object for each child element and adds it to the event's actions; firing walks that list and
 * passes the text of the script nodes to the engine. Copying clones the actions for another owner.
 */
#include "vesk/VeskEvent.h"

#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

void VeskXmlNode::load(XmlElement* element, int depth) {
    VeskObject::load(element, depth);
    text_ = VeskXml::elementText(element);
}

VeskObject* VeskXmlNode::clone() {
    auto* copy = new VeskXmlNode();
    copy->id_ = id_;
    copy->text_ = text_;
    copy->registerWithEngine();
    return copy;
}

VeskEvent::~VeskEvent() { delete actions_; }

void VeskEvent::load(XmlElement* element, int depth) {
    VeskObject::load(element, depth);
    kind_ = veskEventKindOf(VeskXml::text(element, "type"));
    for (XmlElement* child = VeskXml::firstElement(element); child; child = VeskXml::nextElement(child))
        if (VeskObject* action = createObject(child, owner_, depth)) addAction(action);
}

// The array is made on the first action, so an event without actions has none and counts 0.
void VeskEvent::addAction(VeskObject* action) {
    if (!actions_) actions_ = new Array<VeskObject*>();
    actions_->add(action);
}

VeskEvent* VeskEvent::copyFor(VeskComponent* newOwner) const {
    auto* copy = new VeskEvent(newOwner);
    copy->id_ = id_;
    copy->kind_ = kind_;
    // Actions are copied last to first, so the copy holds them reversed.
    for (int i = actionCount() - 1; i >= 0; --i)
        if (VeskObject* action = actions_->get(i)->clone()) copy->addAction(action);
    // The engine's clean-up deletes what is registered, so an unregistered copy would be missed.
    copy->registerWithEngine();
    return copy;
}

// Actions of other types are skipped.
void VeskEvent::fire(VeskComponent*, const MouseEvent*) {
    VeskEngine* engine = VeskEngine::instance();
    if (!engine) return;
    for (int i = 0; i < actionCount(); ++i) {
        VeskObject* action = actions_->get(i);
        if (action->type() == VeskTypeXmlNode) engine->runScript(static_cast<VeskXmlNode*>(action)->text().c_str());
    }
}
