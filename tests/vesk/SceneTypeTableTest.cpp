// The type table: which tags name which type codes, what each tag makes, and
// which child components each type accepts when content is loaded.

#include <iterator>
#include <string>

#include "SceneFixture.h"
#include "vesk/VeskTypeTable.h"
#include "vesk/components/VeskRegion.h"

namespace {

// Checks the type table both directly and through loaded content. The plain tests call the look-up
// functions with tags and codes and need no engine; the tests on the scene fixture load small
// screens and look at the objects that came out. Two of those build one screen from a table of
// cases: the case number goes into the ids, and a second loop finds each object again by the same
// number.
TEST(VeskTypeTable, TagsNameTheirCodesInAnyCase) {
    const struct {
        const char* tag;
        int code;  // -1: the tag names no type
    } cases[] = {
        {"SCREEN", VeskTypeScreen},
        {"image", VeskTypeImage},
        {"TextInput", VeskTypeTextInput},
        {"EVENT", VeskTypeEvent},
        {"XMLNODE", VeskTypeXmlNode},
        {"CODEPAINT", VeskTypeCodePaint},
        {"FRAMESET", VeskTypeFrameSet},
        {"RECT", VeskTypeRegion},
        {"line", VeskTypeRegion},
        {"ELLIPSE", VeskTypeRegion},
        {"BEHAVIOUR", VeskTypeBehaviour},
        {"BORDERPANEL", VeskTypeBorderPanel},
        // Tags that make objects without naming a type, and tags of nothing.
        {"REGION", -1},
        {"LUA", -1},
        {"UNKNOWN", -1},
        {"SLIDERBAR", -1},
        {"TEMPLATE", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(veskTypeOfTag(c.tag), c.code) << c.tag;
    EXPECT_EQ(veskTypeOfTag(nullptr), -1);

    // Every code's tag leads back to the code.
    for (int code = 0; code < VeskTypeUnknown; ++code) EXPECT_EQ(veskTypeOfTag(veskTagOfType(code)), code) << code;
    // RECT, LINE and ELLIPSE share the region code, so the way back has to settle on one tag, and
    // that is RECT.
    EXPECT_STREQ(veskTagOfType(VeskTypeRegion), "RECT");
    // Codes outside the table on either side give the name UNKNOWN, which as a tag maps to -1.
    EXPECT_STREQ(veskTagOfType(-1), "UNKNOWN");
    EXPECT_STREQ(veskTagOfType(VeskTypeCount), "UNKNOWN");
}

TEST(VeskTypeTable, ComponentAndUpdatableCodes) {
    // Code 7 (CODEPAINT) is painted by its parent and is no component in
    // look-ups; events, script actions and behaviours are plain objects.
    const bool component[VeskTypeCount] = {true, true, true, true,  true, false, false, false, true,
                                           true, true, true, false, true, true,  true,  false};
    // Both arrays are indexed by type code. Here codes 2, 4, 8 and 14 are true, and all four are
    // component codes as well. Entries left out at the end would silently be false, so a new type
    // needs its value written at its own position in both arrays.
    const bool updatable[VeskTypeCount] = {false, false, true,  false, true,  false, false, false, true,
                                           false, false, false, false, false, true,  false, false};
    for (int code = 0; code < VeskTypeCount; ++code) {
        EXPECT_EQ(veskIsComponentType(code), component[code]) << code;
        EXPECT_EQ(veskIsUpdatableType(code), updatable[code]) << code;
    }
    EXPECT_FALSE(veskIsComponentType(-1));
    EXPECT_FALSE(veskIsComponentType(VeskTypeCount));
}

// Gives the tests that need an engine a suite of their own, since GoogleTest does not allow TEST
// and TEST_F under one suite name.
class TypeTableTest : public SceneFixture {};

TEST_F(TypeTableTest, EachComponentTagMakesItsType) {
    const struct {
        const char* tag;
        const char* attributes;
        int type;
        int shape;  // regions only
    } cases[] = {
        {"IMAGE", R"(src="pic.png")", VeskTypeImage, -1},
        {"TEXT", "", VeskTypeText, -1},
        {"TEXTINPUT", "", VeskTypeText, -1},  // text inputs carry the text code
        {"BUTTON", "", VeskTypeButton, -1},
        {"CODEPAINT", "", VeskTypeCodePaint, -1},
        {"MOVIE", "", VeskTypeMovie, -1},
        {"RECT", "", VeskTypeRegion, VeskRegion::Rect},
        {"LINE", "", VeskTypeRegion, VeskRegion::Line},
        {"ellipse", "", VeskTypeRegion, VeskRegion::Ellipse},
        {"DROPTARGET", "", VeskTypeDropTarget, -1},
        {"EMITTER", "", VeskTypeEmitter, -1},
        {"BORDERPANEL", "", VeskTypeBorderPanel, -1},
    };
    std::string body;
    // The loop index makes the id, so the third row becomes a TEXTINPUT with the id c2.
    for (size_t i = 0; i < std::size(cases); ++i)
        body += std::string("<") + cases[i].tag + " id=\"c" + std::to_string(i) + "\" " + cases[i].attributes + "/>";
    startWithScreen(body);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.tag);
        // VeskTypeUnknown does not limit the search to one type, so a wrong type shows up in the
        // check below and not as a missing object.
        VeskObject* made = engine->find(("c" + std::to_string(i)).c_str(), VeskTypeUnknown);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type(), c.type);
        // The rows with -1 skip this, because the cast to VeskRegion is valid for regions only.
        if (c.shape >= 0) {
            EXPECT_EQ(static_cast<VeskRegion*>(made)->shape(), c.shape);
        }
        EXPECT_EQ(static_cast<VeskComponent*>(made)->parent(), engine->root());
    }
}

// REGION names no type code, yet as a top-level record it makes a region, with the shape taken
// from its type attribute.
TEST_F(TypeTableTest, TopLevelRegionsAndBehavioursAreObjects) {
    content.add("levels/main/objects.xml",
                R"(<VESK><REGION id="r" type="point"/><REGION id="none"/><BEHAVIOUR id="b"/></VESK>)");
    startWithScreen("");
    auto* region = dynamic_cast<VeskRegion*>(engine->find("r", VeskTypeRegion));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->shape(), VeskRegion::Point);
    // Without a type attribute the region is still made, with the shape None.
    region = dynamic_cast<VeskRegion*>(engine->find("none", VeskTypeRegion));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->shape(), VeskRegion::None);
    EXPECT_NE(engine->find("b", VeskTypeBehaviour), nullptr);
}

// Where the parent under test sits inside others, the opening text holds those too, such as MOVIE
// around FRAMESET. Just the innermost one has an id and is checked.
TEST_F(TypeTableTest, ParentsTakeOnlyTheChildTagsOfTheirType) {
    // %s in the XML stands for the case's number, which makes every id unique.
    const struct {
        const char* parent;  // opening tags; the child goes inside
        const char* closing;
        const char* child;
        bool taken;
    } cases[] = {
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<IMAGE id="c%s" src="pic.png"/>)", true},
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<ellipse id="c%s"/>)", true},
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<TEXTINPUT id="c%s"/>)", true},
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<CODEPAINT id="c%s"/>)", true},
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<FRAMESET id="c%s"/>)", false},
        {R"(<BUTTON id="p%s">)", "</BUTTON>", R"(<FRAME id="c%s"/>)", false},
        {R"(<IMAGE id="p%s" src="pic.png">)", "</IMAGE>", R"(<CODEPAINT id="c%s"/>)", true},
        {R"(<IMAGE id="p%s" src="pic.png">)", "</IMAGE>", R"(<IMAGE id="c%s" src="pic.png"/>)", false},
        {R"(<MOVIE id="p%s">)", "</MOVIE>", R"(<FRAMESET id="c%s"/>)", true},
        {R"(<MOVIE id="p%s">)", "</MOVIE>", R"(<IMAGE id="c%s" src="pic.png"/>)", false},
        {R"(<MOVIE><FRAMESET id="p%s">)", "</FRAMESET></MOVIE>", R"(<FRAME id="c%s"/>)", true},
        {R"(<MOVIE><FRAMESET id="p%s">)", "</FRAMESET></MOVIE>", R"(<IMAGE id="c%s" src="pic.png"/>)", false},
        {R"(<MOVIE><FRAMESET><FRAME id="p%s">)", "</FRAME></FRAMESET></MOVIE>", R"(<IMAGE id="c%s" src="pic.png"/>)",
         true},
        {R"(<MOVIE><FRAMESET><FRAME id="p%s">)", "</FRAME></FRAMESET></MOVIE>", R"(<TEXT id="c%s"/>)", false},
        {R"(<BORDERPANEL id="p%s">)", "</BORDERPANEL>", R"(<IMAGE id="c%s" src="pic.png"/>)", false},
    };
    // Replaces the first %s, so each text may hold one at most. Case 4 becomes a BUTTON with the
    // id p4 around a FRAMESET with the id c4, which the BUTTON refuses. The closing tags hold no
    // %s and are appended as they are.
    auto numbered = [](std::string text, size_t i) {
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, std::to_string(i));
        return text;
    };
    std::string body;
    for (size_t i = 0; i < std::size(cases); ++i)
        body += numbered(cases[i].parent, i) + numbered(cases[i].child, i) + cases[i].closing;
    startWithScreen(body);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(numbered(c.parent, i) + numbered(c.child, i));
        auto* parent = dynamic_cast<VeskComponent*>(engine->find(("p" + std::to_string(i)).c_str(), VeskTypeUnknown));
        ASSERT_NE(parent, nullptr);
        VeskObject* child = engine->find(("c" + std::to_string(i)).c_str(), VeskTypeUnknown);
        // A refused child is not made at all: no object has its id, and the parent stays empty.
        if (!c.taken) {
            EXPECT_EQ(child, nullptr);
            EXPECT_EQ(parent->childCount(), 0);
            continue;
        }
        ASSERT_NE(child, nullptr);
        // Index 0 shows that the child is in its parent's list; the next check covers the link
        // back from child to parent.
        EXPECT_EQ(parent->indexOfChild(static_cast<VeskComponent*>(child)), 0);
        EXPECT_EQ(static_cast<VeskComponent*>(child)->parent(), parent);
    }
}

}  // namespace
