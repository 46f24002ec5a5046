#pragma once

#include <string>
#include <utility>
#include <vector>

// Measures the phases of a level load. Scopes nest: opening pushes a name
// and its start time, closing pops it and adds the elapsed seconds to that
// name's total. Nothing is recorded while the profiler is disabled, so the
// scopes can stay in code paths that also run outside a measured load.
class LoadProfiler {
public:
    static LoadProfiler& instance();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    // Forgets the open scopes and all totals.
    void clear();

    void open(const char* name);
    // Closes the innermost open scope; nothing when none is open.
    void close();
    void closeAll();

    // Total seconds recorded for a name; 0 when it was never closed.
    double total(const std::string& name) const;
    const std::vector<std::pair<std::string, double>>& totals() const { return totals_; }
    int openCount() const { return static_cast<int>(open_.size()); }

    // Writes one line per name with its total to the debug log, the names
    // padded to the longest.
    void report() const;

private:
    struct OpenScope {
        std::string name;
        double start;
    };
    bool enabled_ = false;
    std::vector<OpenScope> open_;
    std::vector<std::pair<std::string, double>> totals_;  // in first-closed order
};

// Opens a scope for the lifetime of the object.
class ProfileScope {
public:
    explicit ProfileScope(const char* name) : wasOpened_(LoadProfiler::instance().isEnabled()) {
        if (wasOpened_) LoadProfiler::instance().open(name);
    }
    ~ProfileScope() {
        if (wasOpened_) LoadProfiler::instance().close();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    bool wasOpened_;
};
