/*
 * Turns a behaviour element into stored ranges and settings, and draws concrete start values from
 * them on request. load reads the shared fields and passes each typed child to the loader of its
 * channel, which resets the channel's type before reading it. drawMotionStart and drawColour leave
 * the description unchanged, so it can be applied repeatedly with new random numbers. Targeted
 * motions may need a point from a region, which works only once setRegionPointPicker has installed
 * a picker.
 */
#include "vesk/components/VeskBehaviour.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskRandom.h"

namespace {

// Shared by all behaviours and null until installed; until then pickTargetPoint answers false for
// regions.
VeskRegionPointPicker regionPointPicker = nullptr;

constexpr float kPi = 3.14159265358979323846f;

// A range attribute: exact when the attribute itself is there, otherwise a
// uniform range between "<name>.min" and "<name>.max" (each 0 when absent).
BehaviourRange readRange(const XmlElement* e, const char* name) {
    // For "speed" the exact attribute wins over "speed.min" and "speed.max". With only
    // speed.max="10" the range is 0 to 10; with none of the three it is uniform from 0 to 0, which
    // draws 0.
    if (VeskXml::has(e, name)) return BehaviourRange::exact(VeskXml::floatValue(e, name, 0));
    char low[64], high[64];
    std::snprintf(low, sizeof low, "%s.min", name);
    std::snprintf(high, sizeof high, "%s.max", name);
    return BehaviourRange::uniform(VeskXml::floatValue(e, low, 0), VeskXml::floatValue(e, high, 0));
}

bool typeIs(const char* type, const char* name) { return strcasecmp(type, name) == 0; }

// Forces the top byte to 0xFF, so 0x102030 becomes 0xFF102030.
uint32_t opaque(int colour) { return static_cast<uint32_t>(colour) | 0xFF000000u; }

}  // namespace

float BehaviourRange::draw() const {
    if (kind != Uniform) return minimum;
    // A random 0.25 on the range 2 to 6 gives 3.
    return minimum + veskRandomUnit() * (maximum - minimum);
}

void setRegionPointPicker(VeskRegionPointPicker picker) { regionPointPicker = picker; }

VeskBehaviour::VeskBehaviour() : VeskObject(VeskTypeBehaviour) {}

VeskBehaviour::~VeskBehaviour() = default;

void VeskBehaviour::load(XmlElement* element, int depth) {
    VeskObject::load(element, depth);
    lifetime_ = VeskXml::floatValue(element, "lifetime", 3);
    // The drag of a targeted motion; the other motion kinds bring their own.
    drag_ = VeskXml::floatValue(element, "dragMultiplier", 0);
    additive_ = VeskXml::boolValue(element, "additive", true);
    if (VeskXml::has(element, "behaviourFinishedLuaFunction"))
        finishedFunction_ = VeskXml::text(element, "behaviourFinishedLuaFunction");
    if (VeskXml::has(element, "image")) {
        imageName_ = VeskXml::text(element, "image");
        // Without an engine the name is still kept, but image_ stays null.
        if (VeskEngine* engine = VeskEngine::instance()) image_ = engine->getImage(imageName_);
    }
    for (XmlElement* child = VeskXml::firstElement(element); child; child = VeskXml::nextElement(child)) {
        // A child without a type is passed over before any reset, so it leaves its channel as it
        // was.
        if (!VeskXml::has(child, "type")) continue;
        if (VeskXml::nameIs(child, "MOTION"))
            loadMotion(child, depth);
        else if (VeskXml::nameIs(child, "ROTATION"))
            loadRotation(child);
        else if (VeskXml::nameIs(child, "SCALE"))
            loadScale(child);
        else if (VeskXml::nameIs(child, "ALPHA"))
            loadAlpha(child);
        else if (VeskXml::nameIs(child, "COLOUR"))
            loadColour(child);
    }
}

void VeskBehaviour::loadMotion(XmlElement* e, int depth) {
    const char* type = VeskXml::text(e, "type", "");
    // A later MOTION replaces an earlier one wholly.
    motionType_ = MotionNone;
    velocityX_ = velocityY_ = direction_ = speed_ = accelX_ = accelY_ = BehaviourRange();
    targetId_ = String();
    targetRegion_ = nullptr;
    motionStart_ = VeskXml::floatValue(e, "startTime", 0);
    motionEnd_ = VeskXml::floatValue(e, "endTime", 1);
    // Accelerations are read before the type is examined because all motion types share them.
    accelX_ = readRange(e, "accelX");
    accelY_ = readRange(e, "accelY");
    if (typeIs(type, "cartesian")) {
        motionType_ = MotionCartesian;
        velocityX_ = readRange(e, "velocityX");
        velocityY_ = readRange(e, "velocityY");
    } else if (typeIs(type, "polar") || typeIs(type, "polarEqualDistribution")) {
        motionType_ = typeIs(type, "polar") ? MotionPolar : MotionPolarEqualDistribution;
        direction_ = readRange(e, "direction");
        speed_ = readRange(e, "speed");
    } else if (typeIs(type, "awayFromCentre")) {
        motionType_ = MotionAwayFromCentre;
        speed_ = readRange(e, "speed");
    } else if (typeIs(type, "targeted")) {
        motionType_ = MotionTargeted;
        // A targetId takes precedence: REGION children are then not looked at. Only the id is
        // stored, and pickTargetPoint looks the region up at each application, so the region need
        // not exist yet when this is loaded.
        if (VeskXml::has(e, "targetId")) {
            targetId_ = VeskXml::text(e, "targetId");
        } else {
            for (XmlElement* c = VeskXml::firstElement(e); c; c = VeskXml::nextElement(c))
                if (VeskXml::nameIs(c, "REGION")) {
                    targetRegion_ = createObject(c, nullptr, depth);
                    break;
                }
        }
        return;
    } else {
        return;
    }
    // Reached by the cartesian, polar and awayFromCentre types only; the others return earlier and
    // leave drag_ alone. A missing multiplier means 1 here, but 0 on the behaviour element itself.
    drag_ = VeskXml::floatValue(e, "dragMultiplier", 1);
}

void VeskBehaviour::loadRotation(XmlElement* e) {
    const char* type = VeskXml::text(e, "type", "");
    rotationType_ = RotationNone;
    rotationInitial_ = rotationSpeed_ = BehaviourRange();
    rotationAccel_ = oscillateMin_ = oscillateRange_ = 0;
    rotationStart_ = VeskXml::floatValue(e, "startTime", 0);
    rotationEnd_ = VeskXml::floatValue(e, "endTime", 1);
    if (typeIs(type, "constant")) {
        rotationType_ = RotationConstant;
        rotationSpeed_ = readRange(e, "speed");
        rotationInitial_ = readRange(e, "initial");
        rotationAccel_ = VeskXml::floatValue(e, "accel", 0);
    } else if (typeIs(type, "fromDirection")) {
        rotationType_ = RotationFromDirection;
    } else if (typeIs(type, "oscillate")) {
        rotationType_ = RotationOscillate;
        rotationSpeed_ = readRange(e, "speed");
        // The limits are written in degrees and kept in radians as a start and a width: -90 and 90
        // become about -1.571 and 3.142. The speed is stored as written.
        const float low = VeskXml::floatValue(e, "min", 0) * kPi / 180;
        const float high = VeskXml::floatValue(e, "max", 0) * kPi / 180;
        oscillateMin_ = low;
        oscillateRange_ = high - low;
    }
}

void VeskBehaviour::loadScale(XmlElement* e) {
    const char* type = VeskXml::text(e, "type", "");
    scaleType_ = ScaleNone;
    // The initial scale of 1 remains only for an unrecognised type. A targeted scale reads its own
    // "initial", and that range is 0 to 0 when the attributes are absent.
    scaleInitial_ = BehaviourRange::exact(1);
    scaleSpeed_ = BehaviourRange();
    scaleTarget_ = 0;
    scaleStart_ = VeskXml::floatValue(e, "startTime", 0);
    scaleEnd_ = VeskXml::floatValue(e, "endTime", 1);
    if (!typeIs(type, "targeted")) return;
    scaleType_ = ScaleTargeted;
    scaleSpeed_ = readRange(e, "speed");
    scaleInitial_ = readRange(e, "initial");
    scaleTarget_ = VeskXml::floatValue(e, "target", 0);
}

void VeskBehaviour::loadAlpha(XmlElement* e) {
    const char* type = VeskXml::text(e, "type", "");
    // Follows the same pattern as loadScale: an unrecognised type leaves the channel off with an
    // initial alpha of 1.
    alphaType_ = AlphaNone;
    alphaInitial_ = BehaviourRange::exact(1);
    alphaSpeed_ = BehaviourRange();
    alphaTarget_ = 0;
    alphaStart_ = VeskXml::floatValue(e, "startTime", 0);
    alphaEnd_ = VeskXml::floatValue(e, "endTime", 1);
    if (!typeIs(type, "targeted")) return;
    alphaType_ = AlphaTargeted;
    alphaSpeed_ = readRange(e, "speed");
    alphaInitial_ = readRange(e, "initial");
    alphaTarget_ = VeskXml::floatValue(e, "target", 0);
}

void VeskBehaviour::loadColour(XmlElement* e) {
    const char* type = VeskXml::text(e, "type", "");
    colourType_ = ColourNone;
    colours_.clear();
    if (typeIs(type, "interpolated")) {
        colourType_ = ColourInterpolated;
        colour0_ = opaque(VeskXml::intValue(e, "colour0", 0));
        colour1_ = opaque(VeskXml::intValue(e, "colour1", 0xFFFFFF));
    } else if (typeIs(type, "randompick")) {
        colourType_ = ColourRandomPick;
        char name[32];
        // Numbering must start at 0 and have no gaps, since the first missing name ends the list:
        // colour0, colour1 and colour3 give two colours. The values are stored as written, and
        // drawColour makes them opaque.
        for (int i = 0;; ++i) {
            std::snprintf(name, sizeof name, "colour%d", i);
            if (!VeskXml::has(e, name)) break;
            colours_.add(VeskXml::intValue(e, name, 0));
        }
    }
}

VeskBehaviour* VeskBehaviour::makeTargetMotion(float seconds, float x, float y, float accelX, float accelY,
                                               const String& finishFunction) {
    // load is not run on this object, so whatever is not set here keeps its default from the
    // class: no drag, additive, and the other channels off.
    auto* b = new VeskBehaviour();
    b->temporary_ = true;
    b->lifetime_ = seconds;
    b->finishedFunction_ = finishFunction;
    b->motionType_ = MotionTargeted;
    b->hasTargetPoint_ = true;
    b->targetPointX_ = x;
    b->targetPointY_ = y;
    b->accelX_ = BehaviourRange::exact(accelX);
    b->accelY_ = BehaviourRange::exact(accelY);
    // A window of 0 to 1 covers the whole lifetime, so the target is due after exactly the given
    // seconds.
    b->motionStart_ = 0;
    b->motionEnd_ = 1;
    return b;
}

// Sources are tried in order: the fixed point of a script-made behaviour, the REGION child, then
// the region registered under targetId.
bool VeskBehaviour::pickTargetPoint(float& x, float& y) const {
    if (hasTargetPoint_) {
        x = targetPointX_;
        y = targetPointY_;
        return true;
    }
    VeskObject* region = targetRegion_;
    if (!region && !targetId_.isEmpty())
        if (VeskEngine* engine = VeskEngine::instance()) region = engine->find(targetId_, VeskTypeRegion);
    return region && regionPointPicker && regionPointPicker(region, x, y);
}

BehaviourMotionStart VeskBehaviour::drawMotionStart(const BehaviourMotionInput& in) const {
    BehaviourMotionStart out;
    const float f = in.factor;
    // Accelerations are drawn before the switch because the targeted case needs the drawn values
    // to solve for its velocity.
    out.accelX = accelX_.draw() * f;
    out.accelY = accelY_.draw() * f;
    switch (motionType_) {
    case MotionCartesian:
        out.velocityX = velocityX_.draw() * f;
        out.velocityY = velocityY_.draw() * f;
        break;
    case MotionTargeted: {
        float tx = 0, ty = 0;
        if (in.hasExplicitTarget) {
            tx = in.explicitTargetX;
            ty = in.explicitTargetY;
        } else if (!pickTargetPoint(tx, ty)) {
            // With no point available the motion heads for the origin; the reset also discards
            // anything a failed pick may have written.
            tx = ty = 0;
        }
        // Only the target is multiplied by the factor, so startX and startY must already be in
        // scaled coordinates.
        tx *= f;
        ty *= f;
        if (in.truncateTarget) {
            tx = std::trunc(tx);
            ty = std::trunc(ty);
        }
        out.hasTarget = true;
        out.targetX = tx;
        out.targetY = ty;
        // The window is given as fractions of the lifetime: 0.25 to 0.75 of 4 seconds is 2
        // seconds.
        const float window = (motionEnd_ - motionStart_) * lifetime_;
        // Content gives targeted motions a window of positive length; a
        // zero-length one would divide by zero, so it jumps at the finish.
        if (window > 0) {
            // Solves distance = v * t + a * t * t / 2 for v. From 0 to 100 in 2 seconds with
            // acceleration 10, v is (100 - 20) / 2 = 40. Drag does not enter the formula.
            out.velocityX = (tx - in.startX - out.accelX * 0.5f * window * window) / window;
            out.velocityY = (ty - in.startY - out.accelY * 0.5f * window * window) / window;
        }
        break;
    }
    case MotionAwayFromCentre: {
        const float dx = in.startX - in.centreX, dy = in.startY - in.centreY;
        const float length = std::sqrt(dx * dx + dy * dy);
        // A thing exactly on the centre has no direction to leave in, so its velocity stays 0.
        // Otherwise the offset is reduced to length 1 first: an offset of (3, 4) with speed 10
        // gives (6, 8).
        if (length > 0) {
            const float s = speed_.draw();
            out.velocityX = dx / length * s;
            out.velocityY = dy / length * s;
        }
        break;
    }
    case MotionPolar:
    case MotionPolarEqualDistribution: {
        float a = direction_.minimum;
        if (motionType_ == MotionPolar) {
            a = direction_.draw();
        } else if (in.count > 0) {
            // Spreads the things evenly and leaves out the far end, so a full circle does not put
            // two on the same angle: four things over 0 to 360 get 0, 90, 180 and 270. The speed
            // is still drawn separately for each one.
            a = direction_.minimum +
                (static_cast<float>(in.index) / in.count) * (direction_.maximum - direction_.minimum);
        }
        if (in.directionInDegrees) a = 2 * kPi * a / 360;
        const float s = speed_.draw();
        // Angle 0 gives (0, -speed) and a quarter turn gives (speed, 0).
        out.velocityX = std::sin(a) * s * f;
        out.velocityY = -std::cos(a) * s * f;
        break;
    }
    default: break;
    }
    return out;
}

uint32_t VeskBehaviour::drawColour() const {
    // Drawn before the type is checked, so each call uses up one random number even when no colour
    // is set.
    const float r = veskRandomUnit();
    if (colourType_ == ColourInterpolated) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const float a = static_cast<float>((colour0_ >> shift) & 0xFF);
            const float b = static_cast<float>((colour1_ >> shift) & 0xFF);
            // The same r serves all four bytes, which keeps the result on the straight blend
            // between the two colours. Halfway between 0 and 255 is 127.5, cut to 127.
            float v = r * b + (1 - r) * a;
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            result |= static_cast<uint32_t>(v) << shift;
        }
        // Rounding in the blend could leave the alpha byte just below 255, so it is set again.
        return result | 0xFF000000u;
    }
    if (colourType_ == ColourRandomPick) {
        if (colours_.size() == 0) return 0xFFFFFFFFu;
        int i = static_cast<int>(r * colours_.size());
        // Covers a random number of exactly 1: with three colours the index would be 3 and is
        // brought back to 2.
        if (i >= colours_.size()) i = colours_.size() - 1;
        return opaque(colours_[i]);
    }
    return 0xFFFFFFFFu;
}
