#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "vesk/VeskObject.h"

class Image;

// A number of a behaviour that is either exact or drawn afresh, uniformly,
// each time the behaviour is applied.
struct BehaviourRange {
    static constexpr int Exact = 0;
    static constexpr int Uniform = 1;

    float minimum = 0;
    float maximum = 0;
    int kind = Exact;

    static BehaviourRange exact(float value) { return {value, value, Exact}; }
    static BehaviourRange uniform(float low, float high) { return {low, high, Uniform}; }

    // Exact: the minimum; uniform: minimum + r * (maximum - minimum).
    float draw() const;
};

// Where a region supplies target points: installed by the region type.
// Answers false when the object is not a region it can pick from.
using VeskRegionPointPicker = bool (*)(VeskObject* region, float& x, float& y);
void setRegionPointPicker(VeskRegionPointPicker picker);

// How a motion starts, worked out from a behaviour for one application.
struct BehaviourMotionStart {
    float velocityX = 0, velocityY = 0;
    float accelX = 0, accelY = 0;
    bool hasTarget = false;  // targeted motion: where it ends
    float targetX = 0, targetY = 0;
};

// What the thing a behaviour is applied to supplies to the motion start.
struct BehaviourMotionInput {
    float startX = 0, startY = 0;    // where the thing stands
    float centreX = 0, centreY = 0;  // awayFromCentre moves away from this point
    bool hasExplicitTarget = false;  // a target given by the caller beats the region
    float explicitTargetX = 0, explicitTargetY = 0;
    float factor = 1;                 // coordinate factor for components, 1 for particles
    bool directionInDegrees = false;  // particles give polar directions in degrees
    bool truncateTarget = true;       // components snap the target to whole pixels
    int index = 0, count = 0;         // polarEqualDistribution: this one of count
};

// A declarative description of how something moves, turns, scales, fades
// and is tinted over a lifetime (tag "BEHAVIOUR"). Loaded once and applied
// many times, to components through their controllable and to particles by
// emitters; ranges are drawn afresh at every application.
class VeskBehaviour : public VeskObject {
public:
    // Channel kinds; the numbers are the ones content and saved state use.
    enum Motion {
        MotionCartesian = 0,
        MotionPolar = 1,
        MotionTargeted = 2,
        MotionAwayFromCentre = 3,
        MotionPolarEqualDistribution = 4,
        MotionNone = 6
    };
    enum Rotation { RotationConstant = 0, RotationFromDirection = 2, RotationOscillate = 3, RotationNone = 5 };
    enum Scale { ScaleTargeted = 1, ScaleNone = 5 };
    enum Alpha { AlphaTargeted = 1, AlphaNone = 3 };
    enum Colour { ColourInterpolated = 0, ColourRandomPick = 1, ColourNone = 3 };

    VeskBehaviour();
    ~VeskBehaviour() override;

    void load(XmlElement* element, int depth) override;

    // A script-made behaviour: not registered, deleted by the controllable
    // that runs it once it finishes. A targeted motion to the point (x, y)
    // (before the coordinate factor) with exact accelerations, window 0..1.
    static VeskBehaviour* makeTargetMotion(float seconds, float x, float y, float accelX, float accelY,
                                           const String& finishFunction);

    // The start of the motion channel for one application (call only when
    // motionType() != MotionNone). lifetime scales the motion window.
    BehaviourMotionStart drawMotionStart(const BehaviourMotionInput& in) const;
    // A target point from the target region (or the region registered under
    // targetId); false when there is none.
    bool pickTargetPoint(float& x, float& y) const;
    // The colour for one application: interpolated or picked, alpha 0xFF.
    uint32_t drawColour() const;

    // ---- the description ----------------------------------------------------
    bool isTemporary() const { return temporary_; }
    const String& imageName() const { return imageName_; }
    Image* image() const { return image_; }
    bool isAdditive() const { return additive_; }
    float lifetime() const { return lifetime_; }
    const String& finishedFunction() const { return finishedFunction_; }

    int motionType() const { return motionType_; }
    const BehaviourRange& velocityX() const { return velocityX_; }
    const BehaviourRange& velocityY() const { return velocityY_; }
    const BehaviourRange& direction() const { return direction_; }
    const BehaviourRange& speed() const { return speed_; }
    const BehaviourRange& accelX() const { return accelX_; }
    const BehaviourRange& accelY() const { return accelY_; }
    float motionStart() const { return motionStart_; }
    float motionEnd() const { return motionEnd_; }
    float drag() const { return drag_; }
    bool returnToStart() const { return returnToStart_; }
    VeskObject* targetRegion() const { return targetRegion_; }
    const String& targetId() const { return targetId_; }
    bool hasTargetPoint() const { return hasTargetPoint_; }

    int rotationType() const { return rotationType_; }
    const BehaviourRange& rotationInitial() const { return rotationInitial_; }
    const BehaviourRange& rotationSpeed() const { return rotationSpeed_; }
    float rotationAccel() const { return rotationAccel_; }
    float oscillateMin() const { return oscillateMin_; }
    float oscillateRange() const { return oscillateRange_; }
    float rotationStart() const { return rotationStart_; }
    float rotationEnd() const { return rotationEnd_; }

    int scaleType() const { return scaleType_; }
    const BehaviourRange& scaleInitial() const { return scaleInitial_; }
    const BehaviourRange& scaleSpeed() const { return scaleSpeed_; }
    float scaleTarget() const { return scaleTarget_; }
    float scaleStart() const { return scaleStart_; }
    float scaleEnd() const { return scaleEnd_; }
    bool restoreScale() const { return restoreScale_; }

    int alphaType() const { return alphaType_; }
    const BehaviourRange& alphaInitial() const { return alphaInitial_; }
    const BehaviourRange& alphaSpeed() const { return alphaSpeed_; }
    float alphaTarget() const { return alphaTarget_; }
    float alphaStart() const { return alphaStart_; }
    float alphaEnd() const { return alphaEnd_; }

    int colourType() const { return colourType_; }
    uint32_t colour0() const { return colour0_; }
    uint32_t colour1() const { return colour1_; }
    const Array<int>& colours() const { return colours_; }

private:
    void loadMotion(XmlElement* e, int depth);
    void loadRotation(XmlElement* e);
    void loadScale(XmlElement* e);
    void loadAlpha(XmlElement* e);
    void loadColour(XmlElement* e);

    bool temporary_ = false;
    String imageName_;
    Image* image_ = nullptr;
    bool additive_ = true;

    int motionType_ = MotionNone;
    BehaviourRange velocityX_, velocityY_, direction_, speed_;
    VeskObject* targetRegion_ = nullptr;  // a REGION child; the engine's register owns it
    String targetId_;
    bool hasTargetPoint_ = false;  // script-made: a fixed point instead of a region
    float targetPointX_ = 0, targetPointY_ = 0;
    BehaviourRange accelX_, accelY_;
    float motionStart_ = 0, motionEnd_ = 1;
    float drag_ = 0;
    bool returnToStart_ = false;

    int rotationType_ = RotationNone;
    BehaviourRange rotationInitial_, rotationSpeed_;
    float rotationAccel_ = 0;
    float oscillateMin_ = 0, oscillateRange_ = 0;
    float rotationStart_ = 0, rotationEnd_ = 1;

    int scaleType_ = ScaleNone;
    BehaviourRange scaleInitial_ = BehaviourRange::exact(1), scaleSpeed_;
    float scaleTarget_ = 0;
    float scaleStart_ = 0, scaleEnd_ = 1;
    bool restoreScale_ = false;

    int alphaType_ = AlphaNone;
    BehaviourRange alphaInitial_ = BehaviourRange::exact(1), alphaSpeed_;
    float alphaTarget_ = 0;
    float alphaStart_ = 0, alphaEnd_ = 1;

    int colourType_ = ColourNone;
    uint32_t colour0_ = 0xFF000000u, colour1_ = 0xFFFFFFFFu;
    Array<int> colours_;

    float lifetime_ = 3;
    String finishedFunction_;
};
