#pragma once

#include <string>
#include <vector>

#include "Diagnostic.h"

// The content files of a game as the engine sees them, by resource name
// ("levels/title/title.xml"): from the "res" bundle of a game folder (then
// loose files are hidden), from its loose "res" folder, from a folder laid
// out like that "res" folder, or from a bundle file.
struct ContentFile {
    std::string name;    // resource name, '/' separated
    std::string origin;  // where the maker finds it, for messages
    std::string bytes;
    bool inBundle = false;
};

class ContentTree {
public:
    // Reads the content at path; false (with a diagnostic) when there is none.
    bool open(const std::string& path, Diagnostics& out);

    const std::vector<ContentFile>& files() const { return files_; }
    const ContentFile* find(const std::string& name) const;
    // The first file whose name ends with name (how bundles answer).
    const ContentFile* findSuffix(const std::string& name) const;
    bool bundlePresent() const { return bundlePresent_; }
    // Where a file of that name would be, for findings about absent files.
    std::string originOf(const std::string& name) const { return shownRoot_ + name; }

private:
    bool readBundle(const std::string& path, const std::string& shownAs, Diagnostics& out);
    void readFolder(const std::string& root, const std::string& shownAs);

    std::vector<ContentFile> files_;
    bool bundlePresent_ = false;
    std::string shownRoot_;
};
