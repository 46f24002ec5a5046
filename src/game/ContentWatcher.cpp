/*
 * Follows a folder tree through one non-blocking inotify descriptor. An inotify watch does not
 * reach into subfolders, so watchTree() adds one for each folder it can and notes its relative
 * path in folders_. takeChanges() drains the queued events and uses that map to turn a descriptor
 * and a bare name into a path. In an Emscripten build start() returns false and no changes are
 * reported.
 */
#include "game/ContentWatcher.h"

#include <strings.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Writing is noticed when the file is closed, not at each write, so a long save does not report a
// half-written file. IN_CREATE is here for new folders.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;

bool endsWith(const std::string& name, const char* suffix) {
    const size_t n = strlen(suffix);
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

}  // namespace

ContentWatcher::~ContentWatcher() {
    if (fd_ >= 0) close(fd_);
}

bool ContentWatcher::isWatchedName(const std::string& name) {
    return endsWith(name, ".xml") || endsWith(name, ".lua") || endsWith(name, ".png") || endsWith(name, ".dds");
}

bool ContentWatcher::start(const std::string& root) {
#ifdef __EMSCRIPTEN__
    // The browser's files are the page's packed content: nobody edits them
    // while the game runs, and the platform has no change notification.
    (void)root;
    return false;
#else
    std::error_code error;
    // A second start() is refused and leaves the running watch as it is.
    if (fd_ >= 0 || !std::filesystem::is_directory(root, error)) return false;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return false;
    root_ = root;
    watchTree("");
    // watchTree() returns nothing, so an empty map is the sign that even the root could not be
    // watched. Resetting fd_ keeps isWatching() false and lets start() be tried again.
    if (folders_.empty()) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
#endif
}

void ContentWatcher::watchTree(const std::string& folder) {
#ifdef __EMSCRIPTEN__
    (void)folder;
#else
    const std::string path = folder.empty() ? root_ : root_ + "/" + folder;
    const int wd = inotify_add_watch(fd_, path.c_str(), kFolderEvents | IN_ONLYDIR);
    if (wd < 0) return;
    // inotify returns the same descriptor for a folder it already watches, so a folder moved
    // within the tree has its old path replaced here.
    folders_[wd] = folder;
    std::error_code error;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        std::error_code kindError;
        // Links are passed over: one that points to a folder above it would make the recursion go
        // round in circles.
        if (!it->is_directory(kindError) || it->is_symlink(kindError)) continue;
        const std::string name = it->path().filename().string();
        watchTree(folder.empty() ? name : folder + "/" + name);
    }
#endif
}

std::vector<std::string> ContentWatcher::takeChanges() {
    std::vector<std::string> changes;
    if (fd_ < 0) return changes;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = read(fd_, buffer, sizeof buffer);
        if (length <= 0) break;  // EAGAIN: nothing more for now
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // A record is a header plus len bytes of name, so the steps vary. Advancing before the
            // checks below lets each continue go on to the next record.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (offset > length) break;
            const auto folder = folders_.find(event->wd);
            // Events about the watched folder itself carry no name, so there is no file to report.
            if (folder == folders_.end() || event->len == 0) continue;
            const std::string name(event->name);
            const std::string relative = folder->second.empty() ? name : folder->second + "/" + name;
            if (event->mask & IN_ISDIR) {
                // A new folder (made or moved in) is watched too.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) watchTree(relative);
                continue;
            }
            if (!isWatchedName(name)) continue;
            // A file just made is reported again once written and closed.
            if (event->mask == IN_CREATE) continue;
            if (std::find(changes.begin(), changes.end(), relative) == changes.end()) changes.push_back(relative);
        }
    }
    return changes;
}
