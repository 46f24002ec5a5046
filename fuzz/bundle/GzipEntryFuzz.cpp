// Feeds arbitrary bytes to the stream layer as the data of a gzip-compressed
// bundle entry: the input is wrapped in one well-formed record (compression
// 1) of a bundle file, opened by name and read through. An entry that opens
// must hold exactly what the gzip decoder answers for the same bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "resources/BundleIndex.h"
#include "resources/DataInputStream.h"
#include "resources/Gzip.h"
#include "resources/ResourcePaths.h"

namespace {

std::string bundleFolder() {
    static std::string folder;
    if (folder.empty()) {
        char shm[] = "/dev/shm/tw-fuzz-gzip-XXXXXX";
        char tmp[] = "/tmp/tw-fuzz-gzip-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made) made = mkdtemp(tmp);
        folder = made ? made : "/tmp";
        ResourcePaths::setExeDirForTesting(String(folder));
        setLogEchoToStderr(false);
    }
    return folder;
}

void putInt(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const std::string name = "entry.bin";
    std::vector<uint8_t> bundle;
    putInt(bundle, static_cast<uint32_t>(name.size()));
    bundle.insert(bundle.end(), name.begin(), name.end());
    putInt(bundle, 1);
    putInt(bundle, static_cast<uint32_t>(size));
    bundle.insert(bundle.end(), data, data + size);

    const std::string path = bundleFolder() + "/gz.bar";
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return 0;
    fwrite(bundle.data(), 1, bundle.size(), file);
    fclose(file);
    BundleIndexCache::shared().clear();

    std::vector<uint8_t> expected;
    const bool decodes = Gzip::decode(data, static_cast<int64_t>(size), expected) == Gzip::Result::ok;

    DataInputStream stream;
    const int length = stream.openFromBundle(name.c_str(), "gz.bar");
    if (length > 0) {
        if (!decodes || static_cast<size_t>(length) != expected.size()) abort();
        std::vector<uint8_t> read(static_cast<size_t>(length));
        stream.read(read.data(), length);
        if (stream.overrun() || read != expected) abort();
        stream.readInt();  // past the end: an overrun, never a read outside
        if (!stream.overrun()) abort();
    } else if (length < 0 && stream.isOpen()) {
        abort();
    }
    return 0;
}
