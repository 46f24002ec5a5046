// The component base: construction, XML attributes and events, copying and
// templates, the tree and the state flags. Geometry and painting are in
// VeskComponentGeometry.cpp, input in VeskComponentInput.cpp, and the scale
// animations and motions in VeskComponentMotion.cpp.

#include "vesk/VeskComponent.h"

#include <strings.h>

#include <cmath>

#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskEvent.h"
#include "vesk/VeskScreen.h"

namespace {

VeskEngine* engine() { return VeskEngine::instance(); }

// Null when there is no engine, so a caller needs a fallback or must do without the pooled object.
ObjectPool* poolOf(PoolKind kind) {
    VeskEngine* e = engine();
    return e ? e->pool(kind) : nullptr;
}

}  // namespace

// Values are row * 4 + column, so "BR" is 2 * 4 + 2 = 10, and 3 and 7 are not used. Case is
// ignored. A missing code means the centre (5), but an unknown one means top left (0).
int veskHandleOf(const char* code) {
    if (!code) return 5;
    static const struct {
        const char* text;
        int value;
    } codes[] = {{"TL", 0}, {"TC", 1}, {"TR", 2}, {"CL", 4}, {"CC", 5}, {"CR", 6}, {"BL", 8}, {"BC", 9}, {"BR", 10}};
    for (const auto& c : codes)
        if (strcasecmp(code, c.text) == 0) return c.value;
    return 0;
}

// ---- construction ---------------------------------------------------------------

VeskComponent::VeskComponent(int type) : VeskObject(type) {
    // Without a pool, or when the pool gives nothing, the component allocates its own polygon.
    // ownsPolygon_ records which case applies, because the destructor must delete the one and
    // release the other.
    if (ObjectPool* pool = poolOf(PoolKind::Polygon)) polygon_ = static_cast<Polygon2D*>(pool->acquire());
    if (!polygon_) {
        polygon_ = new Polygon2D();
        ownsPolygon_ = true;
    }
}

VeskComponent::~VeskComponent() {
    if (ownsPolygon_) {
        delete polygon_;
    } else if (polygon_) {
        polygon_->release();
    }
    // These go straight back to their pools. The qualified name selects the pool's release, not
    // the drag release that takes a mouse event, and finish() is avoided because it would call
    // back into this component while it is being destroyed.
    if (draggable_) draggable_->PoolObject::release();
    if (controllable_) controllable_->PoolObject::release();
    if (scaleAnimate_) scaleAnimate_->PoolObject::release();
    delete children_;
    delete events_;
    // The records were allocated one by one in readCommonAttributes, so each is deleted before the
    // array that lists them.
    if (embedded_)
        for (EmbeddedScreen* record : *embedded_) delete record;
    delete embedded_;
}

void VeskComponent::load(XmlElement* element, int depth) { VeskObject::load(element, depth); }

// The base type cannot be copied. Null from cloneInto makes inheritTemplate leave that child out.
VeskObject* VeskComponent::clone() { return nullptr; }

VeskComponent* VeskComponent::cloneInto(VeskComponent*) { return nullptr; }

// ---- attributes --------------------------------------------------------------------

bool VeskComponent::isChildTag(const char* tag) const {
    const int code = veskTypeOfTag(tag);
    // A negative code is a tag that names no type. For the others, this component's own type
    // decides what it may hold.
    return code >= 0 && veskTypeHoldsChild(type_, code);
}

void VeskComponent::createChildren(XmlElement* element, int depth) {
    for (XmlElement* child = VeskXml::firstElement(element); child; child = VeskXml::nextElement(child)) {
        if (!isChildTag(VeskXml::name(child))) continue;
        if (VeskComponent* c = createComponent(child, this, depth)) addChild(c);
    }
}

// By default only children and events are inherited; plain values are merged separately by
// copyNonDefaults.
VeskComponent* VeskComponent::handleTemplateElement(XmlElement* templateElement) {
    return inheritTemplate(templateElement);
}

void VeskComponent::readCommonAttributes(XmlElement* e, int depth) {
    // The factor is found by walking up parent_, so the parent must be set before this runs;
    // otherwise the factor is 1. Positions are scaled first and then truncated: x = 10.5 with a
    // factor of 0.5 gives 5.25, stored as 5.
    const float f = coordinateFactor();
    x_ = static_cast<float>(veskTrunc(VeskXml::floatValue(e, "x", 0) * f));
    y_ = static_cast<float>(veskTrunc(VeskXml::floatValue(e, "y", 0) * f));
    screenX_ = veskTrunc16(x_);
    screenY_ = veskTrunc16(y_);
    handle_ = static_cast<uint16_t>(veskHandleOf(VeskXml::text(e, "handle")));
    // The default -1 becomes 0xFFFFFFFF, the value copyNonDefaults treats as not set.
    colour_ = static_cast<uint32_t>(VeskXml::intValue(e, "colour", -1));
    // "scale" is only the fallback for each axis: scale = 2 with scaley = 3 gives 2 across and 3
    // down.
    const float scale = VeskXml::floatValue(e, "scale", 1);
    scaleX_ = VeskXml::floatValue(e, "scalex", scale);
    scaleY_ = VeskXml::floatValue(e, "scaley", scale);
    alpha_ = VeskXml::floatValue(e, "alpha", 1);
    rotation_ = VeskXml::floatValue(e, "rotation", 0);
    transition_ = static_cast<int16_t>(VeskXml::intValue(e, "transition", -1));
    transitionTime_ = VeskXml::floatValue(e, "transitionTime", 0);
    // Degrees win over "rotation" when both are given; 90 is stored as about 1.571 radians.
    if (VeskXml::has(e, "rotationDegrees"))
        rotation_ = VeskXml::floatValue(e, "rotationDegrees", 0) * static_cast<float>(M_PI) / 180.0f;
    setConsumeEvents(VeskXml::boolValue(e, "consumeEvents", false));
    setNeverDisable(VeskXml::boolValue(e, "neverDisable", false));
    setVisible(VeskXml::boolValue(e, "visible", true));
    pressedFunction_ = VeskXml::text(e, "mousePressedLuaFunction", "");
    releasedFunction_ = VeskXml::text(e, "mouseReleasedLuaFunction", "");
    setDraggable(VeskXml::boolValue(e, "draggable", false));
    setWobbleOnClick(VeskXml::boolValue(e, "wobbleOnClick", false));

    setBit(VeskStateModalDisabled, false);
    setBit(VeskStateEnabled, true);
    setBit(VeskStateHighlighted, false);
    invalidate();

    // Counts only screens and accepted child tags, so a record's index is its place among the
    // components. With an accepted child, an EVENT and then a SCREEN, the screen gets index 1.
    int componentChildren = 0;
    for (XmlElement* child = VeskXml::firstElement(e); child; child = VeskXml::nextElement(child)) {
        const char* tag = VeskXml::name(child);
        const bool isScreen = strcasecmp(tag, "SCREEN") == 0;
        if (isScreen || isChildTag(tag)) ++componentChildren;
        if (strcasecmp(tag, "EVENT") == 0) {
            auto* event = new VeskEvent(this);
            event->load(child, depth + 1);
            addEvent(event);
        } else if (isScreen) {
            if (!embedded_) embedded_ = new Array<EmbeddedScreen*>();
            auto* record = new EmbeddedScreen();
            record->screenId = VeskXml::text(child, "id", "");
            record->x = VeskXml::floatValue(child, "x", 0) * f;
            record->y = VeskXml::floatValue(child, "y", 0) * f;
            record->scale = VeskXml::floatValue(child, "scale", 1);
            record->index = componentChildren - 1;
            embedded_->add(record);
        }
    }
}

void VeskComponent::addEvent(VeskEvent* event) {
    if (!events_) events_ = new Array<VeskEvent*>();
    events_->add(event);
}

bool VeskComponent::fireEvent(int kind, VeskComponent* source, const MouseEvent* mouseEvent) {
    // Searches from the end, so of several events of the same kind only the one added last fires.
    for (int i = eventCount() - 1; i >= 0; --i) {
        VeskEvent* event = events_->get(i);
        if (event->kind() != kind) continue;
        event->fire(source, mouseEvent);
        return true;
    }
    return false;
}

// ---- copying ------------------------------------------------------------------------

void VeskComponent::copyCommonInto(VeskComponent* copy, VeskComponent* newParent) {
    copy->id_ = id_;
    copy->x_ = x_;
    copy->y_ = y_;
    copy->rotation_ = rotation_;
    copy->screenX_ = screenX_;
    copy->screenY_ = screenY_;
    copy->absRotation_ = absRotation_;
    copy->width_ = width_;
    copy->height_ = height_;
    copy->scaleX_ = scaleX_;
    copy->scaleY_ = scaleY_;
    copy->alpha_ = alpha_;
    copy->absScaleX_ = absScaleX_;
    copy->absScaleY_ = absScaleY_;
    copy->absAlpha_ = absAlpha_;
    copy->colour_ = colour_;
    copy->handle_ = handle_;
    // Only the upward link is set. The caller still has to add the copy to the new parent's list,
    // as inheritTemplate does.
    copy->parent_ = newParent;
    // Events are copied one by one for the new component, and a draggable original gives the copy
    // a drag object of its own.
    for (int i = 0; i < eventCount(); ++i) copy->addEvent(events_->get(i)->copyFor(copy));
    if (draggable_) copy->setDraggable(true);
    copy->transition_ = transition_;
    copy->transitionTime_ = transitionTime_;
    copy->setWobbleOnClick(wobblesOnClick());
    copy->setNeverDisable(neverDisables());
    copy->pressedFunction_ = pressedFunction_;
    copy->releasedFunction_ = releasedFunction_;
    // The copy starts visible and enabled, even when the original is hidden or disabled.
    copy->setBit(VeskStateVisible, true);
    copy->setBit(VeskStateEnabled, true);
    copy->setBit(VeskStateModalDisabled, false);
    copy->setBit(VeskStateHighlighted, false);
    copy->setBit(VeskStatePolygonDirty, true);
    // Comes last, once the id and the other fields are filled in. The copy carries the same id as
    // its original.
    copy->registerWithEngine();
}

// The template's value wins unless it equals the default, which counts as not set. A template
// alpha of 0.5 replaces the component's alpha, but a template alpha of 1 leaves it alone, and a
// top left handle (0) is never passed on.
void VeskComponent::copyNonDefaults(const VeskComponent& t) {
    if (t.x_ != 0) x_ = t.x_;
    if (t.y_ != 0) y_ = t.y_;
    if (t.rotation_ != 0) rotation_ = t.rotation_;
    if (t.screenX_ != 0) screenX_ = t.screenX_;
    if (t.screenY_ != 0) screenY_ = t.screenY_;
    if (t.absRotation_ != 0) absRotation_ = t.absRotation_;
    if (t.width_ != 0) width_ = t.width_;
    if (t.height_ != 0) height_ = t.height_;
    if (t.scaleX_ != 1) scaleX_ = t.scaleX_;
    if (t.scaleY_ != 1) scaleY_ = t.scaleY_;
    if (t.alpha_ != 1) alpha_ = t.alpha_;
    if (t.absScaleX_ != 1) absScaleX_ = t.absScaleX_;
    if (t.absScaleY_ != 1) absScaleY_ = t.absScaleY_;
    if (t.absAlpha_ != 1) absAlpha_ = t.absAlpha_;
    if (t.colour_ != 0xFFFFFFFFu) colour_ = t.colour_;
    if (t.handle_ != 0) handle_ = t.handle_;
    invalidate();
}

VeskComponent* VeskComponent::inheritTemplate(XmlElement* element) {
    VeskEngine* e = engine();
    if (!e) return nullptr;
    // The lookup is limited to this component's own type, so a template of another type is not
    // found.
    VeskObject* found = e->find(VeskXml::text(element, "id", ""), type_);
    // A component cannot be its own template.
    if (!found || found == this || !veskIsComponentType(found->type())) return nullptr;
    auto* templ = static_cast<VeskComponent*>(found);
    const int children = templ->childCount();
    for (int i = 0; i < children; ++i)
        if (VeskComponent* copy = templ->childAt(i)->cloneInto(this)) addChild(copy);
    if (events_)
        for (int i = 0; i < templ->eventCount(); ++i) addEvent(templ->eventAt(i)->copyFor(this));
    // Returns the template itself, not a copy, so a caller can go on to read its fields.
    return templ;
}

// ---- tree ------------------------------------------------------------------------------

void VeskComponent::addChild(VeskComponent* c) {
    // Only lists the child; parent_ is not touched, and callers such as reparent set it
    // themselves.
    if (!c) return;
    if (!children_) children_ = new Array<VeskComponent*>();
    children_->add(c);
}

void VeskComponent::insertChild(VeskComponent* c, int index) {
    if (!c) return;
    if (!children_) children_ = new Array<VeskComponent*>();
    // A negative index, such as the -1 from indexOfChild, inserts at the start; one past the end
    // appends.
    if (index < 0) index = 0;
    if (index >= children_->size()) {
        children_->add(c);
        return;
    }
    // The list grows by one slot and the tail shifts up from the end, so nothing is overwritten
    // before it is moved. Inserting X at 1 in A, B, C passes through A, B, B, C and ends as A, X,
    // B, C.
    children_->add(nullptr);
    for (int i = children_->size() - 1; i > index; --i) children_->get(i) = children_->get(i - 1);
    children_->get(index) = c;
}

void VeskComponent::removeChild(VeskComponent* c) {
    if (children_) children_->remove(c);
}

int VeskComponent::indexOfChild(VeskComponent* c) const { return children_ ? children_->indexOf(c) : -1; }

void VeskComponent::moveChild(VeskComponent* c, int index) {
    // The index counts places after the removal: moving A to 2 in A, B, C gives B, C, A.
    removeChild(c);
    insertChild(c, index);
}

void VeskComponent::bringChildToFront(VeskComponent* c) {
    // The end of the list is the front.
    removeChild(c);
    addChild(c);
}

void VeskComponent::detach() {
    if (parent_) parent_->removeChild(this);
    parent_ = nullptr;
}

void VeskComponent::reparent(VeskComponent* p) {
    // A component cannot move into its own subtree: the tree would become a
    // cycle that painting and input never leave.
    for (VeskComponent* a = p; a; a = a->parent_)
        if (a == this) return;
    // Position and scale are kept as numbers relative to the parent and are not converted, so the
    // component can jump on screen; startDrag works out a new position for this reason. A null
    // parent leaves the component loose.
    detach();
    if (p) p->addChild(this);
    parent_ = p;
    invalidate();
}

void VeskComponent::bringToFront(bool toScreen) {
    if (toScreen) {
        VeskComponent* screen = screenOf();
        // A direct child of the screen is already at the right level and only needs the reordering
        // below.
        if (screen && screen != this && screen != parent_) reparent(screen);
    }
    if (parent_) parent_->bringChildToFront(this);
}

void VeskComponent::removeNonGlobalChildren() {
    // Runs backwards so that a removal does not shift children still to be visited. Children are
    // unlinked, not deleted.
    for (int i = childCount() - 1; i >= 0; --i) {
        VeskComponent* child = childAt(i);
        if (child->isGlobal()) continue;
        children_->removeAt(i);
        // The link is cleared only if it still points here, since the child may already belong to
        // another parent.
        if (child->parent_ == this) child->parent_ = nullptr;
    }
}

VeskComponent* VeskComponent::screenOf() {
    // Iterative, so that a damaged tree with a cycle cannot recurse forever.
    VeskComponent* c = this;
    for (int guard = 0; c && guard < 10000; ++guard) {
        // A screen counts as its own screen.
        if (c->type_ == VeskTypeScreen) return c;
        c = c->parent_;
    }
    return nullptr;
}

float VeskComponent::coordinateFactor() {
    VeskComponent* screen = screenOf();
    // The cast relies on screenOf returning only components with the screen type code. Outside a
    // screen, coordinates stay unscaled.
    return screen ? static_cast<VeskScreen*>(screen)->screenCoordinateFactor() : 1.0f;
}

// ---- state --------------------------------------------------------------------------------

void VeskComponent::setEnabled(bool b) {
    // Returning here also skips the children, so a whole subtree stays enabled below a component
    // that never disables. Enabling is not blocked.
    if (!b && neverDisables()) return;
    setBit(VeskStateEnabled, b);
    for (int i = 0; i < childCount(); ++i) childAt(i)->setEnabled(b);
}

void VeskComponent::setModalDisabled(bool b) {
    // Kept apart from the enabled bit, so lifting a modal lock does not enable something that was
    // disabled on its own. Nested screens, and all below them, keep their own flag.
    setBit(VeskStateModalDisabled, b);
    for (int i = 0; i < childCount(); ++i)
        if (childAt(i)->type_ != VeskTypeScreen) childAt(i)->setModalDisabled(b);
}

void VeskComponent::setHighlighted(bool b) {
    // A pulse starts only when no scale animation is running. Switching off ends the animation
    // only if the component was highlighted, so a repeated "off" does not cut short an unrelated
    // wobble. The old bit is needed for that test, so it is written afterwards.
    if (b && !scaleAnimate_) {
        pulse();
    } else if (!b && isHighlighted() && scaleAnimate_) {
        scaleAnimate_->finish();
    }
    setBit(VeskStateHighlighted, b);
    for (int i = 0; i < childCount(); ++i) childAt(i)->setHighlighted(b);
}

void VeskComponent::resetState(bool b) {
    setBit(VeskStateMouseInside, false);
    // A component resting in a drop target that still holds it keeps that target; only the drag
    // itself ends.
    if (draggable_) draggable_->resetDrag();
    if (controllable_) clearBehaviours();
    for (int i = 0; i < childCount(); ++i) childAt(i)->resetState(b);
    invalidate();
}

void VeskComponent::setDraggable(bool b) {
    // Repeating the current setting changes nothing. If no pooled object can be had, the component
    // simply stays undraggable. attach must follow acquire, because it clears the state left by
    // the previous user.
    if (b && !draggable_) {
        if (ObjectPool* pool = poolOf(PoolKind::Draggable)) draggable_ = static_cast<VeskDraggable*>(pool->acquire());
        if (draggable_) draggable_->attach(this);
    } else if (!b && draggable_) {
        draggable_->PoolObject::release();
        draggable_ = nullptr;
    }
}

void VeskComponent::registerUpdatables() {
    VeskEngine* e = engine();
    if (!e) return;
    // Children are visited even when this component's own type needs no updates, since updatable
    // ones may sit deeper in the tree.
    if (veskIsUpdatableType(type_)) e->addUpdatable(this);
    for (int i = 0; i < childCount(); ++i) childAt(i)->registerUpdatables();
}
