#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/HeapTrim.h"

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
long residentKilobytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * 4;
}

TEST(HeapTrim, FreedPagesBetweenLiveBlocksGoBackToTheSystem) {
    // 64 MB of small blocks; every 32nd stays allocated, so the freed ones
    // lie between live ones and the heap's top cannot shrink by itself.
    constexpr size_t kBlocks = 32768, kSize = 2000;
    std::vector<char*> blocks(kBlocks);
    for (char*& b : blocks) {
        b = static_cast<char*>(std::malloc(kSize));
        ASSERT_NE(b, nullptr);
        std::memset(b, 1, kSize);
    }
    for (size_t i = 0; i < kBlocks; ++i)
        if (i % 32 != 0) std::free(blocks[i]);
    const long before = residentKilobytes();
    ASSERT_TRUE(trimHeap());
    const long after = residentKilobytes();
    for (size_t i = 0; i < kBlocks; i += 32) std::free(blocks[i]);
    ASSERT_GT(before, 0);
    EXPECT_GT(before - after, 32 * 1024) << "resident " << before << " kB before, " << after << " kB after";
}
#endif

}  // namespace
