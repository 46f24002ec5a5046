#pragma once

#include <vector>

#include "vesk/VeskComponent.h"

class VeskParticle;
class VeskRegion;
struct ParticleRecipe;

// Releases particles from a spawn region at a steady rate, or in bursts on
// request, and paints them (tag "EMITTER"). The particles come from the
// engine's global particle pool and follow the emitter's behaviour; the
// emitter only lists the ones it released.
class VeskEmitter : public VeskComponent {
public:
    VeskEmitter();
    ~VeskEmitter() override;

    void load(XmlElement* element, int depth) override;
    // Turns accumulated time into particles while emitting.
    void update(float seconds) override;
    // Draws the emitter's live particles around its screen position.
    void paint(Graphics& g) override;

    // Emits from now on, for lifetime seconds when the lifetime is positive.
    void start();
    void stop();
    // Releases count particles at once at (x, y) relative to the emitter.
    void requestParticles(int count, float x, float y);
    // The behaviour later particles follow (a BEHAVIOUR object, or null).
    void setBehaviour(VeskObject* behaviour);
    // A particle of this emitter went back to the pool.
    void releaseParticle(VeskParticle* particle);

    VeskObject* behaviour() const { return behaviour_; }
    VeskRegion* region() const { return region_; }
    float rate() const { return rate_; }
    float lifetime() const { return lifetime_; }
    float lifetimeLeft() const { return lifetimeLeft_; }
    float accumulator() const { return accumulator_; }
    bool isEmitting() const { return emitting_; }
    // The live particles this emitter released, oldest first.
    int particleCount();
    VeskParticle* particleAt(int i);

private:
    // Releases n particles at (x, y) as one batch; false when there is no
    // behaviour or no pool.
    void releaseBatch(int n, float x, float y);
    bool recipe(ParticleRecipe& out) const;
    // Drops listed particles that the pool took back without telling us
    // (a level load) or that now belong to another emitter.
    void pruneParticles();

    float rate_ = 5;
    float lifetimeLeft_ = 0;
    float lifetime_ = 0;
    float accumulator_ = 0;
    bool emitting_ = false;
    std::vector<VeskParticle*> particles_;
    VeskRegion* region_ = nullptr;  // owned
    VeskObject* behaviour_ = nullptr;
};
