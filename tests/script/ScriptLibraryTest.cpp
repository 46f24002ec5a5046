// The script function library driven from Lua over small scenes: coordinate
// factors, texts, screens and transitions, scale animations, unknown ids and
// the order in which the names are registered.

#include "SceneFixture.h"
#include "text/GfxFont.h"
#include "vesk/ScriptLibrary.h"
#include "vesk/VeskAnimation.h"
#include "vesk/components/VeskImage.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

extern "C" {
#include <lua.h>
}

#include <set>
#include <sstream>

namespace {

// capture(...) keeps every value of a call, nils included; described()
// prints them as "a,b,c" (texts quoted, numbers with six digits).
const char* kCaptureScript = R"(
function capture(...) return { n = select('#', ...), ... } end
function describe(t)
  local parts = {}
  for i = 1, t.n do
    local v = t[i]
    if type(v) == "string" then parts[i] = "'" .. v .. "'"
    elseif type(v) == "number" then parts[i] = string.format("%.6g", v)
    else parts[i] = tostring(v) end
  end
  return table.concat(parts, ",")
end
function described() return describe(R) end
)";

// Records what the scene engine asks of the game.
class RecordingListener : public VeskListener {
public:
    // Kept as "name=value" in the order of the calls, so a test compares the whole sequence at
    // once.
    void action(const String& name, int value) override { actions.push_back(name.str() + "=" + std::to_string(value)); }
    void paint(Graphics&, int, int, int, int) override {}
    String textFor(int) override { return String(); }
    // The fixed answer of 42.5 shows a test that a value came from the game and is not the number
    // the script passed in. The passed number is recorded as an integer.
    float getEngineValue(const String& name, float value) override {
        values.push_back(name.str() + "=" + std::to_string(static_cast<int>(value)));
        return 42.5f;
    }
    std::vector<std::string> actions, values;
};

// One row for eval(): a Lua expression and the comma-separated text that describes all the values
// it returns.
struct EvalCase {
    const char* call;
    const char* expected;
};

// A global, since the hook is a plain function without access to the fixture. It outlives the
// tests, so SetUp sets it back to 0.
int stopAllCount = 0;
void countStopAll() { ++stopAllCount; }

// Builds a small game from texts and drives it through Lua. A test calls scene() or
// startWithListener() to create the engine, then run() for statements, eval() for expressions
// whose values matter, and frames() to let time pass. The helpers use the engine without checking
// it, so nothing but content may be touched before the start.
class ScriptLibraryTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // Added before an engine exists. The tests use capture() and described() without loading
        // them, so they depend on the engine running the scripts under global/ at its start.
        content.add("global/capture.lua", kCaptureScript);
        stopAllCount = 0;
    }

    // The fixture's start with a listener attached.
    void startWithListener(const std::string& initial, const std::vector<ScreenEntry>& screens) {
        // The start document gets one SCREENDEF for each entry, holding its coordinate factor and
        // the directory its files are loaded from. It has to be in the content before the engine
        // is created below.
        std::string init = "<INIT initial=\"" + initial + "\">";
        for (const ScreenEntry& s : screens)
            init += "<SCREENDEF id=\"" + s.id + "\" rescale=\"" + std::to_string(s.rescale) + "\"><LOADPATH dir=\"" +
                    s.path + "\"/></SCREENDEF>";
        init += "</INIT>";
        content.add("initStart/veskinit.xml", init);
        VeskEngineOptions options;
        options.content = &content;
        options.listener = &listener;
        options.setWindowTitle = [this](const char* t) { titles.push_back(t); };
        engine = std::make_unique<VeskEngine>(options);
        // The Lua host belongs to the engine, so the hooks can be set only now. With stopAllSounds
        // as the one hook filled in, the other sound functions do nothing in these tests.
        ScriptSoundHooks hooks;
        hooks.stopAllSounds = countStopAll;
        engine->lua().setSoundHooks(hooks);
    }
    // One screen "main" with coordinate factor `factor` and the given body.
    void scene(const std::string& body, float factor = 1) {
        content.add("levels/main/screen.xml", "<VESK><SCREEN id=\"main\">" + body + "</SCREEN></VESK>");
        startWithListener("main", {{"main", "levels/main/", factor}});
    }

    // Runs a call and describes every value it returned; "<error>" when the
    // script raised an error.
    std::string eval(const std::string& call) {
        // The call is placed inside capture(...), so it must be an expression and not a statement.
        // Its values are kept in the global R, which described() reads in a second call. A
        // function that returns nothing gives an empty text, while one that returns nil gives
        // "nil".
        if (!engine->runScript(("R = capture(" + call + ")").c_str())) return "<error>";
        const char* out = nullptr;
        if (!engine->lua().callFunction("described", ">s", &out) || !out) return "<no result>";
        return out;
    }
    void expectEvals(std::initializer_list<EvalCase> cases) {
        // These checks are not fatal, so one wrong row does not hide the rows after it; the call
        // itself is printed to tell them apart.
        for (const EvalCase& c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;
    }
    void run(const std::string& script) { ASSERT_TRUE(engine->runScript(script.c_str())) << script; }
    // At the default step 20 frames make a second, so the frames(40) used for screen changes
    // stands for two seconds.
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine->update(dt);
    }

    RecordingListener listener;
};

// Checks a table of calls and the values each returns.
#define EXPECT_EVALS(...) expectEvals({__VA_ARGS__})

// ---- coordinate factor ---------------------------------------------------------------------

TEST_F(ScriptLibraryTest, PositionsAreDividedByTheCoordinateFactorUnlessScaledIsFalse) {
    scene(R"(<BUTTON id="btn" x="100" y="50"><IMAGE id="img" src="pic.png"/></BUTTON>)", 2);
    ASSERT_FLOAT_EQ(component("btn")->x(), 200) << "stored multiplied by the factor";
    // The stored 200, 100 is divided by 2. Only the boolean false turns the division off: a
    // missing argument, true and the text 'no' all leave it on.
    EXPECT_EVALS({"getComponentPosition('btn')", "100,50"}, {"getComponentPosition('btn', true)", "100,50"},
                 {"getComponentPosition('btn', 'no')", "100,50"},  // not a boolean: scaled
                 {"getComponentPosition('btn', false)", "200,100"},
                 {"getVeskComponentPosition('btn', false)", "200,100"}, {"getRescale()", "2"});

    // The setter is the inverse of the getter: 30, 40 is stored as 60, 80, and with false it is
    // stored as given.
    run("setComponentPosition('btn', 30, 40)");
    EXPECT_FLOAT_EQ(component("btn")->x(), 60);
    EXPECT_FLOAT_EQ(component("btn")->y(), 80);
    run("setComponentPosition('btn', 30, 40, false)");
    EXPECT_FLOAT_EQ(component("btn")->x(), 30);
    EXPECT_FLOAT_EQ(component("btn")->y(), 40);

    run("setComponentPosition('btn', 300, 200)");  // stored at 600, 400
    // The button now stands at 600, 400 and its picture covers 550 to 650 by 375 to 425. The point
    // 320, 210 becomes 640, 420 and hits, while 600, 400 becomes 1200, 800 and misses.
    paintFrame();
    // pic.png is 100 x 50, centred on the button.
    EXPECT_EVALS({"getComponentRealPosition('btn')", "300,200"}, {"getComponentRealPosition('btn', false)", "600,400"},
                 {"getComponentDimensions('btn')", "100,50"},  // its first child's
                 {"isPointInsideComponent('btn', 300, 200)", "true"},
                 {"isPointInsideComponent('btn', 320, 210)", "true"},    // 640, 420: inside
                 {"isPointInsideComponent('btn', 600, 400)", "false"});  // not multiplied again
}

TEST_F(ScriptLibraryTest, CoordinateFactorZeroReadsAsOne) {
    // A factor of 0 from content would send every position to 0 (or to
    // infinity on the way out); the functions take it as 1.
    scene(R"(<BUTTON id="btn"><IMAGE id="img" src="pic.png"/></BUTTON>)", 0);
    // With the factor read as 1 the position is stored unchanged; a plain multiplication would
    // have put the button at 0, 0.
    run("setComponentPosition('btn', 300, 200)");
    EXPECT_FLOAT_EQ(component("btn")->x(), 300);
    EXPECT_FLOAT_EQ(component("btn")->y(), 200);
    // The picture covers 250 to 350 by 175 to 225, so 340, 220 is inside, and 360, 200 lies 10
    // beyond the right edge.
    paintFrame();
    // pic.png is 100 x 50, centred on the button at 300, 200.
    EXPECT_EVALS({"getComponentPosition('btn')", "300,200"}, {"getComponentRealPosition('btn')", "300,200"},
                 {"isPointInsideComponent('btn', 300, 200)", "true"},
                 {"isPointInsideComponent('btn', 340, 220)", "true"},
                 {"isPointInsideComponent('btn', 0, 0)", "false"},  // not every point taken to 0, 0
                 {"isPointInsideComponent('btn', 360, 200)", "false"});
}

TEST_F(ScriptLibraryTest, RunningScaleAnimationReportsAndMovesTheRestingPosition) {
    scene(R"(<TEXT id="t" text="x" x="100" y="80"/>)", 2);
    run("scaleInComponent('t')");
    // Only 0.15 seconds pass, so the animation is still running and the component's own x is a
    // passing value.
    frames(3);
    auto* t = component("t");
    ASSERT_NE(t->scaleAnimate(), nullptr);
    ASSERT_NE(t->x(), 200) << "the animation divides the base by the growing scale";
    // The getter answers with the resting position kept by the animation, 200, 160 divided by 2,
    // so a script never sees the shifted value of the current frame.
    EXPECT_EQ(eval("getComponentPosition('t')"), "100,80");
    // Setting the position now must change that resting position as well. If just the component
    // were moved, finishing the animation would put it back at 200, 160.
    run("setComponentPosition('t', 10, 20)");
    run("finishScaleAnimateComponent('t')");
    EXPECT_EQ(t->scaleAnimate(), nullptr);
    // The 10, 20 given by the script is stored with the factor, as 20, 40, and comes back when the
    // animation ends and the scale returns to 1.
    EXPECT_FLOAT_EQ(t->x(), 20) << "the animation restores the new position";
    EXPECT_FLOAT_EQ(t->y(), 40);
    EXPECT_FLOAT_EQ(t->scaleX(), 1);
}

// ---- texts and images -------------------------------------------------------------------------

TEST_F(ScriptLibraryTest, TextsAreReadAndWrittenOnlyOnTextComponents) {
    scene(R"(<TEXT id="t" text="hello"/><IMAGE id="img" src="pic.png"/>)");
    // A component that is not a text, an unknown id and a missing id are all answered with nil, so
    // a script can't tell these cases apart by the result.
    EXPECT_EVALS({"getText('t')", "'hello'"}, {"getText('img')", "nil"}, {"getText('nothing')", "nil"},
                 {"getText()", "nil"});
    run("setText('t', 'bye')");
    // Neither this call nor the one without a text raises an error, and 't' still reads 'bye'
    // after both.
    run("setText('img', 'not a text')");
    run("setText('t')");  // no text: unchanged
    EXPECT_EQ(eval("getText('t')"), "'bye'");
    run("setText('t', 12)");  // numbers read as texts
    EXPECT_EQ(eval("getText('t')"), "'12'");
}

TEST_F(ScriptLibraryTest, ColoursKeepTheirLowBitsAndGetAnOpaqueTopByte) {
    scene(R"(<TEXT id="t" text="x"/><IMAGE id="img" src="pic.png"/>)");
    // The result is 0xFF000000 combined with the low 24 bits. 0x80FF0000 is 2164195328, above the
    // largest int of 2147483647, so the number must not pass through an int on its way; its top
    // byte 80 is then replaced by FF. A fraction is cut off. The last row expects the colour the
    // third row gave to 'img', so the order of the rows matters.
    struct Case {
        const char* call;
        const char* id;
        uint32_t colour;
    } cases[] = {
        {"setComponentColour('img', 0x123456)", "img", 0xFF123456u},
        {"setComponentColour('img', 0x80FF0000)", "img", 0xFFFF0000u},  // above the int range
        {"setComponentColour('img', 0x00FF00 + 0.9)", "img", 0xFF00FF00u},
        {"setTextColour('t', 0x0000FF)", "t", 0xFF0000FFu},
        {"veskSetTextColour('t', 0xABCDEF)", "t", 0xFFABCDEFu},
        {"setTextColour('img', 0x111111)", "img", 0xFF00FF00u},  // not a text: unchanged
    };
    for (const Case& c : cases) {
        run(c.call);
        EXPECT_EQ(component(c.id)->colour(), c.colour) << c.call;
    }
}

TEST_F(ScriptLibraryTest, ImageSourceChangesThePictureAndItsSize) {
    scene(R"(<IMAGE id="img" src="pic.png"/><TEXT id="t" text="x"/>)");
    run("setImageSrc('img', 'corner.png')");
    auto* img = component<VeskImage>("img");
    // The component must show the very picture that the cache holds under the new name; the
    // pointers are compared, not the contents.
    EXPECT_EQ(img->image(), ImageCache::find("corner.png"));
    EXPECT_EQ(img->width(), 16);
    EXPECT_EVALS({"getImageSrc('img')", "'corner.png'"}, {"getImageSrc('t')", "nil"});
    // Without a name the picture stays; clearing it is not something a script gets by leaving the
    // argument out.
    run("setImageSrc('img')");  // no name: unchanged
    EXPECT_EQ(img->image(), ImageCache::find("corner.png"));
    run("setImageFlipped('img', true)");
    EXPECT_TRUE(img->flipHorizontal());
}

// The default text font "s" with the letters "ab", each 10 wide (the space
// too), lines 20 high; glyph pictures are registered so no device is needed.
std::unique_ptr<GfxFont> makeLetterFont() {
    std::string description = "<f width=\"20\" height=\"20\" chars=\"ab\">";
    for (int i = 0; i < 2; ++i) {
        // The picture names are made of the font's name and the glyph's index, s0.png for 'a' and
        // s1.png for 'b', and are registered before the font is built from its description.
        ImageCache::registerImage(String("s" + std::to_string(i) + ".png"), new Image());
        description += "<g width=\"10\" y=\"0\"/>";
    }
    description += "</f>";
    return std::make_unique<GfxFont>(String("s"), 0, 0, description.c_str());
}

TEST_F(ScriptLibraryTest, PagesAndTheLetterRevealFollowTheScripts) {
    // Made before the scene, so that the default font already exists when the texts are set up.
    auto font = makeLetterFont();
    // Two lines of "ab", one line per page.
    scene(R"(<TEXT id="t" text="x" width="20" displayLineCount="1"/><TEXTINPUT id="in" text="q"/>)");
    struct Step {
        const char* script;
        const char* allShown;
    };
    // A line of "ab" is 20 wide and fills the text's width, so "ab ab" breaks into two lines and
    // therefore two pages. Without a reveal, one nextTextPage reaches the end. With a reveal each
    // page takes two steps: the first call completes the letters of page 1, the second moves to
    // page 2, and the third completes that. The rows build on each other and cannot be reordered.
    const Step steps[] = {
        {"setText('t', 'ab ab')", "false"},  // without reveal: page 1 of 2
        {"nextTextPage('t')", "true"},
        {"nextTextPage('t')", "true"},  // the last page stays
        {"setTextAppearSpeed('t', 10); setText('t', 'ab ab')", "false"},
        {"nextTextPage('t')", "false"},  // finishes page 1's reveal
        {"nextTextPage('t')", "false"},  // page 2 starts revealing
        {"nextTextPage('t')", "true"},
        {"setText('t', 'ab')", "false"},  // one page, revealing at 10 letters a second
    };
    for (const Step& step : steps) {
        run(step.script);
        // True only when the last page is showing and all of its letters are out; a finished first
        // page still gives false.
        EXPECT_EQ(eval("haveAllLinesBeenPainted('t')"), step.allShown) << step.script;
    }
    frames(4);  // 0.2 s: both letters are out
    EXPECT_EQ(eval("haveAllLinesBeenPainted('t')"), "true");

    // A text input from XML carries the text code: the text functions reach
    // it, the focus function (which wants the input code) does not.
    run("setText('in', 'ba')");
    EXPECT_EVALS({"getText('in')", "'ba'"}, {"haveAllLinesBeenPainted('in')", "true"});
    run("setFocusToTextInput('in')");
    EXPECT_FALSE(component<VeskTextInputBitmap>("in")->hasFocus());
    // The font is a local and would be destroyed before the fixture's engine, whose texts still
    // use it. Dropping the engine here keeps the order right.
    engine.reset();
}

// ---- tree and state ---------------------------------------------------------------------------

TEST_F(ScriptLibraryTest, ChildAndParentIdsAreEmptyOutsideTheTree) {
    scene(R"(<BUTTON id="row"><TEXT id="c0" text="a"/><TEXT id="c1" text="a"/><TEXT id="c2" text="a"/>
             <TEXT id="c3" text="a"/><TEXT id="c4" text="a"/></BUTTON>)");
    // The index is cut to a whole number, so 2.7 finds c2. An index outside the children, or the
    // parent of a top-level screen, gives an empty text; nil is kept for ids that do not exist.
    EXPECT_EVALS({"getComponentChildId('row', 0)", "'c0'"}, {"getComponentChildId('row', 2.7)", "'c2'"},
                 {"getComponentChildId('row', 4)", "'c4'"}, {"getComponentChildId('row', 5)", "''"},
                 {"getComponentChildId('row', -1)", "''"}, {"getComponentChildId('row')", "'c0'"},  // nil reads as 0
                 {"getComponentParentId('c3')", "'row'"}, {"getComponentParentId('main')", "''"},
                 {"doesComponentExist('c1')", "true"}, {"doesComponentExist('c9')", "false"});
    // Moving c0 away leaves row with c1 to c4 at indices 0 to 3, which the last check of this test
    // counts on.
    run("setComponentParent('c0', 'main')");
    EXPECT_EQ(eval("getComponentParentId('c0')"), "'main'");
    // Accepting this would tie row and c1 into a loop that the screen no longer reaches, so the
    // old parent must stay.
    run("setComponentParent('row', 'c1')");  // into its own subtree: refused
    EXPECT_EQ(eval("getComponentParentId('row')"), "'main'");
    run("bringComponentToFront('c1')");
    // Being in front means being last among the children: c1 moves from index 0 to index 3, the
    // end of the four that remain.
    EXPECT_EQ(eval("getComponentChildId('row', 3)"), "'c1'");
}

TEST_F(ScriptLibraryTest, EnablingEverythingReachesScreensThatAreNotTheRoot) {
    // Both screens are loaded together, but side is hidden and is not the root, so a walk that
    // starts at the root alone would miss it.
    content.add("levels/main/screen.xml", R"(<VESK>
        <SCREEN id="main"><IMAGE id="a" src="pic.png"/></SCREEN>
        <SCREEN id="side" visible="false"><IMAGE id="b" src="pic.png"/></SCREEN></VESK>)");
    startWithListener("main", {{"main", "levels/main/"}, {"side", "levels/main/"}});
    // Disabling the screen also disables b inside it. This gives the later call that enables
    // everything something to undo outside the root's tree.
    run("setComponentEnabled('side', false)");
    ASSERT_FALSE(component("b")->isEnabled());
    run("setAllComponentsEnabled(false)");
    EXPECT_FALSE(component("a")->isEnabled()) << "the root's tree";
    EXPECT_FALSE(component("main")->isEnabled());
    run("setAllComponentsEnabled(true)");
    for (const char* id : {"main", "a", "side", "b"}) EXPECT_TRUE(component(id)->isEnabled()) << id;

    // Unlike enabling, highlighting stops at the screens and does not go down to their components.
    run("setAllComponentsHighlighted(true)");
    EXPECT_TRUE(component("main")->isHighlighted());
    EXPECT_TRUE(component("side")->isHighlighted());
    EXPECT_FALSE(component("a")->isHighlighted()) << "components inside keep theirs";
    // A highlighted screen gets no scale animation, so the whole picture does not start to pulse.
    EXPECT_EQ(component("main")->scaleAnimate(), nullptr) << "no pulse";
}

TEST_F(ScriptLibraryTest, StateSettersAndGettersReachTheComponent) {
    // A second file in the screen's own directory. No SCREENDEF names this screen, so the test
    // relies on the file being loaded along with screen.xml.
    content.add("levels/main/side.xml", R"(<VESK><SCREEN id="side"/></VESK>)");
    scene(R"(<TEXT id="t" text="x" alpha="0.5"/>)");
    EXPECT_EVALS({"isComponentVisible('t')", "true"}, {"getComponentAlpha('t')", "0.5"},
                 {"getComponentScale('t')", "1,1"}, {"isComponentDraggable('t')", "false"});
    // A single number sets the scale of both axes, which is why the scale reads back as 3,3 below.
    run("setComponentVisible('t', false); setComponentAlpha('t', 0.25); setComponentScale('t', 3);"
        "setComponentRotation('t', 0.5); setComponentDraggable('t', true); setComponentDimensions('t', 70, 30);"
        "setComponentToConsumeEvents('t', true)");
    paintFrame();
    // The values are set under one name and partly read back under the other, so both spellings
    // are shown to reach the same component.
    EXPECT_EVALS({"isVeskComponentVisible('t')", "false"}, {"getVeskComponentAlpha('t')", "0.25"},
                 {"getVeskComponentScale('t')", "3,3"}, {"getComponentRotation('t')", "0.5"},
                 {"isVeskComponentDraggable('t')", "true"});
    EXPECT_EQ(component("t")->width(), 70);
    EXPECT_TRUE(component("t")->consumesEvents());

    run("setTooltipText('TIP')");
    ASSERT_EQ(engine->tooltip()->text(), String("TIP"));
    run("setComponentVisible('t', true)");
    EXPECT_EQ(engine->tooltip()->text(), String("TIP")) << "only screens clear the tooltip";
    // Showing a screen clears the tooltip, which would otherwise go on describing something on the
    // screen before it. Showing the text 't' above left it alone.
    run("setComponentVisible('side', true)");
    EXPECT_TRUE(engine->tooltip()->text().isEmpty());
}

// ---- screens ----------------------------------------------------------------------------------

TEST_F(ScriptLibraryTest, RunTransitionDuringAChangeStopsSoundsButKeepsTheChange) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main"/></VESK>)");
    content.add("levels/other/screen.xml", R"(<VESK><SCREEN id="other"/></VESK>)");
    content.add("levels/third/screen.xml", R"(<VESK><SCREEN id="third"/></VESK>)");
    startWithListener("main", {{"main", "levels/main/"}, {"other", "levels/other/"}, {"third", "levels/third/"}});
    EXPECT_EQ(eval("getCurrentScreenId()"), "'main'");
    // This starts a change without stopping the sounds, which is the difference from runTransition
    // that the counter brings out.
    run("transitionInScreen('other')");
    ASSERT_EQ(engine->transitionState(), 1);
    EXPECT_EQ(stopAllCount, 0);
    // The change to 'other' is still running, so 'third' is turned down and does not replace or
    // queue behind the target. Stopping the sounds comes first and does not depend on whether the
    // change is accepted.
    run("runTransition('third')");
    EXPECT_EQ(stopAllCount, 1) << "sounds stop even though the change is refused";
    run("veskRunTransition('third')");
    EXPECT_EQ(stopAllCount, 2);
    // Two seconds are enough for the change to end; state 0 means that a new one can start.
    frames(40);
    EXPECT_EQ(engine->transitionState(), 0);
    EXPECT_EVALS({"getCurrentScreenId()", "'other'"}, {"getVeskCurrentScreenId()", "'other'"},
                 {"getCurrentVeskScreenId()", "'other'"});

    // With no change running the same call now succeeds, and it raises the counter once more, from
    // 2 to 3.
    run("runTransition('third')");
    frames(40);
    EXPECT_EQ(eval("getCurrentScreenId()"), "'third'");
    EXPECT_EQ(stopAllCount, 3);
}

TEST_F(ScriptLibraryTest, ModalLocksAndTitleGoThroughTheEngine) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main"/><SCREEN id="dialog"/></VESK>)");
    startWithListener("main", {{"main", "levels/main/"}});
    // Every screen but the modal one is locked. The lock is a flag of its own, apart from the
    // enabled flag, so clearing it does not enable a component that a script had disabled.
    run("setScreenModal('dialog')");
    EXPECT_TRUE(component("main")->isModalDisabled());
    EXPECT_FALSE(component("dialog")->isModalDisabled());
    run("clearModalLocks()");
    EXPECT_FALSE(component("main")->isModalDisabled());

    // The start may already have set a title, so the check counts from here.
    const size_t before = titles.size();
    run("setTitleText('ignored')");
    ASSERT_EQ(titles.size(), before + 1);
    // The window callback is called, but with the game's own title; the text given by the script
    // is not used.
    EXPECT_EQ(titles.back(), "Tarrowind");
}

// ---- animation --------------------------------------------------------------------------------

TEST_F(ScriptLibraryTest, WobbleFillsMissingOrNonNumericParametersWithDefaults) {
    scene(R"(<TEXT id="ref" text="x"/><TEXT id="bare" text="x"/><TEXT id="words" text="x"/>
             <TEXT id="other" text="x"/>)");
    // 'ref' gets the default values written out, as the yardstick. 'bare' leaves every parameter
    // away and 'words' passes a text, nil, a table and a boolean; each of these must fall back to
    // the default for its own position.
    run("wobbleComponent('ref', 0.15, 10, 0.4, 30, 1.1999999)");
    run("wobbleComponent('bare')");
    run("wobbleComponent('words', 'a', nil, {}, false, 'b')");
    run("wobbleComponent('other', 0.3, 10, 0.4, 30, 5)");
    EXPECT_FLOAT_EQ(component("bare")->scaleAnimate()->amplitude(), 0.15f);
    // Past the duration the amplitude decays at the approach rate: the
    // trajectories match frame by frame only when every parameter matches.
    bool otherDiffers = false;
    // The 14 frames cover 0.7 seconds, so the comparison takes in the steady wobble as well as the
    // decay after it.
    for (int i = 0; i < 14; ++i) {
        frames(1);
        const float ref = component("ref")->scaleX();
        EXPECT_FLOAT_EQ(component("bare")->scaleX(), ref) << "frame " << i;
        EXPECT_FLOAT_EQ(component("words")->scaleX(), ref) << "frame " << i;
        otherDiffers = otherDiffers || component("other")->scaleX() != ref;
    }
    // Guards the comparison itself: if the wobble did nothing, all scales would be equal and the
    // checks in the loop would pass without meaning.
    EXPECT_TRUE(otherDiffers);
    EXPECT_NE(component("bare")->scaleAnimate(), nullptr) << "still decaying at a rate of 1.2 per second";
}

TEST_F(ScriptLibraryTest, TargetMotionMovesTheComponentAndCallsItsFinishFunction) {
    scene(R"(<TEXT id="t" text="x" x="10" y="10"/>)", 2);
    // The finish function is called with two arguments and the id is the second. note() adds it to
    // the fixture's log, which then reads "t;".
    run("function finished(_, id) note(id) end");
    run("createTargetMotionBehaviour('t', 0.5, 100, 50, 0, 0, 'finished')");
    EXPECT_EQ(eval("isBeingControlled('t')"), "true");
    // 0.6 seconds, a little more than the motion's 0.5, so that rounding in the summed steps
    // cannot leave it unfinished.
    frames(12);
    EXPECT_EQ(eval("isBeingControlled('t')"), "false");
    // The target is given in script coordinates: with the factor of 2 the component has to end at
    // a stored 200, 100 to read back as 100, 50.
    EXPECT_EQ(eval("getComponentPosition('t')"), "100,50");
    EXPECT_EQ(log(), "t;") << "the finish function hears the component's id";

    // The later arguments are left out, which must be accepted, and no function is called at the
    // end. The motion is then removed after a tenth of its time.
    run("createTargetMotionBehaviour('t', 1, 0, 0)");
    frames(2);
    run("clearBehavioursFromControllable('t')");
    EXPECT_EQ(eval("isBeingControlled('t')"), "false");
    // An unknown id is simply not controlled: the answer is false, where many other getters give
    // nil.
    EXPECT_EQ(eval("isBeingControlled('nothing')"), "false");
}

// ---- queries and the game ---------------------------------------------------------------------

TEST_F(ScriptLibraryTest, QueriesAndGameCommands) {
    scene("");
    // The step is deliberately larger than the engine allows, so that getDt shows the limited
    // value and not the one passed in.
    engine->update(0.5f);
    move(12, 34);
    // Coordinates are cut toward zero before measuring: 3.9, 4.9 becomes 3, 4 at a distance of 5,
    // and -1.5 becomes -1, which is 3 away from 2. Rounding down would give -2 and a distance of
    // 4. An empty expected text means that the function returns no value at all.
    EXPECT_EVALS({"getVeskVersion()", "'2.0.12'"}, {"isPCVersion()", "true"}, {"isDSVersion()", "false"},
                 {"getVeskTimeMultiplier()", "1"}, {"getDistance(0, 0, 3.9, 4.9)", "5"},  // truncated to 3, 4 first
                 {"getDistance(-1.5, 0, 2, 0)", "3"}, {"getAvailableMemoryBytes()", "0"},
                 {"getVeskMemoryBytesUsedThisLevel()", "0"}, {"type(getLuaMemoryBytesUsedThisLevel())", "'number'"},
                 {"getDt()", "0.1"},  // after the engine's limit
                 {"getCursorX()", "12"}, {"getCursorY()", "34"}, {"getRescale()", "1"}, {"logEvent('x', 1)", ""},
                 {"updateAllText()", ""}, {"getEngineValue('SPEED', 3)", "42.5"}, {"getEngineValue('SPEED')", "42.5"});
    // A missing number reaches the game as -1, so the game can't tell it from a script that passes
    // -1.
    EXPECT_EQ(listener.values, (std::vector<std::string>{"SPEED=3", "SPEED=-1"}));
    run("action('ACTION_A', 7); veskAction('ACTION_B'); action('ACTION_C', 'x')");
    // A value that is not a number, such as 'x', is handed on as -1 just like a missing one, and
    // the action is still sent.
    EXPECT_EQ(listener.actions, (std::vector<std::string>{"ACTION_A=7", "ACTION_B=-1", "ACTION_C=-1"}));

    run("setCursorImageSrc('down.png')");
    EXPECT_EQ(engine->cursorImage(), ImageCache::find("down.png"));
}

TEST_F(ScriptLibraryTest, UnknownIdsGiveNilResultsAndNoErrors) {
    scene(R"(<IMAGE id="img" src="pic.png"/><TEXT id="t" text="x"/>)");
    // Getters with the number of results they declare; "img" as a TEXT and
    // "t" as an IMAGE are the wrong type.
    EXPECT_EVALS({"getComponentPosition('nothing')", "nil,nil"}, {"getComponentRealPosition('nothing')", "nil,nil"},
                 {"getComponentScale('nothing')", "nil,nil"}, {"getComponentDimensions()", "nil,nil"},
                 {"isComponentVisible('nothing')", "nil"}, {"getComponentAlpha({})", "nil"},
                 {"getComponentRotation('nothing')", "nil"}, {"getComponentChildId('nothing', 0)", "nil"},
                 {"getComponentParentId('nothing')", "nil"}, {"isPointInsideComponent('nothing', 1, 1)", "nil"},
                 {"isComponentDraggable('nothing')", "nil"}, {"getImageSrc('t')", "nil"}, {"getText('img')", "nil"});

    // Every registered function, called with no arguments and with arguments
    // of the wrong types, returns without a Lua error. Ending the process
    // and switching display modes are left out.
    const std::set<std::string> skipped = {"closeApplication", "setScreenResolution", "setScreenFullscreen",
                                           "setScreenWindowed", "toggleFullscreen"};
    // Walking the registration table itself means that a function added later is covered without a
    // change here. Entries without a function have no global to call and are passed over.
    for (const ScriptLibraryEntry& entry : scriptLibraryEntries()) {
        if (!entry.function || skipped.count(entry.name)) continue;
        const std::string name = entry.name;
        // Three shapes of call: no arguments, tables and functions where texts and numbers belong,
        // and an id that matches no component followed by mixed values. The results do not matter
        // here, only that no Lua error is raised.
        EXPECT_NE(eval(name + "()"), "<error>") << name;
        EXPECT_NE(eval(name + "({}, print, {}, {}, {}, {}, {})"), "<error>") << name;
        EXPECT_NE(eval(name + "('nothing', 'x', 'y', 'z', true, 1, 2)"), "<error>") << name;
    }
    frames(40);  // a started change with no target ends quietly
    // One painted frame shows that the many calls above did not leave the scene in a state that
    // cannot be drawn.
    paintFrame();
}

TEST(ScriptLibraryWithoutEngine, FunctionsAreNoOpsWithNilResults) {
    // An engine left over from another test would answer the calls below and make the check
    // meaningless, so its absence is asserted first.
    ASSERT_EQ(VeskEngine::instance(), nullptr);
    // A host of its own, whose reader finds no script; the library is registered by hand and the
    // capture functions are run from their text, because no engine does either here.
    LuaVM host([](const String&) { return String(); });
    registerScriptLibrary(host);
    ASSERT_TRUE(host.runString(kCaptureScript));
    for (const char* call : {"getComponentPosition('a')", "getCursorX()", "getRescale()", "getText('a')",
                             "getCurrentScreenId()", "runTransition('a')", "setText('a', 'b')"}) {
        ASSERT_TRUE(host.runString((std::string("R = capture(") + call + ")").c_str())) << call;
        const char* out = nullptr;
        ASSERT_TRUE(host.callFunction("described", ">s", &out));
        // Searches for a character other than n, i, l and the comma. None may be found, so "nil",
        // "nil,nil" and the empty text of a function without results all pass, whereas a number or
        // a quoted text fails.
        EXPECT_EQ(std::string(out ? out : "").find_first_not_of("nil,"), std::string::npos) << call << ": " << out;
    }
}

// ---- registration ---------------------------------------------------------------------------------

// The names in the order scripts of other games expect them, and the names
// that share one function.
const char* kOrder[] = {"closeApplication",
                        "getVeskTimeMultiplier",
                        "LogEvent",
                        "veskAction",
                        "veskRunTransition",
                        "logEvent",
                        "action",
                        "runTransition",
                        "getEngineValue",
                        "getCursorX",
                        "getCursorY",
                        "setCursorImageSrc",
                        "playLastMusic",
                        "getDistance",
                        "writeStringToSaveDevice",
                        "readStringFromSaveDevice",
                        "isPCVersion",
                        "isDSVersion",
                        "getRescale",
                        "getAvailableMemoryBytes",
                        "getTotalUsedMemoryBytes",
                        "getLargestAvailableMemoryBlockBytes",
                        "getVeskMemoryBytesUsedThisLevel",
                        "getLuaMemoryBytesUsedThisLevel",
                        "getDt",
                        "loadSaveGame",
                        "getVeskVersion",
                        "setTitleText",
                        "loadDSAtlas",
                        "getVeskComponentPosition",
                        "setVeskComponentPosition",
                        "getVeskComponentScale",
                        "setVeskComponentScale",
                        "isVeskComponentVisible",
                        "setVeskComponentVisible",
                        "getVeskComponentAlpha",
                        "setVeskComponentAlpha",
                        "setVeskComponentColour",
                        "setVeskComponentDimensions",
                        "getComponentPosition",
                        "getComponentRealPosition",
                        "getComponentDimensions",
                        "setComponentPosition",
                        "getComponentScale",
                        "setComponentScale",
                        "isComponentVisible",
                        "setComponentVisible",
                        "getComponentAlpha",
                        "setComponentAlpha",
                        "getComponentRotation",
                        "setComponentRotation",
                        "setComponentColour",
                        "setComponentDimensions",
                        "bringComponentToFront",
                        "setAllVeskComponentsEnabled",
                        "setVeskComponentEnabled",
                        "setAllVeskComponentsHighlighted",
                        "setVeskComponentHighlighted",
                        "setVeskComponentDraggable",
                        "setAllComponentsEnabled",
                        "setComponentEnabled",
                        "setAllComponentsHighlighted",
                        "setComponentHighlighted",
                        "setComponentDraggable",
                        "getComponentChildId",
                        "getComponentParentId",
                        "setComponentToConsumeEvents",
                        "isPointInsideComponent",
                        "doesComponentExist",
                        "getVeskCurrentScreenId",
                        "getCurrentVeskScreenId",
                        "getCurrentScreenId",
                        "setScreenModal",
                        "clearModalLocks",
                        "transitionInScreen",
                        "setVeskImageSrc",
                        "setVeskImageFlipped",
                        "setImageSrc",
                        "getImageSrc",
                        "setImageFlipped",
                        "playMovie",
                        "resetMovie",
                        "playMovieFrameSet",
                        "getMovieFrameSetId",
                        "setFrameSetInterval",
                        "veskSetTextColour",
                        "setText",
                        "getText",
                        "setTextColour",
                        "setTextAppearSpeed",
                        "setFocusToTextInput",
                        "setTooltipText",
                        "updateAllText",
                        "haveAllLinesBeenPainted",
                        "nextTextPage",
                        "createTargetMotionBehaviour",
                        "clearBehavioursFromControllable",
                        "attachBehaviourToControllable",
                        "isBeingControlled",
                        "wobbleComponent",
                        "scaleInComponent",
                        "scaleOutComponent",
                        "finishScaleAnimateComponent",
                        "removeComponentFromDropTarget",
                        "isVeskDropTargetOccupied",
                        "isVeskComponentDraggable",
                        "isDropTargetOccupied",
                        "isComponentDraggable",
                        "setDropTargetComponent",
                        "areAllDropTargetsOnScreenOccupied",
                        "getComponentIdOfDropTargetContents",
                        "setComponentParent",
                        "getComponentIdFromDropTargetGrid",
                        "getGridCoordsForComponentInDropTarget",
                        "isGridDropTargetFullyOccupied",
                        "getRealCoordsOfDropTargetGridCell",
                        "setGridDropTargetComponent",
                        "startEmitter",
                        "stopEmitter",
                        "requestParticles",
                        "setEmitterBehaviour",
                        "setScreenResolution",
                        "setScreenFullscreen",
                        "setScreenWindowed",
                        "toggleFullscreen",
                        "findSound",
                        "setSoundVolumes"};

// Each group lists the names that must lead to one and the same C function. The first name of a
// group is the one the others are compared with.
const std::vector<std::vector<const char*>> kShared = {
    {"LogEvent", "logEvent"},
    {"writeStringToSaveDevice", "readStringFromSaveDevice", "loadSaveGame", "loadDSAtlas"},
    {"veskAction", "action"},
    {"veskRunTransition", "runTransition"},
    {"getAvailableMemoryBytes", "getTotalUsedMemoryBytes", "getLargestAvailableMemoryBlockBytes",
     "getVeskMemoryBytesUsedThisLevel"},
    {"getVeskComponentPosition", "getComponentPosition"},
    {"setVeskComponentPosition", "setComponentPosition"},
    {"getVeskComponentScale", "getComponentScale"},
    {"setVeskComponentScale", "setComponentScale"},
    {"isVeskComponentVisible", "isComponentVisible"},
    {"setVeskComponentVisible", "setComponentVisible"},
    {"getVeskComponentAlpha", "getComponentAlpha"},
    {"setVeskComponentAlpha", "setComponentAlpha"},
    {"setVeskComponentColour", "setComponentColour"},
    {"setVeskComponentDimensions", "setComponentDimensions"},
    {"setAllVeskComponentsEnabled", "setAllComponentsEnabled"},
    {"setVeskComponentEnabled", "setComponentEnabled"},
    {"setAllVeskComponentsHighlighted", "setAllComponentsHighlighted"},
    {"setVeskComponentHighlighted", "setComponentHighlighted"},
    {"setVeskComponentDraggable", "setComponentDraggable"},
    {"isVeskComponentDraggable", "isComponentDraggable"},
    {"getVeskCurrentScreenId", "getCurrentVeskScreenId", "getCurrentScreenId"},
    {"setVeskImageSrc", "setImageSrc"},
    {"setVeskImageFlipped", "setImageFlipped"},
    {"veskSetTextColour", "setTextColour"},
};

TEST_F(ScriptLibraryTest, NamesAreRegisteredOnceInOrderAndAliasesShareAFunction) {
    auto entries = scriptLibraryEntries();
    // Asserted before the loop, because a longer table would read past the end of kOrder.
    ASSERT_EQ(entries.size(), std::size(kOrder));
    std::set<std::string> seen;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_STREQ(entries[i].name, kOrder[i]) << "position " << i;
        // insert() reports false in its second value when the name was already there, which
        // catches a name listed twice.
        EXPECT_TRUE(seen.insert(entries[i].name).second) << entries[i].name << " twice";
    }

    // The screen is empty because just the engine's Lua host is needed, in which the library has
    // been registered at the start.
    scene("");
    lua_State* L = engine->lua().state();
    // Gives the address of the C function stored in a global, or null when the global is unset or
    // holds something else, such as a function written in Lua. The value is popped at once, so the
    // stack does not grow over the many lookups.
    auto global = [L](const char* name) {
        lua_getglobal(L, name);
        const void* f = lua_iscfunction(L, -1) ? reinterpret_cast<const void*>(lua_tocfunction(L, -1)) : nullptr;
        lua_pop(L, 1);
        return f;
    };
    // Compares the table with what the host really holds: an entry with a function must be set to
    // exactly that function, and an entry without one must leave its global empty.
    for (const ScriptLibraryEntry& entry : entries) {
        if (entry.function) {
            EXPECT_EQ(global(entry.name), reinterpret_cast<const void*>(entry.function)) << entry.name;
        } else {
            EXPECT_EQ(global(entry.name), nullptr) << entry.name << " is not built and must stay unset";
        }
    }
    for (const auto& group : kShared) {
        // Without this a group of unset names would pass, since null equals null.
        ASSERT_NE(global(group[0]), nullptr) << group[0];
        for (const char* name : group) EXPECT_EQ(global(name), global(group[0])) << name << " and " << group[0];
    }
    // Functions that are not aliases are distinct.
    EXPECT_NE(global("getComponentPosition"), global("getComponentRealPosition"));
    // The counterpart of the groups above: a mistake that bound all names to one function would
    // satisfy every alias check but not this one.
    EXPECT_NE(global("setText"), global("setTextColour"));
}

TEST_F(ScriptLibraryTest, CloseApplicationEndsTheProcessWithStatusOne) {
    // In this style the child process starts the test program anew and runs this test up to the
    // exit, instead of going on from a bare fork, which is unreliable once other threads exist. It
    // has to be set before the check that creates the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    scene("");
    // The script runs in the child, so the test process itself survives. The exit code must be 1,
    // and the empty pattern accepts whatever the child prints to stderr.
    EXPECT_EXIT(engine->runScript("closeApplication()"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
