/*
 * Keeps a stack of running scopes and a list of summed seconds per name; closing a scope moves its
 * time from one to the other, so an open scope is in no total yet and an outer scope's time
 * includes that of the scopes nested in it.
 */
#include "script/LoadProfiler.h"

#include <algorithm>
#include <chrono>

#include "platform/Log.h"

namespace {
// Seconds on a monotonic clock, at millisecond resolution like the engine's
// own seconds clock.
double secondsOnClock() {
    using namespace std::chrono;
    // The cast drops fractions: a scope running from 10.2 ms to 10.9 ms measures 0.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}
}  // namespace

LoadProfiler& LoadProfiler::instance() {
    static LoadProfiler profiler;
    return profiler;
}

void LoadProfiler::clear() {
    open_.clear();
    totals_.clear();
}

void LoadProfiler::open(const char* name) {
    if (!enabled_) return;
    open_.push_back({name ? name : "", secondsOnClock()});
}

void LoadProfiler::close() {
    if (!enabled_ || open_.empty()) return;
    // Copied, because pop_back destroys the element while its name and start are still needed.
    const OpenScope scope = open_.back();
    open_.pop_back();
    const double elapsed = secondsOnClock() - scope.start;
    // Closing a name after 0.2 s and again after 0.3 s leaves one entry of 0.5 s.
    for (auto& entry : totals_) {
        if (entry.first == scope.name) {
            entry.second += elapsed;
            return;
        }
    }
    totals_.emplace_back(scope.name, elapsed);
}

void LoadProfiler::closeAll() {
    while (enabled_ && !open_.empty()) close();
}

double LoadProfiler::total(const std::string& name) const {
    for (const auto& entry : totals_)
        if (entry.first == name) return entry.second;
    return 0.0;
}

void LoadProfiler::report() const {
    size_t width = 0;
    // The width needs its own pass before the first line is written.
    for (const auto& entry : totals_) width = std::max(width, entry.first.size());
    for (const auto& entry : totals_)
        logInfo("script", "%-*s %.3f s", static_cast<int>(width), entry.first.c_str(), entry.second);
}
