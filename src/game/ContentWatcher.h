#pragma once

#include <map>
#include <string>
#include <vector>

// Watches a loose content folder and every folder below it for files that
// are written, moved in, made or deleted (Linux inotify, without blocking).
// Only the kinds of file the scene engine reloads count: scene XML, scripts
// and pictures.
class ContentWatcher {
public:
    ContentWatcher() = default;
    ~ContentWatcher();
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    // Starts watching `root`; false when it is no folder or cannot be watched.
    bool start(const std::string& root);
    bool isWatching() const { return fd_ >= 0; }

    // The files changed since the last call, as paths relative to the root
    // ("levels/title/title.xml"), each once, in the order first seen.
    std::vector<std::string> takeChanges();

    // Whether a file name is of a kind that is watched (.xml, .lua, .png,
    // .dds, any case).
    static bool isWatchedName(const std::string& name);

private:
    void watchTree(const std::string& folder);

    int fd_ = -1;
    std::string root_;
    std::map<int, std::string> folders_;  // watch descriptor -> folder relative to the root ("" for it)
};
