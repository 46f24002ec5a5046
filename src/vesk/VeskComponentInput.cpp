// Component input: the mouse walk down the tree and the press, release,
// move and drag rules, keys, and the drop-target search of dragging.

#include <string>

#include "vesk/VeskAnimation.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

namespace {
VeskDropTargetProbe dropTargetProbe = nullptr;

void collectDropTargets(VeskComponent* c, VeskComponent* dragged, int x, int y, VeskComponent*& best,
                        int& bestPriority) {
    // A hidden screen hides its whole subtree from the search; other component types are searched
    // even when invisible.
    if (c->type() == VeskTypeScreen && !c->isVisible()) return;
    if (c->type() == VeskTypeDropTarget) {
        if (c == dragged) return;
        // Stays 0 unless the probe changes it. The point is not passed to the probe, so x and y
        // matter only when none is installed.
        int priority = 0;
        // The drop-target type decides (a plain target catches within its
        // radius, outside its own polygon); without it, the point decides.
        if (dropTargetProbe ? !dropTargetProbe(c, dragged, priority) : !c->contains(x, y)) return;
        // The strict comparison lets the first target found keep a tie: priorities 3, 1, 1 in tree
        // order choose the second. bestPriority has no meaning until best is set.
        if (!best || priority < bestPriority) {
            best = c;
            bestPriority = priority;
        }
        // The search does not go below a drop target, so targets nested in it are not found.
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

// ---- input ----------------------------------------------------------------------------------

bool VeskComponent::dispatchMouse(const MouseEvent& event) {
    if (!isVisible()) return false;
    // Backwards, so that the child painted last, on top, is asked first; the component itself
    // comes after its children. A true result ends the walk.
    for (int i = childCount() - 1; i >= 0; --i) {
        VeskComponent* child = childAt(i);
        if (child && child->dispatchMouse(event)) return true;
    }
    return handleMouse(event);
}

void VeskComponent::callPressedFunction(bool pressed, const String& sourceId) {
    // The nearest component upwards with a function name runs it, and the search stops there. A
    // name "down" and the id "ok" run down("ok").
    for (VeskComponent* c = this; c; c = c->parent_) {
        const String& name = pressed ? c->pressedFunction_ : c->releasedFunction_;
        if (name.isEmpty()) continue;
        std::string script = name.str();
        script += "(\"";
        script += sourceId.str();
        script += "\")";
        if (VeskEngine* e = VeskEngine::instance()) e->runScript(script.c_str());
        return;
    }
}

bool VeskComponent::handleMouse(const MouseEvent& event) {
    if (!isVisible() || !isEnabled()) return false;
    // Read before setMouseInside overwrites it; entering and leaving are found by comparing the
    // two.
    const bool wasInside = isMouseInside();
    VeskEngine* e = VeskEngine::instance();
    switch (event.kind) {
    case MousePressedKind: {
        if (isModalDisabled()) return false;
        const bool inside = contains(event.x, event.y);
        setMouseInside(inside);
        if (!inside) return false;
        // A drag in progress is not replaced. The component's own draggable comes before its
        // parent's, and the search goes no higher.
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
        // The function is looked up from this component each time and only the id changes. For
        // "label" inside "ok" inside "menu", with "down" set on "menu" alone, it runs for "label",
        // then "ok", then "menu".
        for (VeskComponent* s = this; s; s = s->parent_) callPressedFunction(true, s->id_);
        for (VeskComponent* p = this; p; p = p->parent_) {
            // The press climbs until a component consumes events, whether or not a handler ran.
            // Without a consumer the result is false and dispatchMouse goes on to the components
            // behind.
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
        // Unlike a press, the release event does not climb: it counts as handled only if this
        // component declares one.
        return fireEvent(VeskEventMouseReleased, this, &event);
    }
    case MouseMovedKind:
    case MouseDraggedKind: {
        const bool inside = contains(event.x, event.y);
        setMouseInside(inside);
        if (!wasInside && inside) {
            // Modal disabling blocks the entered event but not the exited one, so a component
            // disabled under the pointer can still react to its leaving.
            if (!isModalDisabled() && fireEvent(VeskEventMouseEntered, this, &event)) return true;
        } else if (wasInside && !inside) {
            if (fireEvent(VeskEventMouseExited, this, &event)) return true;
        }
        // wasInside lets the drag step that leaves the component still reach it, unless the exited
        // event has already handled it.
        if ((inside || wasInside) && event.kind == MouseDraggedKind && !isModalDisabled())
            return fireEvent(VeskEventMouseDragged, this, &event);
        return false;
    }
    default: return false;
    }
}

void VeskComponent::keyPressed(int code) {
    // A hidden or disabled component keeps the key from its whole subtree.
    if (!isVisible() || !isEnabled()) return;
    for (int i = 0; i < childCount(); ++i) childAt(i)->keyPressed(code);
}

void VeskComponent::returnPressed() {
    // No visible or enabled test here, and the component's own event runs before its children's.
    fireEvent(VeskEventReturnPressed, this, nullptr);
    for (int i = 0; i < childCount(); ++i) childAt(i)->returnPressed();
}
