// Damaged bundles and gzip members are refused without reading outside the
// file, and the entries before the damage stay readable.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "BundleWriter.h"
#include "GameFolder.h"
#include "platform/Log.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"

using BundleTool::BundleWriter;

namespace {

// Opens entries of deliberately broken bundles and checks what the reader returns, what it logs
// and what state it leaves behind. Gzip cases take a valid member, change a few bytes and store it
// behind a healthy entry; layout cases write bad lengths or cut-off records straight into the
// bundle. Both parameterised tests build a fresh GameFolder, write the bundle "res" and open it
// through DataInputStream. A positive result is the content's length, -1 means the bundle has no
// usable entry for the request, and 0 means the bundle is missing or empty. Intact members decode
// to this 71-byte text.
const std::string payload = "The quick brown fox jumps over the lazy dog, again and again and again.";

// The edits in the case table rely on this layout: 10 header bytes, the deflate data, then 4 bytes
// of CRC and 4 bytes of uncompressed length.
std::vector<uint8_t> goodMember() {
    return BundleTool::gzipMember(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
}

// A member with every optional header field (extra, name, comment, header
// CRC), built by hand around raw deflate data.
std::vector<uint8_t> memberWithAllHeaderFields() {
    // Flags 4, 8, 16 and 2 announce extra field, name, comment and header CRC, and the fields have
    // to follow the fixed 10 bytes in that order. The zeros are the modification time and the
    // extra flags, the last byte the operating system.
    std::vector<uint8_t> out = {0x1f, 0x8b, 8, 4 | 8 | 16 | 2, 0, 0, 0, 0, 0, 3};
    // The pair 3, 0 is the field's length, low byte first; a reader has to step over 2 + 3 bytes
    // here.
    for (int b : {3, 0, int('a'), int('b'), int('c')}) out.push_back(static_cast<uint8_t>(b));  // extra field
    // The loop runs up to and including strlen(text), which copies the terminating zero. That zero
    // is the one thing that marks where each text ends.
    for (const char* text : {"name.txt", "a comment"})
        for (size_t i = 0; i <= strlen(text); ++i) out.push_back(static_cast<uint8_t>(text[i]));
    // Two fixed bytes, not a CRC computed from the header. The case expects the member to open, so
    // a reader that begins to verify this field will fail it.
    out.push_back(0x12);
    out.push_back(0x34);
    z_stream z{};
    // Negative window bits give bare deflate data without the zlib header and trailer, because the
    // gzip header and trailer are written by hand.
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room to
    // complete.
    std::vector<uint8_t> raw(deflateBound(&z, payload.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    z.avail_in = static_cast<uInt>(payload.size());
    z.next_out = raw.data();
    z.avail_out = static_cast<uInt>(raw.size());
    deflate(&z, Z_FINISH);
    // Drops the unused tail of the buffer; left in, it would lie between the deflate data and the
    // trailer.
    raw.resize(z.total_out);
    deflateEnd(&z);
    out.insert(out.end(), raw.begin(), raw.end());
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    // Both trailer numbers go out low byte first: the length 71 becomes 47 00 00 00 in hex.
    for (uint32_t v : {crc, static_cast<uint32_t>(payload.size())})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

struct GzipCase {
    // Also the name of the generated test, so it must be unique and consist of letters, digits and
    // underscores.
    const char* label;
    // Called inside the test body, so each case builds its own bytes.
    std::function<std::vector<uint8_t>()> member;
    int32_t compression;
    int expectedResult;  // openFromBundle's result
};

class GzipEntry : public ::testing::TestWithParam<GzipCase> {};

// The reader's log is captured only around the open call, so the line count belongs to that one
// call.
TEST_P(GzipEntry, OnlyIntactMembersOpen) {
    const GzipCase& c = GetParam();
    GameFolder game;
    BundleWriter writer;
    writer.addRaw("before.txt", 0, bytesOf("ok"));
    writer.addRaw("entry.txt", c.compression, c.member());
    game.writeBundle("res", writer);

    std::vector<std::string> lines;
    setLogEchoToStderr(false);
    setLogSink([&](const std::string& line) { lines.push_back(line); });

    DataInputStream stream;
    const int result = stream.openFromBundle("entry.txt", "res");
    // The sink refers to the local vector, so it has to be removed before the test ends.
    setLogSink(nullptr);
    setLogEchoToStderr(true);

    EXPECT_EQ(result, c.expectedResult);
    if (result > 0) {
        std::string text(static_cast<size_t>(stream.size()), '\0');
        stream.read(text.data(), stream.size());
        EXPECT_EQ(text, payload);
        EXPECT_TRUE(lines.empty());
    } else {
        // A refused entry must not leave a half-open stream or a stale size behind.
        EXPECT_FALSE(stream.isOpen());
        EXPECT_EQ(stream.size(), 0);
        // Code 1 marks gzip data, and refusing it logs exactly one line. The case with code 2 is
        // refused as well, but without a log line.
        EXPECT_EQ(lines.size(), c.compression == 1 ? 1u : 0u) << "one clear line per damaged member";
    }
    // The damage stays with the entry: its neighbour still opens.
    EXPECT_EQ(stream.openFromBundle("before.txt", "res"), 2);
}

// Turns an edit into a member source. The edit is captured by copy because the returned function
// outlives this call, and each call starts from a fresh valid member.
std::function<std::vector<uint8_t>()> changed(std::function<void(std::vector<uint8_t>&)> edit) {
    return [edit] {
        std::vector<uint8_t> m = goodMember();
        edit(m);
        return m;
    };
}

// Has to stay below payload: objects at namespace scope in one file are initialised in the order
// of their definition.
const int payloadSize = static_cast<int>(payload.size());

// Counted from the end, bytes 8 to 5 are the CRC and bytes 4 to 1 the length, low byte first.
// Adding 1 at size - 4 announces 72 bytes instead of 71, subtracting 1 announces 70, and 0x7f in
// the last byte announces 2130706503.
INSTANTIATE_TEST_SUITE_P(
    Cases, GzipEntry,
    ::testing::Values(GzipCase{"Intact", goodMember, 1, payloadSize},
                      GzipCase{"OptionalHeaderFieldsAreSkipped", memberWithAllHeaderFields, 1, payloadSize},
                      GzipCase{"WrongCrc", changed([](auto& m) { m[m.size() - 8] ^= 0x01; }), 1, -1},
                      GzipCase{"IsizeTooLarge", changed([](auto& m) { m[m.size() - 4] += 1; }), 1, -1},
                      GzipCase{"IsizeTooSmall", changed([](auto& m) { m[m.size() - 4] -= 1; }), 1, -1},
                      GzipCase{"IsizeAbsurd", changed([](auto& m) { m[m.size() - 1] = 0x7f; }), 1, -1},
                      GzipCase{"BadMagic", changed([](auto& m) { m[1] = 0x8c; }), 1, -1},
                      GzipCase{"BadMethod", changed([](auto& m) { m[2] = 7; }), 1, -1},
                      GzipCase{"ReservedFlagBit", changed([](auto& m) { m[3] |= 0x20; }), 1, -1},
                      GzipCase{"DamagedDeflateData", changed([](auto& m) {
                                   // Spares the 10 header bytes and the 8 trailer bytes, so only
                                   // the compressed data is wrong.
                                   for (size_t i = 10; i < m.size() - 8; ++i) m[i] ^= 0x5a;
                               }),
                               1, -1},
                      GzipCase{"CutShort", changed([](auto& m) { m.erase(m.begin() + 14, m.end() - 8); }), 1, -1},
                      // The first member decodes to the size and CRC that the
                      // second member's trailer announces; the rest would be lost.
                      GzipCase{"SameMemberTwice", changed([](auto& m) {
                                   // The copy is needed because a vector must not be handed a
                                   // range of itself to insert.
                                   const std::vector<uint8_t> once = m;
                                   m.insert(m.end(), once.begin(), once.end());
                               }),
                               1, -1},
                      GzipCase{"BytesAfterTheDeflateData", changed([](auto& m) {
                                   // The trailer stays last and still matches the text, so only
                                   // the two unused input bytes give the damage away.
                                   m.insert(m.end() - 8, {0x00, 0x00});
                               }),
                               1, -1},
                      GzipCase{"TooShortForATrailer",
                               [] {
                                   // Four bytes, while header and trailer alone take 18.
                                   return std::vector<uint8_t>{0x1f, 0x8b, 8, 0};
                               },
                               1, -1},
                      GzipCase{"UnknownCompressionCode", goodMember, 2, -1}),
    [](const auto& info) { return std::string(info.param.label); });

// Bundles whose record sequence itself is damaged.
struct LayoutCase {
    const char* label;
    std::function<void(BundleWriter&)> build;
    // Names the scan is expected to report, in bundle order. A name can be listed although its
    // data cannot be opened.
    std::vector<std::string> listed;
    const char* request;
    int expectedResult;
};

class DamagedLayout : public ::testing::TestWithParam<LayoutCase> {};

// Listing and opening are both checked, since a record may pass the first and fail the second.
TEST_P(DamagedLayout, ScanStopsSafely) {
    const LayoutCase& c = GetParam();
    GameFolder game;
    BundleWriter writer;
    c.build(writer);
    game.writeBundle("res", writer);
    setLogEchoToStderr(false);

    DataInputStream stream;
    Array<String> names = stream.listBundle("res");
    std::vector<std::string> listed;
    for (const String& n : names) listed.push_back(n.str());
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(stream.openFromBundle(c.request, "res"), c.expectedResult);
    setLogEchoToStderr(true);
}

// Announced sizes are set against what really follows: a name length of 40 with 5 bytes left, or a
// data length of 1000 with 16 bytes left. A bad name length hides that record only, while bad data
// leaves the name listed and makes opening it give -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLayout,
    ::testing::Values(LayoutCase{"NameCutOffByEndOfFile",
                                 [](BundleWriter& w) {
                                     w.addRaw("a", 0, bytesOf("A"));
                                     w.appendInt(40);
                                     w.appendBytes(bytesOf("short"));
                                 },
                                 {"a"},
                                 "a",
                                 1},
                      LayoutCase{"NegativeNameLength",
                                 [](BundleWriter& w) {
                                     w.addRaw("a", 0, bytesOf("A"));
                                     w.appendInt(-5);
                                     w.appendBytes(bytesOf("garbage-garbage"));
                                 },
                                 {"a"},
                                 "a",
                                 1},
                      LayoutCase{"DataLengthBeyondTheFile",
                                 [](BundleWriter& w) { w.addRaw("big", 0, 1000, bytesOf("only a few bytes")); },
                                 {"big"},
                                 "big",
                                 -1},
                      LayoutCase{"NegativeDataLengthEndsTheScan",
                                 [](BundleWriter& w) {
                                     // Added to the read position, a length of -8 would move the
                                     // scan backwards. The scan has to end here, so "after" is
                                     // neither listed nor found.
                                     w.addRaw("neg", 0, -8, {});
                                     w.addRaw("after", 0, bytesOf("never reached"));
                                 },
                                 {"neg"},
                                 "after",
                                 -1},
                      LayoutCase{"HeaderCutAfterName",
                                 [](BundleWriter& w) {
                                     // The record is written piece by piece, because it breaks off
                                     // two bytes after its name.
                                     w.appendInt(4);
                                     w.appendBytes(bytesOf("name"));
                                     w.appendBytes({0, 0});
                                 },
                                 {"name"},
                                 "name",
                                 -1},
                      LayoutCase{
                          "ZeroDataLength", [](BundleWriter& w) { w.addRaw("zero", 0, {}); }, {"zero"}, "zero", -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BundleFile, MissingOrEmptyBundleGivesZero) {
    GameFolder game;
    // Zero bytes long, to show that an existing empty file gives the same result as no file.
    game.write("bin/empty", std::vector<uint8_t>());
    DataInputStream stream;
    EXPECT_EQ(stream.openFromBundle("a", "missing"), 0);
    EXPECT_EQ(stream.openFromBundle("a", "empty"), 0);
    EXPECT_FALSE(stream.isOpen());
}

}  // namespace
