#pragma once

#include <memory>

#include "game/GameScene.h"
#include "vesk/VeskEngine.h"

// The game's scene: the scene engine behind the shell's GameScene face.
class VeskGameScene : public GameScene {
public:
    // Builds the scene engine for this game: title "Tarrowind", 1280 x 960,
    // coordinate factor 1. Its construction loads the global content and
    // the first screen. `options` may add the script library and the
    // particle class; its title, size and listener are set here.
    VeskGameScene(VeskListener* listener, VeskEngineOptions options = VeskEngineOptions());

    VeskEngine& engine() { return *engine_; }

    void update(float seconds) override { engine_->update(seconds); }
    void paint(Graphics& g) override { engine_->paint(g, true); }
    void keyPressed(int code) override { engine_->keyPressed(code); }
    void mouseDragged(MouseEvent event) override { engine_->mouseDragged(event); }
    void mouseMoved(MouseEvent event) override { engine_->mouseMoved(event); }
    void mouseClicked(MouseEvent event) override { engine_->mouseClicked(event); }
    void mousePressed(MouseEvent event) override { engine_->mousePressed(event); }
    void mouseReleased(MouseEvent event) override { engine_->mouseReleased(event); }
    void changeScreen(const String& screenId) override { engine_->changeScreen(screenId); }
    void setVisibleById(const String& id) override { engine_->setVisibleById(id, true); }
    void reloadAll() override { engine_->reloadAll(); }
    void toggleIdDebug() override { engine_->setShowIds(!engine_->showsIds()); }
    void togglePolygonDebug() override { engine_->setShowPolygons(!engine_->showsPolygons()); }
    void toggleShowCoordinates() override {
        showCoordinates_ = !showCoordinates_;
        engine_->setShowCoordinates(showCoordinates_);
    }

private:
    std::unique_ptr<VeskEngine> engine_;
    bool showCoordinates_ = false;
};
