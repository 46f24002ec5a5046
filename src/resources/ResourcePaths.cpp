/*
 * Holds the program folder, its parent and the list of search paths, all behind one mutex. The
 * folders are worked out on first use and can be replaced later. Getters return copies, so callers
 * keep no reference into the guarded data.
 */
#include "resources/ResourcePaths.h"

#include <unistd.h>

#include <mutex>

namespace {

std::mutex pathsMutex;

struct Folders {
    String dir;
    String parent;
};

// Cuts a path before its last '/' or backslash; a path without any
// separator yields an empty text.
String cutBeforeLastSeparator(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return String();
    return String(path.substr(0, cut));
}

Folders foldersFrom(const std::string& dir) {
    Folders folders;
    // "/opt/game/bin" gives that text as dir and "/opt/game" as parent.
    folders.dir = String(dir);
    folders.parent = cutBeforeLastSeparator(dir);
    return folders;
}

Folders realFolders() {
#ifdef __EMSCRIPTEN__
    // The browser build has no program file; the page's data file lays the
    // game folder out under /game, with the bundles in /game/bin.
    return foldersFrom("/game/bin");
#endif
    char buffer[4096];
    // readlink writes no terminating zero, so the text is built from the returned length. If it
    // fails, "." has no separator to cut at and both folders end up empty.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string exe = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(".");
    return foldersFrom(cutBeforeLastSeparator(exe).str());
}

Folders& folders() {
    // Hands out a reference to shared state, so callers must hold pathsMutex while they use it.
    static Folders current = realFolders();
    return current;
}

Array<String>& searchList() {
    static Array<String> list;
    return list;
}

}  // namespace

namespace ResourcePaths {

String exeDir() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    return folders().dir;
}

String exeParent() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    return folders().parent;
}

void useGameFolder(const String& gameFolder) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    // Trailing slashes are dropped so "/games/one//" yields "/games/one/bin"; the size test keeps
    // a lone "/" from becoming empty.
    std::string root = gameFolder.str();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    folders().dir = String(root + "/bin");
    folders().parent = String(root);
}

void setExeDirForTesting(const String& dir) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    folders() = dir.isEmpty() ? realFolders() : foldersFrom(dir.str());
}

void addSearchPath(const String& entry) {
    std::lock_guard<std::mutex> lock(pathsMutex);
    // Duplicates are kept, so adding the same folder twice lists it twice.
    searchList().add(entry);
}

Array<String> searchPaths() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    return searchList();
}

void clearSearchPathsForTesting() {
    std::lock_guard<std::mutex> lock(pathsMutex);
    searchList().clear();
}

std::string toDiskPath(const std::string& text) {
    std::string path(text);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

}  // namespace ResourcePaths
