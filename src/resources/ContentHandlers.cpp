/*
 * Keeps the current image and sound handler sets behind one mutex. Setters replace a whole set and
 * getters return a copy, so handlers run without this lock held, and a later swap does not alter a
 * copy already taken.
 */
#include "resources/ContentHandlers.h"

#include <mutex>

namespace {
std::mutex handlersMutex;
ImageHandlers& images() {
    static ImageHandlers handlers;
    return handlers;
}
SoundHandlers& sounds() {
    static SoundHandlers handlers;
    return handlers;
}
}  // namespace

namespace ContentHandlers {
void setImageHandlers(const ImageHandlers& handlers) {
    std::lock_guard<std::mutex> lock(handlersMutex);
    images() = handlers;
}
void setSoundHandlers(const SoundHandlers& handlers) {
    std::lock_guard<std::mutex> lock(handlersMutex);
    sounds() = handlers;
}
ImageHandlers imageHandlers() {
    std::lock_guard<std::mutex> lock(handlersMutex);
    return images();
}
SoundHandlers soundHandlers() {
    std::lock_guard<std::mutex> lock(handlersMutex);
    return sounds();
}
}  // namespace ContentHandlers
