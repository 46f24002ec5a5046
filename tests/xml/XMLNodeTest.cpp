/*
 * Exercises the XML parser behind XMLNode, feeding it literal documents and checking the returned
 * tree, the numeric result code and the reported line and column. A value-parameterised suite
 * covers result codes and tree shape, while the separate tests look at encodings, comments and raw
 * sections, typed attribute readers and node lifetime. Inputs that could tempt the parser past the
 * terminator go through parseExact, which gives it a buffer with no slack. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "xml/XMLNode.h"

namespace {

// The top node of a document has a null name, and building a std::string from null is undefined,
// so a visible marker stands in for it.
std::string nameOf(const XMLNode& n) { return n.name() ? n.name() : "<unnamed>"; }

// Parses from an exact-size heap copy, so a read past the terminator is
// caught by the address sanitizer.
XMLNode parseExact(const std::string& text, XMLResults* results, const char* tag = nullptr) {
    // The copy is freed when this function returns, yet callers go on reading names and values
    // from the node. The tree therefore has to hold its own strings instead of pointing into the
    // text it was parsed from.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    memcpy(copy.get(), text.c_str(), text.size() + 1);
    return XMLNode::parseString(copy.get(), tag, results);
}

// One row of the table below. When empty is true the test skips rootName and rootChildren, so
// those rows just carry "" and 0.
struct ParseCase {
    const char* label;
    std::string text;
    int code;
    bool empty;
    const char* rootName;  // name of the returned node, "<unnamed>" for the top node
    int rootChildren;
};

// Keeps test listings readable: the case's label instead of its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.label; }

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

// The code and the emptiness of the node are checked separately because a nonzero code does not
// always mean there is no tree. In the table, codes 1 and 2 still come with a usable node, while
// the codes from 4 upwards come with an empty one.
TEST_P(ParseCases, CodeAndShapeOfResult) {
    const ParseCase& c = GetParam();
    XMLResults r;
    XMLNode node = parseExact(c.text, &r);
    EXPECT_EQ(r.error, c.code) << XMLNode::errorText(r.error);
    EXPECT_EQ(node.isEmpty(), c.empty);
    if (!c.empty) {
        EXPECT_EQ(nameOf(node), c.rootName);
        EXPECT_EQ(node.childCount(), c.rootChildren);
    }
}

// A single top-level element is returned itself, but a comment, a doctype or a second root beside
// it makes the result the unnamed top node. A leading declaration becomes the returned node and
// holds the root as its child, hence "xml" with one child. The lambda at the end turns each label
// into part of a test name, so labels must be unique and use just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Documents, ParseCases,
    ::testing::Values(ParseCase{"one_root", "<a><b/><c/></a>", 0, false, "a", 2},
                      ParseCase{"comment_before_root", "<!-- hi --><a/>", 0, false, "<unnamed>", 1},
                      ParseCase{"xml_declaration", "<?xml version=\"1.0\"?>\n<root><x/></root>", 0, false, "xml", 1},
                      ParseCase{"unclosed_child", "<a><b></a>", 1, false, "a", 1},
                      ParseCase{"two_unclosed_children", "<a><b><c></a>", 1, false, "a", 1},
                      ParseCase{"stray_end_tag", "<a></b>", 6, true, "", 0},
                      ParseCase{"missing_end_tag", "<a><b/>", 1, false, "a", 1},
                      ParseCase{"unknown_entity", "<a>x &foo; y</a>", 12, true, "", 0},
                      ParseCase{"entity_without_semicolon", "<a>&#65 b</a>", 12, true, "", 0},
                      ParseCase{"entity_with_letters", "<a>&#6z;</a>", 12, true, "", 0},
                      ParseCase{"reference_256", "<a>&#256;</a>", 13, true, "", 0},
                      ParseCase{"hex_reference_above_255", "<a>&#x100;</a>", 13, true, "", 0},
                      ParseCase{"no_element", "just text &bogus;", 2, false, "<unnamed>", 0},
                      ParseCase{"empty_text", "", 2, false, "<unnamed>", 0},
                      ParseCase{"missing_tag_name", "<a><></a>", 4, true, "", 0},
                      ParseCase{"missing_end_tag_name", "<a></>", 5, true, "", 0},
                      ParseCase{"end_tag_without_close", "<a></a <b/>", 5, true, "", 0},
                      ParseCase{"unclosed_comment", "<a><!-- never closed</a>", 7, true, "", 0},
                      ParseCase{"quoted_name_in_tag", "<a \"x\"=1/>", 8, true, "", 0},
                      ParseCase{"equals_without_value", "<a b=>", 8, true, "", 0},
                      ParseCase{"unclosed_start_tag_at_end", "<a b=1", 1, false, "a", 0},
                      ParseCase{"two_roots", "<a/><b/>", 0, false, "<unnamed>", 2},
                      ParseCase{"doctype_with_subset", "<!DOCTYPE a [<!ENTITY x 'y'>]><a/>", 0, false, "<unnamed>", 1},
                      ParseCase{"case_insensitive_end_tag", "<Style></STYLE>", 0, false, "Style", 0},
                      // A UTF-8 byte-order mark, as some editors save it, is
                      // not text of the document.
                      ParseCase{"byte_order_mark_before_root", "\xEF\xBB\xBF<a><b/><c/></a>", 0, false, "a", 2},
                      ParseCase{"byte_order_mark_before_declaration",
                                "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<StyleTags><STYLE/></StyleTags>", 0, false, "xml",
                                1},
                      ParseCase{"byte_order_mark_alone", "\xEF\xBB\xBF", 2, false, "<unnamed>", 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

TEST(XMLNode, NullTextIsCodeNineWithoutPosition) {
    // Starting from -1 shows that the parser itself writes the zero line and column, rather than
    // leaving the struct as it was.
    XMLResults r{-1, -1, -1};
    XMLNode n = XMLNode::parseString(nullptr, nullptr, &r);
    EXPECT_TRUE(n.isEmpty());
    EXPECT_EQ(r.error, 9);
    EXPECT_EQ(r.line, 0);
    EXPECT_EQ(r.column, 0);
}

// Nothing is closed, so the result is code 1 with the whole chain of elements kept. Parsing and,
// at the end of the test, destroying the tree both have to cope with 200000 levels.
TEST(XMLNode, DeeplyNestedElementsDoNotExhaustTheStack) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "<a>";
    XMLResults r;
    XMLNode n = parseExact(text, &r);
    EXPECT_EQ(r.error, 1);
    ASSERT_FALSE(n.isEmpty());
    int depth = 0;
    // The handle n stays alive during the walk because a child handle does not keep its ancestors.
    // The count includes the root, and the loop ends when the innermost element answers childAt(0)
    // with an empty node.
    for (XMLNode cur = n; !cur.isEmpty(); cur = cur.childAt(0)) ++depth;
    EXPECT_EQ(depth, 200000);
}

TEST(XMLNode, PositionOfProblemCountsLinesAndColumns) {
    struct Case {
        const char* text;
        int code;
        int line;
        int column;
    };
    // Lines and columns count from 1 and point at the start of the offending markup. In the second
    // row the third line is three spaces, x, a space and then the ampersand, which gives column 6.
    const Case cases[] = {
        {"<a>\n  <b>\n</c>", 6, 3, 1},
        {"<a>\n\n   x &nope; y</a>", 12, 3, 6},
        {"<a><b>\n\n  </a>", 1, 3, 3},
        {"\xEF\xBB\xBF<a></b>", 6, 1, 4},  // the byte-order mark takes no column
    };
    for (const Case& c : cases) {
        XMLResults r;
        XMLNode::parseString(c.text, nullptr, &r);
        EXPECT_EQ(r.error, c.code) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        EXPECT_EQ(r.column, c.column) << c.text;
    }
}

TEST(XMLNode, DeclarationHoldsTheDocumentAndTagLookupDescendsIntoIt) {
    const char* text = "<?xml version=\"1.0\" encoding='UTF-8'?>\n<StyleTags><STYLE name=\"a\"/></StyleTags>";
    XMLResults r;
    XMLNode decl = XMLNode::parseString(text, nullptr, &r);
    ASSERT_EQ(r.error, 0);
    EXPECT_TRUE(decl.isDeclaration());
    EXPECT_STREQ(decl.attributeValue("version"), "1.0");
    EXPECT_STREQ(decl.attributeValue("encoding"), "UTF-8");
    EXPECT_EQ(decl.attributeCount(), 2);  // the "?" of "?>" is dropped

    // The tag argument is matched without regard to case and searched for below the declaration,
    // so the result is the inner element and not the "xml" node.
    XMLNode tags = XMLNode::parseString(text, "styletags", &r);
    EXPECT_EQ(r.error, 0);
    ASSERT_FALSE(tags.isEmpty());
    EXPECT_STREQ(tags.name(), "StyleTags");
    EXPECT_EQ(tags.childCount(), 1);

    // A tag that is not found gives an empty node and its own code, 11, although the document
    // itself is well formed.
    XMLNode missing = XMLNode::parseString(text, "Nothing", &r);
    EXPECT_TRUE(missing.isEmpty());
    EXPECT_EQ(r.error, 11);
}

// Unlike a declaration at the top of the document, one inside an element takes no children, so b
// becomes its sibling and a has two children.
TEST(XMLNode, NestedDeclarationClosesAtOnceAndUnquotedValueLosesQuestionMark) {
    XMLResults r;
    XMLNode a = XMLNode::parseString("<a><?pi x=1?><b/></a>", nullptr, &r);
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(a.childCount(), 2);
    EXPECT_TRUE(a.childAt(0).isDeclaration());
    EXPECT_STREQ(a.childAt(0).attributeValue("x"), "1");
    EXPECT_EQ(a.childAt(0).childCount(), 0);
    EXPECT_STREQ(a.childAt(1).name(), "b");
}

TEST(XMLNode, AttributesAreFoundWithoutRegardToCase) {
    XMLNode n = XMLNode::parseString("<s Name=\"Big\" flag typeFace='a&amp;b' plain=x&lt;y/>");
    EXPECT_TRUE(n.hasAttribute("name"));
    EXPECT_TRUE(n.hasAttribute("NAME"));
    EXPECT_STREQ(n.attributeValue("nAmE"), "Big");
    EXPECT_STREQ(n.attributeValue("TYPEFACE"), "a&b");
    EXPECT_STREQ(n.attributeValue("plain"), "x<y");
    EXPECT_TRUE(n.hasAttribute("flag"));
    // An attribute without a value also reads as null, just like a missing one, so hasAttribute is
    // the way to tell the two apart.
    EXPECT_EQ(n.attributeValue("flag"), nullptr);
    EXPECT_FALSE(n.hasAttribute("other"));
    EXPECT_EQ(n.attributeValue("other"), nullptr);
}

// No second quote follows, so the first one counts as an ordinary character. The value of v then
// ends at the space, keeping the quote, and x=1 is read as the next attribute.
TEST(XMLNode, UnclosedQuoteIsPlainText) {
    XMLResults r;
    XMLNode n = XMLNode::parseString("<a v=\"open x=1><b/></a>", nullptr, &r);
    ASSERT_FALSE(n.isEmpty());
    EXPECT_STREQ(n.attributeValue("v"), "\"open");
    EXPECT_STREQ(n.attributeValue("x"), "1");
    EXPECT_EQ(r.error, 0);
}

TEST(XMLNode, MultiByteLeadStepsOverFollowingBytes) {
    // 0xE9 swallows the next two bytes, so "<b" is not markup here.
    XMLNode n = XMLNode::parseString("<a>x\xE9<b/>y</a>");
    ASSERT_FALSE(n.isEmpty());
    EXPECT_EQ(n.childCount(), 0);
    ASSERT_EQ(n.textCount(), 1);
    // With its "<" consumed, the rest of the tag is ordinary text too, and the bytes are kept
    // exactly as they came.
    EXPECT_STREQ(n.textAt(0), "x\xE9<b/>y");
}

// Each text ends in a lead byte that announces one to three more bytes, placed in text, in an
// unquoted value or after an open quote. Skipping the announced length blindly would jump over the
// terminator and out of the exact-size buffer. The unfinished element is still returned with code
// 1.
TEST(XMLNode, LeadByteAtTheVeryEndStopsAtTheTerminator) {
    const std::string texts[] = {"<a>\xE9", "<a>x\xF0", "<a b=\xE9", "<a>\xC3", "<a>\"\xEF", "<a x='\xF4"};
    for (const std::string& t : texts) {
        XMLResults r;
        XMLNode n = parseExact(t, &r);
        EXPECT_EQ(r.error, 1) << t;
        ASSERT_FALSE(n.isEmpty()) << t;
        EXPECT_STREQ(n.name(), "a");
    }
}

TEST(XMLNode, CommentInsideTextJoinsTheText) {
    struct Case {
        const char* text;
        int texts;
        const char* first;
        int clears;
    };
    // A comment between two runs of text vanishes and the runs are joined after trimming, so even
    // "Hello " and " world" give "Helloworld". With no text before it, or with an element straight
    // after it, the comment is kept as a clear section instead. CDATA is kept as a section and
    // splits the text in two.
    const Case cases[] = {
        {"<p>Hello<!-- c -->world</p>", 1, "Helloworld", 0}, {"<p>Hello <!-- c --> world</p>", 1, "Helloworld", 0},
        {"<p><!-- c -->world</p>", 1, "world", 1},           {"<p>Hello<![CDATA[x]]>world</p>", 2, "Hello", 1},
        {"<p>Hello<!-- c --><b/>world</p>", 2, "Hello", 1},
    };
    for (const Case& c : cases) {
        XMLNode p = XMLNode::parseString(c.text);
        ASSERT_FALSE(p.isEmpty()) << c.text;
        EXPECT_EQ(p.textCount(), c.texts) << c.text;
        EXPECT_STREQ(p.textAt(0), c.first) << c.text;
        EXPECT_EQ(p.clearCount(), c.clears) << c.text;
    }
}

// PRE is handled like CDATA: its content is stored raw and it counts as a clear section, not as a
// child element. That is why childCount is 0 even though both sections contain or look like
// markup.
TEST(XMLNode, ClearSectionsKeepTheirContentUndecoded) {
    XMLNode n = XMLNode::parseString("<a><![CDATA[ <x> &amp; ]]><PRE>raw &lt;</PRE></a>");
    ASSERT_EQ(n.clearCount(), 2);
    EXPECT_STREQ(n.clearAt(0)->openTag, "<![CDATA[");
    EXPECT_EQ(n.clearAt(0)->value, " <x> &amp; ");
    EXPECT_STREQ(n.clearAt(0)->closeTag, "]]>");
    EXPECT_EQ(n.clearAt(1)->value, "raw &lt;");
    EXPECT_EQ(n.childCount(), 0);
}

// Whitespace inside the text survives while that at its ends goes, and the blank run after b
// yields no text at all. Entity names and the x of a hexadecimal reference are accepted in either
// case.
TEST(XMLNode, TextIsTrimmedAndEntitiesDecoded) {
    XMLNode n = XMLNode::parseString("<a>\n  one &LT;two&gt; &quot;&apos;&#65;&#x42;&#X63;  \n<b/>   \n</a>");
    ASSERT_EQ(n.textCount(), 1);
    EXPECT_STREQ(n.textAt(0), "one <two> \"'ABc");
}

TEST(XMLNode, IntegerReader) {
    XMLNode n = XMLNode::parseString("<a hex=0xff dec=12 neg=-7 word=abc empty=\"\" colour=0xFFFFFFFF lone/>");
    EXPECT_EQ(n.readIntAttribute("hex", 1), 255);
    EXPECT_EQ(n.readIntAttribute("dec", 1), 12);
    EXPECT_EQ(n.readIntAttribute("neg", 1), -7);
    // Eight hexadecimal digits fill all 32 bits, so the colour comes back as the signed value -1.
    EXPECT_EQ(n.readIntAttribute("colour", 1), -1);
    EXPECT_EQ(n.readIntAttribute("missing", 42), 42);
    // Text that is not a number, an empty value and an attribute without a value each give the
    // default, as a missing attribute does.
    EXPECT_EQ(n.readIntAttribute("word", 5), 5);
    EXPECT_EQ(n.readIntAttribute("empty", 6), 6);
    EXPECT_EQ(n.readIntAttribute("lone", 7), 7);
}

TEST(XMLNode, BoolReader) {
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {{"yes", true}, {"Yes", true},    {"true", true}, {"TRUE", true}, {"1", true},
                          {"t", true},   {"false", false}, {"0", false},   {"no", false},  {"\"\"", false}};
    for (const Case& c : cases) {
        std::string text = std::string("<a v=") + c.value + "/>";
        XMLNode n = XMLNode::parseString(text.c_str());
        // The default passed in is the opposite of the expected answer, so a reader that merely
        // fell back to it would fail here.
        EXPECT_EQ(n.readBoolAttribute("v", !c.expected), c.expected) << c.value;
    }
    XMLNode n = XMLNode::parseString("<a lone/>");
    // A present attribute without a value reads as false whatever the default is; the default
    // applies when the attribute is missing.
    EXPECT_FALSE(n.readBoolAttribute("lone", true));
    EXPECT_TRUE(n.readBoolAttribute("missing", true));
}

TEST(XMLNode, FloatAndStringReaders) {
    XMLNode n = XMLNode::parseString("<a f=\"2.5px\" g=abc name=Bob lone/>");
    // The number at the start is used and the trailing "px" ignored. Text with no number gives 0
    // and not the default, which differs from the integer reader.
    EXPECT_FLOAT_EQ(n.readFloatAttribute("f", 9.0f), 2.5f);
    EXPECT_FLOAT_EQ(n.readFloatAttribute("g", 9.0f), 0.0f);
    EXPECT_FLOAT_EQ(n.readFloatAttribute("missing", 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(n.readFloatAttribute("lone", 9.0f), 9.0f);

    char fallback[] = "fallback";
    // A found value is returned as a new heap string that the caller must release with free.
    // Otherwise the fallback pointer itself comes back, so the pointers are compared first:
    // freeing the local array would be an error.
    char* bob = n.readStringAttribute("NAME", fallback);
    ASSERT_NE(bob, fallback);
    EXPECT_STREQ(bob, "Bob");
    free(bob);
    EXPECT_EQ(n.readStringAttribute("missing", fallback), fallback);
    EXPECT_EQ(n.readStringAttribute("lone", fallback), fallback);
}

TEST(XMLNode, EmptyNodeAnswersNothing) {
    XMLNode e;
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.childCount(), 0);
    EXPECT_TRUE(e.childAt(0).isEmpty());
    EXPECT_EQ(e.name(), nullptr);
    // Even an empty node returns an allocated string from tagName, so it has to be freed, whereas
    // name gives null.
    char* tag = e.tagName();
    EXPECT_STREQ(tag, "");
    free(tag);
    EXPECT_EQ(e.attributeValue("x"), nullptr);
    EXPECT_EQ(e.readIntAttribute("x", 3), 3);
    XMLNode a = XMLNode::parseString("<a><b/></a>");
    // An index past the last child or below zero gives an empty node, so callers can walk children
    // without checking the range first.
    EXPECT_TRUE(a.childAt(1).isEmpty());
    EXPECT_TRUE(a.childAt(-1).isEmpty());
}

// A handle keeps its own node and everything below it alive, but not its parent. Once a goes out
// of scope, b can still be read while its parent reads as empty.
TEST(XMLNode, ChildOutlivesItsDocumentHandle) {
    XMLNode b;
    {
        XMLNode a = XMLNode::parseString("<a><b k=v><c/></b></a>");
        b = a.childAt(0);
        EXPECT_STREQ(b.parent().name(), "a");
    }
    EXPECT_STREQ(b.attributeValue("k"), "v");
    EXPECT_STREQ(b.childAt(0).name(), "c");
    EXPECT_TRUE(b.parent().isEmpty());
}

TEST(XMLNode, ErrorTexts) {
    EXPECT_STREQ(XMLNode::errorText(0), "No error");
    EXPECT_STREQ(XMLNode::errorText(1), "Warning: Unmatched end tag");
    EXPECT_STREQ(XMLNode::errorText(12), "Error: Unknown character entity");
    EXPECT_STREQ(XMLNode::errorText(13), "Error: Character code above 255 is forbidden in MultiByte char mode.");
    // Codes without a text of their own, negative ones included, give a fixed string and not null.
    EXPECT_STREQ(XMLNode::errorText(21), "Unknown");
    EXPECT_STREQ(XMLNode::errorText(-1), "Unknown");
}

}  // namespace
