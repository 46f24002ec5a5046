// Movies and frame sets: the four play modes, loop counts, frame intervals,
// the finish steps and their order, switching frame sets, the script
// functions, and content with missing or misplaced parts.

#include <cmath>
#include <sstream>

#include "SceneFixture.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskMovieFrame.h"

namespace {

// Game actions land in the script log ("act:<name>/<value>"), so one log shows
// the order of actions and script calls.
class LoggingListener : public VeskListener {
public:
    void action(const String& name, int value) override {
        if (VeskEngine* e = VeskEngine::instance()) {
            const std::string call = "note('act:" + name.str() + "/" + std::to_string(value) + "')";
            e->runScript(call.c_str());
        }
    }
    void paint(Graphics&, int, int, int, int) override {}
    String textFor(int) override { return String(); }
    float getEngineValue(const String&, float value) override { return value; }
};

// Three frames f0, f1, f2 with pictures of distinct sizes.
std::string threeFrames(const std::string& prefix, const std::string& frameAttributes = "") {
    std::string out;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        out += "<FRAME id=\"" + prefix + n + "\" " + frameAttributes + "><IMAGE src=\"f" + n + ".png\"/></FRAME>";
    }
    return out;
}

class MovieTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        picture("f0.png", 10, 10);
        picture("f1.png", 20, 20);
        picture("f2.png", 30, 30);
    }

    // One screen "main" with the given body, with game actions logged.
    void startMovies(const std::string& body) {
        content.addMainScreen(body);
        engine = makeTestEngine(content, &listener);
    }

    VeskMovie* movie(const char* id = "m") { return component<VeskMovie>(id, VeskTypeMovie); }
    VeskMovieFrameSet* frameSet(const char* id) { return component<VeskMovieFrameSet>(id, VeskTypeFrameSet); }

    // Index of the frame a frame set shows, -1 for none.
    static int shown(VeskMovieFrameSet* set) {
        VeskMovieFrame* f = set->currentFrame();
        return f ? set->indexOfChild(f) : -1;
    }

    // The textures drawn in one painted frame, in order.
    std::vector<GfxTexture*> texturesDrawn() {
        std::vector<GfxTexture*> out;
        for (const auto& call : paintFrame())
            if (call.type == GfxPrimitive::TriangleList && call.texture) out.push_back(call.texture);
        return out;
    }
    static GfxTexture* textureOf(const char* name) {
        Image* image = ImageCache::find(name);
        return image ? image->texture() : nullptr;
    }

    bool run(const std::string& chunk) { return engine->runScript(chunk.c_str()); }

    LoggingListener listener;
};

// ---- play modes and loop counts -----------------------------------------------------------------

TEST_F(MovieTest, PlayModesStepThroughFramesInTheirOrder) {
    // Every update of 0.15 s ends a frame of 0.1 s. The sequence lists the
    // frame shown after each update.
    struct Case {
        const char* mode;
        int loopcount;
        std::vector<int> shown;
        bool playingAfter;
        bool visibleAfter;
    };
    const std::vector<Case> cases = {
        {"FORWARDHOLD", 0, {1, 2, 2, 2, 2, 2, 2, 2}, false, true},
        {"forwardremove", 0, {1, 2, 2, 2, 2, 2, 2, 2}, false, false},
        {"LOOP", 0, {1, 2, 0, 1, 2, 0, 1, 2}, true, true},
        {"LOOP", 2, {1, 2, 0, 1, 2, 2, 2, 2}, false, true},
        {"PINGPONG", 0, {1, 2, 1, 0, 1, 2, 1, 0}, true, true},
        // Each turn counts as a pass; the last frame reached before the
        // count runs out stays shown.
        {"PingPong", 2, {1, 2, 1, 1, 1, 1, 1, 1}, false, true},
        {"LOOP", 1, {1, 2, 2, 2, 2, 2, 2, 2}, false, true},
        // An unknown mode is a loop.
        {"SIDEWAYS", 0, {1, 2, 0, 1, 2, 0, 1, 2}, true, true},
        // A loop count is read only for the looping modes.
        {"FORWARDHOLD", 5, {1, 2, 2, 2, 2, 2, 2, 2}, false, true},
    };
    // All cases side by side: movie m<i> with frame set s<i>.
    std::string body;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string n = std::to_string(i);
        body += "<MOVIE id=\"m" + n + "\" alwaysPlay=\"true\"><FRAMESET id=\"s" + n + "\" interval=\"0.1\" mode=\"" +
                cases[i].mode + "\" loopcount=\"" + std::to_string(cases[i].loopcount) + "\">" +
                threeFrames("f" + n + "_") + "</FRAMESET></MOVIE>";
    }
    startMovies(body);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.mode) + " loopcount " + std::to_string(c.loopcount));
        const std::string n = std::to_string(i);
        VeskMovie* m = movie(("m" + n).c_str());
        VeskMovieFrameSet* s = frameSet(("s" + n).c_str());
        ASSERT_NE(m, nullptr);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(shown(s), 0);
        ASSERT_TRUE(s->isPlaying());
        std::vector<int> seen;
        for (size_t u = 0; u < c.shown.size(); ++u) {
            m->update(0.15f);
            seen.push_back(shown(s));
        }
        EXPECT_EQ(seen, c.shown);
        EXPECT_EQ(s->isPlaying(), c.playingAfter);
        EXPECT_EQ(s->isVisible(), c.visibleAfter);
        // The movie itself keeps playing after its frame set stops.
        EXPECT_TRUE(m->isPlaying());
    }
}

TEST_F(MovieTest, SingleFramePingPongKeepsTurningOnItsOnlyFrame) {
    startMovies(R"(<MOVIE id="m" alwaysPlay="true"><FRAMESET id="s" interval="0.1" mode="PINGPONG" loopcount="3">
                     <FRAME id="only"><IMAGE src="f0.png"/></FRAME></FRAMESET></MOVIE>)");
    VeskMovieFrameSet* s = frameSet("s");
    ASSERT_NE(s, nullptr);
    // Each update is one turn: three turns use up the count.
    for (int u = 0; u < 2; ++u) {
        movie()->update(0.15f);
        EXPECT_EQ(shown(s), 0);
        EXPECT_TRUE(s->isPlaying());
        EXPECT_GE(s->frameIndex(), 0);
    }
    movie()->update(0.15f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(shown(s), 0);
}

// ---- frame timing -----------------------------------------------------------------------------------

TEST_F(MovieTest, FrameIntervalsOverrideTheFrameSetsAndNegativeHoldsForGood) {
    startMovies(R"(<MOVIE id="m" alwaysPlay="true"><FRAMESET id="s" interval="0.1" mode="LOOP">
                     <FRAME id="a"><IMAGE src="f0.png"/></FRAME>
                     <FRAME id="b" interval="0.3"><IMAGE src="f1.png"/></FRAME>
                     <FRAME id="c" interval="-1"><IMAGE src="f2.png"/></FRAME>
                   </FRAMESET></MOVIE>)");
    VeskMovieFrameSet* s = frameSet("s");
    ASSERT_NE(s, nullptr);
    auto updatesUntilLeft = [&](int frame) {
        int n = 0;
        while (shown(s) == frame && n < 1000) {
            movie()->update(0.04f);
            ++n;
        }
        return n;
    };
    // 0.12 s > 0.1 s after three updates; 0.32 s > 0.3 s after eight.
    EXPECT_EQ(updatesUntilLeft(0), 3);
    EXPECT_EQ(updatesUntilLeft(1), 8);
    EXPECT_EQ(updatesUntilLeft(2), 1000);
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(MovieTest, ForwardHoldEndsAfterThreeIntervalsWithLastFrameActionThenFinishAction) {
    startMovies(R"(<MOVIE id="m" alwaysPlay="true"><FRAMESET id="s" interval="0.1" mode="FORWARDHOLD"
                     actiononfinish="DONE">
                     <FRAME id="a" action="A0"><IMAGE src="f0.png"/></FRAME>
                     <FRAME id="b" action="A1"><IMAGE src="f1.png"/></FRAME>
                     <FRAME id="c" action="A2"><IMAGE src="f2.png"/></FRAME>
                   </FRAMESET></MOVIE>)");
    VeskMovieFrameSet* s = frameSet("s");
    ASSERT_NE(s, nullptr);
    clearLog();
    // 0.06 s per update: each 0.1 s frame ends on its second update.
    for (int u = 0; u < 5; ++u) movie()->update(0.06f);
    EXPECT_EQ(log(), "act:A0/0;act:A1/0;");
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(shown(s), 2);
    movie()->update(0.06f);
    EXPECT_EQ(log(), "act:A0/0;act:A1/0;act:A2/0;act:DONE/0;");
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(shown(s), 2);
    for (int u = 0; u < 10; ++u) movie()->update(0.06f);
    EXPECT_EQ(log(), "act:A0/0;act:A1/0;act:A2/0;act:DONE/0;");
}

TEST_F(MovieTest, SetFrameSetIntervalChangesThePaceOfFramesWithoutTheirOwnInterval) {
    startMovies("<MOVIE id=\"m\" alwaysPlay=\"true\"><FRAMESET id=\"s\" interval=\"0.1\">" + threeFrames("f") +
                "</FRAMESET></MOVIE>");
    VeskMovieFrameSet* s = frameSet("s");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(run("setFrameSetInterval('s', 0.5)"));
    EXPECT_FLOAT_EQ(s->interval(), 0.5f);
    for (int u = 0; u < 4; ++u) movie()->update(0.12f);  // 0.48 s
    EXPECT_EQ(shown(s), 0);
    movie()->update(0.12f);
    EXPECT_EQ(shown(s), 1);
    // A movie id is not a frame set: nothing changes.
    ASSERT_TRUE(run("setFrameSetInterval('m', 9)"));
    EXPECT_FLOAT_EQ(s->interval(), 0.5f);
}

// ---- finishing and switching ---------------------------------------------------------------------

TEST_F(MovieTest, FinishStepsRunInOrderAndHandOverToTheSibling) {
    content.add("global/finish.lua", R"(
function introDone(id) note("lua:" .. id .. ":" .. tostring(getMovieFrameSetId("m"))) end
)");
    startMovies(
        "<MOVIE id=\"m\" alwaysPlay=\"true\">"
        "<FRAMESET id=\"intro\" interval=\"0.1\" mode=\"FORWARDHOLD\" actiononfinish=\"INTRO_DONE\" "
        "framesetOnFinish=\"IDLE\" finishLuaFunction=\"introDone\">" +
        threeFrames("i", "action=\"step\"") + "</FRAMESET><FRAMESET id=\"idle\" interval=\"0.1\" mode=\"LOOP\">" +
        threeFrames("d") + "</FRAMESET></MOVIE>");
    VeskMovie* m = movie();
    VeskMovieFrameSet* intro = frameSet("intro");
    VeskMovieFrameSet* idle = frameSet("idle");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->currentFrameSet(), intro);
    // Advance the sibling once so that the hand-over visibly rewinds it.
    idle->start();
    idle->update(0.15f);
    ASSERT_EQ(shown(idle), 1);
    clearLog();
    for (int u = 0; u < 3; ++u) m->update(0.15f);
    // The last frame's action, the finish action, then the script function,
    // which already sees the sibling as the movie's frame set.
    EXPECT_EQ(log(), "act:step/0;act:step/0;act:step/0;act:INTRO_DONE/0;lua:intro:idle;");
    EXPECT_EQ(m->currentFrameSet(), idle);
    EXPECT_TRUE(idle->isPlaying());
    EXPECT_EQ(shown(idle), 0);
    m->update(0.15f);
    EXPECT_EQ(shown(idle), 1);
    EXPECT_EQ(shown(intro), 2);
}

TEST_F(MovieTest, FinishFunctionGetsAnIdWithQuotesAsOneString) {
    content.add("global/finish.lua", R"(function finished(id) note("got " .. id) end)");
    startMovies(R"(<MOVIE id="m" alwaysPlay="true"><FRAMESET id='say "hi"\' interval="0.1"
                     mode="FORWARDHOLD" finishLuaFunction="finished"><FRAME><IMAGE src="f0.png"/></FRAME>
                   </FRAMESET></MOVIE>)");
    clearLog();
    movie()->update(0.15f);
    EXPECT_EQ(log(), "got say \"hi\"\\;");
}

TEST_F(MovieTest, ForwardRemoveDisappearsAndResetShowsItAgainOnItsFirstFrame) {
    startMovies("<MOVIE id=\"m\" initialFrameSet=\"GONE\"><FRAMESET id=\"other\">" + threeFrames("o") +
                "</FRAMESET><FRAMESET id=\"gone\" interval=\"0.1\" mode=\"FORWARDREMOVE\">" + threeFrames("g") +
                "</FRAMESET></MOVIE>");
    VeskMovie* m = movie();
    VeskMovieFrameSet* gone = frameSet("gone");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->currentFrameSet(), gone);
    EXPECT_FALSE(m->isPlaying());
    // Without play nothing moves.
    for (int u = 0; u < 5; ++u) engine->update(0.1f);
    EXPECT_EQ(shown(gone), 0);
    EXPECT_EQ(texturesDrawn(), std::vector<GfxTexture*>{textureOf("f0.png")});

    ASSERT_TRUE(run("playMovie('m')"));
    for (int u = 0; u < 3; ++u) m->update(0.15f);
    EXPECT_FALSE(gone->isVisible());
    EXPECT_TRUE(texturesDrawn().empty());

    ASSERT_TRUE(run("resetMovie('m')"));
    EXPECT_TRUE(gone->isVisible());
    EXPECT_TRUE(m->isVisible());
    EXPECT_EQ(shown(gone), 0);
    EXPECT_EQ(texturesDrawn(), std::vector<GfxTexture*>{textureOf("f0.png")});
    // A reset leaves the stopped frame set stopped.
    m->update(0.15f);
    EXPECT_EQ(shown(gone), 0);
}

TEST_F(MovieTest, OnlyTheCurrentFrameOfTheCurrentFrameSetIsPainted) {
    startMovies("<MOVIE id=\"m\" alwaysPlay=\"true\"><FRAMESET id=\"a\" interval=\"0.1\">" + threeFrames("a") +
                "</FRAMESET><FRAMESET id=\"b\"><FRAME><IMAGE src=\"pic.png\"/></FRAME></FRAMESET></MOVIE>");
    VeskMovie* m = movie();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(texturesDrawn(), std::vector<GfxTexture*>{textureOf("f0.png")});
    m->update(0.15f);
    EXPECT_EQ(texturesDrawn(), std::vector<GfxTexture*>{textureOf("f1.png")});
    ASSERT_TRUE(run("playMovieFrameSet('m', 'B')"));
    EXPECT_EQ(texturesDrawn(), std::vector<GfxTexture*>{textureOf("pic.png")});
    ASSERT_TRUE(run("resetMovie('m', false)"));
    EXPECT_FALSE(m->isVisible());
    EXPECT_TRUE(texturesDrawn().empty());
}

// ---- script functions ---------------------------------------------------------------------------------

TEST_F(MovieTest, ScriptFunctionsPlayResetSwitchAndQuery) {
    startMovies("<MOVIE id=\"m\"><FRAMESET id=\"walk\" interval=\"0.1\">" + threeFrames("w") +
                "</FRAMESET><FRAMESET id=\"jump\" interval=\"0.1\" mode=\"FORWARDHOLD\">" + threeFrames("j") +
                "</FRAMESET></MOVIE><IMAGE id=\"pic\" src=\"pic.png\"/>");
    VeskMovie* m = movie();
    VeskMovieFrameSet* walk = frameSet("walk");
    VeskMovieFrameSet* jump = frameSet("jump");
    ASSERT_NE(m, nullptr);
    clearLog();
    ASSERT_TRUE(run("note(getMovieFrameSetId('m'))"));
    ASSERT_TRUE(run("note(getMovieFrameSetId('pic'))"));  // an image is no movie
    ASSERT_TRUE(run("note(getMovieFrameSetId('nothing'))"));
    EXPECT_EQ(log(), "walk;nil;nil;");

    ASSERT_TRUE(run("playMovie('pic')"));
    EXPECT_FALSE(m->isPlaying());
    ASSERT_TRUE(run("playMovie('m')"));
    EXPECT_TRUE(m->isPlaying());
    EXPECT_TRUE(walk->isPlaying());
    m->update(0.15f);
    EXPECT_EQ(shown(walk), 1);

    ASSERT_TRUE(run("playMovieFrameSet('m', 'JUMP')"));
    EXPECT_EQ(m->currentFrameSet(), jump);
    m->update(0.15f);
    EXPECT_EQ(shown(jump), 1);
    // An id no frame set has restarts the current one.
    ASSERT_TRUE(run("playMovieFrameSet('m', 'fly')"));
    EXPECT_EQ(m->currentFrameSet(), jump);
    EXPECT_EQ(shown(jump), 0);
    EXPECT_TRUE(jump->isPlaying());

    // Reset goes back to the first frame set, rewound; it does not stop it.
    m->update(0.15f);
    ASSERT_TRUE(run("resetMovie('m')"));
    EXPECT_EQ(m->currentFrameSet(), walk);
    EXPECT_EQ(shown(walk), 0);
    EXPECT_TRUE(m->isPlaying());
    m->update(0.15f);
    EXPECT_EQ(shown(walk), 1);
}

TEST_F(MovieTest, AlwaysPlayMoviesRunWithTheEngineAndOthersWaitForAScript) {
    startMovies("<MOVIE id=\"auto\" alwaysPlay=\"true\"><FRAMESET id=\"sa\" interval=\"0.05\">" + threeFrames("a") +
                "</FRAMESET></MOVIE><MOVIE id=\"still\"><FRAMESET id=\"ss\" interval=\"0.05\">" + threeFrames("s") +
                "</FRAMESET></MOVIE>");
    VeskMovieFrameSet* sa = frameSet("sa");
    VeskMovieFrameSet* ss = frameSet("ss");
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(ss, nullptr);
    engine->update(0.08f);
    EXPECT_EQ(shown(sa), 1);
    EXPECT_EQ(shown(ss), 0);
    ASSERT_TRUE(run("playMovie('still')"));
    engine->update(0.08f);
    EXPECT_EQ(shown(sa), 2);
    EXPECT_EQ(shown(ss), 1);
}

// ---- motion on a movie -------------------------------------------------------------------------------

TEST_F(MovieTest, TargetMotionOnAMovieAdvancesTwicePerFrame) {
    startMovies("<MOVIE id=\"m\" x=\"100\" y=\"100\"><FRAMESET id=\"s\">" + threeFrames("f") + "</FRAMESET></MOVIE>");
    VeskMovie* m = movie();
    ASSERT_NE(m, nullptr);
    m->createTargetMotion(2.0f, 300, 100, 0, 0, String());
    ASSERT_TRUE(m->isBeingControlled());
    for (int u = 0; u < 10; ++u) engine->update(0.05f);
    EXPECT_NEAR(m->x(), 200, 1);  // half the way after a quarter of the time
    for (int u = 0; u < 10; ++u) engine->update(0.05f);
    EXPECT_NEAR(m->x(), 300, 0.5);
}

// ---- damaged and missing content ------------------------------------------------------------------

TEST_F(MovieTest, MoviesWithoutFrameSetsOrFramesDoNothing) {
    startMovies(R"(<MOVIE id="empty" alwaysPlay="true"/>
                   <MOVIE id="named" initialFrameSet="missing" alwaysPlay="true"><FRAMESET id="n1"/></MOVIE>
                   <MOVIE id="hollow" alwaysPlay="true"><FRAMESET id="h" interval="0" finishLuaFunction="boom"
                     actiononfinish="X"/></MOVIE>
                   <MOVIE id="odd" alwaysPlay="true"><TEXT id="stray"/><FRAMESET id="o">
                     <IMAGE id="loose" src="f0.png"/><FRAME id="of"><IMAGE src="nowhere.png"/></FRAME>
                   </FRAMESET></MOVIE>)");
    for (const char* id : {"empty", "named", "hollow", "odd"}) {
        SCOPED_TRACE(id);
        ASSERT_NE(movie(id), nullptr);
    }
    EXPECT_EQ(movie("empty")->currentFrameSet(), nullptr);
    // The named initial frame set does not exist: none is chosen.
    EXPECT_EQ(movie("named")->currentFrameSet(), nullptr);
    EXPECT_EQ(movie("hollow")->currentFrameSet(), frameSet("h"));
    // Only frame sets in movies, frames in frame sets.
    EXPECT_EQ(movie("odd")->childCount(), 1);
    EXPECT_EQ(frameSet("o")->childCount(), 1);
    EXPECT_EQ(engine->find("stray", VeskTypeText), nullptr);

    clearLog();
    for (int u = 0; u < 5; ++u) engine->update(0.1f);
    paintFrame();
    for (const char* chunk : {"playMovie('empty')", "resetMovie('empty', false)", "playMovieFrameSet('empty', 'x')",
                              "note(getMovieFrameSetId('empty'))", "playMovieFrameSet('named')", "playMovie('hollow')",
                              "note(getMovieFrameSetId('hollow'))"})
        EXPECT_TRUE(run(chunk)) << chunk;
    for (int u = 0; u < 5; ++u) engine->update(0.1f);
    // The empty frame set never finishes, so neither its action nor its
    // function runs.
    EXPECT_EQ(log(), "nil;h;");
    // A frame whose picture is missing still steps and paints its placeholder.
    EXPECT_EQ(shown(frameSet("o")), 0);
    EXPECT_FALSE(texturesDrawn().empty());
}

TEST_F(MovieTest, AFrameSetMovedOutOfItsMovieIsNoLongerUsed) {
    startMovies("<MOVIE id=\"m\" alwaysPlay=\"true\"><FRAMESET id=\"s\" interval=\"0.1\">" + threeFrames("f") +
                "</FRAMESET></MOVIE>");
    VeskMovie* m = movie();
    VeskMovieFrameSet* s = frameSet("s");
    ASSERT_NE(s, nullptr);
    s->detach();
    EXPECT_EQ(m->currentFrameSet(), nullptr);
    m->update(0.15f);
    EXPECT_EQ(shown(s), 0);
    EXPECT_TRUE(texturesDrawn().empty());
    // Frames taken out of a frame set are skipped as well.
    VeskComponent* f0 = s->childAt(0);
    f0->detach();
    EXPECT_EQ(s->currentFrame(), nullptr);
    s->update(0.15f);
    EXPECT_NE(s->currentFrame(), nullptr);
}

TEST_F(MovieTest, ClonesKeepOnlyTheirSettings) {
    startMovies(R"(<MOVIE id="m" alwaysPlay="true" initialFrameSet="s"><FRAMESET id="s" interval="0.25"
                     mode="PINGPONG" loopcount="4" actiononfinish="FIN" framesetOnFinish="s"
                     finishLuaFunction="f"><FRAME><IMAGE src="f0.png"/></FRAME></FRAMESET></MOVIE>)");
    std::unique_ptr<VeskObject> movieCopy(movie()->clone());
    auto* mc = dynamic_cast<VeskMovie*>(movieCopy.get());
    ASSERT_NE(mc, nullptr);
    EXPECT_TRUE(mc->id().isEmpty());
    EXPECT_EQ(mc->childCount(), 0);
    EXPECT_FALSE(mc->isPlaying());
    EXPECT_TRUE(mc->initialFrameSet().isEmpty());

    std::unique_ptr<VeskObject> setCopy(frameSet("s")->clone());
    auto* sc = dynamic_cast<VeskMovieFrameSet*>(setCopy.get());
    ASSERT_NE(sc, nullptr);
    EXPECT_FLOAT_EQ(sc->interval(), 0.25f);
    EXPECT_EQ(sc->mode(), VeskFrameSetPingPong);
    EXPECT_EQ(sc->loopCount(), 4);
    EXPECT_EQ(sc->actionOnFinish().str(), "FIN");
    EXPECT_TRUE(sc->framesetOnFinish().isEmpty());
    EXPECT_TRUE(sc->finishLuaFunction().isEmpty());
    EXPECT_FALSE(sc->isPlaying());
    EXPECT_EQ(sc->childCount(), 0);
    sc->start();
    sc->update(1);  // no frames: nothing to step
    EXPECT_EQ(sc->frameIndex(), 0);
}

}  // namespace
