/*
 * Rebuilds a variable tree from one serialised message. The header is checked first, then the root
 * record is read, and each record reads its children by recursion in the order they were written.
 * One cursor is passed by reference through all levels, so position, bytes left and node budget
 * are shared by the whole tree. The first error is handed straight up, and the caller's variable
 * is assigned just once, after the whole message has passed.
 */
#include "telemetry/DOVariableReader.h"

#include <cstring>

#include "telemetry/BigEndian.h"

namespace {

// Takes the next four bytes and moves position and remaining length together, as the two have to
// stay in step; with fewer than four left, neither changes.
bool take32(const uint8_t*& at, size_t& left, uint32_t& value) {
    if (left < 4) return false;
    value = readBigEndian32(at);
    at += 4;
    left -= 4;
    return true;
}

// The smallest record: name length, value type and child count, all zero-length.
constexpr size_t kMinRecordSize = 12;

}  // namespace

DOVariableReader::Result DOVariableReader::read(const uint8_t* bytes, size_t length, DOVariable& out) {
    if (!bytes || length < static_cast<size_t>(DataObject::kHeaderSize)) return Result::Truncated;
    const uint32_t payloadLength = readBigEndian32(bytes);
    const uint32_t type = readBigEndian32(bytes + 4);
    const uint32_t version = readBigEndian32(bytes + 8);
    if (type != 0 || version != 1) return Result::BadHeader;
    const size_t available = length - DataObject::kHeaderSize;
    // The payload has to fill the rest of the message exactly: with 30 bytes in all, 18 are
    // available, so an announced 20 is Truncated and 10 is BadHeader.
    if (payloadLength > available) return Result::Truncated;
    if (payloadLength < available) return Result::BadHeader;

    Cursor cursor{bytes + DataObject::kHeaderSize, payloadLength, kMaxNodes};
    DOVariable root;
    Result result = readRecord(cursor, root, 0);
    if (result != Result::Ok) return result;
    if (cursor.left != 0) return Result::TrailingBytes;
    out = root;
    return Result::Ok;
}

DOVariableReader::Result DOVariableReader::readRecord(Cursor& cursor, DOVariable& out, int depth) {
    // The root is depth 0, so depths 0 to 63 pass and 64 is refused before it is read, which
    // bounds the recursion.
    if (depth >= kMaxDepth) return Result::TooDeep;
    if (cursor.nodesLeft <= 0) return Result::TooManyNodes;
    --cursor.nodesLeft;
    uint32_t nameLength;
    if (!take32(cursor.at, cursor.left, nameLength)) return Result::Truncated;
    if (nameLength > cursor.left) return Result::Truncated;
    out.setName(String(reinterpret_cast<const char*>(cursor.at), nameLength));
    cursor.at += nameLength;
    cursor.left -= nameLength;

    uint32_t valueType;
    if (!take32(cursor.at, cursor.left, valueType)) return Result::Truncated;
    switch (valueType) {
    case DOVariable::kNone: break;
    case DOVariable::kFloat: {
        uint32_t bits;
        if (!take32(cursor.at, cursor.left, bits)) return Result::Truncated;
        float value;
        std::memcpy(&value, &bits, 4);
        out.setFloat(value);
        break;
    }
    case DOVariable::kInt: {
        uint32_t bits;
        if (!take32(cursor.at, cursor.left, bits)) return Result::Truncated;
        out.setInt(static_cast<int32_t>(bits));
        break;
    }
    case DOVariable::kBool: {
        if (cursor.left < 4) return Result::Truncated;
        const uint8_t* b = cursor.at;
        // A bool is four single bytes with the flag first, not a big-endian number: true is 01 00
        // 00 00.
        if (b[0] > 1 || b[1] || b[2] || b[3]) return Result::BadBool;
        out.setBool(b[0] == 1);
        cursor.at += 4;
        cursor.left -= 4;
        break;
    }
    case DOVariable::kString: {
        uint32_t n;
        if (!take32(cursor.at, cursor.left, n)) return Result::Truncated;
        if (n > cursor.left) return Result::Truncated;
        // setString would cut a longer value silently, so it is refused here instead.
        if (n > static_cast<uint32_t>(DOVariable::kMaxStringLength)) return Result::StringTooLong;
        out.setString(reinterpret_cast<const char*>(cursor.at), static_cast<int>(n));
        cursor.at += n;
        cursor.left -= n;
        break;
    }
    default: return Result::BadValueType;
    }

    uint32_t childCount;
    if (!take32(cursor.at, cursor.left, childCount)) return Result::Truncated;
    // Each child needs at least a minimal record; a count that cannot fit
    // in what is left is refused before any child is built.
    if (childCount > cursor.left / kMinRecordSize) return Result::Truncated;
    for (uint32_t i = 0; i < childCount; ++i) {
        DOVariable child;
        Result result = readRecord(cursor, child, depth + 1);
        if (result != Result::Ok) return result;
        out.addChild(child);
    }
    return Result::Ok;
}
