#pragma once

#include <cstdio>

#include "core/Array.h"
#include "core/String.h"

// One path on disk: existence and folder tests and a folder listing. The
// path is the folder text followed directly by the name; no separator is
// inserted. Paths longer than maxPathLength characters are refused: they
// do not exist, are no folder and list nothing.
class File {
public:
    static constexpr int maxPathLength = 259;

    explicit File(const String& path);
    File(const String& folder, const String& name);
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    const String& path() const { return path_; }
    bool exists() const;
    bool isDirectory() const;
    // The names inside a folder except "." and "..", sorted by their bytes
    // so the listing is the same on every file system; empty when the path
    // is not a folder.
    Array<String> list() const;
    void close();

private:
    bool usable() const { return path_.length() <= maxPathLength; }

    int openMode_ = -1;
    FILE* stream_ = nullptr;
    String path_;
};
