#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Base of objects that hold loaded data: counts the bytes each object holds
// per category ("VIDEO_MEM", "IMMUT_IMG_MEM", ...) and keeps process-wide
// totals of the same categories. Thread-safe: images are made on loading
// threads while the main thread reads the totals.
class ResourceConsumer {
public:
    ResourceConsumer() = default;
    ResourceConsumer(const ResourceConsumer&) = delete;
    ResourceConsumer& operator=(const ResourceConsumer&) = delete;
    virtual ~ResourceConsumer();

    void addUsage(const char* category, int64_t bytes);
    // bytes == 0 releases everything this object holds in the category.
    void releaseUsage(const char* category, int64_t bytes = 0);

    int64_t usage(const char* category) const;
    int64_t usageMegabytes(const char* category) const { return usage(category) / 1048576; }
    static int64_t totalUsage(const char* category);
    static int64_t totalUsageMegabytes(const char* category) { return totalUsage(category) / 1048576; }

private:
    std::vector<std::pair<std::string, int64_t>> usages_;
};
