// The script library: screens, and the geometry and state of components.

#include <algorithm>

#include "vesk/ScriptLibrarySupport.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace scriptlib {

// ---- screens ------------------------------------------------------------------------------------

int runTransition(lua_State* L) {
    if (VeskEngine* e = engine()) e->runTransition(textArg(L, 1).value_or(String()));
    return 0;
}

// Both arguments are optional; a missing one is passed on as an empty text, and the call still
// goes to the engine.
int transitionInScreen(lua_State* L) {
    if (VeskEngine* e = engine()) e->changeScreen(textArg(L, 1).value_or(String()), textArg(L, 2).value_or(String()));
    return 0;
}

// Nil means there is no engine, while an empty text means the engine has no root screen at the
// moment.
int getCurrentScreenId(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return nils(L, 1);
    return text(L, e->root() ? e->root()->id() : String());
}

int setScreenModal(lua_State* L) {
    if (VeskEngine* e = engine()) e->setScreenModal(textArg(L, 1).value_or(String()));
    return 0;
}

int clearModalLocks(lua_State*) {
    if (VeskEngine* e = engine()) e->clearModalLocks();
    return 0;
}

int setTooltipText(lua_State* L) {
    if (VeskEngine* e = engine()) e->setTooltipText(textArg(L, 1).value_or(String()));
    return 0;
}

// ---- component geometry and state -----------------------------------------------------------

int getComponentPosition(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 2);
    // Engine coordinates are divided by the factor on the way out: with a factor of 2, an x of 200
    // is reported as 100.
    const float f = factorFor(c, scaledArg(L, 2));
    // A running scale animation moves the component about its base; the
    // script wants the place it rests at.
    if (VeskScaleAnimate* a = c->scaleAnimate()) return numbers(L, a->baseX() / f, a->baseY() / f);
    return numbers(L, c->x() / f, c->y() / f);
}

// The arguments are id, x, y and the scaled flag. With a factor of 2, (100, 50) is stored as (200,
// 100). A scale animation's base has to move along with the component, because
// getComponentPosition reports that base while the animation exists.
int setComponentPosition(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    const float f = factorFor(c, scaledArg(L, 4));
    const float x = floatArg(L, 2) * f, y = floatArg(L, 3) * f;
    c->setPosition(x, y);
    if (VeskScaleAnimate* a = c->scaleAnimate()) {
        // The animation keeps its base in 16 bits.
        const int bx = std::clamp(veskTrunc(x), -32768, 32767), by = std::clamp(veskTrunc(y), -32768, 32767);
        a->setBasePosition(bx, by);
    }
    return 0;
}

// Reports the position on the screen and does not substitute the base of a running scale
// animation, as getComponentPosition does.
int getComponentRealPosition(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 2);
    const float f = factorFor(c, scaledArg(L, 2));
    return numbers(L, c->screenX() / f, c->screenY() / f);
}

int getComponentScale(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? numbers(L, c->scaleX(), c->scaleY()) : nils(L, 2);
}

// One number serves both axes, although getComponentScale returns two; a script cannot stretch a
// component unevenly through this function.
int setComponentScale(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setScale(floatArg(L, 2), floatArg(L, 2));
    return 0;
}

// Returns the size with scaling applied and, unlike the position functions, does not divide by the
// coordinate factor. A button without children answers with its own size.
int getComponentDimensions(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 2);
    // A button's area is its first child's.
    if (c->type() == VeskTypeButton && c->childCount() > 0) c = c->childAt(0);
    return numbers(L, c->scaledWidth(), c->scaledHeight());
}

// Takes width and height as they are, with no coordinate factor. The getter reports scaled sizes,
// and a button's from its child, so a value read there need not be the one to write back here.
int setComponentDimensions(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setSize(floatArg(L, 2), floatArg(L, 3));
    return 0;
}

int isComponentVisible(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? boolean(L, c->isVisible()) : nils(L, 1);
}

int setComponentVisible(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    c->setVisible(boolArg(L, 2));
    // Showing and hiding a screen both clear the tooltip. The engine needs no check here, since
    // the component was found in its register.
    if (c->type() == VeskTypeScreen) engine()->clearTooltip();
    return 0;
}

int getComponentAlpha(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? number(L, c->alpha()) : nils(L, 1);
}

int setComponentAlpha(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setAlpha(floatArg(L, 2));
    return 0;
}

// Reads the absolute rotation, while setComponentRotation writes through setRotation; do not rely
// on the two being the same value.
int getComponentRotation(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? number(L, c->absRotation()) : nils(L, 1);
}

int setComponentRotation(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setRotation(floatArg(L, 2));
    return 0;
}

int setComponentColour(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setColour(colourArg(L, 2));
    return 0;
}

int bringComponentToFront(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->bringToFront(boolArg(L, 2));
    return 0;
}

// Both ids must name a component; otherwise the component stays under its present parent.
int setComponentParent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    VeskComponent* parent = componentArg(L, 2);
    if (c && parent) c->reparent(parent);
    return 0;
}

// An index outside the range gives an empty text and not nil, so a script can count up from 0
// until it meets one. Nil means the component itself was not found.
int getComponentChildId(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    VeskComponent* child = c->childAt(intArg(L, 2));  // null outside 0 .. count - 1
    return text(L, child ? child->id() : String());
}

// A component without a parent gives an empty text; nil is kept for an unknown component.
int getComponentParentId(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    return text(L, c->parent() ? c->parent()->id() : String());
}

// An id that names nothing gives false here, not nil as in the other queries.
int doesComponentExist(lua_State* L) { return boolean(L, objectArg(L, 1, VeskTypeUnknown) != nullptr); }

// The point is always taken in design coordinates; there is no scaled argument. It is multiplied
// before the fraction is cut: with a factor of 1.5, 33.5 becomes 50.25 and then 50, where cutting
// first would give 49.
int isPointInsideComponent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    const float f = factorFor(c, true);
    return boolean(L, c->contains(veskTrunc(numberArg(L, 2) * f), veskTrunc(numberArg(L, 3) * f)));
}

// The two directions differ. Disabling touches only the root screen, while enabling goes through
// every registered screen, so a screen disabled earlier is enabled again even if another has
// become the root since.
int setAllComponentsEnabled(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return 0;
    if (boolArg(L, 1)) {
        for (VeskObject* screen : e->objectsOfType(VeskTypeScreen))
            static_cast<VeskComponent*>(screen)->setEnabled(true);
    } else if (e->root()) {
        e->root()->setEnabled(false);
    }
    return 0;
}

int setComponentEnabled(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setEnabled(boolArg(L, 2));
    return 0;
}

// Sets the highlighted bit on the screens alone, through a different call from the setHighlighted
// that setComponentHighlighted uses.
int setAllComponentsHighlighted(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return 0;
    const bool on = boolArg(L, 1);
    for (VeskObject* screen : e->objectsOfType(VeskTypeScreen))
        static_cast<VeskComponent*>(screen)->setHighlightedBit(on);
    return 0;
}

int setComponentHighlighted(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setHighlighted(boolArg(L, 2));
    return 0;
}

int setComponentDraggable(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setDraggable(boolArg(L, 2));
    return 0;
}

// A component counts as draggable when it owns a draggable object; removeComponentFromDropTarget
// relies on the same pointer to find the target.
int isComponentDraggable(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? boolean(L, c->draggable() != nullptr) : nils(L, 1);
}

int setComponentToConsumeEvents(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setConsumeEvents(boolArg(L, 2));
    return 0;
}

}  // namespace scriptlib
