// The script library: behaviours, scale animations and emitters.

#include <cstdint>
#include <cstring>

#include "vesk/ScriptLibrarySupport.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskEmitter.h"

namespace scriptlib {

// ---- behaviours and animation -------------------------------------------------------------------

int createTargetMotionBehaviour(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    // lua_isstring also accepts numbers, so a number here becomes its text. A missing or nil
    // argument gives an empty name.
    const String finish = lua_isstring(L, 7) ? textArg(L, 7).value_or(String()) : String();
    c->createTargetMotion(floatArg(L, 2), floatArg(L, 3), floatArg(L, 4), floatArg(L, 5), floatArg(L, 6), finish);
    return 0;
}

int clearBehavioursFromControllable(lua_State* L) {
    if (VeskComponent* c = componentArg(L, 1)) c->clearBehaviours();
    return 0;
}

int isBeingControlled(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    // An id that names no component answers false, not nil.
    return boolean(L, c && c->isBeingControlled());
}

// The behaviour id comes first and the component id second. If either lookup fails, nothing is
// attached.
int attachBehaviourToControllable(lua_State* L) {
    auto* behaviour = dynamic_cast<VeskBehaviour*>(objectArg(L, 1, VeskTypeBehaviour));
    VeskComponent* c = componentArg(L, 2);
    if (behaviour && c) c->attachBehaviour(behaviour);
    return 0;
}

// The float with the given bits (std::bit_cast is missing from some
// standard libraries the engine is built with).
static float floatFromBits(uint32_t bits) {
    // Copying the bytes keeps the bit pattern and avoids reading an integer through a float
    // pointer, which the language leaves undefined.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int wobbleComponent(lua_State* L) {
    VeskComponent* c = componentArg(L, 1);
    if (!c) return 0;
    // The last default is given by its bits because it lies one step below 1.2f, whose own bits
    // are 0x3F99999A.
    static const float defaults[5] = {0.15f, 10.0f, 0.4f, 30.0f, floatFromBits(0x3F999999u)};
    float w[5];
    // Script arguments 2 to 6 fill w[0] to w[4], each on its own: with (id, nil, 5) only w[1]
    // changes, to 5, and the other four keep their defaults.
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

namespace {

VeskEmitter* emitterArg(lua_State* L, int index) {
    return dynamic_cast<VeskEmitter*>(componentArg(L, index, VeskTypeEmitter));
}

}  // namespace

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
    // The factor is never 0 here, and it applies to the last two arguments but not to the first
    // number. Those two lose their fraction before scaling: 10.9 with a factor of 2 gives 20, not
    // 21.8.
    const float f = factorFor(e, true);
    e->requestParticles(intArg(L, 2), static_cast<float>(intArg(L, 3)) * f, static_cast<float>(intArg(L, 4)) * f);
    return 0;
}

int setEmitterBehaviour(lua_State* L) {
    VeskEmitter* e = emitterArg(L, 1);
    VeskObject* behaviour = objectArg(L, 2, VeskTypeBehaviour);
    // An unknown behaviour id leaves the emitter as it is, so passing nil does not clear its
    // behaviour.
    if (e && behaviour) e->setBehaviour(behaviour);
    return 0;
}

}  // namespace scriptlib
