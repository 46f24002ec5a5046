/*
 * Takes an exclusive, non-blocking flock on a per-title file and keeps the descriptor open for as
 * long as the lock is held. The kernel drops the lock when the process ends, so a leftover file
 * blocks nobody.
 */
#include "platform/window/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
// The lock file is the player's own.
constexpr mode_t kLockFileMode = 0600;
}  // namespace

InstanceLock::~InstanceLock() { release(); }

std::string InstanceLock::lockPathFor(const char* title) {
    const char* folder = getenv("XDG_RUNTIME_DIR");
    if (!folder || folder[0] != '/') folder = getenv("TMPDIR");
    if (!folder || folder[0] != '/') folder = "/tmp";
    std::string name;
    for (const char* p = title ? title : ""; *p; ++p) {
        char c = *p;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '-';
        name += plain ? c : '_';
    }
    // An empty title gives "_.lock" and ".x" gives "_.x.lock", so the file is never a hidden one.
    if (name.empty() || name[0] == '.') name = "_" + name;
    return std::string(folder) + "/" + name + ".lock";
}

bool InstanceLock::acquire(const char* title) {
    if (fd_ >= 0) return true;
    std::string path = lockPathFor(title);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) return true;
    int result;
    do {
        result = flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        // Read before close, which may change errno. Only EWOULDBLOCK means another holder; other
        // failures let the game run.
        bool heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
        return !heldElsewhere;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}
