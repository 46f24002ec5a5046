#pragma once

#include <cstdint>

#include "vesk/PoolObject.h"

class Graphics;
class Image;
class VeskEmitter;
class VeskRegion;

// A number that is exact or drawn uniformly from [minimum, maximum) each time
// a particle starts.
struct ParticleRange {
    float minimum = 0;
    float maximum = 0;
    bool uniform = false;

    float draw() const;
};

// How particles of one emitter start: the behaviour's description as the
// particle needs it. Channel kinds use the behaviour's numbers.
struct ParticleRecipe {
    enum Motion {
        Cartesian = 0,
        Polar = 1,
        Targeted = 2,
        AwayFromCentre = 3,
        PolarEqualDistribution = 4,
        NoMotion = 6
    };
    enum Rotation { RotationConstant = 0, RotationFromDirection = 2, RotationOscillate = 3, NoRotation = 5 };
    enum Targeting { ChannelTargeted = 1 };
    enum Colour { ColourInterpolated = 0, ColourRandomPick = 1, NoColour = 3 };

    Image* image = nullptr;
    bool additive = true;
    float lifetime = 3;

    int motionType = NoMotion;
    ParticleRange velocityX, velocityY, direction, speed, accelX, accelY;
    const VeskRegion* targetRegion = nullptr;  // targeted: where particles head; (0, 0) without one
    float motionStart = 0, motionEnd = 1;
    float drag = 0;

    int rotationType = NoRotation;
    ParticleRange rotationInitial, rotationSpeed;
    float rotationAccel = 0;
    float rotationStart = 0, rotationEnd = 1;

    int scaleType = 5;  // ChannelTargeted or none
    ParticleRange scaleInitial{1, 1, false}, scaleSpeed;
    float scaleTarget = 0, scaleStart = 0, scaleEnd = 1;

    int alphaType = 3;  // ChannelTargeted or none
    ParticleRange alphaInitial{1, 1, false}, alphaSpeed;
    float alphaTarget = 0, alphaStart = 0, alphaEnd = 1;

    int colourType = NoColour;
    uint32_t colour0 = 0xFF000000u, colour1 = 0xFFFFFFFFu;
    const int* colours = nullptr;  // randompick: the colours to pick from
    int colourCount = 0;
};

// One pooled particle: a picture that moves, turns, scales, fades and is
// tinted over its lifetime, relative to its emitter's screen position. The
// global particle pool makes all of them at start-up; an emitter only lists
// the ones it released.
class VeskParticle : public PoolObject {
public:
    explicit VeskParticle(int index = 0) : PoolObject(index) {}

    PoolObject* create(int index) const override { return new VeskParticle(index); }
    // Moves the particle on; when its lifetime is over it goes back to the
    // pool and its emitter is told.
    void update(float seconds) override;

    // Starts the particle at (x, y) relative to its emitter as particle k of
    // a batch of n (k counts down from n to 1).
    void start(const ParticleRecipe& recipe, float x, float y, int k, int n);
    // Draws the picture centred at origin + s * position, scaled by s.
    void paint(Graphics& g, float originX, float originY, float s) const;

    VeskEmitter* owner() const { return owner_; }
    void setOwner(VeskEmitter* owner) { owner_ = owner; }

    Image* image() const { return image_; }
    float x() const { return x_; }
    float y() const { return y_; }
    float velocityX() const { return vx_; }
    float velocityY() const { return vy_; }
    float rotation() const { return rotation_; }
    float scale() const { return scale_; }
    float alpha() const { return alpha_; }
    uint32_t colour() const { return colour_; }
    float age() const { return age_; }
    float lifetime() const { return lifetime_; }
    bool isAdditive() const { return additive_; }

private:
    struct Window {
        float start = 0, end = 0;
        bool contains(float t) const { return start <= t && t <= end; }
    };
    // The velocity's direction, 0 up the screen, in [0, 2 pi).
    float velocityAngle() const;

    Image* image_ = nullptr;
    float x_ = 0, y_ = 0, vx_ = 0, vy_ = 0, ax_ = 0, ay_ = 0;
    float drag_ = 0;
    float rotation_ = 0, rotationSpeed_ = 0, rotationAccel_ = 0;
    int rotationMode_ = ParticleRecipe::NoRotation;
    float scale_ = 1, scaleSpeed_ = 0, scaleAccel_ = 0;
    float alpha_ = 1, alphaSpeed_ = 0, alphaAccel_ = 0;
    uint32_t colour_ = 0xFFFFFFFFu;
    Window motionWindow_, rotationWindow_, scaleWindow_, alphaWindow_;
    bool motionOn_ = false, rotationOn_ = false, scaleOn_ = false, alphaOn_ = false;
    float age_ = 0, lifetime_ = 0;
    bool additive_ = true;
    VeskEmitter* owner_ = nullptr;
};
