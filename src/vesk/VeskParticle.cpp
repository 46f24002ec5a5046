/*
 * Simulates and draws one pooled particle. start() turns a recipe into concrete speeds and
 * accelerations, drawing the random values once, so that update() only has to step them and
 * paint() only to read them. Each channel has an on flag and a time window in seconds of age. When
 * the age reaches the lifetime, update() gives the particle back to the pool, so start() must
 * reset what an earlier use left behind.
 */
#include "vesk/VeskParticle.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "vesk/components/VeskEmitter.h"
#include "vesk/components/VeskRegion.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;

// The acceleration that takes a value from its start to target in T seconds
// at the given start speed; none for an empty window.
float accelTowards(float target, float initial, float speed, float T) {
    if (!(T > 0)) return 0;
    // Solves target = initial + speed * T + a * T * T / 2 for a: fading from 1 to 0 in 2 seconds
    // from rest gives -1 / 2 = -0.5.
    return ((target - initial) - T * speed) / (T * T * 0.5f);
}

// Blends each byte by itself and drops the fraction: 0xFF000000 and 0xFFFFFFFF at 0.5 give
// 0xFF7F7F7F. The clamp keeps a channel from spilling into its neighbour.
uint32_t interpolate(uint32_t c0, uint32_t c1, float r) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((c0 >> shift) & 0xFF), b = static_cast<float>((c1 >> shift) & 0xFF);
        const float v = std::clamp(r * b + (1 - r) * a, 0.0f, 255.0f);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}
}  // namespace

float ParticleRange::draw() const { return uniform ? minimum + veskRandomUnit() * (maximum - minimum) : minimum; }

// Old windows are left as they are, since their flags are off. Of the recipe's pointers only the
// image is kept, so the picture must live as long as the particle may be painted.
void VeskParticle::start(const ParticleRecipe& r, float x, float y, int k, int n) {
    image_ = r.image;
    x_ = x;
    y_ = y;
    vx_ = vy_ = ax_ = ay_ = 0;
    drag_ = 0;
    lifetime_ = r.lifetime;
    additive_ = r.additive;
    age_ = 0;
    rotation_ = rotationSpeed_ = rotationAccel_ = 0;
    rotationMode_ = ParticleRecipe::NoRotation;
    scale_ = 1;
    scaleSpeed_ = scaleAccel_ = 0;
    alpha_ = 1;
    alphaSpeed_ = alphaAccel_ = 0;
    colour_ = 0xFFFFFFFFu;
    motionOn_ = rotationOn_ = scaleOn_ = alphaOn_ = false;
    const float L = lifetime_;

    if (r.motionType != ParticleRecipe::NoMotion) {
        // Recipe times are shares of the lifetime: 0.25 and 0.75 of 4 seconds give the window 1 to
        // 3, so T is 2.
        motionWindow_ = {r.motionStart * L, r.motionEnd * L};
        const float T = motionWindow_.end - motionWindow_.start;
        ax_ = r.accelX.draw();
        ay_ = r.accelY.draw();
        switch (r.motionType) {
        case ParticleRecipe::Cartesian:
            vx_ = r.velocityX.draw();
            vy_ = r.velocityY.draw();
            break;
        case ParticleRecipe::Targeted: {
            float tx = 0, ty = 0;
            if (r.targetRegion) r.targetRegion->pickPoint(tx, ty);
            // An empty window has no time to get there: the particle stays.
            if (T > 0) {
                // Solves x + v * T + a * T * T / 2 = tx, which is why the acceleration is drawn
                // before the switch. From 0 to 10 with acceleration 1 and T = 2, v is (10 - 2) / 2
                // = 4.
                vx_ = (tx - x - ax_ * 0.5f * T * T) / T;
                vy_ = (ty - y - ay_ * 0.5f * T * T) / T;
            }
            break;
        }
        case ParticleRecipe::AwayFromCentre: {
            const float length = std::sqrt(x * x + y * y);
            const float s = r.speed.draw();
            if (length > 0) {
                vx_ = x / length * s;
                vy_ = y / length * s;
            }
            break;
        }
        case ParticleRecipe::Polar:
        case ParticleRecipe::PolarEqualDistribution: {
            float degrees = r.direction.draw();
            // k runs from n to 1, so the maximum is used and the minimum is not: 0 to 360 degrees
            // with n = 4 gives 360, 270, 180 and 90, with no direction doubled.
            if (r.motionType == ParticleRecipe::PolarEqualDistribution && n > 0)
                degrees = r.direction.minimum +
                          (static_cast<float>(k) / static_cast<float>(n)) * (r.direction.maximum - r.direction.minimum);
            const float s = r.speed.draw();
            const float a = 2 * kPi * degrees / 360.0f;
            vx_ = std::sin(a) * s;
            vy_ = -std::cos(a) * s;
            break;
        }
        default: break;
        }
        drag_ = r.drag;
        motionOn_ = true;
    }

    if (r.rotationType != ParticleRecipe::NoRotation) {
        rotationWindow_ = {r.rotationStart * L, r.rotationEnd * L};
        rotation_ = r.rotationInitial.draw();
        rotationSpeed_ = r.rotationSpeed.draw();
        rotationMode_ = r.rotationType;
        if (r.rotationType == ParticleRecipe::RotationConstant) rotationAccel_ = r.rotationAccel;
        // Reads vx_ and vy_, so the motion block must have run first.
        if (r.rotationType == ParticleRecipe::RotationFromDirection) rotation_ = velocityAngle();
        rotationOn_ = true;
    }

    if (r.scaleType == ParticleRecipe::ChannelTargeted) {
        scaleWindow_ = {r.scaleStart * L, r.scaleEnd * L};
        scale_ = r.scaleInitial.draw();
        scaleSpeed_ = r.scaleSpeed.draw();
        scaleAccel_ = accelTowards(r.scaleTarget, scale_, scaleSpeed_, scaleWindow_.end - scaleWindow_.start);
        scaleOn_ = true;
    }

    if (r.alphaType == ParticleRecipe::ChannelTargeted) {
        alphaWindow_ = {r.alphaStart * L, r.alphaEnd * L};
        alpha_ = r.alphaInitial.draw();
        alphaSpeed_ = r.alphaSpeed.draw();
        alphaAccel_ = accelTowards(r.alphaTarget, alpha_, alphaSpeed_, alphaWindow_.end - alphaWindow_.start);
        alphaOn_ = true;
    }

    if (r.colourType == ParticleRecipe::ColourInterpolated) {
        colour_ = interpolate(r.colour0, r.colour1, veskRandomUnit());
    } else if (r.colourType == ParticleRecipe::ColourRandomPick) {
        if (r.colours && r.colourCount > 0) {
            const int i =
                std::min(static_cast<int>(veskRandomUnit() * static_cast<float>(r.colourCount)), r.colourCount - 1);
            // The top byte is only for readers of colour(); paint() masks it off and takes the
            // opacity from alpha_.
            colour_ = static_cast<uint32_t>(r.colours[i]) | 0xFF000000u;
        }
    }
}

float VeskParticle::velocityAngle() const {
    // atan2 has its zero to the right; the quarter turn moves it to up, so velocity (0, -1) gives
    // 0 and (1, 0) gives pi / 2.
    float a = std::atan2(vy_, vx_) + kPi / 2;
    if (a < 0) a += 2 * kPi;
    return a;
}

void VeskParticle::update(float dt) {
    const float t = age_;
    if (motionOn_ && motionWindow_.contains(t)) {
        x_ += vx_ * dt;
        y_ += vy_ * dt;
        vx_ += ax_ * dt;
        vy_ += ay_ * dt;
        if (drag_ != 0) {
            vx_ -= vx_ * (dt * drag_);
            vy_ -= vy_ * (dt * drag_);
        }
    }
    if (rotationOn_) {
        if (rotationMode_ == ParticleRecipe::RotationFromDirection) {
            rotation_ = velocityAngle();
        } else if (rotationWindow_.contains(t)) {
            rotation_ += rotationSpeed_ * dt;
            rotationSpeed_ += rotationAccel_ * dt;
        }
    }
    if (scaleOn_ && scaleWindow_.contains(t)) {
        scale_ += scaleSpeed_ * dt;
        scaleSpeed_ += scaleAccel_ * dt;
    }
    if (alphaOn_ && alphaWindow_.contains(t)) {
        alpha_ += alphaSpeed_ * dt;
        alphaSpeed_ += alphaAccel_ * dt;
    }
    if (t < lifetime_) age_ += dt;
    if (age_ >= lifetime_) {
        // The owner is copied before it is cleared, and told last, when the particle is already
        // ownerless and released.
        VeskEmitter* owner = owner_;
        owner_ = nullptr;
        PoolObject::release();
        if (owner) owner->releaseParticle(this);
    }
}

void VeskParticle::paint(Graphics& g, float originX, float originY, float s) const {
    if (!image_) return;
    const bool blendAdditive = g.additive();
    // An additive particle relies on the mode the caller has set; only the others switch it off,
    // and they restore it below.
    if (!additive_) g.setAdditive(false);
    g.drawImageRotated(image_, originX + s * x_, originY + s * y_, 5, colour_ & 0xFFFFFFu, s * scale_,
                       std::clamp(alpha_, 0.0f, 1.0f), rotation_);
    if (!additive_) g.setAdditive(blendAdditive);
}
