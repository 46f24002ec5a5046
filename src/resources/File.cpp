/*
 * Answers questions about a path by asking the disk afresh on each call, after converting it with
 * toDiskPath; only close() deals with an open stream.
 */
#include "resources/File.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "resources/ResourcePaths.h"

File::File(const String& path) : path_(path) {}

// No separator is added between the parts, so folder must end with one or name must begin with
// one.
File::File(const String& folder, const String& name) : path_(folder) { path_.append(name); }

bool File::exists() const {
    if (!usable()) return false;
    const std::string disk = ResourcePaths::toDiskPath(path_.str());
    struct stat info;
    if (stat(disk.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    // Opening the file shows that it can be read, which stat alone does not.
    FILE* probe = fopen(disk.c_str(), "rb");
    if (!probe) return false;
    fclose(probe);
    return true;
}

bool File::isDirectory() const {
    if (!usable()) return false;
    struct stat info;
    return stat(ResourcePaths::toDiskPath(path_.str()).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Array<String> File::list() const {
    Array<String> names;
    if (!isDirectory()) return names;
    DIR* dir = opendir(ResourcePaths::toDiskPath(path_.str()).c_str());
    if (!dir) return names;
    std::vector<std::string> found;
    while (dirent* entry = readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..") continue;
        found.push_back(name);
    }
    closedir(dir);
    // readdir gives names in no fixed order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) names.add(String(name));
    return names;
}

// Clearing the pointer makes a second call harmless.
void File::close() {
    if (stream_) fclose(stream_);
    stream_ = nullptr;
    openMode_ = -1;
}
