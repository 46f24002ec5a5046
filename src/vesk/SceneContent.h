#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "core/String.h"

// Where the scene engine finds its content: resource names by prefix, the
// picture folders, and whole files as text. The game reads through content
// resource manager 0; tests give the engine content of their own.
class SceneContent {
public:
    virtual ~SceneContent() = default;
    // Every resource name that begins with prefix, in a stable order.
    virtual Array<String> listResources(const String& prefix) = 0;
    // The folders under a folder name (full paths).
    virtual Array<String> listFolders(const String& prefix) = 0;
    // Makes the names of a loose folder known.
    virtual void addFolder(const String& folder) = 0;
    // A new zero-terminated copy of the resource (delete[] by the caller);
    // null when it is missing.
    virtual char* readBuffer(const String& name) = 0;
};

// Content resource manager 0.
class ResourceManagerContent : public SceneContent {
public:
    Array<String> listResources(const String& prefix) override;
    Array<String> listFolders(const String& prefix) override;
    void addFolder(const String& folder) override;
    char* readBuffer(const String& name) override;
};

// Content held in memory: named texts in the order they were added, no
// picture folders. For tools, benchmarks and tests that build scenes in code.
class MemorySceneContent : public SceneContent {
public:
    void add(const std::string& name, const std::string& text) { files.emplace_back(name, text); }
    Array<String> listResources(const String& prefix) override;
    Array<String> listFolders(const String&) override { return Array<String>(); }
    void addFolder(const String&) override {}
    char* readBuffer(const String& name) override;

    std::vector<std::pair<std::string, std::string>> files;
};
