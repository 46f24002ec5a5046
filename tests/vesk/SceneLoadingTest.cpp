// Loading: the start-up file, the order in which scripts and scene files of
// a folder are taken, the object register and the clean-up between levels.

#include "SceneFixture.h"
#include "script/LoadProfiler.h"
#include "vesk/components/VeskBorderPanel.h"

namespace {

// Starts engines over files held in memory and checks what loading leaves behind: which files were
// read and in what order, which objects can be found, and which of them survive a change of level.
// Content must be added before the engine is built, because building it already loads the initial
// screen. Most tests then ask the object register by id, where a null answer means the object was
// not made or has been removed. Files added first are listed first, so the order of the add calls
// is part of a test's input.
class LoadingTest : public SceneFixture {};

TEST_F(LoadingTest, ListingOrderDecidesWhenTemplatesAndGameFunctionsAreTaken) {
    // Scripts are read first in listing order. A second round takes template files and the game
    // functions, again in listing order, and the remaining scene files follow. That is why
    // gamefunctions.lua appears twice in each expected list, while a.lua appears once.
    struct Case {
        const char* name;
        std::vector<std::string> listing;
        std::vector<std::string> expectedReads;
    } cases[] = {
        {"scripts first, then templates",
         {"a.lua", "gamefunctions.lua", "templates.xml", "screen.xml"},
         {"a.lua", "gamefunctions.lua", "gamefunctions.lua", "templates.xml", "screen.xml"}},
        {"template file listed before the game functions",
         {"templates.xml", "gamefunctions.lua", "screen.xml"},
         {"gamefunctions.lua", "templates.xml", "gamefunctions.lua", "screen.xml"}},
        {"neighbours of taken entries are all examined",
         {"templates.xml", "gamefunctions.lua", "other_templates.xml", "b.xml"},
         {"gamefunctions.lua", "templates.xml", "gamefunctions.lua", "other_templates.xml", "b.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old engine holds a pointer to the content, so it is destroyed first. A fresh content
        // object then drops both the previous listing and the record of reads, which would
        // otherwise run into the next case.
        engine.reset();
        content = MemoryContent();
        content.add("global/log.lua", kLogScript);
        for (const std::string& n : c.listing) {
            const std::string path = "levels/main/" + n;
            // The length test keeps the subtraction from going below zero for short names. Scripts
            // get a body that runs, everything else an empty scene root.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lua") == 0) {
                content.add(path, "note(\"" + n + "\")");
            } else {
                content.add(path, "<VESK/>");
            }
        }
        start("main", {{"main", "levels/main/"}});
        std::vector<std::string> reads;
        // The prefix "levels/main/" is 12 characters long, so the cut leaves the bare file name.
        for (const std::string& r : content.readsUnder("levels/main/")) reads.push_back(r.substr(12));
        EXPECT_EQ(reads, c.expectedReads);
    }
}

TEST_F(LoadingTest, OtherPlatformFilesAreSkippedAndGlobalScriptsRunOnce) {
    content.add("global/counter.lua", "counter = (counter or 0) + 1");
    content.add("levels/main/hud_DS.xml", "<VESK><IMAGE id=\"ds\" src=\"pic.png\"/></VESK>");
    content.add("levels/main/hud_PC.xml", "<VESK><IMAGE id=\"pc\" src=\"pic.png\"/></VESK>");
    content.add("levels/main/setup_DS.lua", "note(\"ds script\")");
    // An empty load path lists everything, the global folder included.
    start("main", {{"main", ""}});
    EXPECT_EQ(component("ds"), nullptr);
    EXPECT_NE(component("pc"), nullptr);
    // The record of reads also covers setup_DS.lua, which would leave no object behind to look
    // for.
    for (const std::string& r : content.reads) EXPECT_EQ(r.find("_DS"), std::string::npos) << r;
    ASSERT_TRUE(engine->runScript("result = counter"));
    int counter = 0;
    // The counter is fetched through a function because the engine's call interface runs a Lua
    // function by name and returns its results. A second run of the script would have made the
    // value 2.
    engine->runScript("function getCounter() return counter end");
    ASSERT_TRUE(engine->lua().callFunction("getCounter", ">i", &counter));
    EXPECT_EQ(counter, 1) << "a global script listed again in a level does not run again";
}

TEST_F(LoadingTest, StartUpFileGivesSettingsInitialScreenAndTitle) {
    content.add("levels/b/screen.xml", "<VESK><SCREEN id=\"b\"/></VESK>");
    // The screen entries are named X here and still work, so the tag's name does not matter, only
    // its attributes and children. The entry without an id and the atlas line must not disturb the
    // settings of "b".
    content.add("initStart/veskinit.xml", R"(<INIT initial="b">
        <!-- a comment among the screens -->
        <X id="b" rescale="1.5" scale="0.5"><LOADPATH dir="levels/old/"/><LOADPATH dir="levels/b/"/>
          <LOADATLAS file="x.iaf"/></X>
        <X rescale="3"/>
    </INIT>)");
    // The engine is built by hand because the fixture's start helper would write its own start-up
    // file over the one above.
    VeskEngineOptions options;
    options.content = &content;
    options.setWindowTitle = [this](const char* t) { titles.push_back(t); };
    engine = std::make_unique<VeskEngine>(options);
    const ScreenSettings* s = engine->screenSettings("b");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->path.str(), "levels/b/") << "a later LOADPATH replaces an earlier one";
    EXPECT_FLOAT_EQ(engine->coordinateFactor("b"), 1.5f);
    EXPECT_FLOAT_EQ(engine->screenScale("b"), 0.5f);
    // A screen that has no entry gets the neutral factor 1.
    EXPECT_FLOAT_EQ(engine->coordinateFactor("none"), 1.0f);
    EXPECT_EQ(engine->currentScreenId().str(), "b");
    ASSERT_NE(engine->root(), nullptr);
    EXPECT_EQ(engine->root()->id().str(), "b");
    EXPECT_FLOAT_EQ(engine->root()->scaleX(), 0.5f) << "the screen takes its scale setting";
    // Comparing the whole list also proves that the title was set exactly once.
    EXPECT_EQ(titles, std::vector<std::string>{"Tarrowind"});
}

TEST_F(LoadingTest, PictureFoldersAreRegisteredExceptVersionControlOnes) {
    // The folders arrive as full paths with backslashes and are registered from "images" on, with
    // forward slashes and one at the end. They have to be in place before the start, as the engine
    // asks for them while it is being built.
    content.imageFolders = {"\\game\\res\\images\\ui", "\\game\\res\\images\\.svn", "\\game\\res\\images\\maps"};
    startWithScreen("");
    EXPECT_EQ(content.addedFolders, (std::vector<std::string>{"images/ui/", "images/maps/"}));
}

TEST_F(LoadingTest, FindPrefersHigherTypeCodesAndFirstRegistered) {
    startWithScreen(R"(<IMAGE id="main" src="pic.png"/><IMAGE id="twice" src="pic.png" x="1"/>
                       <IMAGE id="twice" src="pic.png" x="2"/>)");
    // The screen and an image share the id "main". With the unknown type every kind matches, and
    // the type code decides between them.
    VeskObject* any = engine->find("main", VeskTypeUnknown);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->type(), VeskTypeImage) << "the higher type code wins";
    EXPECT_EQ(engine->find("main", VeskTypeScreen)->type(), VeskTypeScreen);
    auto* first = component("twice", VeskTypeImage);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->x(), 1);
    // A given type is a strict filter: the id exists twice, but not as a button, so nothing is
    // found.
    EXPECT_EQ(engine->find("main", VeskTypeButton), nullptr);
}

TEST_F(LoadingTest, CleanUpKeepsOnlyGlobalChildrenOfGlobalScreens) {
    content.add("global/hud.xml", R"(<VESK><SCREEN id="hud"><IMAGE id="badge" src="pic.png"/></SCREEN></VESK>)");
    content.add("levels/one/screen.xml", R"(<VESK><SCREEN id="one"><IMAGE id="level" src="pic.png"/></SCREEN></VESK>)");
    content.add("levels/two/screen.xml", R"(<VESK><SCREEN id="two"/></VESK>)");
    start("one", {{"one", "levels/one/"}, {"two", "levels/two/"}});
    auto* hud = component("hud", VeskTypeScreen);
    auto* levelImage = component("level");
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(levelImage, nullptr);
    EXPECT_TRUE(hud->isGlobal());
    EXPECT_FALSE(levelImage->isGlobal());
    // Moving the level's image under the global screen sets up the hard case: the parent survives
    // the clean-up, but the child is not global and has to go.
    levelImage->reparent(hud);
    ASSERT_EQ(hud->childCount(), 2);

    // From here on levelImage points at a destroyed object, so the checks look it up by id instead
    // of using the pointer.
    engine->loadScreenAndDependencies("two");
    EXPECT_EQ(engine->find("level", VeskTypeUnknown), nullptr);
    EXPECT_EQ(engine->find("one", VeskTypeUnknown), nullptr);
    // The same address shows that the global screen was kept, not destroyed and loaded again.
    ASSERT_EQ(component("hud", VeskTypeScreen), hud);
    ASSERT_EQ(hud->childCount(), 1);
    EXPECT_EQ(hud->childAt(0)->id().str(), "badge");
    EXPECT_EQ(engine->root()->id().str(), "two");

    // With true the clean-up takes global objects as well, so the register ends up empty and there
    // is no root.
    engine->cleanUp(true);
    EXPECT_EQ(engine->objectCount(), 0);
    EXPECT_EQ(engine->root(), nullptr);
}

TEST_F(LoadingTest, UnknownTopLevelTagsAndOtherRootsMakeNothing) {
    content.add("levels/main/odd.xml", R"(<VESK><SLIDERBAR id="slider"/><WHATEVER id="w"/></VESK>)");
    content.add("levels/main/other.xml", R"(<NOTVESK><IMAGE id="hidden" src="pic.png"/></NOTVESK>)");
    // The image tag is never closed, so the file is not well-formed and not even its first element
    // is made.
    content.add("levels/main/broken.xml", R"(<VESK><IMAGE id="broken" src="pic.png"></VESK>)");
    startWithScreen("");
    EXPECT_EQ(engine->find("slider", VeskTypeUnknown), nullptr);
    EXPECT_EQ(engine->find("w", VeskTypeUnknown), nullptr);
    EXPECT_EQ(engine->find("hidden", VeskTypeUnknown), nullptr);
    EXPECT_EQ(engine->find("broken", VeskTypeUnknown), nullptr);
    // The screen's own file is listed after the three odd ones, so a root shows that they did not
    // stop the loading.
    EXPECT_NE(engine->root(), nullptr);
}

TEST_F(LoadingTest, ExtremeContentLoadsWithoutHarm) {
    std::string deep;
    // The 2000 nested buttons go past the depth limit. The elements after them must still load,
    // which the two lookups below confirm.
    for (int i = 0; i < 2000; ++i) deep += "<BUTTON>";
    deep += "<IMAGE id=\"deepest\" src=\"pic.png\"/>";
    for (int i = 0; i < 2000; ++i) deep += "</BUTTON>";
    startWithScreen(deep + R"(<IMAGE id="far" src="pic.png" x="1e30" y="nan" scale="1e30" rotation="1e30"/>
                              <BORDERPANEL id="huge" width="99999999" height="-99999999"/>)");
    EXPECT_EQ(component("deepest"), nullptr) << "nesting beyond the limit is cut off";
    ASSERT_NE(component("far"), nullptr);
    ASSERT_NE(component("huge"), nullptr);
    // Painting and the mouse events run the huge and not-a-number values through drawing and hit
    // testing. There is nothing to compare; getting to the end is the result.
    paintFrame();
    move(100, 100);
    press(100, 100);
    release(100, 100);
}

TEST_F(LoadingTest, CursorAndDefaultFontStyleAreRead) {
    content.add("levels/main/cursor.xml",
                R"(<VESK><CURSOR src="pic.png" down="down.png" handle="TL"/><DEFAULTFONTSTYLE font="plain"/></VESK>)");
    startWithScreen("");
    // Comparing with the cache shows that the cursor uses the shared picture and not a second
    // copy. Handle "TL" is stored as 0.
    EXPECT_EQ(engine->cursorImage(), ImageCache::find("pic.png"));
    EXPECT_EQ(engine->cursorDownImage(), ImageCache::find("down.png"));
    EXPECT_EQ(engine->cursorHandle(), 0);
    EXPECT_EQ(engine->defaultFontStyle().str(), "plain");
}

TEST_F(LoadingTest, ScreenWithoutSettingsLeavesTheLevelAlone) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png"/>)");
    // The lookup of the settings has to fail before any clean-up starts, otherwise the current
    // level would be lost with nothing to replace it.
    engine->loadScreenAndDependencies("nowhere");
    EXPECT_NE(component("img"), nullptr);
    EXPECT_EQ(engine->currentScreenId().str(), "main");
}

TEST_F(LoadingTest, LoadProfilerMeasuresTheLoadPhases) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png"/>)");
    // Loading the same screen again gives the clean-up phase real objects to remove.
    engine->loadScreenAndDependencies("main");
    const LoadProfiler& p = LoadProfiler::instance();
    EXPECT_FALSE(p.isEnabled()) << "disabled after the report";
    for (const char* name : {"loadScreenAndDependencies", "loadAllFilesInPaths", "VeskEngine::parseVeskXML",
                             "VeskEngine::loadXML", "ObjectRegister Cleanup"}) {
        bool seen = false;
        // The totals can still be read after profiling has been switched off, and they are
        // searched by name because their order is not part of the test.
        for (const auto& entry : p.totals()) seen = seen || entry.first == name;
        EXPECT_TRUE(seen) << name;
    }
}

TEST_F(LoadingTest, TemplatesGiveChildrenAndNonDefaultAttributes) {
    content.add("levels/main/templates.xml", R"(<VESK>
        <BUTTON id="panelButton"><IMAGE id="face" src="pic.png"/></BUTTON>
        <SCREEN id="templates"><BORDERPANEL id="bigPanel" width="300" height="80"/></SCREEN></VESK>)");
    startWithScreen(R"(
        <BORDERPANEL id="inherits" width="200"><TEMPLATE id="bigPanel"/></BORDERPANEL>
        <BORDERPANEL id="own" width="200"><TEMPLATE id="bigPanel" inheritattributes="false"/></BORDERPANEL>
        <BORDERPANEL id="noTemplate" width="200"><TEMPLATE id="missing"/></BORDERPANEL>
        <BUTTON id="copy" x="5"><TEMPLATE id="panelButton"/></BUTTON>)");
    // The template's width of 300 replaces the 200 written on the panel itself. With
    // inheritattributes="false" the panel keeps its 200, and a template that does not exist
    // changes nothing.
    EXPECT_EQ(component("inherits")->width(), 300);
    EXPECT_EQ(component("own")->width(), 200);
    EXPECT_EQ(component("noTemplate")->width(), 200);
    auto* copy = component("copy", VeskTypeButton);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_EQ(copy->childAt(0)->id().str(), "face");
    // The copied child must point to its new parent, not to the template it came from.
    EXPECT_EQ(copy->childAt(0)->parent(), copy);
    EXPECT_NE(copy->childAt(0), component("face")) << "a copy, registered after the template's own";
}

TEST_F(LoadingTest, ABorderPanelTemplateStandsAloneAtTheTopOfAFile) {
    content.add("levels/main/templates.xml", R"(<VESK>
        <BORDERPANEL id="dialogPanel" width="320" height="90" colour="0x2A5A70" cornerImage="corner.png"
                     sideImage="side.png"/></VESK>)");
    startWithScreen(R"(<BORDERPANEL id="dialog" x="400" y="300"><TEMPLATE id="dialogPanel"/></BORDERPANEL>)");
    // The template is found through the register although no screen holds it, and this is also how
    // the dialog can refer to it by id.
    VeskComponent* stand = component("dialogPanel", VeskTypeBorderPanel);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->parent(), nullptr) << "not part of any screen";
    VeskComponent* dialog = component("dialog", VeskTypeBorderPanel);
    ASSERT_NE(dialog, nullptr);
    // The dialog gives only a position, so its size and colour can come from nowhere but the
    // template.
    EXPECT_EQ(dialog->width(), 320);
    EXPECT_EQ(dialog->height(), 90);
    EXPECT_EQ(dialog->colour(), 0x2A5A70u);
}

}  // namespace
