// Screens: showing a screen, embedded screens, screen changes with their
// transitions, and modal locks.

#include <strings.h>

#include "script/LuaVM.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskControllable.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskText.h"

namespace {

// Component transition codes: 0..3 slide along the directions below, 4
// scales out and in, 5 starts the letter-by-letter reveal of texts.
constexpr int kLastSlide = 3;
constexpr int kScaleTransition = 4;
constexpr int kTextRevealTransition = 5;
// Direction of the slide transitions 0..3.
const int slideDirection[kLastSlide + 1][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
// A sliding component enters from this far away (before the coordinate
// factor) and leaves for a point this far off in its direction.
constexpr float kSlideInDistance = 300;
constexpr int kSlideOutDistance = 1000;

// Must hold before a code is used as an index into slideDirection.
bool isSlide(int code) { return code >= 0 && code <= kLastSlide; }

// A screen change: the old screen's components leave for this long, then the
// fade to white (in 0.2 s) and, after the switch, the fade back (in 0.5 s).
constexpr float kLeaveSeconds = 0.75f;
constexpr float kFadeToWhitePerSecond = 5;
constexpr float kFadeBackPerSecond = 2;

// Walks up the parents from the second argument. The guard ends the walk after 10000 steps should
// the parent links form a loop.
bool isAncestorOrSelf(VeskComponent* candidate, VeskComponent* of) {
    for (int guard = 0; of && guard < 10000; ++guard, of = of->parent())
        if (of == candidate) return true;
    return false;
}

void resetTree(VeskComponent* c) { c->resetState(false); }

// A parent's handlers run before those of its children.
void fireEnterEvents(VeskComponent* c) {
    c->fireEvent(VeskEventEnterScreen, c, nullptr);
    for (int i = 0; i < c->childCount(); ++i) fireEnterEvents(c->childAt(i));
}

}  // namespace

// Finds the recorded screen and gives it the record's position and scale, but does not link it to
// the host; that is left to the callers. Returns null, with nothing changed, when the id is
// unknown, is not a component or would close a cycle.
VeskComponent* VeskEngine::placeEmbeddedScreen(VeskComponent* host, EmbeddedScreen* record) {
    VeskObject* found = find(record->screenId, VeskTypeUnknown);
    if (!found || !veskIsComponentType(found->type())) return nullptr;
    auto* target = static_cast<VeskComponent*>(found);
    // A screen cannot contain itself or one of its own ancestors.
    if (isAncestorOrSelf(target, host)) return nullptr;
    target->setPosition(record->x, record->y);
    // Dividing by the host's scale cancels it out: a record scale of 0.8 in a host scaled by 2
    // gives 0.4. A host scale of 0 counts as 1 to avoid dividing by zero.
    const float sx = host->scaleX() != 0 ? host->scaleX() : 1.0f;
    const float sy = host->scaleY() != 0 ? host->scaleY() : 1.0f;
    target->setScale(record->scale / sx, record->scale / sy);
    return target;
}

// Makes the screen the root and starts it afresh. Embedded screens are placed after the reset and
// before the enter events and transitions, so those find them in position. Only the screen and its
// direct children are searched for embedded screens; their child lists were filled by
// insertEmbeddedScreens.
void VeskEngine::showScreen(VeskScreen* screen, bool withEnterEvents) {
    if (!screen) return;
    root_ = screen;
    resetTree(screen);
    auto place = [this](VeskComponent* host) {
        for (int i = 0; i < host->embeddedScreenCount(); ++i)
            if (VeskComponent* target = placeEmbeddedScreen(host, host->embeddedScreenAt(i))) target->setParent(host);
    };
    place(screen);
    for (int i = 0; i < screen->childCount(); ++i) place(screen->childAt(i));
    if (withEnterEvents) fireEnterEvents(screen);
    transitionIn(screen);
    screen->registerUpdatables();
    dragged_ = nullptr;
    // A made-up move at the current cursor position tells the new screen where the mouse is before
    // the player moves it.
    MouseEvent move;
    move.kind = MouseMovedKind;
    move.x = mouseX_;
    move.y = mouseY_;
    screen->dispatchMouse(move);
    // Comes after the move, so a tooltip text set while handling it is emptied too.
    clearTooltip();
}

// loadFiles calls this once all scene files are parsed, so a record may name a screen from any of
// them.
void VeskEngine::insertEmbeddedScreens() {
    for (VeskObject* object : objectsOfType(VeskTypeScreen)) {
        auto* host = static_cast<VeskComponent*>(object);
        for (int i = 0; i < host->embeddedScreenCount(); ++i) {
            EmbeddedScreen* record = host->embeddedScreenAt(i);
            VeskComponent* target = placeEmbeddedScreen(host, record);
            if (!target) continue;
            // Global screens survive a level change and may already hold their embedded screens,
            // which must not be inserted twice. A screen sitting in another parent is detached
            // first, so of several hosts naming it, the last one visited keeps it.
            if (host->indexOfChild(target) < 0) {
                if (target->parent()) target->detach();
                host->insertChild(target, record->index);
            }
            target->setParent(host);
        }
    }
}

// Starts the entrance of a whole branch; an invisible component ends the walk, so its children are
// not started either. Other codes than those handled here leave the component where it is.
void VeskEngine::transitionIn(VeskComponent* c) {
    if (!c || !c->isVisible()) return;
    const int code = c->transition();
    const float f = c->coordinateFactor();
    const float t = c->transitionTime();
    if (isSlide(code)) {
        const int dx = slideDirection[code][0], dy = slideDirection[code][1];
        // The position read next becomes the target of the new motion, so an older motion has to
        // be finished first.
        if (c->isBeingControlled()) c->controllable()->finish();
        const int x = veskTrunc(c->x()), y = veskTrunc(c->y());
        const int offset = veskTrunc(kSlideInDistance * f);
        // The component is moved away and then sent back. With code 2, x = 200 and factor 2 it
        // starts at 200 - 600 = -400, and its target is 200 / 2 = 100, as targets are given before
        // the factor.
        c->setPosition(static_cast<float>(x + dx * offset), static_cast<float>(y + dy * offset));
        const int u = veskTrunc(1500 - 750 * t);
        c->createTargetMotion(t + 0.75f, x / f, y / f, static_cast<float>(dx * u), static_cast<float>(dy * u),
                              String());
    } else if (code == kScaleTransition) {
        if (c->scaleAnimate()) c->scaleAnimate()->finish();
        c->scaleIn(t);
    } else if (code == kTextRevealTransition) {
        // Texts start their letter-by-letter reveal that much later; text
        // inputs have no reveal.
        if (auto* text = dynamic_cast<VeskText*>(c)) text->delayStart(t);
    }
    for (int i = 0; i < c->childCount(); ++i) transitionIn(c->childAt(i));
}

// The counterpart of transitionIn for leaving, without a case for text reveals. With code 1, y =
// 300 and factor 1.5 the target is 1000 + 200 = 1200. Even at a transition time of 0 the motion
// takes 1.75 s, longer than the wait until full white, where stopTransitions ends it.
void VeskEngine::transitionOut(VeskComponent* c) {
    if (!c || !c->isVisible()) return;
    const int code = c->transition();
    const float f = c->coordinateFactor();
    const float t = c->transitionTime();
    if (isSlide(code)) {
        const int dx = slideDirection[code][0], dy = slideDirection[code][1];
        if (c->isBeingControlled()) c->controllable()->finish();
        const int v = veskTrunc(1000 - 500 * t);
        c->createTargetMotion(t + 1.75f, static_cast<float>(dx * kSlideOutDistance + veskTrunc(c->x() / f)),
                              static_cast<float>(dy * kSlideOutDistance + veskTrunc(c->y() / f)),
                              static_cast<float>(dx * v), static_cast<float>(dy * v), String());
    } else if (code == kScaleTransition) {
        if (c->scaleAnimate()) c->scaleAnimate()->finish();
        c->scaleOut(t);
    }
    for (int i = 0; i < c->childCount(); ++i) transitionOut(c->childAt(i));
}

// Unlike the two walks above, this one enters invisible branches as well. Motions are finished
// only on components with a slide code, so other controlled components keep theirs.
void VeskEngine::stopTransitions(VeskComponent* c) {
    if (!c) return;
    if (c->scaleAnimate()) c->scaleAnimate()->finish();
    const int code = c->transition();
    if (isSlide(code) && c->isBeingControlled()) c->controllable()->finish();
    for (int i = 0; i < c->childCount(); ++i) stopTransitions(c->childAt(i));
}

// Only starts the change; stepTransition carries it out over the next frames. A request during a
// running change is dropped. An empty fromId means the root leaves.
void VeskEngine::changeScreen(const String& toId, const String& fromId) {
    if (transitionState_ != TransitionIdle) return;
    VeskComponent* from = root_;
    if (!fromId.isEmpty()) from = static_cast<VeskComponent*>(static_cast<VeskScreen*>(find(fromId, VeskTypeScreen)));
    auto* to = static_cast<VeskComponent*>(static_cast<VeskScreen*>(find(toId, VeskTypeScreen)));
    // The test of root_ keeps a screen without a parent from matching a missing root.
    if (to && to->parent() == root_ && root_) {
        transitionMode_ = ChangeToChild;
    } else if (to && to == root_) {
        transitionMode_ = ChangeToRoot;
    } else {
        transitionMode_ = ChangeByLoading;
    }
    transitionState_ = TransitionChanging;
    elapsed_ = 0;
    fade_ = 0;
    from_ = from;
    to_ = to;
    if (from) transitionOut(from);
    // The id is kept besides the pointer because loading goes by id, and also serves when no such
    // screen is registered yet.
    targetId_ = toId;
}

// The sounds stop even when changeScreen drops the request.
void VeskEngine::runTransition(const String& id) {
    changeScreen(id);
    if (lua_ && lua_->soundHooks().stopAllSounds) lua_->soundHooks().stopAllSounds();
}

void VeskEngine::setVisibleById(const String& id, bool visible) {
    VeskObject* found = find(id, VeskTypeUnknown);
    if (found && veskIsComponentType(found->type())) static_cast<VeskComponent*>(found)->setVisible(visible);
}

// Ids are compared without regard to case. If no screen has the id, all of them are disabled until
// clearModalLocks.
void VeskEngine::setScreenModal(const String& id) {
    for (VeskObject* object : objectsOfType(VeskTypeScreen))
        static_cast<VeskComponent*>(object)->setModalDisabled(strcasecmp(object->id().c_str(), id.c_str()) != 0);
}

void VeskEngine::clearModalLocks() {
    for (VeskObject* object : objectsOfType(VeskTypeScreen))
        static_cast<VeskComponent*>(object)->setModalDisabled(false);
}

// Advances the change by one frame. At 0.05 s a frame, the fade grows by 0.25 a step and shrinks
// by 0.1 a step after the switch.
void VeskEngine::stepTransition(float dt, bool& skipRest) {
    if (transitionState_ == TransitionChanging) {
        elapsed_ += dt;
        if (elapsed_ > kLeaveSeconds) {
            fade_ += kFadeToWhitePerSecond * dt;
            if (fade_ >= 1) {
                fade_ = 1;
                stopTransitions(root_);
                if (transitionMode_ == ChangeToChild) {
                    if (to_) {
                        to_->setVisible(true);
                        transitionIn(to_);
                    }
                } else if (transitionMode_ == ChangeByLoading) {
                    // Only notes the id: loading deletes objects, so update does it after this
                    // returns, in the same frame and under full white.
                    pendingScreenId_ = targetId_;
                } else {
                    // Hiding comes before showing, so when both are the same screen it ends up
                    // visible.
                    if (from_) from_->setVisible(false);
                    if (to_) {
                        to_->setVisible(true);
                        transitionIn(to_);
                    }
                }
                transitionState_ = TransitionFadingIn;
            }
        }
    } else if (transitionState_ == TransitionFadingIn) {
        if (fade_ > 0) fade_ -= kFadeBackPerSecond * dt;
        if (fade_ <= 0) {
            fade_ = 0;
            transitionState_ = TransitionIdle;
        }
        // Also set in the frame that ends the fade, so pools, scripts and components resume one
        // frame later.
        skipRest = true;
    }
}
