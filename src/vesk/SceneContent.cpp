#include "vesk/SceneContent.h"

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
