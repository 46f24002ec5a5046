// The script library: drop targets and what they hold.

#include "vesk/ScriptLibrarySupport.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskDropTarget.h"

namespace scriptlib {

// ---- drop targets -----------------------------------------------------------------------------

namespace {

// Gives null for an unknown id, a wrong type or an object of another class, so callers need a
// single check.
VeskDropTarget* dropTargetArg(lua_State* L, int index) {
    return dynamic_cast<VeskDropTarget*>(componentArg(L, index, VeskTypeDropTarget));
}

}  // namespace

// The script names the component, not the target; the target is found through the component's
// draggable. The target lets go first, and only then does the draggable forget it, since it is the
// way to reach the target.
int removeComponentFromDropTarget(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    VeskDraggable* d = c ? c->draggable() : nullptr;
    if (!d || !d->target()) return 0;
    d->target()->removeComponent(c);
    d->forgetTargets();
    return 0;
}

// Looks at cell (0, 0) only, so for a grid this tells nothing about the other cells;
// isGridDropTargetFullyOccupied covers the whole grid.
int isDropTargetOccupied(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    return t ? boolean(L, t->isOccupiedAt(0, 0)) : nils(L, 1);
}

int isGridDropTargetFullyOccupied(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    return t ? boolean(L, t->isFull()) : nils(L, 1);
}

// Stops at the first target whose cell (0, 0) is free. A screen with no drop targets among its
// children gives true.
int areAllDropTargetsOnScreenOccupied(lua_State* L) {
    VeskComponent* screen = componentArg(L, 1, VeskTypeScreen);
    if (!screen) return nils(L, 1);
    // Only the screen's direct children count.
    for (int i = 0; i < screen->childCount(); ++i)
        if (auto* t = dynamic_cast<VeskDropTarget*>(screen->childAt(i)))
            if (!t->isOccupiedAt(0, 0)) return boolean(L, false);
    return boolean(L, true);
}

// An empty target gives an empty text; nil means the target was not found.
int getComponentIdOfDropTargetContents(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 1);
    return text(L, t->contents() ? t->contents()->id() : String());
}

int getComponentIdFromDropTargetGrid(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 1);
    VeskComponent* c = t->cellAt(intArg(L, 2), intArg(L, 3));
    return text(L, c ? c->id() : String());
}

// A target that is not a grid answers 0, 0 without looking for the component, so that pair does
// not prove the component is there. The second argument is passed on as an id text and is not
// looked up first.
int getGridCoordsForComponentInDropTarget(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 2);
    if (!t->isGrid()) return numbers(L, 0, 0);
    const auto cell = t->cellOf(textArg(L, 2).value_or(String()));
    return numbers(L, cell.first, cell.second);
}

// The centre is returned as the target computes it, without dividing by the coordinate factor.
int getRealCoordsOfDropTargetGridCell(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 2);
    const auto centre = t->cellCentre(intArg(L, 2), intArg(L, 3));
    return numbers(L, centre.first, centre.second);
}

int setDropTargetComponent(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    VeskComponent* c = componentArg(L, 2);
    // The last test keeps a target from being dropped into itself when both ids are the same.
    if (t && c && c != t) t->drop(c);
    return 0;
}

// The cell comes as arguments 2 and 3, before the component in argument 4, unlike
// setDropTargetComponent, where the component is second.
int setGridDropTargetComponent(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    VeskComponent* c = componentArg(L, 4);
    if (t && c && c != t) t->placeInCell(c, intArg(L, 2), intArg(L, 3));
    return 0;
}

}  // namespace scriptlib
