#include <cstdint>
#include <cstring>
#include <vector>

#include "telemetry/DOVariableReader.h"

// Reads arbitrary bytes as a data-object message; whatever is accepted must
// serialise back to exactly the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    DOVariable tree;
    if (DOVariableReader::read(copy.data(), copy.size(), tree) != DOVariableReader::Result::Ok) return 0;
    const uint8_t* bytes = nullptr;
    const int length = tree.serialise(&bytes);
    if (static_cast<size_t>(length) != size || std::memcmp(bytes, data, size) != 0) __builtin_trap();
    return 0;
}
