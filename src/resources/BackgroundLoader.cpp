#include "resources/BackgroundLoader.h"

BackgroundLoader::~BackgroundLoader() {
    // Join here, not only in ~Thread: by then this object's vtable is gone
    // and the loadable may be half destroyed.
    waitFor();
}

void BackgroundLoader::execute() {
    if (loadable_) loadable_->load();
}
