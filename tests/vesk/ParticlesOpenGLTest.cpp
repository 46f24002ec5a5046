// Real pixels: regions and an emitter's particles drawn through the OpenGL
// device on an offscreen window. The frame is written as a PNG file beside
// the test binary.
#include "OpenGLTestWindow.h"
#include "SceneFixture.h"
#include "vesk/VeskParticle.h"
#include "vesk/components/VeskEmitter.h"

namespace {

class ParticlesOpenGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.open());
        const auto png = solidPng(8, 8);
        ASSERT_NE(Image::fromBytes("dot.png", png.data(), png.size(), true), nullptr);
    }
    void TearDown() override {
        engine.reset();
        gl.close();
    }

    void startLevel(const std::string& objects, const std::string& body) {
        content.addMainScreen(body, objects);
        engine = makeTestEngine(content);
    }

    void frame(const char* png) {
        pixels = paintFrameToPng(*engine, *gl.graphics, 0xFF000000u, png);
        ASSERT_FALSE(pixels.empty());
    }
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * 1280 + static_cast<size_t>(x)] & 0xFFFFFFu;
    }
    static int red(uint32_t c) { return (c >> 16) & 0xFF; }
    static int green(uint32_t c) { return (c >> 8) & 0xFF; }
    static int blue(uint32_t c) { return c & 0xFF; }

    OpenGLTestWindow gl;
    MemoryContent content;
    std::unique_ptr<VeskEngine> engine;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(ParticlesOpenGL, RegionsAndABurstOfParticlesReachTheScreen) {
    startLevel(
        R"(<BEHAVIOUR id="ring" lifetime="5" image="dot.png">
                    <MOTION type="polarEqualDistribution" direction.min="0" direction.max="360" speed="150" dragMultiplier="0"/>
                  </BEHAVIOUR>)",
        R"(<RECT id="h" handle="TL" x="100" y="100" width="200" height="100" colour0="0xFF0000" colour1="0x0000FF"/>
                  <RECT id="v" handle="TL" x="100" y="300" width="200" height="100" colour0="0xFF0000" colour1="0x0000FF" orientation="vertical"/>
                  <ELLIPSE id="disc" handle="TL" x="400" y="100" width="200" height="100" colour0="0xFFFFFF" colour1="0x00FF00"/>
                  <ELLIPSE id="ring" handle="TL" x="400" y="300" width="200" height="100" colour0="0xFFFF00" outlineOnly="true"/>
                  <EMITTER id="burst" behaviour="ring" x="900" y="400"/>)");
    auto* burst = dynamic_cast<VeskEmitter*>(engine->find("burst", VeskTypeEmitter));
    ASSERT_NE(burst, nullptr);
    burst->requestParticles(8, 0, 0);
    for (int i = 0; i < 10; ++i) engine->update(0.1f);  // one second at 150 pixels a second
    frame("particles_gl.png");

    // Top-to-bottom gradient: red at the top, blue at the bottom.
    EXPECT_GT(red(at(200, 103)), 200);
    EXPECT_LT(blue(at(200, 103)), 50);
    EXPECT_GT(blue(at(200, 196)), 200);
    EXPECT_LT(red(at(200, 196)), 50);
    // The vertical one: blue on the left, red on the right.
    EXPECT_GT(blue(at(103, 350)), 200);
    EXPECT_GT(red(at(296, 350)), 200);
    // Filled ellipse: white at the centre, green toward the rim, nothing in
    // the corner of its box.
    EXPECT_GT(red(at(500, 150)), 200);
    EXPECT_GT(green(at(595, 150)), 150);
    EXPECT_LT(red(at(595, 150)), 60);
    EXPECT_EQ(at(403, 103), 0u);
    // Outline ellipse: its rim is lit, its centre is not.
    int rim = 0;
    for (int x = 395; x <= 405; ++x) rim += red(at(x, 350)) > 150 ? 1 : 0;
    EXPECT_GT(rim, 0);
    EXPECT_EQ(at(500, 350), 0u);

    // Eight particles on a ring of radius 150 about (900, 400): up, down,
    // left, right and the diagonals; none at the centre.
    const int spots[8][2] = {{900, 250},  {900, 550}, {750, 400},  {1050, 400},
                             {1006, 294}, {794, 294}, {1006, 506}, {794, 506}};
    for (const auto& s : spots) EXPECT_GT(red(at(s[0], s[1])), 200) << s[0] << ", " << s[1];
    EXPECT_EQ(at(900, 400), 0u);
    EXPECT_EQ(at(900, 320), 0u);
}
