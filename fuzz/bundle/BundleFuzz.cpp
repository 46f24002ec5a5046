// Feeds arbitrary bytes to the bundle reader as a bundle file: the record
// scan, every entry's decoding, and the stream reads over what it opens.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
        // Memory-backed when available: every input is written as a file.
        char shm[] = "/dev/shm/tw-fuzz-bundle-XXXXXX";
        char pattern[] = "/tmp/tw-fuzz-bundle-XXXXXX";
        // mkdtemp writes the chosen name into the array it is given, so each attempt has its own
        // writable template.
        const char* made = mkdtemp(shm);
        if (made) {
            folder = made;
            // Makes the bare bundle name used by the stream resolve to the folder the input is
            // written into.
            ResourcePaths::setExeDirForTesting(String(folder));
            setLogEchoToStderr(false);
            return folder;
        }
        folder = mkdtemp(pattern);
        ResourcePaths::setExeDirForTesting(String(folder));
        setLogEchoToStderr(false);
    }
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BundleIndex index = BundleIndex::scanMemory(data, static_cast<int64_t>(size));
    int checked = 0;
    for (const BundleRecord& record : index.records()) {
        // Bounds the decoding work for one input; records after the 64th are scanned but not
        // decoded.
        if (++checked > 64) break;
        if (!record.headerComplete || !record.dataInFile || record.dataLength <= 0) continue;
        // A record marked as lying in the file must really do so, since the decoder below reads
        // those bytes: offset 20 with length 10 in a 25-byte input ends at 30 and aborts.
        if (record.dataOffset + record.dataLength > static_cast<int64_t>(size)) abort();
        if (record.compression == 1) {
            std::vector<uint8_t> out;
            const Gzip::Result result = Gzip::decode(data + record.dataOffset, record.dataLength, out);
            // A failed decode is an acceptable answer to arbitrary bytes; a successful one must
            // produce exactly the announced size.
            if (result == Gzip::Result::ok &&
                static_cast<int64_t>(out.size()) != Gzip::announcedSize(data + record.dataOffset, record.dataLength))
                abort();
        }
    }

    // The same bytes as a bundle file on disk, read through a stream.
    const std::string path = bundleFolder() + "/fuzz.bar";
    FILE* file = fopen(path.c_str(), "wb");
    // A file that cannot be created says nothing about the reader, so the input is passed over
    // without an abort.
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    // Every input reuses the same path, so an index cached for the previous input must not answer
    // for this one.
    BundleIndexCache::shared().clear();
    DataInputStream stream;
    Array<String> names = stream.listBundle("fuzz.bar");
    // The file route must list as many entries as the memory scan found, including records the
    // loop above passed over.
    if (static_cast<size_t>(names.size()) != index.records().size()) abort();
    for (int i = 0; i < names.size() && i < 8; ++i) {
        const int length = stream.openFromBundle(names[i].c_str(), "fuzz.bar");
        if (length > 0) {
            if (stream.size() != length) abort();
            stream.readInt();
            stream.readFloat();
            stream.skip(length / 2);
            // Asks for 8 bytes more than the whole entry, so this read always runs past the end,
            // whatever the calls before it consumed.
            std::vector<uint8_t> rest(static_cast<size_t>(length) + 8);
            stream.read(rest.data(), static_cast<int>(rest.size()));
        } else if (stream.isOpen()) {
            // An entry that yields no data must not leave the stream open.
            abort();
        }
    }
    return 0;
}
