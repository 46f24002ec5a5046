// Behaviours: how a BEHAVIOUR element is read, and how a controllable runs
// one on a component (motion, rotation, alpha, colour, finishing, pooling).

#include <cmath>
#include <cstdlib>
#include <set>

#include "SceneFixture.h"
#include "vesk/ObjectPool.h"
#include "vesk/VeskControllable.h"
#include "vesk/components/VeskBehaviour.h"

namespace {

// Sums of this step carry no rounding error, so the tests can count frames: 16 make exactly 1 s,
// and a 2 s motion ends on frame 32 and not one frame later.
constexpr float kDt = 0.0625f;  // exact in binary: 16 frames a second

// Builds a one-screen level and steps the engine by hand. The tests call startWith before they
// look up a component or behaviour, since that call loads the level holding them.
class BehaviourTest : public SceneFixture {
protected:
    // A level "main" with top-level behaviours and the screen's body; rescale
    // is the screen's coordinate factor.
    void startWith(const std::string& behaviours, const std::string& body, float rescale = 1) {
        // The behaviours are siblings of the screen, not children of it, so the body holds only
        // what is shown on the screen.
        content.add("levels/main/screen.xml",
                    "<VESK>" + behaviours + "<SCREEN id=\"main\">" + body + "</SCREEN></VESK>");
        // The wait below gives up after 64 frames, 4 s of engine time, so a transition that does
        // not end cannot hang the run.
        start("main", {{"main", "levels/main/", rescale}});
        // Let the opening transition end so updates reach the controllables.
        for (int i = 0; i < 64 && engine->transitionState() != 0; ++i) engine->update(kDt);
    }
    // Runs separate updates instead of one long one, because finishing, windows and finish
    // functions are checked at frame boundaries.
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) engine->update(dt);
    }
    VeskBehaviour* behaviour(const char* id) { return component<VeskBehaviour>(id, VeskTypeBehaviour); }
    // The tests compare this pool's active count before and after a motion to see whether the
    // controllable was given back.
    ObjectPool* controllablePool() { return engine->pools().get(PoolKind::Controllable); }
};

// Reads one behaviour element outside any level, for the loading cases.
class BehaviourLoadTest : public BehaviourTest {
protected:
    // The element is loaded as part of level main with an empty screen. It must carry the id b,
    // because that is the id looked up afterwards.
    VeskBehaviour* load(const std::string& xml) {
        startWith(xml, "");
        return behaviour("b");
    }
};

TEST_F(BehaviourLoadTest, ElementAttributesAndDefaults) {
    VeskBehaviour* b = load(R"(<BEHAVIOUR id="b"/>)");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->lifetime(), 3);
    EXPECT_TRUE(b->isAdditive());
    EXPECT_FALSE(b->isTemporary());
    EXPECT_TRUE(b->finishedFunction().isEmpty());
    EXPECT_EQ(b->image(), nullptr);
    EXPECT_EQ(b->motionType(), VeskBehaviour::MotionNone);
    EXPECT_EQ(b->rotationType(), VeskBehaviour::RotationNone);
    EXPECT_EQ(b->scaleType(), VeskBehaviour::ScaleNone);
    EXPECT_EQ(b->alphaType(), VeskBehaviour::AlphaNone);
    EXPECT_EQ(b->colourType(), VeskBehaviour::ColourNone);
    // Without a SCALE or ALPHA child the initial values are 1. An ALPHA child that leaves out
    // initial gives 0 instead, as a later test shows.
    EXPECT_FLOAT_EQ(b->scaleInitial().draw(), 1);
    EXPECT_FLOAT_EQ(b->alphaInitial().draw(), 1);
}

TEST_F(BehaviourLoadTest, ImageLifetimeAdditiveAndFinishFunction) {
    VeskBehaviour* b = load(
        R"(<BEHAVIOUR id="b" lifetime="1.5" additive="false" image="pic.png" behaviourFinishedLuaFunction="done"/>)");
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->lifetime(), 1.5f);
    EXPECT_FALSE(b->isAdditive());
    EXPECT_EQ(b->imageName().str(), "pic.png");
    EXPECT_NE(b->image(), nullptr);
    EXPECT_EQ(b->finishedFunction().str(), "done");
}

TEST_F(BehaviourLoadTest, RangesAreExactWhenNamedElseUniformBetweenMinAndMax) {
    // velocityX has both an exact value and a .min, and the exact 7 wins, giving 7..7. accelX has
    // only .max, so its range is 0..4. accelY is not given at all and is still Uniform, so the
    // kind tells how a range was written and not whether it has any width.
    VeskBehaviour* b = load(R"(<BEHAVIOUR id="b"><MOTION type="cartesian" velocityX="7" velocityX.min="-3"
        velocityY.min="-10" velocityY.max="10" accelX.max="4"/></BEHAVIOUR>)");
    ASSERT_NE(b, nullptr);
    struct Case {
        const char* name;
        BehaviourRange range;
        float min, max;
        int kind;
    } cases[] = {
        {"named exactly beats .min", b->velocityX(), 7, 7, BehaviourRange::Exact},
        {"both ends", b->velocityY(), -10, 10, BehaviourRange::Uniform},
        {"missing .min is 0", b->accelX(), 0, 4, BehaviourRange::Uniform},
        {"nothing given: 0..0", b->accelY(), 0, 0, BehaviourRange::Uniform},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.range.minimum, c.min) << c.name;
        EXPECT_FLOAT_EQ(c.range.maximum, c.max) << c.name;
        EXPECT_EQ(c.range.kind, c.kind) << c.name;
    }
}

// Each row gives one child and the five types expected from it. The plain numbers 6, 5, 5, 3, 3
// are what a channel reports when it got no type it knows: spiral gives motion the same 6 as
// having no MOTION child. Tag and type names match in either case, a type known to one channel can
// be unknown to another, and of two ALPHA children the last one decides.
TEST_F(BehaviourLoadTest, ChannelTypes) {
    struct Case {
        const char* child;
        int motion, rotation, scale, alpha, colour;
    } cases[] = {
        {R"(<MOTION type="CARTESIAN"/>)", VeskBehaviour::MotionCartesian, 5, 5, 3, 3},
        {R"(<motion type="polar"/>)", VeskBehaviour::MotionPolar, 5, 5, 3, 3},
        {R"(<MOTION type="targeted"/>)", VeskBehaviour::MotionTargeted, 5, 5, 3, 3},
        {R"(<MOTION type="awayFromCentre"/>)", VeskBehaviour::MotionAwayFromCentre, 5, 5, 3, 3},
        {R"(<MOTION type="polarEqualDistribution"/>)", VeskBehaviour::MotionPolarEqualDistribution, 5, 5, 3, 3},
        {R"(<MOTION type="spiral"/>)", 6, 5, 5, 3, 3},
        {R"(<MOTION velocityX="3"/>)", 6, 5, 5, 3, 3},
        {R"(<ROTATION type="constant"/>)", 6, VeskBehaviour::RotationConstant, 5, 3, 3},
        {R"(<ROTATION type="fromDirection"/>)", 6, VeskBehaviour::RotationFromDirection, 5, 3, 3},
        {R"(<ROTATION type="oscillate"/>)", 6, VeskBehaviour::RotationOscillate, 5, 3, 3},
        {R"(<ROTATION type="targeted"/>)", 6, 5, 5, 3, 3},
        {R"(<SCALE type="targeted"/>)", 6, 5, VeskBehaviour::ScaleTargeted, 3, 3},
        {R"(<SCALE type="pulse"/>)", 6, 5, 5, 3, 3},
        {R"(<SCALE type="linkedToPolarSpeed"/>)", 6, 5, 5, 3, 3},
        {R"(<ALPHA type="Targeted"/>)", 6, 5, 5, VeskBehaviour::AlphaTargeted, 3},
        {R"(<ALPHA type="constant"/>)", 6, 5, 5, 3, 3},
        {R"(<COLOUR type="interpolated"/>)", 6, 5, 5, 3, VeskBehaviour::ColourInterpolated},
        {R"(<COLOUR type="randompick"/>)", 6, 5, 5, 3, VeskBehaviour::ColourRandomPick},
        {R"(<ALPHA type="targeted"/><ALPHA type="constant"/>)", 6, 5, 5, 3, 3},
    };
    // The rows are loaded together as b0, b1 and so on, so one level start serves the whole table.
    // The counter goes back to 0 before the second loop so that ids and rows pair up in the same
    // order.
    int n = 0;
    std::string xml;
    for (const Case& c : cases) xml += "<BEHAVIOUR id=\"b" + std::to_string(n++) + "\">" + c.child + "</BEHAVIOUR>";
    startWith(xml, "");
    n = 0;
    for (const Case& c : cases) {
        VeskBehaviour* b = behaviour(("b" + std::to_string(n++)).c_str());
        ASSERT_NE(b, nullptr) << c.child;
        EXPECT_EQ(b->motionType(), c.motion) << c.child;
        EXPECT_EQ(b->rotationType(), c.rotation) << c.child;
        EXPECT_EQ(b->scaleType(), c.scale) << c.child;
        EXPECT_EQ(b->alphaType(), c.alpha) << c.child;
        EXPECT_EQ(b->colourType(), c.colour) << c.child;
    }
}

// A targeted motion keeps the element's 2, or 0 when nothing is given. A cartesian motion replaces
// the element's 2 with its own default of 1, and the polar one with the 0.5 it names. Tests that
// need an undamped cartesian or polar path therefore write dragMultiplier="0" on the MOTION
// itself.
TEST_F(BehaviourLoadTest, DragComesFromTheElementUnlessTheMotionBringsItsOwn) {
    struct Case {
        const char* xml;
        float drag;
    } cases[] = {
        {R"(<BEHAVIOUR id="b0" dragMultiplier="2"><MOTION type="targeted"/></BEHAVIOUR>)", 2},
        {R"(<BEHAVIOUR id="b1" dragMultiplier="2"><MOTION type="cartesian"/></BEHAVIOUR>)", 1},
        {R"(<BEHAVIOUR id="b2" dragMultiplier="2"><MOTION type="polar" dragMultiplier="0.5"/></BEHAVIOUR>)", 0.5f},
        {R"(<BEHAVIOUR id="b3"><MOTION type="targeted"/></BEHAVIOUR>)", 0},
    };
    std::string xml;
    for (const Case& c : cases) xml += c.xml;
    startWith(xml, "");
    // The bound has to follow the number of rows above.
    for (int i = 0; i < 4; ++i) {
        VeskBehaviour* b = behaviour(("b" + std::to_string(i)).c_str());
        ASSERT_NE(b, nullptr);
        EXPECT_FLOAT_EQ(b->drag(), cases[i].drag) << cases[i].xml;
    }
}

TEST_F(BehaviourLoadTest, RotationScaleAlphaAndColourValues) {
    VeskBehaviour* b = load(R"(<BEHAVIOUR id="b">
        <ROTATION type="oscillate" speed="2" min="-90" max="90" startTime="0.25" endTime="0.5"/>
        <SCALE type="targeted" initial="0.5" speed.min="1" speed.max="2" target="3"/>
        <ALPHA type="targeted" target="0.25"/>
        <COLOUR type="randompick" colour0="0xff0000" colour1="0x00ff00" colour3="0x0000ff"/>
    </BEHAVIOUR>)");
    ASSERT_NE(b, nullptr);
    // Oscillation limits are written in degrees and kept in radians. The second value is the width
    // of the swing, not its upper end: from -90 to 90 is 180 degrees, or pi.
    EXPECT_NEAR(b->oscillateMin(), -M_PI / 2, 1e-5);
    EXPECT_NEAR(b->oscillateRange(), M_PI, 1e-5);
    EXPECT_FLOAT_EQ(b->rotationSpeed().draw(), 2);
    EXPECT_FLOAT_EQ(b->rotationStart(), 0.25f);
    EXPECT_FLOAT_EQ(b->rotationEnd(), 0.5f);
    EXPECT_FLOAT_EQ(b->scaleInitial().draw(), 0.5f);
    EXPECT_EQ(b->scaleSpeed().kind, BehaviourRange::Uniform);
    EXPECT_FLOAT_EQ(b->scaleTarget(), 3);
    EXPECT_FLOAT_EQ(b->alphaTarget(), 0.25f);
    EXPECT_FLOAT_EQ(b->alphaInitial().draw(), 0) << "an ALPHA without initial starts from the empty range";
    // colour2 is absent, so colour3 is never reached and two colours remain. The size is asserted
    // first because the next lines index the list.
    ASSERT_EQ(b->colours().size(), 2) << "the list stops at the first missing index";
    EXPECT_EQ(b->colours()[0], 0xff0000);
    EXPECT_EQ(b->colours()[1], 0x00ff00);
}

// ---- applying to components -------------------------------------------------------------

TEST_F(BehaviourTest, CartesianRangeGivesEachApplicationItsOwnSpeedTimesTheFactor) {
    std::string body;
    for (int i = 0; i < 12; ++i) body += "<IMAGE id=\"i" + std::to_string(i) + "\" src=\"pic.png\"/>";
    // A lifetime of 0 means no end, so the images are still under control when they are checked.
    // The speed range of -10..10 times the factor 2 gives at most 20 units in the one second that
    // runs.
    startWith(R"(<BEHAVIOUR id="drift" lifetime="0"><MOTION type="cartesian" velocityX.min="-10" velocityX.max="10"/>
                 </BEHAVIOUR>)",
              body, 2);
    // Seeds rand(), so draws taken from it repeat from run to run.
    std::srand(7);
    for (int i = 0; i < 12; ++i)
        engine->runScript(("attachBehaviourToControllable('drift', 'i" + std::to_string(i) + "')").c_str());
    frames(16);  // one second
    std::set<float> speeds;
    for (int i = 0; i < 12; ++i) {
        VeskComponent* c = component(("i" + std::to_string(i)).c_str());
        ASSERT_TRUE(c->isBeingControlled()) << "lifetime 0 never finishes";
        EXPECT_GE(c->x(), -20.0f);
        EXPECT_LT(c->x(), 20.0f);
        EXPECT_FLOAT_EQ(c->y(), 0);
        speeds.insert(c->x());
    }
    // Ten different values out of twelve leave room for a chance repeat, yet a single draw shared
    // by the images would fail.
    EXPECT_GE(speeds.size(), 10u) << "fresh draws for every application";
    // The set is sorted, so its first and last elements are the smallest and largest positions.
    // They must lie on both sides of 0.
    EXPECT_TRUE(*speeds.begin() < 0 && *speeds.rbegin() > 0);
}

TEST_F(BehaviourTest, TargetMotionLandsOnTheTargetAndCallsTheFinishFunction) {
    startWith("", R"(<IMAGE id="img" src="pic.png"/>)");
    // A motion made by script has no behaviour id, so b arrives as nil. It needs tostring because
    // joining nil to a string is an error in Lua.
    engine->runScript("function arrived(b, c) note(tostring(b) .. ',' .. c) end");
    ObjectPool* pool = controllablePool();
    const int activeBefore = pool->activeCount();
    engine->runScript("createTargetMotionBehaviour('img', 2, 100, 50, nil, nil, 'arrived')");
    VeskComponent* img = component("img");
    ASSERT_TRUE(img->isBeingControlled());
    EXPECT_EQ(pool->activeCount(), activeBefore + 1);
    frames(1);
    // 100 units in 2 s is a speed of 50, so the first frame moves 3.125 across and, at half that
    // speed, 1.5625 down.
    EXPECT_FLOAT_EQ(img->x(), 50 * kDt);
    EXPECT_FLOAT_EQ(img->y(), 25 * kDt);
    // Makes 31 frames, or 1.9375 s: one frame short of the end, so the motion must still be
    // running and the finish function not yet called.
    frames(30);
    EXPECT_TRUE(img->isBeingControlled());
    EXPECT_EQ(log(), "");
    frames(1);  // 2 s
    EXPECT_FLOAT_EQ(img->x(), 100);
    EXPECT_FLOAT_EQ(img->y(), 50);
    EXPECT_FALSE(img->isBeingControlled());
    EXPECT_EQ(log(), "nil,img;");
    // Once the motion is done the component must let go of the controllable, since the pool may
    // hand it to another component.
    EXPECT_EQ(img->controllable(), nullptr);
    EXPECT_EQ(pool->activeCount(), activeBefore) << "a script-made motion gives its controllable back";
}

TEST_F(BehaviourTest, TargetMotionWithAccelerationStillArrivesAtTheEndOfTheWindow) {
    startWith("", R"(<IMAGE id="img" src="pic.png" x="10" y="20"/>)", 2);
    VeskComponent* img = component("img");
    ASSERT_FLOAT_EQ(img->x(), 20);
    // The start speed has to be worked out from distance, time and acceleration. With a strong
    // pull to the left, arriving at 120 after 1 s means shooting past it and coming back, and the
    // loop below looks for that turn.
    img->createTargetMotion(1, 60, 15, -400, 300, String());
    float lastX = img->x();
    bool turned = false;
    for (int i = 0; i < 15; ++i) {
        frames(1);
        if (img->x() < lastX) turned = true;
        lastX = img->x();
    }
    EXPECT_TRUE(turned) << "pulled back by the negative acceleration";
    frames(1);
    EXPECT_FLOAT_EQ(img->x(), 120) << "targets are multiplied by the coordinate factor";
    // y starts at 20 * 2 = 40 and ends at 15 * 2 = 30.
    EXPECT_FLOAT_EQ(img->y(), 30);
}

TEST_F(BehaviourTest, TargetedMotionWithoutATargetHeadsForTheOrigin) {
    // The id names no component, so the target is 0,0. With startTime 0.5 and no endTime, the
    // movement takes up the second half of the 1 s lifetime.
    startWith(R"(<BEHAVIOUR id="home" lifetime="1" dragMultiplier="0"><MOTION type="targeted" targetId="nowhere"
                   startTime="0.5"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png" x="64" y="-32"/>)");
    VeskComponent* img = component("img");
    img->attachBehaviour(behaviour("home"));
    frames(8);
    EXPECT_FLOAT_EQ(img->x(), 64) << "waits for its window";
    // At 0.75 s half of the window has passed, so half of the way is done: 64 becomes 32 and -32
    // becomes -16. Drag 0 keeps the speed even, which makes the midpoint exact.
    frames(4);
    EXPECT_FLOAT_EQ(img->x(), 32);
    EXPECT_FLOAT_EQ(img->y(), -16);
    frames(4);
    EXPECT_FLOAT_EQ(img->x(), 0);
    EXPECT_FLOAT_EQ(img->y(), 0);
    EXPECT_FALSE(img->isBeingControlled());
}

TEST_F(BehaviourTest, AlphaFadeFollowsTheParabolaAndReachesZeroAtTheEnd) {
    startWith(R"(<BEHAVIOUR id="fade"><ALPHA type="targeted" initial="1" speed="0" target="0"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png"/>)");
    engine->runScript("attachBehaviourToControllable('fade', 'img')");
    VeskComponent* img = component("img");
    for (int frame = 1; frame <= 48; ++frame) {
        frames(1);
        const float t = frame * kDt;
        // With start speed 0 the acceleration follows from the target: going from 1 to 0 in the
        // default 3 s needs -2/9, so alpha is 1 - t * t / 9. At 1.5 s that is 0.75.
        EXPECT_NEAR(img->alpha(), 1 - t * t / 9, 1e-5) << "t = " << t;
    }
    EXPECT_NEAR(img->alpha(), 0, 1e-6);
    EXPECT_FALSE(img->isBeingControlled());
}

TEST_F(BehaviourTest, AnUnevenFrameRateStillEndsAFadeOnItsTarget) {
    startWith(R"(<BEHAVIOUR id="fade" lifetime="1"><ALPHA type="targeted" initial="1" speed="0" target="0.5"
                  startTime="0.2" endTime="0.8"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png"/>)");
    component("img")->attachBehaviour(behaviour("fade"));
    frames(1, 0.09f);
    EXPECT_FLOAT_EQ(component("img")->alpha(), 1) << "untouched before the window opens";
    // Frame ends fall at 0.1775 and 0.265 around the opening at 0.2, and at 0.79 and 0.8775 around
    // the close at 0.8. Only the part of a frame inside the window may count, or the fade would
    // miss 0.5. The lifetime of 1 s is not over yet, so the value comes from the window's end and
    // not from the finish.
    frames(9, 0.0875f);  // to 0.8775 s: frames straddle both window ends
    EXPECT_NEAR(component("img")->alpha(), 0.5f, 1e-5);
}

TEST_F(BehaviourTest, AttachingMotionKeepsARunningFadeOnTheNewLifetime) {
    startWith(R"(<BEHAVIOUR id="fade"><ALPHA type="targeted" initial="1" speed="0" target="0"/></BEHAVIOUR>
                 <BEHAVIOUR id="step" lifetime="1"><MOTION type="cartesian" velocityX="16" dragMultiplier="0"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png"/>)");
    VeskComponent* img = component("img");
    img->attachBehaviour(behaviour("fade"));
    frames(16);  // 1 s of the 3 s fade
    const float afterOne = img->alpha();
    EXPECT_NEAR(afterOne, 1 - 1.0f / 9, 1e-5);
    // The new behaviour restarts the clock with a lifetime of 1 s but has no ALPHA, so the running
    // fade goes on from where it stands.
    img->attachBehaviour(behaviour("step"));
    frames(8);
    EXPECT_LT(img->alpha(), afterOne) << "the fade keeps going";
    EXPECT_FLOAT_EQ(img->x(), 8);
    EXPECT_TRUE(img->isBeingControlled());
    frames(8);  // the new lifetime of 1 s ends everything
    EXPECT_FALSE(img->isBeingControlled());
    const float stopped = img->alpha();
    // One second before the second attach and one after it make t = 2, so alpha is 1 - 4/9, about
    // 0.556. The fade is cut off there and does not jump to its target of 0.
    EXPECT_NEAR(stopped, 1 - 4.0f / 9, 1e-4) << "two seconds of fade in all";
    frames(8);
    EXPECT_FLOAT_EQ(img->alpha(), stopped);
    EXPECT_FLOAT_EQ(img->x(), 16) << "a cartesian motion is not snapped anywhere at the finish";
}

TEST_F(BehaviourTest, ColoursArePickedOrInterpolatedWithFullAlpha) {
    startWith(R"(<BEHAVIOUR id="pick"><COLOUR type="randompick" colour0="0x00ff0000" colour1="0x0000ff00"/></BEHAVIOUR>
                 <BEHAVIOUR id="none"><COLOUR type="randompick"/></BEHAVIOUR>
                 <BEHAVIOUR id="mix"><COLOUR type="interpolated" colour0="0x000000" colour1="0x204060"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png"/>)");
    VeskComponent* img = component("img");
    std::set<uint32_t> seen;
    // The colour is set by the attach itself, so no frame has to run before it is read. Forty
    // picks make it very unlikely that one of the two colours never turns up.
    for (int i = 0; i < 40; ++i) {
        img->attachBehaviour(behaviour("pick"));
        seen.insert(img->colour());
    }
    // The colours are written with a zero top byte and come out with 0xFF there.
    EXPECT_EQ(seen, (std::set<uint32_t>{0xFFFF0000u, 0xFF00FF00u}));

    img->attachBehaviour(behaviour("none"));
    EXPECT_EQ(img->colour(), 0xFFFFFFFFu) << "white when there is nothing to pick";

    for (int i = 0; i < 20; ++i) {
        img->attachBehaviour(behaviour("mix"));
        const uint32_t c = img->colour();
        // Recovers the random factor from the red byte. A factor of 0.5 gives 0x10, 0x20 and 0x30.
        // Red is cut to a whole number, and that error of up to 1 grows to 2 in green and 3 in
        // blue, hence the two tolerances.
        const float r = static_cast<float>((c >> 16) & 0xFF) / 0x20;
        EXPECT_EQ(c >> 24, 0xFFu);
        EXPECT_LE((c >> 16) & 0xFF, 0x20u);
        EXPECT_NEAR(static_cast<float>((c >> 8) & 0xFF), r * 0x40, 2.0f) << "one random factor for every byte";
        EXPECT_NEAR(static_cast<float>(c & 0xFF), r * 0x60, 3.0f);
    }
}

TEST_F(BehaviourTest, PolarAndAwayFromCentreStartVelocities) {
    // Directions are in radians, with 0 pointing up, which is negative y, and growing clockwise,
    // so pi/2 points right. In one second the first image goes 32 to the right and the second 16
    // up.
    startWith(
        R"(<BEHAVIOUR id="right" lifetime="0"><MOTION type="polar" direction="1.5707963" speed="32" dragMultiplier="0"/></BEHAVIOUR>
                 <BEHAVIOUR id="up" lifetime="0"><MOTION type="polarEqualDistribution" direction.min="0" direction.max="3"
                  speed="16" dragMultiplier="0"/></BEHAVIOUR>)",
        R"(<IMAGE id="a" src="pic.png"/><IMAGE id="b" src="pic.png"/>)");
    component("a")->attachBehaviour(behaviour("right"));
    component("b")->attachBehaviour(behaviour("up"));
    frames(16);
    EXPECT_NEAR(component("a")->x(), 32, 1e-3) << "pi/2 points right";
    EXPECT_NEAR(component("a")->y(), 0, 1e-3);
    EXPECT_NEAR(component("b")->x(), 0, 1e-3) << "a component takes the direction's minimum: 0 points up";
    EXPECT_NEAR(component("b")->y(), -16, 1e-3);
}

TEST_F(BehaviourTest, AwayFromCentreMovesAlongTheLineFromTheCentre) {
    startWith(
        R"(<BEHAVIOUR id="away" lifetime="0"><MOTION type="awayFromCentre" speed="10" dragMultiplier="0"/></BEHAVIOUR>)",
        R"(<IMAGE id="c" src="pic.png" x="30" y="40"/>)");
    VeskBehaviour* away = behaviour("away");
    VeskComponent* c = component("c");
    VeskControllable* control = c->takeControllable();
    ASSERT_NE(control, nullptr);
    // Uses the controllable directly, so the test can give the position 30,40 and the centre 0,0
    // itself. The line between them is 50 long, so speed 10 splits into 6 and 8 a second, which
    // leads to 36,48.
    control->apply(away, 30, 40, 0, 0, nullptr);
    frames(16);
    EXPECT_NEAR(c->x(), 36, 1e-3);
    EXPECT_NEAR(c->y(), 48, 1e-3);
    // Position and centre are now the same point, so the line has length 0 and no direction. The
    // result must be standing still, not a division by zero.
    control->apply(away, c->x(), c->y(), c->x(), c->y(), nullptr);
    const float x = c->x();
    frames(4);
    EXPECT_NEAR(c->x(), x, 1e-3) << "coinciding points give no velocity";
}

TEST_F(BehaviourTest, RotationConstantFromDirectionAndOscillate) {
    startWith(
        R"(<BEHAVIOUR id="spin" lifetime="0"><ROTATION type="constant" initial="1" speed="2" accel="4"/></BEHAVIOUR>
                 <BEHAVIOUR id="face" lifetime="0"><MOTION type="cartesian" velocityX="-5"/><ROTATION type="fromDirection"/></BEHAVIOUR>
                 <BEHAVIOUR id="swing" lifetime="0"><ROTATION type="oscillate" speed="3.14159265" min="10" max="30"/></BEHAVIOUR>)",
        R"(<IMAGE id="a" src="pic.png"/><IMAGE id="b" src="pic.png"/><IMAGE id="c" src="pic.png"/>)");
    component("a")->attachBehaviour(behaviour("spin"));
    component("b")->attachBehaviour(behaviour("face"));
    component("c")->attachBehaviour(behaviour("swing"));
    frames(8);  // 0.5 s
    // Works out to 1 + 1 + 0.5 = 2.5 radians: the initial angle, the speed over 0.5 s and half the
    // acceleration times the time squared.
    EXPECT_NEAR(component("a")->rotation(), 1 + 2 * 0.5f + 0.5f * 4 * 0.25f, 1e-4);
    // Uses the same convention as the polar directions: 0 is up and pi/2 is right, so left is
    // -pi/2.
    EXPECT_NEAR(component("b")->rotation(), -M_PI / 2, 1e-4) << "moving left faces left";
    const float deg = static_cast<float>(M_PI / 180);
    // The swing is centred on 20 degrees and reaches 10 to either side. At pi radians a second,
    // 0.5 s is a quarter turn and gives 30; 1.5 s is three quarters and gives 10.
    EXPECT_NEAR(component("c")->rotation(), 30 * deg, 1e-4) << "half a second at pi: the top of the swing";
    frames(16);
    EXPECT_NEAR(component("c")->rotation(), 10 * deg, 1e-4) << "one more second: the bottom";
}

TEST_F(BehaviourTest, NothingAdvancesWhileTheScreenIsHidden) {
    startWith(
        R"(<BEHAVIOUR id="slide" lifetime="2"><MOTION type="cartesian" velocityX="16" dragMultiplier="0"/></BEHAVIOUR>)",
        R"(<IMAGE id="img" src="pic.png"/>)");
    VeskComponent* img = component("img");
    img->attachBehaviour(behaviour("slide"));
    frames(4);
    EXPECT_FLOAT_EQ(img->x(), 4);
    engine->setVisibleById("main", false);
    // These 40 frames last 2.5 s, longer than the 2 s lifetime, so the motion would have ended if
    // hidden time counted.
    frames(40);
    EXPECT_FLOAT_EQ(img->x(), 4);
    EXPECT_TRUE(img->isBeingControlled()) << "the clock stops with the screen";
    engine->setVisibleById("main", true);
    // The 4 frames before hiding and these 28 add up to 32, exactly the 2 s lifetime, and at 1
    // unit a frame the image stops at 32.
    frames(28);
    EXPECT_FLOAT_EQ(img->x(), 32);
    EXPECT_FALSE(img->isBeingControlled());
}

TEST_F(BehaviourTest, FinishFunctionOfALoadedBehaviourHearsBothIds) {
    startWith(R"(<BEHAVIOUR id="hop" lifetime="0.5" behaviourFinishedLuaFunction="hopped">
                   <MOTION type="cartesian" velocityY="-10"/></BEHAVIOUR>)",
              R"(<IMAGE id="frog" src="pic.png"/>)");
    // The function also asks for the state of its own component. It must already read false, so
    // control ends before the call and not after it.
    engine->runScript("function hopped(b, c) note(b .. ':' .. c .. ':' .. tostring(isBeingControlled(c))) end");
    engine->runScript("attachBehaviourToControllable('hop', 'frog')");
    frames(8);
    EXPECT_EQ(log(), "hop:frog:false;");
    // This differs from a target motion made by script, which returns its controllable to the pool
    // when it ends.
    EXPECT_NE(component("frog")->controllable(), nullptr) << "an attached behaviour keeps its controllable";
}

TEST_F(BehaviourTest, AFinishFunctionMayStartTheNextMotion) {
    startWith("", R"(<IMAGE id="img" src="pic.png"/>)");
    engine->runScript(R"(
        legs = 0
        function nextLeg(_, id)
            legs = legs + 1
            note(legs)
            if legs < 3 then createTargetMotionBehaviour(id, 0.5, legs * 10, 0, 0, 0, 'nextLeg') end
        end)");
    // The first leg goes to 0,10. The finish function then starts legs to 10,0 and 20,0, and its
    // third call starts nothing, so the log has three entries and the image rests at 20,0. Three
    // legs of 8 frames fit easily into the 40 frames below.
    engine->runScript("createTargetMotionBehaviour('img', 0.5, 0, 10, 0, 0, 'nextLeg')");
    frames(40);
    EXPECT_EQ(log(), "1;2;3;");
    EXPECT_FLOAT_EQ(component("img")->x(), 20);
    EXPECT_FLOAT_EQ(component("img")->y(), 0);
    // The next motion starts while the old one is still finishing. A count of 0 shows that neither
    // of them kept a controllable.
    EXPECT_EQ(controllablePool()->activeCount(), 0);
}

TEST_F(BehaviourTest, ScriptFunctionsIgnoreIdsThatNameNothing) {
    startWith(R"(<BEHAVIOUR id="b"><MOTION type="cartesian" velocityX="10"/></BEHAVIOUR>)",
              R"(<IMAGE id="img" src="pic.png"/>)");
    struct Case {
        const char* script;
    } cases[] = {
        {"attachBehaviourToControllable('missing', 'img')"},
        {"attachBehaviourToControllable('b', 'missing')"},
        {"attachBehaviourToControllable('img', 'img')"},  // not a behaviour
        {"attachBehaviourToControllable()"},
        {"createTargetMotionBehaviour('missing', 1, 5, 5)"},
        {"clearBehavioursFromControllable('missing')"},
    };
    for (const Case& c : cases) {
        // An unknown id, an id of the wrong type or a missing argument must be ignored quietly:
        // the script still succeeds and the image stays free.
        EXPECT_TRUE(engine->runScript(c.script)) << c.script;
        EXPECT_FALSE(component("img")->isBeingControlled()) << c.script;
    }
    // A call that finds no behaviour or component must not leave a controllable taken from the
    // pool.
    EXPECT_EQ(controllablePool()->activeCount(), 0);
    engine->runScript("note(tostring(isBeingControlled('missing')))");
    EXPECT_EQ(log(), "false;");
}

TEST_F(BehaviourTest, ClearStopsWhereTheComponentStandsAndAFinishedTransitionSnaps) {
    startWith("", R"(<IMAGE id="img" src="pic.png"/>)");
    engine->runScript("function done() note('done') end");
    VeskComponent* img = component("img");
    img->createTargetMotion(1, 160, 0, 0, 0, String("done"));
    frames(4);
    // Four frames are a quarter of the 1 s motion, and a quarter of 160 is 40.
    EXPECT_FLOAT_EQ(img->x(), 40);
    engine->runScript("clearBehavioursFromControllable('img')");
    EXPECT_FALSE(img->isBeingControlled());
    frames(8);
    EXPECT_FLOAT_EQ(img->x(), 40) << "cleared: stays put";
    EXPECT_EQ(log(), "") << "clearing calls no finish function";
    EXPECT_EQ(controllablePool()->activeCount(), 0);

    img->createTargetMotion(1, 160, 0, 0, 0, String("done"));
    frames(2);
    img->createTargetMotion(1, 0, 80, 0, 0, String());
    // This is checked before another frame runs: the second createTargetMotion call itself puts
    // the image on the old target and calls done. The new motion then starts from 160 and not from
    // the point reached so far.
    EXPECT_FLOAT_EQ(img->x(), 160) << "a new target motion first finishes the running one";
    EXPECT_EQ(log(), "done;");
    frames(16);
    EXPECT_FLOAT_EQ(img->x(), 0);
    EXPECT_FLOAT_EQ(img->y(), 80);
}

TEST_F(BehaviourTest, ALevelChangeWhileMovingLeavesNothingBehind) {
    startWith("", R"(<IMAGE id="img" src="pic.png"/>)");
    // Five seconds is far longer than the test runs, so the motion is still active when the level
    // goes away.
    component("img")->createTargetMotion(5, 100, 100, 0, 0, String());
    ASSERT_EQ(controllablePool()->activeCount(), 1);
    engine->cleanUp(true);
    // Cleaning up has to return the controllable as well, although its motion never reached a
    // finish.
    EXPECT_EQ(controllablePool()->activeCount(), 0);
    frames(4);  // the freed controllable must not touch the deleted component
}

}  // namespace
