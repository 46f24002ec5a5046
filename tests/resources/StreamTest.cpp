// Number reads, byte order, reads past the end, and streams that are opened
// again from the cache.
#include <gtest/gtest.h>

#include <cstring>

#include "BundleWriter.h"
#include "FakeContent.h"
#include "GameFolder.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"

using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// 0x00000102, then 1.5f as big-endian bits, then 0x11223344.
const std::vector<uint8_t> numbers = {0x00, 0x00, 0x01, 0x02, 0x3f, 0xc0, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44};

// The same twelve bytes go into a bundle twice and into a loose file once. Bundle entries, stored
// or gzipped, must read most significant byte first and loose files least significant byte first,
// so the layout a data file needs depends on where it is read from.
TEST(ByteOrder, BundleEntryAndLooseCopyReadOppositeWays) {
    GameFolder game;
    BundleWriter writer;
    writer.add("stored.bin", numbers, Storage::stored);
    writer.add("zipped.bin", numbers, Storage::gzip);
    game.writeBundle("res", writer);
    game.write("bin/loose.bin", numbers);

    for (const char* entry : {"stored.bin", "zipped.bin"}) {
        DataInputStream fromBundle;
        ASSERT_EQ(fromBundle.openFromBundle(entry, "res"), 12) << entry;
        EXPECT_EQ(fromBundle.readInt(), 0x102) << entry;
        EXPECT_FLOAT_EQ(fromBundle.readFloat(), 1.5f) << entry;
        EXPECT_EQ(fromBundle.readInt(), 0x11223344) << entry;
    }

    DataInputStream loose;
    ASSERT_EQ(loose.openFile("loose.bin"), 12);
    EXPECT_EQ(loose.readInt(), 0x02010000);
    // The bytes 3f c0 00 00 taken in reverse are the bits 0x0000c03f, a tiny number nowhere near
    // 1.5. memcpy moves the bits without converting the value, and the comparison is exact because
    // EXPECT_FLOAT_EQ would also accept neighbouring bit patterns.
    uint32_t bits = 0x0000c03f;
    float expected;
    memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(loose.readFloat(), expected);
    EXPECT_EQ(static_cast<uint32_t>(loose.readInt()), 0x44332211u);
}

TEST(ByteOrder, BundleDirectoryIsBigEndian) {
    // A name length of 256 only lists correctly when read most significant
    // byte first.
    GameFolder game;
    BundleWriter writer;
    const std::string longName(256, 'n');
    writer.add(longName, bytesOf("x"), Storage::stored);
    game.writeBundle("res", writer);
    DataInputStream stream;
    Array<String> names = stream.listBundle("res");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0].str(), longName);
}

TEST(ReadPastEnd, StopsAtTheEndWithZeros) {
    GameFolder game;
    BundleWriter writer;
    writer.add("six.bin", {1, 2, 3, 4, 5, 6}, Storage::stored);
    game.writeBundle("res", writer);
    game.write("bin/six.bin", std::vector<uint8_t>{1, 2, 3, 4, 5, 6});

    DataInputStream memory;
    ASSERT_EQ(memory.openFromBundle("six.bin", "res"), 6);
    memory.skip(4);
    uint8_t out[8];
    // After skip(4) two bytes are left. The 0xee fill proves that read() itself writes zeros to
    // out[2] to out[7] instead of leaving the caller's buffer untouched.
    memset(out, 0xee, sizeof out);
    memory.read(out, 8);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(out[i], 0) << i;
    EXPECT_TRUE(memory.overrun());
    EXPECT_EQ(memory.readInt(), 0);
    // A skip past the end is clamped: the position stays at the size, 6, and does not become 1006.
    memory.skip(1000);
    EXPECT_EQ(memory.tell(), 6);

    DataInputStream file;
    ASSERT_EQ(file.openFile("six.bin"), 6);
    file.skip(5);
    EXPECT_EQ(file.readInt(), 6);  // 06 00 00 00, little-endian
    EXPECT_TRUE(file.overrun());
}

TEST(CachedStream, ReopensTheLooseFileItRemembers) {
    GameFolder game;
    game.write("res/images/pic.png", "png bytes");
    FakeContent content;
    ResourceManager manager;
    manager.setBundle("res");  // no such file: names the folder only
    manager.addFolder("images/");
    // This second folder is the one that matches: "./" plus the requested name gives
    // res/./images/pic.png, while "images/" would give res/images/images/pic.png, which does not
    // exist.
    manager.addFolder("./");

    DataInputStream* first = manager.getResource("images/pic.png", false, true);
    ASSERT_TRUE(manager.isCached("images/pic.png"));
    // Copied before the second request, because that request returns the same stream object and
    // could change its path.
    const std::string remembered = first->path().str();
    EXPECT_EQ(remembered, game.root() + "/res/./images/pic.png");
    EXPECT_FALSE(first->isOpen()) << "the image loader closes the stream";

    // With the last argument false the cached stream comes back open, so its size can be read (9
    // bytes in "png bytes") and the test has to close it.
    DataInputStream* again = manager.getResource("images/pic.png", false, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->size(), 9);
    EXPECT_EQ(again->path().str(), remembered);
    again->close();
}

TEST(CachedStream, FallbackBundleEntryIsReopenedAsTheEntryNotTheBundleFile) {
    GameFolder game;
    BundleWriter writer;
    // The padding makes the bundle file longer than 100 bytes, so a byte count of 5 can come from
    // the entry alone and not from the whole file.
    writer.add("padding.bin", std::vector<uint8_t>(100, 7), Storage::stored);
    writer.add("pic.png", bytesOf("entry"), Storage::stored);
    game.writeBundle("mainbundle.bar", writer);
    FakeContent content;
    ResourceManager manager;

    // The second round asks again for a name that was already loaded and released. Each round must
    // deliver one more picture, again with the five bytes of the entry.
    for (int round = 0; round < 2; ++round) {
        DataInputStream* stream = manager.getResource("pic.png", false, true);
        ASSERT_EQ(content.pictures.size(), size_t(round + 1));
        EXPECT_EQ(content.pictures.back()->byteCount, 5u) << "round " << round;
        manager.release(stream);
    }
}

TEST(BundleChanges, ARewrittenBundleIsScannedAgain) {
    GameFolder game;
    BundleWriter before;
    before.add("a.txt", bytesOf("old"), Storage::stored);
    game.writeBundle("res", before);
    ResourceManager manager;
    manager.setBundle("res");
    EXPECT_EQ(manager.readText("a.txt").str(), "old");

    BundleWriter after;
    after.add("b.txt", bytesOf("longer"), Storage::stored);
    after.add("a.txt", bytesOf("new text"), Storage::gzip);
    // The same manager has already read the old bundle. Now a.txt has another entry before it,
    // another length and another compression, so details kept from the first scan would give wrong
    // text.
    game.writeBundle("res", after);
    EXPECT_EQ(manager.readText("a.txt").str(), "new text");
    EXPECT_EQ(manager.readText("b.txt").str(), "longer");
}

}  // namespace
