/*
 * Pins down the byte layout of data-object trees, the behaviour of their nodes and the way the
 * reader refuses damaged input. Trees are built from DOVariable nodes and turned into bytes by
 * serialiseToVector, then either compared with hand-written bytes or given to
 * DOVariableReader::read. A message is a 12-byte header (payload length, type 0, version 1) and
 * then one record per node: name length, name, value type, value, child count, followed by the
 * records of its children. Lengths, counts and ints are four bytes, highest byte first. The tests
 * share only the helpers at the top, so they do not depend on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "telemetry/DOVariableReader.h"
#include "telemetry/DataObject.h"

namespace {

// Copies the bytes out at once, because the pointer leads into a buffer that the variable keeps
// and reuses on its next serialise. The check is an EXPECT since googletest's ASSERT macros only
// work in functions returning void.
std::vector<uint8_t> serialiseToVector(DOVariable& v) {
    const uint8_t* bytes = nullptr;
    int n = v.serialise(&bytes);
    EXPECT_GT(n, 0);
    return std::vector<uint8_t>(bytes, bytes + n);
}

// Takes ints so that one list can mix character literals with numbers up to 0xFF without narrowing
// errors; the cast then keeps the low byte of each.
std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A refused message marks the test as failed but does not stop it: the caller still receives back
// and goes on with it.
DOVariable roundTrip(DOVariable& v) {
    std::vector<uint8_t> wire = serialiseToVector(v);
    DOVariable back;
    EXPECT_EQ(DOVariableReader::read(wire.data(), wire.size(), back), DOVariableReader::Result::Ok);
    return back;
}

TEST(DOVariableWire, IntVariableHasExactBytes) {
    DOVariable v("a", 1);
    // The payload length 0x11 is 17: name length 4, name 1, value type 4, value 4, child count 4.
    // The 12 header bytes are not counted in it.
    EXPECT_EQ(serialiseToVector(v), bytesOf({0, 0, 0, 0x11, 0,   0, 0, 0, 0, 0, 0, 1,  // header
                                             0, 0, 0, 1,    'a', 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(v.payloadLength(), 17u);
}

// The value field of each scalar type, as it stands after name "v".
TEST(DOVariableWire, ScalarValueEncodings) {
    struct Case {
        const char* label;
        DOVariable variable;
        int valueType;
        std::vector<uint8_t> value;
    };
    // A bool is one byte of 0 or 1 followed by three zero bytes, unlike an int, whose low byte
    // comes last. Floats are written as their IEEE 754 bits, so 1.5f is 0x3FC00000 and -0.0f keeps
    // its sign bit. An empty string still writes its zero length, while a variable without a value
    // writes nothing between type and child count.
    Case cases[] = {
        {"bool true", DOVariable("v", true), 3, bytesOf({1, 0, 0, 0})},
        {"bool false", DOVariable("v", false), 3, bytesOf({0, 0, 0, 0})},
        {"float 1.5", DOVariable("v", 1.5f), 1, bytesOf({0x3F, 0xC0, 0, 0})},
        {"float -0", DOVariable("v", -0.0f), 1, bytesOf({0x80, 0, 0, 0})},
        {"int -2", DOVariable("v", -2), 2, bytesOf({0xFF, 0xFF, 0xFF, 0xFE})},
        {"int max", DOVariable("v", std::numeric_limits<int>::max()), 2, bytesOf({0x7F, 0xFF, 0xFF, 0xFF})},
        {"string", DOVariable("v", "hi"), 4, bytesOf({0, 0, 0, 2, 'h', 'i'})},
        {"empty string", DOVariable("v", ""), 4, bytesOf({0, 0, 0, 0})},
        {"none", DOVariable("v"), 0, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> wire = serialiseToVector(c.variable);
        std::vector<uint8_t> expected = bytesOf({0, 0, 0, 1, 'v', 0, 0, 0, c.valueType});
        expected.insert(expected.end(), c.value.begin(), c.value.end());
        // None of these variables has children, so each record ends with a zero child count.
        expected.insert(expected.end(), {0, 0, 0, 0});
        // Must be an ASSERT: with fewer than 12 bytes, begin() + 12 below would point outside the
        // vector.
        ASSERT_EQ(wire.size(), 12 + expected.size());
        EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 12, wire.end()), expected);
    }
}

// Each child brings its whole subtree before the next sibling starts, which gives r, b, c, d here.
// The records carry no depth or parent, so the child counts alone let a reader rebuild the tree.
TEST(DOVariableWire, ChildrenFollowDepthFirstInListOrder) {
    DOVariable inner("b", 7);
    // Has to happen before inner joins root, because addChild stores a copy and would miss a later
    // change to inner.
    inner.addChild(DOVariable("c"));
    DOVariable root("r");
    root.addChild(inner);
    root.addChild(DOVariable("d", true));
    std::vector<uint8_t> expected = bytesOf({
        0, 0, 0, 1, 'r', 0, 0, 0, 0, 0, 0, 0, 2,              // r, none, 2 children
        0, 0, 0, 1, 'b', 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 1,  // b = 7, 1 child
        0, 0, 0, 1, 'c', 0, 0, 0, 0, 0, 0, 0, 0,              // c, none, 0 children
        0, 0, 0, 1, 'd', 0, 0, 0, 3, 1, 0, 0, 0, 0, 0, 0, 0,  // d = true
    });
    std::vector<uint8_t> wire = serialiseToVector(root);
    ASSERT_EQ(wire.size(), 12 + expected.size());
    // The records take 13 + 17 + 13 + 17 = 60 bytes. That is below 256, so the lowest length byte
    // holds the whole number.
    EXPECT_EQ(wire[3], expected.size());
    EXPECT_EQ(std::vector<uint8_t>(wire.begin() + 12, wire.end()), expected);
}

TEST(DOVariableWire, EveryValueTypeRoundTrips) {
    // Bytes that text handling tends to spoil: a zero byte, line ends, a percent sign and 0xFF.
    // The size of 7 is passed along with them, as a plain C string would end after 'x'.
    const char raw[] = {'x', '\0', '\r', '\n', '%', 's', static_cast<char>(0xFF)};
    DOVariable root("SESSION", "id");
    root.addChild(DOVariable("f", 3.25f));
    root.addChild(DOVariable("nan", std::numeric_limits<float>::quiet_NaN()));
    root.addChild(DOVariable("i", std::numeric_limits<int>::min()));
    root.addChild(DOVariable("t", true));
    root.addChild(DOVariable("raw", raw, static_cast<int>(sizeof raw)));
    // An empty name is legal and can be looked up like another. Each nested constructor makes the
    // inner variable a child of the outer one.
    root.addChild(DOVariable("", DOVariable("deep", DOVariable("deeper", 1))));

    DOVariable back = roundTrip(root);
    String s;
    ASSERT_TRUE(back.getString(s));
    EXPECT_EQ(s.str(), "id");
    float f = 0;
    ASSERT_TRUE(back.findChild("f")->getFloat(f));
    EXPECT_EQ(f, 3.25f);
    ASSERT_TRUE(back.findChild("nan")->getFloat(f));
    // NaN is unequal even to itself, so EXPECT_EQ could not be used here.
    EXPECT_TRUE(std::isnan(f));
    int i = 0;
    ASSERT_TRUE(back.findChild("i")->getInt(i));
    EXPECT_EQ(i, std::numeric_limits<int>::min());
    bool b = false;
    ASSERT_TRUE(back.findChild("t")->getBool(b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(back.findChild("raw")->getString(s));
    EXPECT_EQ(s.str(), std::string(raw, sizeof raw));
    DOVariable* deeper = back.findChild("")->findChild("deep")->findChild("deeper");
    ASSERT_NE(deeper, nullptr);
    ASSERT_TRUE(deeper->getInt(i));
    EXPECT_EQ(i, 1);
}

// The out values start as something the variable does not hold, so a getter that wrote to them
// before refusing would be noticed.
TEST(DOVariable, GettersRefuseOtherTypesAndLeaveOutValue) {
    DOVariable asInt("v", 5);
    float f = 9.0f;
    bool b = true;
    String s("keep");
    EXPECT_FALSE(asInt.getFloat(f));
    EXPECT_FALSE(asInt.getBool(b));
    EXPECT_FALSE(asInt.getString(s));
    EXPECT_EQ(f, 9.0f);
    EXPECT_TRUE(b);
    EXPECT_EQ(s.str(), "keep");
    int i = 3;
    // The getters do not convert: the string "5" is no int, and neither is a variable without a
    // value.
    EXPECT_FALSE(DOVariable("v", "5").getInt(i));
    EXPECT_FALSE(DOVariable("v").getInt(i));
    EXPECT_EQ(i, 3);
}

// Names may repeat and addChild keeps both entries; the later one wins the lookup. Case and
// trailing spaces count, so "K" is a different name and "k " finds nothing.
TEST(DOVariable, FindChildReturnsLastOfEqualNamesAndMatchesExactly) {
    DOVariable root("r");
    root.addChild(DOVariable("k", 1));
    root.addChild(DOVariable("K", 2));
    root.addChild(DOVariable("k", 3));
    int v = 0;
    ASSERT_TRUE(root.findChild("k")->getInt(v));
    EXPECT_EQ(v, 3);
    ASSERT_TRUE(root.findChild("K")->getInt(v));
    EXPECT_EQ(v, 2);
    EXPECT_EQ(root.findChild("k "), nullptr);
}

TEST(DOVariable, CopiesAreDeepAndIndependent) {
    DOVariable original("r", DOVariable("c", 1));
    DOVariable copy(original);
    copy.findChild("c")->setInt(2);
    copy.addChild(DOVariable("extra"));
    int v = 0;
    original.findChild("c")->getInt(v);
    EXPECT_EQ(v, 1);
    // The extra child went into the copy's own list, so the original still has one child.
    EXPECT_EQ(original.childCount(), 1);

    // addChild copies too: changing the argument later does not reach the tree.
    DOVariable child("c", 5);
    DOVariable parent("p");
    parent.addChild(child);
    child.setInt(6);
    parent.findChild("c")->getInt(v);
    EXPECT_EQ(v, 5);

    // Assigning a variable from its own child keeps the child's content.
    DOVariable tree("t", DOVariable("sub", DOVariable("leaf", 4)));
    // The source lives inside the target here. An assignment that dropped the old children before
    // copying would read a node it had just destroyed.
    tree = *tree.findChild("sub");
    EXPECT_EQ(tree.name().str(), "sub");
    ASSERT_NE(tree.findChild("leaf"), nullptr);
    tree.findChild("leaf")->getInt(v);
    EXPECT_EQ(v, 4);
}

// Text beyond the limit is dropped without an error: 5000 characters go in and the first 4095
// stay.
TEST(DOVariable, LongStringsAreCutToTheInlineBuffer) {
    std::string longText(5000, 'q');
    DOVariable v("s", longText.c_str(), static_cast<int>(longText.size()));
    EXPECT_EQ(v.stringLength(), DOVariable::kMaxStringLength);
    String s;
    ASSERT_TRUE(v.getString(s));
    EXPECT_EQ(s.str(), std::string(4095, 'q'));
    std::vector<uint8_t> wire = serialiseToVector(v);
    // Header, name length, name, value type, string length, text and child count. The length on
    // the wire is that of the cut text, not of the 5000 characters passed in.
    EXPECT_EQ(wire.size(), 12u + 4 + 1 + 4 + 4 + 4095 + 4);

    // A negative length gives an empty string instead of being used as a size.
    DOVariable negative("s", "abc", -1);
    EXPECT_EQ(negative.stringLength(), 0);
}

TEST(DOVariable, SerialisingTwiceReusesAndReplacesTheBuffer) {
    DOVariable v("name", "a fairly long value to size the buffer");
    const uint8_t* first = nullptr;
    int firstLength = v.serialise(&first);
    int capacity = v.bufferCapacity();
    // The first message is 70 bytes long and the buffer is made to fit it exactly, with no spare
    // room.
    EXPECT_EQ(capacity, firstLength);

    v.setString("short");
    const uint8_t* second = nullptr;
    int secondLength = v.serialise(&second);
    EXPECT_EQ(second, first);  // no new buffer for a smaller message
    EXPECT_EQ(v.bufferCapacity(), capacity);
    EXPECT_LT(secondLength, firstLength);
    // The second message has 37 bytes, so this byte is 25. A length left over from the first
    // message would be 58.
    EXPECT_EQ(second[3], secondLength - 12);
    // The text ends four bytes before the end of the message because the child count follows it: 5
    // + 4 = 9.
    EXPECT_EQ(std::memcmp(second + secondLength - 9, "short", 5), 0);

    // A larger message gets a buffer of exactly its size.
    v.addChild(DOVariable("child with a long name", std::string(200, 'z').c_str()));
    int thirdLength = v.serialise(&second);
    EXPECT_EQ(v.bufferCapacity(), thirdLength);
}

TEST(DOVariableReader, RefusesDamagedAndTruncatedMessages) {
    DOVariable source("root", "value");
    source.addChild(DOVariable("n", 12));
    source.addChild(DOVariable("b", true));
    const std::vector<uint8_t> good = serialiseToVector(source);
    using R = DOVariableReader::Result;

    // Every prefix is refused, and read on an exact-size heap copy so a
    // read past the end shows up under the address sanitizer.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
        DOVariable out("untouched");
        // Below 12 bytes the header itself is incomplete. From there on, the header still
        // announces 59 payload bytes, more than the prefix holds.
        EXPECT_NE(DOVariableReader::read(prefix.data(), prefix.size(), out), R::Ok) << n;
        // A failed read must leave the target as it was, so callers never see half a tree.
        EXPECT_EQ(out.name().str(), "untouched");
        // The same prefix with a header that agrees with it: now the
        // record's own lengths must catch the cut.
        if (n >= 12) {
            // Runs from 0 at n = 12, where even the root's name length is missing, up to 58 at n =
            // 70, one byte short of the full payload.
            const uint32_t payload = static_cast<uint32_t>(n - 12);
            prefix[0] = static_cast<uint8_t>(payload >> 24);
            prefix[1] = static_cast<uint8_t>(payload >> 16);
            prefix[2] = static_cast<uint8_t>(payload >> 8);
            prefix[3] = static_cast<uint8_t>(payload);
            EXPECT_EQ(DOVariableReader::read(prefix.data(), prefix.size(), out), R::Truncated) << n;
            EXPECT_EQ(out.name().str(), "untouched");
        }
    }

    struct Damage {
        const char* label;
        // Only the given bytes are overwritten, so offsets 23 and 70 address the low byte of a
        // four-byte number. The length of good stays 71, with a payload of 59. That is why 0x7F
        // (127) announces too much and good.size() - 13 (58) leaves one byte over.
        size_t offset;
        std::vector<uint8_t> bytes;
        R expected;
    };
    // Offsets into good: header 0..11; root name length 12, name 16..19,
    // value type 20, string length 24, "value" 28..32, child count 33,
    // child n: 37 name length, 41 name, 42 type, 46 value, 50 child count;
    // child b: 54 name length, 58 name, 59 type, 63 bool, 67 child count.
    Damage cases[] = {
        {"payload longer than data", 0, {0, 0, 0, 0x7F}, R::Truncated},
        {"payload shorter than data", 3, {static_cast<uint8_t>(good.size() - 13)}, R::BadHeader},
        {"type not 0", 7, {1}, R::BadHeader},
        {"version not 1", 11, {2}, R::BadHeader},
        {"name length huge", 12, {0xFF, 0xFF, 0xFF, 0xF0}, R::Truncated},
        {"value type 5", 23, {5}, R::BadValueType},
        {"string length huge", 24, {0x7F, 0xFF, 0xFF, 0xFF}, R::Truncated},
        {"child count huge", 33, {0xFF, 0xFF, 0xFF, 0xFF}, R::Truncated},
        {"bool 2", 63, {2}, R::BadBool},
        {"bool trailing byte", 65, {1}, R::BadBool},
        {"leaf claims a child", 70, {1}, R::Truncated},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.label);
        std::vector<uint8_t> bad = good;
        // Keeps the copy below inside the vector if the source tree is ever made smaller.
        ASSERT_LE(d.offset + d.bytes.size(), bad.size());
        std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + static_cast<long>(d.offset));
        DOVariable out;
        EXPECT_EQ(DOVariableReader::read(bad.data(), bad.size(), out), d.expected);
    }

    DOVariable out;
    // The undamaged bytes are accepted, so the refusals above come from the patches alone.
    EXPECT_EQ(DOVariableReader::read(good.data(), good.size(), out), R::Ok);
    EXPECT_EQ(DOVariableReader::read(nullptr, 40, out), R::Truncated);
}

TEST(DOVariableReader, RefusesExcessNestingAndNodeCounts) {
    using R = DOVariableReader::Result;
    // Depth counts nodes, the root included: chain(1) is a single x and chain(3) is x in x in x.
    // Each round wraps the tree built so far in a new parent.
    auto chain = [](int depth) {
        DOVariable v("x");
        for (int i = 1; i < depth; ++i) v = DOVariable("x", v);
        return v;
    };
    // The limit itself is still allowed; one node more is refused.
    DOVariable ok = chain(DOVariableReader::kMaxDepth);
    std::vector<uint8_t> wire = serialiseToVector(ok);
    DOVariable out;
    EXPECT_EQ(DOVariableReader::read(wire.data(), wire.size(), out), R::Ok);
    DOVariable tooDeep = chain(DOVariableReader::kMaxDepth + 1);
    wire = serialiseToVector(tooDeep);
    EXPECT_EQ(DOVariableReader::read(wire.data(), wire.size(), out), R::TooDeep);

    DOVariable wide("w");
    // The children alone reach the limit and the root is one more, so the message holds kMaxNodes
    // + 1 records.
    for (int i = 0; i < DOVariableReader::kMaxNodes; ++i) wide.addChild(DOVariable(""));
    wire = serialiseToVector(wide);
    EXPECT_EQ(DOVariableReader::read(wire.data(), wire.size(), out), R::TooManyNodes);
}

}  // namespace
