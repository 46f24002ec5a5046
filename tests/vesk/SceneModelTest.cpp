// The object model: attribute reading, geometry, hit polygons and the state
// rules of components.

#include <array>
#include <cmath>
#include <rapidxml/rapidxml.hpp>

#include "SceneFixture.h"
#include "vesk/VeskEvent.h"
#include "vesk/VeskXml.h"
#include "vesk/components/VeskImage.h"

namespace {

// Checks the pure helpers first, with tables of input and expected output: reading attributes,
// handle codes and the polygon's crossing test. The ModelTest cases then build small scenes from
// XML text, look components up by id and check their geometry, state flags and place in the tree.
// Such a case starts the scene, fetches components, and paints a frame wherever it needs a
// polygon, since polygons are worked out during the paint and not at load. Pointers to components
// belong to the running engine, so they have to be fetched again once a case starts a new one.
TEST(VeskXmlReading, IntegerBooleanAndFloatAttributesFollowTheContentRules) {
    // The text is read from its first character on. That is why "x80" yields the default: the x
    // makes it hexadecimal, but it stands before any digit, so no number has been read when the
    // reading stops.
    struct IntCase {
        const char* text;
        int expected;
    } ints[] = {
        {"0x80FF0000", static_cast<int>(0x80FF0000u)},
        {"80ff00x", 0x80FF00},  // a lower-case x anywhere makes it hexadecimal
        {"0XFF8080", 0},        // capital X: decimal, stops at the X
        {"12ab", 12},           // stops at the first character that does not fit
        {"-5", -5},
        {"x80", 77},  // no number at all: the default
        {"", 77},
    };
    // None of the texts spells 77, so a result of 77 can only be the default passed in.
    for (const IntCase& c : ints) EXPECT_EQ(VeskXml::parseInt(c.text, 77), c.expected) << c.text;

    // Case does not matter and the short forms t, y and 1 count as true. An empty text is false,
    // not an error.
    struct BoolCase {
        const char* text;
        bool expected;
    } bools[] = {{"true", true}, {"TRUE", true},   {"1", true},  {"yes", true}, {"Y", true},
                 {"t", true},    {"false", false}, {"0", false}, {"no", false}, {"", false}};
    for (const BoolCase& c : bools) EXPECT_EQ(VeskXml::parseBool(c.text), c.expected) << c.text;

    // The text is a writable array because rapidxml parses in place: the nodes point into this
    // buffer, so it has to stay alive and unchanged for as long as the tree is read.
    char text[] = "<A f=\"abc\" g=\"2.5\" b=\"nope\"/>";
    rapidxml::xml_document<char> doc;
    XmlElement* a = VeskXml::parse(doc, text);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(VeskXml::floatValue(a, "f", 9), 0.0f) << "an unreadable float is 0, not the default";
    EXPECT_EQ(VeskXml::floatValue(a, "g", 9), 2.5f);
    EXPECT_EQ(VeskXml::floatValue(a, "missing", 9), 9.0f);
    // The default serves only for an absent attribute. "nope" is present but is not one of the
    // true words, so the answer is false although the default is true.
    EXPECT_FALSE(VeskXml::boolValue(a, "b", true));
    EXPECT_TRUE(VeskXml::boolValue(a, "missing", true));
}

TEST(VeskXmlReading, MalformedTextGivesNoTree) {
    // SCREEN is never closed, so the one closing tag cannot end both elements.
    char text[] = "<VESK><SCREEN id=\"a\"></VESK>";
    rapidxml::xml_document<char> doc;
    EXPECT_EQ(VeskXml::parse(doc, text), nullptr);
}

// A text that is not well formed says where the parser stopped (line and
// column counted on the original text) and why; a well-formed one reports
// no failure.
TEST(VeskXmlReading, MalformedTextSaysWhereAndWhy) {
    // Lines and columns count from 1. In the first row column 8 is one past the seven characters
    // of </VESK>, so the failure is placed where the text runs out and not at the unclosed SCREEN.
    // In the fourth row column 18 is the a that stands where a quote should be. The reason is
    // matched as a part of the message, so "expected" is also found in "unexpected end of data".
    struct Case {
        const char* text;
        bool failed;
        int line, column;
        const char* reason;
    } cases[] = {
        {"<VESK>\n  <SCREEN id=\"a\">\n</VESK>", true, 3, 8, "expected"},
        {"<VESK>\n  <IMAGE src=\"a.png\"", true, 2, 21, "expected"},
        {"<VESK>\n  <IMAGE\n     src=\"a.png\"/>\n  <TEXT id=\"t\">", true, 4, 16, "unexpected end of data"},
        {"<VESK><IMAGE src=a.png/></VESK>", true, 1, 18, "expected ' or \""},
        {"", false, 0, 0, ""},
        {"<VESK>\n  <IMAGE\n     src=\"a.png\"/>\n</VESK>\n", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Parsing may write into its buffer, so it gets a copy. The offset counts from the start
        // of the buffer and therefore fits the untouched original, on which line and column are
        // then counted.
        std::string copy = c.text;
        rapidxml::xml_document<char> doc;
        VeskXml::ParseFailure failure;
        VeskXml::parse(doc, copy.data(), &failure);
        EXPECT_EQ(failure.failed, c.failed) << c.text;
        // Without a failure there is no offset or reason to compare. The empty text takes this way
        // too.
        if (!c.failed) continue;
        int line = 0, column = 0;
        VeskXml::lineAndColumn(c.text, failure.offset, line, column);
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << c.text << ": " << failure.reason;
    }
}

TEST(VeskHandles, TwoLetterCodesInAnyCase) {
    // The value is four times the row plus the column: T, C, B give 0, 4, 8 and L, C, R give 0, 1,
    // 2, so "br" is 8 + 2 = 10. An unknown or empty code falls back to 0, the same as TL, while an
    // absent one (null) gives 5, the same as CC.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"TL", 0}, {"tc", 1}, {"TR", 2},  {"cl", 4}, {"CC", 5}, {"Cr", 6},
                 {"BL", 8}, {"BC", 9}, {"br", 10}, {"XY", 0}, {"", 0},   {nullptr, 5}};
    for (const Case& c : cases) EXPECT_EQ(veskHandleOf(c.text), c.value) << (c.text ? c.text : "(absent)");
}

TEST(Polygon, CrossingTestAgainstARectangle) {
    Polygon2D p;
    // The corners run top left, bottom left, bottom right, top right, with y growing downwards.
    // The component polygons below are expected in the same order.
    const int corners[4][2] = {{150, 75}, {150, 125}, {250, 125}, {250, 75}};
    for (int i = 0; i < 4; ++i) p.setVertex(i, corners[i][0], corners[i][1]);
    // The near points lie one pixel inside or outside an edge. What a point exactly on an edge
    // gives is left open here.
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{200, 100, true},
                 {151, 76, true},
                 {249, 124, true},
                 {149, 100, false},
                 {251, 100, false},
                 {200, 74, false},
                 {200, 126, false},
                 {-500, 100, false},
                 // Points beyond the 16-bit range (a script's far-off point) lie off screen.
                 {2147483647, 100, false},
                 {-2147483647 - 1, 100, false},
                 {200, 2147483647, false}};
    for (const Case& c : cases) EXPECT_EQ(p.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(Polygon, VertexExactlyOnTheTestSegmentCountsOnlyItsIncomingEdge) {
    // The test segment from (100, 0) runs to (100 - 31072, 1000); the vertex
    // (-3784, 125) lies exactly on it, one eighth of the way. The boundary
    // passes through that vertex, so the segment crosses it once: counting
    // both edges that meet there would call the point outside.
    Polygon2D p;
    p.setVertex(0, -3784, 125);
    p.setVertex(1, 300, -400);
    p.setVertex(2, 300, 600);
    p.setVertex(3, -4000, 600);
    EXPECT_TRUE(p.contains(100, 0));
    // This point lies right of the edge at x = 300. A segment of the same slope enters the shape
    // there at about y = 3 and leaves it again on the left, and two crossings mean outside.
    EXPECT_FALSE(p.contains(400, 0));
}

class ModelTest : public SceneFixture {};

TEST_F(ModelTest, CentredComponentGetsItsPolygonFromItsAnchor) {
    startWithScreen(R"(<BORDERPANEL id="p" x="200" y="100" width="100" height="50"/>)");
    auto* panel = component("p");
    ASSERT_NE(panel, nullptr);
    paintFrame();
    // Without a handle attribute the anchor is the centre: 200 - 100 / 2 = 150 on the left and 100
    // - 50 / 2 = 75 at the top.
    const int expected[4][2] = {{150, 75}, {150, 125}, {250, 125}, {250, 75}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel->polygon().x(i), expected[i][0]) << i;
        EXPECT_EQ(panel->polygon().y(i), expected[i][1]) << i;
    }
}

TEST_F(ModelTest, RotationSwingsTheRectangleAboutTheParentOrigin) {
    startWithScreen(R"(<BORDERPANEL id="p" x="100" y="0" width="10" height="10" handle="TL" rotationDegrees="90"
                          rotation="3"/>)");
    auto* panel = component("p");
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->rotation(), static_cast<float>(M_PI / 2)) << "degrees replace the radians";
    paintFrame();
    // A quarter turn takes (x, y) to (-y, x), so the rectangle from (100, 0) to (110, 10) lands
    // between (-10, 100) and (0, 110). Only these bounds are checked, so it does not matter which
    // corner comes first.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(panel->polygon().x(i), -10);
        EXPECT_LE(panel->polygon().x(i), 0);
        EXPECT_GE(panel->polygon().y(i), 100);
        EXPECT_LE(panel->polygon().y(i), 110);
    }
}

TEST_F(ModelTest, FarOffComponentsStayOffScreen) {
    // Positions and sizes beyond the 16-bit range of screen coordinates
    // stop at its edge: they must neither wrap around onto the screen nor
    // overflow on the way there.
    enum Side { Left, Right, Bottom };
    struct Case {
        const char* component;
        Side side;  // the polygon lies wholly beyond this edge of the screen
    } cases[] = {
        // 65936 is 400 after dropping the high bits, -65136 likewise.
        {R"(<IMAGE id="far" src="pic.png" x="65936" y="300"/>)", Right},
        {R"(<IMAGE id="far" src="pic.png" x="-65136" y="300"/>)", Left},
        // An own scale moves a panel: 400 x 164 is 65600 (64 when wrapped),
        // 401 x 164 is 65764 (228).
        {R"(<BORDERPANEL id="far" x="400" y="401" scale="164" width="100" height="100"/>)", Right},
        // Turned far-off corners: the two terms of the rotation add up past
        // the range of an int.
        {R"(<BORDERPANEL id="far" x="3e9" y="3e9" width="100" height="100" rotation="-0.7854"/>)", Right},
        {R"(<BORDERPANEL id="far" x="-3e9" y="3e9" width="100" height="100" rotation="2.3562"/>)", Right},
        {R"(<BORDERPANEL id="far" x="200" y="1e30" width="40000" height="100" handle="TL"/>)", Bottom},
    };
    // The first two points are where wrapped positions would land: 65936 - 65536 = 400 for the
    // pictures, and 65600 and 65764 less 65536 give (64, 228) for the scaled panel.
    const std::array<int, 2> onScreen[] = {{400, 300}, {64, 228}, {640, 480}, {100, 50}, {100, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Each case runs in a scene of its own. Clearing the files drops the log script as well,
        // so it has to be added again before the start.
        engine.reset();
        content.files.clear();
        content.add("global/log.lua", kLogScript);
        startWithScreen(c.component);
        VeskComponent* far = component("far");
        ASSERT_NE(far, nullptr);
        paintFrame();
        const Polygon2D& p = far->polygon();
        for (int i = 0; i < 4; ++i) {
            // All four vertices have to lie past the edge, so a polygon that merely overlaps the
            // border fails. The row for the bottom edge is judged by y alone, because its panel
            // starts at x = 200 and is 40000 wide, and so spans the screen horizontally.
            switch (c.side) {
            case Left: EXPECT_LT(p.x(i), 0) << "vertex " << i; break;
            case Right: EXPECT_GE(p.x(i), 1280) << "vertex " << i; break;
            case Bottom: EXPECT_GE(p.y(i), 960) << "vertex " << i; break;
            }
        }
        for (const auto& point : onScreen)
            EXPECT_FALSE(far->contains(point[0], point[1])) << point[0] << "," << point[1];
    }
}

TEST_F(ModelTest, CommonAttributesScaleColourAndCoordinateFactor) {
    content.add("levels/main/screen.xml", R"(<VESK><SCREEN id="main">
        <BORDERPANEL id="p" x="10" y="20" scale="2" scalex="3" colour="0x80FF0000" width="50" height="40"/>
    </SCREEN></VESK>)");
    start("main", {{"main", "levels/main/", 2.0f, 1.0f}});
    auto* panel = component("p");
    ASSERT_NE(panel, nullptr);
    // scalex replaces scale on its own axis instead of multiplying it: 3, not 6. The coordinate
    // factor of 2 leaves both scales alone.
    EXPECT_FLOAT_EQ(panel->scaleX(), 3);
    EXPECT_FLOAT_EQ(panel->scaleY(), 2);
    EXPECT_FLOAT_EQ(panel->x(), 20) << "positions are multiplied by the screen's coordinate factor";
    EXPECT_FLOAT_EQ(panel->y(), 40);
    EXPECT_EQ(panel->width(), 100) << "so are the panel's sizes";
    // Until the first paint the colour still holds the top byte written in the attribute. The
    // paint then puts the opacity there, which is full here because no alpha is given.
    EXPECT_EQ(panel->colour(), 0x80FF0000u);
    paintFrame();
    EXPECT_EQ(panel->colour(), 0xFFFF0000u) << "opacity comes only from alpha";
}

TEST_F(ModelTest, NeverDisableKeepsTheWholeSubtreeEnabled) {
    startWithScreen(R"(<BUTTON id="outer"><BUTTON id="keep" neverDisable="true"><IMAGE id="inner" src="pic.png"/>
                       </BUTTON><IMAGE id="other" src="pic.png"/></BUTTON>)");
    // Only the outermost button is switched off. "keep" ignores that, and "inner" follows "keep"
    // rather than the disabled button above it; "other" has no such ancestor in between and goes
    // off with "outer".
    component("outer")->setEnabled(false);
    EXPECT_FALSE(component("outer")->isEnabled());
    EXPECT_FALSE(component("other")->isEnabled());
    EXPECT_TRUE(component("keep")->isEnabled());
    EXPECT_TRUE(component("inner")->isEnabled());
}

TEST_F(ModelTest, ModalStateStopsAtNestedScreens) {
    // "sub" occurs twice: as an empty element inside "main", which marks where it is embedded, and
    // as a screen of its own with the content. Both lead to one component whose parent is "main".
    content.add("levels/main/screen.xml", R"(<VESK>
        <SCREEN id="main"><IMAGE id="a" src="pic.png"/><SCREEN id="sub"/></SCREEN>
        <SCREEN id="sub"><IMAGE id="b" src="pic.png"/></SCREEN></VESK>)");
    start("main", {{"main", "levels/main/"}, {"sub", "levels/main/"}});
    auto* sub = component("sub", VeskTypeScreen);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->parent(), component("main", VeskTypeScreen)) << "the embedded screen sits in its host";
    component("main", VeskTypeScreen)->setModalDisabled(true);
    EXPECT_TRUE(component("a")->isModalDisabled());
    EXPECT_FALSE(sub->isModalDisabled());
    EXPECT_FALSE(component("b")->isModalDisabled());
}

TEST_F(ModelTest, OfTwoEventsOfOneKindOnlyTheLaterRuns) {
    startWithScreen(R"(<IMAGE id="img" src="pic.png" x="200" y="200">
        <EVENT type="mousePressed"><LUA>note("first")</LUA></EVENT>
        <EVENT type="mousePressed"><LUA>note("second")</LUA><LUA>note("third")</LUA></EVENT>
    </IMAGE>)");
    paintFrame();
    clearLog();
    press(200, 200);
    // note appends its text and a semicolon. The later EVENT replaces the earlier one as a whole,
    // and its LUA parts run in the order written.
    EXPECT_EQ(log(), "second;third;");
}

TEST_F(ModelTest, ButtonTakesItsPolygonFromItsFirstChildOnceThatIsReady) {
    startWithScreen(R"(<BUTTON id="btn" x="300" y="300"><IMAGE id="img" src="pic.png" x="10" y="0"/></BUTTON>)");
    auto* btn = component("btn");
    auto* img = component("img");
    btn->recompute(true);
    EXPECT_TRUE(btn->isDirty()) << "the first child is still dirty";
    paintFrame();  // the child recomputes and writes the button's polygon
    paintFrame();  // the button copies its first child
    EXPECT_FALSE(btn->isDirty());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(btn->polygon().x(i), img->polygon().x(i));
        EXPECT_EQ(btn->polygon().y(i), img->polygon().y(i));
    }
    EXPECT_EQ(img->polygon().x(0), 260) << "310 less half the width";
    img->setPosition(20, 0);
    EXPECT_TRUE(btn->isDirty()) << "a dirty child marks its button";
}

TEST_F(ModelTest, AlphaSpreadsToDescendantsAtOnce) {
    startWithScreen(R"(<BUTTON id="btn" alpha="0.5"><IMAGE id="img" src="pic.png" alpha="0.5"/></BUTTON>)");
    paintFrame();
    // No paint follows before the check, so the new product has to reach the child within this
    // call: 0.25 of the button times the picture's own 0.5 is 0.125.
    component("btn")->setAlpha(0.25f);
    EXPECT_FLOAT_EQ(component("img")->absAlpha(), 0.125f);
}

TEST_F(ModelTest, TreeOperationsKeepOrderAndParents) {
    startWithScreen(R"(<IMAGE id="a" src="pic.png"/><IMAGE id="b" src="pic.png"/><IMAGE id="c" src="pic.png"/>)");
    auto* screen = component("main", VeskTypeScreen);
    auto* a = component("a");
    auto* c = component("c");
    // The order goes from a, b, c to b, c, a, and the move to index 0 restores a, b, c.
    screen->bringChildToFront(a);
    EXPECT_EQ(screen->indexOfChild(a), 2);
    screen->moveChild(a, 0);
    EXPECT_EQ(screen->indexOfChild(a), 0);
    // Detaching only takes the component out of the tree. It lives on without a parent and can be
    // put in elsewhere, as the next steps do.
    c->detach();
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(screen->indexOfChild(c), -1);
    c->reparent(a);
    EXPECT_EQ(c->parent(), a);
    EXPECT_EQ(a->indexOfChild(c), 0);
    c->bringToFront(true);
    EXPECT_EQ(c->parent(), screen) << "brought into its screen";
    EXPECT_EQ(screen->indexOfChild(c), screen->childCount() - 1);
    // With a below c, putting c below a would cut both off from the screen in a ring. The second
    // call therefore has to leave both parents as they were.
    a->reparent(c);
    c->reparent(a);  // would close a loop
    EXPECT_EQ(c->parent(), screen);
    EXPECT_EQ(a->parent(), c);
}

}  // namespace
