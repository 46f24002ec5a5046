#include "vesk/VeskComponent.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/Graphics.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskEvent.h"
#include "vesk/VeskScreen.h"

namespace {

struct TagMaker {
    std::string tag;
    VeskComponentMaker maker;
};
struct ObjectTagMaker {
    std::string tag;
    VeskObjectMaker maker;
};

std::vector<TagMaker>& componentMakers() {
    static std::vector<TagMaker> makers;
    return makers;
}
std::vector<ObjectTagMaker>& objectMakers() {
    static std::vector<ObjectTagMaker> makers;
    return makers;
}

VeskEngine* engine() { return VeskEngine::instance(); }

constexpr int kMaxNesting = 256;

ObjectPool* poolOf(PoolKind kind) {
    VeskEngine* e = engine();
    return e ? e->pool(kind) : nullptr;
}

}  // namespace

void registerComponentTag(const char* tag, VeskComponentMaker maker) {
    for (TagMaker& m : componentMakers())
        if (strcasecmp(m.tag.c_str(), tag) == 0) {
            m.maker = maker;
            return;
        }
    componentMakers().push_back({tag, maker});
}

void registerObjectTag(const char* tag, VeskObjectMaker maker) {
    for (ObjectTagMaker& m : objectMakers())
        if (strcasecmp(m.tag.c_str(), tag) == 0) {
            m.maker = maker;
            return;
        }
    objectMakers().push_back({tag, maker});
}

VeskComponent* createComponent(XmlElement* element, VeskComponent* parent, int depth) {
    // Content nests a handful of levels; a runaway nesting is cut off
    // rather than recursing until the stack runs out.
    if (!element || depth > kMaxNesting) return nullptr;
    const char* tag = VeskXml::name(element);
    for (const TagMaker& m : componentMakers()) {
        if (strcasecmp(m.tag.c_str(), tag) != 0) continue;
        VeskComponent* c = m.maker(tag);
        if (!c) return nullptr;
        // The parent is known before load so that attribute reading already
        // sees the screen and its coordinate factor.
        c->setParent(parent);
        c->load(element, depth + 1);
        return c;
    }
    return nullptr;
}

VeskObject* createObject(XmlElement* element, VeskComponent* owner, int depth) {
    if (!element || depth > kMaxNesting) return nullptr;
    const char* tag = VeskXml::name(element);
    VeskObject* object = nullptr;
    if (strcasecmp(tag, "LUA") == 0) {
        object = new VeskXmlNode();
    } else if (strcasecmp(tag, "EVENT") == 0) {
        object = new VeskEvent(owner);
    } else {
        for (const ObjectTagMaker& m : objectMakers())
            if (strcasecmp(m.tag.c_str(), tag) == 0) {
                object = m.maker(tag, owner);
                break;
            }
    }
    if (object) object->load(element, depth + 1);
    return object;
}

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
    if (draggable_) draggable_->PoolObject::release();
    if (controllable_) controllable_->PoolObject::release();
    if (scaleAnimate_) scaleAnimate_->PoolObject::release();
    delete children_;
    delete events_;
    if (embedded_)
        for (EmbeddedScreen* record : *embedded_) delete record;
    delete embedded_;
}

void VeskComponent::load(XmlElement* element, int depth) { VeskObject::load(element, depth); }

VeskObject* VeskComponent::clone() { return nullptr; }

VeskComponent* VeskComponent::cloneInto(VeskComponent*) { return nullptr; }

// ---- attributes --------------------------------------------------------------------

bool VeskComponent::isChildTag(const char* tag) const {
    const int code = veskTypeOfTag(tag);
    if (code < 0) return false;
    switch (type_) {
    case VeskTypeScreen:
    case VeskTypeButton:
        return code == VeskTypeImage || code == VeskTypeButton || code == VeskTypeRegion ||
               code == VeskTypeDropTarget || code == VeskTypeText || code == VeskTypeBorderPanel ||
               code == VeskTypeMovie || code == VeskTypeEmitter || code == VeskTypeTextInput ||
               code == VeskTypeCodePaint;
    case VeskTypeImage: return code == VeskTypeCodePaint;
    case VeskTypeTextInput: return code == VeskTypeImage;
    case VeskTypeMovie: return code == VeskTypeFrameSet;
    case VeskTypeFrameSet: return code == VeskTypeFrame;
    case VeskTypeFrame: return code == VeskTypeImage;
    default: return false;
    }
}

void VeskComponent::createChildren(XmlElement* element, int depth) {
    for (XmlElement* child = VeskXml::firstElement(element); child; child = VeskXml::nextElement(child)) {
        if (!isChildTag(VeskXml::name(child))) continue;
        if (VeskComponent* c = createComponent(child, this, depth)) addChild(c);
    }
}

VeskComponent* VeskComponent::handleTemplateElement(XmlElement* templateElement) {
    return inheritTemplate(templateElement);
}

void VeskComponent::readCommonAttributes(XmlElement* e, int depth) {
    const float f = coordinateFactor();
    x_ = static_cast<float>(veskTrunc(VeskXml::floatValue(e, "x", 0) * f));
    y_ = static_cast<float>(veskTrunc(VeskXml::floatValue(e, "y", 0) * f));
    screenX_ = static_cast<int16_t>(x_);
    screenY_ = static_cast<int16_t>(y_);
    handle_ = static_cast<uint16_t>(veskHandleOf(VeskXml::text(e, "handle")));
    colour_ = static_cast<uint32_t>(VeskXml::intValue(e, "colour", -1));
    const float scale = VeskXml::floatValue(e, "scale", 1);
    scaleX_ = VeskXml::floatValue(e, "scalex", scale);
    scaleY_ = VeskXml::floatValue(e, "scaley", scale);
    alpha_ = VeskXml::floatValue(e, "alpha", 1);
    rotation_ = VeskXml::floatValue(e, "rotation", 0);
    transition_ = static_cast<int16_t>(VeskXml::intValue(e, "transition", -1));
    transitionTime_ = VeskXml::floatValue(e, "transitionTime", 0);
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
    copy->parent_ = newParent;
    for (int i = 0; i < eventCount(); ++i) copy->addEvent(events_->get(i)->copyFor(copy));
    if (draggable_) copy->setDraggable(true);
    copy->transition_ = transition_;
    copy->transitionTime_ = transitionTime_;
    copy->setWobbleOnClick(wobblesOnClick());
    copy->setNeverDisable(neverDisables());
    copy->pressedFunction_ = pressedFunction_;
    copy->releasedFunction_ = releasedFunction_;
    copy->setBit(VeskStateVisible, true);
    copy->setBit(VeskStateEnabled, true);
    copy->setBit(VeskStateModalDisabled, false);
    copy->setBit(VeskStateHighlighted, false);
    copy->setBit(VeskStatePolygonDirty, true);
    copy->registerWithEngine();
}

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
    VeskObject* found = e->find(VeskXml::text(element, "id", ""), type_);
    // A component cannot be its own template.
    if (!found || found == this || !veskIsComponentType(found->type())) return nullptr;
    auto* templ = static_cast<VeskComponent*>(found);
    const int children = templ->childCount();
    for (int i = 0; i < children; ++i)
        if (VeskComponent* copy = templ->childAt(i)->cloneInto(this)) addChild(copy);
    if (events_)
        for (int i = 0; i < templ->eventCount(); ++i) addEvent(templ->eventAt(i)->copyFor(this));
    return templ;
}

// ---- geometry --------------------------------------------------------------------------

void VeskComponent::setPosition(float x, float y) {
    x_ = x;
    y_ = y;
    invalidate();
}

void VeskComponent::setSize(float w, float h) {
    width_ = static_cast<int16_t>(veskTrunc(w));
    height_ = static_cast<int16_t>(veskTrunc(h));
    invalidate();
}

void VeskComponent::setWidth(float w) {
    width_ = static_cast<int16_t>(veskTrunc(w));
    invalidate();
}

void VeskComponent::setHeight(float h) {
    height_ = static_cast<int16_t>(veskTrunc(h));
    invalidate();
}

void VeskComponent::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    invalidate();
}

void VeskComponent::setHandle(int bits) {
    handle_ = static_cast<uint16_t>(bits);
    invalidate();
}

void VeskComponent::setRotation(float r) {
    if (r == rotation_) return;
    rotation_ = r;
    invalidate();
}

void VeskComponent::setAlpha(float a) {
    if (a == alpha_) return;
    alpha_ = a;
    absAlpha_ = parent_ ? alpha_ * parent_->absAlpha_ : alpha_;
    // Every descendant follows its own parent's absolute alpha at once.
    std::vector<VeskComponent*> stack{this};
    while (!stack.empty()) {
        VeskComponent* c = stack.back();
        stack.pop_back();
        for (int i = 0; i < c->childCount(); ++i) {
            VeskComponent* child = c->childAt(i);
            child->absAlpha_ = child->alpha_ * c->absAlpha_;
            stack.push_back(child);
        }
    }
}

void VeskComponent::computeAbsolute(VeskComponent* parent, bool scaledPositions) {
    if (parent) {
        absScaleX_ = scaleX_ * parent->absScaleX_;
        absScaleY_ = scaleY_ * parent->absScaleY_;
        absRotation_ = rotation_ + parent->absRotation_;
        absAlpha_ = alpha_ * parent->absAlpha_;
        if (scaledPositions) {
            screenX_ = static_cast<int16_t>(veskTrunc(parent->screenX_ + x_ * absScaleX_));
            screenY_ = static_cast<int16_t>(veskTrunc(parent->screenY_ + y_ * absScaleY_));
        } else {
            screenX_ = static_cast<int16_t>(veskTrunc(parent->screenX_ + x_));
            screenY_ = static_cast<int16_t>(veskTrunc(parent->screenY_ + y_));
        }
    } else {
        absScaleX_ = scaleX_;
        absScaleY_ = scaleY_;
        absRotation_ = rotation_;
        absAlpha_ = alpha_;
        screenX_ = static_cast<int16_t>(veskTrunc(x_));
        screenY_ = static_cast<int16_t>(veskTrunc(y_));
    }
    colour_ |= 0xFF000000u;
}

void VeskComponent::recompute(bool scaledPositions) {
    if (!isDirty()) return;
    computeAbsolute(parent_, scaledPositions);
    scaledWidth_ = static_cast<int16_t>(veskTrunc(width_ * absScaleX_));
    scaledHeight_ = static_cast<int16_t>(veskTrunc(height_ * absScaleY_));

    if (type_ != VeskTypeButton) {
        float left = x_, top = y_;
        if (handle_ & 1) {
            left -= static_cast<float>(scaledWidth_ / 2);
        } else if (handle_ & 2) {
            left -= static_cast<float>(scaledWidth_);
        }
        if (handle_ & 4) {
            top -= static_cast<float>(scaledHeight_ / 2);
        } else if (handle_ & 8) {
            top -= static_cast<float>(scaledHeight_);
        }
        const float right = left + scaledWidth_, bottom = top + scaledHeight_;
        const float corners[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
        const int dx = veskTrunc(screenX_ - x_);
        const int dy = veskTrunc(screenY_ - y_);
        const float c = std::cos(absRotation_), s = std::sin(absRotation_);
        for (int i = 0; i < 4; ++i) {
            int px, py;
            if (absRotation_ != 0) {
                Polygon2D::rotatePoint(corners[i][0], corners[i][1], c, s, px, py);
            } else {
                px = veskTrunc(corners[i][0]);
                py = veskTrunc(corners[i][1]);
            }
            polygon_->setVertex(i, px + dx, py + dy);
        }
        if (parent_ && parent_->type_ == VeskTypeButton) parent_->polygon_->copyFrom(*polygon_);
    } else if (childCount() > 0) {
        VeskComponent* first = childAt(0);
        // The button waits until its first child has its polygon.
        if (first->isDirty()) return;
        polygon_->copyFrom(*first->polygon_);
    }
    setBit(VeskStatePolygonDirty, false);
    geometryChanged();
}

void VeskComponent::invalidate() {
    std::vector<VeskComponent*> stack{this};
    while (!stack.empty()) {
        VeskComponent* c = stack.back();
        stack.pop_back();
        c->setBit(VeskStatePolygonDirty, true);
        for (int i = 0; i < c->childCount(); ++i) stack.push_back(c->childAt(i));
    }
    if (parent_ && parent_->type_ == VeskTypeButton) parent_->setBit(VeskStatePolygonDirty, true);
}

bool VeskComponent::contains(int x, int y) { return polygon_->contains(x, y); }

// ---- painting -------------------------------------------------------------------------

void VeskComponent::paint(Graphics& g) {
    if (!isVisible()) return;
    for (int i = 0; i < childCount(); ++i) {
        VeskComponent* child = childAt(i);
        if (child->type_ == VeskTypeCodePaint) {
            child->paint(g);
        } else {
            child->paintTree(g);
        }
    }
}

void VeskComponent::paintTree(Graphics& g) {
    recompute(true);
    VeskEngine* e = engine();
    const bool debugPolygons = e && e->showsPolygons();
    if ((isVisible() && absAlpha_ > 0) || (type_ == VeskTypeDropTarget && debugPolygons)) paint(g);
    if (e && e->showsIds() && !id_.isEmpty()) {
        const GfxMatrix saved = g.saveTransform();
        g.translate(static_cast<float>((polygon_->x(0) + polygon_->x(1)) / 2), static_cast<float>(polygon_->y(0) - 10));
        g.scale(0.5f, 0.5f);
        g.drawText(id_, 0, 0, AnchorHCentre | AnchorBottom);
        g.restoreTransform(saved);
    }
    if (debugPolygons && type_ != VeskTypeDropTarget) {
        g.setAlpha(1);
        g.setColour(0xFFFF00);
        const int n = polygon_->count();
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            g.drawLine(polygon_->x(i), polygon_->y(i), polygon_->x(j), polygon_->y(j));
        }
        g.setColour(0xFF00FF);
        g.drawLine(screenX_ + 20, screenY_ + 20, screenX_ - 20, screenY_ - 20);
        g.drawLine(screenX_ - 20, screenY_ + 20, screenX_ + 20, screenY_ - 20);
    }
}

// ---- tree ------------------------------------------------------------------------------

void VeskComponent::addChild(VeskComponent* c) {
    if (!c) return;
    if (!children_) children_ = new Array<VeskComponent*>();
    children_->add(c);
}

void VeskComponent::insertChild(VeskComponent* c, int index) {
    if (!c) return;
    if (!children_) children_ = new Array<VeskComponent*>();
    if (index < 0) index = 0;
    if (index >= children_->size()) {
        children_->add(c);
        return;
    }
    children_->add(nullptr);
    for (int i = children_->size() - 1; i > index; --i) children_->get(i) = children_->get(i - 1);
    children_->get(index) = c;
}

void VeskComponent::removeChild(VeskComponent* c) {
    if (children_) children_->remove(c);
}

int VeskComponent::indexOfChild(VeskComponent* c) const { return children_ ? children_->indexOf(c) : -1; }

void VeskComponent::moveChild(VeskComponent* c, int index) {
    removeChild(c);
    insertChild(c, index);
}

void VeskComponent::bringChildToFront(VeskComponent* c) {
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
    detach();
    if (p) p->addChild(this);
    parent_ = p;
    invalidate();
}

void VeskComponent::bringToFront(bool toScreen) {
    if (toScreen) {
        VeskComponent* screen = screenOf();
        if (screen && screen != this && screen != parent_) reparent(screen);
    }
    if (parent_) parent_->bringChildToFront(this);
}

void VeskComponent::removeNonGlobalChildren() {
    for (int i = childCount() - 1; i >= 0; --i) {
        VeskComponent* child = childAt(i);
        if (child->isGlobal()) continue;
        children_->removeAt(i);
        if (child->parent_ == this) child->parent_ = nullptr;
    }
}

VeskComponent* VeskComponent::screenOf() {
    // Iterative, so that a damaged tree with a cycle cannot recurse forever.
    VeskComponent* c = this;
    for (int guard = 0; c && guard < 10000; ++guard) {
        if (c->type_ == VeskTypeScreen) return c;
        c = c->parent_;
    }
    return nullptr;
}

float VeskComponent::coordinateFactor() {
    VeskComponent* screen = screenOf();
    return screen ? static_cast<VeskScreen*>(screen)->screenCoordinateFactor() : 1.0f;
}

// ---- state --------------------------------------------------------------------------------

void VeskComponent::setEnabled(bool b) {
    if (!b && neverDisables()) return;
    setBit(VeskStateEnabled, b);
    for (int i = 0; i < childCount(); ++i) childAt(i)->setEnabled(b);
}

void VeskComponent::setModalDisabled(bool b) {
    setBit(VeskStateModalDisabled, b);
    for (int i = 0; i < childCount(); ++i)
        if (childAt(i)->type_ != VeskTypeScreen) childAt(i)->setModalDisabled(b);
}

void VeskComponent::setHighlighted(bool b) {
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
    if (draggable_) draggable_->resetDrag();
    if (controllable_) clearBehaviours();
    for (int i = 0; i < childCount(); ++i) childAt(i)->resetState(b);
    invalidate();
}

void VeskComponent::setDraggable(bool b) {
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
    if (type_ == VeskTypeText || type_ == VeskTypeTextInput || type_ == VeskTypeMovie || type_ == VeskTypeEmitter)
        e->addUpdatable(this);
    for (int i = 0; i < childCount(); ++i) childAt(i)->registerUpdatables();
}

namespace {
VeskDropTargetProbe dropTargetProbe = nullptr;

void collectDropTargets(VeskComponent* c, VeskComponent* dragged, int x, int y, VeskComponent*& best,
                        int& bestPriority) {
    if (c->type() == VeskTypeScreen && !c->isVisible()) return;
    if (c->type() == VeskTypeDropTarget) {
        if (c == dragged) return;
        int priority = 0;
        // The drop-target type decides (a plain target catches within its
        // radius, outside its own polygon); without it, the point decides.
        if (dropTargetProbe ? !dropTargetProbe(c, dragged, priority) : !c->contains(x, y)) return;
        if (!best || priority < bestPriority) {
            best = c;
            bestPriority = priority;
        }
        return;
    }
    for (int i = 0; i < c->childCount(); ++i) collectDropTargets(c->childAt(i), dragged, x, y, best, bestPriority);
}
}  // namespace

void setDropTargetProbe(VeskDropTargetProbe probe) { dropTargetProbe = probe; }

VeskComponent* VeskComponent::findDropTarget(VeskComponent* dragged, int x, int y) {
    VeskComponent* best = nullptr;
    int bestPriority = 0;
    collectDropTargets(this, dragged, x, y, best, bestPriority);
    return best;
}

// ---- pooled helpers --------------------------------------------------------------------

VeskScaleAnimate* VeskComponent::takeScaleAnimate() {
    if (!scaleAnimate_) {
        if (ObjectPool* pool = poolOf(PoolKind::ScaleAnimate))
            scaleAnimate_ = static_cast<VeskScaleAnimate*>(pool->acquire());
        if (scaleAnimate_) scaleAnimate_->attach(this);
    }
    return scaleAnimate_;
}

VeskControllable* VeskComponent::takeControllable() {
    if (!controllable_) {
        if (ObjectPool* pool = poolOf(PoolKind::Controllable))
            controllable_ = static_cast<VeskControllable*>(pool->acquire());
        if (controllable_) controllable_->attach(this);
    }
    return controllable_;
}

void VeskComponent::wobble(float amplitude, float phaseSpeed, float duration, float, float approachRate) {
    if (VeskScaleAnimate* a = takeScaleAnimate()) a->start(0, duration, amplitude, phaseSpeed, approachRate, 0);
}

void VeskComponent::pulse() {
    if (VeskScaleAnimate* a = takeScaleAnimate()) a->start(0, 0, 0.02f, 7.0f, 0, 0);
}

void VeskComponent::scaleIn(float delay) {
    VeskScaleAnimate* a = takeScaleAnimate();
    if (!a) return;
    const float speed = a->baseScaleX();
    a->start(delay, 1, 0.5f, static_cast<float>(M_PI), 60, speed);
    a->setBaseScale(0, 0);
    setScale(0, 0);
}

void VeskComponent::scaleOut(float delay) {
    VeskScaleAnimate* a = takeScaleAnimate();
    if (!a) return;
    a->start(delay, 1, 0.5f, static_cast<float>(M_PI), 60, -a->baseScaleX());
}

void VeskComponent::finishScaleAnimate() {
    if (scaleAnimate_) scaleAnimate_->finish();
    for (int i = 0; i < childCount(); ++i) childAt(i)->finishScaleAnimate();
}

void VeskComponent::createTargetMotion(float seconds, float targetX, float targetY, float accelX, float accelY,
                                       const String& finishFunction) {
    if (controllable_ && controllable_->isRunning()) controllable_->finish();
    if (VeskControllable* c = takeControllable())
        c->startMotion(seconds, targetX, targetY, accelX, accelY, finishFunction);
}

void VeskComponent::attachBehaviour(VeskBehaviour* behaviour) {
    if (!behaviour) return;
    if (VeskControllable* c = takeControllable()) c->runBehaviour(behaviour);
}

void VeskComponent::clearBehaviours() {
    if (controllable_) controllable_->clear();
}

bool VeskComponent::isBeingControlled() const { return controllable_ && controllable_->isRunning(); }

// ---- input ----------------------------------------------------------------------------------

bool VeskComponent::dispatchMouse(const MouseEvent& event) {
    if (!isVisible()) return false;
    for (int i = childCount() - 1; i >= 0; --i) {
        VeskComponent* child = childAt(i);
        if (child && child->dispatchMouse(event)) return true;
    }
    return handleMouse(event);
}

void VeskComponent::callPressedFunction(bool pressed, const String& sourceId) {
    for (VeskComponent* c = this; c; c = c->parent_) {
        const String& name = pressed ? c->pressedFunction_ : c->releasedFunction_;
        if (name.isEmpty()) continue;
        std::string script = name.str();
        script += "(\"";
        script += sourceId.str();
        script += "\")";
        if (VeskEngine* e = engine()) e->runScript(script.c_str());
        return;
    }
}

bool VeskComponent::handleMouse(const MouseEvent& event) {
    if (!isVisible() || !isEnabled()) return false;
    const bool wasInside = isMouseInside();
    VeskEngine* e = engine();
    switch (event.kind) {
    case MousePressedKind: {
        if (isModalDisabled()) return false;
        const bool inside = contains(event.x, event.y);
        setMouseInside(inside);
        if (!inside) return false;
        if (e && !e->dragged()) {
            if (draggable_) {
                draggable_->startDrag(event.x, event.y);
            } else if (parent_ && parent_->draggable_) {
                parent_->draggable_->startDrag(event.x, event.y);
            }
        }
        if (wobblesOnClick()) {
            wobble(0.15f, 10, 0.4f, 0.5f, 0.02f);
        } else if (parent_ && parent_->type_ == VeskTypeButton && parent_->wobblesOnClick()) {
            parent_->wobble(0.15f, 10, 0.4f, 0.5f, 0.02f);
        }
        for (VeskComponent* s = this; s; s = s->parent_) callPressedFunction(true, s->id_);
        for (VeskComponent* p = this; p; p = p->parent_) {
            p->fireEvent(VeskEventMousePressed, this, &event);
            if (p->consumesEvents()) return true;
        }
        return false;
    }
    case MouseReleasedKind: {
        if (isModalDisabled()) return false;
        const bool inside = contains(event.x, event.y);
        setMouseInside(inside);
        if (!inside) return false;
        for (VeskComponent* s = this; s; s = s->parent_) callPressedFunction(false, s->id_);
        return fireEvent(VeskEventMouseReleased, this, &event);
    }
    case MouseMovedKind:
    case MouseDraggedKind: {
        const bool inside = contains(event.x, event.y);
        setMouseInside(inside);
        if (!wasInside && inside) {
            if (!isModalDisabled() && fireEvent(VeskEventMouseEntered, this, &event)) return true;
        } else if (wasInside && !inside) {
            if (fireEvent(VeskEventMouseExited, this, &event)) return true;
        }
        if ((inside || wasInside) && event.kind == MouseDraggedKind && !isModalDisabled())
            return fireEvent(VeskEventMouseDragged, this, &event);
        return false;
    }
    default: return false;
    }
}

void VeskComponent::keyPressed(int code) {
    if (!isVisible() || !isEnabled()) return;
    for (int i = 0; i < childCount(); ++i) childAt(i)->keyPressed(code);
}

void VeskComponent::returnPressed() {
    fireEvent(VeskEventReturnPressed, this, nullptr);
    for (int i = 0; i < childCount(); ++i) childAt(i)->returnPressed();
}
