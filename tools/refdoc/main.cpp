// refdoc <folder>          writes the reference pages into the folder
// refdoc --check <folder>  exits 1 when the folder's pages differ from the
//                          generated ones (naming each page that differs)

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RefDoc.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: refdoc <output folder> | refdoc --check <folder>\n");
    return 2;
}

// Reads in binary so the comparison in main sees the exact bytes on disk; when the file can't be
// opened it returns false and leaves `out` untouched.
bool readFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (!check && argc != 2) return usage();
    const std::filesystem::path folder = argv[check ? 2 : 1];
    const auto pages = makeReferencePages();
    if (check) {
        int differing = 0;
        for (const auto& [name, text] : pages) {
            std::string onDisk;
            // A page missing from the folder counts as differing, just like one whose text has
            // changed.
            if (!readFile(folder / name, onDisk) || onDisk != text) {
                std::printf("%s: differs from the generated reference\n", (folder / name).c_str());
                ++differing;
            }
        }
        // With `ec`, a folder that can't be opened gives an empty range instead of an exception;
        // its pages were already counted in the loop above.
        std::error_code ec;
        // This is the reverse check: subfolders are not entered, but their own names are reported
        // too unless they match a page.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (!pages.count(entry.path().filename().string())) {
                std::printf("%s: not a generated page\n", entry.path().c_str());
                ++differing;
            }
        if (differing) std::printf("regenerate with: refdoc %s\n", folder.c_str());
        return differing ? 1 : 0;
    }
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : pages) {
        // Binary mode keeps line endings unconverted, so a later --check compares equal.
        std::ofstream out(folder / name, std::ios::binary);
        out << text;
        // Testing after the insertion also catches a failed open, because the stream stays in its
        // failed state.
        if (!out) {
            std::fprintf(stderr, "refdoc: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
