#pragma once

#include <cstdint>

#include "telemetry/DataObject.h"

// Reads a serialised data-object tree back into a DOVariable. Used to
// inspect what the engine sends (tests, tools); the bytes are treated as
// untrusted: every length is checked against what is left before anything
// is copied or allocated, and nesting is limited.
class DOVariableReader {
public:
    enum class Result {
        Ok,
        Truncated,      // fewer bytes than the header or a record announces
        BadHeader,      // wrong type/version, or payload length disagrees with the data
        BadValueType,   // a value type outside 0..4
        BadBool,        // a bool that is not 01/00 followed by three zero bytes
        StringTooLong,  // a string value longer than a variable holds
        TooDeep,        // nesting beyond kMaxDepth
        TrailingBytes,  // the root record ends before the payload does
        TooManyNodes,   // more variables than kMaxNodes
    };
    static constexpr int kMaxDepth = 64;
    // Every variable carries a 4 KB inline string buffer, so the node count
    // is capped to keep a small message from claiming a large amount of memory.
    static constexpr int kMaxNodes = 4096;

    // Reads one whole message (12-byte header + root record) into out.
    // On failure out is left unchanged.
    static Result read(const uint8_t* bytes, size_t length, DOVariable& out);

private:
    struct Cursor {
        const uint8_t* at;
        size_t left;
        int nodesLeft;
    };
    static Result readRecord(Cursor& cursor, DOVariable& out, int depth);
};
