#pragma once

#include <cstdint>

#include "app/InputEvents.h"
#include "core/Array.h"
#include "vesk/Polygon2D.h"
#include "vesk/VeskObject.h"
#include "vesk/VeskTypeTable.h"

class Graphics;
class VeskEvent;
class VeskDraggable;
class VeskControllable;
class VeskBehaviour;
class VeskScaleAnimate;
class VeskScreen;

// A screen placed inside a component by a "SCREEN" child element.
struct EmbeddedScreen {
    String screenId;
    float x = 0, y = 0;  // already multiplied by the coordinate factor
    float scale = 1;
    int index = 0;  // the child index at which the screen is inserted
};

// Everything with a place on screen. Positions are relative to the parent's
// absolute position; geometry changes only mark the polygon dirty and the
// next paint (or an explicit recompute) brings the absolute values and the
// hit polygon up to date.
//
// A new component type is one class: its constructor passes its type code,
// load() creates its children and reads its attributes (then calls
// readCommonAttributes), and it overrides the virtual operations it needs.
// A parent does not own its children: the engine's register owns every
// component.
class VeskComponent : public VeskObject {
public:
    explicit VeskComponent(int type);
    ~VeskComponent() override;

    // ---- virtual operations -----------------------------------------------
    void load(XmlElement* element, int depth) override;
    VeskObject* clone() override;
    // Paints the visible component: the base paints each child in order.
    virtual void paint(Graphics& g);
    virtual bool contains(int x, int y);
    // Called after every recomputation of the polygon.
    virtual void geometryChanged() {}
    // A pooled child (a particle) went back to its pool.
    virtual void releaseChild(VeskObject* object) { (void)object; }
    // A copy of this component placed under newParent; null for types that
    // are not copied into other trees.
    virtual VeskComponent* cloneInto(VeskComponent* newParent);
    // Copies the children of the registered component of the same type whose
    // id is the element's "id"; returns that template, or null.
    virtual VeskComponent* inheritTemplate(XmlElement* element);
    virtual bool dispatchMouse(const MouseEvent& event);
    virtual bool handleMouse(const MouseEvent& event);
    virtual void keyPressed(int code);
    virtual void returnPressed();
    // Once a frame for components in the engine's update list.
    virtual void update(float seconds) { (void)seconds; }

    // ---- geometry -----------------------------------------------------------
    void setPosition(float x, float y);
    void setSize(float w, float h);
    void setWidth(float w);
    void setHeight(float h);
    void setScale(float sx, float sy);
    void setHandle(int bits);
    void setRotation(float r);
    void setAlpha(float a);
    void setColour(uint32_t rgb) { colour_ = rgb | 0xFF000000u; }

    float x() const { return x_; }
    float y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float alpha() const { return alpha_; }
    float rotation() const { return rotation_; }
    uint32_t colour() const { return colour_; }
    int handle() const { return handle_; }
    int screenX() const { return screenX_; }
    int screenY() const { return screenY_; }
    int scaledWidth() const { return scaledWidth_; }
    int scaledHeight() const { return scaledHeight_; }
    float absScaleX() const { return absScaleX_; }
    float absScaleY() const { return absScaleY_; }
    float absAlpha() const { return absAlpha_; }
    float absRotation() const { return absRotation_; }
    int transition() const { return transition_; }
    float transitionTime() const { return transitionTime_; }
    void setTransition(int code, float time) {
        transition_ = static_cast<int16_t>(code);
        transitionTime_ = time;
    }
    const Polygon2D& polygon() const { return *polygon_; }
    const String& mousePressedLuaFunction() const { return pressedFunction_; }
    const String& mouseReleasedLuaFunction() const { return releasedFunction_; }

    // Absolute values from the parent's; scaledPositions multiplies the local
    // position by the component's absolute scale.
    void computeAbsolute(VeskComponent* parent, bool scaledPositions);
    // Brings the absolute values and the polygon up to date while dirty.
    void recompute(bool scaledPositions);
    // Marks this component and its descendants dirty (and a BUTTON parent).
    void invalidate();
    // Marks this component and its descendants dirty.
    void markTreeDirty();
    // The walk used to paint every component and its subtree.
    void paintTree(Graphics& g);

    // ---- tree ---------------------------------------------------------------
    VeskComponent* parent() const { return parent_; }
    void setParent(VeskComponent* p) { parent_ = p; }
    int childCount() const { return children_ ? children_->size() : 0; }
    VeskComponent* childAt(int i) const {
        return children_ && i >= 0 && i < children_->size() ? children_->get(i) : nullptr;
    }
    void addChild(VeskComponent* c);
    void insertChild(VeskComponent* c, int index);
    void removeChild(VeskComponent* c);
    int indexOfChild(VeskComponent* c) const;
    void moveChild(VeskComponent* c, int index);
    void bringChildToFront(VeskComponent* c);
    void detach();
    void reparent(VeskComponent* p);
    void bringToFront(bool toScreen);
    void removeNonGlobalChildren();
    // This component if it is a SCREEN, else its parent's screenOf().
    VeskComponent* screenOf();
    float coordinateFactor();

    // ---- events and attributes ---------------------------------------------
    // Runs the last declared event of that kind; false when there is none.
    bool fireEvent(int kind, VeskComponent* source, const MouseEvent* mouseEvent);
    int eventCount() const { return events_ ? events_->size() : 0; }
    VeskEvent* eventAt(int i) const { return events_ ? events_->get(i) : nullptr; }
    void addEvent(VeskEvent* event);
    void readCommonAttributes(XmlElement* element, int depth);
    int embeddedScreenCount() const { return embedded_ ? embedded_->size() : 0; }
    EmbeddedScreen* embeddedScreenAt(int i) const { return embedded_ ? embedded_->get(i) : nullptr; }
    // Whether this component takes an element with that tag as a child.
    bool isChildTag(const char* tag) const;
    // Creates every child element this type accepts through the factory.
    void createChildren(XmlElement* element, int depth);

    // ---- state ----------------------------------------------------------------
    unsigned state() const { return state_; }
    bool hasState(unsigned bit) const { return (state_ & bit) != 0; }
    bool isVisible() const { return hasState(VeskStateVisible); }
    bool isEnabled() const { return hasState(VeskStateEnabled); }
    bool isHighlighted() const { return hasState(VeskStateHighlighted); }
    bool isModalDisabled() const { return hasState(VeskStateModalDisabled); }
    bool isMouseInside() const { return hasState(VeskStateMouseInside); }
    bool isDirty() const { return hasState(VeskStatePolygonDirty); }
    bool consumesEvents() const { return hasState(VeskStateConsumeEvents); }
    bool neverDisables() const { return hasState(VeskStateNeverDisable); }
    bool wobblesOnClick() const { return hasState(VeskStateWobbleOnClick); }
    void setVisible(bool b) { setBit(VeskStateVisible, b); }
    void setEnabled(bool b);
    void setModalDisabled(bool b);
    void setHighlighted(bool b);
    // The highlighted bit of this component alone: no pulse, no children.
    void setHighlightedBit(bool b) { setBit(VeskStateHighlighted, b); }
    void resetState(bool b);
    void setDraggable(bool b);
    void setWobbleOnClick(bool b) { setBit(VeskStateWobbleOnClick, b); }
    void setConsumeEvents(bool b) { setBit(VeskStateConsumeEvents, b); }
    void setNeverDisable(bool b) { setBit(VeskStateNeverDisable, b); }
    void setMouseInside(bool b) { setBit(VeskStateMouseInside, b); }

    // Puts every component of the subtree whose type is updated once a frame
    // (texts, text inputs, movies, emitters) into the engine's update list.
    void registerUpdatables();
    // The drop target under a point with the smallest priority, or null.
    VeskComponent* findDropTarget(VeskComponent* dragged, int x, int y);

    // ---- pooled helpers --------------------------------------------------------
    VeskDraggable* draggable() const { return draggable_; }
    VeskScaleAnimate* scaleAnimate() const { return scaleAnimate_; }
    VeskControllable* controllable() const { return controllable_; }
    void forgetScaleAnimate() { scaleAnimate_ = nullptr; }
    void forgetControllable() { controllable_ = nullptr; }
    // The controllable, taken from its pool on first use (null when the pool
    // is exhausted).
    VeskControllable* takeControllable();
    void wobble(float amplitude, float phaseSpeed, float duration, float fourth, float approachRate);
    void pulse();
    void scaleIn(float delay);
    void scaleOut(float delay);
    // Finishes the scale animation of this component and its descendants.
    void finishScaleAnimate();
    // A movement to (targetX, targetY) (before the coordinate factor).
    void createTargetMotion(float seconds, float targetX, float targetY, float accelX, float accelY,
                            const String& finishFunction);
    // Runs a behaviour from the component's position.
    void attachBehaviour(VeskBehaviour* behaviour);
    void clearBehaviours();
    bool isBeingControlled() const;

protected:
    // The common copy used by clone() and cloneInto(): values, parent, events,
    // draggable, transition, flags and script names; the copy registers.
    void copyCommonInto(VeskComponent* copy, VeskComponent* newParent);
    // Takes the template's values that differ from their defaults.
    void copyNonDefaults(const VeskComponent& templ);
    // Handles a TEMPLATE child: inheritTemplate; returns the template found.
    VeskComponent* handleTemplateElement(XmlElement* templateElement);
    void setBit(unsigned bit, bool on) { state_ = on ? (state_ | bit) : (state_ & ~bit); }
    void callPressedFunction(bool pressed, const String& sourceId);
    VeskScaleAnimate* takeScaleAnimate();

    VeskComponent* parent_ = nullptr;
    float x_ = 0, y_ = 0;
    int16_t width_ = 0, height_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    float alpha_ = 1;
    float rotation_ = 0;
    uint32_t colour_ = 0xFFFFFFFFu;
    int16_t screenX_ = 0, screenY_ = 0;
    int16_t scaledWidth_ = 0, scaledHeight_ = 0;
    float absScaleX_ = 1, absScaleY_ = 1, absAlpha_ = 1, absRotation_ = 0;
    int16_t transition_ = -1;
    float transitionTime_ = 0;
    uint16_t handle_ = 5;
    uint16_t state_ = VeskStateVisible | VeskStateEnabled | VeskStatePolygonDirty;
    Array<VeskComponent*>* children_ = nullptr;
    Array<VeskEvent*>* events_ = nullptr;
    Array<EmbeddedScreen*>* embedded_ = nullptr;
    String pressedFunction_;
    String releasedFunction_;
    Polygon2D* polygon_ = nullptr;
    VeskDraggable* draggable_ = nullptr;
    VeskControllable* controllable_ = nullptr;
    VeskScaleAnimate* scaleAnimate_ = nullptr;

private:
    bool ownsPolygon_ = false;  // the pool was exhausted: a private polygon
};

// The handle value of a two-letter anchor code ("TL" ... "BR", any case):
// 5 for a null text, 0 for any text not in the table.
int veskHandleOf(const char* code);

// The factories (createComponent, createObject) and the registration of
// tags are in VeskTypeTable.h.

// Drop targets answer whether they take a dragged component and with what
// priority (smaller wins); installed by the drop-target type. Without a
// probe every drop target under the point takes it with priority 0.
using VeskDropTargetProbe = bool (*)(VeskComponent* target, VeskComponent* dragged, int& priority);
void setDropTargetProbe(VeskDropTargetProbe probe);
