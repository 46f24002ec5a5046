/*
 * Keeps one process-wide reader and passes resource requests to it.
 */
#include "text/TextResources.h"

#include <mutex>

namespace {
std::mutex& readerLock() {
    static std::mutex lock;
    return lock;
}
TextResourceReader& reader() {
    static TextResourceReader r;
    return r;
}
}  // namespace

void setTextResourceReader(TextResourceReader r) {
    std::lock_guard<std::mutex> guard(readerLock());
    reader() = std::move(r);
}

bool readTextResource(const String& name, std::vector<uint8_t>& bytes) {
    TextResourceReader r;
    {
        std::lock_guard<std::mutex> guard(readerLock());
        // The copy lets the reader run outside the lock.
        r = reader();
    }
    // Cleared first, so old content is gone even without a reader.
    bytes.clear();
    return r && r(name, bytes);
}
