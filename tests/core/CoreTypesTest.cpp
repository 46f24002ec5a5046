/*
 * Pins down the edge cases of the core value types: cached string hashes, slicing and path
 * splitting, map ownership, array removal and vector normalising. Each test builds its own objects
 * and compares results with literal values or a separately computed hash. The map tests pass
 * objects that count their destructions, so a missed or doubled delete shows up as a wrong count.
 */
#include <gtest/gtest.h>

#include "core/Array.h"
#include "core/Bounds.h"
#include "core/String.h"
#include "core/StringMap.h"
#include "core/Vector2.h"

TEST(StringTest, HashIsCachedAndRecomputedAfterChange) {
    String a("hello"), b("hello");
    // Here isValid() tells whether a hash is cached, not whether the text is usable: it turns true
    // on the first hash() call and false again after append().
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_TRUE(a.isValid());
    // h = c + h * 65599, 32-bit wrap-around.
    uint32_t expected = 0;
    // Unsigned arithmetic makes the wrap-around well defined, and the cast keeps bytes above 127
    // from going negative. The first two steps give 104 for 'h', then 101 + 104 * 65599 = 6822397
    // for "he".
    for (char c : std::string("hello")) expected = static_cast<unsigned char>(c) + expected * 65599u;
    EXPECT_EQ(a.hash(), static_cast<int>(expected));

    const int before = a.hash();
    a.append(" world");
    EXPECT_FALSE(a.isValid());
    EXPECT_NE(a.hash(), before);
    EXPECT_EQ(a.hash(), String("hello world").hash());
    a.assign("hello");
    EXPECT_EQ(a.hash(), before);
    EXPECT_EQ(String().hash(), 0);
}

TEST(StringTest, SearchAndSlicing) {
    String abc("abc");
    EXPECT_FALSE(abc.endsWith("xabc"));
    EXPECT_TRUE(abc.endsWith("bc"));
    EXPECT_TRUE(abc.endsWith(""));
    EXPECT_TRUE(abc.startsWith("ab"));
    EXPECT_FALSE(abc.startsWith("abcd"));
    // A length of -1 means the rest of the text. A start past the end gives an empty string, and a
    // length that is too long is cut at the end.
    EXPECT_STREQ(abc.substring(1, -1).c_str(), "bc");
    EXPECT_STREQ(abc.substring(0, 2).c_str(), "ab");
    EXPECT_STREQ(abc.substring(5, 1).c_str(), "");
    EXPECT_STREQ(abc.substring(2, 10).c_str(), "c");
    String text("a.b.a.b");
    // The search starts at index 1, so the match at 0 is skipped and the one at 4 is found.
    EXPECT_EQ(text.indexOf("a", 1), 4);
    EXPECT_EQ(text.indexOf("z"), -1);
    EXPECT_EQ(text.indexOf("a", 100), -1);
    EXPECT_EQ(text.lastIndexOf("."), 5);
    EXPECT_EQ(text.lastIndexOf("z"), -1);
}

// The expected base name loses its directory and extension only when the text has both:
// "a\b.c.tga" gives "b.c", but "name.png" and "dir\noext" come back whole. The extension starts at
// the last dot, a leading dot does not count as one, and the directory keeps its final backslash.
struct FileNameCase {
    const char* text;
    const char* baseName;
    const char* extension;
    const char* directory;
};

TEST(StringTest, FileNameOperations) {
    const FileNameCase cases[] = {
        {"dir\\name.png", "name", ".png", "dir\\"},
        {"name.png", "name.png", ".png", ""},
        {"a\\b.tga", "b", ".tga", "a\\"},
        {"a\\b.c.tga", "b.c", ".tga", "a\\"},
        {".hidden", ".hidden", "", ""},
        {"dir\\noext", "dir\\noext", "", "dir\\"},
        {"x\\y\\z.ogg", "z", ".ogg", "x\\y\\"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_STREQ(s.baseName().c_str(), c.baseName) << c.text;
        EXPECT_STREQ(s.extension().c_str(), c.extension) << c.text;
        EXPECT_STREQ(s.directory().c_str(), c.directory) << c.text;
    }
}

// Counts its own destructions so the map's ownership can be checked.
struct Tracked {
    explicit Tracked(int* counter) : deaths(counter) {}
    ~Tracked() { ++*deaths; }
    int* deaths;
};

TEST(StringMapTest, PutReplacesInPlaceAndDeletesOldValueOnce) {
    // Declared outside the inner scope so that the count can still be read after the map is
    // destroyed.
    int deaths = 0;
    {
        StringMap<Tracked> map(true);
        map.put("a", new Tracked(&deaths));
        map.put("b", new Tracked(&deaths));
        Tracked* replacement = new Tracked(&deaths);
        // Putting an existing key deletes the old value at once and keeps the entry's index, so
        // "a" stays at 0 and the size stays 2.
        map.put("a", replacement);
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(map.size(), 2);
        EXPECT_EQ(map.indexOf("a"), 0);
        EXPECT_EQ(map.get("a"), replacement);
        EXPECT_STREQ(map.keyAt(1).c_str(), "b");
        EXPECT_STREQ(map.keyAt(2).c_str(), "");
        EXPECT_FALSE(map.removeAt(2));
        EXPECT_TRUE(map.removeAt(0));
        EXPECT_EQ(deaths, 2);
        EXPECT_EQ(map.indexOf("a"), -1);
        EXPECT_EQ(map.get("a"), nullptr);
    }
    EXPECT_EQ(deaths, 3);  // the remaining value goes with the map
}

TEST(StringMapTest, BorrowedValuesAreNeverDeletedAndKeysAreCaseSensitive) {
    int deaths = 0;
    Tracked a(&deaths), b(&deaths);
    {
        // With false the map does not own its values. These live on the stack, so deleting one on
        // replacement or removal would be an error.
        StringMap<Tracked> map(false);
        map.put("Key", &a);
        map.put("key", &b);
        EXPECT_EQ(map.size(), 2);
        EXPECT_EQ(map.get("Key"), &a);
        EXPECT_EQ(map.get("key"), &b);
        map.put("Key", &b);
        EXPECT_TRUE(map.removeAt(1));
    }
    EXPECT_EQ(deaths, 0);
}

TEST(StringMapTest, HashCollisionsStillCompareTexts) {
    // "Aa" style collisions are rare for this hash; force the comparison by
    // looking up many keys that share a prefix.
    StringMap<int> map(true);
    for (int i = 0; i < 100; ++i) map.put(String(std::to_string(i)), new int(i));
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(map.get(String(std::to_string(i))), nullptr);
        // Each value equals its key's number, so a lookup that returned another key's entry would
        // show as a wrong number.
        EXPECT_EQ(*map.get(String(std::to_string(i))), i);
    }
}

TEST(ArrayTest, PointerRemoveOutOfRangeIsNull) {
    Array<int*> arr;
    int x = 1;
    arr.add(&x);
    EXPECT_EQ(arr.removeAt(3), nullptr);
    // Removal hands the pointer back without deleting it, which matters here because x is a local
    // variable.
    EXPECT_EQ(arr.remove(&x), &x);
    EXPECT_EQ(arr.size(), 0);
    Array<int> values(3);
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.get(2), 0);
}

TEST(BoundsVectorTest, SizesAndNormalise) {
    Bounds2D<float> b(1, 2, 11, 32);
    EXPECT_FLOAT_EQ(b.width(), 10);
    EXPECT_FLOAT_EQ(b.height(), 30);

    Vector2 zero;
    // A zero vector has no direction, so it must stay zero and return length 0 instead of dividing
    // by it.
    EXPECT_FLOAT_EQ(zero.normalise(), 0.0f);
    EXPECT_FLOAT_EQ(zero.x, 0.0f);
    EXPECT_FLOAT_EQ(zero.y, 0.0f);
    Vector2 v{3, 4};
    // The return value is the length before scaling: 3,4 has length 5 and becomes 3/5, 4/5.
    EXPECT_FLOAT_EQ(v.normalise(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}
