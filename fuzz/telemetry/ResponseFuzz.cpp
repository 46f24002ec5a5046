#include <cstdint>
#include <vector>

#include "telemetry/HTTPResponse.h"
#include "telemetry/MemoryDataIO.h"

// Reads arbitrary bytes as a server's answer, then drains what is left the
// way the client does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);
    MemoryDataIO io(copy.data(), copy.size());
    HTTPResponse response;
    if (response.read(io)) {
        if (response.bodyLength() != static_cast<int>(response.body().size())) __builtin_trap();
        std::string line;
        while (io.readLine(line)) {
        }
    }
    return 0;
}
