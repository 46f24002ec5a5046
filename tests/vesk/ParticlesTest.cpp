// Emitters, particles, regions and code-paint components in small scenes,
// drawn through the recording device.
#include <cmath>
#include <cstdlib>

#include "SceneFixture.h"
#include "vesk/ObjectPool.h"
#include "vesk/VeskParticle.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskCodePaint.h"
#include "vesk/components/VeskEmitter.h"
#include "vesk/components/VeskRegion.h"

namespace {

// Records the code-paint calls and the global alpha each one saw.
class PaintRecorder : public VeskListener {
public:
    struct Call {
        int id, value, x, y;
        float alpha;
    };
    void action(const String&, int) override {}
    // The alpha is read during the call because painting resets it: a test further down finds the
    // graphics back at alpha 1 once the frame is over.
    void paint(Graphics& g, int paintId, int value, int x, int y) override {
        calls.push_back({paintId, value, x, y, g.alpha()});
    }
    String textFor(int) override { return String(); }
    float getEngineValue(const String&, float value) override { return value; }
    std::vector<Call> calls;
};

// A behaviour whose particles stand still for a long time, drawn with pic.png.
const char* kStill = R"(<BEHAVIOUR id="still" lifetime="100" image="pic.png"/>)";

// Scenes come from XML text put into the in-memory content. A test starts a level, looks
// components up by id, steps the engine with a chosen frame time and then reads state, recorded
// draw calls or the listener's list.
class Particles : public SceneFixture {
protected:
    // The level "main": top-level objects first (behaviours, regions), then
    // the screen with the body.
    void startLevel(const std::string& objects, const std::string& body, float coordinateFactor = 1) {
        // Objects placed before SCREEN are siblings of the screen, not children of it, which is
        // how the tests declare behaviours and free regions.
        content.add("levels/main/screen.xml", "<VESK>" + objects + "<SCREEN id=\"main\">" + body + "</SCREEN></VESK>");
        // The factor is written as decimal text, so 2 becomes rescale="2.000000". Script positions
        // are multiplied by it.
        std::string init = "<INIT initial=\"main\"><SCREENDEF id=\"main\" rescale=\"" +
                           std::to_string(coordinateFactor) + "\"><LOADPATH dir=\"levels/main/\"/></SCREENDEF></INIT>";
        content.add("initStart/veskinit.xml", init);
        // The engine is built from the content, so both files have to be added before this call.
        engine = makeTestEngine(content, &listener);
    }
    VeskEmitter* emitter(const char* id) { return component<VeskEmitter>(id, VeskTypeEmitter); }
    ObjectPool* pool() { return engine->pool(PoolKind::Particle); }
    // Runs the engine for frames of dt seconds.
    void run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) engine->update(dt);
    }

    PaintRecorder listener;
};

TEST_F(Particles, EngineMakesTheFixedGlobalPool) {
    startLevel("", "");
    ASSERT_NE(pool(), nullptr);
    EXPECT_EQ(pool()->name(), String("VeskParticleGlobalPool"));
    EXPECT_EQ(pool()->freeCount(), 100);
    // Growth of 0 keeps the pool at its hundred particles, shared between the emitters of a scene.
    // Tests that ask for more rely on this limit.
    EXPECT_EQ(pool()->growBy(), 0);
}

TEST_F(Particles, EmitterLoadsOffWithItsAttributes) {
    startLevel(kStill,
               R"(<EMITTER id="e" behaviour="still" type="LINE" rate="7.5" lifetime="2" x="10" y="20" x1="110" y1="70"/>
                          <EMITTER id="plain"/>
                          <EMITTER id="odd" type="spiral" behaviour="still"/>
                          <EMITTER id="lost" behaviour="nothing"/>)");
    VeskEmitter* e = emitter("e");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isEmitting());
    EXPECT_FLOAT_EQ(e->rate(), 7.5f);
    EXPECT_FLOAT_EQ(e->lifetime(), 2);
    EXPECT_NE(e->behaviour(), nullptr);
    ASSERT_NE(e->region(), nullptr);
    // The type is matched whatever its case: LINE here and line in the spawn test both give this
    // shape.
    EXPECT_EQ(e->region()->shape(), VeskRegion::Line);
    // The size is the end point minus the start point: 110 - 10 = 100 across and 70 - 20 = 50
    // down.
    EXPECT_EQ(e->region()->width(), 100);
    EXPECT_EQ(e->region()->height(), 50);

    VeskEmitter* plain = emitter("plain");
    ASSERT_NE(plain, nullptr);
    // An emitter with no attributes gets five particles a second, a point as its shape and
    // lifetime 0. Zero means no time limit: the rate test below runs such an emitter for five
    // seconds and it keeps releasing.
    EXPECT_FLOAT_EQ(plain->rate(), 5);
    EXPECT_FLOAT_EQ(plain->lifetime(), 0);
    ASSERT_NE(plain->region(), nullptr);
    EXPECT_EQ(plain->region()->shape(), VeskRegion::Point);
    EXPECT_EQ(plain->behaviour(), nullptr);

    // An unknown shape leaves the emitter without a region: it never emits.
    VeskEmitter* odd = emitter("odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->region(), nullptr);
    odd->start();
    // Three seconds at the default rate would make about fifteen particles, and the behaviour is
    // valid here, so a count of zero comes from the missing region.
    run(30, 0.1f);
    EXPECT_EQ(odd->particleCount(), 0);
    // A behaviour id that names nothing: no behaviour, nothing emitted.
    VeskEmitter* lost = emitter("lost");
    EXPECT_EQ(lost->behaviour(), nullptr);
    lost->start();
    run(10, 0.1f);
    EXPECT_EQ(lost->particleCount(), 0);
    // The pool is checked as well as the emitters' lists, since a particle taken out but never
    // listed would show up here and nowhere else.
    EXPECT_EQ(pool()->activeCount(), 0);
}

TEST_F(Particles, RateFiveAtSixtyFramesReleasesEveryFifthOfASecond) {
    startLevel(kStill, R"(<EMITTER id="e" behaviour="still" rate="5"/>)");
    VeskEmitter* e = emitter("e");
    e->start();
    int firstFrame = -1;
    std::vector<int> releaseFrames;
    int previous = 0;
    for (int frame = 1; frame <= 300; ++frame) {
        engine->update(1.0f / 60);
        const int now = e->particleCount();
        if (now > previous) releaseFrames.push_back(frame);
        // Time left over from one release must not pile up into two particles in a single frame.
        EXPECT_LE(now - previous, 1) << "frame " << frame;
        if (firstFrame < 0 && now > 0) firstFrame = frame;
        previous = now;
    }
    // 0.2 s is frame 12; summing 1/60 in floats may land just short of it.
    EXPECT_GE(firstFrame, 12);
    EXPECT_LE(firstFrame, 13);
    // 300 frames are five seconds, which is 25 releases at 0.2 s each. The last falls due right at
    // the end, so float rounding may push it past the final frame and leave 24.
    ASSERT_GE(releaseFrames.size(), 24u);
    EXPECT_LE(releaseFrames.size(), 25u);
    for (size_t i = 1; i < releaseFrames.size(); ++i) {
        // The exact gap is 0.2 * 60 = 12 frames. One frame either way allows for the rounding of
        // the summed frame times.
        EXPECT_GE(releaseFrames[i] - releaseFrames[i - 1], 11);
        EXPECT_LE(releaseFrames[i] - releaseFrames[i - 1], 13);
    }
}

TEST_F(Particles, LifetimeEmitsUntilTheFrameItRunsOutThenStops) {
    startLevel(kStill, R"(<EMITTER id="e" behaviour="still" rate="16" lifetime="2"/>
                          <EMITTER id="f" behaviour="still" rate="16" lifetime="0.2"/>)");
    VeskEmitter* e = emitter("e");
    e->start();
    // Sixteenth-second frames are exact in floats: one particle a frame. The
    // 32nd frame uses up the two seconds (exactly zero left) and still emits.
    const float dt = 1.0f / 16;
    run(31, dt);
    EXPECT_TRUE(e->isEmitting());
    EXPECT_EQ(e->particleCount(), 31);
    run(1, dt);
    EXPECT_FALSE(e->isEmitting());
    EXPECT_EQ(e->particleCount(), 32);
    // More than a second passes with the emitter off. The count stays at 32 because it releases
    // nothing, and its particles live for 100 seconds, so none expire either.
    run(20, dt);
    EXPECT_EQ(e->particleCount(), 32);

    // A new start runs for the lifetime again; stop ends it at once.
    e->start();
    run(2, dt);
    // Earlier particles stay listed across a restart, so two more frames give 32 + 2 = 34.
    EXPECT_EQ(e->particleCount(), 34);
    e->stop();
    run(4, dt);
    EXPECT_EQ(e->particleCount(), 34);

    // A lifetime that does not land on zero: the frame that goes below it
    // still emits.
    VeskEmitter* f = emitter("f");
    f->start();
    // Three frames use 0.1875 of the 0.2 seconds and leave 0.0125, so the emitter is still on. The
    // fourth takes the rest to -0.05, releases its particle and then switches off, which makes
    // four.
    run(3, dt);
    EXPECT_TRUE(f->isEmitting());
    run(1, dt);
    EXPECT_FALSE(f->isEmitting());
    EXPECT_EQ(f->particleCount(), 4);
}

TEST_F(Particles, EqualDistributionBurstSpreadsFromMaximumDown) {
    startLevel(R"(<BEHAVIOUR id="ring" lifetime="5" image="pic.png">
                    <MOTION type="polarEqualDistribution" direction.min="0" direction.max="360" speed="100"/>
                  </BEHAVIOUR>)",
               R"(<EMITTER id="e" behaviour="ring" x="300" y="200"/>)");
    VeskEmitter* e = emitter("e");
    // The range is divided by the number asked for in one call, 360 / 4 = 90 degrees apart. Four
    // requests of one particle would not be the same test.
    e->requestParticles(4, 0, 0);
    ASSERT_EQ(e->particleCount(), 4);
    // 360, 270, 180 and 90 degrees; 0 degrees is up the screen.
    const float expected[4][2] = {{0, -100}, {-100, 0}, {0, 100}, {100, 0}};
    // With y growing downwards, a direction d gives the velocity (100 sin d, -100 cos d). For 270
    // degrees that is (-100, 0), to the left. The tolerance covers sines and cosines that do not
    // come out at exactly zero.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(e->particleAt(i)->velocityX(), expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(e->particleAt(i)->velocityY(), expected[i][1], 1e-3f) << i;
    }
    // They move from the requested point.
    engine->update(0.1f);
    // Positions are relative to the emitter: 100 a second for 0.1 s gives 10, not 310, although
    // the emitter stands at x 300.
    EXPECT_NEAR(e->particleAt(3)->x(), 10, 1e-3f);
    EXPECT_NEAR(e->particleAt(0)->y(), -10, 1e-3f);
}

TEST_F(Particles, ExhaustedPoolGivesFewerParticlesAndNothingIsMadeUp) {
    startLevel(kStill, R"(<EMITTER id="a" behaviour="still"/><EMITTER id="b" behaviour="still" rate="10"/>)");
    // A request larger than the pool is filled as far as possible, not refused: 100 of the 150 are
    // handed out.
    emitter("a")->requestParticles(150, 0, 0);
    EXPECT_EQ(emitter("a")->particleCount(), 100);
    EXPECT_EQ(pool()->freeCount(), 0);
    EXPECT_EQ(pool()->totalCount(), 100);

    VeskEmitter* b = emitter("b");
    b->start();
    run(5, 0.1f);  // five particles due, none to be had
    EXPECT_EQ(b->particleCount(), 0);
    // At rate 10 one particle is due each 0.1 s. The accumulator stays below that because due time
    // is used up even when the pool has nothing to give. Otherwise the missed particles would come
    // out in one burst as soon as some were free.
    EXPECT_LT(b->accumulator(), 0.1f);
}

TEST_F(Particles, ExpiredParticlesGoBackToThePoolAndAreReused) {
    startLevel(R"(<BEHAVIOUR id="short" lifetime="1" image="pic.png"/>)", R"(<EMITTER id="e" behaviour="short"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(30, 0, 0);
    EXPECT_EQ(pool()->activeCount(), 30);
    // A sixteenth is exact in binary, so the sum is exactly 0.9375 here and exactly 1 after one
    // more frame. That tests the boundary itself: age equal to the lifetime already counts as
    // expired.
    run(15, 1.0f / 16);
    EXPECT_EQ(e->particleCount(), 30);
    run(1, 1.0f / 16);  // age reaches the lifetime
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_EQ(pool()->activeCount(), 0);
    EXPECT_EQ(pool()->freeCount(), 100);
    // The same objects come out again.
    e->requestParticles(100, 0, 0);
    // Taking the full hundred succeeds only if the thirty expired particles really came back, as
    // the total may not rise.
    EXPECT_EQ(e->particleCount(), 100);
    EXPECT_EQ(pool()->totalCount(), 100);
}

TEST_F(Particles, ParticlesKeepLivingWhileTheirScreenIsHidden) {
    startLevel(R"(<BEHAVIOUR id="short" lifetime="1" image="pic.png"/>)",
               R"(<EMITTER id="e" behaviour="short" rate="10"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(5, 0, 0);
    e->start();
    engine->root()->setVisible(false);
    // Two seconds outlast the one-second lifetime of the five requested particles. Had the emitter
    // run at rate 10, particles less than a second old would still be listed at the end.
    run(20, 0.1f);
    // The emitter did not run (its screen is hidden) but the particles expired.
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_FLOAT_EQ(e->accumulator(), 0);
}

TEST_F(Particles, PoolReleaseAllIsSeenByTheEmitterThatListedThem) {
    startLevel(kStill, R"(<EMITTER id="a" behaviour="still"/><EMITTER id="b" behaviour="still"/>)");
    VeskEmitter* a = emitter("a");
    VeskEmitter* b = emitter("b");
    a->requestParticles(5, 0, 0);
    // The pool is emptied without going through the emitter, so a still has these five in its own
    // records when b is handed the same objects.
    pool()->releaseAll();
    b->requestParticles(5, 0, 0);  // the same five objects
    // Being active is not enough for a particle to count as a's: these are active again, but now
    // belong to b. If a went by that alone, both emitters would claim them and draw them twice.
    EXPECT_EQ(a->particleCount(), 0);
    EXPECT_EQ(b->particleCount(), 5);
    // Only b draws them.
    const auto& calls = paintFrame();
    // A particle is a quad of two triangles, so half the primitive count gives the number of
    // pictures, even when several share one draw call. Five particles make ten triangles.
    int textured = 0;
    for (const auto& c : calls)
        if (c.texture) textured += c.primitiveCount / 2;
    EXPECT_EQ(textured, 5);
}

TEST_F(Particles, DeletedEmitterReturnsItsLiveParticles) {
    startLevel(kStill, "");
    // This emitter is created by hand and belongs to no screen, so the test owns it and can delete
    // it while its particles are alive.
    auto* e = new VeskEmitter();
    e->setBehaviour(engine->find("still", VeskTypeBehaviour));
    e->requestParticles(7, 0, 0);
    EXPECT_EQ(pool()->activeCount(), 7);
    delete e;
    // Deleting has to hand the particles back, since with a fixed pool they would otherwise be
    // lost to the other emitters.
    EXPECT_EQ(pool()->activeCount(), 0);
    run(1, 0.1f);  // nothing points at the deleted emitter any more
    EXPECT_EQ(pool()->freeCount(), 100);
}

// Where particles appear for each spawn shape, relative to the emitter.
TEST_F(Particles, SpawnPointsFollowTheRegionShape) {
    startLevel(kStill, R"(<EMITTER id="point" behaviour="still" x="400" y="300" rate="100"/>
                          <EMITTER id="line" behaviour="still" type="line" x="400" y="300" x1="500" y1="250" rate="100"/>
                          <EMITTER id="ring" behaviour="still" type="ellipse" outlineOnly="true" x="400" y="300" x1="600" y1="400" rate="100"/>
                          <EMITTER id="disc" behaviour="still" type="ellipse" x="400" y="300" x1="600" y1="400" rate="100"/>
                          <EMITTER id="box" behaviour="still" type="rect" x="400" y="300" x1="500" y1="350" rate="100"/>
                          <EMITTER id="frame" behaviour="still" type="rect" outlineOnly="true" x="400" y="300" x1="500" y1="350" rate="100"/>)");
    struct Case {
        const char* id;
        // The coordinates are relative to the emitter. A plain function pointer is enough because
        // the lambdas in the table capture nothing.
        bool (*inside)(float x, float y);
    };
    // The limits come from the attributes. The line drops -50 over 100, so y = -x / 2. The
    // ellipses are 200 by 100 and centred on the emitter, giving half axes of 100 and 50. The
    // rectangles instead start at the emitter and reach 100 right and 50 down.
    const Case cases[] = {
        {"point", [](float x, float y) { return x == 0 && y == 0; }},
        {"line", [](float x, float y) { return x >= 0 && x <= 100 && std::fabs(y + x / 2) < 0.01f; }},
        {"ring", [](float x, float y) { return std::fabs((x / 100) * (x / 100) + (y / 50) * (y / 50) - 1) < 0.01f; }},
        {"disc", [](float x, float y) { return (x / 100) * (x / 100) + (y / 50) * (y / 50) <= 1.0001f; }},
        {"box", [](float x, float y) { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }},
        {"frame",
         [](float x, float y) {
             const bool inBox = x >= 0 && x <= 100 && y >= 0 && y <= 50;
             // The box test is needed too, because x == 0 alone also holds for points far above or
             // below the rectangle.
             return inBox && (x == 0 || x == 100 || y == 0 || y == 50);
         }},
    };
    for (const Case& c : cases) {
        // Each case takes 50 of the 100 particles and they live for 100 seconds, so without this
        // the third shape would find the pool empty.
        pool()->releaseAll();
        VeskEmitter* e = emitter(c.id);
        ASSERT_NE(e, nullptr) << c.id;
        e->start();
        // Updating the emitter directly leaves the other emitters and the engine's frame out of
        // it. Half a second at rate 100 releases all fifty in a single call.
        e->update(0.5f);  // fifty particles
        e->stop();
        ASSERT_EQ(e->particleCount(), 50) << c.id;
        for (int i = 0; i < 50; ++i) {
            const VeskParticle* p = e->particleAt(i);
            EXPECT_TRUE(c.inside(p->x(), p->y())) << c.id << " at " << p->x() << ", " << p->y();
        }
    }
}

TEST_F(Particles, ParticleChannelsMoveTurnScaleFadeAndTint) {
    startLevel(R"(<BEHAVIOUR id="b" lifetime="2" image="pic.png" additive="false">
                    <MOTION type="cartesian" velocityX="10" velocityY="-20" accelX="4" dragMultiplier="0"/>
                    <ROTATION type="constant" initial="0.5" speed="1" accel="2"/>
                    <SCALE type="targeted" initial="1" speed="0" target="3"/>
                    <ALPHA type="targeted" initial="1" target="0" startTime="0.5"/>
                    <COLOUR type="randompick" colour0="0x00FF00"/>
                  </BEHAVIOUR>)",
               R"(<EMITTER id="e" behaviour="b"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(1, 5, 6);
    VeskParticle* p = e->particleAt(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isAdditive());
    // The colour in the file has no alpha byte and is made opaque. With one colour to choose from,
    // the random pick has a single outcome.
    EXPECT_EQ(p->colour(), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(p->rotation(), 0.5f);
    // 31 steps make 1.9375 s, just short of the two-second lifetime.
    run(31, 1.0f / 16);
    EXPECT_TRUE(p->isActive());
    run(1, 1.0f / 16);
    // After 2 s in sixteenth steps: x = 5 + 10*2 + 4 * dt^2 * (0 + 1 + ... + 31).
    EXPECT_FALSE(p->isActive());
    // A step moves by the velocity from before its acceleration, which is why the sum starts at 0.
    // It gives 4 * 496 / 256 = 7.75 and so x = 32.75. The values can still be read after expiry
    // because nothing has taken this particle from the pool again.
    EXPECT_NEAR(p->x(), 5 + 20 + 4 * 496 / 256.0f, 1e-3f);
    EXPECT_NEAR(p->y(), 6 - 40, 1e-3f);
    // Scale and alpha reach their targets over their windows (within the
    // step error of integrating in sixteenths).
    EXPECT_NEAR(p->scale(), 3, 0.3f);
    EXPECT_NEAR(p->alpha(), 0, 0.3f);
}

TEST_F(Particles, FromDirectionRotationFollowsTheVelocity) {
    startLevel(R"(<BEHAVIOUR id="b" lifetime="5" image="pic.png">
                    <MOTION type="cartesian" velocityX="10" velocityY="0" accelY="100"/>
                    <ROTATION type="fromDirection"/>
                  </BEHAVIOUR>)",
               R"(<EMITTER id="e" behaviour="b"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(1, 0, 0);
    VeskParticle* p = e->particleAt(0);
    // The angle is set at release, before any update. Moving right gives atan2(0, 10) = 0, and the
    // added quarter turn is there because rotation 0 stands for up the screen.
    EXPECT_NEAR(p->rotation(), static_cast<float>(M_PI / 2), 1e-5f);  // to the right
    engine->update(0.1f);
    // The expected angle uses the velocity after the step, so the rotation must be worked out
    // after the motion in the same update. Taken before it, the angle would lag a frame behind.
    const float expected = std::atan2(p->velocityY(), p->velocityX()) + static_cast<float>(M_PI / 2);
    EXPECT_NEAR(p->rotation(), expected, 1e-5f);
    EXPECT_GT(p->rotation(), static_cast<float>(M_PI / 2));  // turning downwards
}

TEST_F(Particles, TargetedParticlesArriveAtTheirRegion) {
    startLevel(R"(<REGION id="spot" type="point" x="50" y="-30"/>
                  <BEHAVIOUR id="b" lifetime="1" image="pic.png">
                    <MOTION type="targeted" targetId="spot"/>
                  </BEHAVIOUR>)",
               R"(<EMITTER id="e" behaviour="b"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(1, 10, 10);
    VeskParticle* p = e->particleAt(0);
    // The velocity is the distance to the target divided by the lifetime: (50 - 10) / 1 = 40 and
    // (-30 - 10) / 1 = -40.
    EXPECT_NEAR(p->velocityX(), 40, 1e-3f);
    EXPECT_NEAR(p->velocityY(), -40, 1e-3f);
}

TEST_F(Particles, EmitterDrawsParticlesAdditivelyAroundItsPosition) {
    startLevel(R"(<BEHAVIOUR id="glow" lifetime="5" image="corner.png"/>
                  <BEHAVIOUR id="solid" lifetime="5" image="corner.png" additive="false"/>)",
               R"(<EMITTER id="e" behaviour="glow" x="200" y="100" scale="2"/>)");
    VeskEmitter* e = emitter("e");
    e->requestParticles(1, 10, 0);
    // The behaviour is switched between the two requests. The first particle has to keep the
    // additive drawing it was released with, and the second takes the new setting.
    engine->runScript("setEmitterBehaviour('e', 'solid')");
    e->requestParticles(1, -10, 0);
    const auto& calls = paintFrame();
    std::vector<const GfxRecordingDevice::DrawCall*> textured;
    for (const auto& c : calls)
        if (c.texture) textured.push_back(&c);
    ASSERT_EQ(textured.size(), 2u);
    // Additive drawing keeps the full destination colour and adds to it, while normal blending
    // weakens it by the source alpha. The calls come in the order of release.
    EXPECT_EQ(textured[0]->destBlend, static_cast<uint32_t>(GfxBlendOne));
    EXPECT_EQ(textured[1]->destBlend, static_cast<uint32_t>(GfxBlendInvSrcAlpha));
    // The emitter stands at 2 * 200 (positions scale with the component);
    // 16-pixel pictures at twice the size, centred on 400 + 2*10 and 400 - 2*10.
    auto centreX = [&](const GfxRecordingDevice::DrawCall* c) {
        float lo = 1e9f, hi = -1e9f;
        for (const GfxVertex& v : c->vertices) {
            lo = std::min(lo, px(v));
            hi = std::max(hi, px(v));
        }
        // 16 pixels at scale 2 are 32 wide. The slack of about a pixel allows for where the edges
        // are placed.
        EXPECT_NEAR(hi - lo, 32, 1.01f);
        return (lo + hi) / 2;
    };
    EXPECT_NEAR(centreX(textured[0]), 420, 1.01f);
    EXPECT_NEAR(centreX(textured[1]), 380, 1.01f);
    // The additive flag and the alpha have to be put back after the particles, or whatever is
    // painted next would inherit them.
    EXPECT_FALSE(graphics->additive());
    EXPECT_FLOAT_EQ(graphics->alpha(), 1);
}

TEST_F(Particles, ScriptFunctionsDriveEmitters) {
    startLevel(kStill + std::string(R"(<BEHAVIOUR id="other" lifetime="1" image="pic.png"/>)"),
               R"(<EMITTER id="e" behaviour="still" rate="4"/><IMAGE id="img" src="pic.png"/>)", 2);
    VeskEmitter* e = emitter("e");
    engine->runScript("startEmitter('e')");
    EXPECT_TRUE(e->isEmitting());
    engine->runScript("stopEmitter('e')");
    EXPECT_FALSE(e->isEmitting());
    // Positions are truncated and multiplied by the coordinate factor.
    engine->runScript("requestParticles('e', 3.9, 10.7, -4.2)");
    // The count is truncated too, 3.9 to 3. Truncation goes toward zero: 10.7 becomes 10 and then
    // 20, while -4.2 becomes -4 and then -8, where rounding down would give -10.
    ASSERT_EQ(e->particleCount(), 3);
    EXPECT_FLOAT_EQ(e->particleAt(0)->x(), 20);
    EXPECT_FLOAT_EQ(e->particleAt(0)->y(), -8);
    // Wrong types and missing ids change nothing.
    engine->runScript("startEmitter('img') requestParticles('img', 5, 0, 0) setEmitterBehaviour('e', 'img')");
    engine->runScript("setEmitterBehaviour('e', 'nothing') setEmitterBehaviour('e')");
    // An id of the wrong type, an unknown id and a missing argument each leave the old behaviour
    // in place instead of clearing it.
    EXPECT_EQ(e->behaviour(), engine->find("still", VeskTypeBehaviour));
    engine->runScript("setEmitterBehaviour('e', 'other')");
    EXPECT_EQ(e->behaviour(), engine->find("other", VeskTypeBehaviour));
    // The three particles from the valid request are still out, so the request on the image took
    // none and switching the behaviour released none.
    EXPECT_EQ(pool()->activeCount(), 3);
}

TEST_F(Particles, AGlobalEmitterForgetsALevelBehaviourDeletedByALevelChange) {
    struct Case {
        const char* behaviour;
        bool kept;
    } cases[] = {
        {"globalGlow", true},
        {"levelGlow", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        // The old engine goes first, before the content it was built from is replaced for the next
        // case.
        engine.reset();
        content = MemoryContent();
        content.add("global/sky.xml", R"(<VESK><BEHAVIOUR id="globalGlow" lifetime="5" image="pic.png"/>
                                          <SCREEN id="sky"><EMITTER id="spark" rate="20"/></SCREEN></VESK>)");
        content.add("levels/one/screen.xml", R"(<VESK><BEHAVIOUR id="levelGlow" lifetime="5" image="pic.png"/>
                                                 <SCREEN id="one"/></VESK>)");
        content.add("levels/two/screen.xml", R"(<VESK><SCREEN id="two"/></VESK>)");
        start("one", {{"one", "levels/one/"}, {"two", "levels/two/"}});
        VeskEmitter* e = emitter("spark");
        ASSERT_NE(e, nullptr);
        engine->runScript((std::string("setEmitterBehaviour('spark', '") + c.behaviour + "')").c_str());
        ASSERT_NE(e->behaviour(), nullptr);
        ASSERT_EQ(e->behaviour(), engine->find(c.behaviour, VeskTypeBehaviour));

        engine->loadScreenAndDependencies("two");
        // The emitter comes from the global file and survives the level change as the same object.
        // That is what makes a pointer to a level's behaviour dangerous to keep.
        ASSERT_EQ(emitter("spark"), e);
        if (c.kept) {
            EXPECT_EQ(e->behaviour(), engine->find("globalGlow", VeskTypeBehaviour));
        } else {
            EXPECT_EQ(engine->find("levelGlow", VeskTypeBehaviour), nullptr);
            ASSERT_EQ(e->behaviour(), nullptr) << "the level's behaviour is deleted";
        }
        // Frames that update and paint the emitter touch nothing deleted; a
        // kept behaviour still makes particles, a forgotten one none.
        e->reparent(component("two", VeskTypeScreen));
        engine->addUpdatable(e);
        engine->runScript("startEmitter('spark')");
        // At rate 20 one particle falls due per 0.05 s frame. The check below asks for more than
        // zero and not an exact number, so rounding cannot upset it.
        run(10, 0.05f);
        paintFrame();
        EXPECT_EQ(e->particleCount() > 0, c.kept);
    }
}

// ---- regions ------------------------------------------------------------------------------------

TEST_F(Particles, RectIsDrawnCentredButPicksRightAndDown) {
    startLevel("", R"(<RECT id="r" x="10" y="20" width="100" height="50"/>)");
    auto* r = component<VeskRegion>("r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->shape(), VeskRegion::Rect);
    paintFrame();
    // Drawing centres the box on the position: 10 - 50 = -40 and 20 - 25 = -5 for the first
    // corner, 60 and 45 for the opposite one. Picking ignores this and takes the position as the
    // top left corner, hence 10 to 110 and 20 to 70.
    EXPECT_EQ(r->polygon().x(0), -40);
    EXPECT_EQ(r->polygon().y(0), -5);
    EXPECT_EQ(r->polygon().x(2), 60);
    EXPECT_EQ(r->polygon().y(2), 45);
    for (int i = 0; i < 200; ++i) {
        float x = 0, y = 0;
        r->pickPoint(x, y);
        EXPECT_TRUE(x >= 10 && x <= 110 && y >= 20 && y <= 70) << x << ", " << y;
    }
}

TEST_F(Particles, RectGradientRunsTopToBottomOrRightToLeft) {
    startLevel(
        "", R"(<RECT id="h" x="100" y="100" width="100" height="50" handle="TL" colour0="0xFF0000" colour1="0x0000FF"/>
                      <RECT id="v" x="300" y="100" width="100" height="50" handle="TL" colour0="0xFF0000" colour1="0x0000FF" orientation="vertical"/>)");
    EXPECT_FALSE(component<VeskRegion>("h")->isVertical());
    EXPECT_TRUE(component<VeskRegion>("v")->isVertical());
    EXPECT_EQ(component<VeskRegion>("h")->colour0(), 0xFFFF0000u);
    const auto& calls = paintFrame();
    // Colour of the vertex nearest a design point.
    auto colourAt = [&](float x, float y) {
        uint32_t best = 0;
        float bestDistance = 1e9f;
        for (const auto& c : calls)
            for (const GfxVertex& v : c.vertices) {
                const float d = std::fabs(px(v) - x) + std::fabs(py(v) - y);
                // The comparison is strict, so of several vertices at the same distance the first
                // one drawn decides the colour.
                if (d < bestDistance) bestDistance = d, best = v.colour;
            }
        // The nearest vertex proves something only if it lies at the corner asked for. Without
        // this check a missing rectangle would be judged by a neighbour's colour.
        EXPECT_LT(bestDistance, 2) << x << ", " << y;
        return best;
    };
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    const struct {
        float x, y;
        uint32_t colour;
    } corners[] = {
        {100, 100, red},  {200, 100, red},  {100, 150, blue}, {200, 150, blue},  // horizontal: red top
        {300, 100, blue}, {300, 150, blue}, {400, 100, red},  {400, 150, red},   // vertical: blue left
    };
    for (const auto& c : corners) EXPECT_EQ(colourAt(c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST_F(Particles, OutlineRectPicksEachSideEvenly) {
    startLevel("", R"(<RECT id="r" x="0" y="0" width="100" height="60" outlineOnly="true"/>)");
    auto* r = component<VeskRegion>("r");
    // A fixed seed makes runs repeatable for picks that draw on rand.
    std::srand(7);
    int sides[4] = {};
    const int picks = 4000;
    for (int i = 0; i < picks; ++i) {
        float x = 0, y = 0;
        r->pickPoint(x, y);
        // The rows are tested first, so a corner point counts for the top or bottom side.
        if (y == 0)
            ++sides[0];
        else if (y == 60)
            ++sides[1];
        else if (x == 0)
            ++sides[2];
        else if (x == 100)
            ++sides[3];
        else
            ADD_FAILURE() << "inside the rectangle: " << x << ", " << y;
    }
    // An even split is 1000 a side, whatever the side's length. Choosing by length would give
    // about 1250 for the long sides and 750 for the short ones, both outside the margin of 150.
    for (int side : sides) EXPECT_NEAR(side, picks / 4, 150);
}

TEST_F(Particles, RegionShapesFromTagsAndTypes) {
    startLevel(R"(<REGION id="seg" type="LINE" x="0" y="0" x1="100" y1="-50"/>
                  <REGION id="none" type="blob" x="40" y="40"/>)",
               R"(<LINE id="l" x="5" y="5" x1="25" y1="5"/><ELLIPSE id="o" x="50" y="50" width="40" height="20"/>)");
    auto* seg = dynamic_cast<VeskRegion*>(engine->find("seg", VeskTypeRegion));
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->shape(), VeskRegion::Line);
    EXPECT_EQ(seg->width(), 100);
    // The height keeps its sign, so a line can run upwards. Its points then satisfy y = -x / 2.
    EXPECT_EQ(seg->height(), -50);
    for (int i = 0; i < 100; ++i) {
        float x = 0, y = 0;
        seg->pickPoint(x, y);
        EXPECT_NEAR(y, -x / 2, 1e-3f);
        EXPECT_TRUE(x >= 0 && x <= 100);
    }
    auto* none = dynamic_cast<VeskRegion*>(engine->find("none", VeskTypeRegion));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->shape(), VeskRegion::None);
    // Starting from 1 shows that the call really writes zeros. A region of unknown type also
    // ignores its own position of 40, 40.
    float x = 1, y = 1;
    none->pickPoint(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(component<VeskRegion>("l")->shape(), VeskRegion::Line);
    EXPECT_EQ(component<VeskRegion>("l")->width(), 20);
    EXPECT_EQ(component<VeskRegion>("o")->shape(), VeskRegion::Ellipse);
    EXPECT_EQ(component<VeskRegion>("o")->width(), 40);
}

TEST_F(Particles, BehavioursTakeTargetPointsFromRegions) {
    startLevel(R"(<REGION id="spot" type="point" x="50" y="-30"/>
                  <BEHAVIOUR id="byId"><MOTION type="targeted" targetId="spot"/></BEHAVIOUR>
                  <BEHAVIOUR id="inner"><MOTION type="targeted"><REGION type="rect" x="10" y="10" width="20" height="20"/></MOTION></BEHAVIOUR>
                  <BEHAVIOUR id="missing"><MOTION type="targeted" targetId="nowhere"/></BEHAVIOUR>)",
               "");
    auto behaviour = [&](const char* id) { return static_cast<VeskBehaviour*>(engine->find(id, VeskTypeBehaviour)); };
    float x = 0, y = 0;
    // The return value tells whether there is a target at all, so a caller has to check it before
    // using the point.
    ASSERT_TRUE(behaviour("byId")->pickTargetPoint(x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, -30);
    for (int i = 0; i < 50; ++i) {
        // A region nested in the motion serves without an id. Its point is picked inside the
        // rectangle from 10 to 30 on both axes.
        ASSERT_TRUE(behaviour("inner")->pickTargetPoint(x, y));
        EXPECT_TRUE(x >= 10 && x <= 30 && y >= 10 && y <= 30) << x << ", " << y;
    }
    EXPECT_FALSE(behaviour("missing")->pickTargetPoint(x, y));
}

// ---- code paint ---------------------------------------------------------------------------------

TEST_F(Particles, CodePaintCallsTheListenerInTreeOrderWithItsAlpha) {
    startLevel("", R"(<CODEPAINT id="first" paintId="3" value="7" x="10" y="20"/>
                      <IMAGE id="img" src="pic.png" x="300" y="300" alpha="0.5">
                        <CODEPAINT id="inner" paintId="4" x="5" y="6" alpha="0.5"/>
                      </IMAGE>
                      <CODEPAINT id="last" paintId="five" alpha="0.25"/>)");
    EXPECT_EQ(component<VeskPaintCallback>("last")->paintId(), String("five"));
    paintFrame();
    // The inner one is painted between the other two, because the image's children come before the
    // image's next sibling.
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(listener.calls[0].id, 3);
    EXPECT_EQ(listener.calls[0].value, 7);
    EXPECT_EQ(listener.calls[0].x, 10);
    EXPECT_EQ(listener.calls[0].y, 20);
    EXPECT_FLOAT_EQ(listener.calls[0].alpha, 1);
    EXPECT_EQ(listener.calls[1].id, 4);
    // A child's position is added to its parent's: 300 + 5 and 300 + 6. The alphas multiply in the
    // same way, 0.5 * 0.5 = 0.25.
    EXPECT_EQ(listener.calls[1].x, 305);
    EXPECT_EQ(listener.calls[1].y, 306);
    EXPECT_NEAR(listener.calls[1].alpha, 0.25f, 0.01f);
    EXPECT_EQ(listener.calls[2].id, 0);  // not a number
    // This is the component's own alpha alone. If the image's 0.5 were still in force after its
    // children, the result would be 0.125.
    EXPECT_NEAR(listener.calls[2].alpha, 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(graphics->alpha(), 1);
}

TEST_F(Particles, InvisibleCodePaintIsNotPaintedUntilShownAgain) {
    startLevel("", R"(<CODEPAINT id="shown" paintId="1"/>
                      <CODEPAINT id="hidden" paintId="2" visible="false"/>)");
    paintFrame();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].id, 1);

    // Without clearing, the call from the first frame would be counted again with the second.
    listener.calls.clear();
    component<VeskPaintCallback>("hidden")->setVisible(true);
    component<VeskPaintCallback>("shown")->setVisible(false);
    paintFrame();
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].id, 2);
}

}  // namespace
