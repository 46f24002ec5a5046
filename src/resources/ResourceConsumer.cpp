/*
 * Keeps two tallies of held bytes, one in each object and one for the whole process, and changes
 * both together under a single process-wide lock. A release is capped at what the object itself
 * holds, so it cannot take away bytes counted by others. The destructor gives back whatever is
 * left.
 */
#include "resources/ResourceConsumer.h"

#include <mutex>

namespace {
// The totals outlive every consumer: objects released by worker threads or by
// other static destructors during process exit still find them. They are
// deliberately never destroyed.
std::mutex& totalsLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<std::pair<std::string, int64_t>>& totals() {
    static auto* list = new std::vector<std::pair<std::string, int64_t>>;
    return *list;
}

// Finds the category by its text or adds it at 0. The reference points into the vector, so it
// holds only until that same list grows, and the caller must hold totalsLock().
int64_t& entry(std::vector<std::pair<std::string, int64_t>>& list, const char* category) {
    for (auto& item : list)
        if (item.first == category) return item.second;
    list.emplace_back(category, 0);
    return list.back().second;
}
}  // namespace

ResourceConsumer::~ResourceConsumer() {
    std::lock_guard<std::mutex> lock(totalsLock());
    for (auto& item : usages_) {
        int64_t& total = entry(totals(), item.first.c_str());
        total = total > item.second ? total - item.second : 0;
    }
}

void ResourceConsumer::addUsage(const char* category, int64_t bytes) {
    std::lock_guard<std::mutex> lock(totalsLock());
    entry(usages_, category) += bytes;
    entry(totals(), category) += bytes;
}

void ResourceConsumer::releaseUsage(const char* category, int64_t bytes) {
    std::lock_guard<std::mutex> lock(totalsLock());
    int64_t& mine = entry(usages_, category);
    // With 100 bytes held, releasing 0 or 150 both free 100.
    if (bytes == 0 || bytes > mine) bytes = mine;
    mine -= bytes;
    int64_t& total = entry(totals(), category);
    total = total > bytes ? total - bytes : 0;
}

int64_t ResourceConsumer::usage(const char* category) const {
    std::lock_guard<std::mutex> lock(totalsLock());
    // Searches by hand because entry() would add the category.
    for (const auto& item : usages_)
        if (item.first == category) return item.second;
    return 0;
}

int64_t ResourceConsumer::totalUsage(const char* category) {
    std::lock_guard<std::mutex> lock(totalsLock());
    for (const auto& item : totals())
        if (item.first == category) return item.second;
    return 0;
}
