// Finding resources on disk and in bundles, bundle damage, gzip checks and
// the byte order of number reads.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "BundleWriter.h"
#include "FakeContent.h"
#include "GameFolder.h"
#include "platform/Log.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"

using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// Checks which copy of a resource the manager finds when loose files, a registered bundle and the
// default bundle compete, and how a name is matched against bundle entries. A table row gives the
// files and records to write, the bundle to register and the expected content; the test turns the
// records into a bundle through bundleOf, asks the manager for the name and reads the answer with
// contentOf. Two further tests cover a longer gzip entry and the listing and presence flag of
// registered bundles. The game folder must exist before a manager looks anything up.
struct Record {
    std::string name;  // empty: an end-of-sequence record
    std::string content;
    Storage storage = Storage::stored;
};

struct LookupCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> looseFiles;  // below the game root
    // With null no bundle file is written, and the records are then ignored.
    const char* bundleFile;                                       // written in bin/, or null
    std::vector<Record> records;
    // With null the manager falls back to "mainbundle.bar", which is why those rows write a bundle
    // of that name.
    const char* registeredBundle;  // passed to setBundle, or null
    const char* request;
    const char* expected;  // content, or null for "not found"
};

// Keeps the order of the records, which matters: the first match wins, and an end record hides
// whatever follows it.
BundleWriter bundleOf(const std::vector<Record>& records) {
    BundleWriter writer;
    for (const Record& r : records) {
        if (r.name.empty())
            writer.addEnd();
        else
            writer.add(r.name, bytesOf(r.content), r.storage);
    }
    return writer;
}

// Reads the whole stream in one call, so it expects a stream that is still at its start.
std::string contentOf(DataInputStream* stream) {
    std::string text(static_cast<size_t>(stream->size()), '\0');
    stream->read(text.data(), stream->size());
    return text;
}

class BundleLookup : public ::testing::TestWithParam<LookupCase> {};

// The folder is created before the manager and therefore outlives it.
TEST_P(BundleLookup, FindsTheRightCopy) {
    const LookupCase& c = GetParam();
    GameFolder game;
    for (const auto& [path, content] : c.looseFiles) game.write(path, content);
    if (c.bundleFile) game.writeBundle(c.bundleFile, bundleOf(c.records));

    ResourceManager manager;
    if (c.registeredBundle) manager.setBundle(c.registeredBundle);
    manager.addFolder("./");

    // With false as the last argument the content stays in the returned stream instead of going to
    // the image or sound handlers.
    DataInputStream* stream = manager.getResource(c.request, false, false);
    // Even a name that is not found yields a stream object, closed and of size 0, so null is wrong
    // in every row. The test stops here because the lines below use the pointer.
    ASSERT_NE(stream, nullptr);
    if (c.expected) {
        EXPECT_EQ(contentOf(stream), c.expected);
    } else {
        EXPECT_EQ(stream->size(), 0);
        EXPECT_FALSE(stream->isOpen());
    }
    manager.release(stream);
}

// Its empty name makes bundleOf write an end-of-sequence record.
const Record end{};

// A registered bundle with entries hides the disk completely, even for names it lacks; a
// registered bundle without entries leaves the disk in use. With none registered the disk comes
// first, but an empty file or a folder counts as not found and the default bundle is asked. Names
// match by their ending: "images/xa.png" ends in "a.png" and stands first, so it wins over
// "images/a.png". The reverse does not hold, as the 5 characters of "a.txt" cannot end in the 7 of
// "b/a.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, BundleLookup,
    ::testing::Values(
        LookupCase{"BundleWinsOverDiskWhenRegistered",
                   {{"bin/a.txt", "disk"}},
                   "res",
                   {{"a.txt", "bundle"}},
                   "res",
                   "a.txt",
                   "bundle"},
        LookupCase{"DiskOnlyNameHiddenByRegisteredBundle",
                   {{"bin/only.txt", "disk"}},
                   "res",
                   {{"other.txt", "x"}},
                   "res",
                   "only.txt",
                   nullptr},
        LookupCase{"FallbackToDefaultBundleWhenNoneRegistered",
                   {},
                   "mainbundle.bar",
                   {{"a.txt", "fallback"}},
                   nullptr,
                   "a.txt",
                   "fallback"},
        LookupCase{"DiskFirstWhenNoBundleRegistered",
                   {{"bin/a.txt", "disk"}},
                   "mainbundle.bar",
                   {{"a.txt", "fallback"}},
                   nullptr,
                   "a.txt",
                   "disk"},
        LookupCase{"EmptyBundleLeavesDiskInCharge", {{"bin/a.txt", "disk"}}, "res", {}, "res", "a.txt", "disk"},
        LookupCase{"EmptyBundleFindsNothingElse", {}, "res", {}, "res", "b.txt", nullptr},
        LookupCase{"EmptyLooseFileFallsThroughToBundle",
                   {{"bin/a.txt", ""}},
                   "mainbundle.bar",
                   {{"a.txt", "bundle"}},
                   nullptr,
                   "a.txt",
                   "bundle"},
        LookupCase{"SuffixMatchFindsFolderEntry", {}, "res", {{"images/a.png", "A"}}, "res", "a.png", "A"},
        LookupCase{"FirstRecordEndingWithTheNameWins",
                   {},
                   "res",
                   {{"images/xa.png", "XA"}, {"images/a.png", "A"}},
                   "res",
                   "a.png",
                   "XA"},
        LookupCase{"StoredNameShorterThanRequestDoesNotMatch", {}, "res", {{"a.txt", "A"}}, "res", "b/a.txt", nullptr},
        LookupCase{"MatchIsCaseSensitive", {}, "res", {{"images/A.png", "A"}}, "res", "images/a.png", nullptr},
        LookupCase{"EmptyNameEndsTheBundle", {}, "res", {{"x.txt", "X"}, end, {"y.txt", "Y"}}, "res", "y.txt", nullptr},
        LookupCase{
            "RecordsBeforeTheEndStayReadable", {}, "res", {{"x.txt", "X"}, end, {"y.txt", "Y"}}, "res", "x.txt", "X"},
        LookupCase{"FolderIsNotALooseResource",
                   {{"bin/dir/x.txt", "x"}},
                   "mainbundle.bar",
                   {{"dir", "entry"}},
                   nullptr,
                   "dir",
                   "entry"},
        LookupCase{
            "GzipEntryIsDecoded", {}, "res", {{"g.txt", "zipped text", Storage::gzip}}, "res", "g.txt", "zipped text"}),
    [](const auto& info) { return std::string(info.param.label); });

// A larger, less regular text than the table's, so the deflate data spans
// several blocks.
TEST(BundleLookupGzip, DecodesToTheOriginalBytes) {
    GameFolder game;
    std::string content;
    // The letters start a, p, e, since 7919 leaves 15 when divided by 26. The largest product,
    // 19999 * 7919 = 158372081, still fits an int.
    for (int i = 0; i < 20000; ++i) content += static_cast<char>('a' + (i * 7919) % 26);
    game.writeBundle("res", bundleOf({{"g.txt", content, Storage::gzip}}));
    ResourceManager manager;
    manager.setBundle("res");
    EXPECT_EQ(manager.readText("g.txt").str(), content);
}

TEST(BundleRegistration, ListsNamesAndMarksPresence) {
    GameFolder game;
    // The third name lies behind the end record, so two names are expected and not three.
    game.writeBundle("res", bundleOf({{"a.txt", "1"}, {"images/b.png", "2"}, end, {"c.txt", "3"}}));
    game.write("bin/empty", std::vector<uint8_t>());

    ResourceManager full;
    full.setBundle("res");
    EXPECT_TRUE(full.isBundlePresent());
    Array<String> names = full.listResources("");
    // Stops the test on a wrong count, because the next lines index the array.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0].str(), "a.txt");
    EXPECT_EQ(names[1].str(), "images/b.png");

    ResourceManager empty;
    empty.setBundle("empty");
    // Registering a file of zero bytes does not count as a bundle being present, just like
    // registering a name that does not exist.
    EXPECT_FALSE(empty.isBundlePresent());
    EXPECT_EQ(empty.listResources("").size(), 0);

    ResourceManager missing;
    missing.setBundle("nowhere");
    EXPECT_FALSE(missing.isBundlePresent());
}
}  // namespace
