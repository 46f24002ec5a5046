/*
 * Connects Lua scripts to the scene engine through plain C functions listed in one table, which
 * registerScriptLibrary() hands to the Lua VM. A typical function reads its arguments with the
 * helpers at the top, looks an object up by its text id, calls the engine, and pushes its results.
 * Bad ids raise no Lua error: setters do nothing, and most getters answer nil. The functions hold
 * no state of their own and ask for the engine instance anew on each call, so they can also be
 * called while there is no engine.
 */
#include "vesk/ScriptLibrary.h"

#include "app/Platform.h"
#include "script/LuaVM.h"
#include "sound/Sound.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskDropTarget.h"
#include "vesk/components/VeskEmitter.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskImage.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskText.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// ---- reading arguments -------------------------------------------------------------------

VeskEngine* engine() { return VeskEngine::instance(); }

// A text argument; nothing for values that are neither text nor number.
std::optional<String> textArg(lua_State* L, int index) {
    size_t length = 0;
    // Lua converts a number to text in the stack slot itself, so after this call the slot holds a
    // string. lua_isnumber still accepts it, as it also takes numeric text.
    const char* text = lua_tolstring(L, index, &length);
    if (!text) return std::nullopt;
    return String(text);
}

// lua_tonumber answers 0 for an absent argument or one that is not numeric, so the three number
// readers cannot tell a missing value from 0. Functions that need the difference test the slot
// first.
double numberArg(lua_State* L, int index) { return lua_tonumber(L, index); }
float floatArg(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
int intArg(lua_State* L, int index) { return veskTrunc(lua_tonumber(L, index)); }
// This is Lua's idea of truth: nil, false and an absent argument are false, while 0 and the empty
// text are true. A script that passes 0 to switch something off therefore switches it on.
bool boolArg(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// "scaled": true unless the argument is the boolean false.
bool scaledArg(lua_State* L, int index) { return !lua_isboolean(L, index) || lua_toboolean(L, index) != 0; }

// A colour number as 32 bits: values above the int range (0xFFxxxxxx) keep
// their low bits instead of being clamped; the top byte is forced later.
uint32_t colourArg(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    // Only NaN differs from itself. It has to be caught here because clamp would let it through,
    // and converting it to an integer is undefined.
    if (!(v == v)) return 0;
    // The limits of plus and minus 2^32 fit easily in 64 bits, so the conversion below is defined
    // and the narrowing keeps the low 32 bits: -1 becomes 0xFFFFFFFF, 4278190080 becomes
    // 0xFF000000, and 4294967296 or more becomes 0.
    const double clamped = std::clamp(v, -4294967296.0, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(clamped));
}

// The object the id argument names in the register of that type (any type
// for VeskTypeUnknown); null when the id is absent or names nothing.
VeskObject* objectArg(lua_State* L, int index, int type) {
    // Without an engine the lookup answers null, so a caller that holds an object from here may
    // use engine() without testing it again.
    VeskEngine* e = engine();
    if (!e) return nullptr;
    std::optional<String> id = textArg(L, index);
    if (!id) return nullptr;
    return e->find(*id, type);
}

// The component the id argument names; null when it names nothing that has
// a place on screen.
VeskComponent* componentArg(lua_State* L, int index, int type = VeskTypeUnknown) {
    VeskObject* object = objectArg(L, index, type);
    // The type code has to be checked before the static_cast, since an id looked up under any type
    // may name an object that is not a component.
    if (!object || !veskIsComponentType(object->type())) return nullptr;
    return static_cast<VeskComponent*>(object);
}

// The type code narrows the lookup and the dynamic_cast then confirms the class. A null component
// passes through the cast as null, so callers have a single test to make.
VeskImage* imageArg(lua_State* L, int index) { return dynamic_cast<VeskImage*>(componentArg(L, index, VeskTypeImage)); }
// A TEXT argument: texts and the text inputs that carry the same code.
VeskTextBitmap* textComponentArg(lua_State* L, int index) {
    return veskTextComponent(componentArg(L, index, VeskTypeText));
}

// The coordinate factor a "scaled" argument asks for. A factor of 0 from
// content would turn every returned position into infinity; it reads as 1.
float factorFor(VeskComponent* c, bool scaled) {
    // Callers divide by the factor when they return a position and multiply by it when they take
    // one. With a factor of 2, a script's 10 is stored as 20 and read back as 10.
    if (!scaled) return 1;
    const float f = c->coordinateFactor();
    return f != 0 ? f : 1.0f;
}

// ---- writing results -----------------------------------------------------------------------

int nils(lua_State* L, int count) {
    // The count must match the number of results on success, so that a script assigning two values
    // gets two nils and not a shorter list.
    for (int i = 0; i < count; ++i) lua_pushnil(L);
    return count;
}
int number(lua_State* L, double v) {
    lua_pushnumber(L, v);
    return 1;
}
int numbers(lua_State* L, double a, double b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}
int boolean(lua_State* L, bool b) {
    lua_pushboolean(L, b ? 1 : 0);
    return 1;
}
int text(lua_State* L, const String& s) {
    // Lua copies the bytes during the call, so a temporary String may be passed.
    lua_pushlstring(L, s.c_str(), s.length());
    return 1;
}

// ---- application and queries ------------------------------------------------------------------

int closeApplication(lua_State*) {
    // _Exit runs no destructors and no atexit handlers, and control never returns to the script.
    // Whatever has to be finished before the process ends must be done by this call or earlier.
    quitApplication();
    // The quit message is never read: the game ends here, as the quit
    // command does.
    std::_Exit(1);
}

// A constant 1, so a script that multiplies its times by it leaves them unchanged.
int getVeskTimeMultiplier(lua_State* L) { return number(L, 1); }

// Lets scripts call names that do nothing here. No result is pushed, so a script that assigns the
// answer, as with readStringFromSaveDevice, gets nil.
int noEffect(lua_State*) { return 0; }

int veskAction(lua_State* L) {
    VeskEngine* e = engine();
    if (!e || !e->listener()) return 0;
    const String name = textArg(L, 1).value_or(String());
    // A second argument that is absent or not numeric is sent as -1, so the listener cannot tell
    // it from a script that passes -1 itself. Numeric text counts as a number: "5" arrives as 5.
    const int value = lua_isnumber(L, 2) ? intArg(L, 2) : -1;
    e->listener()->action(name, value);
    return 0;
}

int getEngineValue(lua_State* L) {
    VeskEngine* e = engine();
    if (!e || !e->listener()) return nils(L, 1);
    const String name = textArg(L, 1).value_or(String());
    // Only an absent or nil argument becomes -1 here. Text that is not a number arrives as 0,
    // whereas veskAction would send -1 for it.
    const float value = lua_isnoneornil(L, 2) ? -1.0f : floatArg(L, 2);
    return number(L, e->listener()->getEngineValue(name, value));
}

int getCursorX(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->mouseX()) : nils(L, 1);
}

int getCursorY(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->mouseY()) : nils(L, 1);
}

int setCursorImageSrc(lua_State* L) {
    VeskEngine* e = engine();
    std::optional<String> name = textArg(L, 1);
    // A missing name leaves the present cursor picture in place.
    if (e && name) e->setCursorImage(e->getImage(*name));
    return 0;
}

int playLastMusicFunction(lua_State*) {
    playLastMusic();
    return 0;
}

int getDistance(lua_State* L) {
    // Coordinates lose their fraction first, so 3.9 counts as 3. The subtraction is done in double
    // because the difference of two far-apart ints could overflow. From (0, 0) to (3, 4) the
    // answer is 5.
    const double dx = static_cast<double>(intArg(L, 1)) - intArg(L, 3);
    const double dy = static_cast<double>(intArg(L, 2)) - intArg(L, 4);
    return number(L, std::sqrt(dx * dx + dy * dy));
}

int isPCVersion(lua_State* L) { return boolean(L, true); }
int isDSVersion(lua_State* L) { return boolean(L, false); }

int getRescale(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return nils(L, 1);
    // With an engine but no root screen the answer is the neutral factor 1, so scripts can
    // multiply by it at any time; nil is kept for a missing engine.
    return number(L, e->root() ? e->root()->screenCoordinateFactor() : 1.0);
}

// Answers four of the memory queries in the table, among them the one for available memory. A
// script that compares free memory with a limit therefore sees 0.
int zeroBytes(lua_State* L) { return number(L, 0); }

int getLuaMemoryBytesUsedThisLevel(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, static_cast<double>(e->luaMemoryUsedThisLevel())) : nils(L, 1);
}

int getDt(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->lastFrameTime()) : nils(L, 1);
}

int getVeskVersion(lua_State* L) {
    lua_pushstring(L, "2.0.12");
    return 1;
}

int setTitleText(lua_State*) {
    // Arguments from the script are ignored; the engine applies the title it has.
    if (VeskEngine* e = engine()) e->applyWindowTitle();
    return 0;
}

// ---- screens ------------------------------------------------------------------------------------

int runTransition(lua_State* L) {
    // A missing id is passed on as an empty text and not dropped, so the engine decides what an
    // empty id means. The transition, modal and tooltip functions below do the same.
    if (VeskEngine* e = engine()) e->runTransition(textArg(L, 1).value_or(String()));
    return 0;
}

int transitionInScreen(lua_State* L) {
    if (VeskEngine* e = engine()) e->changeScreen(textArg(L, 1).value_or(String()), textArg(L, 2).value_or(String()));
    return 0;
}

int getCurrentScreenId(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return nils(L, 1);
    // An empty text means that there is no root screen, nil that there is no engine.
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
    // The same "scaled" choice must be made when reading and when writing, or a position read and
    // written back would move the component by the factor.
    const float f = factorFor(c, scaledArg(L, 2));
    // A running scale animation moves the component about its base; the
    // script wants the place it rests at.
    if (VeskScaleAnimate* a = c->scaleAnimate()) return numbers(L, a->baseX() / f, a->baseY() / f);
    return numbers(L, c->x() / f, c->y() / f);
}

int setComponentPosition(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    const float f = factorFor(c, scaledArg(L, 4));
    // From here on x and y are in the component's own units. With a factor of 2, a script's (10,
    // 20) becomes (20, 40).
    const float x = floatArg(L, 2) * f, y = floatArg(L, 3) * f;
    c->setPosition(x, y);
    // While a scale animation is attached, getComponentPosition reads its base, so the base has to
    // move together with the component or the script would read the old place. The base takes
    // whole numbers only: 10.7 is kept as 10, and 40000 stops at 32767.
    if (VeskScaleAnimate* a = c->scaleAnimate()) {
        // The animation keeps its base in 16 bits.
        const int bx = std::clamp(veskTrunc(x), -32768, 32767), by = std::clamp(veskTrunc(y), -32768, 32767);
        a->setBasePosition(bx, by);
    }
    return 0;
}

int getComponentRealPosition(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 2);
    const float f = factorFor(c, scaledArg(L, 2));
    // The screen position is read as it is at this moment; unlike getComponentPosition, this does
    // not turn to the base of a running scale animation.
    return numbers(L, c->screenX() / f, c->screenY() / f);
}

int getComponentScale(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    return c ? numbers(L, c->scaleX(), c->scaleY()) : nils(L, 2);
}

int setComponentScale(lua_State* L) {
    // One number serves both axes, although getComponentScale answers two. A script cannot set
    // them apart through this function.
    if (VeskComponent* c = componentArg(L, 1)) c->setScale(floatArg(L, 2), floatArg(L, 2));
    return 0;
}

int getComponentDimensions(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 2);
    // A button's area is its first child's.
    if (c->type() == VeskTypeButton && c->childCount() > 0) c = c->childAt(0);
    // No coordinate factor is applied to sizes, unlike positions, so a script that mixes the two
    // has to allow for getRescale or the "scaled" flag itself.
    return numbers(L, c->scaledWidth(), c->scaledHeight());
}

int setComponentDimensions(lua_State* L) {
    // Applies to the named component itself, even for a button, whose size getComponentDimensions
    // takes from the first child when there is one.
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
    // Runs when a screen is shown as well as when it is hidden. The engine is known to exist,
    // since the component was found through it.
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

int getComponentRotation(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    // Reading goes through absRotation and writing through setRotation, so these two functions are
    // not a plain get and set of one value.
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
    // An absent second argument counts as false.
    if (VeskComponent* c = componentArg(L, 1)) c->bringToFront(boolArg(L, 2));
    return 0;
}

int setComponentParent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    VeskComponent* parent = componentArg(L, 2);
    if (c && parent) c->reparent(parent);
    return 0;
}

int getComponentChildId(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    VeskComponent* child = c->childAt(intArg(L, 2));  // null outside 0 .. count - 1
    // Children are counted from 0, not from 1 as in Lua tables. With two children, 0 and 1 give
    // ids and 2 gives an empty text, so a script can loop until it meets the empty text; nil means
    // that the component itself was not found.
    return text(L, child ? child->id() : String());
}

int getComponentParentId(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    // A component without a parent gives an empty text, while an unknown id gives nil.
    return text(L, c->parent() ? c->parent()->id() : String());
}

// Objects of any type count, not just those with a place on screen. The answer is false and not
// nil when there is no engine.
int doesComponentExist(lua_State* L) { return boolean(L, objectArg(L, 1, VeskTypeUnknown) != nullptr); }

int isPointInsideComponent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return nils(L, 1);
    const float f = c->coordinateFactor();
    // The point is scaled before its fraction is dropped, so fractions still matter: with a factor
    // of 2, 10.5 becomes 21 and not 20.
    return boolean(L, c->contains(veskTrunc(numberArg(L, 2) * f), veskTrunc(numberArg(L, 3) * f)));
}

int setAllComponentsEnabled(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return 0;
    // The two directions differ in reach: enabling visits every screen, disabling only the root. A
    // screen disabled as root is thus enabled again even if another screen has become the root
    // since.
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

int setAllComponentsHighlighted(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return 0;
    // On and off both reach every screen here, unlike in setAllComponentsEnabled. The flag is read
    // once, before the loop.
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

int isComponentDraggable(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    // A component is draggable exactly while it has a draggable object attached; there is no
    // separate flag to read.
    return c ? boolean(L, c->draggable() != nullptr) : nils(L, 1);
}

// ---- drop targets -----------------------------------------------------------------------------

VeskDropTarget* dropTargetArg(lua_State* L, int index) {
    return dynamic_cast<VeskDropTarget*>(componentArg(L, index, VeskTypeDropTarget));
}

int removeComponentFromDropTarget(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    VeskDraggable* d = c ? c->draggable() : nullptr;
    // Nothing happens unless the component is draggable and its draggable has a target. The target
    // is told first, while the draggable can still name it, and only then is the draggable made to
    // forget.
    if (!d || !d->target()) return 0;
    d->target()->removeComponent(c);
    d->forgetTargets();
    return 0;
}

int isDropTargetOccupied(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    // Looks at cell (0, 0) only. For a grid this says nothing about the other cells;
    // isGridDropTargetFullyOccupied asks about the whole target.
    return t ? boolean(L, t->isOccupiedAt(0, 0)) : nils(L, 1);
}

int isGridDropTargetFullyOccupied(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    return t ? boolean(L, t->isFull()) : nils(L, 1);
}

int areAllDropTargetsOnScreenOccupied(lua_State* L) {
    // The id is looked up among screens only, so the id of another kind of component gives nil
    // even if it contains drop targets.
    VeskComponent* screen = componentArg(L, 1, VeskTypeScreen);
    if (!screen) return nils(L, 1);
    // Only the screen's direct children count.
    for (int i = 0; i < screen->childCount(); ++i)
        if (auto* t = dynamic_cast<VeskDropTarget*>(screen->childAt(i)))
            if (!t->isOccupiedAt(0, 0)) return boolean(L, false);
    // Reached when no target was found empty, so a screen without drop targets also answers true.
    // A grid counts as occupied as soon as its cell (0, 0) is.
    return boolean(L, true);
}

int getComponentIdOfDropTargetContents(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 1);
    // An empty target gives an empty text; nil means that the id names no drop target.
    return text(L, t->contents() ? t->contents()->id() : String());
}

int getComponentIdFromDropTargetGrid(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 1);
    VeskComponent* c = t->cellAt(intArg(L, 2), intArg(L, 3));
    // An empty text stands for a cell in which cellAt finds no component.
    return text(L, c ? c->id() : String());
}

int getGridCoordsForComponentInDropTarget(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 2);
    // A target that is not a grid answers (0, 0) whatever component is named, so the answer does
    // not prove that the component is there.
    if (!t->isGrid()) return numbers(L, 0, 0);
    const auto cell = t->cellOf(textArg(L, 2).value_or(String()));
    return numbers(L, cell.first, cell.second);
}

int getRealCoordsOfDropTargetGridCell(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    if (!t) return nils(L, 2);
    const auto centre = t->cellCentre(intArg(L, 2), intArg(L, 3));
    // The centre is passed on as the target gives it, with no division by the coordinate factor,
    // so it is not in the units that getComponentPosition returns by default.
    return numbers(L, centre.first, centre.second);
}

int setDropTargetComponent(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    VeskComponent* c = componentArg(L, 2);
    // Both ids could name the same object, since a drop target is itself a component; the last
    // test keeps a target from being dropped into itself.
    if (t && c && c != t) t->drop(c);
    return 0;
}

int setGridDropTargetComponent(lua_State* L) {
    VeskDropTarget* t = dropTargetArg(L, 1);
    // The component is the fourth argument, after the two cell numbers, whereas
    // setDropTargetComponent takes it second.
    VeskComponent* c = componentArg(L, 4);
    if (t && c && c != t) t->placeInCell(c, intArg(L, 2), intArg(L, 3));
    return 0;
}

int setComponentToConsumeEvents(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->setConsumeEvents(boolArg(L, 2));
    return 0;
}

// ---- images ---------------------------------------------------------------------------------------

int setImageSrc(lua_State* L) {
    VeskImage* image = imageArg(L, 1);
    std::optional<String> name = textArg(L, 2);
    // Without a name both the picture and its source stay as they are. Past this test the engine
    // must exist, because the image was found through it.
    if (!image || !name) return 0;
    image->setImage(engine()->getImage(*name));
    // The name is stored separately from the picture, and it is what getImageSrc returns; setting
    // only the picture would leave scripts reading the old name.
    image->setSrc(*name);
    return 0;
}

int getImageSrc(lua_State* L) {
    VeskImage* image = imageArg(L, 1);
    return image ? text(L, image->src()) : nils(L, 1);
}

int setImageFlipped(lua_State* L) {
    if (VeskImage* image = imageArg(L, 1)) image->setFlipHorizontal(boolArg(L, 2));
    return 0;
}

// ---- movies ---------------------------------------------------------------------------------------

VeskMovie* movieArg(lua_State* L, int index) { return dynamic_cast<VeskMovie*>(componentArg(L, index, VeskTypeMovie)); }

int playMovie(lua_State* L) {
    if (VeskMovie* movie = movieArg(L, 1)) movie->play();
    return 0;
}

int resetMovie(lua_State* L) {
    // The visible flag reads like "scaled": true unless given as false.
    if (VeskMovie* movie = movieArg(L, 1)) movie->reset(scaledArg(L, 2));
    return 0;
}

int playMovieFrameSet(lua_State* L) {
    // An absent frame set id matches no frame set: the current one restarts.
    if (VeskMovie* movie = movieArg(L, 1)) movie->playFrameSet(textArg(L, 2).value_or(String()));
    return 0;
}

int getMovieFrameSetId(lua_State* L) {
    VeskMovie* movie = movieArg(L, 1);
    // An unknown movie and a movie with no current frame set both end up as null here, so the
    // script gets nil in either case.
    VeskMovieFrameSet* set = movie ? movie->currentFrameSet() : nullptr;
    return set ? text(L, set->id()) : nils(L, 1);
}

int setFrameSetInterval(lua_State* L) {
    // The frame set is addressed by its own id, not through its movie, so this can change a set
    // that is not the one playing.
    auto* set = dynamic_cast<VeskMovieFrameSet*>(componentArg(L, 1, VeskTypeFrameSet));
    if (set) set->setInterval(floatArg(L, 2));
    return 0;
}

// ---- texts ----------------------------------------------------------------------------------------

int setTextColour(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->setTextColour(colourArg(L, 2));
    return 0;
}

int setText(lua_State* L) {
    VeskTextBitmap* t = textComponentArg(L, 1);
    std::optional<String> value = textArg(L, 2);
    // An absent or nil value leaves the text alone, while an empty text is passed on as the new
    // one. Numbers are accepted and arrive as their text.
    if (t && value) t->setText(*value);
    return 0;
}

int getText(lua_State* L) {
    VeskObject* object = objectArg(L, 1, VeskTypeUnknown);
    // The lookup above covers every type, so the type is checked here. This way a text input
    // registered under its own code is found too, which a lookup under the text code alone would
    // not promise.
    if (!object || (object->type() != VeskTypeText && object->type() != VeskTypeTextInput)) return nils(L, 1);
    auto* t = dynamic_cast<VeskTextBitmap*>(object);
    return t ? text(L, t->text()) : nils(L, 1);
}

int setTextAppearSpeed(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->setTextAppearSpeed(floatArg(L, 2));
    return 0;
}

int setFocusToTextInput(lua_State* L) {
    // Only objects registered with the text-input code; inputs made from XML
    // carry the text code and are not found here.
    VeskComponent* input = componentArg(L, 1, VeskTypeTextInput);
    // The engine is not tested, because an input can only have been found through it.
    if (input) engine()->focusTextInput(input, 0);
    return 0;
}

int haveAllLinesBeenPainted(lua_State* L) {
    VeskTextBitmap* t = textComponentArg(L, 1);
    return t ? boolean(L, t->haveAllLinesBeenPainted()) : nils(L, 1);
}

int nextTextPage(lua_State* L) {
    if (VeskTextBitmap* t = textComponentArg(L, 1)) t->nextTextPage();
    return 0;
}

// ---- behaviours and animation -------------------------------------------------------------------

int createTargetMotionBehaviour(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    // The seventh argument is optional. lua_isstring also accepts numbers, so a number is taken as
    // its text, and anything else becomes an empty text.
    const String finish = lua_isstring(L, 7) ? textArg(L, 7).value_or(String()) : String();
    // The five numbers go through as the script gives them, with no coordinate factor, unlike in
    // setComponentPosition; a missing one counts as 0.
    c->createTargetMotion(floatArg(L, 2), floatArg(L, 3), floatArg(L, 4), floatArg(L, 5), floatArg(L, 6), finish);
    return 0;
}

int clearBehavioursFromControllable(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->clearBehaviours();
    return 0;
}

int isBeingControlled(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    // An id that names no component gives false and not nil, so a script waiting for a movement to
    // end also stops waiting once the component is gone.
    return boolean(L, c && c->isBeingControlled());
}

int attachBehaviourToControllable(lua_State* L) {
    // The behaviour is looked up as a plain object, because componentArg would refuse one that has
    // no place on screen. The behaviour is the first argument and the component the second.
    auto* behaviour = dynamic_cast<VeskBehaviour*>(objectArg(L, 1, VeskTypeBehaviour));
    VeskComponent* c = componentArg(L, 2);
    if (behaviour && c) c->attachBehaviour(behaviour);
    return 0;
}

int wobbleComponent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    // The last default is written as bits because it is the float one step below 1.2f, whose bits
    // are 0x3F99999A; writing 1.2f would give a slightly different value.
    static const float defaults[5] = {0.15f, 10.0f, 0.4f, 30.0f, std::bit_cast<float>(0x3F999999u)};
    float w[5];
    // Script arguments 2 to 6 fill w[0] to w[4], and defaults are chosen one by one. A nil in the
    // middle keeps its default: with (id, nil, 5), w[0] is 0.15, w[1] is 5 and the rest are
    // defaults.
    for (int i = 0; i < 5; ++i) w[i] = lua_isnumber(L, i + 2) ? floatArg(L, i + 2) : defaults[i];
    c->wobble(w[0], w[1], w[2], w[3], w[4]);
    return 0;
}

int scaleInComponent(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->scaleIn(0);
    return 0;
}

int scaleOutComponent(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->scaleOut(0);
    return 0;
}

int finishScaleAnimateComponent(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->finishScaleAnimate();
    return 0;
}

// ---- emitters -------------------------------------------------------------------------------------

VeskEmitter* emitterArg(lua_State* L, int index) {
    return dynamic_cast<VeskEmitter*>(componentArg(L, index, VeskTypeEmitter));
}

int startEmitter(lua_State* L) {
    if (VeskEmitter* e = emitterArg(L, 1)) e->start();
    return 0;
}

int stopEmitter(lua_State* L) {
    if (VeskEmitter* e = emitterArg(L, 1)) e->stop();
    return 0;
}

int requestParticles(lua_State* L) {
    VeskEmitter* e = emitterArg(L, 1);
    if (!e) return 0;
    const float f = factorFor(e, true);
    // The position is always scaled, as there is no "scaled" argument, but the count is not.
    // Fractions are dropped before scaling here: with a factor of 2, 10.7 becomes 10 and then 20.
    e->requestParticles(intArg(L, 2), static_cast<float>(intArg(L, 3)) * f, static_cast<float>(intArg(L, 4)) * f);
    return 0;
}

int setEmitterBehaviour(lua_State* L) {
    VeskEmitter* e = emitterArg(L, 1);
    VeskObject* behaviour = objectArg(L, 2, VeskTypeBehaviour);
    // An id that names no behaviour leaves the emitter with the one it had.
    if (e && behaviour) e->setBehaviour(behaviour);
    return 0;
}

// ---- display ------------------------------------------------------------------------------------------

int setScreenResolution(lua_State* L) {
    const int w = intArg(L, 1), h = intArg(L, 2);
    // This has to come before the conversion to unsigned, which would turn -1 into 4294967295.
    // Missing arguments read as 0 and are turned away here as well.
    if (w <= 0 || h <= 0) return 0;
    const auto width = static_cast<unsigned>(w), height = static_cast<unsigned>(h);
    // A size the display does not support is dropped without a sign to the script, which gets no
    // result either way.
    if (supportsDisplayMode(width, height)) requestDisplaySize(width, height);
    return 0;
}

int setScreenFullscreen(lua_State*) {
    setFullscreenMode();
    return 0;
}

int setScreenWindowed(lua_State*) {
    setWindowedMode();
    return 0;
}

int toggleFullscreen(lua_State*) {
    // The mode is asked for on each call and not remembered here, so the toggle stays right when
    // the mode was changed by other means.
    if (isFullscreen()) {
        setWindowedMode();
    } else {
        setFullscreenMode();
    }
    return 0;
}

// Names whose subsystem (movies and frame sets, behaviour objects, drop
// targets, emitters) is not built yet keep their place with a null function.
constexpr lua_CFunction notBuilt = nullptr;

// Scripts can reach a function above only through a row here, by the exact name in it. Several
// names may share one function: getVeskCurrentScreenId, getCurrentVeskScreenId and
// getCurrentScreenId all lead to getCurrentScreenId. Renaming a C++ function is harmless to
// scripts, but changing or removing a name in the table breaks those that use it.
const ScriptLibraryEntry kEntries[] = {
    {"closeApplication", closeApplication},
    {"getVeskTimeMultiplier", getVeskTimeMultiplier},
    {"LogEvent", noEffect},
    {"veskAction", veskAction},
    {"veskRunTransition", runTransition},
    {"logEvent", noEffect},
    {"action", veskAction},
    {"runTransition", runTransition},
    {"getEngineValue", getEngineValue},
    {"getCursorX", getCursorX},
    {"getCursorY", getCursorY},
    {"setCursorImageSrc", setCursorImageSrc},
    {"playLastMusic", playLastMusicFunction},
    {"getDistance", getDistance},
    {"writeStringToSaveDevice", noEffect},
    {"readStringFromSaveDevice", noEffect},
    {"isPCVersion", isPCVersion},
    {"isDSVersion", isDSVersion},
    {"getRescale", getRescale},
    {"getAvailableMemoryBytes", zeroBytes},
    {"getTotalUsedMemoryBytes", zeroBytes},
    {"getLargestAvailableMemoryBlockBytes", zeroBytes},
    {"getVeskMemoryBytesUsedThisLevel", zeroBytes},
    {"getLuaMemoryBytesUsedThisLevel", getLuaMemoryBytesUsedThisLevel},
    {"getDt", getDt},
    {"loadSaveGame", noEffect},
    {"getVeskVersion", getVeskVersion},
    {"setTitleText", setTitleText},
    {"loadDSAtlas", noEffect},
    {"getVeskComponentPosition", getComponentPosition},
    {"setVeskComponentPosition", setComponentPosition},
    {"getVeskComponentScale", getComponentScale},
    {"setVeskComponentScale", setComponentScale},
    {"isVeskComponentVisible", isComponentVisible},
    {"setVeskComponentVisible", setComponentVisible},
    {"getVeskComponentAlpha", getComponentAlpha},
    {"setVeskComponentAlpha", setComponentAlpha},
    {"setVeskComponentColour", setComponentColour},
    {"setVeskComponentDimensions", setComponentDimensions},
    {"getComponentPosition", getComponentPosition},
    {"getComponentRealPosition", getComponentRealPosition},
    {"getComponentDimensions", getComponentDimensions},
    {"setComponentPosition", setComponentPosition},
    {"getComponentScale", getComponentScale},
    {"setComponentScale", setComponentScale},
    {"isComponentVisible", isComponentVisible},
    {"setComponentVisible", setComponentVisible},
    {"getComponentAlpha", getComponentAlpha},
    {"setComponentAlpha", setComponentAlpha},
    {"getComponentRotation", getComponentRotation},
    {"setComponentRotation", setComponentRotation},
    {"setComponentColour", setComponentColour},
    {"setComponentDimensions", setComponentDimensions},
    {"bringComponentToFront", bringComponentToFront},
    {"setAllVeskComponentsEnabled", setAllComponentsEnabled},
    {"setVeskComponentEnabled", setComponentEnabled},
    {"setAllVeskComponentsHighlighted", setAllComponentsHighlighted},
    {"setVeskComponentHighlighted", setComponentHighlighted},
    {"setVeskComponentDraggable", setComponentDraggable},
    {"setAllComponentsEnabled", setAllComponentsEnabled},
    {"setComponentEnabled", setComponentEnabled},
    {"setAllComponentsHighlighted", setAllComponentsHighlighted},
    {"setComponentHighlighted", setComponentHighlighted},
    {"setComponentDraggable", setComponentDraggable},
    {"getComponentChildId", getComponentChildId},
    {"getComponentParentId", getComponentParentId},
    {"setComponentToConsumeEvents", setComponentToConsumeEvents},
    {"isPointInsideComponent", isPointInsideComponent},
    {"doesComponentExist", doesComponentExist},
    {"getVeskCurrentScreenId", getCurrentScreenId},
    {"getCurrentVeskScreenId", getCurrentScreenId},
    {"getCurrentScreenId", getCurrentScreenId},
    {"setScreenModal", setScreenModal},
    {"clearModalLocks", clearModalLocks},
    {"transitionInScreen", transitionInScreen},
    {"setVeskImageSrc", setImageSrc},
    {"setVeskImageFlipped", setImageFlipped},
    {"setImageSrc", setImageSrc},
    {"getImageSrc", getImageSrc},
    {"setImageFlipped", setImageFlipped},
    {"playMovie", playMovie},
    {"resetMovie", resetMovie},
    {"playMovieFrameSet", playMovieFrameSet},
    {"getMovieFrameSetId", getMovieFrameSetId},
    {"setFrameSetInterval", setFrameSetInterval},
    {"veskSetTextColour", setTextColour},
    {"setText", setText},
    {"getText", getText},
    {"setTextColour", setTextColour},
    {"setTextAppearSpeed", setTextAppearSpeed},
    {"setFocusToTextInput", setFocusToTextInput},
    {"setTooltipText", setTooltipText},
    {"updateAllText", noEffect},
    {"haveAllLinesBeenPainted", haveAllLinesBeenPainted},
    {"nextTextPage", nextTextPage},
    {"createTargetMotionBehaviour", createTargetMotionBehaviour},
    {"clearBehavioursFromControllable", clearBehavioursFromControllable},
    {"attachBehaviourToControllable", attachBehaviourToControllable},
    {"isBeingControlled", isBeingControlled},
    {"wobbleComponent", wobbleComponent},
    {"scaleInComponent", scaleInComponent},
    {"scaleOutComponent", scaleOutComponent},
    {"finishScaleAnimateComponent", finishScaleAnimateComponent},
    {"removeComponentFromDropTarget", removeComponentFromDropTarget},
    {"isVeskDropTargetOccupied", isDropTargetOccupied},
    {"isVeskComponentDraggable", isComponentDraggable},
    {"isDropTargetOccupied", isDropTargetOccupied},
    {"isComponentDraggable", isComponentDraggable},
    {"setDropTargetComponent", setDropTargetComponent},
    {"areAllDropTargetsOnScreenOccupied", areAllDropTargetsOnScreenOccupied},
    {"getComponentIdOfDropTargetContents", getComponentIdOfDropTargetContents},
    {"setComponentParent", setComponentParent},
    {"getComponentIdFromDropTargetGrid", getComponentIdFromDropTargetGrid},
    {"getGridCoordsForComponentInDropTarget", getGridCoordsForComponentInDropTarget},
    {"isGridDropTargetFullyOccupied", isGridDropTargetFullyOccupied},
    {"getRealCoordsOfDropTargetGridCell", getRealCoordsOfDropTargetGridCell},
    {"setGridDropTargetComponent", setGridDropTargetComponent},
    {"startEmitter", startEmitter},
    {"stopEmitter", stopEmitter},
    {"requestParticles", requestParticles},
    {"setEmitterBehaviour", setEmitterBehaviour},
    {"setScreenResolution", setScreenResolution},
    {"setScreenFullscreen", setScreenFullscreen},
    {"setScreenWindowed", setScreenWindowed},
    {"toggleFullscreen", toggleFullscreen},
};

}  // namespace

// The span points at the constant table and so stays valid for the whole run. It would include
// rows with a null function, so callers must test for null before calling.
std::span<const ScriptLibraryEntry> scriptLibraryEntries() { return kEntries; }

void registerScriptLibrary(LuaVM& lua) {
    // A row with a null function is listed but not registered, so the VM gets no function under
    // that name from here.
    for (const ScriptLibraryEntry& entry : kEntries)
        if (entry.function) lua.registerFunction(entry.function, entry.name);
}
