/*
 * Checks how GenericFormatter cuts tagged text into styled segments and how it turns a style sheet
 * into FontSettingsStore entries, including damaged sheets and numbers out of range. The fixture
 * installs a common sheet before each of its tests, and some tests replace it with their own. A
 * formatter is built from root settings, loads the sheet, and is then given text whose segments
 * are drawn until hasMore() is false. The logging tests also redirect the shared log into a local
 * vector and put it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TextTestSupport.h"
#include "platform/Log.h"
#include "text/GenericFormatter.h"

namespace {

// The order of entries matters: a and b stand before DEFAULT and keep the built-in defaults, while
// c, d and the paragraph entries follow it and start from its values. Moving an entry across
// DEFAULT changes what the attribute test expects.
const char* kStyles =
    "<?xml version=\"1.0\"?>\n"
    "<StyleTags>\n"
    "  <STYLE name=\"a\" colour=\"0xFF8000\" size=\"12\" weight=\"0.5\"/>\n"
    "  <STYLE name=\"b\" typeface=\"Serif\" height=\"20\" width=\"10\" alpha=\"0.5\" kerning=\"false\"/>\n"
    "  <STYLE name=\"DEFAULT\" typeface=\"Sans\" offX=\"3\" hinting=\"no\"/>\n"
    "  <STYLE name=\"c\" baseStyle=\"a\" skewX=\"0.2\"/>\n"
    "  <STYLE name=\"d\" baseStyle=\"unknown\"/>\n"
    "  <PARAGRAPH name=\"centre\" align=\"centre\"/>\n"
    "  <PARAGRAPH name=\"left\" align=\"left\"/>\n"
    "  <PARAGRAPH name=\"right\" align=\"right\"/>\n"
    "  <PARAGRAPH name=\"odd\" align=\"middle\"/>\n"
    "  <IGNORED name=\"zzz\"/>\n"
    "</StyleTags>\n";

struct Seg {
    std::string text;
    std::string style;
};

std::vector<Seg> segmentsOf(GenericFormatter& f, const char* text) {
    std::vector<Seg> out;
    f.setText(text);
    // The cap of 50 ends the loop even if hasMore() never turns false, so such a failure shows up
    // as a wrong segment count instead of a hang.
    while (f.hasMore() && out.size() < 50) {
        TextSegment s = f.nextSegment();
        out.push_back({s.text, s.settings.name.str()});
    }
    return out;
}

class Formatter : public ::testing::Test {
protected:
    void SetUp() override { TestContent::install(kStyles); }
    FontSettingsStore rootSettings() {
        FontSettingsStore r;
        // Segments outside the tags are recognised by this name in the expected tables.
        r.name = "root";
        return r;
    }
};

TEST_F(Formatter, SplitsTextAtStyleTags) {
    GenericFormatter f(rootSettings());
    ASSERT_TRUE(f.loadStyles("textStyle.xml"));
    struct Case {
        const char* text;
        std::vector<Seg> expected;
    };
    // A tag at the very start first yields an empty root segment. A closing tag that does not
    // match the innermost open style marks its text as an error and closes nothing: in the fourth
    // case z is still in style a, and the final report names a. That report lists open tags
    // innermost first, hence "b a" in the seventh case. Unknown tag names stay in the text.
    const Case cases[] = {
        {"no closing tag <a>here", {{"no closing tag <a>here", "root"}}},
        {"x<a>y</a>z", {{"x", "root"}, {"y", "a"}, {"z", "root"}}},
        {"<a>1<b>2</b>3</a>", {{"", "root"}, {"1", "a"}, {"2", "b"}, {"3", "a"}}},
        {"x<a>y</b>z", {{"x", "root"}, {"y <!error!> ", "none"}, {"z", "a"}, {"<!error! No end Tag (a ) !>", "none"}}},
        {"<b>q</b><a>y", {{"", "root"}, {"q", "b"}, {"", "root"}, {"y", "a"}, {"<!error! No end Tag (a ) !>", "none"}}},
        {"<a><b>x</b></x>",
         {{"", "root"}, {"", "a"}, {"x", "b"}, {"</x>", "a"}, {"<!error! No end Tag (a ) !>", "none"}}},
        {"<a><b>x</a>", {{"", "root"}, {"", "a"}, {"x <!error!> ", "none"}, {"<!error! No end Tag (b a ) !>", "none"}}},
        {"</a>tail", {{" <!error!> ", "none"}, {"tail", "root"}}},
        {"<zzz>x</zzz>", {{"<zzz>x</zzz>", "root"}}},
    };
    // One formatter runs all the cases, so setText must also drop tags left open by the case
    // before; the fourth ends with a open, yet the fifth must start in root.
    for (const Case& c : cases) {
        const std::vector<Seg> got = segmentsOf(f, c.text);
        // This has to be an ASSERT: the loop below indexes both vectors by the size of got.
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.text << " segment " << i;
            EXPECT_EQ(got[i].style, c.expected[i].style) << c.text << " segment " << i;
        }
    }
}

TEST_F(Formatter, ErrorSegmentsUseTheRedEightPixelStyle) {
    GenericFormatter f(rootSettings());
    f.loadStyles("textStyle.xml");
    f.setText("<a>open</b>");
    // Keeps the final segment, which is the report on tags still open at the end of the text.
    TextSegment last;
    while (f.hasMore()) last = f.nextSegment();
    EXPECT_EQ(last.text, "<!error! No end Tag (a ) !>");
    EXPECT_EQ(last.settings.width, 8.0f);
    EXPECT_EQ(last.settings.height, 8.0f);
    EXPECT_EQ(last.settings.red, 1.0f);
    EXPECT_EQ(last.settings.green, 0.0f);
    EXPECT_EQ(last.settings.blue, 0.0f);
    EXPECT_EQ(last.settings.alpha, 1.0f);
}

TEST_F(Formatter, StyleAttributesAndDefaults) {
    GenericFormatter f(rootSettings());
    ASSERT_TRUE(f.loadStyles("textStyle.xml"));
    const FontSettingsStore* a = f.findStyle("a");
    const FontSettingsStore* b = f.findStyle("b");
    const FontSettingsStore* c = f.findStyle("c");
    const FontSettingsStore* d = f.findStyle("d");
    ASSERT_TRUE(a && b && c && d);

    EXPECT_FLOAT_EQ(a->red, 1.0f);
    // The colour reads as two hex digits each for red, green and blue: 0xFF8000 gives 255/255,
    // 128/255 and 0.
    EXPECT_NEAR(a->green, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(a->blue, 0.0f);
    EXPECT_FLOAT_EQ(a->height, 12.0f);  // "size" is the default of "height"
    EXPECT_FLOAT_EQ(a->width, 0.0f);
    EXPECT_FLOAT_EQ(a->weight, 0.5f);
    EXPECT_EQ(a->typeface, String("Blah"));  // written before DEFAULT
    EXPECT_FLOAT_EQ(a->offX, 0.0f);
    EXPECT_TRUE(a->hinting);

    EXPECT_FLOAT_EQ(b->height, 20.0f);
    EXPECT_FLOAT_EQ(b->width, 10.0f);
    EXPECT_FLOAT_EQ(b->alpha, 0.5f);
    EXPECT_FALSE(b->kerning);
    EXPECT_EQ(b->typeface, String("Serif"));

    // Styles after DEFAULT take its values as their defaults.
    EXPECT_EQ(c->typeface, String("Sans"));
    EXPECT_FLOAT_EQ(c->offX, 3.0f);
    EXPECT_FALSE(c->hinting);
    EXPECT_FLOAT_EQ(c->height, 8.0f);  // size default, not DEFAULT's height
    EXPECT_FLOAT_EQ(c->skewX, 0.2f);
    // The base style is linked as parent and not merged into the style's own values: c keeps
    // height 8 although a has 12. An unknown base, as in d, leaves parent null.
    ASSERT_TRUE(c->parent);
    EXPECT_EQ(c->parent->name, String("a"));
    EXPECT_FALSE(d->parent);

    // DEFAULT supplies values to later entries but cannot be looked up as a style itself, and
    // elements other than STYLE and PARAGRAPH define none.
    EXPECT_EQ(f.findStyle("DEFAULT"), nullptr);
    EXPECT_EQ(f.findStyle("zzz"), nullptr);
    // Alignment codes: 4 centre, 3 left, 2 right, and 1 for a paragraph whose align value is not
    // recognised. Text outside a paragraph carries 0, as the next test shows.
    EXPECT_EQ(f.findStyle("centre")->paragraphAlign, 4);
    EXPECT_EQ(f.findStyle("left")->paragraphAlign, 3);
    EXPECT_EQ(f.findStyle("right")->paragraphAlign, 2);
    EXPECT_EQ(f.findStyle("odd")->paragraphAlign, 1);
    EXPECT_EQ(f.findStyle("centre")->typeface, String("Sans"));
}

TEST_F(Formatter, ParagraphTagsKeepTheOpenStyleAndCarryTheirAlignment) {
    GenericFormatter f(rootSettings());
    f.loadStyles("textStyle.xml");
    f.setText("<a>x<centre>y</centre>z</a>");
    std::vector<TextSegment> segs;
    while (f.hasMore()) segs.push_back(f.nextSegment());
    // The four are the empty root segment before the first tag, then x, y and z. The paragraph tag
    // changes only the alignment of y, and closing it sets the alignment back to 0 while style a
    // stays open.
    ASSERT_EQ(segs.size(), 4u);
    EXPECT_EQ(segs[2].text, "y");
    EXPECT_EQ(segs[2].settings.name, String("a"));
    EXPECT_EQ(segs[2].settings.paragraphAlign, 4);
    EXPECT_EQ(segs[3].text, "z");
    EXPECT_EQ(segs[3].settings.paragraphAlign, 0);
}

TEST_F(Formatter, RootDefaultReplacesTheRootStyle) {
    TestContent::install(
        "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"Serif\" size=\"30\"/>"
        "<STYLE name=\"e\"/></StyleTags>");
    GenericFormatter f(rootSettings());
    ASSERT_TRUE(f.loadStyles("textStyle.xml"));
    // The entry takes the place of the root settings passed to the constructor and also feeds the
    // defaults of later styles, so e gets its typeface. Its size of 30 becomes the height of
    // untagged text.
    EXPECT_EQ(f.root().name, String("ROOT_DEFAULT"));
    EXPECT_EQ(f.rootDefault().typeface, String("Serif"));
    EXPECT_EQ(f.findStyle("e")->typeface, String("Serif"));
    f.setText("plain");
    EXPECT_EQ(f.nextSegment().settings.height, 30.0f);
}

TEST_F(Formatter, MissingStylesFileLeavesTagsAsText) {
    TestContent::install("");
    GenericFormatter f(rootSettings());
    EXPECT_FALSE(f.loadStyles("textStyle.xml"));
    // With no styles loaded no tag name is known, so the whole text comes back as one segment.
    const std::vector<Seg> got = segmentsOf(f, "x<a>y</a>");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "x<a>y</a>");
}

// A styles file that is missing, empty, cut short or not a style list is
// reported once by its name (every label reads it), with where the reader
// stopped; the styles before a cut are kept.
TEST(FormatterStylesFile, DamageIsLoggedOnceByName) {
    // Each case needs a file name of its own, because a report is made once per name and a reused
    // name could stay silent.
    struct Case {
        const char* file;
        const char* text;  // null: missing
        const char* logged;
        bool keepsStyleA;
    } cases[] = {
        {"gone.xml", nullptr, "Text styles gone.xml is missing or empty", false},
        {"blank.xml", "", "Text styles blank.xml is missing or empty", false},
        {"cut.xml", "<StyleTags><STYLE name=\"a\" size=\"12\"/><STYLE name=\"b\"/>",
         "Text styles cut.xml does not parse", true},
        {"other.xml", "<Something><STYLE name=\"a\"/></Something>", "Text styles other.xml holds no style list", false},
    };
    std::vector<std::string> log;
    setLogEchoToStderr(false);
    setLogSink([&](const std::string& line) { log.push_back(line); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Returning false stands for a file that cannot be found. The bytes are passed on without
        // the terminating zero.
        setTextResourceReader([&c](const String& name, std::vector<uint8_t>& bytes) {
            if (!c.text || name != String(c.file)) return false;
            bytes.assign(c.text, c.text + strlen(c.text));
            return true;
        });
        log.clear();
        // A new formatter for each pass shows that the once-only rule holds across instances and
        // not just within one.
        for (int label = 0; label < 3; ++label) {
            GenericFormatter f{FontSettingsStore()};
            f.loadStyles(c.file);
            EXPECT_EQ(f.findStyle("a") != nullptr, c.keepsStyleA);
        }
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
    // The sink captures the local vector by reference, so it must be removed before the function
    // returns.
    setLogSink(nullptr);
    setLogEchoToStderr(true);
    TestContent::install("");
}

// Numbers the rasteriser cannot draw with (a size of 1e60, an infinite
// skew) are held to their range, and values that are not numbers take the
// default;
// each is logged once by style and attribute however many labels read it.
TEST(FormatterStylesFile, NumbersOutOfRangeAreHeldAndLoggedOnce) {
    TestContent::install(
        "<StyleTags>"
        "<STYLE name=\"huge\" size=\"4333333333333333333333333333333333333333333333333333333333330\"/>"
        "<STYLE name=\"wild\" size=\"20\" skewX=\"inf\" skewY=\"-9\" offX=\"nan\" offY=\"1e9\" weight=\"50\""
        " width=\"-3\" alpha=\"-.5\"/>"
        "<STYLE name=\"fine\" size=\"40\" skewX=\"0.3\" offY=\"-2\" weight=\"0.5\"/>"
        "</StyleTags>");
    std::vector<std::string> log;
    setLogEchoToStderr(false);
    setLogSink([&](const std::string& line) { log.push_back(line); });
    // All three passes must give the same held values, while the log is counted once after the
    // loop: 8 lines in total, not 24.
    for (int label = 0; label < 3; ++label) {
        GenericFormatter f{FontSettingsStore()};
        ASSERT_TRUE(f.loadStyles("textStyle.xml"));
        const FontSettingsStore* huge = f.findStyle("huge");
        const FontSettingsStore* wild = f.findStyle("wild");
        const FontSettingsStore* fine = f.findStyle("fine");
        ASSERT_TRUE(huge && wild && fine);
        // The expected values show the limits: size at most 2048, skew from -4 to 4, offset at
        // most 8192, weight at most 4, width and alpha at least 0. An infinite skew is held at the
        // limit, whereas nan is not a number and gives the default 0. The values of fine lie
        // inside the ranges and come through unchanged.
        struct Case {
            const char* what;
            float got, expected;
        } cases[] = {
            {"huge height", huge->height, 2048.0f}, {"wild skewX", wild->skewX, 4.0f},
            {"wild skewY", wild->skewY, -4.0f},     {"wild offX", wild->offX, 0.0f},
            {"wild offY", wild->offY, 8192.0f},     {"wild weight", wild->weight, 4.0f},
            {"wild width", wild->width, 0.0f},      {"wild height", wild->height, 20.0f},
            {"wild alpha", wild->alpha, 0.0f},
            {"fine height", fine->height, 40.0f},   {"fine skewX", fine->skewX, 0.3f},
            {"fine offY", fine->offY, -2.0f},       {"fine weight", fine->weight, 0.5f},
        };
        for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
    }
    setLogSink(nullptr);
    setLogEchoToStderr(true);
    TestContent::install("");
    // huge: its size (the height follows the size as held); wild: seven numbers.
    EXPECT_EQ(log.size(), 8u);
    // The message has to carry the style, the attribute and the value as written, so that the
    // entry can be found in the sheet.
    bool named = false;
    for (const std::string& line : log)
        if (line.find("Text style wild: skewX inf is out of range") != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

TEST(FontSettingsStoreTest, CopyIsDeepAndEqualityIgnoresAlignmentAndParent) {
    FontSettingsStore base;
    base.name = "base";
    FontSettingsStore s;
    s.parent = std::make_unique<FontSettingsStore>(base);
    FontSettingsStore copy = s;
    ASSERT_TRUE(copy.parent);
    // The copy must own a parent of its own; resetting it below then leaves the one in s alone.
    EXPECT_NE(copy.parent.get(), s.parent.get());
    EXPECT_EQ(copy.parent->name, String("base"));
    copy.paragraphAlign = 3;
    copy.parent.reset();
    EXPECT_TRUE(copy == s);
    copy.italic = true;
    EXPECT_FALSE(copy == s);
    // Assigning again undoes the italic change, so the inequality below is due to the typeface
    // alone.
    copy = s;
    copy.typeface = "Other";
    EXPECT_FALSE(copy == s);
}

}  // namespace
