// What the manager does with found resources: hand-over by kind, the
// readers, listings, numbered instances and the request thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "BundleWriter.h"
#include "FakeContent.h"
#include "GameFolder.h"
#include "platform/Log.h"
#include "resources/File.h"
#include "resources/ResourceManager.h"

using namespace std::string_literals;

using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// Follows resources from the manager to their users: images, atlases and sounds passed to
// handlers, whole-file readers, listings, numbered instances and the background request thread.
// Most tests write a GameFolder, install a FakeContent where handlers are involved, run a
// ResourceManager and compare what was recorded. The thread tests queue work first, start the
// manager and poll isBusy before they read the records, because the fake's vectors are read
// without a lock. A gate in the image handler stops the worker at a known point, so its busy state
// can be observed.
std::vector<uint8_t> imageAtlasBytes() {
    // "ATLAS", no pages, no entries.
    std::vector<uint8_t> bytes = bytesOf("ATLAS");
    for (int i = 0; i < 8; ++i) bytes.push_back(0);
    return bytes;
}

struct HandOverCase {
    const char* label;
    const char* name;
    bool inBundle;  // else a loose file in bin/
    std::vector<uint8_t> bytes;
    // What processResource returns: true when the content was recognised by its kind.
    bool expectedResult;
    size_t expectedImages;
    size_t expectedSounds;
    // Content that was taken over closes its stream, while content nobody claims stays open for
    // the caller.
    bool streamClosed;
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, GoesToTheOwnerOfItsKind) {
    const HandOverCase& c = GetParam();
    GameFolder game;
    BundleWriter writer;
    // Goes into the default bundle in every case. The loose cases add a file of the same name,
    // which has to win over this entry.
    writer.add(c.name, c.bytes, Storage::gzip);
    game.writeBundle("mainbundle.bar", writer);
    if (!c.inBundle) game.write(std::string("bin/") + c.name, c.bytes);
    FakeContent content;
    ResourceManager manager;

    DataInputStream* stream = manager.getResource(c.name, !c.inBundle, false);
    ASSERT_GT(stream->size(), 0);
    // A gzip entry has to be decoded into memory, whereas a loose file is read from disk.
    EXPECT_EQ(stream->isMemoryMode(), c.inBundle);
    EXPECT_EQ(manager.processResource(c.name, stream, nullptr), c.expectedResult);
    EXPECT_EQ(content.registered.size(), c.expectedImages);
    EXPECT_EQ(content.sounds.size(), c.expectedSounds);
    EXPECT_EQ(!stream->isOpen(), c.streamClosed);
    manager.release(stream);
}

// The ending decides the kind, and its case matters: ".PNG" is nobody's. Atlas bytes are
// recognised from a bundle but not from a loose file. The atlas has no pages and no entries, so it
// returns true with 0 images registered.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOver,
    ::testing::Values(HandOverCase{"PngIsAPicture", "images/a.png", true, bytesOf("png"), true, 1, 0, true},
                      HandOverCase{"DdsIsAPicture", "b.dds", false, bytesOf("dds"), true, 1, 0, true},
                      HandOverCase{"CapitalPngIsNot", "images/a.PNG", true, bytesOf("png"), false, 0, 0, false},
                      HandOverCase{"OggIsASound", "sounds/s.ogg", true, bytesOf("ogg"), true, 0, 1, true},
                      HandOverCase{"AtlasInBundleIsRecognised", "x.iaf", true, imageAtlasBytes(), true, 0, 0, true},
                      HandOverCase{"LooseAtlasIsIgnored", "x.iaf", false, imageAtlasBytes(), false, 0, 0, false},
                      HandOverCase{"OtherContentIsLeftAlone", "a.xml", true, bytesOf("<xml/>"), false, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SoundHandOver, SecondCopyOfASoundIsNotCreatedAgain) {
    GameFolder game;
    game.write("bin/a.ogg", "ogg data");
    // One byte above the limit, the smallest size that must be marked as streamed.
    game.write("bin/big.ogg", std::vector<uint8_t>(ResourceManager::streamedSoundBytes + 1, 1));
    FakeContent content;
    ResourceManager manager;

    // With true as the last argument the resource is passed on at once, so the stream comes back
    // closed.
    DataInputStream* first = manager.getResource("a.ogg", false, true);
    EXPECT_FALSE(first->isOpen());
    DataInputStream second;
    // The 8 bytes of "ogg data", opened directly and not through the manager.
    ASSERT_EQ(second.openFile("a.ogg"), 8);
    EXPECT_TRUE(manager.processResource("a.ogg", &second, nullptr));
    // The fake finds the name and returns true without asking for the bytes, so nothing has
    // consumed this stream.
    EXPECT_TRUE(second.isOpen()) << "a sound that exists leaves the stream open";
    manager.getResource("big.ogg", false, true);

    // Two sounds from three hand-overs: the second "a.ogg" added nothing.
    ASSERT_EQ(content.sounds.size(), 2u);
    EXPECT_EQ(content.sounds[0].bytes, bytesOf("ogg data"));
    EXPECT_FALSE(content.sounds[0].streamed);
    EXPECT_TRUE(content.sounds[1].streamed);
}

// Long clips stream. One whose bytes lie unchanged on disk (a loose file, or
// a bundle entry stored as it is) is handed over as a range of that file;
// a compressed entry is handed over as bytes.
TEST(SoundHandOver, StreamedClipsOnDiskAreHandedOverAsRangesOfTheirFile) {
    std::vector<uint8_t> clip(ResourceManager::streamedSoundBytes + 10);
    // i * 7 alone would repeat every 256 bytes; i / 300 breaks that up. Bytes 0 and 256 are both
    // 0, but byte 512 is 1, so a range read from a wrong offset is likely to differ.
    for (size_t i = 0; i < clip.size(); ++i) clip[i] = uint8_t(i * 7 + i / 300);
    GameFolder game;
    BundleWriter writer;
    // Pushes the clip away from the start of the bundle, so a wrong offset cannot pass unnoticed.
    writer.add("first.txt", bytesOf("something before the clip"), Storage::stored);
    writer.add("sounds/stored.ogg", clip, Storage::stored);
    writer.add("sounds/packed.ogg", clip, Storage::gzip);
    writer.add("sounds/short.ogg", bytesOf("a short clip"), Storage::stored);
    game.writeBundle("res", writer);
    FakeContent content;
    // Without this handler the fake offers no way to take a new streamed sound as a file range.
    content.acceptSoundFiles();
    ResourceManager manager;
    manager.setBundle("res");
    for (const char* name : {"sounds/stored.ogg", "sounds/packed.ogg", "sounds/short.ogg"})
        manager.release(manager.getResource(name, false, true));

    // In the order of the requests above, since the fake appends sounds as they arrive.
    struct Expected {
        const char* name;
        bool streamed, fromFile;
    } expected[] = {{"sounds/stored.ogg", true, true}, {"sounds/packed.ogg", true, false}, {"sounds/short.ogg", false, false}};
    ASSERT_EQ(content.sounds.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const FakeContent::Sound& sound = content.sounds[i];
        EXPECT_EQ(sound.name, expected[i].name);
        EXPECT_EQ(sound.streamed, expected[i].streamed) << sound.name;
        EXPECT_EQ(sound.fromFile, expected[i].fromFile) << sound.name;
        EXPECT_EQ(sound.bytes, i < 2 ? clip : bytesOf("a short clip")) << sound.name;
    }
}

TEST(Readers, CopyWholeResourcesOrReportMissing) {
    GameFolder game;
    // The s suffix builds a std::string of all 14 characters; a plain literal would end at the
    // embedded zero, after 4.
    game.write("bin/t.txt", "text\0with zero"s);
    ResourceManager manager;

    EXPECT_EQ(manager.readText("t.txt").length(), 14);
    char* buffer = manager.readBuffer("t.txt");
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "text");
    // One byte more than the content is allocated and set to zero, so the buffer can be used as C
    // text.
    EXPECT_EQ(buffer[14], '\0');
    // Both raw readers hand ownership to the caller, who frees the memory with delete[].
    delete[] buffer;
    void* bytes = nullptr;
    EXPECT_EQ(manager.readBytes("t.txt", &bytes), 14);
    EXPECT_EQ(memcmp(bytes, "text\0with zero", 14), 0);
    delete[] static_cast<uint8_t*>(bytes);

    EXPECT_TRUE(manager.readText("missing.txt").isEmpty());
    EXPECT_EQ(manager.readBuffer("missing.txt"), nullptr);
    // Any non-null address will do as a marker: if the resource is missing, the out pointer must
    // not be written.
    void* untouched = &game;
    EXPECT_EQ(manager.readBytes("missing.txt", &untouched), 0);
    EXPECT_EQ(untouched, &game);
    // Reading a resource directly does not mark it as cached.
    EXPECT_FALSE(manager.isCached("t.txt"));
}

TEST(Listings, FoldersAndResourcesByPrefix) {
    GameFolder game;
    BundleWriter writer;
    writer.add("levels/one", bytesOf("not a folder on disk"), Storage::stored);
    writer.add("scripts/a.lua", bytesOf("x"), Storage::stored);
    game.writeBundle("res", writer);
    game.write("res/levels/two/level.xml", "<level/>");
    game.write("res/levels/three/level.xml", "<level/>");
    game.write("res/levels/readme.txt", "a file, not a folder");

    ResourceManager manager;
    manager.setBundle("res");
    manager.addFolder("levels/");

    std::vector<std::string> all;
    for (const String& n : manager.listResources("")) all.push_back(n.str());
    // Bundle names come first in bundle order, then the direct contents of the added folder,
    // sorted by name. "levels/two" shows up as a folder, and the file inside it is not listed.
    EXPECT_EQ(all, (std::vector<std::string>{"levels/one", "scripts/a.lua", "levels/readme.txt", "levels/three",
                                             "levels/two"}));

    std::vector<std::string> folders;
    for (const String& n : manager.listFolders("levels")) folders.push_back(n.str());
    // Folder paths come back with backslashes below the root, whatever separators the root itself
    // uses. "levels/one" is missing from them because it exists only as a bundle entry.
    const std::string base = game.root() + "\\res\\levels\\";
    EXPECT_EQ(folders, (std::vector<std::string>{base + "three", base + "two"}));
    EXPECT_EQ(ResourceManager::baseName(String(folders[0])).str(), "three");
    // Without a separator the whole name is returned.
    EXPECT_EQ(ResourceManager::baseName("plain").str(), "plain");
}

TEST(Listings, FileTestsOnDisk) {
    GameFolder game;
    game.write("res/f.txt", "x");
    // The two parts are joined as they are, so the second brings its own slash.
    const String res = String(game.root() + "/res");
    EXPECT_TRUE(File(res, "/f.txt").exists());
    EXPECT_FALSE(File(res, "/f.txt").isDirectory());
    EXPECT_TRUE(File(res).isDirectory());
    EXPECT_FALSE(File(res).exists()) << "a folder is not a readable file";
    EXPECT_FALSE(File(res, "/nothing").exists());
    EXPECT_EQ(File(res, "/f.txt").list().size(), 0);
    // 300 characters exceed the usual limit of 255 for one file name, so the system call fails
    // with an error other than "not found". That must still read as "does not exist".
    const String tooLong = String(game.root() + "/" + std::string(300, 'x'));
    EXPECT_FALSE(File(tooLong).exists());
}

// Valid indexes are 0 to 4, and 5 and 7 both end up at instance 0. The last line destroys the
// instances, so no pointer obtained here may be used after it.
TEST(Instances, IndexFiveOrMoreMeansZero) {
    ResourceManager* zero = ResourceManager::getInstance(0);
    EXPECT_EQ(ResourceManager::getInstance(7), zero);
    EXPECT_EQ(ResourceManager::getInstance(5), zero);
    EXPECT_NE(ResourceManager::getInstance(4), zero);
    EXPECT_EQ(ResourceManager::getInstance(4), ResourceManager::getInstance(4));
    ResourceManager::destroyInstances();
}

// Holds the image hand-over until released, to look at the manager while a
// queued resource is being decoded.
class Gate {
public:
    // Called by the worker: reports its arrival, then sleeps until open is called. The gate never
    // closes again, so later calls pass straight through.
    void wait() {
        std::unique_lock<std::mutex> lock(m_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    // Returns at once if the worker has already arrived, because the flag is remembered and not
    // just signalled.
    void waitUntilEntered() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return entered_; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        // Both sides wait on the same condition variable, so all waiters are woken and each checks
        // its own flag.
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Read and written only while m_ is held.
    bool entered_ = false, open_ = false;
};

TEST(RequestThread, BusyUntilTheLastQueuedResourceIsDecoded) {
    GameFolder game;
    BundleWriter writer;
    for (int i = 0; i < 6; ++i) writer.add("images/p" + std::to_string(i) + ".png", bytesOf("png"), Storage::gzip);
    writer.add("text.txt", bytesOf("read by another thread"), Storage::gzip);
    game.writeBundle("res", writer);
    FakeContent content;
    Gate gate;
    ImageHandlers images = ContentHandlers::imageHandlers();
    // Keeps the fake's own handler, so the wrapper below can delay one picture and still record
    // all of them.
    auto record = images.registerFromBytes;
    images.registerFromBytes = [&](const String& name, const uint8_t* bytes, int length) {
        if (name == String("images/p5.png")) gate.wait();
        record(name, bytes, length);
    };
    ContentHandlers::setImageHandlers(images);

    ResourceManager manager;
    manager.setBundle("res");
    EXPECT_FALSE(manager.isBusy());
    // Queued before start, so nothing is decoded yet and the repeated p0 below meets a request
    // that is still pending.
    for (int i = 0; i < 6; ++i) manager.queueRequest("images/p" + std::to_string(i) + ".png");
    manager.queueRequest("images/p0.png");  // already pending: keeps its place
    EXPECT_TRUE(manager.isBusy());
    manager.start();

    std::atomic<int> reads{0};
    // Reads through the same manager while the worker decodes, to show that the two do not disturb
    // each other's streams.
    std::thread reader([&] {
        for (int i = 0; i < 50; ++i)
            if (manager.readText("text.txt").str() == "read by another thread") ++reads;
    });
    // From here on the worker is known to be inside the hand-over of p5, with the queue behind it
    // empty.
    gate.waitUntilEntered();
    // Must stay an EXPECT. Leaving the test here would destroy a thread that has not been joined,
    // which terminates the program.
    EXPECT_TRUE(manager.isBusy()) << "the last resource is still being decoded";
    // Comes before the join: if a read had to wait for the decoding, joining first would never
    // return.
    gate.open();
    reader.join();
    // Waits at most about 500 * 5 ms = 2.5 s, so a stuck worker fails the test instead of hanging
    // it.
    for (int i = 0; i < 500 && manager.isBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(manager.isBusy());
    EXPECT_EQ(reads.load(), 50);
    // Six names in queue order; p0 was requested twice but appears once, in first place.
    EXPECT_EQ(content.registered, (std::vector<std::string>{"images/p0.png", "images/p1.png", "images/p2.png",
                                                            "images/p3.png", "images/p4.png", "images/p5.png"}));
    EXPECT_TRUE(manager.isCached("images/p5.png"));

    manager.queueRequest("images/p5.png");  // cached: not queued again
    EXPECT_FALSE(manager.isBusy());
    // A missing resource must also leave the pending state, or the manager would stay busy for
    // good.
    manager.queueRequest("missing.png");  // drains and leaves nothing behind
    for (int i = 0; i < 500 && manager.isBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(manager.isBusy());
    EXPECT_FALSE(manager.isCached("missing.png"));
}

// Sounds queued for preparation are decoded on the manager's thread, in
// queue order after what was queued before them, and registered by nobody:
// their registration comes later, through getResource, as for any sound.
TEST(RequestThread, PreparedSoundsAreDecodedThereAndRegisteredOnlyWhenAsked) {
    // Above the streaming limit, so this clip is prepared as a streamed one.
    std::vector<uint8_t> music(ResourceManager::streamedSoundBytes + 10, 3);
    GameFolder game;
    BundleWriter writer;
    writer.add("images/p.png", bytesOf("png"), Storage::gzip);
    writer.add("sounds/a.ogg", bytesOf("clip a"), Storage::stored);
    writer.add("sounds/b.ogg", bytesOf("clip b"), Storage::gzip);
    writer.add("sounds/empty.ogg", {}, Storage::stored);
    writer.add("sounds/music.ogg", music, Storage::stored);
    game.writeBundle("res", writer);
    FakeContent content;
    ResourceManager manager;
    manager.setBundle("res");
    manager.queueRequest("images/p.png");
    // Of these seven names three reach the fake: b, a and music. The empty and the missing clip
    // have nothing to decode, the picture is already pending as a request, and the script is no
    // sound.
    for (const char* name : {"sounds/b.ogg", "sounds/a.ogg", "sounds/empty.ogg", "sounds/missing.ogg",
                             "sounds/music.ogg", "images/p.png", "scripts/x.lua"})
        manager.queuePreparation(name);
    // Reliable only because the thread has not been started yet.
    EXPECT_TRUE(manager.isPending("sounds/a.ogg"));
    EXPECT_FALSE(manager.isPending("scripts/x.lua")) << "only sounds are prepared";
    manager.start();
    for (int i = 0; i < 500 && manager.isBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stops the test if the worker is still active, since the records below are read without a
    // lock.
    ASSERT_FALSE(manager.isBusy());
    EXPECT_FALSE(manager.isPending("sounds/a.ogg"));

    // The picture was loaded as requested (not prepared a second time); the
    // empty and the missing clip are left to their registration.
    EXPECT_EQ(content.registered, std::vector<std::string>{"images/p.png"});
    ASSERT_EQ(content.prepared.size(), 3u);
    // b comes before a: the order of the queue counts, not the order in the bundle.
    EXPECT_EQ(content.prepared[0].name, "sounds/b.ogg");
    EXPECT_EQ(content.prepared[0].bytes, bytesOf("clip b"));
    EXPECT_EQ(content.prepared[1].name, "sounds/a.ogg");
    EXPECT_EQ(content.prepared[1].bytes, bytesOf("clip a"));
    EXPECT_FALSE(content.prepared[1].streamed);
    EXPECT_EQ(content.prepared[2].name, "sounds/music.ogg");
    EXPECT_TRUE(content.prepared[2].streamed);
    // Only the size is compared, because the fake fills a clip prepared from a file range with
    // zeros.
    EXPECT_EQ(content.prepared[2].bytes.size(), music.size());
    // Decoding must not happen on the thread that runs the test and queued the sounds.
    for (std::thread::id thread : content.preparedOn) EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(content.sounds.empty()) << "preparing registers nothing";
    EXPECT_FALSE(manager.isCached("sounds/a.ogg"));

    // Preparation does not replace this step: only now does the sound reach the registering
    // handler.
    manager.release(manager.getResource("sounds/a.ogg", false, true));
    ASSERT_EQ(content.sounds.size(), 1u);
    EXPECT_EQ(content.sounds[0].name, "sounds/a.ogg");
}

}  // namespace
