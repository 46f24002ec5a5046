/*
 * Overwrites the caller's title, size, listener and coordinate factor before building the scene
 * engine from the options.
 */
#include "game/VeskGameScene.h"

VeskGameScene::VeskGameScene(VeskListener* listener, VeskEngineOptions options) {
    options.title = "Tarrowind";
    options.width = 1280;
    options.height = 960;
    options.listener = listener;
    options.defaultCoordinateFactor = 1.0f;
    engine_ = std::make_unique<VeskEngine>(options);
}
