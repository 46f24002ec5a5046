#include "resources/Gzip.h"

#include <zlib.h>

#include <climits>

namespace {

constexpr int64_t headerSize = 10;
constexpr int64_t trailerSize = 8;
// Deflate cannot expand data by more than about 1032:1; anything that
// announces more is damaged and must not make us allocate for it.
constexpr int64_t maxExpansion = 1032;

enum Flags : uint8_t { fText = 1, fHcrc = 2, fExtra = 4, fName = 8, fComment = 16, fReserved = 0xe0 };

uint32_t littleEndian32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Returns the offset of the deflate data, or -1 for a bad header.
int64_t skipHeader(const uint8_t* member, int64_t length) {
    if (length < headerSize + trailerSize) return -1;
    if (member[0] != 0x1f || member[1] != 0x8b || member[2] != 8) return -1;
    const uint8_t flags = member[3];
    if (flags & fReserved) return -1;
    int64_t at = headerSize;
    const int64_t end = length - trailerSize;
    if (flags & fExtra) {
        if (at + 2 > end) return -1;
        const int64_t extraLength = member[at] | member[at + 1] << 8;
        at += 2 + extraLength;
    }
    for (uint8_t zeroEnded : {uint8_t(fName), uint8_t(fComment)}) {
        if (!(flags & zeroEnded)) continue;
        while (at < end && member[at] != 0) ++at;
        ++at;  // the terminating zero
    }
    if (flags & fHcrc) at += 2;
    return at <= end ? at : -1;
}

// One raw-deflate decoder per thread, reset between members: setting one up
// allocates about 40 KB, which for many small entries costs more than the
// decoding itself.
class Inflater {
public:
    ~Inflater() {
        if (ready_) inflateEnd(&stream_);
    }
    z_stream* get() {
        if (!ready_) {
            stream_ = z_stream{};
            ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
            return ready_ ? &stream_ : nullptr;
        }
        return inflateReset(&stream_) == Z_OK ? &stream_ : nullptr;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

thread_local Inflater inflater;

}  // namespace

namespace Gzip {

int64_t announcedSize(const uint8_t* member, int64_t length) {
    if (length < headerSize + trailerSize) return -1;
    const int64_t size = littleEndian32(member + length - 4);
    if (size > INT_MAX || size > length * maxExpansion) return -1;
    return size;
}

Result decodeInto(const uint8_t* member, int64_t length, uint8_t* out, int64_t outSize) {
    const int64_t dataStart = skipHeader(member, length);
    if (dataStart < 0) return Result::badHeader;
    const int64_t size = announcedSize(member, length);
    if (size < 0) return Result::tooLarge;
    if (size != outSize) return Result::sizeMismatch;

    z_stream* stream = inflater.get();
    if (!stream) return Result::badData;
    z_stream& z = *stream;
    // One byte of spare output space tells "exactly full" from "wants more".
    uint8_t spare = 0;
    z.next_in = const_cast<Bytef*>(member + dataStart);
    z.avail_in = static_cast<uInt>(length - trailerSize - dataStart);
    z.next_out = size == 0 ? &spare : out;
    z.avail_out = size == 0 ? 1 : static_cast<uInt>(size);
    const int status = inflate(&z, Z_FINISH);
    const uLong produced = z.total_out;
    const bool outputFull = z.avail_out == 0;

    if (status != Z_STREAM_END) {
        // Z_BUF_ERROR with no room left: the data decodes to more bytes than
        // the trailer announced.
        return status == Z_BUF_ERROR && outputFull ? Result::sizeMismatch : Result::badData;
    }
    // The deflate data must end right at the trailer. Anything between
    // (a second member, stray bytes) would be dropped while the trailer, which
    // belongs to the last of it, could still match what was decoded.
    if (z.avail_in != 0) return Result::trailingData;
    if (int64_t(produced) != size) return Result::sizeMismatch;
    const uint32_t expectedCrc = littleEndian32(member + length - 8);
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), out, static_cast<uInt>(size)));
    return crc == expectedCrc ? Result::ok : Result::crcMismatch;
}

Result decode(const uint8_t* member, int64_t length, std::vector<uint8_t>& out) {
    out.clear();
    const int64_t size = announcedSize(member, length);
    if (size < 0) return skipHeader(member, length) < 0 ? Result::badHeader : Result::tooLarge;
    out.resize(static_cast<size_t>(size));
    const Result result = decodeInto(member, length, out.data(), size);
    if (result != Result::ok) out.clear();
    return result;
}

const char* describe(Result result) {
    switch (result) {
    case Result::ok: return "ok";
    case Result::badHeader: return "bad gzip header";
    case Result::badData: return "damaged deflate data";
    case Result::sizeMismatch: return "decoded size differs from the ISIZE trailer";
    case Result::crcMismatch: return "CRC-32 mismatch";
    case Result::tooLarge: return "announced size out of range";
    case Result::trailingData: return "bytes between the deflate data and the trailer";
    }
    return "unknown";
}

}  // namespace Gzip
