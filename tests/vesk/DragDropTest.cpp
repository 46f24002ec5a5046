// Dragging components with the mouse onto drop targets: plain and grid
// targets, accepting and refusing, occupied targets, going home, the script
// functions of drop targets, and the scale animations (press wobble, script
// wobble, scale in and out).

#include <cmath>
#include <vector>

#include "SceneFixture.h"
#include "vesk/VeskAnimation.h"
#include "vesk/components/VeskDropTarget.h"

namespace {

// Describes what a script call returned: the values joined by ",".
const char* kShowScript = R"(
function show(...)
  local out = {}
  for i = 1, select('#', ...) do out[#out + 1] = tostring(select(i, ...)) end
  return table.concat(out, ",")
end
function lastShown() return shown end
)";

// Fixture for the tests below. It builds on SceneFixture, which supplies the engine, the content,
// the mouse calls and the log, and adds whole drags, script calls with readable results and a
// lookup for drop targets.
class DragDropTest : public SceneFixture {
protected:
    // The base set-up runs first, since both additions build on it. Tests that replace the content
    // later must add show.lua again, because eval depends on its functions.
    void SetUp() override {
        SceneFixture::SetUp();
        picture("small.png", 40, 40);
        content.add("global/show.lua", kShowScript);
    }

    // Advances the engine by n steps of dt seconds without painting. Nothing is drawn until a test
    // calls paintFrame itself.
    void frames(int n, float dt = 0.05f) {
        for (int i = 0; i < n; ++i) engine->update(dt);
    }
    // Sends a single move event with no press of its own, so a press on a draggable component must
    // come before it for anything to be carried.
    void dragTo(int x, int y) { engine->mouseDragged(mouse(MouseDraggedKind, x, y)); }
    // A whole drag with the mouse: press, move in two steps, release.
    void dragAndDrop(int fromX, int fromY, int toX, int toY) {
        // A frame is painted before the press, as with the other presses in these tests, and
        // another after the release, so checks that follow see a painted scene.
        paintFrame();
        press(fromX, fromY);
        // The halfway point uses whole-number division. A drag from (200, 300) to (570, 320) goes
        // through (385, 310), so the component gets at least one position before the final one.
        dragTo((fromX + toX) / 2, (fromY + toY) / 2);
        dragTo(toX, toY);
        release(toX, toY);
        paintFrame();
    }
    // Runs the call inside show() and keeps the text in the Lua global "shown", which lastShown
    // then hands back. Two results 3 and 0 come out as "3,0", a nil as "nil", and a call that
    // returns nothing as an empty string. That is how the tests tell nil from no result at all.
    std::string eval(const std::string& call) {
        if (!engine->runScript(("shown = show(" + call + ")").c_str())) return "<error>";
        const char* out = nullptr;
        // The format ">s" passes no arguments and asks for one string. The text belongs to Lua,
        // and the return below copies it into a std::string before any later script can replace
        // it.
        if (!engine->lua().callFunction("lastShown", ">s", &out) || !out) return "<no result>";
        return out;
    }
    VeskDropTarget* target(const char* id) { return component<VeskDropTarget>(id, VeskTypeDropTarget); }
};

// ---- plain targets --------------------------------------------------------------------------------

TEST_F(DragDropTest, DroppedComponentSnapsToAPlainTargetAndSitsAboveIt) {
    // The screen's children start in the order tok, t, other. The third image is there so that
    // "just above the target" and "on top of everything" are different places.
    startWithScreen(R"(<IMAGE id="tok" src="pic.png" x="200" y="300" draggable="true"/>
                       <DROPTARGET id="t" x="600" y="300" addedComponentFunction="added"/>
                       <IMAGE id="other" src="pic.png" x="1000" y="800"/>)");
    // The handler is defined before the drag, since the target knows it only by the name in
    // addedComponentFunction and calls it when the component lands.
    engine->runScript("function added(t, c) note(t .. '+' .. c) end");
    auto* tok = component("tok");
    auto* screen = component("main", VeskTypeScreen);
    clearLog();
    // The release point is 30 to the left of the target and 20 below it. The later checks for
    // exactly (600, 300) therefore prove a snap and not just a drop at the pointer.
    dragAndDrop(200, 300, 570, 320);
    EXPECT_EQ(engine->dragged(), nullptr);
    EXPECT_EQ(target("t")->contents(), tok);
    EXPECT_EQ(tok->draggable()->target(), target("t"));
    EXPECT_FLOAT_EQ(tok->x(), 600);
    EXPECT_FLOAT_EQ(tok->y(), 300);
    // After the drop the order must be t, tok, other. A component simply appended to the screen
    // would end up behind "other" in the list and fail here.
    EXPECT_EQ(screen->indexOfChild(tok), screen->indexOfChild(target("t")) + 1) << "drawn just above the target";
    // Comparing the whole log also proves that the added function ran exactly once for this drop.
    EXPECT_EQ(log(), "t+tok;");
    EXPECT_EQ(eval("isDropTargetOccupied('t')"), "true");
    EXPECT_EQ(eval("getComponentIdOfDropTargetContents('t')"), "tok");
}

TEST_F(DragDropTest, APlainTargetCatchesByTheNearestEdgeAndTheClosestTargetWins) {
    // A 40 x 40 component; targets of radius 100 at x 500 and 720.
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                       <DROPTARGET id="left" x="500" y="300"/>
                       <DROPTARGET id="right" x="720" y="300"/>)");
    // The distance is checked only where there is a winner, so the 0 in the last row is a filler.
    // In the first two rows both targets are within reach, and the smaller edge distance decides.
    struct Case {
        int x;  // the component's centre
        const char* winner;
        int distance;
    } cases[] = {
        {615, "right", 85},  // left edge 595: 95 from left; right edge 635: 85 from right
        {605, "left", 85},   // left edge 585: 85 from left; right edge 625: 95 from right
        {590, "left", 0},    // the corners' average point is within the radius: very close
        {880, "", 0},        // left edge 860 is 140 from the right target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto* tok = component("tok");
        paintFrame();
        // The press lands on the component's own position, so during the drag its centre is where
        // the pointer is. The edge figures in the table rely on this: centre 615 with half a width
        // of 20 gives edges 595 and 635.
        press(tok->screenX(), tok->screenY());
        dragTo(c.x, 300);
        // Read while the button is still down: the draggable already names the target it is over
        // before any drop has happened.
        VeskDropTarget* over = tok->draggable()->target();
        // No target is turned into an empty string, which matches the empty winner in the last
        // row.
        EXPECT_EQ(over ? over->id().str() : std::string(), c.winner);
        if (over) {
            EXPECT_EQ(over->distance(), c.distance);
        }
        // Refuse the drop by moving far away, so the next case starts alike.
        dragTo(100, 900);
        release(100, 900);
        // The cases share one scene, so this also checks that the next one begins with the
        // component back at its start.
        EXPECT_FLOAT_EQ(tok->x(), 100);
    }
}

TEST_F(DragDropTest, StrictTargetBehavesLikeAPlainOne) {
    // The empty type, both spellings of "strict" and an unknown word must all give a plain target.
    // Only a grid type, used further down, gives cells.
    for (const char* type : {"", "strict", "STRICT", "nonsense"}) {
        SCOPED_TRACE(type);
        // Each round builds a new scene. The old engine is let go before the content is replaced,
        // and the scripts are added again because the assignment discards the earlier content.
        engine.reset();
        content = MemoryContent();
        content.add("global/log.lua", kLogScript);
        content.add("global/show.lua", kShowScript);
        startWithScreen(std::string(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                           <DROPTARGET id="t" x="600" y="300" radius="50" type=")") +
                        type + R"("/>)");
        EXPECT_FALSE(target("t")->isGrid());
        // A plain target is as wide as its catch circle: twice the radius of 50.
        EXPECT_EQ(target("t")->width(), 100);
        // The component's centre ends 60 away, outside the radius of 50, so the drop succeeds only
        // because the nearest edge is measured.
        dragAndDrop(100, 300, 660, 300);  // left edge 640: 40 away
        EXPECT_EQ(target("t")->contents(), component("tok"));
        EXPECT_FLOAT_EQ(component("tok")->x(), 600);
        // A plain target answers the grid question as if it had a single cell, so its held
        // component is at column 0, row 0.
        EXPECT_EQ(eval("getGridCoordsForComponentInDropTarget('t', 'tok')"), "0,0");
    }
}

// ---- refusing and going home ----------------------------------------------------------------------------

TEST_F(DragDropTest, RefusedDropsSendTheComponentHome) {
    // Each row is one way to decide a drop. The first is the accepting counterpart, which shows
    // that the same scene does take the component when nothing stands against it. The third shows
    // that an accept function returning nil counts as a refusal.
    struct Case {
        const char* name;
        const char* targetAttributes;
        const char* before;  // script run before the drag
        bool accepted;
    } cases[] = {
        {"accept function says yes", R"(acceptFunction="ask")", "answer = true", true},
        {"accept function says no", R"(acceptFunction="ask")", "answer = false", false},
        {"accept function answers nothing", R"(acceptFunction="ask")", "answer = nil", false},
        {"disabled target", "", "setComponentEnabled('t', false)", false},
        {"occupied target", "", "setDropTargetComponent('t', 'blocker')", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        content = MemoryContent();
        content.add("global/log.lua", kLogScript);
        content.add("global/show.lua", kShowScript);
        // The box is at (100, 100) and tok at (100, 200) inside it, so tok is pressed at (200,
        // 300) on the screen. Tok is the middle of three children, so a return to the front or the
        // end of the list would be noticed.
        startWithScreen(std::string(R"(<BUTTON id="box" x="100" y="100">
                <IMAGE id="first" src="small.png" x="0" y="0"/>
                <IMAGE id="tok" src="small.png" x="100" y="200" draggable="true"/>
                <IMAGE id="last" src="small.png" x="50" y="50"/></BUTTON>
              <IMAGE id="blocker" src="small.png" x="1100" y="800"/>
              <DROPTARGET id="t" x="600" y="300" )") +
                        c.targetAttributes + "/>");
        engine->runScript("function ask(t, c) note(t .. '?' .. c) return answer end");
        // This must follow the start, because two rows act on components of the scene. The other
        // rows with a script set the global "answer", which ask reads when it is called.
        engine->runScript(c.before);
        clearLog();
        auto* tok = component("tok");
        auto* box = component("box");
        dragAndDrop(200, 300, 600, 300);
        // An accepted component leaves the box and becomes a child of the screen, where the target
        // is. The checks after this branch hold for refused drops only.
        if (c.accepted) {
            EXPECT_EQ(target("t")->contents(), tok);
            EXPECT_EQ(tok->parent(), component("main"));
            continue;
        }
        EXPECT_EQ(tok->parent(), box) << "back in its container";
        EXPECT_EQ(box->indexOfChild(tok), 1) << "at its old index";
        // The position is local to the box again. Left in screen coordinates it would read 200 and
        // 300 instead.
        EXPECT_FLOAT_EQ(tok->x(), 100);
        EXPECT_FLOAT_EQ(tok->y(), 200);
        EXPECT_EQ(tok->draggable()->target(), nullptr);
        // Comparing with tok covers all refusals at once: the occupied target still holds the
        // blocker, while the others hold nothing.
        EXPECT_NE(target("t")->contents(), tok);
    }
}

TEST_F(DragDropTest, AcceptFunctionHearsTargetAndComponentIds) {
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                       <DROPTARGET id="t" x="600" y="300" acceptFunction="ask"/>)");
    engine->runScript("function ask(t, c) note(t .. '?' .. c) return true end");
    clearLog();
    dragAndDrop(100, 300, 600, 300);
    // The log is searched and not compared as a whole, so this test does not fix how often the
    // accept function is asked during one drag.
    EXPECT_NE(log().find("t?tok;"), std::string::npos) << log();
    EXPECT_EQ(target("t")->contents(), component("tok"));
}

TEST_F(DragDropTest, APickedUpComponentLeavesItsTargetAndReturnsToItWhenRefusedElsewhere) {
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                       <IMAGE id="blocker" src="small.png" x="1100" y="800"/>
                       <DROPTARGET id="home" x="600" y="300" removedComponentFunction="removed"/>
                       <DROPTARGET id="full" x="900" y="300"/>)");
    engine->runScript("function removed(t, c) note(t .. '-' .. c) end");
    dragAndDrop(100, 300, 600, 300);
    ASSERT_EQ(target("home")->contents(), component("tok"));
    // The second target is filled by script, so the refusal comes from it being occupied while
    // "home" was freed by the lift.
    engine->runScript("setDropTargetComponent('full', 'blocker')");
    clearLog();

    paintFrame();
    press(600, 300);
    // The removed function has already run at the press, before the component has moved at all.
    EXPECT_EQ(log(), "home-tok;");
    EXPECT_EQ(eval("isDropTargetOccupied('home')"), "false") << "free while the component is lifted";
    dragTo(900, 300);
    release(900, 300);
    EXPECT_EQ(target("home")->contents(), component("tok")) << "an occupied target sends it home";
    EXPECT_EQ(target("full")->contents(), component("blocker"));
    EXPECT_FLOAT_EQ(component("tok")->x(), 600);
    // The way back must restore both sides of the link: the target's contents, checked above, and
    // the target that the draggable records.
    EXPECT_EQ(component("tok")->draggable()->target(), target("home"));
}

TEST_F(DragDropTest, AContainerDroppedOntoATargetItCarriesGoesHome) {
    // The target sits at the container's centre, so it is under the
    // container wherever the drag ends.
    struct Case {
        const char* name;
        const char* inside;
    } cases[] = {
        {"target is a child", R"(<DROPTARGET id="inner" x="0" y="0"/>)"},
        {"target is a grandchild", R"(<BUTTON id="shelf"><DROPTARGET id="inner" x="0" y="0"/></BUTTON>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        content = MemoryContent();
        content.add("global/log.lua", kLogScript);
        content.add("global/show.lua", kShowScript);
        // The crate stands between two images, at index 1, so the check for its old index can tell
        // a real return from being added at either end.
        startWithScreen(std::string(R"(<IMAGE id="first" src="small.png" x="1000" y="800"/>
              <BUTTON id="crate" x="200" y="300" draggable="true">)") +
                        c.inside + R"(<IMAGE id="face" src="pic.png"/></BUTTON>
              <IMAGE id="last" src="small.png" x="1100" y="800"/>)");
        auto* crate = component("crate");
        auto* screen = component("main", VeskTypeScreen);
        auto* inner = target("inner");
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(inner, nullptr);
        // Collects the parents of the carried target from the nearest one up to the root. Taken
        // before and after the drag, the two lists show whether any link in that chain has
        // changed.
        auto ancestors = [&] {
            std::vector<VeskComponent*> chain;
            // Bounded: a cycle must end the walk, not hang the test.
            for (VeskComponent* p = inner->parent(); p && chain.size() < 100; p = p->parent()) chain.push_back(p);
            return chain;
        };
        const std::vector<VeskComponent*> before = ancestors();
        // The chain must end at the root. This proves that the walk stopped there and not at its
        // bound of 100.
        ASSERT_EQ(before.back(), engine->root());

        paintFrame();
        press(200, 300);
        dragTo(500, 400);
        // The drag itself does report the carried target, so it is the release that has to turn it
        // down.
        EXPECT_EQ(crate->draggable()->target(), inner) << "the carried target is under the container";
        dragTo(700, 500);
        release(700, 500);

        // An accepted drop puts a component beside its target, under the same parent. Here that
        // parent is the crate itself or a shelf inside it, so accepting would make the crate its
        // own ancestor.
        EXPECT_EQ(ancestors(), before) << "the tree is unchanged: no cycle";
        EXPECT_EQ(crate->parent(), screen);
        EXPECT_EQ(screen->indexOfChild(crate), 1) << "at its old index";
        EXPECT_FLOAT_EQ(crate->x(), 200);
        EXPECT_FLOAT_EQ(crate->y(), 300);
        EXPECT_EQ(crate->draggable()->target(), nullptr);
        EXPECT_EQ(inner->contents(), nullptr);
        EXPECT_EQ(engine->dragged(), nullptr);
        // The next frames run and draw normally.
        frames(3);
        EXPECT_FALSE(paintFrame().empty());
        // The screen position, and not only the local one, is back where it was after further
        // frames and a paint.
        EXPECT_EQ(crate->screenX(), 200);
    }
}

// ---- grid targets -----------------------------------------------------------------------------------

TEST_F(DragDropTest, GridCellsFillByPositionAndAnswerScripts) {
    // No counts or sizes are given, so the defaults apply: 5 by 5 cells of 50 by 50. Unlike a
    // plain target, a grid has its top left corner at its position, so it covers 100 to 350 both
    // ways.
    startWithScreen(R"(<DROPTARGET id="g" type="grid" x="100" y="100" removedComponentFunction="removed"/>
                       <IMAGE id="a" src="small.png" x="600" y="600" draggable="true"/>
                       <IMAGE id="b" src="small.png" x="700" y="600" draggable="true"/>)");
    engine->runScript("function removed(t, c) note(t .. '-' .. c) end");
    auto* g = target("g");
    EXPECT_EQ(g->width(), 250);
    EXPECT_EQ(g->cellCount(), 25);
    // Released with its position at (260, 120): column 3, row 0, centred at (275, 125).
    dragAndDrop(600, 600, 260, 120);
    // The cell comes from the offset to the grid's corner: (260 - 100) / 50 = 3.2 gives column 3
    // and (120 - 100) / 50 = 0.4 gives row 0. The centre is 100 + 3 * 50 + 25 = 275 across and 125
    // down.
    EXPECT_EQ(g->cellAt(3, 0), component("a"));
    EXPECT_FLOAT_EQ(component("a")->x(), 275);
    EXPECT_FLOAT_EQ(component("a")->y(), 125);
    // The answers differ by what is wrong: coordinates of -1 for a component not in the grid, an
    // empty id for a cell that is empty or outside, and nil for an unknown target. The first row
    // also shows that ids match in either letter case.
    struct EvalCase {
        const char* call;
        const char* expected;
    } cases[] = {
        {"getGridCoordsForComponentInDropTarget('g', 'A')", "3,0"},
        {"getGridCoordsForComponentInDropTarget('g', 'b')", "-1,-1"},
        {"getComponentIdFromDropTargetGrid('g', 3, 0)", "a"},
        {"getComponentIdFromDropTargetGrid('g', 0, 0)", ""},
        {"getComponentIdFromDropTargetGrid('g', 5, 0)", ""},
        {"getComponentIdFromDropTargetGrid('g', -1, 0)", ""},
        {"getRealCoordsOfDropTargetGridCell('g', 3, 0)", "275,125"},
        {"getRealCoordsOfDropTargetGridCell('g', 4, 4)", "325,325"},
        {"isGridDropTargetFullyOccupied('g')", "false"},
        {"isDropTargetOccupied('g')", "false"},  // asks about the cell at (0, 0), clamped to cell (0, 0)
        {"getComponentIdOfDropTargetContents('g')", "a"},
        {"getComponentIdFromDropTargetGrid('nothing', 3, 0)", "nil"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;

    // The second component cannot go into the occupied cell: it goes home.
    dragAndDrop(700, 600, 270, 130);
    // The release at (270, 130) gives 170 / 50 = 3.4 and 30 / 50 = 0.6, which is column 3, row 0
    // again, the cell that "a" holds.
    EXPECT_EQ(g->cellAt(3, 0), component("a"));
    EXPECT_FLOAT_EQ(component("b")->x(), 700);
    // The first moves on to another cell and leaves the old one.
    clearLog();
    dragAndDrop(275, 125, 120, 330);
    // The drag began at the cell's centre, where "a" rests. The release at (120, 330) gives 20 /
    // 50 = 0.4 and 230 / 50 = 4.6, so column 0, row 4.
    EXPECT_EQ(g->cellAt(3, 0), nullptr);
    EXPECT_EQ(g->cellAt(0, 4), component("a"));
    EXPECT_EQ(log(), "g-a;");
}

TEST_F(DragDropTest, AComponentLiftedOutOfAGridCellGoesBackIntoThatCell) {
    startWithScreen(R"(<DROPTARGET id="g" type="grid" x="100" y="100" gridCountX="3" gridCountY="2"/>
                       <IMAGE id="a" src="small.png" x="600" y="600" draggable="true"/>)");
    // The component first enters the grid by script and not by a drag, so its way back must come
    // from the cell it holds. The centre of cell (2, 1) is 100 + 2 * 50 + 25 = 225 across and 100
    // + 50 + 25 = 175 down.
    engine->runScript("setGridDropTargetComponent('g', 2, 1, 'a')");
    auto* g = target("g");
    ASSERT_EQ(g->cellAt(2, 1), component("a"));
    EXPECT_FLOAT_EQ(component("a")->x(), 225);
    EXPECT_FLOAT_EQ(component("a")->y(), 175);
    dragAndDrop(225, 175, 900, 700);  // over nothing
    // Home is now the cell and no longer (600, 600), where the component was first placed.
    EXPECT_EQ(g->cellAt(2, 1), component("a"));
    EXPECT_FLOAT_EQ(component("a")->x(), 225);
    EXPECT_FLOAT_EQ(component("a")->y(), 175);
    EXPECT_EQ(component("a")->draggable()->target(), g);
}

TEST_F(DragDropTest, GridScriptPlacementIgnoresCellsOutsideAndFillsTheGrid) {
    startWithScreen(R"(<DROPTARGET id="g" type="grid" x="0" y="0" gridCountX="2" gridCountY="1"
                         gridSizeX="100" gridSizeY="80"/>
                       <IMAGE id="a" src="small.png" x="600" y="600"/>
                       <IMAGE id="b" src="small.png" x="700" y="600"/>)");
    // With two columns and one row the valid cells are (0, 0) and (1, 0). Column 2 is one past the
    // end and row -1 is before the start, and neither call may place or move "a".
    engine->runScript("setGridDropTargetComponent('g', 2, 0, 'a')");
    engine->runScript("setGridDropTargetComponent('g', 0, -1, 'a')");
    EXPECT_EQ(eval("getGridCoordsForComponentInDropTarget('g', 'a')"), "-1,-1");
    EXPECT_FLOAT_EQ(component("a")->x(), 600);
    engine->runScript("setGridDropTargetComponent('g', 0, 0, 'a')");
    EXPECT_EQ(eval("isGridDropTargetFullyOccupied('g')"), "false");
    engine->runScript("setGridDropTargetComponent('g', 1, 0, 'b')");
    EXPECT_EQ(eval("isGridDropTargetFullyOccupied('g')"), "true");
    // The cells are 100 by 80, so the second one is centred at 100 + 50 = 150 across and 80 / 2 =
    // 40 down.
    EXPECT_EQ(eval("getRealCoordsOfDropTargetGridCell('g', 1, 0)"), "150,40");
    // Moving a component within the grid by script leaves its old cell.
    engine->runScript("setGridDropTargetComponent('g', 1, 0, 'a')");
    // Cell (1, 0) held "b" when the script put "a" there. Placement by script does not turn down
    // an occupied cell, unlike a drop with the mouse.
    EXPECT_EQ(target("g")->cellAt(0, 0), nullptr);
    EXPECT_EQ(eval("getGridCoordsForComponentInDropTarget('g', 'a')"), "1,0");
}

TEST_F(DragDropTest, ATemplateCopyOfATargetStartsEmptyWithTheSameShape) {
    startWithScreen(R"(<BUTTON id="tpl"><DROPTARGET id="dt" type="grid" gridCountX="2" gridCountY="3"
                         gridSizeX="40" gridSizeY="30" acceptFunction="ask"/></BUTTON>
                       <IMAGE id="a" src="small.png"/>
                       <BUTTON id="copy"><TEMPLATE id="tpl"/></BUTTON>)");
    // The copy was made when the scene was loaded. Looking up "dt" gives the original, so the
    // component goes there and the copy's own cells are not involved.
    engine->runScript("setGridDropTargetComponent('dt', 1, 1, 'a')");
    ASSERT_EQ(component("copy")->childCount(), 1);
    auto* copy = dynamic_cast<VeskDropTarget*>(component("copy")->childAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, target("dt"));
    EXPECT_EQ(target("dt")->cellAt(1, 1), component("a"));
    EXPECT_TRUE(copy->isGrid());
    EXPECT_EQ(copy->columns(), 2);
    EXPECT_EQ(copy->rows(), 3);
    EXPECT_EQ(copy->cellWidth(), 40);
    EXPECT_EQ(copy->cellHeight(), 30);
    EXPECT_EQ(copy->acceptFunction().str(), "ask");
    EXPECT_EQ(copy->parent(), component("copy"));
    // A copy made while the source holds a component holds nothing (the
    // register owns the copy).
    auto* late = dynamic_cast<VeskDropTarget*>(target("dt")->cloneInto(component("copy")));
    ASSERT_NE(late, nullptr);
    // The copy has its full 2 * 3 cells; only the contents are left behind.
    EXPECT_EQ(late->cellCount(), 6);
    EXPECT_EQ(late->cellAt(1, 1), nullptr);
    EXPECT_EQ(late->contents(), nullptr);
}

// ---- script functions ------------------------------------------------------------------------------

TEST_F(DragDropTest, ScriptsPlaceAndRemoveComponents) {
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                       <IMAGE id="still" src="small.png" x="100" y="400"/>
                       <DROPTARGET id="t" x="600" y="300" addedComponentFunction="added"
                                   removedComponentFunction="removed"/>)");
    engine->runScript("function added(t, c) note('+' .. c) end function removed(t, c) note('-' .. c) end");
    clearLog();
    engine->runScript("setDropTargetComponent('t', 'tok')");
    // This function name answers the same question as isDropTargetOccupied.
    EXPECT_EQ(eval("isVeskDropTargetOccupied('t')"), "true");
    EXPECT_FLOAT_EQ(component("tok")->x(), 600);
    engine->runScript("removeComponentFromDropTarget('tok')");
    EXPECT_EQ(eval("isDropTargetOccupied('t')"), "false");
    EXPECT_EQ(component("tok")->draggable()->target(), nullptr);
    // A component without a draggable records no target, so the script
    // cannot take it out again; the target holds it.
    engine->runScript("setDropTargetComponent('t', 'still')");
    engine->runScript("removeComponentFromDropTarget('still')");
    EXPECT_EQ(eval("getComponentIdOfDropTargetContents('t')"), "still");
    // One log for the whole sequence checks the order as well as the count. There is no "-still",
    // because that removal did nothing.
    EXPECT_EQ(log(), "+tok;-tok;+still;");
    // Calls on unknown or unsuitable components must not fail as scripts. Functions that answer
    // give one nil for each result they normally return, so the grid coordinates give two, and
    // functions that only act return nothing.
    struct EvalCase {
        const char* call;
        const char* expected;
    } cases[] = {
        {"isDropTargetOccupied('tok')", "nil"},  // not a drop target
        {"isDropTargetOccupied()", "nil"},
        {"getComponentIdOfDropTargetContents('nothing')", "nil"},
        {"getGridCoordsForComponentInDropTarget('nothing', 'tok')", "nil,nil"},
        {"areAllDropTargetsOnScreenOccupied('nothing')", "nil"},
        {"removeComponentFromDropTarget('nothing')", ""},
        {"setDropTargetComponent('t', 'nothing')", ""},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(eval(c.call), c.expected) << c.call;
}

TEST_F(DragDropTest, AllTargetsOccupiedLooksOnlyAtTheScreensDirectChildren) {
    content.add("levels/main/screen.xml", R"(<VESK>
        <SCREEN id="main">
          <DROPTARGET id="t1" x="200" y="200"/>
          <DROPTARGET id="t2" x="500" y="200"/>
          <BUTTON id="box"><DROPTARGET id="nested" x="800" y="200"/></BUTTON>
          <IMAGE id="a" src="small.png"/><IMAGE id="b" src="small.png"/>
        </SCREEN>
        <SCREEN id="bare"/></VESK>)");
    start("main", {{"main", "levels/main/"}});
    EXPECT_EQ(eval("areAllDropTargetsOnScreenOccupied('main')"), "false");
    engine->runScript("setDropTargetComponent('t1', 'a')");
    EXPECT_EQ(eval("areAllDropTargetsOnScreenOccupied('main')"), "false");
    engine->runScript("setDropTargetComponent('t2', 'b')");
    EXPECT_EQ(eval("areAllDropTargetsOnScreenOccupied('main')"), "true") << "the nested target stays empty";
    // A screen without drop targets counts as fully occupied, since no target on it is empty.
    // Scripts that use this to detect a solved screen get true at once there.
    EXPECT_EQ(eval("areAllDropTargetsOnScreenOccupied('bare')"), "true");
}

// ---- lifetime ---------------------------------------------------------------------------------------

TEST_F(DragDropTest, ALevelChangeForgetsHoldingsThatAreDeleted) {
    // The global components outlive a level change, while those of level "one" are deleted with
    // it. The test crosses them over: the global target holds the level's token, and the level's
    // target holds the global token, so each side has to forget a deleted partner.
    content.add("global/keep.xml", R"(<VESK><SCREEN id="shelf"><DROPTARGET id="keeper" x="200" y="200"/></SCREEN>
                                       <IMAGE id="token" src="small.png" draggable="true"/></VESK>)");
    content.add("levels/one/screen.xml", R"(<VESK><SCREEN id="one">
        <DROPTARGET id="levelTarget" x="600" y="200"/>
        <IMAGE id="levelToken" src="small.png" draggable="true"/></SCREEN></VESK>)");
    content.add("levels/two/screen.xml", R"(<VESK><SCREEN id="two"/></VESK>)");
    start("one", {{"one", "levels/one/"}, {"two", "levels/two/"}});
    engine->runScript("setDropTargetComponent('keeper', 'levelToken')");
    engine->runScript("setDropTargetComponent('levelTarget', 'token')");
    // Only the pointers to global components are kept, because they remain valid after the change.
    // The level's own components are looked up for the check and not used afterwards.
    auto* keeper = target("keeper");
    auto* token = component("token");
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(token, nullptr);
    ASSERT_EQ(keeper->contents(), component("levelToken"));
    ASSERT_NE(token->draggable()->target(), nullptr);
    engine->loadScreenAndDependencies("two");
    EXPECT_EQ(keeper->contents(), nullptr) << "the level's token is deleted";
    EXPECT_EQ(token->draggable()->target(), nullptr) << "the level's target is deleted";
    // Picking the global token up again touches nothing deleted.
    keeper->reparent(component("two", VeskTypeScreen));
    // Both survivors are moved onto the screen now showing, so the mouse can reach them. The drop
    // that follows then proves that the keeper is really free again.
    token->reparent(component("two", VeskTypeScreen));
    token->setPosition(400, 400);
    dragAndDrop(400, 400, 200, 200);
    EXPECT_EQ(keeper->contents(), token);
}

TEST_F(DragDropTest, ShowingTheScreenAgainKeepsAHeldComponentsTarget) {
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true"/>
                       <DROPTARGET id="t" x="600" y="300"/>)");
    dragAndDrop(100, 300, 600, 300);
    ASSERT_EQ(target("t")->contents(), component("tok"));
    // Showing the same screen a second time must not cut the link between the held component and
    // its target. If the draggable forgot it, the press below would not free the target and the
    // refused drop could not return there.
    engine->showScreen(component<VeskScreen>("main", VeskTypeScreen), false);
    paintFrame();
    press(600, 300);
    dragTo(100, 800);
    EXPECT_EQ(eval("isDropTargetOccupied('t')"), "false") << "lifting it frees the target";
    release(100, 800);
    EXPECT_EQ(target("t")->contents(), component("tok")) << "and refused, it goes back";
}

TEST_F(DragDropTest, ADroppedWobblingComponentComesToRestOnTheTarget) {
    startWithScreen(R"(<IMAGE id="tok" src="small.png" x="100" y="300" draggable="true" wobbleOnClick="true"/>
                       <DROPTARGET id="t" x="600" y="300"/>)");
    dragAndDrop(100, 300, 580, 310);
    auto* tok = component("tok");
    ASSERT_NE(tok->scaleAnimate(), nullptr);
    // The wobble started by the press takes about 0.4 + ln(15) / 0.02 = 135.8 seconds to die out.
    // The loop allows 1500 * 0.1 = 150 seconds, so it ends by itself even if the animation does
    // not.
    for (int i = 0; i < 1500 && tok->scaleAnimate(); ++i) engine->update(0.1f);
    EXPECT_EQ(tok->scaleAnimate(), nullptr);
    // The animation alters position along with scale, so it must settle on the target's position
    // and not on (100, 300), where it began.
    EXPECT_FLOAT_EQ(tok->x(), 600);
    EXPECT_FLOAT_EQ(tok->y(), 300);
    EXPECT_FLOAT_EQ(tok->scaleX(), 1);
}

// ---- painting ---------------------------------------------------------------------------------------

TEST_F(DragDropTest, TargetsPaintTheirCatchAreaInRed) {
    startWithScreen(R"(<DROPTARGET id="plain" x="300" y="300" radius="80"/>
                       <DROPTARGET id="grid" type="grid" x="600" y="100" gridCountX="2" gridCountY="3"
                                   gridSizeX="40" gridSizeY="30"/>
                       <DROPTARGET id="hidden" x="900" y="700" visible="false"/>)");
    // Red line points, in design pixels.
    auto redPoints = [&] {
        std::vector<std::pair<float, float>> points;
        // The colour is masked to its lower 24 bits, so the alpha value plays no part in deciding
        // what is red.
        for (const auto& call : paintFrame())
            if (call.type == GfxPrimitive::LineList)
                for (const GfxVertex& v : call.vertices)
                    if ((v.colour & 0xFFFFFFu) == 0xFF0000u) points.emplace_back(px(v), py(v));
        return points;
    };
    // Each red point is sorted by where it lies. The circle has a tolerance of 1.5 pixels, and the
    // grid, which spans 600 to 680 and 100 to 190, has a margin of one pixel.
    int onCircle = 0, onGrid = 0, elsewhere = 0;
    for (const auto& [x, y] : redPoints()) {
        const float d = std::hypot(x - 300, y - 300);
        if (std::fabs(d - 80) < 1.5f) {
            ++onCircle;
        } else if (x >= 599 && x <= 681 && y >= 99 && y <= 191) {
            ++onGrid;
        } else {
            ++elsewhere;
        }
    }
    EXPECT_GE(onCircle, 20) << "a circle of the radius around the position";
    // Each edge is a line of two points, and edges shared by neighbouring cells are drawn once for
    // each cell, so the count is 48.
    EXPECT_EQ(onGrid, 6 * 4 * 2) << "four edges of each of the six cells";
    EXPECT_EQ(elsewhere, 0) << "an invisible target draws nothing";
    // With polygon debugging on, the invisible target shows its circle too.
    engine->setShowPolygons(true);
    // The target gives no radius, so its circle has the default of 100 around (900, 700). Each
    // comparison adds 1 or 0 to the count.
    int hiddenCircle = 0;
    for (const auto& [x, y] : redPoints()) hiddenCircle += std::fabs(std::hypot(x - 900, y - 700) - 100) < 1.5f;
    EXPECT_GE(hiddenCircle, 20);
}

// ---- scale animations --------------------------------------------------------------------------------

// Seconds until the component's scale animation finishes, stepping dt; the
// extreme scales seen on the way.
struct AnimationRun {
    float seconds = 0;
    // The extremes start beyond any real scale, so the first sample replaces both. They keep these
    // values if no animation is running at the start.
    float minScale = 1e9f, maxScale = -1e9f;
};
// Steps the whole engine, so other animations move on too. It stops when the component has no
// animation or when limit seconds have passed; a caller must compare the time to know which it
// was.
AnimationRun runUntilFinished(VeskEngine& engine, VeskComponent* c, float dt, float limit) {
    AnimationRun run;
    while (c->scaleAnimate() && run.seconds < limit) {
        engine.update(dt);
        run.seconds += dt;
        run.minScale = std::min(run.minScale, c->scaleX());
        run.maxScale = std::max(run.maxScale, c->scaleX());
    }
    return run;
}

TEST_F(DragDropTest, WobblesHoldTheirAmplitudeThenDecayAtTheirRate) {
    startWithScreen(R"(<IMAGE id="pressed" src="small.png" x="300" y="300" wobbleOnClick="true"/>
                       <IMAGE id="scripted" src="small.png" x="600" y="300"/>)");
    paintFrame();
    press(300, 300);
    engine->runScript("wobbleComponent('scripted')");
    // The bounds include the hold: 0.4 + 135.4 = 135.8 seconds for the press and 0.4 + 2.26 = 2.66
    // seconds for the script.
    struct Case {
        const char* id;
        float earliest, latest;  // seconds until it finishes
    } cases[] = {
        // 0.4 s held, then 0.15 * exp(-0.02 t) falls below 0.01 after ln(15) / 0.02 s.
        {"pressed", 135.0f, 136.5f},
        // The same at 1.1999999 per second: ln(15) / 1.2 = 2.26 s after the hold.
        {"scripted", 2.55f, 2.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        VeskComponent* comp = component(c.id);
        // The long first case outlasts the scripted wobble by far. Without the restart at the end
        // of that case, the second one would find no animation here.
        ASSERT_NE(comp->scaleAnimate(), nullptr);
        // The first 0.4 s swing at the full amplitude: +15 %, -7.5 %.
        AnimationRun hold;
        for (int i = 0; i < 40; ++i) {
            engine->update(0.01f);
            hold.minScale = std::min(hold.minScale, comp->scaleX());
            hold.maxScale = std::max(hold.maxScale, comp->scaleX());
        }
        // 10 radians per second: the peak at 0.157 s; by 0.4 s the phase is
        // 4, and the negative half-wave counts half.
        EXPECT_NEAR(hold.maxScale, 1.15f, 0.002f);
        // The sine of 4 is about -0.757, so the lowest scale seen is about 1 - 0.057 = 0.943. The
        // full -7.5 % would come only at a phase of 4.71, after the hold has ended.
        EXPECT_NEAR(hold.minScale, 1 + 0.075f * std::sin(4.0f), 0.002f);
        // The limit of 200 seconds is well above the longest expected run, so an animation that
        // does not stop fails the upper bound below instead of hanging the test.
        const AnimationRun rest = runUntilFinished(*engine, comp, 0.01f, 200);
        const float total = 0.4f + rest.seconds;
        EXPECT_GE(total, c.earliest);
        EXPECT_LE(total, c.latest);
        EXPECT_FLOAT_EQ(comp->scaleX(), 1);
        EXPECT_FLOAT_EQ(comp->x(), c.id[0] == 'p' ? 300 : 600);
        // Both animations run in one pool: the other one has been updated
        // along; restart it for its own case.
        if (c.id[0] == 'p') engine->runScript("wobbleComponent('scripted')");
    }
}

TEST_F(DragDropTest, ANewPressRestartsTheWobble) {
    startWithScreen(R"(<IMAGE id="img" src="small.png" x="300" y="300" wobbleOnClick="true"/>)");
    paintFrame();
    press(300, 300);
    // The button is let go so that the second press counts as a new one. The wobble itself carries
    // on after the release.
    release(300, 300);
    VeskComponent* img = component("img");
    for (int i = 0; i < 200; ++i) engine->update(0.05f);  // 10 s: decayed by a fifth
    // After the hold, 9.6 seconds of decay leave 0.15 * exp(-0.192), about 0.124, which is under
    // the bound of 0.13.
    const float decayed = img->scaleAnimate()->amplitude();
    EXPECT_LT(decayed, 0.13f);
    paintFrame();
    press(300, 300);
    EXPECT_FLOAT_EQ(img->scaleAnimate()->amplitude(), 0.15f);
}

TEST_F(DragDropTest, ScalingInAndOutEndsAtTheComponentsOwnScale) {
    startWithScreen(R"(<IMAGE id="in" src="small.png" x="300" y="200" scale="1.25"/>
                       <IMAGE id="out" src="small.png" x="600" y="200" scale="1.25"/>)");
    VeskComponent* in = component("in");
    VeskComponent* out = component("out");
    // Positions are multiplied by the component's own scale: the resting
    // local position times 1.25 is the screen position.
    const float inX = in->x(), outX = out->x();
    // Both animations start in the same script call, so a single step counter serves for the two
    // of them.
    engine->runScript("scaleInComponent('in') scaleOutComponent('out')");
    EXPECT_FLOAT_EQ(in->scaleX(), 0) << "scale-in starts from nothing";
    // The expected scales at one moment for both directions. At step 25 scale-in gives 0.3125 +
    // 0.3536 = 0.666 and scale-out 0.9375 + 0.3536 = 1.291; at step 50 they meet at 1.125.
    struct Sample {
        int step;  // of 0.01 s
        float in, out;
    } samples[] = {
        // base grows (shrinks) by 1.25 per second; the bump is 0.5 sin(pi t).
        {25, 1.25f * 0.25f + 0.5f * 0.70711f, 1.25f * 0.75f + 0.5f * 0.70711f},
        {50, 1.25f * 0.5f + 0.5f, 1.25f * 0.5f + 0.5f},
        {90, 1.25f * 0.9f + 0.5f * 0.30902f, 1.25f * 0.1f + 0.5f * 0.30902f},
    };
    int step = 0;
    for (const Sample& s : samples) {
        // The counter carries over between samples, so the second one runs only steps 25 to 49 and
        // each step value is the total since the start.
        for (; step < s.step; ++step) engine->update(0.01f);
        EXPECT_NEAR(in->scaleX(), s.in, 0.01f) << "step " << s.step;
        EXPECT_NEAR(out->scaleX(), s.out, 0.01f) << "step " << s.step;
        // The position is divided by the scale, so the screen position holds.
        EXPECT_NEAR(in->x() * in->scaleX(), inX * 1.25f, 1.0f);
    }
    // At this point 0.9 seconds have passed, so fewer than 0.2 more means an end before 1.1
    // seconds.
    const AnimationRun rest = runUntilFinished(*engine, in, 0.01f, 5);
    EXPECT_LT(rest.seconds, 0.2f) << "finishes just after its second";
    EXPECT_EQ(out->scaleAnimate(), nullptr);
    // These checks are exact, with no tolerance: at the end the original scale and position must
    // be put back as they were, not reached by repeated multiplying and dividing. Scale-out too
    // ends at 1.25 and not at zero.
    EXPECT_EQ(in->scaleX(), 1.25f);
    EXPECT_EQ(out->scaleX(), 1.25f);
    EXPECT_EQ(in->x(), inX);
    EXPECT_EQ(out->x(), outX);
}

}  // namespace
