/*
 * Feeds the scene engine from one of two sources behind the same interface: calls forwarded to
 * resource manager 0, or a list of named texts searched in the order they were added.
 */
#include "vesk/SceneContent.h"

#include <cstring>

#include "resources/ResourceManager.h"

Array<String> ResourceManagerContent::listResources(const String& prefix) {
    return ResourceManager::getInstance(0)->listResources(prefix);
}

Array<String> ResourceManagerContent::listFolders(const String& prefix) {
    return ResourceManager::getInstance(0)->listFolders(prefix);
}

void ResourceManagerContent::addFolder(const String& folder) { ResourceManager::getInstance(0)->addFolder(folder); }

char* ResourceManagerContent::readBuffer(const String& name) {
    return ResourceManager::getInstance(0)->readBuffer(name);
}

Array<String> MemorySceneContent::listResources(const String& prefix) {
    Array<String> names;
    // Searching backwards from position 0 can match only at the start of the name, so an empty
    // prefix lists everything.
    for (const auto& f : files)
        if (f.first.rfind(prefix.str(), 0) == 0) names.add(String(f.first));
    return names;
}

char* MemorySceneContent::readBuffer(const String& name) {
    for (const auto& f : files) {
        if (f.first != name.str()) continue;
        // The extra byte holds the terminator, which c_str() supplies.
        char* copy = new char[f.second.size() + 1];
        std::memcpy(copy, f.second.c_str(), f.second.size() + 1);
        return copy;
    }
    // Of two texts with the same name, the first added is the one read.
    return nullptr;
}
